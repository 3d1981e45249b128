// The words in which the tests of both parameter encoders write their tables: a bound value, and the item or
// error number that it should come to.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "conv/Descriptor.h"
#include "runtime/Messages.h"
#include "support/Wire.h"

namespace support {

inline constexpr short kDayColumn = 1091, kSecondsColumn = 1092, kPosixColumn = 1093;

inline constexpr long long kPosixOf1970 = 0x1000000000000000;
inline constexpr long long kPosixOfJanuary5 = kPosixOf1970 + 1'704'412'800'000'000;  // of 2024, at midnight
inline constexpr long long kPosixOfDay1 =
    static_cast<long long>(0x9FFFFFFFFFFFFFFF & -47116 * 86'400'000'000);
inline constexpr long long kPosixOfLastSecondOf1969 = static_cast<long long>(0x9FFFFFFFFFF0BDC0);
inline constexpr int kJanuary5 = 66844;  // its day number

struct Value {
    short cType;
    std::string bytes;
    int length = static_cast<int>(bytes.size());

    // A copy at an odd address and with nothing behind it, for the sanitizers to watch over.
    const void* Misaligned() const {
        copy = std::shared_ptr<char[]>(new char[bytes.size() + 1]);
        bytes.copy(copy.get() + 1, bytes.size());
        return copy.get() + 1;
    }

    mutable std::shared_ptr<char[]> copy = nullptr;
};

// The indicator of a fixed-length type means nothing, so these carry a senseless one.
template <class T>
Value Fixed(short cType, const T& value) {
    return {cType, std::string(reinterpret_cast<const char*>(&value), sizeof value), -77};
}

inline Value CInt(int value) {
    return Fixed(SQL_C_SLONG, value);
}
inline Value CBigint(long long value) {
    return Fixed(SQL_C_SBIGINT, value);
}
inline Value CDouble(double value) {
    return Fixed(SQL_C_DOUBLE, value);
}
inline Value CDate(DATE_STRUCT value) {
    return Fixed(SQL_C_TYPE_DATE, value);
}
inline Value CTime(TIME_STRUCT value) {
    return Fixed(SQL_C_TYPE_TIME, value);
}
inline Value CTimestamp(TIMESTAMP_STRUCT value) {
    return Fixed(SQL_C_TYPE_TIMESTAMP, value);
}
inline Value CNumeric(long long value, SQLSCHAR scale, SQLCHAR precision = 19, SQLCHAR ninthByte = 0) {
    SQL_NUMERIC_STRUCT numeric{precision, scale, value >= 0, {}};
    Vantorell::Store(numeric.val, value < 0 ? 0ULL - value : value);
    numeric.val[8] = ninthByte;
    return Fixed(SQL_C_NUMERIC, numeric);
}
inline Value CChar(std::string text) {
    return {SQL_C_CHAR, std::move(text)};
}
inline Value CBinary(std::string bytes) {
    return {SQL_C_BINARY, std::move(bytes)};
}
template <class Char>
Value CWide(const Char* text) {
    const std::size_t size = std::char_traits<Char>::length(text) * sizeof(Char);
    return {SQL_C_WCHAR, std::string(reinterpret_cast<const char*>(text), size)};
}

inline Value WithLength(int lengthOrIndicator, Value value) {
    value.length = lengthOrIndicator;
    return value;
}
inline Value Terminated(Value value) {
    value.bytes.append(value.cType == SQL_C_WCHAR ? sizeof(wchar_t) : 1, '\0');
    return WithLength(SQL_NTS, value);
}

struct Outcome {
    Outcome(Vantorell::ErrorNumber refusal) : code(refusal) {}
    Outcome(const Raw& item, Vantorell::ErrorNumber result = Vantorell::kOk)
        : code(result), bytes(item.bytes) {}
    Outcome(Vantorell::Bytes list, Vantorell::ErrorNumber result)
        : code(result), bytes(Vantorell::AsText(list)) {}

    bool operator==(const Outcome&) const = default;
    friend void PrintTo(const Outcome& outcome, std::ostream* out) {
        *out << "code " << outcome.code << ", bytes " << ToHex(outcome.bytes);
    }

    Vantorell::ErrorNumber code;
    std::string bytes;
};

inline Raw Exactly(std::string_view hex) {
    return {Hex(hex)};
}
inline Outcome Cut(const Raw& item) {
    return {item, Vantorell::kTruncated};
}

struct Case {
    Value value;
    short sqlType;
    Outcome expected;
};

// A text, and what it should come to as SQL_C_CHAR and as SQL_C_WCHAR.
struct TextCase {
    std::string text;
    short sqlType;
    Outcome expected;
    Outcome wideExpected = expected;

    Case Narrow() const { return {CChar(text), sqlType, expected}; }
    Case Wide() const { return {CWide(ToWide(text).c_str()), sqlType, wideExpected}; }
};

// `encode` is given each case's value, and `parameter` with that case's two types.
template <class Encode>
void ExpectCases(std::initializer_list<Case> cases, Vantorell::Parameter& parameter, Encode encode) {
    for (const Case& each : cases) {
        parameter.cType = each.value.cType;
        parameter.sqlTypes = {each.sqlType};
        EXPECT_EQ(encode(each.value), each.expected) << "case " << &each - cases.begin() + 1;
    }
}

inline std::string LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[sizeof "YYYY-MM-DD"];
    return {text, std::strftime(text, sizeof text, "%F", localtime_r(&now, &local))};
}

}  // namespace support
