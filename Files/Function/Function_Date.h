#pragma once
// The date built-ins and the current date as they and the current_* variables
// see it. A date value is a real number of days since 30 December 1899 00:00
// UTC (1 January 1970 is 25569); calendar fields are taken in local time or,
// after date_set_timezone(1), in UTC.
#include <cstdint>
#include <ctime>

// True: calendar fields are UTC; false: local time (the start).
extern bool g_DateTimeZoneUTC;
// Tests: a fixed clock reading in seconds since the epoch; 0 reads the clock.
extern std::time_t g_DateFixedNow;

// The broken-down current date by the time-zone setting.
std::tm Date_GetCurrentTm();

// Seconds from the start of the year to the given moment: (day - 1) whole
// days plus the months before `month` (1 to 12) plus the time; 0 for a
// negative year.
int64_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second);

// Enters the date built-ins into the built-in function table.
void Date_RegisterBuiltins();
