// The checks of a value against its column's description, and the record of a failed one.
#include <compare>
#include <cstdio>
#include <string>
#include <tuple>

#include "conv/Calendar.h"
#include "conv/Writer.h"
#include "runtime/Convchar.h"
#include "runtime/Text.h"
#include "runtime/Trace.h"

namespace Vantorell {
namespace {

using Kind = DBparam::Kind;

constexpr std::size_t kMaxValueTextLength = 80;

// `compare` orders the value against a bound, and calls a bound of a kind that it cannot take unordered.
template <class Compare>
bool WithinBounds(const Parameter& parameter, Compare compare) {
    // An absent bound passes, and both bounds are inclusive. An unordered result satisfies neither
    // test, so a single bound of a kind the comparison cannot take rejects each value.
    return (!parameter.minValue || std::is_gteq(compare(*parameter.minValue))) &&
           (!parameter.maxValue || std::is_lteq(compare(*parameter.maxValue)));
}

constexpr auto kUnordered = std::partial_ordering::unordered;

// Both sides become doubles because their exponents may differ: 150 with exponent -2 and 15 with
// exponent -1 are both 1.5 and compare as equal.
std::partial_ordering CompareNumeric(long long mantissa, int exponent, const DBparam& bound) {
    if (bound.kind != Kind::Decimal) return kUnordered;
    return DecimalToDouble(mantissa, exponent) <=>
           DecimalToDouble(bound.int64Value, static_cast<int>(bound.lengthOrExponent));
}

std::partial_ordering CompareTimestamps(const TIMESTAMP_STRUCT& value, const DBparam& bound) {
    if (bound.kind != Kind::Timestamp) return kUnordered;
    // The tuple compares field by field, so the order has to run from year down to fraction.
    // January 31 at 23:59 is then below February 1 at 00:00, since the month decides before the
    // hour is looked at.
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
        // A bound of either integer kind is read through int64Value, so that member has to be
        // valid for Kind::Int as well.
        return bound.kind == Kind::Int || bound.kind == Kind::Int64 ? value <=> bound.int64Value : kUnordered;
    });
}

bool Writer::Validate(const Parameter& parameter, double value) {
    return WithinBounds(parameter, [&](const DBparam& bound) {
        // A NaN compares as unordered, so it fails as soon as the column has a bound and passes
        // where there is none.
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
    // A minimum that the column does name replaces the day 0 limit, even if it lies before that
    // day.
    return WithinBounds(parameter, [&](const DBparam& bound) { return CompareTimestamps(value, bound); });
}

// May shorten the caller's text and still return true, so the caller has to use the text as it
// stands after the call.
bool Writer::ValidateString(const Parameter& parameter, EncodedText& text) {
    // The bounds of a text column have to be integers, but only its precision limits the length.
    const auto isInteger = [](const DBparam& bound) {
        // Equivalent passes both tests, so only the kind of the bound counts and its number is
        // never read.
        return bound.kind == Kind::Int ? std::partial_ordering::equivalent : kUnordered;
    };
    if (!WithinBounds(parameter, isInteger)) return false;

    // A described size of 0 means no limit. With a size of 10, a text of 12 units is refused if
    // truncateFlag is 0, and is otherwise cut to 10.
    if (parameter.describedSize == 0 || text.Units() <= parameter.describedSize) return true;
    if (parameter.truncateFlag == 0) return false;
    text.CutTo(parameter.describedSize);
    return true;
}

ErrorNumber Writer::ValidationError(const Parameter& parameter, std::string_view value) {
    EncodedText shown{value, EncodedText::kLocaleBytes};
    // The limit counts bytes: a value of 80 is shown whole, one of 81 is cut and gets the dots.
    const bool cut = value.size() > kMaxValueTextLength;
    if (cut) shown.CutTo(kMaxValueTextLength);
    // The copy also supplies the terminator that %s needs, which a string_view does not promise.
    const std::string text = std::string(shown.bytes) + (cut ? "..." : "");

    VEXA_TRACE(kTraceError, kTraceTag, "Validate fail in slot %d field %s value = %s.", SlotOf(parameter),
               ToLocale(parameter.descriptorName).c_str(), text.c_str());
    server_.lastValidationText = L"Field " + parameter.descriptorName + L" value = " + FromLocale(text);
    return kValidationFailed;
}

// Text in the server's form, shown as the application gave it.
ErrorNumber Writer::ValidationError(const Parameter& parameter, const EncodedText& value) {
    // Locale bytes need no decoding. The other forms go through wide text back to the locale
    // first, so the length limit applies to what is shown and not to the server's bytes.
    if (value.form == EncodedText::kLocaleBytes) return ValidationError(parameter, value.bytes);
    const int size = static_cast<int>(value.bytes.size());
    std::wstring text;
    if (value.form == EncodedText::kUtf16)
        ServerUniToWString(value.bytes.data(), size, text);
    else
        CharToWString(value.bytes.data(), size, text,
                      server_.unicodeFlag ? kLatin1Table : server_.codePageTable);
    return ValidationError(parameter, ToLocale(text));
}

ErrorNumber Writer::ValidationError(const Parameter& parameter, long long value) {
    return ValidationError(parameter, std::to_string(value));
}

ErrorNumber Writer::ValidationError(const Parameter& parameter, double value) {
    char text[kMaxValueTextLength];
    // The blank flag puts a space where a minus would stand, so 2.5 gives " 2.5". Sixteen
    // significant digits with sign, point and exponent take at most 23 characters, well within the
    // buffer.
    std::snprintf(text, sizeof text, "% .16lG", value);
    return ValidationError(parameter, std::string_view(text));
}

}  // namespace Vantorell
