// Readers of the dates and times that applications give as text, which are looser than the fixed-width forms
// of Calendar.h.
#pragma once

#include <optional>
#include <string_view>

#include "codec/TextScan.h"
#include "conv/Calendar.h"
#include "runtime/Messages.h"

namespace Vantorell {

inline constexpr std::size_t kYearWidth = 4;

// ---- Into the server's forms.

// The day number of Y-M-D, whose fields need no leading zeros; kInvalidDay for any other text. Whatever
// follows a blank or a 'T' is not read.
int ZdateH(std::string_view text);
// The same, but all that may follow the tenth character is a blank and a time that ValidateTime accepts.
int GetDateFromString(std::string_view text);

// Whether a text that GetDateFromString reads also holds a time other than midnight.
bool HasTimeOfDay(std::string_view text);

// Whether the text is empty, hh:mm, hh:mm:ss, or that with a point and any number of digits.
bool ValidateTime(std::string_view text);

struct TimeOfDay {
    int seconds = 0;
    int fraction = 0;  // in units of 10^-fractionDigits
    int fractionDigits = 0;
};

// Reads H:M:S and up to nine digits of a fraction. The empty text is midnight.
std::optional<TimeOfDay> HorologFromTimeConverter(std::string_view text);
// The time within what is long enough to be a timestamp; else the whole text.
std::string_view TimePartOf(std::string_view text);

// The POSIX form of YYYY-MM-DD, alone or with a blank and a time that ValidateTime accepts; else 0.
long long GetPosixFromDate(std::string_view text);

// Whether a '-' stands where it would follow a year.
constexpr bool LooksLikeDate(std::string_view text) {
    return text.size() > kYearWidth && text[kYearWidth] == '-';
}

// Digits with at most one point, and one digit at least.
constexpr bool IsNumberOfSeconds(std::string_view text) {
    const bool whole = !TakeDigits(text).empty();
    TakeOneOf(text, ".");
    return (whole || !text.empty()) && HasOnlyDigits(text);
}

constexpr bool IsDayNumber(std::string_view text) {
    TakeOneOf(text, "+-");
    return !text.empty() && HasOnlyDigits(text);
}

// Why a text that no reader of dates and times takes is refused: kInvalidDatetime for a date or time that
// does not exist, kInvalidValue for a text that is none at all.
constexpr ErrorNumber UnreadableDateOrTime(std::string_view text) {
    return LooksLikeDate(text) || text.find(':') != text.npos ? kInvalidDatetime : kInvalidValue;
}

// Whether a text for a POSIX column is to be read as the form itself: long enough for it, and no date.
constexpr bool SpellsPosixForm(std::string_view text) {
    return text.size() >= kTimestampTextLength && !LooksLikeDate(text);
}

// ---- Into structures. A `zone` counts minutes west of UTC.

// Today's date in that zone.
DATE_STRUCT FillUpCurrentDate(long zone);

// Reads YYYY-MM-DD with as much of a time as follows it, or hh:mm:ss as a time of today.
std::optional<TIMESTAMP_STRUCT> FillUpDateTime(std::string_view text, long zone);

}  // namespace Vantorell
