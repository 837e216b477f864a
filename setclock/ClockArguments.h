#pragma once

#include <ctime>
#include <optional>

// The arguments of garderobe-setclock: a date "YYYY-MM-DD" and a time
// "HH:MM", both written exactly so (digits with leading zeros), a real day of
// the years FirstYear to LastYear, hour 0 to 23, minute 0 to 59. Anything else
// is refused.
namespace ClockArguments {

// The years a station PC's clock may be set to: those the PC's own battery
// clock keeps (its century is 20).
inline constexpr int FirstYear = 2000;
inline constexpr int LastYear = 2099;

// The local time to set, seconds 0 and daylight saving time left to the C
// library; nothing where the arguments are refused.
std::optional<std::tm> Parse(const char* date, const char* time);

} // namespace ClockArguments
