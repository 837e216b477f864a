/*
 * Splits a log line at its last blank, so that the stamp may hold blanks itself, and tells whether
 * a stamp belongs to a date key.
 */
#include "LogLine.h"

#include <limits>

bool LogLine::Split(QByteArrayView line, QByteArrayView& stamp, qint32& number) {
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const qsizetype blank = line.lastIndexOf(' ');
    // A blank in first place would leave an empty stamp.
    if (blank <= 0)
        return false;
    const QByteArrayView digits = line.sliced(blank + 1);
    const bool negative = digits.startsWith('-');
    const qsizetype first = negative ? 1 : 0;
    if (digits.size() <= first)
        return false;
    qint64 value = 0;
    for (qsizetype i = first; i < digits.size(); ++i) {
        const char c = digits[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Checked at each digit, so value cannot overflow however many follow; the extra 1 admits
        // -2147483648.
        if (value > qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0))
            return false;
    }
    number = qint32(negative ? -value : value);
    stamp = line.first(blank);
    return true;
}

bool LogLine::StampHasKey(QByteArrayView stamp, QByteArrayView key) {
    return stamp.startsWith(key) && (stamp.size() == key.size() || stamp[key.size()] == ' ');
}
