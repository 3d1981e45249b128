// Delivers one item as an application's value, and describes the outcome in a line that a table can hold.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "conv/Calendar.h"
#include "support/Text.h"
#include "wire/ServerMessage.h"

namespace Vantorell::delivery {

template <class T>
std::string BytesOf(const T& value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

inline std::string Item(ItemType type, std::string_view data) {
    ByteBuffer list;
    data.copy(reinterpret_cast<char*>(AppendItem(list, data.size(), type)), data.size());
    return std::string(AsText(list.View()));
}

inline std::string FewestBytes(long long value) {
    std::string bytes = BytesOf(value);
    return bytes.erase(bytes.find_last_not_of(value < 0 ? '\xFF' : '\0') + 1);
}

inline std::string Int(long long value) {
    return Item(value < 0 ? ITEM_INT_NEG : ITEM_INT_POS, FewestBytes(value));
}

inline std::string Decimal(long long mantissa, int exponent) {
    return Item(mantissa < 0 ? ITEM_DECIMAL_NEG : ITEM_DECIMAL_POS,
                static_cast<char>(exponent) + FewestBytes(mantissa));
}

inline std::string Double(double value) {
    return Item(ITEM_IEEE_FLOAT, BytesOf(value));
}

inline std::string Text(std::string_view bytes) {
    return Item(ITEM_STRING8, bytes);
}

inline std::string Utf16(std::string_view utf8) {
    const std::u16string units = support::ToUtf16(utf8);
    return Item(ITEM_UNICODE, {reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t)});
}

inline constexpr char kUntouched = '~';
inline constexpr long kAmple = 2048;

struct Outcome {
    ErrorNumber result;
    long len;
    std::string buffer;
};

class ValueDelivery : public testing::Test, private Link {
protected:
    // The target lies at an odd address with nothing after it, so that the sanitizers see a careless write.
    Outcome Deliver(std::string_view item, short sqlType, short cType, long capacity) {
        column.sqlTypes = {sqlType, 0, 0};
        reply.SetBody(AsBytes(item));
        const long size = IsVariableLength(cType) ? std::max(capacity, 0L) : FixedLength(cType);
        std::vector<char> block(static_cast<std::size_t>(1 + size), kUntouched);
        long len = 0;
        const ErrorNumber result =
            reply.GetDescriptorValue(cType, size == 0 ? nullptr : block.data() + 1, column, capacity, len);
        return {result, len, {block.begin() + 1, block.end()}};
    }

    // "value", "value (1004)" or "(22003)". Cut text also tells the whole length: "val (1004 of 5)". For both
    // widths of text `capacity` and that length count characters.
    std::string Read(std::string_view item, short sqlType, short cType, long capacity = kAmple) {
        const long width = cType == SQL_C_WCHAR ? sizeof(wchar_t) : 1;
        const auto [result, len, buffer] = Deliver(item, sqlType, cType, capacity * width);
        const std::string code = "(" + std::to_string(result);
        if (!IsDelivered(result)) {
            EXPECT_EQ(buffer, std::string(buffer.size(), kUntouched));
            return code + ")";
        }
        if (!IsVariableLength(cType)) {
            EXPECT_EQ(len, FixedLength(cType));
            return Show(cType, buffer.data()) + (result == kOk ? "" : " " + code + ")");
        }
        const std::string text = ShowText(cType, buffer, result == kOk ? len : -1);
        return result == kOk ? text : text + " " + code + " of " + std::to_string(len / width) + ")";
    }

    ServerTraits server;
    Column column;
    ServerMessage reply{*this, server};

private:
    CommDevice& Device() override { throw std::logic_error("no device"); }
    ErrorNumber LinkFailed(int) override { return kLinkFailure; }
    ErrorNumber CheckReadAhead() override { return kOk; }

    // `len` is negative for a value that was cut.
    static std::string ShowText(short cType, const std::string& buffer, long len) {
        if (cType == SQL_C_BINARY) return buffer.substr(0, static_cast<std::size_t>(len));
        const std::size_t width = cType == SQL_C_WCHAR ? sizeof(wchar_t) : 1;
        std::wstring wide;
        std::size_t end = 0;
        for (; end < buffer.size() && buffer.compare(end, width, std::string(width, '\0')) != 0; end += width)
            if (width != 1) wide += Load<wchar_t>(&buffer[end]);
        EXPECT_TRUE(len < 0 || static_cast<std::size_t>(len) == end) << len;
        return width == 1 ? buffer.substr(0, end) : support::ToUtf8(wide);
    }

    static std::string Show(short cType, const char* value) {
        char text[64];
        switch (cType) {
            case SQL_C_BIT:
            case SQL_C_UTINYINT: return std::to_string(Load<SQLCHAR>(value));
            case SQL_C_TINYINT:
            case SQL_C_STINYINT: return std::to_string(Load<SQLSCHAR>(value));
            case SQL_C_USHORT: return std::to_string(Load<SQLUSMALLINT>(value));
            case SQL_C_SHORT:
            case SQL_C_SSHORT: return std::to_string(Load<SQLSMALLINT>(value));
            case SQL_C_ULONG: return std::to_string(Load<SQLUINTEGER>(value));
            case SQL_C_LONG:
            case SQL_C_SLONG: return std::to_string(Load<SQLINTEGER>(value));
            case SQL_C_SBIGINT: return std::to_string(Load<SQLBIGINT>(value));
            case SQL_C_FLOAT: return {text, std::to_chars(text, std::end(text), Load<float>(value)).ptr};
            case SQL_C_DOUBLE: return {text, std::to_chars(text, std::end(text), Load<double>(value)).ptr};
            case SQL_C_NUMERIC: {
                const auto number = Load<SQL_NUMERIC_STRUCT>(value);
                EXPECT_EQ(number.precision, 19);
                EXPECT_EQ(Load<std::uint64_t>(number.val + 8), 0U);
                return (number.sign ? "+" : "-") + std::to_string(Load<std::uint64_t>(number.val)) +
                       " scale " + std::to_string(number.scale);
            }
            case SQL_C_DATE:
            case SQL_C_TYPE_DATE: return {text, WriteDate(text, Load<DATE_STRUCT>(value))};
            case SQL_C_TIME:
            case SQL_C_TYPE_TIME: return {text, WriteTime(text, Load<TIME_STRUCT>(value))};
            default: return {text, WriteTimestamp(text, Load<TIMESTAMP_STRUCT>(value))};
        }
    }
};

}  // namespace Vantorell::delivery
