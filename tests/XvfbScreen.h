#pragma once

// A virtual X screen of a test's own (Xvfb), for what only a real X server
// shows: held keys, the desktop's close button, the X11 selection. Xvfb picks
// a free display and names it once it takes clients.

#include <QProcess>
#include <QStandardPaths>
#include <QString>

class XvfbScreen {
public:
    // Whether the tools are here (Xvfb, and xdotool to drive it).
    static bool toolsPresent() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    // Starts the screen; its display (":12") once it takes clients, empty where it did not start.
    QString start(const QString& size) {
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                              QStringLiteral("-screen"), QStringLiteral("0"), size});
        if (!m_xvfb.waitForStarted())
            return {};
        while (!m_xvfb.canReadLine()) {
            if (!m_xvfb.waitForReadyRead(60000))
                return {};
        }
        return QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine().trimmed());
    }

    ~XvfbScreen() {
        m_xvfb.terminate();
        m_xvfb.waitForFinished();
    }

private:
    QProcess m_xvfb;
};
