#include "PeriodReport.h"

#include <algorithm>
#include <charconv>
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
    QChar* out = lines.appendLine(2 + dateKey.size() + 2 + (end - digits));
    *out++ = QLatin1Char(' ');
    *out++ = QLatin1Char(' ');
    out = std::copy(dateKey.begin(), dateKey.end(), out);
    *out++ = QLatin1Char(':');
    *out++ = QLatin1Char(' ');
    for (const char* digit = digits; digit != end; ++digit)
        *out++ = QLatin1Char(*digit);
}

QString TPeriodReport::DayLine(QStringView dateKey, qint32 count) {
    TextLines line;
    AppendDayLine(line, dateKey, count);
    return line.text();
}
