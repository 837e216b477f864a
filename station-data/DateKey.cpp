/*
 * Turns Qt dates and times into text through strftime, so the wording follows the C library's
 * LC_TIME locale. The text functions all go through one helper that fills a std::tm, and the log
 * stamp starts with the same text as the date key. The display format takes the other way: it
 * reads the locale's pattern and translates it into Qt's notation.
 */
#include "DateKey.h"

#include <ctime>
#include <langinfo.h>

namespace {
QString formatLocal(const char* format, const QDate& date, const QTime& time) {
    std::tm tm{};
    // std::tm counts years from 1900 and months and days of the year from 0, where Qt starts at 1:
    // 1 March 2024 gives 124, 2 and 60. Qt's Sunday, 7, becomes 0.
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
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified; passing the
    // length then gives an empty string.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &tm);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}
} // namespace

QString DateKey(const QDate& date) {
    return formatLocal("%x", date, QTime(0, 0));
}

QString LogTimeStamp(const QDateTime& moment) {
    const QTime time = moment.time();
    // Milliseconds are dropped before the comparison, so 00:00:00.400 still counts as midnight and
    // gives the date alone.
    const QTime wholeSeconds(time.hour(), time.minute(), time.second());
    QString stamp = DateKey(moment.date());
    if (wholeSeconds != QTime(0, 0, 0))
        stamp += QLatin1Char(' ') + formatLocal("%X", moment.date(), wholeSeconds);
    return stamp;
}

QString WeekdayName(const QDate& date) {
    return formatLocal("%A", date, QTime(0, 0));
}

QString ShortDateDisplayFormat() {
    const QString posix = QString::fromLocal8Bit(nl_langinfo(D_FMT));
    QString format;
    for (qsizetype i = 0; i < posix.size(); ++i) {
        const QChar c = posix[i];
        if (c != QLatin1Char('%') || i + 1 >= posix.size()) {
            // Qt would read a bare letter as a date field, so literal letters are quoted.
            if (c.isLetter())
                format += QLatin1Char('\'') + c + QLatin1Char('\'');
            else
                format += c;
            continue;
        }
        // Steps over the conversion letter too, so that it is not copied as a literal: "%d/%m/%y"
        // gives "dd/MM/yy".
        const QChar field = posix[++i];
        if (field == QLatin1Char('d'))
            format += QStringLiteral("dd");
        else if (field == QLatin1Char('e'))
            format += QStringLiteral("d");
        else if (field == QLatin1Char('m'))
            format += QStringLiteral("MM");
        else if (field == QLatin1Char('Y'))
            format += QStringLiteral("yyyy");
        else if (field == QLatin1Char('y'))
            format += QStringLiteral("yy");
        else if (field == QLatin1Char('b') || field == QLatin1Char('h'))
            format += QStringLiteral("MMM");
        else if (field == QLatin1Char('B'))
            format += QStringLiteral("MMMM");
        else if (field == QLatin1Char('a'))
            format += QStringLiteral("ddd");
        else if (field == QLatin1Char('A'))
            format += QStringLiteral("dddd");
        else if (field == QLatin1Char('F'))
            format += QStringLiteral("yyyy-MM-dd");
        else if (field == QLatin1Char('D'))
            format += QStringLiteral("MM/dd/yy");
        else if (field == QLatin1Char('%'))
            format += QLatin1Char('%');
    }
    return format;
}
