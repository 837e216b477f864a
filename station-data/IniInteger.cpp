/*
 * Turns the bytes of a setting into a 32-bit integer or into no value at all, and a number back
 * into decimal digits. The reader picks hexadecimal or decimal by the prefix and hands the digits
 * to one helper, which refuses the whole text at its first wrong character. Nothing is kept
 * between calls.
 */
#include "IniInteger.h"

#include <limits>

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<qint32> parseHex(QByteArrayView digits) {
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // The value before this step is at most FFFFFFFF, so the 64-bit product cannot overflow;
        // leading zeros are allowed in any number.
        value = value * 16 + quint64(digit);
        if (value > std::numeric_limits<quint32>::max())
            return std::nullopt;
    }
    return qint32(quint32(value));
}

std::optional<qint32> parseDecimal(QByteArrayView text) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    // The negative side reaches one further: -2147483648 is read, 2147483648 is not.
    const qint64 limit =
        negative ? qint64(std::numeric_limits<qint32>::max()) + 1 : std::numeric_limits<qint32>::max();
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return qint32(negative ? -value : value);
}
} // namespace

std::optional<qint32> ParseIniIntegerInFull(QByteArrayView text) {
    // "0x" at the start of a text of more than two characters reads as "$".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return parseHex(text.sliced(2));
    // Only blanks in front are skipped; one after the digits makes the text no number.
    QByteArrayView rest(text);
    while (!rest.isEmpty() && rest.front() == ' ')
        rest = rest.sliced(1);
    if (rest.isEmpty())
        return std::nullopt;
    if (rest.front() == '$' || rest.front() == 'x' || rest.front() == 'X')
        return parseHex(rest.sliced(1));
    return parseDecimal(rest);
}

QByteArray FormatIniInteger(qint32 value) {
    return QByteArray::number(value);
}
