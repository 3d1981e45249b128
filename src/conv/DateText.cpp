/*
 * Reads dates and times from text that may be incomplete or loosely formed, and turns them into
 * day numbers, seconds, the POSIX form or timestamps. One group of functions demands the
 * fixed-width shapes and relies on getDate, getTime and getFraction. The other takes field after
 * field off the front of a view, so the order of those calls is the order of the fields. Numbers
 * too large for a field are replaced by ones that the final range check rejects. Failure is
 * reported as kInvalidDay, 0, false or an empty optional, depending on the function.
 */
#include "conv/DateText.h"

#include <limits>

#include "codec/TextScan.h"
#include "codec/econv.h"

namespace Vantorell {
namespace {

constexpr std::size_t kFieldWidth = 2;  // of every field but the year
constexpr std::size_t kMaxHourWidth = 6;
constexpr std::size_t kHourAndMinuteLength = 5;  // hh:mm
constexpr std::size_t kMaxPosixTextLength = 30;

bool BeginsWithDigit(std::string_view text) {
    return !text.empty() && IsDigit(text.front());
}

// The number with which the text begins. One that no field can hold becomes one that no field accepts.
SQLUSMALLINT FieldValue(std::string_view text) {
    // A plain cast would wrap, and turn 65546 into the acceptable minute 10.
    const WholeNumber number = ParseInteger(text);
    return number.Fits<SQLUSMALLINT>() ? number.Saturated<SQLUSMALLINT>()
                                       : std::numeric_limits<SQLUSMALLINT>::max();
}

// 0, which no field of a date accepts, when there are no digits or too many.
int TakeDateField(std::string_view& text, std::size_t width) {
    const std::string_view digits = TakeDigits(text);
    return digits.size() <= width ? FieldValue(digits) : 0;
}

// Removes the text up to and including the next colon, or all of it, and returns what stood before the colon.
std::string_view TakeTimeField(std::string_view& text) {
    const std::string_view field = text.substr(0, text.find(':'));
    // Without a colon the field is the whole text and there is no separator to skip; the minimum
    // keeps remove_prefix within the view. "12:30" yields "12" and leaves "30", and the next call
    // leaves nothing.
    text.remove_prefix(std::min(field.size() + 1, text.size()));
    return field;
}

// Reads the shapes that ValidateTime accepts, into a timestamp that has no time yet.
bool ReadFixedTime(std::string_view text, TIMESTAMP_STRUCT& timestamp) {
    if (text.empty()) return true;

    // Declared outside the block because `text` goes on pointing into it. The copy replaces only
    // the first five characters, so "09:30" becomes "09:30:00".
    char withSeconds[] = "hh:mm:00";
    if (text.size() == kHourAndMinuteLength) {
        text.copy(withSeconds, kHourAndMinuteLength);
        text = withSeconds;
    }
    TIME_STRUCT time;
    SQLUINTEGER fraction = 0;
    if (!getTime(text, time) || !getFraction(text.substr(kTimeTextLength), fraction)) return false;
    timestamp = MakeTimestamp(DateOf(timestamp), time, fraction);
    return true;
}

// What follows the ten characters of a date and a blank; nothing when something else follows them.
std::optional<std::string_view> TextAfterDate(std::string_view text) {
    // An empty view means that there is no time, which callers accept, unlike nothing. Text too
    // short for a date ends up here too, so the date has to be checked separately.
    if (text.size() <= kDateTextLength) return std::string_view();
    return text[kDateTextLength] == ' ' ? std::optional(text.substr(kTimeTextOffset)) : std::nullopt;
}

// Takes whatever fields there are, and no fraction. A number without a colon is the minute.
std::optional<TIME_STRUCT> FillUpTime(std::string_view text) {
    TIME_STRUCT time{};
    if (text.find(':') == text.npos) {
        time.minute = FieldValue(text);
    } else {
        // Each call removes its field from `text`, so these three lines must keep their order.
        time.hour = FieldValue(TakeTimeField(text));
        time.minute = FieldValue(TakeTimeField(text));
        time.second = FieldValue(TakeTimeField(text));
    }
    return IsValidTime(time) ? std::optional(time) : std::nullopt;
}

}  // namespace

int ZdateH(std::string_view text) {
    const int year = TakeDateField(text, kYearWidth);
    if (!TakeOneOf(text, "-")) return kInvalidDay;
    const int month = TakeDateField(text, kFieldWidth);
    if (!TakeOneOf(text, "-")) return kInvalidDay;
    const int day = TakeDateField(text, kFieldWidth);
    // Whatever follows the blank or the T is not looked at; GetDateFromString checks the time
    // first. Fields that came out as 0 are rejected by GetHorologFromDate.
    return text.empty() || TakeOneOf(text, " T") ? GetHorologFromDate(year, month, day) : kInvalidDay;
}

int GetDateFromString(std::string_view text) {
    // The time is looked for after exactly ten characters, so a short date such as 1987-1-5 passes
    // only when it stands alone, and a T before the time is refused.
    const auto time = TextAfterDate(text);
    return time && ValidateTime(*time) ? ZdateH(text) : kInvalidDay;
}

bool HasTimeOfDay(std::string_view text) {
    const auto time = TextAfterDate(text);
    TIMESTAMP_STRUCT timestamp{};
    // Neither term is negative and the sum cannot wrap, so it is zero only at midnight exactly.
    // The date itself is not checked.
    return time && ReadFixedTime(*time, timestamp) &&
           SecondsOfDay(TimeOf(timestamp)) + timestamp.fraction != 0;
}

bool ValidateTime(std::string_view text) {
    TIMESTAMP_STRUCT unused{};
    return ReadFixedTime(text, unused);
}

std::optional<TimeOfDay> HorologFromTimeConverter(std::string_view text) {
    if (text.empty()) return TimeOfDay{};

    const std::string_view hour = TakeTimeField(text);
    const std::string_view minute = TakeTimeField(text);
    // All three fields are required, and a sign or a blank in front of one is refused. By now
    // `text` holds the seconds and what follows them.
    if (!BeginsWithDigit(hour) || !BeginsWithDigit(minute) || !BeginsWithDigit(text)) return std::nullopt;
    if (hour.size() > kMaxHourWidth || minute.size() > kFieldWidth) return std::nullopt;
    const TIME_STRUCT time{FieldValue(hour), FieldValue(minute), FieldValue(text)};
    if (!IsValidTime(time)) return std::nullopt;

    const std::size_t point = text.find('.');
    if (point == text.npos) return TimeOfDay{SecondsOfDay(time)};
    text.remove_prefix(point + 1);
    // `point` is also the width of the seconds. Nothing after the point is allowed, but something
    // other than a digit is not.
    if (point > kFieldWidth || (!text.empty() && !BeginsWithDigit(text))) return std::nullopt;

    // Nine digits always fit in an int. Their count is returned as well, since the value alone
    // loses leading zeros: .5 gives 5 with one digit, .050 gives 50 with three.
    const std::string_view digits = TakeDigits(text).substr(0, kFractionDigits);
    return TimeOfDay{SecondsOfDay(time), ParseInteger(digits).Saturated<int>(),
                     static_cast<int>(digits.size())};
}

std::string_view TimePartOf(std::string_view text) {
    // Anything shorter than a full timestamp is returned whole, even if it contains a blank.
    const std::size_t blank = text.size() >= kTimestampTextLength ? text.find(' ') : text.npos;
    return blank == text.npos ? text : text.substr(blank + 1);
}

long long GetPosixFromDate(std::string_view text) {
    DATE_STRUCT date;
    // getDate lets the year 0000 pass, hence the second check. 0 can stand for failure because a
    // valid instant has a marker bit set, even 1970-01-01 00:00:00.
    if (text.size() > kMaxPosixTextLength || !getDate(text, date) || !IsValidDate(date)) return 0;
    TIMESTAMP_STRUCT timestamp = MakeTimestamp(date);
    const auto time = TextAfterDate(text);
    return time && ReadFixedTime(*time, timestamp) ? GetPosixFromDate(timestamp) : 0;
}

DATE_STRUCT FillUpCurrentDate(long zone) {
    const std::tm local = LocalNow();
    // tm_gmtoff is in seconds east of UTC; negated and divided it becomes minutes west, to be
    // compared with `zone`.
    const long localZone = -local.tm_gmtoff / kSecondsPerMinute;
    // With the client at UTC+1, localZone is -60. For a `zone` of 300 the difference is six hours,
    // so 03:00 here gives -3, which is still yesterday there.
    const long hour = local.tm_hour - (static_cast<int>(zone) - localZone) / kMinutesPerHour;
    const int shift = hour < 0 ? -1 : hour >= kHoursPerDay ? 1 : 0;

    DATE_STRUCT date{};
    // Going through the day number carries the shift across the ends of months and years.
    Zdate(GetHorologFromDate(DateOf(local)) + shift, date);
    return date;
}

std::optional<TIMESTAMP_STRUCT> FillUpDateTime(std::string_view text, long zone) {
    text = UpToNul(text);

    DATE_STRUCT date;
    const bool hasDate = getDate(text, date);
    // A date alone is one character shorter than the offset of the time, hence the minimum.
    if (hasDate) text.remove_prefix(std::min(kTimeTextOffset, text.size()));

    if (TIME_STRUCT time; getTime(text, time)) {
        SQLUINTEGER fraction = 0;
        // A complete time with a bad fraction fails at once and is not tried again as a partial
        // time.
        if (!getFraction(text.substr(kTimeTextLength), fraction)) return std::nullopt;
        return MakeTimestamp(hasDate ? date : FillUpCurrentDate(zone), time, fraction);
    }
    // Partial times are accepted only after a date: "1987-05-06 7:5" becomes 07:05:00 of that day,
    // while "7:5" alone gives nothing.
    const auto time = hasDate ? FillUpTime(text) : std::nullopt;
    return time ? std::optional(MakeTimestamp(date, *time)) : std::nullopt;
}

}  // namespace Vantorell
