#include "PeriodReport.h"

#include <charconv>
#include <cstring>
#include <iterator>

void TPeriodReport::AppendHead(TextLines& lines) {
    lines.append({});
    lines.append({});
    lines.append({});
    lines.append(u"Ostrim");
    lines.append({});
}

void TPeriodReport::AppendTail(TextLines& lines) {
    for (int i = 0; i < TailSpaceLines; ++i)
        lines.append(u" ");
    lines.append(u".");
}

void TPeriodReport::AppendDayLine(TextLines& lines, QStringView dateKey, qint64 count) {
    char digits[24];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), count);
    Q_ASSERT(error == std::errc());
    const qsizetype countLength = end - digits;
    QChar* out = lines.appendLine(2 + dateKey.size() + 2 + countLength);
    out[0] = QLatin1Char(' ');
    out[1] = QLatin1Char(' ');
    std::memcpy(out + 2, dateKey.data(), size_t(dateKey.size()) * sizeof(QChar));
    out += 2 + dateKey.size();
    out[0] = QLatin1Char(':');
    out[1] = QLatin1Char(' ');
    for (qsizetype i = 0; i < countLength; ++i)
        out[2 + i] = QLatin1Char(digits[i]);
}

void TPeriodReport::AppendUnread(TextLines& lines, const QList<StationDays::Unread>& unread) {
    for (const StationDays::Unread& section : unread)
        lines.append(QStringLiteral("  ") + UnreadText(section));
}

QString TPeriodReport::UnreadText(const StationDays::Unread& section) {
    const QString name = QString::fromUtf8(section.name);
    if (!section.countedOn.isValid())
        return QStringLiteral("Nicht lesbar: [%1] Nr=%2").arg(name).arg(section.count);
    QStringList others;
    for (const QDate& day : section.alternatives)
        others.append(RegionalDate(day));
    return QStringLiteral("Nicht eindeutig: [%1] Nr=%2 ist gezählt am %3, kann auch der %4 sein")
        .arg(name)
        .arg(section.count)
        .arg(RegionalDate(section.countedOn), others.join(QStringLiteral(" oder ")));
}

QString TPeriodReport::DayLine(QStringView dateKey, qint64 count) {
    TextLines line;
    AppendDayLine(line, dateKey, count);
    return line.text();
}
