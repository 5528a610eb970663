#pragma once
// The current date and time as the date built-ins and the current_* variables
// see it: local time, or UTC when the date time-zone setting asks for it.
//
// Least form until the date built-ins are built: the setting is a flag here.
#include <ctime>

// True: dates are taken in UTC; false: local time (the start).
inline bool g_DateTimeZoneUTC = false;
// Tests: a fixed clock reading in seconds since the epoch; 0 reads the clock.
inline std::time_t g_DateFixedNow = 0;

// The broken-down current date (seconds, minutes, hours, day of month, month
// 0 to 11, years since 1900, weekday with 0 = Sunday).
inline std::tm Date_GetCurrentTm()
{
    std::time_t now = g_DateFixedNow != 0 ? g_DateFixedNow : std::time(nullptr);
    std::tm broken{};
    if (g_DateTimeZoneUTC)
        gmtime_r(&now, &broken);
    else
        localtime_r(&now, &broken);
    return broken;
}
