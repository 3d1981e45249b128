// Numbers as the text that an application receives. A buffer may cut a fraction short, but one too small for
// an integer or for a decimal's whole part makes the value out of range.
#include <algorithm>
#include <optional>

#include "conv/CConv.h"
#include "conv/NumberText.h"

namespace Vantorell {
namespace {

// A mantissa and as many zeros as an exponent can put on either side of it.
using DecimalDigits = std::array<char, kMaxIntegerDigits - kMinDecimalExponent>;

NumberParts SpellOut(const VNT_NUM_STRUCT& number, DecimalDigits& scratch) {
    const unsigned long long magnitude = Magnitude(number.mantissa);
    const int fractionDigits = std::max<int>(number.scale, 0);
    char* end = WriteDigits(scratch.data(), magnitude, std::max(DigitCount(magnitude), fractionDigits));
    if (magnitude != 0) end = std::fill_n(end, fractionDigits - number.scale, '0');
    char* const point = end - fractionDigits;
    return {number.mantissa < 0 ? "-" : "", {scratch.data(), point}, {point, end}, std::nullopt};
}

bool IsAll(char digit, std::string_view digits) {
    return digits.find_first_not_of(digit) == std::string_view::npos;
}

// A number with exactly `scale` digits after the point, rounded half up; at scale 0 the fraction is dropped.
class ScaledNumber {
public:
    ScaledNumber(const NumberParts& parts, std::size_t scale)
        : sign_(parts.sign),
          whole_(parts.whole.empty() ? "0" : parts.whole),
          fraction_(parts.fraction.substr(0, scale)),
          scale_(scale),
          raiseFraction_(scale != 0 && parts.fraction.size() > scale && parts.fraction[scale] >= '5'),
          raiseWhole_(raiseFraction_ && IsAll('9', fraction_)),
          gainsDigit_(raiseWhole_ && IsAll('9', whole_)) {}

    void DropSignOfZero() {
        if (!raiseFraction_ && IsAll('0', whole_) && IsAll('0', fraction_)) sign_ = {};
    }

    std::size_t LengthBeforePoint() const { return sign_.size() + (gainsDigit_ ? 1 : 0) + whole_.size(); }

    ErrorNumber Deliver(TextTarget& target, long& len) const {
        target.Append(sign_);
        if (gainsDigit_) target.Append('1');
        AppendDigits(target, whole_, raiseWhole_);
        if (scale_ != 0) target.Append('.');
        AppendDigits(target, fraction_, raiseFraction_);
        target.AppendZeros(scale_ - fraction_.size());
        return target.Finish(len);
    }

private:
    // `raise` adds one to the last digit. A carry out of the first is the caller's business.
    static void AppendDigits(TextTarget& target, std::string_view digits, bool raise) {
        if (!raise) return target.Append(digits);
        const std::size_t beforeNines = digits.find_last_not_of('9') + 1;
        if (beforeNines != 0) {
            target.Append(digits.substr(0, beforeNines - 1));
            target.Append(static_cast<char>(digits[beforeNines - 1] + 1));
        }
        target.AppendZeros(digits.size() - beforeNines);
    }

    std::string_view sign_;
    std::string_view whole_;
    std::string_view fraction_;
    std::size_t scale_;
    bool raiseFraction_;
    bool raiseWhole_;
    bool gainsDigit_;
};

// ODBC's display size of a DOUBLE. The fewest digits of any double fit it with an exponent: a sign, 17
// digits, a point, the letter E, a sign and three digits.
constexpr std::size_t kDoubleDisplaySize = 24;

// A wide buffer with room for the terminator alone, or for no character at all, makes every number out of
// range. Unlike an 8-bit one, a wide buffer of no size does not ask for the length.
bool TakesNoWideDigit(const TextTarget& target) {
    return target.IsWide() && target.Capacity() <= 1;
}

// Whether a decimal in this column shows the fraction it has, the column having no scale to hold it to.
bool KeepsOwnScale(const Descriptor& descriptor) {
    const short sqlType = descriptor.SqlType();
    if (sqlType == SQL_VARCHAR || sqlType == SQL_WVARCHAR) return true;
    return descriptor.decimalDigits == 0 && (IsNarrowCharType(sqlType) || IsWideCharType(sqlType) ||
                                             sqlType == SQL_FLOAT || sqlType == SQL_REAL);
}

}  // namespace

ErrorNumber CConv::GetCharLong(TextTarget& target, long& len, const Descriptor& descriptor) const {
    long long value = 0;
    long size = 0;
    const ErrorNumber result = toGenInt(value, size);
    if (result == kInvalidValue) return GetText(target, len);
    if (!IsDelivered(result)) return result;

    char digits[kMaxIntegerDigits];
    const std::string_view text(digits, WriteInteger(digits, value));
    // An 8-bit buffer of no size only asks for the length.
    if (text.size() < target.Capacity() || (target.Capacity() == 0 && !target.IsWide())) [[likely]]
        return target.Deliver(text, len);
    const bool oneCharacter = text.size() == 1 && target.Capacity() == 1;
    if (oneCharacter && (descriptor.cType == SQL_C_CHAR || descriptor.cType == SQL_C_WCHAR))
        return target.DeliverUnterminated(text.front(), len);
    len = target.SizeOf(text.size());
    return kOutOfRange;
}

ErrorNumber CConv::GetCharDouble(TextTarget& target, long& len, short sqlType) const {
    if (TakesNoWideDigit(target)) return kOutOfRange;
    double value = 0;
    long size = 0;
    const ErrorNumber result = toFloat(value, size);
    if (result == kInvalidValue) return GetText(target, len);
    if (result != kOk) return result;

    DoubleText scratch;
    std::string_view text = StringFromDouble(value, scratch);
    // With an exponent every double fits the display size, and reads back as itself; a REAL, being a float,
    // fits the smaller display size of its type.
    if (sqlType == SQL_REAL && text.size() > kRealDisplaySize) [[unlikely]]
        text = TextFromReal(value, scratch);
    else if (text.size() > kDoubleDisplaySize) [[unlikely]]
        text = ExponentFromDouble(value, scratch);
    return target.Deliver(text, len);
}

ErrorNumber CConv::GetCharNumeric(TextTarget& target, long& len, const Descriptor& descriptor) const {
    if (TakesNoWideDigit(target)) return kOutOfRange;
    const auto columnScale = static_cast<std::size_t>(std::max<short>(descriptor.decimalDigits, 0));
    if (Item().IsText()) {
        NumberScratch numberScratch;
        const std::optional<NumberParts> parts = SplitNumber(PlainText(numberScratch));
        if (columnScale == 0 || !parts || parts->exponent) return GetText(target, len);
        return ScaledNumber(*parts, columnScale).Deliver(target, len);
    }

    VNT_NUM_STRUCT decimal{};
    long size = 0;
    if (const ErrorNumber result = GetNumStruct(decimal, size); result != kOk) return result;
    DecimalDigits scratch;
    const NumberParts parts = SpellOut(decimal, scratch);
    ScaledNumber number(parts, KeepsOwnScale(descriptor) ? parts.fraction.size() : columnScale);
    number.DropSignOfZero();
    return number.LengthBeforePoint() < target.Capacity() ? number.Deliver(target, len) : kOutOfRange;
}

}  // namespace Vantorell
