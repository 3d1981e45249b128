#include "conv/DecimalText.h"

#include <cmath>
#include <limits>

#include "conv/NumberText.h"
#include "runtime/Ascii.h"

namespace Vantorell {
namespace {

// The value is the signed magnitude * 10^exponent.
struct Significand {
    WholeNumber digits;
    long long exponent = 0;
    bool wholeDigitsLost = false;  // digits left of the point, other than zeros, that did not fit

    void DropDigit() {
        wholeDigitsLost = wholeDigitsLost || (exponent >= 0 && digits.magnitude % 10 != 0);
        digits.magnitude /= 10;
        ++exponent;
    }
};

// Cuts the fraction to `scale` digits, and tells whether what is left has to be rounded up.
bool CutFraction(NumberParts& parts, int scale) {
    // The digits that the exponent moves in front of the point are no part of the value's fraction.
    const auto kept = static_cast<std::size_t>(scale + std::max(parts.exponent.value_or(0), 0LL));
    if (scale <= 0 || parts.fraction.size() <= kept) return false;

    const bool roundUp = parts.fraction[kept] >= '5';
    parts.fraction = parts.fraction.substr(0, kept);
    return roundUp;
}

// An exponent may lack its digits, as that of a double may.
std::string_view WithoutEmptyExponent(std::string_view text) {
    const std::size_t letter = text.find_first_of("Ee");
    if (letter == text.npos) return text;
    std::string_view exponent = text.substr(letter + 1);
    TakeOneOf(exponent, "+-");
    return exponent.empty() ? text.substr(0, letter) : text;
}

std::optional<Significand> ReadSignificand(std::string_view text, int scale) {
    text = StripTrailingSpaces(text);
    if (text.empty()) return Significand{};
    auto parts = SplitNumber(text);
    if (!parts) parts = SplitNumber(WithoutEmptyExponent(text));
    if (!parts) return std::nullopt;
    bool carry = CutFraction(*parts, scale);

    Significand number{{.negative = parts->IsNegative()},
                       parts->exponent.value_or(0) - std::ssize(parts->fraction)};
    auto& magnitude = number.digits.magnitude;
    // The digits up to this one stand left of the point, once the exponent has moved it.
    const long long lastWholeDigit = std::ssize(parts->whole) + parts->exponent.value_or(0);
    long long position = 0;
    for (const std::string_view digits : {parts->whole, parts->fraction}) {
        for (const char digit : digits) {
            ++position;
            if (magnitude < POWQUAD[kMantissaDigits - 1]) {
                magnitude = magnitude * 10 + (digit - '0');
            } else {
                ++number.exponent;
                carry = carry && digit == '9';
                number.wholeDigitsLost =
                    number.wholeDigitsLost || (digit != '0' && position <= lastWholeDigit);
            }
        }
    }
    if (carry) ++magnitude;

    // Trailing zeros go into the exponent as long as two characters are left, of which a '-' is one.
    const unsigned shortest = parts->IsNegative() ? 10 : 100;
    while (magnitude >= shortest && magnitude % 10 == 0 && number.exponent < kMaxDecimalExponent)
        number.DropDigit();
    return number;
}

// The significand that a decimal item is to carry, which may have lost digits for it.
std::optional<Significand> ReadDecimalSignificand(std::string_view text, int scale) {
    auto number = ReadSignificand(text, scale);
    if (number && !number->digits.Fits<long long>()) number->DropDigit();
    return number;
}

}  // namespace

std::optional<VNT_NUM_STRUCT> ExtractDecimalFromString(std::string_view text, int scale) {
    const auto number = ReadDecimalSignificand(text, scale);
    if (!number || number->wholeDigitsLost) return std::nullopt;
    if (number->digits.magnitude == 0) return VNT_NUM_STRUCT{};

    if (number->exponent < kMinDecimalExponent || number->exponent > kMaxDecimalExponent) return std::nullopt;
    return VNT_NUM_STRUCT{number->digits.Saturated<long long>(), static_cast<short>(-number->exponent)};
}

bool HasTooManyDigits(std::string_view text) {
    const auto number = ReadDecimalSignificand(text, 0);
    return number && number->wholeDigitsLost;
}

std::optional<long long> ExtractIntFromString(std::string_view text, int scale) {
    const auto number = ReadSignificand(text, scale);
    if (!number || !number->digits.Fits<long long>()) return std::nullopt;

    const auto exponent = std::clamp<long long>(number->exponent, kMinDecimalExponent, kMaxDecimalExponent);
    const WholeNumber whole = WholePart(number->digits.Saturated<long long>(), static_cast<int>(exponent));
    return whole.Fits<long long>() ? std::optional(whole.Saturated<long long>()) : std::nullopt;
}

bool IsValidDouble(std::string_view text) {
    TakeOneOf(text, "+-");
    for (const std::string_view word : {"inf", "infinity", "nan"})
        if (EqualsIgnoringCase(text, word)) return true;

    TakeDigits(text);
    if (TakeOneOf(text, ".")) TakeDigits(text);
    return text.empty() || (TakeOneOf(text, "Ee") && text.find_first_not_of("0123456789+-") == text.npos);
}

std::from_chars_result ReadDouble(std::string_view text, double& value) {
    if (!text.starts_with("+-")) TakeOneOf(text, "+");
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc() && std::fpclassify(value) == FP_SUBNORMAL)
        result.ec = std::errc::result_out_of_range;
    return result;
}

std::optional<long long> TruncateToInt64(double value) {
    constexpr double kLimit = 0x1p63;
    if (value == kLimit) return std::numeric_limits<long long>::max();
    if (value >= -kLimit && value < kLimit) return static_cast<long long>(value);
    return std::nullopt;
}

}  // namespace Vantorell
