#pragma once

// A timer of 10 ms on the window thread, counted: where a file, a lock or a
// child process were waited for on the window thread, it would not come
// meanwhile.

#include <QTest>
#include <QTimer>

#include <functional>

class WindowThreadTicks {
public:
    WindowThreadTicks() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { ++m_ticks; });
        m_timer.start(10);
    }
    int count() const { return m_ticks; }
    // True once ten more ticks have come from now (or `done` holds first):
    // the window thread ran on.
    bool ranOn(const std::function<bool()>& done = {}) {
        const int start = m_ticks;
        return QTest::qWaitFor([&] { return m_ticks >= start + 10 || (done && done()); }, 60000);
    }

private:
    QTimer m_timer;
    int m_ticks = 0;
};
