// The items of a row, those checked against the column, and the choice of conversion by C type.
#include "conv/Writer.h"

#include <climits>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "conv/BoundValue.h"
#include "conv/Calendar.h"
#include "runtime/Trace.h"

namespace Vantorell {
namespace {

// Turns the values of a row into items appended to one buffer, and picks the member function that
// converts the bound values of a parameter. A bound value passes from that function either
// straight to a checked setter or through a SetSQL overload that looks at its SQL type. The
// checked setters test a value first and call the unchecked Set only if it passes, so a refused
// value leaves the buffer as it was. Set reserves room, encodes into it and commits the size used,
// in that order. A refusal travels up as false, which a Reporter turns into a ValidationError.
constexpr long kLengthUnchecked = 2;  // a truncateFlag

}  // namespace

ErrorNumber Writer::SetSQL(const Parameter& parameter) {
    const ErrorNumber result = SetWideText(parameter, WideBytes(parameter.literalText));
    // A literal belongs to no set of parameters, so the trace gets 0 for the set and the item
    // position for the parameter number.
    return Traced(result, parameter, 0, SlotOf(parameter));
}

ErrorNumber Writer::SetParameter(const DBparam& value) {
    using Kind = DBparam::Kind;
    switch (value.kind) {
        case Kind::Null: SetEmpty(); return kOk;
        case Kind::Int:
        case Kind::Int64: Set(value.int64Value); return kOk;
        case Kind::Double: Set(value.doubleValue); return kOk;
        case Kind::Text:
        case Kind::Binary: Set(EncodedText{AsText(value.View())}); return kOk;
        case Kind::Unicode: Set(EncodedText{AsText(value.View()), EncodedText::kUtf16}); return kOk;
        // For this kind int64Value is the mantissa and lengthOrExponent the exponent: 1250 with -2
        // stands for 12.50. The encoder puts the reason for a refusal in error, so only the code
        // is added here.
        case Kind::Decimal:
            return Set(value.int64Value, static_cast<int>(value.lengthOrExponent)) ? kOk : kValidationFailed;
        case Kind::Timestamp: break;
    }
    // A Timestamp comes here, as does a number outside the enumeration, since neither returns from
    // the switch.
    error = {kWrongSubscriptFormat,
             "Wrong subscript format '" + std::to_string(static_cast<int>(value.kind)) + "'"};
    return kWrongSubscriptFormat;
}

void Writer::Set(double value) {
    std::size_t offset = 0;
    list_.Commit(
        DBList::Set(value, checkBufferSize(DBList::kMaxNumberItemSize), offset, server_.compactDoubles));
}

bool Writer::Set(long long mantissa, int exponent) {
    // Zero is the same number with any exponent, so 0 with -300 is written as the integer 0 and
    // cannot be refused for its exponent.
    if (mantissa == 0 || exponent == 0) {
        Set(mantissa);
        return true;
    }
    std::size_t offset = 0;
    const std::size_t size =
        DBList::Set(mantissa, exponent, checkBufferSize(DBList::kMaxNumberItemSize), offset, error);
    list_.Commit(size);
    // A size of 0 is the encoder's refusal of the exponent, with the reason left in error.
    return size != 0;
}

void Writer::Set(const EncodedText& text) {
    std::size_t offset = 0;
    // Room is reserved for the long header whatever the length of the text; Commit then takes the
    // size that was really written.
    std::uint8_t* room = checkBufferSize(kLongHeaderSize + text.bytes.size());
    list_.Commit(DBList::Set(AsBytes(text.bytes), text.Type() == ITEM_UNICODE, room, offset));
}

// ---- Checked items.

bool Writer::SetInteger(const Parameter& parameter, long long value, short sqlType) {
    // The range is tested on all 64 bits before the cast to int below. Without that order
    // 4294967297 would narrow to 1 and pass the column's check. SQLSCHAR is signed, so a TINYINT
    // refuses 200, and a SMALLINT refuses 40000.
    const bool inRange = sqlType == SQL_TINYINT    ? std::in_range<SQLSCHAR>(value)
                         : sqlType == SQL_SMALLINT ? std::in_range<SQLSMALLINT>(value)
                                                   : std::in_range<SQLINTEGER>(value);
    if (!inRange || !Validate(parameter, static_cast<int>(value))) return false;
    Set(value);
    return true;
}

bool Writer::SetBit(long long value) {
    // The bounds of a bit are fixed, so no parameter is needed and the column's description is not
    // consulted.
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
    // Either half can refuse: Validate for the column, then Set for an exponent that no item can
    // carry. Nothing is written in both cases.
    return Validate(parameter, mantissa, exponent) && Set(mantissa, exponent);
}

bool Writer::SetDay(const Parameter& parameter, long long day) {
    // Leaving out the SQL type gives the full range of an int, whatever type the column has.
    return IsValidDay(day) && SetInteger(parameter, day);
}

bool Writer::SetString(const Parameter& parameter, EncodedText text) {
    // ValidateString may shorten the text through its reference. The parameter is therefore a
    // copy, and it is this copy that must be written.
    if (!ValidateString(parameter, text)) return false;
    Set(text);
    return true;
}

bool Writer::SetText(const Parameter& parameter, const EncodedText& text) {
    // With this flag the text is written at its full length, neither cut nor refused.
    if (parameter.truncateFlag != kLengthUnchecked) return SetString(parameter, text);
    Set(text);
    return true;
}

// ---- Bound values.

Writer::Conversion Writer::ConversionFor(const Parameter& parameter) {
    const short sqlType = parameter.SqlType();
    const bool realColumn = sqlType == SQL_FLOAT || sqlType == SQL_DOUBLE;
    switch (parameter.cType) {
        case SQL_C_CHAR:
            // Locale text for these two types skips SetVariableLength and is converted to the
            // server's encoding at once.
            if (sqlType == SQL_CHAR || sqlType == SQL_VARCHAR) return &Writer::SetBoundLocaleText;
            return &Writer::SetBoundBytes;
        case SQL_C_WCHAR:
        case SQL_C_BINARY: return &Writer::SetBoundBytes;
        case SQL_C_NUMERIC: return &Writer::SetBoundValue<SQL_NUMERIC_STRUCT>;
        case SQL_C_FLOAT:
            // Outside floating-point columns a float is widened first, so both real C types go
            // through the SetSQL overload for double.
            return realColumn ? &Writer::SetBoundReal<float> : &Writer::SetBoundValue<float, double>;
        case SQL_C_DOUBLE: return realColumn ? &Writer::SetBoundReal<double> : &Writer::SetBoundValue<double>;
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE: return &Writer::SetBoundValue<DATE_STRUCT>;
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: return &Writer::SetBoundValue<TIME_STRUCT>;
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: return &Writer::SetBoundValue<TIMESTAMP_STRUCT>;
        case SQL_C_BIT:
            // Only these two binary types refuse a bit. For other SQL types it leaves the switch
            // and is looked up among the integers below.
            if (sqlType == SQL_BINARY || sqlType == SQL_LONGVARBINARY) return &Writer::NotConvertible;
            break;
        default: break;
    }
    // A C type that is no integer gets NoConversion instead of a null pointer, so the caller can
    // call the result without a test and receives kGeneralError.
    return WithBoundIntegerType(
        parameter.cType, [sqlType]<class T>(std::type_identity<T>) { return IntegerConversion<T>(sqlType); },
        []() -> Conversion { return &Writer::NoConversion; });
}

// An integer that an int can hold is converted as an int, which a floating-point column checks as such.
template <class CInteger>
Writer::Conversion Writer::IntegerConversion(short sqlType) {
    using Value = std::conditional_t<(std::numeric_limits<CInteger>::max() > INT_MAX), long long, int>;
    // SQL_BIT is not in this list, because it must end in SetBit; the default takes it there
    // through SetSQL. There an unsigned 32-bit type is passed on as long long, since its maximum
    // exceeds INT_MAX, and a short as int.
    switch (sqlType) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT: return &Writer::SetBoundInteger<CInteger>;
        default: return &Writer::SetBoundValue<CInteger, Value>;
    }
}

template <class CInteger>
ErrorNumber Writer::SetBoundInteger(const Parameter& parameter, const void* data, int /*length*/) {
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a number, not a character
    const long long value = Load<CInteger>(data);
    const short sqlType = parameter.SqlType();
    // Only a BIGINT may skip the narrowing to int; the other three columns are checked within
    // their own range.
    const bool written =
        sqlType == SQL_BIGINT ? SetBigint(parameter, value) : SetInteger(parameter, value, sqlType);
    return Reporter(parameter, value)(written);
}

template <class CReal>
ErrorNumber Writer::SetBoundReal(const Parameter& parameter, const void* data, int /*length*/) {
    const double value = Load<CReal>(data);
    return Reporter(parameter, value)(SetDouble(parameter, value));
}

ErrorNumber Writer::SetBoundLocaleText(const Parameter& parameter, const void* data, int length) {
    const auto bytes = BoundBytes(data, length, SQL_C_CHAR, parameter.bufferLength);
    if (!bytes) return kInvalidLength;
    const std::string_view text = AsText(*bytes);
    // The report keeps the text as the application bound it, while the column is checked against
    // the text converted for the server.
    return Reporter(parameter, text)(SetText(parameter, LocaleToServer(text)));
}

ErrorNumber Writer::SetBoundBytes(const Parameter& parameter, const void* data, int length) {
    const auto bytes = BoundBytes(data, length, parameter.cType, parameter.bufferLength);
    return bytes ? SetVariableLength(parameter, *bytes) : kInvalidLength;
}

ErrorNumber Writer::NotConvertible(const Parameter& /*parameter*/, const void* /*data*/, int /*length*/) {
    return kNotConvertible;
}

ErrorNumber Writer::NoConversion(const Parameter& /*parameter*/, const void* /*data*/, int /*length*/) {
    return kGeneralError;
}

ErrorNumber Writer::SetVariableLength(const Parameter& parameter, Bytes data) {
    // This test stands before the bytes are looked at, so a streamed long value fails without
    // writing an item.
    if (parameter.putDataLength && IsLongType(parameter.SqlType())) {
        VEXA_TRACE(kTraceError, kTraceTag, "Using streams not supported");
        return kGeneralError;
    }
    if (parameter.cType == SQL_C_BINARY) {
        // The bytes of wide text are UTF-16, whose units are pairs of bytes.
        if (IsWideCharType(parameter.SqlType()) && data.size() % sizeof(char16_t) != 0) return kInvalidValue;
        // A bit takes exactly one byte, and any byte but zero counts as 1, even the character '0'.
        // The size is tested first, because front() on empty data is undefined.
        if (parameter.SqlType() != SQL_BIT) return SetSQL(parameter, EncodedText{AsText(data)});
        return Reporter(parameter, kNoValueText)(data.size() == 1 && SetBit(data.front() != 0));
    }
    if (parameter.cType == SQL_C_WCHAR) return SetWideText(parameter, data);
    // The bytes are marked as locale text here, whereas those of SQL_C_BINARY above are passed on
    // without that mark.
    return SetSQL(parameter, EncodedText{AsText(data), EncodedText::kLocaleBytes});
}

ErrorNumber Writer::TraceFailure(ErrorNumber result, const Parameter& parameter, int paramSet,
                                 int parameterNumber) {
    VEXA_TRACE(kTraceError, kTraceTag,
               "Conversion error SQLType = %d CType = %d ParamSet = %d qParNumber = %d ReturnCode = %d",
               parameter.SqlType(), parameter.cType, paramSet, parameterNumber, result);
    return result;
}

// Callers return this code as it is, except the SetSQL overload for int, which turns it into a
// ValidationError.
ErrorNumber Writer::WrongType() {
    VEXA_TRACE(kTraceError, kTraceTag, "Wrong type, can not perform conversion");
    return kGeneralError;
}

}  // namespace Vantorell
