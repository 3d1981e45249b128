/*
 * Walks through every day from 0001-01-01 to 9999-12-31 and compares the day numbers with
 * std::chrono. Dates, day numbers, posix forms and text are also converted there and back, so that
 * an error in one direction shows up as a mismatch. The remaining cases lie just outside the
 * calendar or are text that has to be refused.
 */
#include "conv/Calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

namespace Vantorell {
namespace {

std::string TextOf(const TIMESTAMP_STRUCT& timestamp) {
    char text[kMaxTimestampTextLength];
    return {text, WriteTimestamp(text, timestamp)};
}

TEST(Calendar, EveryDayAgreesWithTheStandardLibrary) {
    using namespace std::chrono;
    // Day 0 is 1840-12-31, so earlier dates have negative day numbers.
    const sys_days dayZero = 1840y / December / 31;
    ASSERT_EQ(dayZero + days(kFirstDay), sys_days(1y / January / 1));
    ASSERT_EQ(dayZero + days(kLastDay), sys_days(9999y / December / 31));

    for (int day = kFirstDay; day <= kLastDay; ++day) {
        const year_month_day expected(dayZero + days(day));
        DATE_STRUCT date{};
        TIMESTAMP_STRUCT midnight{};
        // The next day in the same month is checked too, which tries the end of each month from
        // both sides: after 2024-02-28 the 29th must be valid, after the 29th the 30th must not.
        const bool agrees = Zdate(day, date) && year(date.year) / date.month / date.day == expected &&
                            GetHorologFromDate(date) == day &&
                            IsValidDate(date.year, date.month, date.day + 1) ==
                                (expected.year() / expected.month() / (date.day + 1)).ok() &&
                            TimestampFromPosix(GetPosixFromDate(date), midnight) &&
                            GetHorologFromDate(DateOf(midnight)) == day &&
                            SecondsOfDay(TimeOf(midnight)) == 0;
        // Stops at the first wrong day, since one mistake could otherwise report millions.
        if (!agrees) FAIL() << "day " << day;
    }
}

TEST(Calendar, WhatLiesOutsideItIsRefused) {
    for (const DATE_STRUCT& date :
         {DATE_STRUCT{0, 12, 31}, DATE_STRUCT{10000, 1, 1}, DATE_STRUCT{1900, 2, 29}, DATE_STRUCT{2024, 0, 1},
          DATE_STRUCT{2024, 13, 1}, DATE_STRUCT{2024, 1, 0}}) {
        EXPECT_EQ(GetHorologFromDate(date), kInvalidDay);
        EXPECT_EQ(GetPosixFromDate(date), kInvalidPosix);
    }
    DATE_STRUCT date{};
    // The extremes are there to catch a day that is narrowed or shifted before its range is
    // checked.
    for (const long long day : {kFirstDay - 1LL, kLastDay + 1LL, LLONG_MIN, LLONG_MAX})
        EXPECT_FALSE(Zdate(day, date)) << day;
    TIMESTAMP_STRUCT timestamp{};
    for (const long long posix : {MakePosix(kFirstDay, 0, 0) - 1, kInvalidPosix, LLONG_MIN, LLONG_MAX})
        EXPECT_FALSE(TimestampFromPosix(posix, timestamp)) << posix;
}

TEST(Calendar, PosixFormsGoBothWays) {
    // From 1970 on, the form is 0x1000000000000000 plus the microseconds: half a second adds
    // 500000, or 0x7A120. Earlier instants keep the low bits of a negative count under a leading
    // 9, so one microsecond before 1970 ends in all ones.
    const struct {
        const char* text;
        unsigned long long form;
    } cases[] = {
        {"1970-01-01 00:00:00", 0x1000000000000000},       {"1970-01-01 00:00:00.5", 0x100000000007A120},
        {"1969-12-31 23:59:59", 0x9FFFFFFFFFF0BDC0},       {"1969-12-31 23:59:59.999999", 0x9FFFFFFFFFFFFFFF},
        {"9999-12-31 23:59:59.999999", kInvalidPosix - 1},
    };
    for (const auto& [text, form] : cases) {
        TIMESTAMP_STRUCT timestamp{};
        ASSERT_TRUE(getTimestamp(text, timestamp)) << text;
        EXPECT_EQ(GetPosixFromDate(timestamp), static_cast<long long>(form)) << text;
        // Cleared so that fields left by getTimestamp cannot make the way back look right.
        timestamp = {};
        ASSERT_TRUE(TimestampFromPosix(static_cast<long long>(form), timestamp)) << text;
        EXPECT_EQ(TextOf(timestamp), text);
    }
}

TEST(Calendar, TextIsReadStrictlyAndWrittenWithoutTrailingZeros) {
    // Digits after the ninth are cut, not rounded.
    const struct {
        const char* text;
        const char* written;  // null: refused
    } cases[] = {
        {"0001-02-03T04:05:06.000000007", "0001-02-03 04:05:06.000000007"},
        {"2020-02-29 23:59:59.1200", "2020-02-29 23:59:59.12"},
        {"2020-02-29 23:59:59.1234567899", "2020-02-29 23:59:59.123456789"},
        {"2020-02-29 23:59:59.", "2020-02-29 23:59:59"},
        {"2021-02-29 00:00:00", nullptr},
        {"2021-1-5 00:00:00.0", nullptr},
        {"20a1-01-05 00:00:00", nullptr},
        {"2021-01-05 24:00:00", nullptr},
        {"2021-01-05 00:60:00", nullptr},
        {"2021-01-05 00:00:60", nullptr},
        {"2021-01-05 00:00:0", nullptr},
        {"2021-01-05 00:00:00.5x", nullptr},
    };
    for (const auto& [text, written] : cases) {
        TIMESTAMP_STRUCT timestamp{};
        const bool valid = getTimestamp(text, timestamp);
        // EXPECT_STREQ treats null as equal only to null, so a refusal passes just where one is
        // expected.
        EXPECT_STREQ(valid ? TextOf(timestamp).c_str() : nullptr, written) << text;
    }
}

}  // namespace
}  // namespace Vantorell
