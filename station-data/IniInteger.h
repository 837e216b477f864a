#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Integers in ticket.ini. Read: decimal with an optional sign within the
// 32-bit range, or hexadecimal after "$", "x", "X" or "0x" taken as a 32-bit
// pattern (FFFFFFFF is -1); anything else is no number. Written: plain decimal.
inline std::optional<qint32> ParseIniInteger(QByteArrayView text);
QByteArray FormatIniInteger(qint32 value);

// Every form of the above. ParseIniInteger takes the plain digits that the
// programs write inline, since a listing reads thousands of them.
std::optional<qint32> ParseIniIntegerInFull(QByteArrayView text);

inline std::optional<qint32> ParseIniInteger(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 9)
        return ParseIniIntegerInFull(text);
    qint32 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return ParseIniIntegerInFull(text);
        value = value * 10 + (c - '0');
    }
    return value;
}
