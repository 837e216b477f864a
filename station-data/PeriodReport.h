#pragma once

#include "DateKey.h"
#include "TextLines.h"

#include <QDate>

#include <atomic>

// The listing of a period: for each day with a ticket count above 0, in
// ascending order, "  <date key>: <count>", between a head and a tail.
namespace TPeriodReport {

inline constexpr int TailSpaceLines = 17;

void AppendHead(TextLines& lines);
void AppendTail(TextLines& lines);
// Adds the line "  <date key>: <count>".
void AppendDayLine(TextLines& lines, QStringView dateKey, qint32 count);
QString DayLine(QStringView dateKey, qint32 count);

// Reads each day of the period once, in ascending order, through the store's
// ReadDayCount and nothing else. A first day after the last day reads no day.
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
        DateKeySequence day(firstDay);
        for (qint64 read = 1;; ++read) {
            const qint32 count = store.ReadDayCount(day.key());
            if (count > 0)
                AppendDayLine(lines, day.key(), count);
            if (read == days)
                break;
            if (cancelled && read % 4096 == 0 && cancelled->load(std::memory_order_relaxed))
                break;
            day.stepDay();
        }
    }
    AppendTail(lines);
    return lines;
}

} // namespace TPeriodReport
