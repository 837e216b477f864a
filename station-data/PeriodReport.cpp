#include "PeriodReport.h"

QStringList TPeriodReport::Head() {
    return {QString(), QString(), QString(), QStringLiteral("Ostrim"), QString()};
}

QStringList TPeriodReport::Tail() {
    QStringList lines;
    for (int i = 0; i < TailSpaceLines; ++i)
        lines.append(QStringLiteral(" "));
    lines.append(QStringLiteral("."));
    return lines;
}

QString TPeriodReport::DayLine(const QString& dateKey, qint32 count) {
    QString line;
    line.reserve(dateKey.size() + 16);
    line += QLatin1String("  ");
    line += dateKey;
    line += QLatin1String(": ");
    AppendDecimal(line, count);
    return line;
}
