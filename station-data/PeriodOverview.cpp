#include "PeriodOverview.h"

#include "IssueLog.h"
#include "StationError.h"
#include "TicketStore.h"

#include <QLocale>

#include <cstring>
#include <ctime>
#include <langinfo.h>

namespace {
// The date of a date key, read as strptime reads the regional short date;
// the whole text must be the date.
QDate parseDateKey(const char* text, qsizetype length) {
    char buffer[64];
    if (length <= 0 || length >= qsizetype(sizeof buffer))
        return {};
    std::memcpy(buffer, text, size_t(length));
    buffer[length] = '\0';
    std::tm tm{};
    const char* end = strptime(buffer, "%x", &tm);
    if (!end || *end != '\0')
        return {};
    return QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// The hour of a long time as the regional settings write it; -1 if it is none.
int parseHour(const char* text, qsizetype length, bool twentyFourHourFirst) {
    if (twentyFourHourFirst) {
        // "14:05:09", " 9:05:09": the hour stands first.
        qsizetype i = 0;
        while (i < length && text[i] == ' ')
            ++i;
        int hour = 0;
        qsizetype digits = 0;
        while (i < length && text[i] >= '0' && text[i] <= '9' && digits < 3) {
            hour = hour * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits >= 1 && digits <= 2 && hour < 24 && i < length && !(text[i] >= '0' && text[i] <= '9'))
            return hour;
        return -1;
    }
    char buffer[64];
    if (length <= 0 || length >= qsizetype(sizeof buffer))
        return -1;
    std::memcpy(buffer, text, size_t(length));
    buffer[length] = '\0';
    std::tm tm{};
    const char* end = strptime(buffer, "%X", &tm);
    return end && *end == '\0' ? tm.tm_hour : -1;
}

bool isNumber(const char* text, qsizetype length) {
    qsizetype i = length > 0 && text[0] == '-' ? 1 : 0;
    if (i >= length)
        return false;
    for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

QString weekLabel(const QDate& day) {
    return QStringLiteral("KW %1").arg(day.weekNumber());
}
} // namespace

TPeriodOverview::Totals TPeriodOverview::Sum(const Days& days) {
    Totals totals;
    for (qsizetype i = 0; i < days.size(); ++i) {
        const qint32 count = days.counts[size_t(i)];
        if (count <= 0)
            continue;
        totals.total += count;
        ++totals.daysWithTickets;
        if (count > totals.busiestCount) {
            totals.busiestCount = count;
            totals.busiestDay = days.day(i);
        }
    }
    if (totals.daysWithTickets > 0)
        totals.averagePerDayWithTickets = double(totals.total) / double(totals.daysWithTickets);
    return totals;
}

QString TPeriodOverview::UnitName(Unit unit) {
    switch (unit) {
    case Unit::Day:
        return QStringLiteral("Tag");
    case Unit::Week:
        return QStringLiteral("Woche");
    case Unit::Month:
        return QStringLiteral("Monat");
    case Unit::Year:
        return QStringLiteral("Jahr");
    }
    return {};
}

// Takes the finest unit that needs no more than MaxBars bars; years are the last resort and may
// exceed it. An invalid or reversed period gives days, for which Bars returns nothing.
TPeriodOverview::Unit TPeriodOverview::UnitFor(const Days& days) {
    if (!days.first.isValid() || !days.last.isValid() || days.first > days.last)
        return Unit::Day;
    const qint64 dayCount = days.first.daysTo(days.last) + 1;
    const QDate firstMonday = days.first.addDays(1 - days.first.dayOfWeek());
    const QDate lastMonday = days.last.addDays(1 - days.last.dayOfWeek());
    // Counted from Monday to Monday, as a week that is only touched needs a bar too: a Sunday and
    // the Monday after it are two days but two weeks.
    const qint64 weekCount = firstMonday.daysTo(lastMonday) / 7 + 1;
    // Months touched, not full months: December 2023 to January 2024 gives 12 + 1 - 12 + 1 = 2.
    const qint64 monthCount =
        (days.last.year() - days.first.year()) * 12 + days.last.month() - days.first.month() + 1;
    if (dayCount <= MaxBars)
        return Unit::Day;
    if (weekCount <= MaxBars)
        return Unit::Week;
    if (monthCount <= MaxBars)
        return Unit::Month;
    return Unit::Year;
}

std::vector<TPeriodOverview::Bar> TPeriodOverview::Bars(const Days& days, Unit unit) {
    std::vector<Bar> bars;
    if (!days.first.isValid() || !days.last.isValid() || days.first > days.last)
        return bars;
    // Labelled in the regional short date's own order and separators, as the
    // dates of the heading are.
    const QString dayFormat = ShortDateFormatWithout(QLatin1Char('y'));
    const QString monthFormat = ShortDateFormatWithout(QLatin1Char('d'));
    const auto barOf = [unit, &dayFormat, &monthFormat](const QDate& day) {
        switch (unit) {
        case Unit::Day:
            return Bar{day, day, 0, day.toString(dayFormat)};
        case Unit::Week: {
            const QDate monday = day.addDays(1 - day.dayOfWeek());
            return Bar{monday, monday.addDays(6), 0, weekLabel(day)};
        }
        case Unit::Month: {
            const QDate start(day.year(), day.month(), 1);
            return Bar{start, start.addMonths(1).addDays(-1), 0, day.toString(monthFormat)};
        }
        case Unit::Year:
            return Bar{QDate(day.year(), 1, 1), QDate(day.year(), 12, 31), 0, QString::number(day.year())};
        }
        return Bar{};
    };
    for (QDate day = days.first; day <= days.last;) {
        Bar bar = barOf(day);
        // Only the days of the period count.
        bar.first = qMax(bar.first, days.first);
        bar.last = qMin(bar.last, days.last);
        const qint64 begin = days.first.daysTo(bar.first);
        const qint64 end = days.first.daysTo(bar.last);
        for (qint64 i = begin; i <= end && i < days.size(); ++i)
            bar.count += days.counts[size_t(i)];
        day = bar.last.addDays(1);
        bars.push_back(std::move(bar));
    }
    return bars;
}

TPeriodOverview::Hours TPeriodOverview::CountArrivals(const QByteArray& log, const QDate& first,
                                                      const QDate& last) {
    Hours hours;
    const QByteArrayView timeFormat(nl_langinfo(T_FMT));
    const bool hourFirst = timeFormat.startsWith("%H") || timeFormat.startsWith("%k") ||
                           timeFormat.startsWith("%-H") || timeFormat.startsWith("%OH");
    // Lines of one day follow each other: their date key is read once.
    QByteArray lastKey;
    QDate lastDate;
    const char* data = log.constData();
    const qsizetype size = log.size();
    for (qsizetype begin = 0; begin < size;) {
        const char* newline = static_cast<const char*>(std::memchr(data + begin, '\n', size_t(size - begin)));
        const qsizetype next = newline ? (newline - data) + 1 : size;
        qsizetype end = newline ? next - 1 : size;
        if (end > begin && data[end - 1] == '\r')
            --end;
        const char* line = data + begin;
        const qsizetype length = end - begin;
        begin = next;

        // "<time stamp> <number>"
        qsizetype blank = length - 1;
        while (blank >= 0 && line[blank] != ' ')
            --blank;
        if (blank <= 0 || !isNumber(line + blank + 1, length - blank - 1)) {
            ++hours.unreadable;
            continue;
        }
        const qsizetype stampLength = blank;
        QDate date;
        qsizetype keyLength = -1;
        if (!lastKey.isEmpty() && stampLength >= lastKey.size() &&
            std::memcmp(line, lastKey.constData(), size_t(lastKey.size())) == 0 &&
            (stampLength == lastKey.size() || line[lastKey.size()] == ' ')) {
            date = lastDate;
            keyLength = lastKey.size();
        } else {
            // The date key is the whole stamp (first second of a day) or what
            // stands before one of its blanks.
            for (qsizetype split = stampLength; split > 0; --split) {
                if (split != stampLength && line[split] != ' ')
                    continue;
                date = parseDateKey(line, split);
                if (date.isValid()) {
                    keyLength = split;
                    lastKey = QByteArray(line, split);
                    lastDate = date;
                    break;
                }
            }
        }
        if (!date.isValid()) {
            ++hours.unreadable;
            continue;
        }
        int hour = 0;
        if (keyLength < stampLength) {
            hour = parseHour(line + keyLength + 1, stampLength - keyLength - 1, hourFirst);
            if (hour < 0) {
                ++hours.unreadable;
                continue;
            }
        }
        if (!hours.logFirst.isValid() || date < hours.logFirst)
            hours.logFirst = date;
        if (!hours.logLast.isValid() || date > hours.logLast)
            hours.logLast = date;
        if (date >= first && date <= last)
            ++hours.arrivals[size_t(hour)];
    }
    return hours;
}

// The part of the period the log reaches: a log from 3 to 20 March and a period from 1 to 10 March
// give 3 to 10 March. Without a common day both dates are invalid.
std::pair<QDate, QDate> TPeriodOverview::Hours::covered(const QDate& first, const QDate& last) const {
    if (!logFirst.isValid() || logFirst > last || logLast < first)
        return {};
    return {qMax(first, logFirst), qMin(last, logLast)};
}

TPeriodOverview::Figures TPeriodOverview::Compute(const QString& iniPath, const QString& logPath,
                                                  const QDate& first, const QDate& last,
                                                  const std::atomic<bool>* cancelled) {
    Figures figures;
    {
        const TTicketStore store(iniPath);
        figures.days = ReadDays(store, first, last, cancelled);
    }
    figures.totals = Sum(figures.days);
    figures.unit = UnitFor(figures.days);
    figures.bars = Bars(figures.days, figures.unit);
    try {
        figures.hours = CountArrivals(TIssueLog(logPath).ReadText(), first, last);
    } catch (const StationError& error) {
        figures.logError = error.text();
    }
    return figures;
}

QByteArray TPeriodOverview::Csv(const Figures& figures) {
    QByteArray csv = "\xEF\xBB\xBF";
    csv += "Datum;Marken\r\n";
    DateKeySequence key(figures.days.first);
    for (qsizetype i = 0; i < figures.days.size(); ++i) {
        if (i > 0)
            key.stepDay();
        csv += key.key().toUtf8() + ';' + QByteArray::number(figures.days.counts[size_t(i)]) + "\r\n";
    }
    csv += "Summe;" + QByteArray::number(figures.totals.total) + "\r\n";
    if (figures.hours) {
        csv += "\r\nStunde;Ankünfte\r\n";
        for (int hour = 0; hour < 24; ++hour)
            csv += QByteArray::number(hour) + ';' +
                   QByteArray::number(figures.hours->arrivals[size_t(hour)]) + "\r\n";
        if (figures.hours->unreadable > 0)
            csv += "Zeilen nicht lesbar;" + QByteArray::number(figures.hours->unreadable) + "\r\n";
    }
    return csv;
}
