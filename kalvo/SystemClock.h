#pragma once

#include <QDate>
#include <QString>

#include <functional>

// Setting the computer's clock. Kalvo holds no right to do so: the clock
// helper garderobe-setclock beside the program file does, and Kalvo hands it
// the date and time. Tests replace the setter: the real call would move the
// clock of the machine they run on.
namespace SystemClock {

// Sets the local date and time to the minute; raises StationError with the
// system's code and text when it is refused ("Systemfehler.  Code: 1." and a
// line break and "Operation not permitted" without the right CAP_SYS_TIME).
void setLocalTime(const QDate& date, int hour, int minute, int second, int millisecond);

// The real call: runs the clock helper and waits for its answer and its end,
// at most the helper's time; one that takes longer is ended.
void setLocalTimeNow(const QDate& date, int hour, int minute, int second, int millisecond);

// Runs on the clock dialog's worker, never on the window thread.
using Setter = std::function<void(const QDate&, int, int, int, int)>;
void setSetterForTesting(Setter setter);
// How long the helper may take, in all (5 s).
void setHelperWaitForTesting(int limitMs);

// The clock helper: beside the running program file, where only root can put
// a program; a test names the one it built.
QString helperPath();
void setHelperPathForTesting(const QString& path);

QString systemErrorText(int code);

} // namespace SystemClock
