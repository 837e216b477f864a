#pragma once

#include "PeriodHours.h"
#include "StationCalendar.h"
#include "StationDays.h"
#include "Stations.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// A period at a glance, for the manager: the tickets per day from the same
// reads as the listing (ReadDayCount), grouped into days, weeks, months or
// years so that the bars stay readable, the totals, and the arrivals per hour
// of the day from the issue log (PeriodHours.h); its CSV is PeriodCsv.h.
namespace TPeriodOverview {

// The tickets of each day of the period, in date order; a day without tickets
// (or with a count below 1 in the store) counts 0.
struct Days {
    QDate first;
    QDate last;
    std::vector<qint64> counts; // 64 bits: the sum of several counters' days may pass 32

    qsizetype size() const { return qsizetype(counts.size()); }
    QDate day(qsizetype index) const { return first.addDays(index); }
};

// Reads the count of each day once, in ascending order, as the listing does.
// A first day after the last day gives no days. Stops early once `cancelled`.
template <typename Store>
Days ReadDays(const Store& store, const QDate& first, const QDate& last,
              const std::atomic<bool>* cancelled = nullptr) {
    Days days{first, last, {}};
    const qint64 count = first.isValid() && last.isValid() ? first.daysTo(last) + 1 : 0;
    if (count <= 0)
        return days;
    days.counts.reserve(size_t(count));
    QDate day = first;
    for (qint64 read = 1;; ++read) {
        days.counts.push_back(qMax<qint64>(0, store.ReadDayCount(day)));
        if (read == count || (cancelled && read % 4096 == 0 && cancelled->load(std::memory_order_relaxed)))
            break;
        day = day.addDays(1);
    }
    return days;
}

struct Totals {
    qint64 total = 0;
    qint64 daysWithTickets = 0;
    double averagePerDayWithTickets = 0; // 0 when no day has tickets
    QDate busiestDay;                    // the first of the busiest days; invalid when none
    qint64 busiestCount = 0;
};
Totals Sum(const Days& days);

enum class Unit { Day, Week, Month, Year };
// The unit's name for the chart's axis: "Tag", "Woche", "Monat", "Jahr".
QString UnitName(Unit unit);

// At most this many bars: a period of more days is shown per week, month or
// year, the first of them that fits.
inline constexpr qsizetype MaxBars = 62;
Unit UnitFor(const Days& days);

struct Bar {
    QDate first; // the first and the last day of the period that the bar covers
    QDate last;
    qint64 count = 0;
    QString label;             // "08.03." for a day, "KW 10" for a week, "03.2024", "2024"
    std::vector<qint64> parts; // over all counters of a venue: each counter's count
};
// The bars of the unit, in date order; weeks run from Monday to Sunday, so the
// first and the last bar may cover fewer days.
std::vector<Bar> Bars(const Days& days, Unit unit);

// One counter's figures of the period.
struct Counter {
    QString name;
    bool reached = true;
    bool reading = false; // not reached yet: its files are still being read
    QString reason;       // why its files could not be read, where there is a reason
    Days days;
    Totals totals;
    std::optional<Hours> hours;
    QString logError; // why its hours are missing: its log could not be read
    // The store's sections whose key may name two days, where one of them
    // lies in the period: counted on the one it was read as.
    QList<StationDays::Unread> ambiguous;
};

// Those sections of the period, as one station or over all counters: the
// note the page and the CSV give for each ("Theke Ost: Nicht eindeutig: …").
QStringList AmbiguousNotes(const std::vector<Counter>& counters);
QStringList AmbiguousNotes(const Counter& counter);

// Everything the overview shows of a period: of one station, or of all the
// counters of a venue together.
struct Figures {
    Days days;
    Totals totals;
    Unit unit = Unit::Day;
    std::vector<Bar> bars;
    std::optional<Hours> hours;
    QString logError; // why the hours are missing: the log could not be read
    // Over all counters: each of them, reached or not, in the list's order;
    // the figures above are those of the counters reached, together, and each
    // bar has a part per counter. Empty for one station.
    std::vector<Counter> counters;
    // Which stations the figures are of, where a venue has several: "alle
    // Stationen" or the one station's name; empty where there is only one.
    QString stationName;
    // One station whose files were not reached (or are still being read):
    // there are no figures then.
    bool reached = true;
    bool reading = false;
    QString reason;
    // What the page says of the list of counters (one folder listed twice, a
    // name given twice).
    QStringList notes;
    // Keys that may name two days, one of them in the period (AmbiguousNotes).
    QStringList ambiguous;
};

// Of a store's days, the sections whose key may name two days of which one
// lies in the period.
QList<StationDays::Unread> AmbiguousOf(const StationDays& days, const QDate& first, const QDate& last);

// Reads one counter's files. The own station as the listing reads it; any
// other counter's folder as a read-only mount gives it: ticket.ini whole from
// one open file (a file renamed over it meanwhile is read as it was, never
// half), data.sys as it stands, nothing locked, nothing written. A folder
// that is missing or cannot be read, a store that cannot be read or is no
// regular file: the counter is not reached, and the reason is kept. A
// missing store is a counter without tickets, as for the own station.
Counter ReadCounter(const Station& station, const QDate& first, const QDate& last,
                    const std::atomic<bool>* cancelled = nullptr);
// A counter that gave no answer (its folder's mount hangs).
Counter Unanswered(const QString& name, const QString& reason);
// A counter whose files are still coming in (a slow network folder).
Counter StillReading(const QString& name);

// The figures of one counter, as the overview shows a station.
Figures Single(Counter counter);
// The figures of all counters together, each counter's kept beside them.
Figures Combine(std::vector<Counter> counters, const QDate& first, const QDate& last);

// Reads ticket.ini and data.sys at the given paths.
Figures Compute(const QString& iniPath, const QString& logPath, const QDate& first, const QDate& last,
                const std::atomic<bool>* cancelled = nullptr);

} // namespace TPeriodOverview
