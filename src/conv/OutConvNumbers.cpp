// Doubles, numeric structures and number text.
#include <cmath>
#include <limits>

#include "codec/DBList.h"
#include "conv/DecimalText.h"
#include "conv/NumberText.h"
#include "conv/OutConv.h"

namespace Vantorell {
namespace {

constexpr int kSmallestNumericBuffer = 50;

// Unlike the codec, a request writes this zero as a double.
constexpr std::uint8_t kCompactNegativeZero[] = {3, ITEM_IEEE_DOUBLE, 0x80};

// For these types PutPositional cuts the text at its point, and PutScientific sends an integer
// item.
constexpr bool TakesNoFraction(short sqlType) {
    return sqlType == SQL_BIT || sqlType == SQL_BIGINT || sqlType == SQL_INTEGER || sqlType == SQL_SMALLINT;
}

std::string_view WithoutLeading(char character, std::string_view text) {
    // When the text holds nothing but `character`, the search gives npos, and substr would throw
    // on that; the minimum turns it into an empty result.
    return text.substr(std::min(text.find_first_not_of(character), text.size()));
}

std::string_view WithoutTrailing(char character, std::string_view text) {
    // When nothing else is found, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(character) + 1);
}

// A finite value in fifteen significant digits, without an exponent.
std::string_view frmn(double value, DoubleText& scratch) {
    // This is 15 for an IEEE double. That many decimal digits survive the way through a double, so
    // 1.1e0 comes back as 1.1 without a tail of rounding noise.
    constexpr int kDigits = std::numeric_limits<double>::digits10;
    char digits[kDigitStringSize];
    int point = 0;
    int negative = 0;
    const int count = convert_FLOAT_to_STR(value, kDigits - 1, kSignificantDigits, digits, &point, &negative);
    return PlacePoint({digits, digits + count}, point, negative != 0, scratch);
}

}  // namespace

std::optional<long long> NumericMagnitude(const SQL_NUMERIC_STRUCT& numeric) {
    // ODBC stores the 16-byte magnitude with its lowest byte first, so the low half comes first. A
    // negative `low` means that bit 63 is set.
    const auto low = Load<long long>(numeric.val);
    const auto high = Load<long long>(numeric.val + sizeof low);
    return low >= 0 && high == 0 ? std::optional(low) : std::nullopt;
}

int numericToString(const SQL_NUMERIC_STRUCT& numeric, char* out, int outSize) {
    const auto magnitude = NumericMagnitude(numeric);
    if (!magnitude || outSize < kSmallestNumericBuffer) return -1;

    const int scale = numeric.scale;  // NOLINT(bugprone-signed-char-misuse): a number, not a character
    // At least one digit must stand before the point: 5 with scale 2 needs three digits, 005. A
    // negative scale leaves the count alone and adds zeros at the end instead.
    const int digits = std::max(DigitCount(*magnitude), scale + 1);
    const bool negative = numeric.sign == kNumericNegative;
    // Equality fails too, because the terminator needs a byte: -0.05 has five characters and needs
    // a size of six.
    if (negative + digits + (scale > 0 ? 1 : -scale) >= outSize) return -1;

    char* end = out;
    if (negative) *end++ = '-';
    end = WriteDigits(end, Magnitude(*magnitude), digits);
    if (scale > 0) {
        *end++ = '.';
        // Moves the point from the end to its place, `scale` digits back: 005. becomes 0.05.
        std::rotate(end - 1 - scale, end - 1, end);
    } else {
        // A negative scale multiplies by a power of ten: 5 with scale -2 becomes 500.
        end = std::fill_n(end, -scale, '0');
    }
    *end = '\0';
    return static_cast<int>(end - out);
}

ErrorNumber OutConv::PutParameter(double value, short sqlType, bool ieee) {
    if (!ieee) {
        DoubleText scratch;
        return PutPositional(StringFromDouble(value, scratch), sqlType);
    }
    // Both zeros compare equal to 0, so only the sign bit tells them apart.
    if (server_.compactDoubles && value == 0 && std::signbit(value)) {
        requestBuffer.Append(kCompactNegativeZero);
        return kOk;
    }
    std::size_t offset = 0;
    // Room is taken for the largest item, but only the size that Set returns is committed.
    std::uint8_t* room = requestBuffer.Room(DBList::kMaxNumberItemSize);
    requestBuffer.Commit(DBList::Set(value, room, offset, server_.compactDoubles));
    return kOk;
}

ErrorNumber OutConv::PutParameter(const SQL_NUMERIC_STRUCT& numeric) {
    char text[kNumericTextSize];
    const int length = numericToString(numeric, text, kNumericTextSize);
    // The buffer cannot be too small here: 19 digits, a sign and 128 zeros stay below 256. Only a
    // magnitude beyond 63 bits fails.
    return length < 0 ? kNotConvertible : PutPieces({std::string_view(text, length)});
}

ErrorNumber OutConv::AppendStripZeroes(std::string_view text, short sqlType) {
    text = StripSpaces(text);
    // Blanks are no number, as in 8-bit text.
    if (text.empty()) return kInvalidValue;
    // Text without an exponent never passes through a double, so it keeps all its digits.
    return text.find_first_of("eE") == text.npos ? PutPositional(text, sqlType)
                                                 : PutScientific(text, sqlType);
}

ErrorNumber OutConv::PutScientific(std::string_view text, short sqlType) {
    double value = 0;
    const auto [end, error] = ReadDouble(text, value);
    if (error == std::errc::result_out_of_range) return kOutOfRange;
    // The number must use up the whole text: 1e5x stops at the x and is refused.
    if (end != text.data() + text.size() || !std::isfinite(value)) return kInvalidValue;

    if (!TakesNoFraction(sqlType)) {
        DoubleText scratch;
        return PutPositional(frmn(value, scratch), sqlType);
    }
    // The fraction is cut off, so 2.7e0 sends 2. A bit column refuses a value below zero even if
    // it would truncate to 0, such as -5e-1.
    const auto whole = TruncateToInt64(value);
    return !whole || (sqlType == SQL_BIT && value < 0) ? kOutOfRange : PutParameter(*whole);
}

// Only the first character is checked; the rest is left for the server to judge.
ErrorNumber OutConv::PutPositional(std::string_view text, short sqlType) {
    // Remembered apart from the text, so that zeros can be stripped behind it and a result of zero
    // can go without it. A plus sign is simply dropped.
    const std::string_view sign = text.starts_with('-') ? "-" : "";
    TakeOneOf(text, "+-");
    if (text.empty() || !(IsDigit(text.front()) || text.front() == '.')) return kInvalidValue;

    text = WithoutLeading('0', text);
    // Trailing zeros go only when there is a point; those of 100 count. 007.50 becomes 7.5, or 7
    // for a whole-number type.
    if (const std::size_t point = text.find('.'); point != text.npos) {
        text = TakesNoFraction(sqlType) ? text.substr(0, point) : WithoutTrailing('0', text);
        if (text.ends_with('.')) text.remove_suffix(1);
    }
    // Nothing is left of 0.00, nor of -0.4 for a whole-number type; both are sent as 0 without a
    // sign.
    if (text.empty()) return PutPieces({"0"});
    return PutPieces({sign, encoder_.LocaleToCodePage(text, server_.codePageTable).bytes});
}

}  // namespace Vantorell
