#include "DisplayPlatform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef GARDEROBE_HAVE_XCB_XKB
#include <xcb/xcb.h>
#endif

namespace {
// Only the pointer is kept, so the caller's string must live as long as messages can arrive.
const char* g_program = "Das Programm";
QtMessageHandler g_standard = nullptr;

void say(const QString& text) {
    const QByteArray line = text.toUtf8() + '\n';
    const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    (void)written;
}

QString cannotOpen(const QString& why) {
    return QStringLiteral("%1 kann kein Fenster öffnen: %2").arg(QString::fromUtf8(g_program), why);
}

// Why the X display cannot be used, or nothing where it can: asked before Qt
// is, whose own words are English and give advice that does not help here
// (to install the program again).
QString xDisplayProblem() {
#ifdef GARDEROBE_HAVE_XCB_XKB
    const QString display = qEnvironmentVariable("DISPLAY");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (error) {
    case 0:
        return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
        return QStringLiteral("DISPLAY=%1 nennt keine Anzeige.").arg(display);
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("Die Anzeige DISPLAY=%1 hat den genannten Bildschirm nicht.").arg(display);
    default:
        return QStringLiteral(
                   "Die Anzeige DISPLAY=%1 ist nicht erreichbar: Dort antwortet kein X-Server, oder "
                   "er lässt dieses Konto nicht zu.")
            .arg(display);
    }
#else
    return {};
#endif
}

// The same for the Wayland display: its socket, asked whether a compositor
// answers there.
QString waylandDisplayProblem() {
    const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    QString path = name;
    if (!name.startsWith(QLatin1Char('/'))) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return QStringLiteral(
                       "Die Wayland-Anzeige WAYLAND_DISPLAY=%1 ist nicht erreichbar: XDG_RUNTIME_DIR "
                       "ist nicht gesetzt.")
                .arg(name);
        path = runtime + QLatin1Char('/') + name;
    }
    const QByteArray encoded = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(encoded.size()) >= sizeof(address.sun_path))
        return QStringLiteral("Die Wayland-Anzeige %1 hat einen zu langen Namen.").arg(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return {}; // nothing known against it: Qt will tell
    const int reached = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int cause = errno;
    ::close(probe);
    if (reached == 0)
        return {};
    const QString why = cause == ENOENT ? QStringLiteral("Es gibt ihn nicht")
                        : cause == EACCES || cause == EPERM
                            ? QStringLiteral("Dieses Konto darf ihn nicht benutzen")
                            : QStringLiteral("Dort antwortet kein Compositor");
    return QStringLiteral("Die Wayland-Anzeige WAYLAND_DISPLAY=%1 ist nicht erreichbar (Anschluss %2): %3.")
        .arg(name, path, why);
}

// Qt ends a program that cannot use its window system with an abort, and
// with English advice to install it again; this one says in German that the
// display's connection for Qt is missing or cannot be loaded, and ends with
// exit code 1.
void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && (message.contains(QLatin1String("platform plugin")) ||
                               message.contains(QLatin1String("connect to display")))) {
        say(cannotOpen(
            QStringLiteral("Qt kann die Anzeige (QT_QPA_PLATFORM=%1, DISPLAY=%2, WAYLAND_DISPLAY=%3) "
                           "nicht benutzen: Ihr Anschluss für Qt fehlt oder lässt sich nicht laden.")
                .arg(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                     qEnvironmentVariable("WAYLAND_DISPLAY"))));
        ::_exit(1);
    }
    if (g_standard)
        g_standard(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

bool ChooseDisplayPlatform(const char* programName) {
    g_program = programName;
    QString problem;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const bool x = !qEnvironmentVariableIsEmpty("DISPLAY");
        const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
        if (!x && !wayland) {
            say(cannotOpen(QStringLiteral("Es ist keine Anzeige da (weder DISPLAY noch WAYLAND_DISPLAY ist "
                                          "gesetzt). Bitte in einer grafischen Sitzung starten.")));
            return false;
        }
        // X first, where it answers; else Wayland (a session whose Xwayland
        // is gone still has its compositor).
        if (x)
            problem = xDisplayProblem();
        if (x && problem.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else if (wayland) {
            const QString waylandProblem = waylandDisplayProblem();
            if (waylandProblem.isEmpty()) {
                problem.clear();
                qputenv("QT_QPA_PLATFORM", "wayland");
            } else {
                problem = problem.isEmpty() ? waylandProblem : problem + QLatin1Char(' ') + waylandProblem;
            }
        }
    } else {
        // One platform named by hand (with its options after ':'): asked the same way.
        const QByteArray named = qgetenv("QT_QPA_PLATFORM").split(':').first();
        if (named == "xcb")
            problem = xDisplayProblem();
        else if (named == "wayland" || named == "wayland-egl")
            problem = waylandDisplayProblem();
    }
    if (!problem.isEmpty()) {
        say(cannotOpen(problem + QStringLiteral(" Bitte in einer grafischen Sitzung starten.")));
        return false;
    }
    g_standard = qInstallMessageHandler(onMessage);
    return true;
}
