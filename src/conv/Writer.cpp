// The items of a row, and the choice of conversion by C type.
#include "conv/Writer.h"

#include <string>

#include "conv/BoundValue.h"
#include "runtime/Trace.h"

namespace Vantorell {

ErrorNumber Writer::SetSQL(const Parameter& parameter) {
    const ErrorNumber result = SetWideText(parameter, WideBytes(parameter.literalText));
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
        case Kind::Decimal:
            return Set(value.int64Value, static_cast<int>(value.lengthOrExponent)) ? kOk : kValidationFailed;
        case Kind::Timestamp: break;
    }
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
    if (mantissa == 0 || exponent == 0) {
        Set(mantissa);
        return true;
    }
    std::size_t offset = 0;
    const std::size_t size =
        DBList::Set(mantissa, exponent, checkBufferSize(DBList::kMaxNumberItemSize), offset, error);
    list_.Commit(size);
    return size != 0;
}

void Writer::Set(const EncodedText& text) {
    std::size_t offset = 0;
    std::uint8_t* room = checkBufferSize(kLongHeaderSize + text.bytes.size());
    list_.Commit(DBList::Set(AsBytes(text.bytes), text.Type() == ITEM_UNICODE, room, offset));
}

ErrorNumber Writer::SetBound(const Parameter& parameter, const void* data, int length) {
    switch (parameter.cType) {
        case SQL_C_CHAR:
        case SQL_C_WCHAR:
        case SQL_C_BINARY: {
            const auto bytes = BoundBytes(data, length, parameter.cType, parameter.bufferLength);
            return bytes ? SetVariableLength(parameter, *bytes) : kInvalidLength;
        }
        case SQL_C_NUMERIC: return SetSQL(parameter, Load<SQL_NUMERIC_STRUCT>(data));
        case SQL_C_FLOAT: return SetSQL(parameter, double{Load<float>(data)});
        case SQL_C_DOUBLE: return SetSQL(parameter, Load<double>(data));
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE: return SetSQL(parameter, Load<DATE_STRUCT>(data));
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: return SetSQL(parameter, Load<TIME_STRUCT>(data));
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: return SetSQL(parameter, Load<TIMESTAMP_STRUCT>(data));
        case SQL_C_BIT:
            if (parameter.SqlType() == SQL_BINARY || parameter.SqlType() == SQL_LONGVARBINARY)
                return kNotConvertible;
            break;
        default: break;
    }
    const auto integer = LoadBoundInteger(data, parameter.cType);
    if (!integer) return kGeneralError;
    if (parameter.cType == SQL_C_SBIGINT || parameter.cType == SQL_C_ULONG)
        return SetSQL(parameter, *integer);
    return SetSQL(parameter, static_cast<int>(*integer));
}

ErrorNumber Writer::SetVariableLength(const Parameter& parameter, Bytes data) {
    if (parameter.cType == SQL_C_BINARY) {
        if (parameter.putDataLength) return kGeneralError;
        if (parameter.SqlType() != SQL_BIT) return SetSQL(parameter, EncodedText{AsText(data)});
        return Reporter(parameter, kNoValueText)(data.size() == 1 && SetBit(data.front() != 0));
    }
    if (parameter.putDataLength && IsLongType(parameter.SqlType())) {
        VEXA_TRACE(kTraceError, kTraceTag, "Using streams not supported");
        return kGeneralError;
    }
    if (parameter.cType == SQL_C_WCHAR) return SetWideText(parameter, data);
    return SetSQL(parameter, EncodedText{AsText(data), EncodedText::kLocaleBytes});
}

ErrorNumber Writer::TraceFailure(ErrorNumber result, const Parameter& parameter, int paramSet,
                                 int parameterNumber) {
    VEXA_TRACE(kTraceError, kTraceTag,
               "Conversion error SQLType = %d CType = %d ParamSet = %d qParNumber = %d ReturnCode = %d",
               parameter.SqlType(), parameter.cType, paramSet, parameterNumber, result);
    return result;
}

ErrorNumber Writer::WrongType() {
    VEXA_TRACE(kTraceError, kTraceTag, "Wrong type, can not perform conversion");
    return kGeneralError;
}

}  // namespace Vantorell
