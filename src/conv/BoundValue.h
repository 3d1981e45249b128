// Takes a parameter's value out of the application's buffer, which need not be aligned.
#pragma once

#include <cstring>
#include <optional>
#include <type_traits>

#include "codec/ByteBuffer.h"
#include "conv/SqlTypes.h"

namespace Vantorell {

// What `use(std::type_identity<T>{})` returns for the integer type T that `cType` names, or `otherwise()`
// for a C type that is no integer, and for SQL_C_UBIGINT, which the server has no form for.
template <class Use, class Otherwise>
auto WithBoundIntegerType(short cType, Use use, Otherwise otherwise) {
    switch (cType) {
        case SQL_C_BIT:
        case SQL_C_UTINYINT: return use(std::type_identity<SQLCHAR>{});
        case SQL_C_TINYINT:
        case SQL_C_STINYINT: return use(std::type_identity<SQLSCHAR>{});
        case SQL_C_USHORT: return use(std::type_identity<SQLUSMALLINT>{});
        case SQL_C_SHORT:
        case SQL_C_SSHORT: return use(std::type_identity<SQLSMALLINT>{});
        case SQL_C_ULONG: return use(std::type_identity<SQLUINTEGER>{});
        case SQL_C_LONG:
        case SQL_C_SLONG: return use(std::type_identity<SQLINTEGER>{});
        case SQL_C_SBIGINT: return use(std::type_identity<SQLBIGINT>{});
        default: return otherwise();
    }
}

// Nothing where WithBoundIntegerType finds no integer type.
inline std::optional<long long> LoadBoundInteger(const void* data, short cType) {
    return WithBoundIntegerType(
        cType,
        [data]<class T>(std::type_identity<T>) {
            return std::optional(static_cast<long long>(Load<T>(data)));
        },
        [] { return std::optional<long long>(); });
}

// The bytes before the terminator of a value of a variable-length C type. Bytes have no terminator: theirs
// is the length of the buffer, and nothing when there is none.
std::optional<std::size_t> TerminatedLength(const void* data, short cType, SQLLEN bufferLength);

// The bytes of a value of a variable-length C type. Nothing for a negative length other than SQL_NTS, and
// for one that cannot be measured.
inline std::optional<Bytes> BoundBytes(const void* data, int length, short cType, SQLLEN bufferLength) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (length >= 0) return Bytes(bytes, length);
    if (length != SQL_NTS) return std::nullopt;
    const auto measured = TerminatedLength(data, cType, bufferLength);
    return measured ? std::optional(Bytes(bytes, *measured)) : std::nullopt;
}

inline Bytes WideBytes(std::wstring_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size() * sizeof(wchar_t)};
}

}  // namespace Vantorell
