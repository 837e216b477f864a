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

void TPeriodReport::AppendDayLine(TextLines& lines, QStringView dateKey, qint32 count) {
    char digits[12];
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

QString TPeriodReport::DayLine(QStringView dateKey, qint32 count) {
    TextLines line;
    AppendDayLine(line, dateKey, count);
    return line.text();
}
