#include "PeriodHours.h"

#include "LogLine.h"

#include <cstring>

TPeriodOverview::Hours TPeriodOverview::CountArrivals(const QByteArray& log, const QDate& first,
                                                      const QDate& last, const StationCalendar& calendar) {
    ArrivalTally tally(calendar);
    tally.add(log.constData(), log.size());
    return tally.hours(first, last);
}

void TPeriodOverview::ArrivalTally::add(const char* data, qsizetype size) {
    // The day of the line before: most lines are of the same day.
    auto day = m_days.end();
    for (qsizetype begin = 0; begin < size;) {
        const char* newline = static_cast<const char*>(std::memchr(data + begin, '\n', size_t(size - begin)));
        const qsizetype next = newline ? (newline - data) + 1 : size;
        qsizetype end = newline ? next - 1 : size;
        if (end > begin && data[end - 1] == '\r')
            --end;
        const char* line = data + begin;
        const qsizetype length = end - begin;
        begin = next;

        // "<time stamp> <number>", read as every reader of the log reads it.
        QByteArrayView stamp;
        qint32 number = 0;
        if (!LogLine::Split(QByteArrayView(line, length), stamp, number)) {
            ++m_unreadable;
            continue;
        }
        const qsizetype stampLength = stamp.size();
        QDate date;
        qsizetype keyLength = -1;
        if (!m_lastKey.isEmpty() && LogLine::StampHasKey(stamp, m_lastKey)) {
            date = m_lastDate;
            keyLength = m_lastKey.size();
        } else {
            // The date key is the whole stamp (first second of a day) or what
            // stands before one of its blanks.
            for (qsizetype split = stampLength; split > 0; --split) {
                if (split != stampLength && line[split] != ' ')
                    continue;
                date = m_calendar.read(QByteArrayView(line, split)).day;
                if (date.isValid()) {
                    keyLength = split;
                    m_lastKey = QByteArray(line, split);
                    m_lastDate = date;
                    break;
                }
            }
        }
        if (!date.isValid()) {
            ++m_unreadable;
            continue;
        }
        int hour = 0;
        if (keyLength < stampLength) {
            hour = DayFormats::hourOf(QByteArrayView(line + keyLength + 1, stampLength - keyLength - 1));
            if (hour < 0) {
                ++m_unreadable;
                continue;
            }
        }
        if (day == m_days.end() || day->first != date)
            day = m_days.try_emplace(date).first;
        ++day->second[size_t(hour)];
    }
}

TPeriodOverview::Hours TPeriodOverview::ArrivalTally::hours(const QDate& first, const QDate& last) const {
    Hours hours;
    hours.unreadable = m_unreadable;
    if (m_days.empty())
        return hours;
    hours.logFirst = m_days.begin()->first;
    hours.logLast = m_days.rbegin()->first;
    if (!first.isValid() || !last.isValid())
        return hours;
    for (auto day = m_days.lower_bound(first); day != m_days.end() && day->first <= last; ++day) {
        for (size_t hour = 0; hour < 24; ++hour)
            hours.arrivals[hour] += day->second[hour];
    }
    return hours;
}

std::pair<QDate, QDate> TPeriodOverview::Hours::covered(const QDate& first, const QDate& last) const {
    if (!logFirst.isValid() || logFirst > last || logLast < first)
        return {};
    return {qMax(first, logFirst), qMin(last, logLast)};
}
