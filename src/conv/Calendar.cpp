/*
 * Converts dates and times between calendar fields, day numbers, the POSIX form and fixed-width
 * text. The day number is the hub: DayNumber leads from a date to it and Zdate back, and the POSIX
 * conversions add the time of day on top of these two. The functions that read text check shape
 * and ranges and report failure by their result, while the writers return the end of their output
 * so that calls can be nested. No state is shared; LocalNow alone reads the clock.
 */
#include "conv/Calendar.h"

#include <cstdint>

#include "codec/DBList.h"

namespace Vantorell {
namespace {

// The arithmetic counts days from 0000-03-01. With the leap day last in the year, each of the calendar's
// cycles ends on its one extra day, and the months follow a pattern of 153 days in every five.
constexpr int kOriginDay = kFirstDay - 306;
constexpr unsigned kMarch = 3;
// 400 years of 365 days and 97 leap days.
constexpr unsigned kDaysPer400Years = 146097;
constexpr unsigned kDaysPer4Years = 1461;
constexpr unsigned kDaysPer5Months = 153;

// Rounding down spreads the 31-day months correctly: 0, 1, 2 and 3 months give 0, 31, 61 and 92
// days, for March, April and May.
constexpr unsigned DaysBeforeMonth(unsigned monthsSinceMarch) {
    return (kDaysPer5Months * monthsSinceMarch + 2) / 5;
}

// The leading 1LL makes the product 64 bits wide; a day of microseconds does not fit in an int.
constexpr long long kMicrosecondsPerDay = 1LL * kSecondsPerDay * kMicrosecondsPerSecond;
constexpr long long kFirstInstant = (kFirstDay - kPosixEpochDay) * kMicrosecondsPerDay;
// The midnight after the last day, so a limit that is itself excluded.
constexpr long long kEndOfLastDay = (kLastDay + 1 - kPosixEpochDay) * kMicrosecondsPerDay;

constexpr long long kFrom1970Mark = 1LL << 60;    // set from 1970 on
// Bits 62 and 61. In a small negative number the top four bits are 1111, and clearing these two
// leaves 1001.
constexpr long long kBefore1970Mark = 3LL << 61;  // cleared before

char* WriteField(char* out, unsigned value) {
    return WriteTwoDigits(out, value % 100);
}

// Ten or more for what is no digit.
unsigned DigitValue(char character) {
    // The cast to an unsigned byte folds both sides into one test: the character before '0'
    // becomes 255, and the one after '9' becomes 10.
    return static_cast<unsigned char>(character - '0');
}

// `value` is assigned before the digits are judged, so it means something only after true.
bool ReadTwoDigits(const char* text, SQLUSMALLINT& value) {
    const unsigned tens = DigitValue(text[0]);
    const unsigned ones = DigitValue(text[1]);
    value = static_cast<SQLUSMALLINT>(10 * tens + ones);
    return tens < 10 && ones < 10;
}

// The day number of a valid date.
int DayNumber(int year, int month, int day) {
    // Counting from March puts January and February at the end of the year before. 1970-01 becomes
    // month 10 of year 1969.
    const auto monthsSinceOrigin = static_cast<unsigned>(year * kMonthsPerYear + month) - kMarch;
    const unsigned years = monthsSinceOrigin / kMonthsPerYear;
    // A leap day every fourth year, less one per century, plus one per 400 years. For 1969 that is
    // 719177 - 19 + 4 = 719162; with 306 days before January, 1970-01-01 comes out as 47117.
    const unsigned daysBeforeYear = kDaysPer4Years * years / 4 - years / 100 + years / 400;
    return kOriginDay +
           static_cast<int>(daysBeforeYear + DaysBeforeMonth(monthsSinceOrigin % kMonthsPerYear)) + day - 1;
}

}  // namespace

std::tm LocalNow() {
    // localtime_r fills the structure given to it, so concurrent calls do not share a buffer as
    // they would with localtime.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

DATE_STRUCT DateOf(const std::tm& local) {
    constexpr int kYearBase = 1900;
    return {static_cast<SQLSMALLINT>(local.tm_year + kYearBase), static_cast<SQLUSMALLINT>(local.tm_mon + 1),
            static_cast<SQLUSMALLINT>(local.tm_mday)};
}

int GetHorologFromDate(int year, int month, int day) {
    // DayNumber checks nothing: it would give 2023-02-30 the number of March 2.
    return IsValidDate(year, month, day) ? DayNumber(year, month, day) : kInvalidDay;
}

bool Zdate(long long day, DATE_STRUCT& date) {
    if (!IsValidDay(day)) return false;
    // Counted in quarter days, all centuries are equally long, and so are all years of a century.
    const unsigned quarters = 4 * static_cast<unsigned>(day - kOriginDay) + 3;
    // Setting the low two bits moves to the last quarter of the day, dropping the century's
    // leftover quarters. Day 47117 gives 2877875 quarters, of which 102032 remain after 19
    // centuries and become 102035.
    const unsigned quartersOfCentury = quarters % kDaysPer400Years | 3;
    // For that day 1900 + 69 = 1969, with day 306 of the year and month 10 since March, which is
    // January of 1970.
    const unsigned years = quarters / kDaysPer400Years * 100 + quartersOfCentury / kDaysPer4Years;
    const unsigned dayOfYear = quartersOfCentury % kDaysPer4Years / 4;
    // The inverse of DaysBeforeMonth; the two formulas have to change together.
    const unsigned monthsSinceMarch = (5 * dayOfYear + 2) / kDaysPer5Months;
    const unsigned month = kMarch + monthsSinceMarch;
    const bool nextYear = month > kMonthsPerYear;

    date.year = static_cast<SQLSMALLINT>(nextYear ? years + 1 : years);
    date.month = static_cast<SQLUSMALLINT>(nextYear ? month - kMonthsPerYear : month);
    date.day = static_cast<SQLUSMALLINT>(dayOfYear - DaysBeforeMonth(monthsSinceMarch) + 1);
    return true;
}

long long MakePosix(int day, int seconds, int microseconds) {
    const long long instant =
        (day - kPosixEpochDay) * kMicrosecondsPerDay + 1LL * seconds * kMicrosecondsPerSecond + microseconds;
    // Instants of the years 1 to 9999 stay well below 2^60 in size, so the marker bits are free.
    // Instant 0 becomes 1 << 60, and -1 becomes 0x9FFFFFFFFFFFFFFF.
    return instant >= 0 ? instant | kFrom1970Mark : instant & ~kBefore1970Mark;
}

long long GetPosixFromDate(const TIMESTAMP_STRUCT& timestamp) {
    return IsValidDate(DateOf(timestamp)) ? GetPosixFromValidDate(timestamp) : kInvalidPosix;
}

long long GetPosixFromValidDate(const TIMESTAMP_STRUCT& timestamp) {
    return MakePosix(DayNumber(timestamp.year, timestamp.month, timestamp.day),
                     SecondsOfDay(TimeOf(timestamp)),
                     static_cast<int>(timestamp.fraction / kNanosecondsPerMicrosecond));
}

bool TimestampFromPosix(long long posix, TIMESTAMP_STRUCT& timestamp) {
    // For a negative value all three bits below the sign are set again, which restores the plain
    // two's complement number.
    const long long instant = posix >= 0 ? posix & ~kFrom1970Mark : posix | kBefore1970Mark | kFrom1970Mark;
    // kInvalidPosix is rejected here, as it stands for exactly kEndOfLastDay.
    if (instant < kFirstInstant || instant >= kEndOfLastDay) return false;

    // Counted from the first instant the value is never negative, so division and remainder round
    // down before 1970 as well.
    const auto elapsed = static_cast<std::uint64_t>(instant - kFirstInstant);
    const std::uint64_t seconds = elapsed / kMicrosecondsPerSecond;
    DATE_STRUCT date{};
    // The result can be ignored, because the range test above already guarantees a valid day.
    Zdate(kFirstDay + static_cast<long long>(seconds / kSecondsPerDay), date);
    timestamp = MakeTimestamp(
        date, TimeFromSeconds(static_cast<int>(seconds % kSecondsPerDay)),
        static_cast<SQLUINTEGER>(elapsed % kMicrosecondsPerSecond * kNanosecondsPerMicrosecond));
    return true;
}

bool getDate(std::string_view text, DATE_STRUCT& date) {
    if (text.size() < kDateTextLength || text[4] != '-' || text[7] != '-') return false;
    SQLUSMALLINT century = 0;
    SQLUSMALLINT year = 0;
    if (!ReadTwoDigits(&text[0], century) || !ReadTwoDigits(&text[2], year)) return false;
    date.year = static_cast<SQLSMALLINT>(100 * century + year);
    return ReadTwoDigits(&text[5], date.month) && ReadTwoDigits(&text[8], date.day) &&
           IsDayOfYear(date.year, date.month, date.day);
}

bool getTime(std::string_view text, TIME_STRUCT& time) {
    return text.size() >= kTimeTextLength && text[2] == ':' && text[5] == ':' &&
           ReadTwoDigits(&text[0], time.hour) && ReadTwoDigits(&text[3], time.minute) &&
           ReadTwoDigits(&text[6], time.second) && IsValidTime(time);
}

bool getFraction(std::string_view text, SQLUINTEGER& nanoseconds) {
    TIMESTAMP_STRUCT timestamp{};
    const bool valid = text.empty() || DBList::GetTimestampFraction(text, timestamp);
    nanoseconds = timestamp.fraction;
    return valid;
}

bool getTimestamp(std::string_view text, TIMESTAMP_STRUCT& timestamp) {
    DATE_STRUCT date{};
    TIME_STRUCT time{};
    SQLUINTEGER nanoseconds = 0;
    // The length is tested first because substr throws when its offset lies beyond the end.
    // `timestamp` is assigned only once all three parts have been read.
    if (text.size() < kTimestampTextLength || !getDate(text, date) ||
        !getTime(text.substr(kTimeTextOffset), time) ||
        !getFraction(text.substr(kTimestampTextLength), nanoseconds))
        return false;
    timestamp = MakeTimestamp(date, time, nanoseconds);
    return true;
}

char* WriteDate(char* out, const DATE_STRUCT& date) {
    // WriteField keeps two digits, so 1987 is written as 19 and then, from the whole year, as 87.
    const auto year = static_cast<unsigned>(date.year);
    out = WriteField(WriteField(out, year / 100), year);
    *out++ = '-';
    out = WriteField(out, date.month);
    *out++ = '-';
    return WriteField(out, date.day);
}

char* WriteTime(char* out, const TIME_STRUCT& time) {
    out = WriteField(out, time.hour);
    *out++ = ':';
    out = WriteField(out, time.minute);
    *out++ = ':';
    return WriteField(out, time.second);
}

char* WriteFraction(char* out, SQLUINTEGER nanoseconds) {
    nanoseconds %= kNanosecondsPerSecond;
    // The loop below would never end for zero.
    if (nanoseconds == 0) return out;
    int width = kFractionDigits;
    // Each zero cut from the end narrows the field, so the leading zeros keep their places:
    // 5000000 becomes 5 with width 3, which is .005.
    for (; nanoseconds % 10 == 0; nanoseconds /= 10) --width;
    *out++ = '.';
    return WriteDigits(out, nanoseconds, width);
}

// `out` needs room for kMaxTimestampTextLength characters, which is 29.
char* WriteTimestamp(char* out, const TIMESTAMP_STRUCT& timestamp) {
    out = WriteDate(out, DateOf(timestamp));
    *out++ = ' ';
    return WriteFraction(WriteTime(out, TimeOf(timestamp)), timestamp.fraction);
}

}  // namespace Vantorell
