/*
 * Turns the two argument strings into a std::tm by fixed positions; lengths and separators are
 * checked first, so the digit reads that follow stay inside the strings.
 */
#include "ClockArguments.h"

#include <cstring>

namespace {
// The number written by `count` digits at `text`, or -1.
int digits(const char* text, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}
} // namespace

std::optional<std::tm> ClockArguments::Parse(const char* date, const char* time) {
    if (!date || !time || std::strlen(date) != 10 || std::strlen(time) != 5)
        return std::nullopt;
    if (date[4] != '-' || date[7] != '-' || time[2] != ':')
        return std::nullopt;
    const int year = digits(date, 4);
    const int month = digits(date + 5, 2);
    const int day = digits(date + 8, 2);
    const int hour = digits(time, 2);
    const int minute = digits(time + 3, 2);
    // A field with a non-digit came back as -1, which is below every lower bound here. The month
    // is tested before daysInMonth uses it as an array index.
    if (year < FirstYear || year > LastYear || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    return local;
}
