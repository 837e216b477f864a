#pragma once

// A virtual X screen of a test's own (Xvfb), for what only a real X server
// shows: held keys, the desktop's close button, the X11 selection. Xvfb picks
// a free display and names it once it takes clients.

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

class XvfbScreen {
public:
    // Whether the tools are here (Xvfb, and xdotool to drive it).
    static bool toolsPresent() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    // Starts the screen; its display (":12") once it takes clients, empty where it did not start.
    QString start(const QString& size) {
        // -noreset: the server would otherwise reset each time its last
        // client leaves, and drop a program that connects in that moment.
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                      QStringLiteral("0"), size});
        if (!m_xvfb.waitForStarted())
            return {};
        while (!m_xvfb.canReadLine()) {
            if (!m_xvfb.waitForReadyRead(60000))
                return {};
        }
        m_display = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine().trimmed());
        return m_display;
    }

    // Runs a program (xdotool, xprop, a helper) on this screen; what it printed.
    QString run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(60000);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }

    // The first visible window of the process with exactly that title, once
    // it is there (--all: both conditions, not either).
    QString windowOf(qint64 pid, const QString& title) const {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--sync"),
                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                    QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
            .section(QLatin1Char('\n'), 0, 0);
    }

    // The shown windows of the process whose title is exactly `title`, upper
    // and lower case told apart (xdotool's search ignores case: "garderobe"
    // finds "Garderobe" too).
    QStringList windowsTitled(qint64 pid, const QString& title) const {
        QStringList found;
        const QStringList candidates =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                 QLatin1Char('^') + title + QLatin1Char('$')})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& window : candidates) {
            if (run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}) == title)
                found.append(window);
        }
        return found;
    }

    // Waits until the process shows a window titled exactly `title` that is
    // not one of `known`; its id, or empty after a minute without one.
    QString newWindowTitled(qint64 pid, const QString& title, const QStringList& known = {}) const {
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            for (const QString& window : windowsTitled(pid, title)) {
                if (!known.contains(window))
                    return window;
            }
        }
        return {};
    }

    // The window that has the keyboard.
    QString focusedWindow() const {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    }

    // Starts a window manager (openbox) on the screen; true once it manages
    // the screen's windows.
    bool startWindowManager() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_windowManager.setProcessEnvironment(environment);
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!m_windowManager.waitForStarted())
            return false;
        // It names itself on the root window once it has taken the screen.
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && m_windowManager.state() == QProcess::Running) {
            if (run(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id")))
                return true;
        }
        return false;
    }

    ~XvfbScreen() {
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            m_windowManager.waitForFinished();
        }
        m_xvfb.terminate();
        m_xvfb.waitForFinished();
    }

private:
    QProcess m_xvfb;
    QProcess m_windowManager;
    QString m_display;
};
