// Where a received value becomes an application's value: the null rule, and the conversion for each C type.
#include <cstring>
#include <type_traits>

#include "runtime/Build.h"
#include "wire/ServerMessage.h"

namespace Vantorell {
namespace {

// A null zeroes this much of a numeric structure.
constexpr long kNullNumericBytes = 10;
// SQL_C_BIT takes values up to this one.
constexpr SQLCHAR kLargestBit = 2;

// Converts into a local, because the target may be unaligned and a failure must leave it alone.
template <class T, class Conversion>
ErrorNumber Deliver(void* target, Conversion convert) {
    T value{};
    // Runs even without a target, so that `len` and the result are still reported.
    const ErrorNumber result = convert(value);
    if (IsDelivered(result) && target != nullptr) Store(target, value);
    return result;
}

}  // namespace

// What `use` returns for the delivery for `cType`. Where `use` calls it, the call is direct.
template <class Use>
auto ServerMessage::WithDelivery(short cType, Use use) {
    // Both callers choose through this one switch, so a delivery fetched in advance and one called
    // at once agree. `use` has to return the same type in each case, because the return type is
    // deduced.
    switch (cType) {
        case SQL_C_CHAR: return use(&ServerMessage::DeliverText);
        case SQL_C_WCHAR:
            // Without a Unicode build a wide target is refused, though a null value still
            // succeeds, as it never gets this far.
            return use(kUnicodeBuild ? &ServerMessage::DeliverWideText : &ServerMessage::Refuse);
        case SQL_C_BINARY: return use(&ServerMessage::DeliverBinary);
        case SQL_C_BIT: return use(&ServerMessage::DeliverBit);
        case SQL_C_TINYINT:
        case SQL_C_STINYINT: return use(&ServerMessage::DeliverNumber<SQLSCHAR>);
        case SQL_C_UTINYINT: return use(&ServerMessage::DeliverNumber<SQLCHAR>);
        case SQL_C_SHORT:
        case SQL_C_SSHORT: return use(&ServerMessage::DeliverNumber<SQLSMALLINT>);
        case SQL_C_USHORT: return use(&ServerMessage::DeliverNumber<SQLUSMALLINT>);
        case SQL_C_LONG:
        case SQL_C_SLONG: return use(&ServerMessage::DeliverNumber<SQLINTEGER>);
        case SQL_C_ULONG: return use(&ServerMessage::DeliverNumber<SQLUINTEGER>);
        case SQL_C_SBIGINT: return use(&ServerMessage::DeliverNumber<SQLBIGINT>);
        case SQL_C_FLOAT: return use(&ServerMessage::DeliverNumber<float>);
        case SQL_C_DOUBLE: return use(&ServerMessage::DeliverNumber<double>);
        case SQL_C_NUMERIC: return use(&ServerMessage::DeliverNumber<SQL_NUMERIC_STRUCT>);
        case kCServerDecimal: return use(&ServerMessage::DeliverNumber<VNT_NUM_STRUCT>);
        // The older and the newer ODBC code of each date and time type share a delivery.
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE: return use(&ServerMessage::DeliverDate);
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: return use(&ServerMessage::DeliverTime);
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: return use(&ServerMessage::DeliverTimestamp);
        default: return use(&ServerMessage::Refuse);
    }
}

// The result is never null: a type outside the switch, such as SQL_C_GUID, gives Refuse, so a
// caller can keep the pointer and call it without a test.
ServerMessage::Delivery ServerMessage::DeliveryFor(short cType) {
    return WithDelivery(cType, [](Delivery delivery) { return delivery; });
}

ErrorNumber ServerMessage::GetDescriptorValue(short cType, void* target, const Descriptor& descriptor,
                                              long capacity, long& len) {
    // Tested before the type is looked at, so a null succeeds even for a C type that Refuse would
    // turn down.
    if (Item().IsNull()) return DeliverNull(cType, target, capacity, len);
    return WithDelivery(
        cType, [&](Delivery delivery) { return (this->*delivery)(target, descriptor, capacity, len); });
}

ErrorNumber ServerMessage::DeliverNull(short cType, void* target, long capacity, long& len) {
    // A wide text needs a whole zero character to end it, 4 bytes where wchar_t has 4, while one
    // byte ends an 8-bit text.
    const long count = cType == SQL_C_NUMERIC ? kNullNumericBytes
                       : cType == SQL_C_WCHAR ? static_cast<long>(sizeof(wchar_t))
                                              : 1;
    // The capacity counts only for types of variable length. A wide buffer of 2 bytes is left
    // alone when the terminator takes 4, and the call still reports a null with kOk.
    if (target != nullptr && (!IsVariableLength(cType) || count <= capacity))
        std::memset(target, 0, static_cast<std::size_t>(count));
    len = SQL_NULL_DATA;
    return kOk;
}

// Text bypasses Deliver: its target is passed on together with the capacity. The wide form differs
// only in the kind of TextTarget.
ErrorNumber ServerMessage::DeliverText(void* target, const Descriptor& descriptor, long capacity, long& len) {
    TextTarget buffer = TextTarget::Narrow(target, capacity);
    return GetChar(buffer, len, descriptor);
}

ErrorNumber ServerMessage::DeliverWideText(void* target, const Descriptor& descriptor, long capacity,
                                           long& len) {
    TextTarget buffer = TextTarget::Wide(target, capacity);
    return GetChar(buffer, len, descriptor);
}

ErrorNumber ServerMessage::DeliverBinary(void* target, const Descriptor& descriptor, long capacity,
                                         long& len) {
    // `len` comes before `capacity` here, the reverse of their order in the deliveries.
    return GetBinary(target, len, capacity, descriptor.SqlType());
}

ErrorNumber ServerMessage::DeliverBit(void* target, const Descriptor& /*descriptor*/, long /*capacity*/,
                                      long& len) {
    return Deliver<SQLCHAR>(target, [&](SQLCHAR& value) {
        const ErrorNumber result = toGenUInt(value, len, kLargestBit);
        // 2 is accepted but stored as 1. After a failure this changes only the local, which
        // Deliver then drops.
        value = value != 0;
        return result;
    });
}

// By the kind of T: signed and unsigned integers, floating point, and the two decimal structures.
template <class T>
ErrorNumber ServerMessage::DeliverNumber(void* target, const Descriptor& /*descriptor*/, long /*capacity*/,
                                         long& len) {
    return Deliver<T>(target, [&](T& value) {
        // Floating point has to be tested first, because std::is_signed_v is also true of float
        // and double and would send them to toGenInt. The two structures are neither signed nor
        // unsigned and reach the last branch.
        if constexpr (std::is_floating_point_v<T>)
            return toFloat(value, len);
        else if constexpr (std::is_signed_v<T>)
            return toGenInt(value, len);
        else if constexpr (std::is_unsigned_v<T>)
            return toGenUInt(value, len);
        else
            return GetNumStruct(value, len);
    });
}

// The capacity is ignored, as for the other fixed types: the target has to hold a whole
// DATE_STRUCT.
ErrorNumber ServerMessage::DeliverDate(void* target, const Descriptor& descriptor, long /*capacity*/,
                                       long& len) {
    return Deliver<DATE_STRUCT>(
        target, [&](DATE_STRUCT& value) { return GetDate(descriptor.SqlType(), value, len); });
}

ErrorNumber ServerMessage::DeliverTime(void* target, const Descriptor& descriptor, long /*capacity*/,
                                       long& len) {
    return Deliver<TIME_STRUCT>(
        target, [&](TIME_STRUCT& value) { return GetTime(descriptor.SqlType(), value, len); });
}

ErrorNumber ServerMessage::DeliverTimestamp(void* target, const Descriptor& descriptor, long /*capacity*/,
                                            long& len) {
    return Deliver<TIMESTAMP_STRUCT>(
        target, [&](TIMESTAMP_STRUCT& value) { return GetTimestamp(descriptor.SqlType(), value, len); });
}

ErrorNumber ServerMessage::Refuse(void* /*target*/, const Descriptor& /*descriptor*/, long /*capacity*/,
                                  long& /*len*/) {
    // Neither the target nor `len` is written, so the caller must go by the result. The unused
    // parameters keep the signature that Delivery demands.
    return kRestrictedConversion;
}

}  // namespace Vantorell
