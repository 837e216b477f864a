#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <functional>

#include <unistd.h>

// The lines a test writes to a helper's standard input, one at a time and
// trimmed, however the pipe cuts them; at the input's end the helper quits.
class CommandLines {
public:
    explicit CommandLines(std::function<void(const QByteArray& line)> command)
        : m_command(std::move(command)) {
        QObject::connect(&m_input, &QSocketNotifier::activated, [this] { readSome(); });
    }

private:
    void readSome() {
        char chunk[256];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            m_input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_pending.append(chunk, got);
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QByteArray line = m_pending.first(end).trimmed();
            m_pending.remove(0, end + 1);
            m_command(line);
        }
    }

    std::function<void(const QByteArray&)> m_command;
    QSocketNotifier m_input{STDIN_FILENO, QSocketNotifier::Read};
    QByteArray m_pending;
};
