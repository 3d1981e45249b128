/*
 * Writes doubles as decimal text and splits decimal text into its parts. The writers first get a
 * digit string and an exponent, and PlacePoint lays these out wherever plain notation is wanted.
 * Their results mostly point into the caller's scratch buffer, so a second call with the same
 * buffer overwrites the first result; SplitNumber's parts point into its input.
 */
#include "conv/NumberText.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <iterator>

#include "codec/TextScan.h"
#include "codec/econv.h"

namespace Vantorell {
namespace {

constexpr int kDigitsAfterTheFirst = 19;
constexpr long long kExponentCap = 1LL << 40;  // beyond what the digits of any item could make up for
constexpr int kRealDigits = 7;                 // of a REAL's display size

std::string_view TakeSign(std::string_view& text) {
    const std::string_view first = text.substr(0, 1);
    return TakeOneOf(text, "+-") ? first : std::string_view();
}

// Gives nothing when no digit follows the letter and sign, so that SplitNumber refuses "12E"
// instead of reading it as 12.
std::optional<long long> TakeExponent(std::string_view& text) {
    const bool negative = TakeSign(text) == "-";
    const std::string_view digits = TakeDigits(text);
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    // Capping at every step keeps the product far from overflow, however many digits arrive.
    for (const char digit : digits) value = std::min(10 * value + (digit - '0'), kExponentCap);
    return negative ? -value : value;
}

}  // namespace

std::string_view StringFromDouble(double value, DoubleText& scratch) {
    char digits[kDigitStringSize];
    int point = 0;
    int negative = 0;
    const int count =
        convert_FLOAT_to_STR(value, kDigitsAfterTheFirst, kReroundableDigits, digits, &point, &negative);
    // The special counts must be sorted out before `count` serves as a length.
    if (count == kNanDigits) return "Nan";
    if (count == kInfiniteDigits) return negative ? "-infinity" : "infinity";
    return PlacePoint({digits, digits + count}, point, negative != 0, scratch);
}

std::string_view ExponentFromDouble(double value, DoubleText& scratch) {
    char* const begin = scratch.data();
    char* const end = std::to_chars(begin, begin + scratch.size(), value, std::chars_format::scientific).ptr;
    std::replace(begin, end, 'e', 'E');
    return {begin, end};
}

std::string_view TextFromReal(double value, DoubleText& scratch) {
    // Beyond a float's range, too large or too small, the value is written as the double it is. A zero's
    // text is short enough not to come here.
    if (!(std::fabs(value) <= FLT_MAX) || static_cast<float>(value) == 0)
        return ExponentFromDouble(value, scratch);
    const auto real = static_cast<float>(value);
    // The longest case is a minus, nine digits, a point, the letter, a sign and two digits: 15
    // characters.
    char shortest[kRealDisplaySize + 2];  // the fewest digits take at most two characters more
    const std::string_view text(
        shortest,
        std::to_chars(std::begin(shortest), std::end(shortest), real, std::chars_format::scientific).ptr);

    // "-d.ddde-XX" as its digits and the place of the point.
    const std::size_t e = text.find('e');
    char digits[sizeof shortest];
    char* const digitsEnd = std::copy_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(e), digits,
                                         [](char c) { return c != '-' && c != '.'; });
    int exponent = 0;
    // std::from_chars takes a '-' but no '+', which is therefore skipped. PlacePoint counts from
    // before the first digit, hence the added one: "1e-01" has exponent -1, so the point is 0 and
    // the text ".1".
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    const std::string_view plain = PlacePoint({digits, digitsEnd}, exponent + 1, real < 0, scratch);
    if (plain.size() <= kRealDisplaySize) return plain;

    // This overwrites `plain`, which is of no more use. The precision counts digits after the
    // point, so six of them make seven in all and even a negative value fits in 13 characters.
    char* const last = text.size() <= kRealDisplaySize
                           ? std::copy(text.begin(), text.end(), scratch.data())
                           : std::to_chars(scratch.data(), scratch.data() + scratch.size(), real,
                                           std::chars_format::scientific, kRealDigits - 1)
                                 .ptr;
    std::replace(scratch.data(), last, 'e', 'E');
    return {scratch.data(), last};
}

// Digits "225" with point 1 give "2.25", "5" with point -1 gives ".05", and "1" with point 3 gives
// "100". The buffer's size is not checked: digits and point must be those of a double.
std::string_view PlacePoint(std::string_view digits, int point, bool negative, DoubleText& scratch) {
    const int count = static_cast<int>(digits.size());
    char* out = scratch.data();
    if (negative) *out++ = '-';
    const int wholeDigits = std::clamp(point, 0, count);
    out = std::copy_n(digits.begin(), wholeDigits, out);
    if (point >= count) {
        out = std::fill_n(out, point - count, '0');
    } else {
        *out++ = '.';
        out = std::fill_n(out, wholeDigits - point, '0');
        out = std::copy(digits.begin() + wholeDigits, digits.end(), out);
    }
    return {scratch.data(), out};
}

std::optional<NumberParts> SplitNumber(std::string_view text) {
    NumberParts parts;
    parts.sign = TakeSign(text);
    parts.whole = TakeDigits(text);
    if (TakeOneOf(text, ".")) parts.fraction = TakeDigits(text);
    if (parts.whole.empty() && parts.fraction.empty()) return std::nullopt;
    if (TakeOneOf(text, "Ee")) {
        parts.exponent = TakeExponent(text);
        if (!parts.exponent) return std::nullopt;
    }
    // Each step took its part off the front, so whatever is left, even a blank, makes the text no
    // number.
    if (!text.empty()) return std::nullopt;
    return parts;
}

}  // namespace Vantorell
