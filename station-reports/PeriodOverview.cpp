#include "PeriodOverview.h"

#include "CounterFiles.h"
#include "PeriodReport.h"

#include <algorithm>

namespace {
// The ISO week of the bar's days, with its year where the period spans
// two (the last days of December may be week 1 of the next year).
QString weekLabel(const QDate& monday, bool withYear) {
    int year = 0;
    const int week = monday.weekNumber(&year);
    return withYear ? QStringLiteral("KW %1/%2").arg(week).arg(year % 100, 2, 10, QLatin1Char('0'))
                    : QStringLiteral("KW %1").arg(week);
}
} // namespace

TPeriodOverview::Totals TPeriodOverview::Sum(const Days& days) {
    Totals totals;
    for (qsizetype i = 0; i < days.size(); ++i) {
        const qint64 count = days.counts[size_t(i)];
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

TPeriodOverview::Unit TPeriodOverview::UnitFor(const Days& days) {
    if (!days.first.isValid() || !days.last.isValid() || days.first > days.last)
        return Unit::Day;
    const qint64 dayCount = days.first.daysTo(days.last) + 1;
    const QDate firstMonday = days.first.addDays(1 - days.first.dayOfWeek());
    const QDate lastMonday = days.last.addDays(1 - days.last.dayOfWeek());
    const qint64 weekCount = firstMonday.daysTo(lastMonday) / 7 + 1;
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
    int firstWeekYear = 0;
    int lastWeekYear = 0;
    days.first.weekNumber(&firstWeekYear);
    days.last.weekNumber(&lastWeekYear);
    const bool weeksOfTwoYears = firstWeekYear != lastWeekYear;
    const auto barOf = [unit, &dayFormat, &monthFormat, weeksOfTwoYears](const QDate& day) {
        switch (unit) {
        case Unit::Day:
            return Bar{day, day, 0, day.toString(dayFormat), {}};
        case Unit::Week: {
            const QDate monday = day.addDays(1 - day.dayOfWeek());
            return Bar{monday, monday.addDays(6), 0, weekLabel(monday, weeksOfTwoYears), {}};
        }
        case Unit::Month: {
            const QDate start(day.year(), day.month(), 1);
            return Bar{start, start.addMonths(1).addDays(-1), 0, day.toString(monthFormat), {}};
        }
        case Unit::Year:
            return Bar{
                QDate(day.year(), 1, 1), QDate(day.year(), 12, 31), 0, QString::number(day.year()), {}};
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

namespace {
void addBars(std::vector<TPeriodOverview::Bar>& into, const std::vector<TPeriodOverview::Bar>& counter) {
    for (size_t i = 0; i < into.size() && i < counter.size(); ++i)
        into[i].parts.push_back(counter[i].count);
}
} // namespace

TPeriodOverview::Counter TPeriodOverview::ReadCounter(const Station& station, const QDate& first,
                                                      const QDate& last, const std::atomic<bool>* cancelled) {
    TCounterFiles files(station);
    files.Refresh();
    return files.Figures(first, last, cancelled);
}

QList<StationDays::Unread> TPeriodOverview::AmbiguousOf(const StationDays& days, const QDate& first,
                                                        const QDate& last) {
    QList<StationDays::Unread> found;
    const auto inPeriod = [&](const QDate& day) { return day >= first && day <= last; };
    for (const StationDays::Unread& section : days.unread()) {
        if (section.countedOn.isValid() &&
            (inPeriod(section.countedOn) ||
             std::any_of(section.alternatives.cbegin(), section.alternatives.cend(), inPeriod)))
            found.append(section);
    }
    return found;
}

QStringList TPeriodOverview::AmbiguousNotes(const Counter& counter) {
    QStringList notes;
    for (const StationDays::Unread& section : counter.ambiguous)
        notes.append(TPeriodReport::UnreadText(section));
    return notes;
}

QStringList TPeriodOverview::AmbiguousNotes(const std::vector<Counter>& counters) {
    QStringList notes;
    for (const Counter& counter : counters) {
        for (const QString& note : AmbiguousNotes(counter))
            notes.append(QStringLiteral("%1: %2").arg(counter.name, note));
    }
    return notes;
}

TPeriodOverview::Counter TPeriodOverview::Unanswered(const QString& name, const QString& reason) {
    Counter counter;
    counter.name = name;
    counter.reached = false;
    counter.reason = reason;
    return counter;
}

TPeriodOverview::Counter TPeriodOverview::StillReading(const QString& name) {
    Counter counter;
    counter.name = name;
    counter.reached = false;
    counter.reading = true;
    return counter;
}

TPeriodOverview::Figures TPeriodOverview::Single(Counter counter) {
    Figures figures;
    figures.reached = counter.reached;
    figures.reading = counter.reading;
    figures.reason = counter.reason;
    figures.days = std::move(counter.days);
    figures.totals = counter.totals;
    figures.unit = UnitFor(figures.days);
    figures.bars = Bars(figures.days, figures.unit);
    figures.hours = std::move(counter.hours);
    figures.logError = std::move(counter.logError);
    figures.ambiguous = AmbiguousNotes(counter);
    return figures;
}

TPeriodOverview::Figures TPeriodOverview::Combine(std::vector<Counter> counters, const QDate& first,
                                                  const QDate& last) {
    Figures figures;
    figures.days = {first, last, {}};
    const qint64 length = first.isValid() && last.isValid() ? qMax<qint64>(0, first.daysTo(last) + 1) : 0;
    figures.days.counts.assign(size_t(length), 0);
    QStringList missingLogs;
    for (const Counter& counter : counters) {
        if (!counter.reached)
            continue;
        for (size_t i = 0; i < figures.days.counts.size() && i < counter.days.counts.size(); ++i)
            figures.days.counts[i] += counter.days.counts[i];
        if (counter.hours) {
            if (!figures.hours)
                figures.hours = Hours{};
            for (size_t hour = 0; hour < 24; ++hour)
                figures.hours->arrivals[hour] += counter.hours->arrivals[hour];
            figures.hours->unreadable += counter.hours->unreadable;
            for (const QDate& day : {counter.hours->logFirst, counter.hours->logLast}) {
                if (!day.isValid())
                    continue;
                if (!figures.hours->logFirst.isValid() || day < figures.hours->logFirst)
                    figures.hours->logFirst = day;
                if (!figures.hours->logLast.isValid() || day > figures.hours->logLast)
                    figures.hours->logLast = day;
            }
        } else {
            missingLogs.append(QStringLiteral("%1: %2").arg(counter.name, counter.logError));
        }
    }
    figures.totals = Sum(figures.days);
    figures.unit = UnitFor(figures.days);
    figures.bars = Bars(figures.days, figures.unit);
    for (const Counter& counter : counters) {
        if (counter.reached)
            addBars(figures.bars, Bars(counter.days, figures.unit));
        else
            for (Bar& bar : figures.bars)
                bar.parts.push_back(0);
    }
    figures.logError = missingLogs.join(QStringLiteral("; "));
    figures.ambiguous = AmbiguousNotes(counters);
    figures.counters = std::move(counters);
    return figures;
}

TPeriodOverview::Figures TPeriodOverview::Compute(const QString& iniPath, const QString& logPath,
                                                  const QDate& first, const QDate& last,
                                                  const std::atomic<bool>* cancelled) {
    return Single(ReadCounter({TStations::OwnName(), iniPath, logPath, true}, first, last, cancelled));
}
