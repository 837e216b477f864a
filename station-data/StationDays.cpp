/*
 * Adds up a store's tickets per day in one pass at construction. The calendar is made first,
 * because the section names are read through it; later queries look into the finished map.
 */
#include "StationDays.h"

#include "IniDocument.h"
#include "IniInteger.h"

namespace {
qint64 integerOf(const IniDocument& store, QByteArrayView section, QByteArrayView key) {
    // A missing value, one that is no number and a negative one all count as 0.
    const std::optional<QByteArrayView> value = store.valueView(section, key);
    return value ? qMax<qint64>(0, ParseIniInteger(*value).value_or(0)) : 0;
}

bool isNamed(QByteArrayView name, const char* known) {
    return QByteArrayView(name).compare(QByteArrayView(known), Qt::CaseInsensitive) == 0;
}
} // namespace

// Nr 120 with Ausgelassen 100 gives 20; a larger Ausgelassen gives 0.
qint64 StationDays::SectionCount(const IniDocument& store, QByteArrayView section) {
    return qMax<qint64>(0, integerOf(store, section, "Nr") - integerOf(store, section, "Ausgelassen"));
}

StationDays::StationDays(const IniDocument& store)
    : m_calendar(store) {
    for (const QByteArrayView name : store.sectionNames()) {
        const qint64 count = SectionCount(store, name);
        if (count <= 0)
            continue;
        const StationCalendar::Reading reading = m_calendar.read(name);
        if (reading.isDay()) {
            // A new day starts at 0, so 12 under 07.03.2024 and 5 under 2024-03-07 make 17.
            m_counts[reading.day] += count;
            if (reading.ambiguous())
                m_unread.append(Unread{name.toByteArray(), count, reading.day, reading.alternatives});
            continue;
        }
        // [Ticket] holds the last issue's number, not a day of its own.
        if (isNamed(name, "Ticket"))
            continue;
        m_unread.append(Unread{name.toByteArray(), count, QDate(), {}});
    }
}

qint64 StationDays::count(const QDate& day) const {
    const auto found = m_counts.find(day);
    return found == m_counts.end() ? 0 : found->second;
}
