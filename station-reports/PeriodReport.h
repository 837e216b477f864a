#pragma once

#include "RegionalDate.h"
#include "StationDays.h"
#include "TextLines.h"

#include <QDate>

#include <atomic>

// The listing of a period: for each day with a ticket count above 0, in
// ascending order, "  <date>: <count>", between a head and a tail. The date
// is shown in the regional short date of whoever looks (RegionalDate); the
// count is the day's, over every key its store names it by (StationDays).
namespace TPeriodReport {

inline constexpr int TailSpaceLines = 17;

void AppendHead(TextLines& lines);
void AppendTail(TextLines& lines);
// Adds the line "  <date>: <count>".
void AppendDayLine(TextLines& lines, QStringView date, qint64 count);
QString DayLine(QStringView date, qint64 count);
// After the days: the sections with tickets that name no day, or that may
// name two ("  Nicht lesbar: [12/17] Nr=3", "  Nicht eindeutig: [01/02/26]
// Nr=3 ist gezählt am 02.01.2026, kann auch der 01.02.2026 sein"), so that no
// ticket goes unsaid and no reading is a silent guess.
void AppendUnread(TextLines& lines, const QList<StationDays::Unread>& unread);
// Such a section's line without its indent, as the listing and the overview
// say it: "Nicht lesbar: [12/17] Nr=3" or "Nicht eindeutig: [01/02/26] Nr=3
// ist gezählt am 02.01.2026, kann auch der 01.02.2026 sein".
QString UnreadText(const StationDays::Unread& section);

// Reads each day of the period once, in ascending order, through the store's
// ReadDayCount, then what it could not read as a day (ReadDays().unread()).
// A first day after the last day reads no day.
// A build on another thread stops early, with a listing cut short, once
// `cancelled` is set.
template <typename Store>
TextLines Build(const Store& store, const QDate& firstDay, const QDate& lastDay,
                const std::atomic<bool>* cancelled = nullptr) {
    const qint64 days = firstDay.isValid() && lastDay.isValid() ? firstDay.daysTo(lastDay) + 1 : 0;
    TextLines lines;
    if (days > 0) {
        const qsizetype expected = qsizetype(qMin<qint64>(days, 100000));
        lines.reserve(expected + 23, expected * 20 + 64);
    }
    AppendHead(lines);
    if (days > 0) {
        RegionalDateSequence shown(firstDay);
        QDate day = firstDay;
        for (qint64 read = 1;; ++read) {
            const qint64 count = store.ReadDayCount(day);
            if (count > 0)
                AppendDayLine(lines, shown.key(), count);
            if (read == days)
                break;
            if (cancelled && read % 4096 == 0 && cancelled->load(std::memory_order_relaxed))
                break;
            shown.stepDay();
            day = day.addDays(1);
        }
    }
    AppendUnread(lines, store.ReadDays().unread());
    AppendTail(lines);
    return lines;
}

} // namespace TPeriodReport
