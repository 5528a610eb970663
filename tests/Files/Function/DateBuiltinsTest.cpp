// The date built-ins in UTC and under a time zone with summer time, the
// failures before 1970, and the game's day number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "BuiltinTestSupport.h"
#include "Files/Function/Function_Date.h"

namespace {

constexpr double kDateEpoch = 25569.0;

class DateBuiltinsTest : public BuiltinTest {
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        Date_RegisterBuiltins();
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        if (m_hadTz) m_tz = tz;
        UseZone("UTC0");
        g_DateTimeZoneUTC = false;
        g_DateFixedNow = 0;
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        g_DateTimeZoneUTC = false;
        g_DateFixedNow = 0;
        BuiltinTest::TearDown();
    }
    static void UseZone(const char* rule)
    {
        setenv("TZ", rule, 1);
        tzset();
    }
    double Create(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return CallReal("date_create_datetime", {Real(y), Real(mo), Real(d), Real(h), Real(mi), Real(s)});
    }
    double Get(const char* name, double date) { return CallReal(name, {Real(date)}); }

    bool m_hadTz = false;
    std::string m_tz;
};

// Days from 1 January 1970 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

TEST_F(DateBuiltinsTest, FieldsAndCalendarRulesInUtc)
{
    CallReal("date_set_timezone", {Real(1)});
    EXPECT_EQ(CallReal("date_get_timezone", {}), 1.0);
    EXPECT_EQ(Create(1970, 1, 1), kDateEpoch + 0.5 / 86400);
    const double jan1 = Create(2023, 1, 1, 5, 30);
    EXPECT_EQ(Get("date_get_day_of_year", jan1), 1.0);
    EXPECT_EQ(Get("date_get_hour_of_year", jan1), 5.0);
    EXPECT_EQ(Get("date_get_minute_of_year", jan1), 330.0);
    EXPECT_EQ(Get("date_get_week", Create(2023, 1, 6)), 0.0);
    EXPECT_EQ(Get("date_get_week", Create(2023, 1, 7)), 1.0);
    EXPECT_EQ(Get("date_get_day_of_year", Create(2024, 12, 31)), 366.0);
    EXPECT_EQ(Get("date_days_in_month", Create(2000, 2, 10)), 29.0);
    EXPECT_EQ(Get("date_days_in_month", Create(2100, 2, 10)), 28.0);
    EXPECT_EQ(Get("date_leap_year", Create(2100, 2, 10)), 0.0);
    EXPECT_EQ(Get("date_days_in_year", Create(2024, 5, 1)), 366.0);
    EXPECT_EQ(CallReal("date_valid_datetime", {Real(1969), Real(12), Real(31), Real(23), Real(59), Real(59)}), 0.0);
    EXPECT_EQ(CallReal("date_valid_datetime", {Real(2024), Real(2), Real(29), Real(0), Real(0), Real(0)}), 1.0);
    EXPECT_EQ(CallReal("date_valid_datetime", {Real(2023), Real(2), Real(29), Real(0), Real(0), Real(0)}), 0.0);
    EXPECT_EQ(CallReal("date_month_span", {Real(100), Real(130.4375)}), 1.0);
    EXPECT_EQ(CallReal("date_year_span", {Real(100), Real(465.25)}), 1.0);
    const double march = CallReal("date_inc_month", {Real(Create(2023, 1, 31)), Real(1)});
    EXPECT_EQ(Get("date_get_month", march), 3.0);
    EXPECT_EQ(Get("date_get_day", march), 3.0);  // 31 February normalised
    const double carried = CallReal("date_inc_month", {Real(Create(2023, 5, 2)), Real(13)});
    EXPECT_EQ(Get("date_get_year", carried), 2024.0);
    EXPECT_EQ(Get("date_get_month", carried), 6.0);
    EXPECT_EQ(CallReal("date_compare_date", {Real(1.2), Real(1.9)}), 0.0);
    EXPECT_EQ(CallReal("date_compare_date", {Real(2.0), Real(1.9)}), 1.0);
    EXPECT_EQ(Get("date_time_of", Create(2023, 4, 5, 6, 0, 0)), kDateEpoch + (6 * 3600 + 0.5) / 86400);
    EXPECT_EQ(Get("date_date_of", Create(2023, 4, 5, 6, 7, 8)), Create(2023, 4, 5));
    EXPECT_EQ(Date_SecondsIntoYear(2023, 3, 1, 0, 0, 0), int64_t(59) * 86400);
    EXPECT_EQ(Date_SecondsIntoYear(-1, 3, 1, 0, 0, 0), 0);
}

TEST_F(DateBuiltinsTest, MomentsBefore1970FailWithTheirValues)
{
    CallReal("date_set_timezone", {Real(1)});
    EXPECT_EQ(Get("date_get_year", 0), -1.0);
    EXPECT_EQ(Get("date_get_day_of_year", 0), 0.0);
    EXPECT_EQ(Get("date_days_in_year", 0), 365.0);
    EXPECT_EQ(Get("date_inc_day", 100), -1.0);
    EXPECT_EQ(CallText("date_date_string", {Real(0)}), "invalid time");
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Create(1969, 12, 31, 23, 59, 59), 0.0);
    EXPECT_EQ(TakeError(), "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    // A value that does not break down counts as midnight.
    EXPECT_EQ(CallReal("date_compare_time", {Real(0), Real(Create(2020, 5, 5))}), 0.0);
    EXPECT_EQ(CallReal("date_compare_time", {Real(0), Real(Create(2020, 5, 5, 12))}), -1.0);
    EXPECT_EQ(CallReal("date_compare_time", {Real(Create(2020, 5, 5, 12)), Real(Create(1999, 1, 1, 11))}), 1.0);
}

TEST_F(DateBuiltinsTest, LocalModeFollowsTheZonesSummerTime)
{
    UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
    CallReal("date_set_timezone", {Real(0)});
    EXPECT_EQ(CallReal("date_get_timezone", {}), 0.0);
    const double summerNoon = Create(2024, 7, 1, 12);
    EXPECT_EQ(Get("date_get_hour", summerNoon), 12.0);
    const double winterNoon = Create(2024, 1, 15, 12);
    CallReal("date_set_timezone", {Real(1)});
    EXPECT_EQ(Get("date_get_hour", summerNoon), 10.0);
    EXPECT_EQ(Get("date_get_hour", winterNoon), 11.0);
    CallReal("date_set_timezone", {Real(0)});
    // A day added across the spring change is 23 hours long.
    const double before = Create(2024, 3, 30, 12);
    const double after = CallReal("date_inc_day", {Real(before), Real(1)});
    EXPECT_EQ(Get("date_get_hour", after), 12.0);
    EXPECT_NEAR(CallReal("date_second_span", {Real(before), Real(after)}), 23 * 3600, 1e-4);

    // The current date and the current_* variables follow the switch.
    g_DateFixedNow = 1719835200;  // 1 July 2024, 12:00:00 UTC
    EXPECT_EQ(Date_GetCurrentTm().tm_hour, 14);
    g_DateTimeZoneUTC = true;
    EXPECT_EQ(Date_GetCurrentTm().tm_hour, 12);
    EXPECT_EQ(Get("date_is_today", Create(2024, 7, 1, 23)), 1.0);
    EXPECT_EQ(Get("date_is_today", Create(2024, 7, 2, 0)), 0.0);
}

TEST_F(DateBuiltinsTest, TheGamesDayNumberMatchesAnIndependentCount)
{
    // Days since 1 January 2025 UTC, as the daily challenge counts them.
    CallReal("date_set_timezone", {Real(1)});
    const double start = Create(2025, 1, 1);
    for (int year = 2025; year <= 2031; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : {1, 15, 28}) {
                for (int hour : {0, 23}) {
                    const double date = Create(year, month, day, hour, 59, 59);
                    const double days = std::floor(CallReal("date_day_span", {Real(start), Real(date)}));
                    EXPECT_EQ(int64_t(days), DaysFromCivil(year, month, day) - DaysFromCivil(2025, 1, 1))
                        << year << "-" << month << "-" << day << " " << hour;
                }
            }
        }
    }
}

}  // namespace
