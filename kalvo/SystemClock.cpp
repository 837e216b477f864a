#include "SystemClock.h"

#include "StationError.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {
SystemClock::Setter& testSetter() {
    static SystemClock::Setter setter;
    return setter;
}
} // namespace

QString SystemClock::systemErrorText(int code) {
    if (code == 0)
        return QStringLiteral("Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen");
    return QStringLiteral("Systemfehler.  Code: %1.\n%2")
        .arg(code)
        .arg(QString::fromLocal8Bit(std::strerror(code)));
}

void SystemClock::setLocalTimeNow(const QDate& date, int hour, int minute, int second, int millisecond) {
    std::tm local{};
    local.tm_year = date.year() - 1900;
    local.tm_mon = date.month() - 1;
    local.tm_mday = date.day();
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    errno = 0;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == std::time_t(-1))
        throw StationError(systemErrorText(errno));
    const timespec moment{seconds, long(millisecond) * 1000000L};
    if (clock_settime(CLOCK_REALTIME, &moment) != 0)
        throw StationError(systemErrorText(errno));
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
