#pragma once

#include "StationCalendar.h"

#include <QByteArray>
#include <QDate>

#include <array>
#include <map>
#include <utility>

// The arrivals per hour of the day, read from the issue log's lines.
namespace TPeriodOverview {

struct Hours {
    std::array<qint64, 24> arrivals{}; // log lines of the period by hour of the day
    qint64 unreadable = 0;             // lines that are no "<log time stamp> <number>"
    QDate logFirst;                    // the earliest and latest day of any readable line;
    QDate logLast;                     // invalid for a log without one

    // The days of the period that the log covers, from `first` to `last`;
    // nothing (invalid dates) where it covers none of them.
    std::pair<QDate, QDate> covered(const QDate& first, const QDate& last) const;
};
// Counts the lines of the issue log (as the file holds it) whose day lies in
// the period, by hour. A line written in the first second of a day (date and
// number only) counts for hour 0; lines of other days count nowhere; lines
// that cannot be read are counted as such.
// The days are read in the station's calendar.
Hours CountArrivals(const QByteArray& log, const QDate& first, const QDate& last,
                    const StationCalendar& calendar = StationCalendar());

// The arrivals of a log by day and hour, counted once and added to as the log
// grows, so that any period's hours come without reading the log again.
class ArrivalTally {
public:
    // The lines' days are read in the station's calendar.
    explicit ArrivalTally(StationCalendar calendar = StationCalendar())
        : m_calendar(std::move(calendar)) {}
    const StationCalendar& calendar() const { return m_calendar; }

    // Counts the lines of `data`, the log's next bytes; a last line without
    // its line end counts as a line.
    void add(const char* data, qsizetype size);
    // What CountArrivals gives for the lines added so far.
    Hours hours(const QDate& first, const QDate& last) const;

private:
    StationCalendar m_calendar;
    std::map<QDate, std::array<qint64, 24>> m_days;
    qint64 m_unreadable = 0;
    // Lines of one day follow each other: their date key is read once.
    QByteArray m_lastKey;
    QDate m_lastDate;
};

} // namespace TPeriodOverview
