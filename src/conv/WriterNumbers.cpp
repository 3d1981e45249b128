// Integers, doubles and numeric structures, by SQL type.
#include <cmath>
#include <limits>
#include <utility>

#include "conv/Calendar.h"
#include "conv/DecimalText.h"
#include "conv/NumberText.h"
#include "conv/OutConv.h"
#include "conv/Writer.h"
#include "runtime/Trace.h"

namespace Vantorell {
namespace {

// Converts integers, doubles and numeric structures to the SQL type of a column. The SetSQL
// overloads switch on that type and hand the value to a checked setter, whose false a Reporter
// turns into a ValidationError. The overload for int settles floating-point columns itself and
// leaves the rest to the one for long long. A numeric structure is first reduced to a signed
// mantissa and a scale, which SetNumber then converts. Integers and doubles meant for a timestamp
// go on to SetPosixOrDay, which decides whether they are a day or an instant.
long long NumericToInt64(VNT_NUM_STRUCT value) {
    return WholePart(value.mantissa, -value.scale).Saturated<long long>();
}

// Rounds half away from zero to the column's scale, if the column has one and it is the smaller.
VNT_NUM_STRUCT RoundToColumn(VNT_NUM_STRUCT value, const Parameter& parameter) {
    // A negative decimalDigits means that none is given, and the described scale takes its place.
    // If that is negative too, the value keeps its own scale.
    const short scale = parameter.decimalDigits >= 0 ? parameter.decimalDigits : parameter.describedScale;
    if (scale < 0 || value.scale <= scale) return value;

    const auto withOneMore = WholePart(value.mantissa, scale + 1 - value.scale).Saturated<long long>();
    // One digit beyond the scale decides the rounding. For 12.345 and scale 2, withOneMore is
    // 12345, which gives 1234 + 5 / 5 = 1235, or 12.35. Division truncates toward zero and the
    // remainder keeps the sign, so -12345 gives -1235.
    return {withOneMore / 10 + withOneMore % 10 / 5, scale};
}

}  // namespace

// As for 64 bits, but for the bounds of a floating-point column and the code for a type without a conversion.
ErrorNumber Writer::SetSQL(const Parameter& parameter, int value) {
    // ValidationError takes a long long or a double, between which a plain int would be ambiguous.
    const long long wide = value;
    if (parameter.SqlType() == SQL_FLOAT || parameter.SqlType() == SQL_DOUBLE) {
        if (!Validate(parameter, value)) return ValidationError(parameter, wide);
        Set(static_cast<double>(value));
        return kOk;
    }
    // The wider type selects the other overload; passing value itself would call this function
    // again without end.
    const ErrorNumber result = SetSQL(parameter, wide);
    // So an int bound to a type without a conversion, such as SQL_WCHAR, fails validation, while a
    // long long gets kGeneralError.
    return result == kGeneralError ? ValidationError(parameter, wide) : result;
}

ErrorNumber Writer::SetSQL(const Parameter& parameter, long long value) {
    const auto report = Reporter(parameter, value);
    switch (const short sqlType = parameter.SqlType()) {
        case SQL_BIGINT: return report(SetBigint(parameter, value));
        case SQL_BIT: return report(SetBit(value));
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER: return report(SetInteger(parameter, value, sqlType));
        case SQL_FLOAT:
        case SQL_DOUBLE: return report(SetDouble(parameter, static_cast<double>(value)));
        case SQL_NUMERIC:
        // With exponent 0 the item is written as a plain integer, but it is still checked as a
        // decimal.
        case SQL_REAL: return report(SetDecimal(parameter, value, 0));
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            char text[kMaxIntegerDigits];
            // The digits live in a local array, so they must be encoded into the buffer before
            // this block ends, as SetText does.
            return report(SetText(parameter, {{text, WriteInteger(text, value)}}));
        }
        case kSqlHorologDate: return report(SetDay(parameter, value));
        case kSqlHorologTime:
            // The day's length itself is already out of range. The column's bounds are then
            // checked as for a double, though the item is written as an integer.
            if (value < 0 || value >= kSecondsPerDay || !Validate(parameter, static_cast<double>(value)))
                return report(false);
            Set(value);
            return kOk;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
        case kSqlPosixTimestamp: return SetPosixOrDay(parameter, value);
        default: return WrongType();
    }
}

ErrorNumber Writer::SetSQL(const Parameter& parameter, double value) {
    const auto report = Reporter(parameter, value);
    switch (parameter.SqlType()) {
        case SQL_FLOAT:
        case SQL_DOUBLE: return report(SetDouble(parameter, value));
        case SQL_NUMERIC:
        case SQL_REAL: {
            long long mantissa = 0;
            int exponent = 0;
            const int outcome = convert_FLOAT_to_DBL(value, &mantissa, &exponent);
            // A clamped result is another number than the one given, so it is refused like one
            // that is not a number.
            return report(outcome != kClamped && outcome != kNotANumber &&
                          SetDecimal(parameter, mantissa, exponent));
        }
        case SQL_BIGINT:
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER: return report(SetWholePart(parameter, value));
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            DoubleText scratch;
            return report(SetText(parameter, {StringFromDouble(value, scratch)}));
        }
        // A double with no 64-bit whole part becomes kInvalidDay, so that it is refused as a day
        // and not read as some other one.
        case kSqlHorologDate: return report(SetDay(parameter, TruncateToInt64(value).value_or(kInvalidDay)));
        // Unlike a day, a time keeps its fraction. NaN fails both comparisons in IsTimeOfDay and
        // is refused.
        case kSqlHorologTime: return report(IsTimeOfDay(value) && SetDouble(parameter, value));
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
        case kSqlPosixTimestamp: {
            // A fraction makes this a wrong type and not a failed validation. NaN differs from
            // itself and ends here too, whereas a whole number too large for 64 bits is reported
            // as a refused value.
            if (value != std::trunc(value)) return WrongType();
            const auto whole = TruncateToInt64(value);
            return whole ? SetPosixOrDay(parameter, *whole) : report(false);
        }
        default: return WrongType();
    }
}

ErrorNumber Writer::SetSQL(const Parameter& parameter, const SQL_NUMERIC_STRUCT& numeric) {
    const auto report = Reporter(parameter, kNoValueText);
    const auto magnitude = NumericMagnitude(numeric);
    if (!magnitude) {
        VEXA_TRACE(kTraceError, kTraceTag, "Invalid Numeric in slot %d", SlotOf(parameter));
        return report(false);
    }
    // Text is settled before the checks of scale and precision below, which therefore do not apply
    // to it.
    if (parameter.SqlType() == SQL_CHAR || parameter.SqlType() == SQL_VARCHAR) {
        char text[kNumericTextSize];
        return report(SetText(parameter, {{text, text + numericToString(numeric, text, kNumericTextSize)}}));
    }
    if (numeric.scale < 0) {
        VEXA_TRACE(kTraceError, kTraceTag, "SQL_NUMERIC_STRUCT Scale can not be negative");
        return report(false);
    }
    if (numeric.precision == 0 || DigitCount(*magnitude) > numeric.precision + numeric.scale)
        return report(false);
    // ODBC names 1 for positive and 0 for negative; any other sign is read as positive.
    return SetNumber(parameter, {numeric.sign == kNumericNegative ? -*magnitude : *magnitude, numeric.scale});
}

ErrorNumber Writer::SetNumber(const Parameter& parameter, VNT_NUM_STRUCT value) {
    const auto report = Reporter(parameter, kNoValueText);
    switch (const short sqlType = parameter.SqlType()) {
        case SQL_NUMERIC:
        case SQL_REAL:
            // Rounding comes before the check, so the bounds apply to what is stored: 99.996 at
            // scale 2 is checked as 100.00.
            value = RoundToColumn(value, parameter);
            // A scale counts digits after the point, an exponent powers of ten, hence the change
            // of sign: 1234 with scale 2 is 1234 with exponent -2.
            return report(SetDecimal(parameter, value.mantissa, -value.scale));
        case SQL_FLOAT:
        case SQL_DOUBLE: return report(SetDouble(parameter, DecimalToDouble(value.mantissa, -value.scale)));
        case SQL_BIGINT: return report(SetBigint(parameter, NumericToInt64(value)));
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER: {
            const long long whole = NumericToInt64(value);
            // IntegerOverflow always returns false, so report gives the ValidationError once the
            // overflow has been traced.
            if (!std::in_range<int>(whole)) return report(IntegerOverflow(parameter));
            if (sqlType != SQL_BIT) return report(SetInteger(parameter, whole, sqlType));
            // The fraction is already gone here, so 1.5 from a numeric structure is stored as 1.
            if (SetBit(whole)) return kOk;
            VEXA_TRACE(kTraceError, kTraceTag, "Validate fail Bit in slot %d", SlotOf(parameter));
            return report(false);
        }
        // Binary, wide text, date, time and timestamp columns end here, as they have no conversion
        // from a numeric structure.
        default: return WrongType();
    }
}

bool Writer::SetWholePart(const Parameter& parameter, double value) {
    const short sqlType = parameter.SqlType();
    if (sqlType == SQL_BIGINT) {
        const auto whole = TruncateToInt64(value);
        return whole ? SetBigint(parameter, *whole) : IntegerOverflow(parameter);
    }
    // The bounds must be tested before the cast, since casting a double that an int cannot hold is
    // undefined. NaN fails the comparisons and is treated as an overflow.
    const bool fits = value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    if (!fits) return IntegerOverflow(parameter);

    const int whole = static_cast<int>(value);
    // A bit accepts no fraction, so 1.5 is refused, while an integer column stores it as 1.
    return sqlType == SQL_BIT ? whole == value && SetBit(whole) : SetInteger(parameter, whole, sqlType);
}

bool Writer::IntegerOverflow(const Parameter& parameter) {
    VEXA_TRACE(kTraceError, kTraceTag, "Integer overflow in slot %d", SlotOf(parameter));
    return false;
}

}  // namespace Vantorell
