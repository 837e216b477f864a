/*
 * Settles Qt's platform through QT_QPA_PLATFORM and installs a message handler that turns a fatal
 * display error into one German line and exit code 1. ChooseDisplayPlatform has to run before the
 * application object is made, because Qt reads the variable while constructing it.
 */
#include "DisplayPlatform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace {
// Only the pointer is kept, so the caller's string must live as long as messages can arrive.
const char* g_program = "Das Programm";
QtMessageHandler g_standard = nullptr;

// Writes straight to the descriptor and leaves with _exit, so no exit handlers or static
// destructors run while Qt is half set up.
void tellAndEnd(const QString& text) {
    const QByteArray line = text.toUtf8() + '\n';
    const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    (void)written;
    ::_exit(1);
}

// Qt ends a program that finds no window system with an abort; this one
// says why in German and ends with exit code 1.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Other fatal messages go on to the earlier handler, and Qt still aborts after them.
    if (type == QtFatalMsg && (message.contains(QLatin1String("platform plugin")) ||
                               message.contains(QLatin1String("connect to display")))) {
        tellAndEnd(QStringLiteral("%1 kann kein Fenster öffnen: Die Anzeige (DISPLAY=%2, WAYLAND_DISPLAY=%3) "
                                  "ist nicht erreichbar oder ihr Anschluss für Qt fehlt. Meldung von Qt: %4")
                       .arg(QString::fromUtf8(g_program), qEnvironmentVariable("DISPLAY"),
                            qEnvironmentVariable("WAYLAND_DISPLAY"), message.simplified()));
    }
    if (g_standard)
        g_standard(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

bool ChooseDisplayPlatform(const char* programName) {
    g_program = programName;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // An empty variable counts as unset; with DISPLAY=:0 and WAYLAND_DISPLAY=wayland-0 the
        // choice is xcb.
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            qputenv("QT_QPA_PLATFORM", "wayland");
        } else {
            std::fprintf(stderr,
                         "%s kann kein Fenster öffnen: Es ist keine Anzeige da (weder DISPLAY noch "
                         "WAYLAND_DISPLAY ist gesetzt). Bitte in einer grafischen Sitzung starten.\n",
                         programName);
            return false;
        }
    }
    g_standard = qInstallMessageHandler(onMessage);
    return true;
}
