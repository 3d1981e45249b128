// The checks of a value against its column's description, and the record of a failed one.
#include <compare>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>

#include "conv/Calendar.h"
#include "conv/Writer.h"
#include "runtime/Text.h"
#include "runtime/Trace.h"

namespace Vantorell {
namespace {

using Kind = DBparam::Kind;

constexpr long kLengthUnchecked = 2;  // a truncateFlag
constexpr std::size_t kMaxValueTextLength = 80;

// `compare` orders the value against a bound, and calls a bound of a kind that it cannot take unordered.
template <class Compare>
bool WithinBounds(const Parameter& parameter, Compare compare) {
    return (!parameter.minValue || std::is_gteq(compare(*parameter.minValue))) &&
           (!parameter.maxValue || std::is_lteq(compare(*parameter.maxValue)));
}

constexpr auto kUnordered = std::partial_ordering::unordered;

std::partial_ordering CompareNumeric(long long mantissa, int exponent, const DBparam& bound) {
    if (bound.kind != Kind::Decimal) return kUnordered;
    return DecimalToDouble(mantissa, exponent) <=>
           DecimalToDouble(bound.int64Value, static_cast<int>(bound.lengthOrExponent));
}

std::partial_ordering CompareTimestamps(const TIMESTAMP_STRUCT& value, const DBparam& bound) {
    if (bound.kind != Kind::Timestamp) return kUnordered;
    const auto fields = [](const TIMESTAMP_STRUCT& of) {
        return std::tuple(of.year, of.month, of.day, of.hour, of.minute, of.second, of.fraction);
    };
    return fields(value) <=> fields(bound.Timestamp());
}

}  // namespace

bool Writer::Validate(const Parameter& parameter, int value) {
    return WithinBounds(parameter, [&](const DBparam& bound) -> std::partial_ordering {
        return bound.kind == Kind::Int ? value <=> bound.intValue : kUnordered;
    });
}

bool Writer::Validate(const Parameter& parameter, long long value) {
    return WithinBounds(parameter, [&](const DBparam& bound) -> std::partial_ordering {
        return bound.kind == Kind::Int || bound.kind == Kind::Int64 ? value <=> bound.int64Value : kUnordered;
    });
}

bool Writer::Validate(const Parameter& parameter, double value) {
    return WithinBounds(parameter, [&](const DBparam& bound) {
        return bound.kind == Kind::Double ? value <=> bound.doubleValue : kUnordered;
    });
}

bool Writer::Validate(const Parameter& parameter, long long mantissa, int exponent) {
    return WithinBounds(parameter,
                        [&](const DBparam& bound) { return CompareNumeric(mantissa, exponent, bound); });
}

bool Writer::Validate(const Parameter& parameter, const TIMESTAMP_STRUCT& value) {
    // A column that names no lower bound begins on day 0.
    if (!parameter.minValue && GetHorologFromDate(DateOf(value)) < 0) return false;
    return WithinBounds(parameter, [&](const DBparam& bound) { return CompareTimestamps(value, bound); });
}

bool Writer::ValidateString(const Parameter& parameter, EncodedText& text) {
    // The bounds of a text column have to be integers, but only its precision limits the length.
    const auto isInteger = [](const DBparam& bound) {
        return bound.kind == Kind::Int ? std::partial_ordering::equivalent : kUnordered;
    };
    if (!WithinBounds(parameter, isInteger)) return false;

    if (parameter.describedSize == 0 || text.Units() <= parameter.describedSize) return true;
    if (parameter.truncateFlag == 0) return false;
    text.CutTo(parameter.describedSize);
    return true;
}

bool Writer::SetInteger(const Parameter& parameter, long long value, short sqlType) {
    const bool inRange = sqlType == SQL_TINYINT    ? std::in_range<SQLSCHAR>(value)
                         : sqlType == SQL_SMALLINT ? std::in_range<SQLSMALLINT>(value)
                                                   : std::in_range<SQLINTEGER>(value);
    if (!inRange || !Validate(parameter, static_cast<int>(value))) return false;
    Set(value);
    return true;
}

bool Writer::SetBit(long long value) {
    if (value != 0 && value != 1) return false;
    Set(value);
    return true;
}

bool Writer::SetBigint(const Parameter& parameter, long long value) {
    if (!Validate(parameter, value)) return false;
    Set(value);
    return true;
}

bool Writer::SetDouble(const Parameter& parameter, double value) {
    if (!Validate(parameter, value)) return false;
    Set(value);
    return true;
}

bool Writer::SetDecimal(const Parameter& parameter, long long mantissa, int exponent) {
    return Validate(parameter, mantissa, exponent) && Set(mantissa, exponent);
}

bool Writer::SetDay(const Parameter& parameter, long long day) {
    return IsValidDay(day) && SetInteger(parameter, day);
}

bool Writer::SetString(const Parameter& parameter, EncodedText text) {
    if (!ValidateString(parameter, text)) return false;
    Set(text);
    return true;
}

bool Writer::SetText(const Parameter& parameter, const EncodedText& text) {
    if (parameter.truncateFlag != kLengthUnchecked) return SetString(parameter, text);
    Set(text);
    return true;
}

ErrorNumber Writer::ValidationError(const Parameter& parameter, std::string_view value) {
    EncodedText shown{value, EncodedText::kLocaleBytes};
    const bool cut = value.size() > kMaxValueTextLength;
    if (cut) shown.CutTo(kMaxValueTextLength);
    const std::string text = std::string(shown.bytes) + (cut ? "..." : "");

    VEXA_TRACE(kTraceError, kTraceTag, "Validate fail in slot %d field %s value = %s.", SlotOf(parameter),
               ToLocale(parameter.descriptorName).c_str(), text.c_str());
    server_.lastValidationText = L"Field " + parameter.descriptorName + L" value = " + FromLocale(text);
    return kValidationFailed;
}

ErrorNumber Writer::ValidationError(const Parameter& parameter, long long value) {
    return ValidationError(parameter, std::to_string(value));
}

ErrorNumber Writer::ValidationError(const Parameter& parameter, double value) {
    char text[kMaxValueTextLength];
    std::snprintf(text, sizeof text, "% .16lG", value);
    return ValidationError(parameter, std::string_view(text));
}

}  // namespace Vantorell
