// Where a received value becomes an application's value: the null rule, and the conversion for each C type.
#include <cstring>

#include "runtime/Build.h"
#include "wire/ServerMessage.h"

namespace Vantorell {
namespace {

// A null zeroes this much of a numeric structure.
constexpr long kNullNumericBytes = 10;
// SQL_C_BIT takes values up to this one.
constexpr SQLCHAR kLargestBit = 2;

void ClearForNull(short cType, void* target, long capacity) {
    const long count = cType == SQL_C_NUMERIC ? kNullNumericBytes
                       : cType == SQL_C_WCHAR ? static_cast<long>(sizeof(wchar_t))
                                              : 1;
    if (target != nullptr && (!IsVariableLength(cType) || count <= capacity))
        std::memset(target, 0, static_cast<std::size_t>(count));
}

// Converts into a local, because the target may be unaligned and a failure must leave it alone.
template <class T, class Conversion>
ErrorNumber Deliver(void* target, Conversion convert) {
    T value{};
    const ErrorNumber result = convert(value);
    if (IsDelivered(result) && target != nullptr) Store(target, value);
    return result;
}

}  // namespace

ErrorNumber ServerMessage::GetDescriptorValue(short cType, void* target, const Descriptor& descriptor,
                                              long capacity, long& len) {
    if (Item().IsNull()) {
        ClearForNull(cType, target, capacity);
        len = SQL_NULL_DATA;
        return kOk;
    }

    const auto text = [&](TextTarget buffer) { return GetChar(buffer, len, descriptor); };
    const auto integer = [&](auto& value) { return toGenInt(value, len); };
    const auto natural = [&](auto& value) { return toGenUInt(value, len); };
    const auto real = [&](auto& value) { return toFloat(value, len); };
    const auto decimal = [&](auto& value) { return GetNumStruct(value, len); };
    const auto date = [&](auto& value) { return GetDate(descriptor.SqlType(), value, len); };
    const auto time = [&](auto& value) { return GetTime(descriptor.SqlType(), value, len); };
    const auto timestamp = [&](auto& value) { return GetTimestamp(descriptor.SqlType(), value, len); };
    const auto bit = [&](SQLCHAR& value) {
        const ErrorNumber result = toGenUInt(value, len, kLargestBit);
        value = value != 0;
        return result;
    };

    switch (cType) {
        case SQL_C_CHAR: return text(TextTarget::Narrow(target, capacity));
        case SQL_C_WCHAR:
            return kUnicodeBuild ? text(TextTarget::Wide(target, capacity)) : kRestrictedConversion;
        case SQL_C_BINARY: return GetBinary(target, len, capacity, descriptor.SqlType());
        case SQL_C_BIT: return Deliver<SQLCHAR>(target, bit);
        case SQL_C_TINYINT:
        case SQL_C_STINYINT: return Deliver<SQLSCHAR>(target, integer);
        case SQL_C_UTINYINT: return Deliver<SQLCHAR>(target, natural);
        case SQL_C_SHORT:
        case SQL_C_SSHORT: return Deliver<SQLSMALLINT>(target, integer);
        case SQL_C_USHORT: return Deliver<SQLUSMALLINT>(target, natural);
        case SQL_C_LONG:
        case SQL_C_SLONG: return Deliver<SQLINTEGER>(target, integer);
        case SQL_C_ULONG: return Deliver<SQLUINTEGER>(target, natural);
        case SQL_C_SBIGINT: return Deliver<SQLBIGINT>(target, integer);
        case SQL_C_FLOAT: return Deliver<float>(target, real);
        case SQL_C_DOUBLE: return Deliver<double>(target, real);
        case SQL_C_NUMERIC: return Deliver<SQL_NUMERIC_STRUCT>(target, decimal);
        case kCServerDecimal: return Deliver<VNT_NUM_STRUCT>(target, decimal);
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE: return Deliver<DATE_STRUCT>(target, date);
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: return Deliver<TIME_STRUCT>(target, time);
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: return Deliver<TIMESTAMP_STRUCT>(target, timestamp);
        default: return kRestrictedConversion;
    }
}

}  // namespace Vantorell
