#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Integers in ticket.ini. Read: decimal with an optional sign within the
// 32-bit range, or hexadecimal after "$", "x", "X" or "0x" taken as a 32-bit
// pattern (FFFFFFFF is -1); anything else is no number. Written: plain decimal.
std::optional<qint32> ParseIniInteger(QByteArrayView text);
QByteArray FormatIniInteger(qint32 value);
