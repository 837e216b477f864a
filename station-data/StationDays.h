#pragma once

#include "StationCalendar.h"

#include <QByteArray>
#include <QDate>
#include <QList>

#include <map>

class IniDocument;

// The days of a store: each day's tickets, over all the sections that name
// the day, whatever format each was written in.
//
// A section's `Nr` is the last number issued under its key. Where a day has
// sections in several formats (accounts whose regional settings differed
// each counted the day from 1 under their own key), the day's tickets are
// the sum of its sections. A section whose numbering continued after the
// higher numbers of another section of the day holds how many numbers it
// passed over (`Ausgelassen`): those tickets are counted where they were
// issued, not twice.
class StationDays {
public:
    StationDays() = default;
    explicit StationDays(const IniDocument& store);

    const StationCalendar& calendar() const { return m_calendar; }
    // The day's tickets; 0 for a day without.
    qint64 count(const QDate& day) const;
    const std::map<QDate, qint64>& counts() const { return m_counts; }

    // Sections with a count whose name is no day (counted nowhere), or may
    // be two days (counted on the day it was read as).
    struct Unread {
        QByteArray name;
        qint64 count = 0;
        QDate countedOn;           // invalid: no day at all
        QList<QDate> alternatives; // the other days it may name
    };
    const QList<Unread>& unread() const { return m_unread; }

    // The count a section holds: its Nr less the numbers it passed over.
    static qint64 SectionCount(const IniDocument& store, QByteArrayView section);

private:
    StationCalendar m_calendar;
    std::map<QDate, qint64> m_counts;
    QList<Unread> m_unread;
};
