#pragma once

#include <QString>

// The station's diagnostic log, for support, apart from what the user is
// told (as qBittorrent keeps its Logger apart from its message boxes): what a
// print request came to, a counter that was not reached, a lock that was
// waited for, a message that found no window to show in. Each line goes to
// the program's standard error with the time and the program's name; a
// desktop session keeps that in the session's log (~/.xsession-errors, or the
// journal where the session runs under systemd), a start from a terminal
// shows it there.
namespace Diagnostics {

void note(const QString& what);

// Where the lines go instead, for tests: nothing to turn it off.
using Sink = void (*)(const QString& line);
void setSinkForTesting(Sink sink);

} // namespace Diagnostics
