// The server's SQL types, and how a declared type names one.
#pragma once

#include <sqlext.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "support/Wire.h"

namespace server {

using namespace support;

inline constexpr int64_t kLongestShortValue = 65535, kLongestStream = 2147483647;

struct SqlType {
    std::string_view name = "VARCHAR";
    int code = SQL_VARCHAR;
    int64_t precision = kLongestShortValue;
    int scale = 0;

    bool IsStream() const { return code == SQL_LONGVARCHAR || code == SQL_LONGVARBINARY; }
    bool IsBinary() const { return code == SQL_VARBINARY || code == SQL_LONGVARBINARY; }
    bool IsText() const { return code == SQL_VARCHAR || code == SQL_LONGVARCHAR; }
    bool IsTemporal() const { return code >= kServerDate; }
    bool IsNumber() const { return !IsBinary() && !IsText() && !IsTemporal(); }
    bool TakesSize() const { return code == SQL_VARCHAR || code == SQL_VARBINARY || code == SQL_NUMERIC; }
};

// In the order of their codes, which is that of the type information.
inline constexpr std::array<SqlType, 14> kTypes{{
    {"BIT", SQL_BIT, 1},
    {"TINYINT", SQL_TINYINT, 3},
    {"BIGINT", SQL_BIGINT, 19},
    {"LONGVARBINARY", SQL_LONGVARBINARY, kLongestStream},
    {"VARBINARY", SQL_VARBINARY},
    {"LONGVARCHAR", SQL_LONGVARCHAR, kLongestStream},
    {"NUMERIC", SQL_NUMERIC, 18},
    {"INTEGER", SQL_INTEGER, 10},
    {"SMALLINT", SQL_SMALLINT, 5},
    {"DOUBLE", SQL_DOUBLE, 15},
    {"VARCHAR", SQL_VARCHAR},
    {"DATE", kServerDate, 10},
    {"TIME", kServerTime, 8},
    {"TIMESTAMP", kServerTimestamp, 26, 6},
}};

// The name under which SQLite knows a NUMERIC column: "TEXT" in it keeps the digits as they are.
inline constexpr std::string_view kStoredDecimal = "DECIMAL_TEXT";

// "decimal(10, 2)"; a name that is not known gives VARCHAR.
SqlType ParseType(std::string_view declared);

}  // namespace server
