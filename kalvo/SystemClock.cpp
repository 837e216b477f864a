#include "SystemClock.h"

#include "StationError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// How long the helper may take: it checks its arguments and makes one call.
int& helperWaitMs() {
    static int limit = 5000;
    return limit;
}

// Waits until the child has ended or the deadline has passed; true when it ended.
bool waitForEnd(pid_t child, int& status, const QDeadlineTimer& deadline) {
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return true;
        if (ended < 0 && errno != EINTR)
            return true; // not ours to wait for any more
        if (deadline.hasExpired())
            return false;
        // The helper has closed its output: its end is a moment away.
        ::usleep(2000);
    }
}

// What the helper came to.
struct HelperResult {
    int code = 0;          // 0: the clock was set; else the error it reports, -1 for none
    int spawnError = 0;    // the helper could not be started
    bool timedOut = false; // it did not answer in time, and was ended
};

// Runs the helper with the two arguments, with only the environment it needs:
// the time zone, in which it turns the local time into the clock's as Kalvo
// shows it. Nothing else of Kalvo's environment reaches a program that holds
// the right to set the clock.
HelperResult runHelper(const QByteArray& program, const QByteArray& date, const QByteArray& time) {
    HelperResult result;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.code = errno;
        return result;
    }
    Descriptor readEnd{pipeFds[0]};
    Descriptor writeEnd{pipeFds[1]};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, STDOUT_FILENO);
    char* const arguments[] = {const_cast<char*>(program.constData()), const_cast<char*>(date.constData()),
                               const_cast<char*>(time.constData()), nullptr};
    const QByteArray zone = qgetenv("TZ");
    QByteArray zoneEntry = "TZ=" + zone;
    char* const environment[] = {zone.isNull() ? nullptr : zoneEntry.data(), nullptr};
    pid_t child = 0;
    result.spawnError = ::posix_spawn(&child, program.constData(), &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    if (result.spawnError != 0)
        return result;
    ::close(writeEnd.fd);
    writeEnd.fd = -1;

    // The helper answers at once; one that does not is ended, not waited for.
    QByteArray answer;
    QDeadlineTimer deadline(helperWaitMs());
    for (;;) {
        pollfd ready{readEnd.fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0) {
            result.timedOut = true;
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[64];
        const ssize_t got = ::read(readEnd.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, qsizetype(got));
    }
    int status = 0;
    // One that closed its output and goes on is ended at the same deadline.
    if (!result.timedOut && !waitForEnd(child, status, deadline)) {
        result.timedOut = true;
        ::kill(child, SIGKILL);
    }
    if (result.timedOut) {
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return result;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return result;
    bool isNumber = false;
    const int code = answer.trimmed().toInt(&isNumber);
    result.code = isNumber && code > 0 ? code : -1;
    return result;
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
    const QString helper = helperPath();
    const HelperResult result = runHelper(QFile::encodeName(helper), day, time);
    if (result.spawnError != 0)
        throw StationError(QStringLiteral("Das Programm %1, das die Uhr stellt, kann nicht gestartet werden "
                                          "(Systemfehler.  Code: %2: %3). Die Uhr wurde nicht gestellt")
                               .arg(helper)
                               .arg(result.spawnError)
                               .arg(QString::fromLocal8Bit(std::strerror(result.spawnError))));
    if (result.timedOut)
        throw StationError(
            QStringLiteral("Das Programm %1, das die Uhr stellt, hat nach %2 s nicht geantwortet "
                           "und wurde beendet")
                .arg(helper)
                .arg(QLocale(QLocale::German).toString(helperWaitMs() / 1000.0)));
    if (result.code != 0)
        throw StationError(systemErrorText(qMax(result.code, 0)));
}

void SystemClock::setLocalTime(const QDate& date, int hour, int minute, int second, int millisecond) {
    if (testSetter())
        testSetter()(date, hour, minute, second, millisecond);
    else
        setLocalTimeNow(date, hour, minute, second, millisecond);
}

void SystemClock::setHelperWaitForTesting(int limitMs) {
    helperWaitMs() = limitMs;
}

void SystemClock::setSetterForTesting(Setter setter) {
    testSetter() = std::move(setter);
}
