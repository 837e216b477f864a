#pragma once

#include <QDate>

#include <functional>

// Setting the computer's clock. Tests replace the setter: the real call would
// move the clock of the machine they run on.
namespace SystemClock {

// Sets the local date and time; raises StationError with the system's code and
// text when the system refuses ("Systemfehler.  Code: 1." and a line break and
// "Operation not permitted" without the right CAP_SYS_TIME).
void setLocalTime(const QDate& date, int hour, int minute, int second, int millisecond);

// The real call: the local time converted with the C library, then
// clock_settime of the real-time clock.
void setLocalTimeNow(const QDate& date, int hour, int minute, int second, int millisecond);

using Setter = std::function<void(const QDate&, int, int, int, int)>;
void setSetterForTesting(Setter setter);

QString systemErrorText(int code);

} // namespace SystemClock
