#pragma once

#include "DateKey.h"

#include <QDate>
#include <QStringList>

// The listing of a period: for each day with a ticket count above 0, in
// ascending order, "  <date key>: <count>", between a head and a tail.
namespace TPeriodReport {

inline constexpr int TailSpaceLines = 17;

QStringList Head();
QStringList Tail();
QString DayLine(const QString& dateKey, qint32 count);

// Reads each day of the period once, in ascending order, through the store's
// ReadDayCount and nothing else. A first day after the last day reads no day.
template <typename Store> QStringList Build(const Store& store, const QDate& firstDay, const QDate& lastDay) {
    QStringList lines = Head();
    if (firstDay.isValid() && lastDay.isValid() && firstDay <= lastDay)
        lines.reserve(qsizetype(qMin<qint64>(firstDay.daysTo(lastDay) + 1, 100000)) + 23);
    QString key; // one buffer for every day's key
    key.reserve(32);
    for (QDate day = firstDay; day.isValid() && day <= lastDay; day = day.addDays(1)) {
        key.resize(0);
        AppendDateKey(key, day);
        const qint32 count = store.ReadDayCount(key);
        if (count > 0)
            lines.append(DayLine(key, count));
    }
    lines.append(Tail());
    return lines;
}

} // namespace TPeriodReport
