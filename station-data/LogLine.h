#pragma once

#include <QByteArrayView>

// One line of data.sys, as Kalvo writes it: "<log time stamp> <number>",
// the stamp being the date key, perhaps followed by a blank and the time.
// The one reading of a line for every reader of the log (Kalvo's count of
// the day, Ostrim's arrivals), so that all take the same lines.
namespace LogLine {

// The stamp and the number of a line (its line end, CR LF or LF, may still
// be there). The number is an optional '-' and digits within 32 bits; any
// other line gives false.
bool Split(QByteArrayView line, QByteArrayView& stamp, qint32& number);

// Whether the stamp is of that date key: the key, then nothing or a blank.
bool StampHasKey(QByteArrayView stamp, QByteArrayView key);

} // namespace LogLine
