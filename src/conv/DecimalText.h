// Readers of the numbers that applications give as text. The point is always '.'.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

#include "codec/TextScan.h"
#include "codec/econv.h"

namespace Vantorell {

inline constexpr std::string_view kSpaces = " \t\n\v\r";

// Without the blanks, tabs, vertical tabs and line ends at its end.
constexpr std::string_view StripTrailingSpaces(std::string_view text) {
    return text.substr(0, text.find_last_not_of(kSpaces) + 1);
}

// Without them at either end: ODBC ignores them around a number, a date or a time.
constexpr std::string_view StripSpaces(std::string_view text) {
    text = StripTrailingSpaces(text);
    return text.substr(std::min(text.find_first_not_of(kSpaces), text.size()));
}

// These two take a sign, digits with at most one point and an exponent; a blank text is zero. A `scale` above
// 0 rounds the fraction to that many digits, half away from zero. They give nothing for any other text.

// Keeps 19 significant digits at most, and drops those beyond only where they are zeros or lie in the
// fraction. Nothing for a number that no decimal item holds.
std::optional<VNT_NUM_STRUCT> ExtractDecimalFromString(std::string_view text, int scale);
// Whether the text is a number whose whole digits a decimal item cannot carry.
bool HasTooManyDigits(std::string_view text);
// Drops the fraction. Nothing for a number beyond 64 bits.
std::optional<long long> ExtractIntFromString(std::string_view text, int scale);

// Whether the text looks like a double, which "inf", "infinity" and "nan" do in any letter case.
bool IsValidDouble(std::string_view text);

// As std::from_chars, but it takes a '+' as well, and a subnormal value is out of range.
std::from_chars_result ReadDouble(std::string_view text, double& value);

// Drops the fraction. 2^63, the double nearest to the largest integer, gives that integer.
std::optional<long long> TruncateToInt64(double value);

}  // namespace Vantorell
