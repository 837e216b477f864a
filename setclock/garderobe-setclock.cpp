// Sets the computer's clock to a local date and time, to the minute: the one
// thing on a station PC that needs the right CAP_SYS_TIME, in a program that
// does nothing else, links nothing but the C library and trusts nothing it is
// given. Kalvo's clock dialog calls it.
//
//   garderobe-setclock YYYY-MM-DD HH:MM
//
// Exit status 0 when the clock was set. Otherwise 1, and standard output holds
// the error code (errno) of the failure, which the dialog shows: EINVAL for
// arguments that are no such date and time, or the code of the failed call.
#include "ClockArguments.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {
int fail(int code) {
    std::printf("%d\n", code);
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: garderobe-setclock YYYY-MM-DD HH:MM\n", stderr);
        return fail(EINVAL);
    }
    const std::optional<std::tm> local = ClockArguments::Parse(argv[1], argv[2]);
    if (!local)
        return fail(EINVAL);
    std::tm moment = *local;
    errno = 0;
    const std::time_t seconds = std::mktime(&moment);
    if (seconds == std::time_t(-1))
        return fail(errno ? errno : EINVAL);
    const timespec wanted{seconds, 0};
    if (clock_settime(CLOCK_REALTIME, &wanted) != 0)
        return fail(errno);
    return 0;
}
