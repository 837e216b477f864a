#pragma once

#include <QStringList>

// The listing as the evaluation window shows it, written out for the tests:
// three empty lines, "Ostrim", an empty line, the day lines, seventeen lines of
// one blank and ".".
inline QStringList expectedListing(const QStringList& dayLines) {
    QStringList lines{QString(), QString(), QString(), QStringLiteral("Ostrim"), QString()};
    lines += dayLines;
    for (int i = 0; i < 17; ++i)
        lines.append(QStringLiteral(" "));
    lines.append(QStringLiteral("."));
    return lines;
}
