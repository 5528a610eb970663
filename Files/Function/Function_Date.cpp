#include "Files/Function/Function_Date.h"

#include <cmath>
#include <cstring>

#include "Files/Code/ArgGetters.h"
#include "Files/Code/Conversion.h"
#include "Files/Code/Function.h"
#include "Files/Code/ScriptError.h"
#include "Files/Code/Value.h"
#include "Files/Function/FunctionSupport.h"

bool g_DateTimeZoneUTC = false;
std::time_t g_DateFixedNow = 0;

namespace {

constexpr double kUnixEpochDate = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr int32_t kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t DaysInMonth(int32_t year, int32_t month)
{
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month];
}

std::time_t Now() { return g_DateFixedNow != 0 ? g_DateFixedNow : std::time(nullptr); }

int64_t ToSeconds(double date) { return int64_t((date - kUnixEpochDate) * kSecondsPerDay); }

double FromSeconds(int64_t seconds) { return (double(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDate; }

// The calendar fields of a moment by the current mode; false for moments that
// do not break down (every moment before 1970 among them).
bool BreakDownSeconds(int64_t seconds, std::tm* out)
{
    if (seconds < 0) return false;
    const std::time_t moment = std::time_t(seconds);
    std::memset(out, 0, sizeof(*out));
    return (g_DateTimeZoneUTC ? gmtime_r(&moment, out) : localtime_r(&moment, out)) != nullptr;
}

bool BreakDown(double date, std::tm* out)
{
    if (!std::isfinite(date)) return false;
    const double seconds = (date - kUnixEpochDate) * kSecondsPerDay;
    if (seconds < 0 || seconds > 9.2e18) return false;
    return BreakDownSeconds(int64_t(seconds), out);
}

// The fields back into seconds by the current mode (daylight saving left to
// the conversion); -1 when the moment lies before 1970 or does not convert.
int64_t BuildUp(std::tm* fields)
{
    fields->tm_isdst = -1;
    const std::time_t seconds = g_DateTimeZoneUTC ? timegm(fields) : std::mktime(fields);
    return seconds < 0 ? -1 : int64_t(seconds);
}

void ResultReal(RValue& result, double number)
{
    RValue_ReleaseIfRef(&result);
    result.flags = 0;
    RValue_InitReal(&result, number);
}

void F_CurrentDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    ResultReal(result, FromSeconds(int64_t(Now())));
}

void F_CreateDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields{};
    const int32_t year = ArgAsInt32(args, 0);
    fields.tm_year = (year < 1900 ? 1900 : year) - 1900;
    fields.tm_mon = ArgAsInt32(args, 1) - 1;
    fields.tm_mday = ArgAsInt32(args, 2);
    fields.tm_hour = ArgAsInt32(args, 3);
    fields.tm_min = ArgAsInt32(args, 4);
    fields.tm_sec = ArgAsInt32(args, 5);
    const int64_t seconds = BuildUp(&fields);
    if (seconds == -1) {
        RuntimeError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        ResultReal(result, 0);
        return;
    }
    ResultReal(result, FromSeconds(seconds));
}

void F_ValidDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t year = ArgAsInt32(args, 0);
    const int32_t month = ArgAsInt32(args, 1);
    const int32_t day = ArgAsInt32(args, 2);
    const int32_t hour = ArgAsInt32(args, 3);
    const int32_t minute = ArgAsInt32(args, 4);
    const int32_t second = ArgAsInt32(args, 5);
    const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) &&
                       hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    ResultReal(result, valid ? 1 : 0);
}

// date_inc_*: the amount added to one field, carried over by the conversion.
enum class Field { Year, Month, Week, Day, Hour, Minute, Second };

// Breaks the date down, lets `change` edit the fields and converts them back
// (daylight saving left to the conversion); -1 for a date that does not break
// down.
template <typename Change>
void Rebuild(RValue& result, RValue* args, Change change)
{
    std::tm fields{};
    if (!BreakDown(ArgAsReal(args, 0), &fields)) {
        ResultReal(result, -1);
        return;
    }
    change(fields);
    ResultReal(result, FromSeconds(BuildUp(&fields)));
}

template <Field F>
void F_Inc(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Rebuild(result, args, [args](std::tm& fields) {
        const int32_t amount = ArgAsInt32(args, 1);
        switch (F) {
        case Field::Year: fields.tm_year += amount; break;
        case Field::Month: fields.tm_mon += amount; break;
        case Field::Week: fields.tm_mday += 7 * amount; break;
        case Field::Day: fields.tm_mday += amount; break;
        case Field::Hour: fields.tm_hour += amount; break;
        case Field::Minute: fields.tm_min += amount; break;
        case Field::Second: fields.tm_sec += amount; break;
        }
    });
}

enum class Part { Year, Month, Week, Day, Hour, Minute, Second, Weekday, DayOfYear, HourOfYear, MinuteOfYear, SecondOfYear };

int64_t SecondsIntoYearOf(const std::tm& fields, int32_t day)
{
    return Date_SecondsIntoYear(fields.tm_year + 1900, fields.tm_mon + 1, day, fields.tm_hour, fields.tm_min,
                                fields.tm_sec);
}

template <Part P>
void F_Get(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields{};
    if (!BreakDown(ArgAsReal(args, 0), &fields)) {
        const bool yearRelative =
            P == Part::DayOfYear || P == Part::HourOfYear || P == Part::MinuteOfYear || P == Part::SecondOfYear;
        ResultReal(result, yearRelative ? 0 : -1);
        return;
    }
    double answer = 0;
    switch (P) {
    case Part::Year: answer = fields.tm_year + 1900; break;
    case Part::Month: answer = fields.tm_mon + 1; break;
    case Part::Week: answer = std::floor(double(SecondsIntoYearOf(fields, fields.tm_mday + 1) / 86400) / 7.0); break;
    case Part::Day: answer = fields.tm_mday; break;
    case Part::Hour: answer = fields.tm_hour; break;
    case Part::Minute: answer = fields.tm_min; break;
    case Part::Second: answer = fields.tm_sec; break;
    case Part::Weekday: answer = fields.tm_wday; break;
    case Part::DayOfYear: answer = double(SecondsIntoYearOf(fields, fields.tm_mday + 1) / 86400); break;
    case Part::HourOfYear: answer = double(SecondsIntoYearOf(fields, fields.tm_mday) / 3600); break;
    case Part::MinuteOfYear: answer = double(SecondsIntoYearOf(fields, fields.tm_mday) / 60); break;
    case Part::SecondOfYear: answer = double(SecondsIntoYearOf(fields, fields.tm_mday)); break;
    }
    ResultReal(result, answer);
}

// Spans: the distance in days times a fixed factor, or divided by the length
// of the unit in days.
template <double Factor>
void F_Span(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ResultReal(result, std::fabs(ArgAsReal(args, 0) - ArgAsReal(args, 1)) * Factor);
}
template <double UnitDays>
void F_SpanOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ResultReal(result, std::fabs(ArgAsReal(args, 0) - ArgAsReal(args, 1)) / UnitDays);
}

void F_CompareDatetime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const double a = ArgAsReal(args, 0);
    const double b = ArgAsReal(args, 1);
    ResultReal(result, a == b ? 0 : a > b ? 1 : -1);
}

void F_CompareDate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t a = Real_TruncToInt32(ArgAsReal(args, 0));
    const int32_t b = Real_TruncToInt32(ArgAsReal(args, 1));
    ResultReal(result, a == b ? 0 : a > b ? 1 : -1);
}

// The time of day in seconds; a value that does not break down counts as 00:00:00.
int32_t SecondsOfDay(double date)
{
    std::tm fields{};
    if (!BreakDown(date, &fields)) return 0;
    return fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
}

void F_CompareTime(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t a = SecondsOfDay(ArgAsReal(args, 0));
    const int32_t b = SecondsOfDay(ArgAsReal(args, 1));
    ResultReal(result, a == b ? 0 : a > b ? 1 : -1);
}

void F_DateOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Rebuild(result, args, [](std::tm& fields) {
        fields.tm_hour = 0;
        fields.tm_min = 0;
        fields.tm_sec = 0;
    });
}

void F_TimeOf(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Rebuild(result, args, [](std::tm& fields) {
        fields.tm_year = 70;
        fields.tm_mon = 0;
        fields.tm_mday = 1;
        fields.tm_wday = 4;
        fields.tm_yday = 0;
    });
}

template <char Format>
void F_String(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields{};
    if (!BreakDown(ArgAsReal(args, 0), &fields)) {
        SetResultText(&result, "invalid time");
        return;
    }
    const char format[3] = {'%', Format, '\0'};
    char text[1024];
    const size_t length = std::strftime(text, sizeof(text), format, &fields);
    SetResultText(&result, text, length);
}

void F_DaysInMonth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields{};
    if (!BreakDown(ArgAsReal(args, 0), &fields)) {
        ResultReal(result, 0);
        return;
    }
    ResultReal(result, DaysInMonth(fields.tm_year + 1900, fields.tm_mon + 1));
}

// date_days_in_year and date_leap_year: one answer for a leap year, another
// for any other year and for a date that does not break down.
template <int LeapAnswer, int OtherAnswer>
void F_LeapAnswer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields{};
    const bool leap = BreakDown(ArgAsReal(args, 0), &fields) && IsLeapYear(fields.tm_year + 1900);
    ResultReal(result, leap ? LeapAnswer : OtherAnswer);
}

void F_IsToday(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::tm fields{};
    std::tm today{};
    const bool same = BreakDown(ArgAsReal(args, 0), &fields) && BreakDownSeconds(int64_t(Now()), &today) &&
                      fields.tm_year == today.tm_year && fields.tm_mon == today.tm_mon &&
                      fields.tm_yday == today.tm_yday;
    ResultReal(result, same ? 1 : 0);
}

void F_SetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_DateTimeZoneUTC = ArgAsInt32(args, 0) != 0;
    ResultReal(result, 0);
}

void F_GetTimezone(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    ResultReal(result, g_DateTimeZoneUTC ? 1 : 0);
}

}  // namespace

std::tm Date_GetCurrentTm()
{
    std::tm broken{};
    BreakDownSeconds(int64_t(Now()), &broken);
    return broken;
}

int64_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                             int32_t second)
{
    if (year < 0) return 0;
    int64_t monthDays = 0;
    for (int32_t m = 1; m < month && m <= 12; ++m) monthDays += DaysInMonth(year, m);
    return int64_t(hour) * 3600 + int64_t(day) * 86400 + monthDays * 86400 + int64_t(minute) * 60 + second - 86400;
}

void Date_RegisterBuiltins()
{
    Function_Register("date_current_datetime", &F_CurrentDatetime, 0);
    Function_Register("date_create_datetime", &F_CreateDatetime, 6);
    Function_Register("date_valid_datetime", &F_ValidDatetime, 6);
    Function_Register("date_inc_year", &F_Inc<Field::Year>, 2);
    Function_Register("date_inc_month", &F_Inc<Field::Month>, 2);
    Function_Register("date_inc_week", &F_Inc<Field::Week>, 2);
    Function_Register("date_inc_day", &F_Inc<Field::Day>, 2);
    Function_Register("date_inc_hour", &F_Inc<Field::Hour>, 2);
    Function_Register("date_inc_minute", &F_Inc<Field::Minute>, 2);
    Function_Register("date_inc_second", &F_Inc<Field::Second>, 2);
    Function_Register("date_get_year", &F_Get<Part::Year>, 1);
    Function_Register("date_get_month", &F_Get<Part::Month>, 1);
    Function_Register("date_get_week", &F_Get<Part::Week>, 1);
    Function_Register("date_get_day", &F_Get<Part::Day>, 1);
    Function_Register("date_get_hour", &F_Get<Part::Hour>, 1);
    Function_Register("date_get_minute", &F_Get<Part::Minute>, 1);
    Function_Register("date_get_second", &F_Get<Part::Second>, 1);
    Function_Register("date_get_weekday", &F_Get<Part::Weekday>, 1);
    Function_Register("date_get_day_of_year", &F_Get<Part::DayOfYear>, 1);
    Function_Register("date_get_hour_of_year", &F_Get<Part::HourOfYear>, 1);
    Function_Register("date_get_minute_of_year", &F_Get<Part::MinuteOfYear>, 1);
    Function_Register("date_get_second_of_year", &F_Get<Part::SecondOfYear>, 1);
    Function_Register("date_year_span", &F_SpanOf<365.25>, 2);
    Function_Register("date_month_span", &F_SpanOf<30.4375>, 2);
    Function_Register("date_week_span", &F_SpanOf<7.0>, 2);
    Function_Register("date_day_span", &F_Span<1.0>, 2);
    Function_Register("date_hour_span", &F_Span<24.0>, 2);
    Function_Register("date_minute_span", &F_Span<1440.0>, 2);
    Function_Register("date_second_span", &F_Span<86400.0>, 2);
    Function_Register("date_compare_datetime", &F_CompareDatetime, 2);
    Function_Register("date_compare_date", &F_CompareDate, 2);
    Function_Register("date_compare_time", &F_CompareTime, 2);
    Function_Register("date_date_of", &F_DateOf, 1);
    Function_Register("date_time_of", &F_TimeOf, 1);
    Function_Register("date_datetime_string", &F_String<'c'>, 1);
    Function_Register("date_date_string", &F_String<'x'>, 1);
    Function_Register("date_time_string", &F_String<'X'>, 1);
    Function_Register("date_days_in_month", &F_DaysInMonth, 1);
    Function_Register("date_days_in_year", &F_LeapAnswer<366, 365>, 1);
    Function_Register("date_leap_year", &F_LeapAnswer<1, 0>, 1);
    Function_Register("date_is_today", &F_IsToday, 1);
    Function_Register("date_set_timezone", &F_SetTimezone, 1);
    Function_Register("date_get_timezone", &F_GetTimezone, 0);
}
