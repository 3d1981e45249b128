// Number items and number text, as C numbers.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>

#include "codec/TextScan.h"
#include "conv/CConv.h"
#include "conv/NumberText.h"
#include "runtime/Ascii.h"
#include "runtime/Init.h"

namespace Vantorell {
namespace {

constexpr SQLCHAR kNumericPrecision = 19;
constexpr double kTwoToThe63 = 0x1p63;

// The power of ten that the last digit other than 0 stands for; nothing for the number zero.
std::optional<long long> LowestPlace(const NumberParts& parts) {
    const long long exponent = parts.exponent.value_or(0);
    if (const auto last = parts.fraction.find_last_not_of('0'); last != std::string_view::npos)
        return exponent - static_cast<long long>(last + 1);
    if (const auto last = parts.whole.find_last_not_of('0'); last != std::string_view::npos)
        return exponent + static_cast<long long>(parts.whole.size() - last - 1);
    return std::nullopt;
}

// Whether the number has digits that a decimal of this scale cannot show.
bool IsFinerThan(const NumberParts& parts, int scale) {
    const std::optional<long long> place = LowestPlace(parts);
    return place && *place < -scale;
}

// Out of range is also a number that passes a bound by no more than its fraction.
ErrorNumber NarrowWhole(const WholeNumber& number, long long& out, long long lowest, long long highest) {
    if (!number.Fits<long long>()) return kOutOfRange;
    const auto value = number.Saturated<long long>();
    if (value < lowest || value > highest) return kOutOfRange;
    if (number.fractionDropped && value == (number.negative ? lowest : highest)) return kOutOfRange;
    out = value;
    return number.fractionDropped ? kTruncated : kOk;
}

ErrorNumber TextToInteger(std::string_view text, long long& out, long long lowest, long long highest) {
    const std::optional<NumberParts> parts = SplitNumber(text);
    if (!parts) return kInvalidValue;

    WholeNumber number;
    if (parts->exponent) {
        // A number too small for a double is as much out of range as one too large.
        if (LowestPlace(*parts) && !std::isnormal(ParseDouble(text))) return kOutOfRange;
        const VNT_NUM_STRUCT decimal = ParseDecimal(text);
        number = WholePart(decimal.mantissa, -decimal.scale);
    } else {
        // Here only the digits before the point are held to the bounds.
        number = ParseInteger(text);
        number.fractionDropped = false;
    }
    const ErrorNumber result = NarrowWhole(number, out, lowest, highest);
    return result == kOk && IsFinerThan(*parts, 0) ? kTruncated : result;
}

// Takes what strtod takes, and rounds once, to a float as well.
template <class T>
ErrorNumber TextToFloat(std::string_view text, T& out) {
    std::string_view digits = text;
    TakeOneOf(digits, "+-");
    const bool hexadecimal = digits.starts_with("0x") || digits.starts_with("0X");
    if (hexadecimal) digits.remove_prefix(2);
    if (digits.starts_with('-')) return kInvalidValue;

    const char* const end = digits.data() + digits.size();
    const auto format = hexadecimal ? std::chars_format::hex : std::chars_format::general;
    const auto [stop, error] = std::from_chars(digits.data(), end, out, format);
    if (error == std::errc::invalid_argument || stop != end) return kInvalidValue;
    if (error == std::errc{}) {
        if (text.starts_with('-')) out = -out;
        return kOk;
    }

    // Too large is an error, too small is a zero.
    const double value = ParseDouble(text);
    if (std::abs(value) > 1) return kOutOfRange;
    out = static_cast<T>(value);
    return kOk;
}

ErrorNumber TextToDecimal(std::string_view text, VNT_NUM_STRUCT& number) {
    const std::optional<NumberParts> parts = SplitNumber(text);
    if (!parts) return kInvalidValue;
    number = ParseDecimal(text);
    if (number.scale == -kMaxDecimalExponent && std::abs(ParseDouble(text)) > kLargestDecimal)
        return kOutOfRange;
    if (!IsFinerThan(*parts, number.scale)) return kOk;
    return number.scale < 0 ? kOutOfRange : kTruncated;
}

}  // namespace

std::string_view CConv::PlainText(NumberScratch& numberScratch) const {
    const ListItem& item = Item();
    std::string_view text;
    if (item.type == ITEM_STRING8) {
        text = item.Text();
    } else if (item.type == ITEM_UNICODE) {
        const std::size_t units = item.length / sizeof(char16_t);
        if (item.length % sizeof(char16_t) != 0 || units > numberScratch.size()) return {};
        for (std::size_t i = 0; i < units; ++i) {
            const auto unit = Load<char16_t>(item.data + i * sizeof(char16_t));
            if (!IsAscii(unit)) return {};
            numberScratch[i] = static_cast<char>(unit);
        }
        text = {numberScratch.data(), units};
    }
    if (text.ends_with('\0')) text.remove_suffix(1);
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    return text;
}

std::string_view CConv::TextWithPoint(NumberScratch& numberScratch) const {
    const std::string_view text = PlainText(numberScratch);
    if (Init::deccharlen == 0 || text.size() > numberScratch.size()) return text;
    const std::string_view point = Init::decimaldelimiter;
    const std::size_t at = text.find(point);
    if (at == text.npos) return text;

    // The text may lie in the scratch already.
    const std::string_view fraction = text.substr(at + point.size());
    std::memmove(numberScratch.data(), text.data(), at);
    numberScratch[at] = '.';
    std::memmove(numberScratch.data() + at + 1, fraction.data(), fraction.size());
    return {numberScratch.data(), at + 1 + fraction.size()};
}

void CConv::GetMetaData(short& out) {
    out = static_cast<short>(ReadLong());
}

ErrorNumber CConv::OtherToInteger(long long& out, long long lowest, long long highest) const {
    const ListItem& item = Item();
    if (!IsNumberType(item.type)) {
        NumberScratch numberScratch;
        return TextToInteger(TextWithPoint(numberScratch), out, lowest, highest);
    }
    // This is the double that the largest 64-bit integer becomes.
    if (IsIeeeType(item.type) && IeeeOf(item) == kTwoToThe63)
        return NarrowWhole({.magnitude = LLONG_MAX}, out, lowest, highest);
    return NarrowWhole(GetWhole(), out, lowest, highest);
}

// Apart, because the scratch that text needs would otherwise enlarge the frame of every number item's
// conversion.
template <class T>
[[gnu::noinline]] ErrorNumber CConv::OtherToFloat(T& out, long& len) const {
    NumberScratch numberScratch;
    const ErrorNumber result = TextToFloat(TextWithPoint(numberScratch), out);
    if (result != kInvalidValue) len = sizeof out;
    return result;
}

template <class T>
ErrorNumber CConv::toFloat(T& out, long& len) const {
    const ItemType type = Item().type;
    if (!IsNumberType(type)) [[unlikely]]
        return OtherToFloat(out, len);
    len = sizeof out;
    if (IsIntegerType(type)) {
        long long integer = 0;
        const ErrorNumber result = ToInteger(integer, LLONG_MIN, LLONG_MAX);
        out = static_cast<T>(integer);
        return result;
    }
    // No length of an IEEE item is malformed, so it needs none of the checks of GetDouble.
    const double value = IsIeeeType(type) ? IeeeOf(Item()) : GetDouble();
    out = static_cast<T>(value);
    return std::isinf(out) && !std::isinf(value) ? kOutOfRange : kOk;
}

template ErrorNumber CConv::toFloat(float&, long&) const;
template ErrorNumber CConv::toFloat(double&, long&) const;

ErrorNumber CConv::GetNumStruct(VNT_NUM_STRUCT& number, long& len) const {
    len = sizeof number;
    const ListItem& item = Item();
    if (!IsNumberType(item.type)) {
        NumberScratch numberScratch;
        return TextToDecimal(TextWithPoint(numberScratch), number);
    }
    GetNumStruct(number);
    if (!IsIeeeType(item.type)) return HasWrapped(item, number.mantissa) ? kOutOfRange : kOk;
    return std::abs(IeeeOf(item)) <= kLargestDecimal ? kOk : kOutOfRange;
}

ErrorNumber CConv::GetNumStruct(SQL_NUMERIC_STRUCT& number, long& len) const {
    VNT_NUM_STRUCT decimal{};
    ErrorNumber result = GetNumStruct(decimal, len);
    len = sizeof number;
    if (!IsDelivered(result)) return result;

    // The server's smallest exponent makes a scale that is one too large for the structure.
    if (decimal.scale > std::numeric_limits<SQLSCHAR>::max()) {
        if (decimal.mantissa % 10 != 0) result = kTruncated;
        decimal.mantissa /= 10;
        --decimal.scale;
    }
    number = {kNumericPrecision, static_cast<SQLSCHAR>(decimal.scale), decimal.mantissa > 0, {}};
    Store(number.val, Magnitude(decimal.mantissa));
    return result;
}

}  // namespace Vantorell
