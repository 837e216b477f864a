#include "SystemClock.h"

#include "StationError.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
SystemClock::Setter& testSetter() {
    static SystemClock::Setter setter;
    return setter;
}

QString& testHelperPath() {
    static QString path;
    return path;
}

// Closes a descriptor on every path.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Runs the helper with the two arguments: 0 when the clock was set, else the
// error code it reports, or -1 where it failed without one.
int runHelper(const QByteArray& program, const QByteArray& date, const QByteArray& time) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return errno;
    Descriptor readEnd{pipeFds[0]};
    Descriptor writeEnd{pipeFds[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, STDOUT_FILENO);
    char* const arguments[] = {const_cast<char*>(program.constData()), const_cast<char*>(date.constData()),
                               const_cast<char*>(time.constData()), nullptr};
    pid_t child = 0;
    // The environment goes along: the helper turns the local time into the
    // clock's with the account's own time zone, as Kalvo shows it.
    const int spawnError = ::posix_spawn(&child, program.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
        return spawnError;
    ::close(writeEnd.fd);
    writeEnd.fd = -1;

    // The helper answers at once: it only checks its arguments and makes one call.
    QByteArray answer;
    char buffer[64];
    for (;;) {
        const ssize_t got = ::read(readEnd.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, qsizetype(got));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return 0;
    bool isNumber = false;
    const int code = answer.trimmed().toInt(&isNumber);
    return isNumber && code > 0 ? code : -1;
}
} // namespace

QString SystemClock::systemErrorText(int code) {
    if (code == 0)
        return QStringLiteral("Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen");
    return QStringLiteral("Systemfehler.  Code: %1.\n%2")
        .arg(code)
        .arg(QString::fromLocal8Bit(std::strerror(code)));
}

QString SystemClock::helperPath() {
    if (!testHelperPath().isEmpty())
        return testHelperPath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/garderobe-setclock");
}

void SystemClock::setHelperPathForTesting(const QString& path) {
    testHelperPath() = path;
}

void SystemClock::setLocalTimeNow(const QDate& date, int hour, int minute, int, int) {
    // The helper sets seconds and milliseconds to 0 itself.
    const QByteArray day = date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const QByteArray time = QStringLiteral("%1:%2")
                                .arg(hour, 2, 10, QLatin1Char('0'))
                                .arg(minute, 2, 10, QLatin1Char('0'))
                                .toLatin1();
    const int code = runHelper(QFile::encodeName(helperPath()), day, time);
    if (code != 0)
        throw StationError(systemErrorText(qMax(code, 0)));
}

void SystemClock::setLocalTime(const QDate& date, int hour, int minute, int second, int millisecond) {
    if (testSetter())
        testSetter()(date, hour, minute, second, millisecond);
    else
        setLocalTimeNow(date, hour, minute, second, millisecond);
}

void SystemClock::setSetterForTesting(Setter setter) {
    testSetter() = std::move(setter);
}
