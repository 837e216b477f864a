#pragma once

// A timer of 10 ms on the window thread, counted only while the work that is
// waited for is still pending: where that work ran on the window thread, or
// waited there for a file, a lock or a child process, no tick comes while it
// is pending, and the ticks after it has ended prove nothing.

#include <QTest>
#include <QTimer>

#include <functional>

class WindowThreadTicks {
public:
    // `pending` tells whether the work is still under way.
    explicit WindowThreadTicks(std::function<bool()> pending)
        : m_pending(std::move(pending)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_pending())
                ++m_ticks;
        });
        m_timer.start(10);
    }
    // The ticks that came while the work was pending.
    int count() const { return m_ticks; }
    // True once ten more ticks have come while the work was pending: the
    // window thread ran during the wait. False where the work ended first,
    // or after a minute.
    bool ranOn() {
        const int start = m_ticks;
        return QTest::qWaitFor([&] { return m_ticks >= start + 10 || !m_pending(); }, 60000) &&
               m_ticks >= start + 10;
    }

private:
    std::function<bool()> m_pending;
    QTimer m_timer;
    int m_ticks = 0;
};
