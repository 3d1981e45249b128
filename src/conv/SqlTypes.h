// The ODBC type codes, the server's own additions to them, and the families they form.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include "runtime/Build.h"

namespace Vantorell {

static_assert(sizeof(SQLWCHAR) == 4 && sizeof(SQLLEN) == 8);

inline constexpr short kSqlHorologDate = 1091;     // a day number; day 1 is 1841-01-01
inline constexpr short kSqlHorologTime = 1092;     // seconds since midnight
inline constexpr short kSqlPosixTimestamp = 1093;  // microseconds since 1970, with marker bits

inline constexpr short kCServerDecimal = 241;  // the C type of VNT_NUM_STRUCT

// How a buffer of text or bytes is to be converted.
enum CONV_TYPE {
    kWideTo8BitServer = 0,
    kWideToUnicodeServer = 1,
    kLocaleToUnicodeServer = 2,
    k8BitText = 3,  // as it is, or into the server's code page when the connection has one
    kBinaryBytes = 4,
    kHexadecimal = 5,
};

constexpr bool IsLongType(int sqlType) {
    return sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR || sqlType == SQL_LONGVARBINARY;
}

constexpr bool IsBinaryType(int sqlType) {
    return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

constexpr bool IsNarrowCharType(int sqlType) {
    return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_LONGVARCHAR;
}

constexpr bool IsWideCharType(int sqlType) {
    return sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR || sqlType == SQL_WLONGVARCHAR;
}

// The text types of this build: the 8-bit libraries know no wide SQL types.
constexpr bool IsCharacterType(int sqlType) {
    return IsNarrowCharType(sqlType) || (kUnicodeBuild && IsWideCharType(sqlType));
}

constexpr bool IsDateType(int sqlType) {
    return sqlType == SQL_TYPE_DATE || sqlType == SQL_DATE;
}

constexpr bool IsTimeType(int sqlType) {
    return sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME;
}

constexpr bool IsTimestampType(int sqlType) {
    return sqlType == SQL_TYPE_TIMESTAMP || sqlType == SQL_TIMESTAMP;
}

constexpr bool IsServerTemporalType(int sqlType) {
    return sqlType == kSqlHorologDate || sqlType == kSqlHorologTime || sqlType == kSqlPosixTimestamp;
}

// The type as applications know it.
constexpr short OdbcType(short sqlType) {
    switch (sqlType) {
        case kSqlHorologDate: return SQL_TYPE_DATE;
        case kSqlHorologTime: return SQL_TYPE_TIME;
        case kSqlPosixTimestamp: return SQL_TYPE_TIMESTAMP;
        default: return sqlType;
    }
}

// The same for an application of the given ODBC version: ODBC 2 has codes of its own for dates and times.
constexpr short OdbcType(short sqlType, SQLUINTEGER odbcVersion) {
    const short type = OdbcType(sqlType);
    if (odbcVersion != SQL_OV_ODBC2) return type;
    switch (type) {
        case SQL_TYPE_DATE: return SQL_DATE;
        case SQL_TYPE_TIME: return SQL_TIME;
        case SQL_TYPE_TIMESTAMP: return SQL_TIMESTAMP;
        default: return type;
    }
}

// The C types whose values have a length of their own and can move in pieces.
constexpr bool IsVariableLength(int cType) {
    return cType == SQL_C_CHAR || cType == SQL_C_WCHAR || cType == SQL_C_BINARY;
}

// The size of a value of a fixed-length C type; 0 for the others.
constexpr SQLLEN FixedLength(int cType) {
    switch (cType) {
        case SQL_C_BIT:
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT: return sizeof(SQLCHAR);
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT: return sizeof(SQLSMALLINT);
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG:
        case SQL_C_FLOAT: return sizeof(SQLINTEGER);
        case SQL_C_SBIGINT:
        case SQL_C_DOUBLE: return sizeof(SQLBIGINT);
        case SQL_C_NUMERIC: return sizeof(SQL_NUMERIC_STRUCT);
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE:
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: return sizeof(DATE_STRUCT);
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: return sizeof(TIMESTAMP_STRUCT);
        default: return 0;
    }
}

// What SQL_C_DEFAULT stands for. ODBC names SQL_C_GUID for SQL_GUID, which the driver does not convert.
constexpr short DefaultCType(short sqlType) {
    // The 8-bit libraries deliver no wide text.
    if (kUnicodeBuild && IsWideCharType(sqlType)) return SQL_C_WCHAR;
    switch (OdbcType(sqlType)) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP: return OdbcType(sqlType);  // the C type has the same code
        case SQL_FLOAT: return SQL_C_DOUBLE;
        case SQL_BIGINT: return SQL_C_SBIGINT;
        default: return IsBinaryType(sqlType) ? SQL_C_BINARY : SQL_C_CHAR;
    }
}

}  // namespace Vantorell
