/*
 * Reads dates, times of day and posix forms from text, which is looser than a full timestamp:
 * months and days may have one digit. Each reader has its own sign of refusal, kInvalidDay, an
 * empty optional or 0, and the tables pin where each one gives up.
 */
#include "conv/DateText.h"

#include <tuple>

#include "conv/ParameterCases.h"

namespace {

using namespace Vantorell;
using namespace support;

TEST(DateText, DatesWithAndWithoutACheckOfWhatFollows) {
    // ZdateH ignores a bad time after the date, while GetDateFromString refuses the whole text for
    // it.
    const struct {
        std::string_view text;
        int unchecked, checked;
    } cases[] = {
        {"2024-1-5  ", kJanuary5, kJanuary5},           {"1-1-1", kFirstDay, kFirstDay},
        {"2024-01-05 ", kJanuary5, kJanuary5},          {"2024-01-05 10:00:00.", kJanuary5, kJanuary5},
        {"2024-01-05 10:00:0", kJanuary5, kInvalidDay}, {"2024-01-05 24:00", kJanuary5, kInvalidDay},
        {"2024-01-05T10:00", kJanuary5, kInvalidDay},
    };
    for (const auto& [text, unchecked, checked] : cases) {
        EXPECT_EQ(ZdateH(text), unchecked) << text;
        EXPECT_EQ(GetDateFromString(text), checked) << text;
    }
    for (const char* text : {"", "   ", "2024", "2024-01-", "02024-1-5", "2024-001-5", "2024-1-005",
                             "2024-1-5x", "0-1-1", "1900-02-29", "-1-1"})
        EXPECT_EQ(ZdateH(text), kInvalidDay) << text;
}

TEST(DateText, TimesOfDay) {
    // The fraction is a whole number with its digit count, because .050 and .05 would differ only
    // in that count. Digits after the ninth are dropped.
    const std::pair<std::string_view, std::tuple<int, int, int>> cases[] = {
        {"", {0, 0, 0}},
        {"1:2:3", {3723, 0, 0}},
        {"23:59:59.", {86399, 0, 0}},
        {"00:00:01.050", {1, 50, 3}},
        {"00:00:01.5  ", {1, 5, 1}},
        {"00:00:01.99999999999", {1, 999'999'999, 9}},
    };
    for (const auto& [text, expected] : cases) {
        const auto time = HorologFromTimeConverter(text);
        ASSERT_TRUE(time) << text;
        EXPECT_EQ(std::tuple(time->seconds, time->fraction, time->fractionDigits), expected) << text;
    }
    // An hour of 65536 would pass as 0 if it were cut to 16 bits.
    for (const char* text : {"12", "12:30", " 1:2:3", "24:0:0", "0:60:0", "0:0:60", "0:000:0", "0000000:0:0",
                             "0:0:000.1", "0:0:0.x", "65536:0:0"})
        EXPECT_FALSE(HorologFromTimeConverter(text)) << text;
}

TEST(DateText, PosixForms) {
    // Here 0 means refused. The fraction is cut to microseconds, so .1234567999 adds 123456; ten
    // digits are accepted and eleven are not.
    const std::pair<std::string_view, long long> cases[] = {
        {"1970-01-01", kPosixOf1970},
        {"1970-01-01 00:01", kPosixOf1970 + 60'000'000},
        {"1970-01-01 00:00:00.1234567999", kPosixOf1970 + 123'456},
        {"1970-01-01 00:00:00.12345679999", 0},
        {"1970-01-01  00:00:00", 0},
        {"1970-01-01T00:00:00", 0},
        {"0000-01-01", 0},
        {"1970-01", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(GetPosixFromDate(text), expected) << text;
}

TEST(DateText, TodayInAZoneFarAwayIsAnotherDay) {
    constexpr int kTwoDays = 2 * 24 * 60;
    const int today = GetHorologFromDate(Today());
    // The offset is in minutes and a positive one leads back in time. Even two days' worth moves
    // the date by a single day.
    EXPECT_EQ(GetHorologFromDate(FillUpCurrentDate(kTwoDays)), today - 1);
    EXPECT_EQ(GetHorologFromDate(FillUpCurrentDate(-kTwoDays)), today + 1);
}

}  // namespace
