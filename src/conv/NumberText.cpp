#include "conv/NumberText.h"

#include <algorithm>
#include <charconv>

#include "codec/TextScan.h"
#include "codec/econv.h"

namespace Vantorell {
namespace {

constexpr int kDigitsAfterTheFirst = 19;
constexpr long long kExponentCap = 1LL << 40;  // beyond what the digits of any item could make up for

std::string_view TakeSign(std::string_view& text) {
    const std::string_view first = text.substr(0, 1);
    return TakeOneOf(text, "+-") ? first : std::string_view();
}

std::optional<long long> TakeExponent(std::string_view& text) {
    const bool negative = TakeSign(text) == "-";
    const std::string_view digits = TakeDigits(text);
    if (digits.empty()) return std::nullopt;
    long long value = 0;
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
    if (!text.empty()) return std::nullopt;
    return parts;
}

}  // namespace Vantorell
