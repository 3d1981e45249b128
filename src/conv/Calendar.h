// The proleptic Gregorian calendar, the server's three forms of dates and times, and their fixed-width text.
//
//   day number   day 1 is 1841-01-01
//   seconds      since midnight
//   POSIX form   microseconds since 1970 in the low 60 bits; the top four are 0001 from 1970 on, 1001 before
#pragma once

#include <cstddef>
#include <ctime>
#include <string_view>

#include "codec/econv.h"
#include "conv/SqlTypes.h"

namespace Vantorell {

inline constexpr int kFirstYear = 1;
inline constexpr int kLastYear = 9999;
inline constexpr int kMonthsPerYear = 12;
inline constexpr int kHoursPerDay = 24;
inline constexpr int kMinutesPerHour = 60;
inline constexpr int kSecondsPerMinute = 60;
inline constexpr int kSecondsPerHour = kMinutesPerHour * kSecondsPerMinute;
inline constexpr int kSecondsPerDay = kHoursPerDay * kSecondsPerHour;
inline constexpr int kMicrosecondsPerSecond = 1'000'000;
inline constexpr int kNanosecondsPerMicrosecond = 1'000;
inline constexpr int kNanosecondsPerSecond = 1'000'000'000;  // the unit of TIMESTAMP_STRUCT::fraction

inline constexpr int kFirstDay = -672045;     // 0001-01-01
inline constexpr int kPosixEpochDay = 47117;  // 1970-01-01
inline constexpr int kLastDay = 2980013;      // 9999-12-31
inline constexpr int kInvalidDay = -1000001;

inline constexpr long long kInvalidPosix = 0x1384440CCC736000;  // the form of 10000-01-01 00:00:00

// ---- Structures.

constexpr bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// `month` is 1 to 12.
constexpr int DaysInMonth(int year, int month) {
    constexpr int kLengths[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

// Whether that year, whichever it is, has such a day.
constexpr bool IsDayOfYear(int year, int month, int day) {
    return month >= 1 && month <= kMonthsPerYear && day >= 1 && day <= DaysInMonth(year, month);
}

constexpr bool IsValidDate(int year, int month, int day) {
    return year >= kFirstYear && year <= kLastYear && IsDayOfYear(year, month, day);
}

constexpr bool IsValidDate(const DATE_STRUCT& date) {
    return IsValidDate(date.year, date.month, date.day);
}

constexpr bool IsValidTime(const TIME_STRUCT& time) {
    return time.hour < kHoursPerDay && time.minute < kMinutesPerHour && time.second < kSecondsPerMinute;
}

constexpr DATE_STRUCT DateOf(const TIMESTAMP_STRUCT& timestamp) {
    return {timestamp.year, timestamp.month, timestamp.day};
}

constexpr TIME_STRUCT TimeOf(const TIMESTAMP_STRUCT& timestamp) {
    return {timestamp.hour, timestamp.minute, timestamp.second};
}

constexpr TIMESTAMP_STRUCT MakeTimestamp(const DATE_STRUCT& date, const TIME_STRUCT& time = {},
                                         SQLUINTEGER nanoseconds = 0) {
    return {date.year, date.month, date.day, time.hour, time.minute, time.second, nanoseconds};
}

constexpr bool IsValidTimestamp(const TIMESTAMP_STRUCT& timestamp) {
    return IsValidDate(DateOf(timestamp)) && IsValidTime(TimeOf(timestamp)) &&
           timestamp.fraction < kNanosecondsPerSecond;
}

// By the client's clock and time zone.
std::tm LocalNow();
DATE_STRUCT DateOf(const std::tm& local);
inline DATE_STRUCT Today() {
    return DateOf(LocalNow());
}

// ---- The server's forms.

constexpr bool IsValidDay(long long day) {
    return day >= kFirstDay && day <= kLastDay;
}

// kInvalidDay for an invalid date.
int GetHorologFromDate(int year, int month, int day);
inline int GetHorologFromDate(const DATE_STRUCT& date) {
    return GetHorologFromDate(date.year, date.month, date.day);
}
// False, with `date` untouched, unless IsValidDay.
bool Zdate(long long day, DATE_STRUCT& date);

constexpr int SecondsOfDay(const TIME_STRUCT& time) {
    return time.hour * kSecondsPerHour + time.minute * kSecondsPerMinute + time.second;
}

// `seconds` is not negative. A day or more gives an hour of 24 or more.
constexpr TIME_STRUCT TimeFromSeconds(int seconds) {
    return {static_cast<SQLUSMALLINT>(seconds / kSecondsPerHour),
            static_cast<SQLUSMALLINT>(seconds % kSecondsPerHour / kSecondsPerMinute),
            static_cast<SQLUSMALLINT>(seconds % kSecondsPerMinute)};
}

// The form of a valid day number and a time of that day.
long long MakePosix(int day, int seconds, int microseconds);
// kInvalidPosix for an invalid date. The time is not checked; nanoseconds are cut to microseconds.
long long GetPosixFromDate(const TIMESTAMP_STRUCT& timestamp);
// The same for a timestamp whose date is known to be valid, as after IsValidTimestamp, without checking it
// again.
long long GetPosixFromValidDate(const TIMESTAMP_STRUCT& timestamp);
inline long long GetPosixFromDate(const DATE_STRUCT& date) {
    return GetPosixFromDate(MakeTimestamp(date));
}
// False, with `timestamp` untouched, for an instant outside the years 1 to 9999. Plain microseconds, without
// the marker bits, read as the same instant.
bool TimestampFromPosix(long long posix, TIMESTAMP_STRUCT& timestamp);

// ---- Text.

inline constexpr std::size_t kDateTextLength = 10;       // YYYY-MM-DD
inline constexpr std::size_t kTimeTextLength = 8;        // hh:mm:ss
inline constexpr std::size_t kTimeTextOffset = 11;       // of the time within a timestamp
inline constexpr std::size_t kTimestampTextLength = 19;  // YYYY-MM-DD hh:mm:ss
inline constexpr std::size_t kFractionDigits = 9;
inline constexpr std::size_t kMaxTimestampTextLength = kTimestampTextLength + 1 + kFractionDigits;

// Whether `text` begins with a YYYY-MM-DD that IsDayOfYear (so year 0000 passes), or with a valid hh:mm:ss.
// What follows is not examined, and the structure means nothing after false.
bool getDate(std::string_view text, DATE_STRUCT& date);
bool getTime(std::string_view text, TIME_STRUCT& time);
// Whether `text` is empty, or a point and nothing but digits. The first nine count.
bool getFraction(std::string_view text, SQLUINTEGER& nanoseconds);
// All three in a row. The character between date and time is not examined.
bool getTimestamp(std::string_view text, TIMESTAMP_STRUCT& timestamp);

// These write no terminator and return the end of what they wrote. A field that is too large for its place
// loses its leading digits.
char* WriteDate(char* out, const DATE_STRUCT& date);
char* WriteTime(char* out, const TIME_STRUCT& time);
// A point and up to nine digits without trailing zeros; nothing for zero.
char* WriteFraction(char* out, SQLUINTEGER nanoseconds);
// All three in a row.
char* WriteTimestamp(char* out, const TIMESTAMP_STRUCT& timestamp);

}  // namespace Vantorell
