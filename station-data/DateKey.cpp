#include "DateKey.h"

#include <ctime>

namespace {
QString formatLocal(const char* format, const QDate& date, const QTime& time) {
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    tm.tm_wday = date.dayOfWeek() % 7;
    tm.tm_yday = date.dayOfYear() - 1;
    tm.tm_hour = time.hour();
    tm.tm_min = time.minute();
    tm.tm_sec = time.second();
    tm.tm_isdst = -1;
    char buffer[256];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &tm);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}
} // namespace

QString DateKey(const QDate& date) {
    return formatLocal("%x", date, QTime(0, 0));
}

QString LogTimeStamp(const QDateTime& moment) {
    const QTime time = moment.time();
    const QTime wholeSeconds(time.hour(), time.minute(), time.second());
    QString stamp = DateKey(moment.date());
    if (wholeSeconds != QTime(0, 0, 0))
        stamp += QLatin1Char(' ') + formatLocal("%X", moment.date(), wholeSeconds);
    return stamp;
}

QString WeekdayName(const QDate& date) {
    return formatLocal("%A", date, QTime(0, 0));
}
