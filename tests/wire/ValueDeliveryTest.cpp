// Every kind of item into every C type.
#include "ValueDelivery.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <tuple>

#include "runtime/Init.h"
#include "support/Process.h"

namespace Vantorell::delivery {
namespace {

using namespace std::string_literals;

const std::string kNul(1, '\0');

struct ValueCase {
    std::string item;
    short type;  // the C type or the SQL type, whichever the test varies
    std::string expected;
};

struct TextCase {
    std::string item;
    short sqlType;
    short scale;
    long capacity;
    std::string expected;
};

class TextDelivery : public ValueDelivery {
protected:
    void ExpectInBothWidths(std::initializer_list<TextCase> cases) {
        for (const auto& [item, sqlType, scale, capacity, expected] : cases) {
            column.decimalDigits = scale;
            for (const short cType : {SQL_C_CHAR, SQL_C_WCHAR})
                EXPECT_EQ(Read(item, sqlType, cType, capacity), expected)
                    << testing::PrintToString(item) << " as C type " << cType;
        }
    }
};

std::string TodayAt(const char* time) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char date[16];
    return std::string(date, std::strftime(date, sizeof date, "%F ", localtime_r(&now, &local))) + time;
}

TEST_F(ValueDelivery, NullClearsTheStartOfTheTargetWhereThereIsOne) {
    const struct {
        short cType;
        long capacity;
        std::size_t cleared;
    } cases[] = {{SQL_C_LONG, 0, 1},  {SQL_C_NUMERIC, 0, 10}, {SQL_C_CHAR, 4, 1},   {SQL_C_CHAR, 0, 0},
                 {SQL_C_WCHAR, 8, 4}, {SQL_C_WCHAR, 3, 0},    {SQL_C_BINARY, -1, 0}};
    for (const std::string& item : {"\1"s, Text(""), Utf16(""), std::string(7, '\0')}) {
        for (const auto& [cType, capacity, cleared] : cases) {
            const auto [result, len, buffer] = Deliver(item, SQL_VARCHAR, cType, capacity);
            EXPECT_EQ(result, kOk);
            EXPECT_EQ(len, SQL_NULL_DATA);
            EXPECT_EQ(buffer, std::string(cleared, '\0') + std::string(buffer.size() - cleared, kUntouched));
        }
    }
}

TEST_F(ValueDelivery, WhatCannotBeReadIsAnError) {
    EXPECT_EQ(Read(Int(1), SQL_INTEGER, SQL_C_UBIGINT), "(7006)");
    EXPECT_EQ(Read(Int(1), SQL_INTEGER, SQL_C_GUID), "(7006)");
    const std::string unknown = Item(ItemType{3}, "1");
    EXPECT_EQ(Read(unknown, SQL_INTEGER, SQL_C_CHAR), "(-1)");
    for (const short cType : {SQL_C_LONG, SQL_C_DOUBLE, SQL_C_NUMERIC})
        EXPECT_EQ(Read(unknown, SQL_INTEGER, cType), "(22005)");
    EXPECT_EQ(Read(Item(ITEM_UNICODE, "abc"), SQL_VARCHAR, SQL_C_WCHAR), "(22005)");
    for (const std::string& item : {"\5\1ab"s, Item(ITEM_INT_POS, "123456789"), Item(ITEM_DECIMAL_POS, "")})
        EXPECT_THROW(Read(item, SQL_INTEGER, SQL_C_LONG), MalformedData);
}

// Eight bytes are not extended by the sign of the type, and so may contradict it.
TEST_F(ValueDelivery, ANumberOfTheWrongSignIsMalformedWhereverItGoes) {
    const std::string allOnes(sizeof(long long), '\xFF');
    const std::string items[] = {Item(ITEM_DECIMAL_POS, '\0' + allOnes),
                                 Item(ITEM_DECIMAL_POS, "\xFE" + BytesOf(LLONG_MIN)),
                                 Item(ITEM_DECIMAL_NEG, "\xFE" + BytesOf(1LL)),
                                 Item(ITEM_INT_NEG, BytesOf(1LL)), Item(ITEM_INT_NEG, BytesOf(0LL))};
    const std::pair<short, short> uses[] = {{SQL_VARCHAR, SQL_C_LONG},
                                            {SQL_VARCHAR, SQL_C_SBIGINT},
                                            {SQL_VARCHAR, SQL_C_UTINYINT},
                                            {SQL_VARCHAR, SQL_C_BIT},
                                            {SQL_VARCHAR, SQL_C_DOUBLE},
                                            {SQL_VARCHAR, SQL_C_FLOAT},
                                            {SQL_VARCHAR, SQL_C_NUMERIC},
                                            {SQL_VARCHAR, kCServerDecimal},
                                            {SQL_VARCHAR, SQL_C_CHAR},
                                            {SQL_VARCHAR, SQL_C_WCHAR},
                                            {SQL_INTEGER, SQL_C_CHAR},
                                            {SQL_DOUBLE, SQL_C_WCHAR},
                                            {SQL_DECIMAL, SQL_C_CHAR},
                                            {SQL_DOUBLE, SQL_C_BINARY},
                                            {kSqlHorologDate, SQL_C_TYPE_DATE},
                                            {kSqlHorologTime, SQL_C_CHAR},
                                            {kSqlPosixTimestamp, SQL_C_TYPE_TIMESTAMP}};
    for (const std::string& item : items) {
        for (const auto& [sqlType, cType] : uses)
            EXPECT_THROW(Read(item, sqlType, cType), MalformedData)
                << testing::PrintToString(item) << " as C type " << cType << " from SQL type " << sqlType;
        reply.SetBody(AsBytes(item));
        short number = 0;
        EXPECT_THROW(reply.GetMetaData(number), MalformedData);
    }
    // The sign that all eight bytes give agrees with these.
    EXPECT_EQ(Read(Item(ITEM_DECIMAL_POS, "\xFE" + BytesOf(LLONG_MAX)), SQL_VARCHAR, SQL_C_CHAR),
              "92233720368547758.07");
    EXPECT_EQ(Read(Item(ITEM_INT_NEG, BytesOf(LLONG_MIN)), SQL_VARCHAR, SQL_C_SBIGINT),
              "-9223372036854775808");
}

TEST_F(ValueDelivery, EachIntegerTypeTakesItsRangeFromEveryKindOfItem) {
    const struct {
        short cType;
        long long lowest, highest;
    } types[] = {{SQL_C_TINYINT, -128, 127},     {SQL_C_STINYINT, -128, 127},     {SQL_C_UTINYINT, 0, 255},
                 {SQL_C_SHORT, -32768, 32767},   {SQL_C_SSHORT, -32768, 32767},   {SQL_C_USHORT, 0, 65535},
                 {SQL_C_LONG, INT_MIN, INT_MAX}, {SQL_C_SLONG, INT_MIN, INT_MAX}, {SQL_C_ULONG, 0, UINT_MAX}};
    for (const auto& [cType, lowest, highest] : types) {
        for (const long long value : {lowest - 1, lowest, 0LL, highest, highest + 1}) {
            const std::string text = std::to_string(value);
            for (const std::string& item :
                 {Int(value), Decimal(value * 10, -1), Double(static_cast<double>(value)), Text(text),
                  Text(text + "e0"), Utf16(text)})
                EXPECT_EQ(Read(item, SQL_VARCHAR, cType),
                          value < lowest || value > highest ? "(22003)" : text);
        }
    }
}

TEST_F(ValueDelivery, Numbers) {
    const ValueCase cases[] = {
        {Decimal(-127, -1), SQL_C_LONG, "-12 (1004)"},
        {Decimal(1275, -1), SQL_C_TINYINT, "(22003)"},
        {Decimal(-5, -1), SQL_C_ULONG, "(22003)"},
        {Decimal(90071992547409930, -1), SQL_C_SBIGINT, "9007199254740993"},
        {Decimal(1, 19), SQL_C_SBIGINT, "(22003)"},
        {Decimal(1, -128), SQL_C_SBIGINT, "0 (1004)"},
        {Int(LLONG_MIN), SQL_C_SBIGINT, "-9223372036854775808"},
        {Item(ITEM_INT_POS, BytesOf(ULLONG_MAX)), SQL_C_SBIGINT, "(22003)"},
        {Double(0x1p63), SQL_C_SBIGINT, "9223372036854775807"},
        {Double(0x1p64), SQL_C_SBIGINT, "(22003)"},
        {Double(NAN), SQL_C_LONG, "(22003)"},
        {Text(" +12\0"s), SQL_C_SHORT, "12"},
        {Text("12.00"), SQL_C_SHORT, "12"},
        {Text("127.50"), SQL_C_TINYINT, "127 (1004)"},
        {Text("-.5"), SQL_C_ULONG, "0 (1004)"},
        {Text("1e3"), SQL_C_SHORT, "1000"},
        {Text("1.5E0"), SQL_C_SHORT, "1 (1004)"},
        {Text("1e-400"), SQL_C_LONG, "(22003)"},
        {Text("1e99999999999999999999"), SQL_C_SBIGINT, "(22003)"},
        {Text("9223372036854775807"), SQL_C_SBIGINT, "9223372036854775807"},
        {Text("9223372036854775808"), SQL_C_SBIGINT, "(22003)"},
        {Text(std::string(2000, '0') + "5"), SQL_C_LONG, "5"},
        {Text("12abc"), SQL_C_LONG, "(22005)"},
        {Text("1e"), SQL_C_LONG, "(22005)"},
        {Text("inf"), SQL_C_LONG, "(22005)"},
        {Text(kNul), SQL_C_LONG, "(22005)"},
        {Utf16("\u0131"), SQL_C_LONG, "(22005)"},

        {Int(2), SQL_C_BIT, "1"},
        {Int(3), SQL_C_BIT, "(22003)"},
        {Decimal(5, -1), SQL_C_BIT, "0 (1004)"},

        {Decimal(1234, -2), SQL_C_DOUBLE, "12.34"},
        {Int(-7), SQL_C_FLOAT, "-7"},
        {Double(1e39), SQL_C_FLOAT, "(22003)"},
        {Double(-HUGE_VAL), SQL_C_FLOAT, "-inf"},
        {Utf16("+1.5e2"), SQL_C_DOUBLE, "150"},
        {Text("-1e400"), SQL_C_DOUBLE, "(22003)"},
        {Text("1e-400"), SQL_C_DOUBLE, "0"},
        {Text("5e-324"), SQL_C_DOUBLE, "5e-324"},
        {Text("1e39"), SQL_C_FLOAT, "(22003)"},
        {Text("16777217.000000000001"), SQL_C_FLOAT, "16777218"},  // by way of a double it would round down
        {Text("-0x1.8p1"), SQL_C_DOUBLE, "-3"},
        {Text("1.5 "), SQL_C_DOUBLE, "(22005)"},
        {Text("+-1"), SQL_C_DOUBLE, "(22005)"},
        {Text("1,5"), SQL_C_DOUBLE, "(22005)"},

        {Decimal(1234, -2), SQL_C_NUMERIC, "+1234 scale 2"},
        {Int(0), SQL_C_NUMERIC, "-0 scale 0"},
        {Int(LLONG_MIN), SQL_C_NUMERIC, "-9223372036854775808 scale 0"},
        {Decimal(15, -128), SQL_C_NUMERIC, "+1 scale 127 (1004)"},
        {Double(1.5), SQL_C_NUMERIC, "+1500000000000000000 scale 18"},
        {Double(1e300), SQL_C_NUMERIC, "(22003)"},
        {Double(NAN), SQL_C_NUMERIC, "(22003)"},
        {Utf16("-12.50"), SQL_C_NUMERIC, "-1250 scale 2"},
        {Text("0.11111111111111111111"), SQL_C_NUMERIC, "+1111111111111111111 scale 19 (1004)"},
        {Text("11111111111111111111"), SQL_C_NUMERIC, "(22003)"},
        {Text("1e300"), SQL_C_NUMERIC, "(22003)"},
        {Text("abc"), SQL_C_NUMERIC, "(22005)"},
    };
    for (const char* locale : {support::kUtf8Locale, support::kDecimalCommaLocale}) {
        const support::ScopedLocale scope(locale);
        for (const auto& [item, cType, expected] : cases)
            EXPECT_EQ(Read(item, SQL_VARCHAR, cType), expected) << testing::PrintToString(item);
    }
}

TEST_F(ValueDelivery, TheDecimalPointChosenAtStartUpCountsBesideTheServers) {
    const char* const point = std::exchange(Init::decimaldelimiter, ",");
    Init::deccharlen = 1;
    for (const std::string& item : {Text("1.5"), Text("1,5"), Utf16(" 1,5")}) {
        EXPECT_EQ(Read(item, SQL_VARCHAR, SQL_C_DOUBLE), "1.5");
        EXPECT_EQ(Read(item, SQL_VARCHAR, SQL_C_LONG), "1 (1004)");
    }
    EXPECT_EQ(Read(Text("1.000,5"), SQL_VARCHAR, SQL_C_DOUBLE), "(22005)");
    Init::decimaldelimiter = point;
    Init::deccharlen = 0;
}

TEST_F(ValueDelivery, TheServersOwnDecimal) {
    VNT_NUM_STRUCT number{};
    long len = 0;
    reply.SetBody(AsBytes(Decimal(-1234, -2)));
    EXPECT_EQ(reply.GetDescriptorValue(kCServerDecimal, &number, column, 0, len), kOk);
    EXPECT_EQ(std::tuple(number.mantissa, number.scale, len), std::tuple(-1234, 2, 16));
}

TEST_F(TextDelivery, Integers) {
    ExpectInBothWidths({
        {Int(1234), SQL_INTEGER, 0, 5, "1234"},
        {Int(1234), SQL_INTEGER, 0, 4, "(22003)"},
        {Int(7), SQL_INTEGER, 0, 1, "(22003)"},
        {Int(LLONG_MIN), SQL_VARCHAR, 0, kAmple, "-9223372036854775808"},
        {Decimal(-90071992547409937, -1), SQL_BIGINT, 0, kAmple, "-9007199254740993"},
        {Double(1e19), SQL_BIGINT, 0, kAmple, "(22003)"},
        {Utf16("42"), SQL_INTEGER, 0, kAmple, "42"},
        {Text("n/a"), SQL_INTEGER, 0, kAmple, "n/a"},
    });
    column.cType = SQL_C_CHAR;  // a bound buffer of one character takes one digit
    ExpectInBothWidths({{Int(7), SQL_INTEGER, 0, 1, "7"}, {Int(-7), SQL_INTEGER, 0, 1, "(22003)"}});
}

// An 8-bit buffer of no size asks for the length, a wide one too small for a character does not.
TEST_F(ValueDelivery, AWideBufferWithoutRoomForADigitHoldsNoNumber) {
    EXPECT_EQ(Read(Int(1234), SQL_INTEGER, SQL_C_CHAR, 0), " (1004 of 4)");
    const std::pair<std::string, short> cases[] = {
        {Int(7), SQL_INTEGER},   {Int(1234), SQL_VARCHAR}, {Decimal(15, -1), SQL_DECIMAL},
        {Double(2), SQL_DOUBLE}, {Text("7"), SQL_NUMERIC}, {Utf16("2.5"), SQL_DOUBLE}};
    column.cType = SQL_C_WCHAR;  // which lets a single digit fill one character
    for (const auto& [item, sqlType] : cases) {
        for (long bytes = 0; bytes < static_cast<long>(sizeof(wchar_t)); ++bytes) {
            const Outcome outcome = Deliver(item, sqlType, SQL_C_WCHAR, bytes);
            EXPECT_EQ(outcome.result, kOutOfRange) << testing::PrintToString(item) << " into " << bytes;
            EXPECT_EQ(outcome.buffer, std::string(static_cast<std::size_t>(bytes), kUntouched));
        }
    }
}

TEST_F(TextDelivery, Doubles) {
    ExpectInBothWidths({
        {Double(0), SQL_DOUBLE, 0, kAmple, "0"},
        {Double(100), SQL_DOUBLE, 0, kAmple, "100"},
        {Double(-2.25), SQL_VARCHAR, 0, kAmple, "-2.25"},
        {Double(0.03125), SQL_DOUBLE, 0, kAmple, ".03125"},
        {Decimal(1, -1), SQL_DOUBLE, 0, kAmple, ".10000000000000000556"},
        {Utf16("0.50"), SQL_DOUBLE, 0, kAmple, ".5"},
        {Double(HUGE_VAL), SQL_DOUBLE, 0, kAmple, "infinity"},
        {Double(-HUGE_VAL), SQL_DOUBLE, 0, kAmple, "-infinity"},
        {Double(NAN), SQL_DOUBLE, 0, kAmple, "Nan"},
    });
    EXPECT_EQ(Read(Double(100), SQL_DOUBLE, SQL_C_CHAR, 1), " (1004 of 3)");
    EXPECT_EQ(Read(Double(100), SQL_DOUBLE, SQL_C_WCHAR, 1), "(22003)");
}

// What would be longer than ODBC's display size of a DOUBLE, 24, is written with an exponent and the fewest
// digits that read back as the same number; the rest keeps its plain form.
TEST_F(TextDelivery, EveryDoubleFitsItsDisplaySize) {
    ExpectInBothWidths({
        {Double(1.5e300), SQL_DOUBLE, 0, 25, "1.5E+300"},
        {Double(1e-300), SQL_DOUBLE, 0, 25, "1E-300"},
        {Double(-DBL_MAX), SQL_DOUBLE, 0, 25, "-1.7976931348623157E+308"},
        {Double(-DBL_TRUE_MIN), SQL_DOUBLE, 0, 25, "-5E-324"},
        {Double(-2.2250738585072014e-308), SQL_DOUBLE, 0, 25, "-2.2250738585072014E-308"},
        {Double(1.5e23), SQL_DOUBLE, 0, 25, "150000000000000004190000"},
        {Double(-1.5e23), SQL_DOUBLE, 0, 25, "-1.5E+23"},
        {Double(1e24), SQL_DOUBLE, 0, 25, "999999999999999983220000"},
        {Double(1e25), SQL_DOUBLE, 0, 25, "1E+25"},
        {Double(0.000123), SQL_DOUBLE, 0, 25, ".00012300000000000000819"},
        {Double(1.2345e-10), SQL_REAL, 0, 25, "1.2345E-10"},
        {Double(-1e100), SQL_FLOAT, 0, 25, "-1E+100"},
        {Double(1.5e300), SQL_VARCHAR, 0, 25, "1.5E+300"},
        {Double(-DBL_MAX), SQL_DOUBLE, 0, 5, "-1.7 (1004 of 24)"},
        {Double(-DBL_TRUE_MIN), SQL_DOUBLE, 0, 2, "- (1004 of 7)"},
    });
}

// A REAL is a float: its text is the fewest digits that read back as the same float, and it fits the REAL's
// display size of 13, which is the buffer that a client sizes for it.
TEST_F(TextDelivery, EveryRealFitsItsDisplaySize) {
    const auto real = [](float value) { return Double(value); };
    ExpectInBothWidths({
        {real(0.1F), SQL_REAL, 0, 14, ".1"},
        {real(-0.1F), SQL_REAL, 0, 14, "-.1"},
        {real(1.0F / 3), SQL_REAL, 0, 14, ".33333334"},
        {real(123.25F), SQL_REAL, 0, 14, "123.25"},
        {real(1e-5F), SQL_REAL, 0, 14, ".00001"},
        {real(-1e-10F), SQL_REAL, 0, 14, "-.0000000001"},
        {real(16777216.0F), SQL_REAL, 0, 14, "16777216"},
        {real(FLT_MAX), SQL_REAL, 0, 14, "3.4028235E+38"},
        {real(-FLT_MAX), SQL_REAL, 0, 14, "-3.402823E+38"},
        {real(-FLT_MIN), SQL_REAL, 0, 14, "-1.175494E-38"},
        {real(FLT_TRUE_MIN), SQL_REAL, 0, 14, "1E-45"},
        {Double(1e300), SQL_REAL, 0, 25, "1E+300"},
        {Double(-1e-50), SQL_REAL, 0, 25, "-1E-50"},
        {real(FLT_MAX), SQL_REAL, 0, 4, "3.4 (1004 of 13)"},
    });
}

TEST_F(TextDelivery, DecimalsTakeTheColumnsScale) {
    ExpectInBothWidths({
        {Decimal(12345, -3), SQL_DECIMAL, 2, kAmple, "12.35"},
        {Decimal(12345, -3), SQL_DECIMAL, 5, kAmple, "12.34500"},
        {Decimal(-17, -1), SQL_DECIMAL, 0, kAmple, "-1"},
        {Decimal(-4, -3), SQL_DECIMAL, 2, kAmple, "0.00"},
        {Decimal(-5, -3), SQL_DECIMAL, 2, kAmple, "-0.01"},
        {Decimal(1996, -3), SQL_DECIMAL, 2, kAmple, "2.00"},
        {Decimal(-9999, -3), SQL_DECIMAL, 2, kAmple, "-10.00"},
        {Decimal(0, 3), SQL_DECIMAL, 1, kAmple, "0.0"},
        {Int(5), SQL_NUMERIC, 2, kAmple, "5.00"},
        {Double(0.1), SQL_NUMERIC, 2, kAmple, "0.10"},
        {Double(HUGE_VAL), SQL_NUMERIC, 2, kAmple, "(22003)"},
        {Decimal(12345, -3), SQL_VARCHAR, 2, kAmple, "12.345"},
        {Decimal(15, -1), SQL_LONGVARCHAR, 0, kAmple, "1.5"},
        {Decimal(LLONG_MIN, 127), SQL_VARCHAR, 0, kAmple, "-9223372036854775808" + std::string(127, '0')},
        {Decimal(1, -128), SQL_VARCHAR, 0, kAmple, "0." + std::string(127, '0') + "1"},

        {Decimal(12345, -3), SQL_DECIMAL, 2, 5, "12.3 (1004 of 5)"},
        {Decimal(12345, -3), SQL_DECIMAL, 2, 2, "(22003)"},
        {Decimal(9999, -3), SQL_DECIMAL, 2, 2, "(22003)"},
        {Decimal(12345, -3), SQL_DECIMAL, 2, 0, "(22003)"},
        {Int(1), SQL_DECIMAL, SHRT_MAX, 4, "1.0 (1004 of 32769)"},

        {Text("-.5"), SQL_NUMERIC, 2, kAmple, "-0.50"},
        {Utf16("7"), SQL_NUMERIC, 2, kAmple, "7.00"},
        {Text("1.005"), SQL_NUMERIC, 2, kAmple, "1.01"},
        {Text("+9.996"), SQL_NUMERIC, 2, kAmple, "+10.00"},
        {Text("1.75"), SQL_NUMERIC, 0, kAmple, "1.75"},
        {Text("1E5"), SQL_NUMERIC, 2, kAmple, "1E5"},
        {Text("12345"), SQL_NUMERIC, 2, 4, "123 (1004 of 8)"},
    });
}

TEST_F(TextDelivery, BinaryData) {
    ExpectInBothWidths({
        {Text("\x01\xAB"), SQL_VARBINARY, 0, 5, "01ab"},
        {Text("\x01\xAB"), SQL_BINARY, 0, 4, "01 (1004 of 4)"},
        {Text("\x01\xAB"), SQL_LONGVARBINARY, 0, 0, " (1004 of 4)"},
        {Int(0), SQL_VARBINARY, 0, 3, "00"},
        {Int(0), SQL_VARBINARY, 0, 2, " (1004 of 2)"},
        // One NUL byte is the empty value, as SQL_C_BINARY reads it.
        {Text(kNul), SQL_VARBINARY, 0, kAmple, ""},
    });
    EXPECT_EQ(Read(Text(kNul), SQL_VARBINARY, SQL_C_BINARY), "");
    EXPECT_EQ(Read(Text("a\0b"s), SQL_VARBINARY, SQL_C_BINARY, 3), "a\0b"s);
    EXPECT_EQ(Read(Text("abc"), SQL_VARBINARY, SQL_C_BINARY, 2), "ab (1004 of 3)");
    EXPECT_EQ(Read(Text("abc"), SQL_VARBINARY, SQL_C_BINARY, -1), " (1004 of 3)");
    EXPECT_EQ(Read(Int(0), SQL_INTEGER, SQL_C_BINARY), "0");
    EXPECT_EQ(Read(Decimal(15, -1), SQL_REAL, SQL_C_BINARY), BytesOf(1.5));
}

TEST_F(TextDelivery, TheEmptyTextTravelsAsANulOrAsABlank) {
    ExpectInBothWidths({{Text(kNul), SQL_VARCHAR, 0, 1, ""},
                        {Text(kNul), SQL_VARCHAR, 0, 0, ""},
                        {Text(" "), SQL_VARCHAR, 0, kAmple, " "}});
    server.blankMeansEmpty = true;
    ExpectInBothWidths({{Text(" "), SQL_VARCHAR, 0, kAmple, ""}, {Text("  "), SQL_VARCHAR, 0, kAmple, "  "}});
}

// The whole characters of `text` that leave room for a terminator in `capacity` bytes, and that terminator.
std::string FittingStart(std::wstring_view text, short cType, long capacity) {
    const auto encode = [cType](wchar_t c) {
        return cType == SQL_C_WCHAR ? BytesOf(c) : support::ToUtf8({&c, 1});
    };
    std::string start;
    for (const wchar_t c : text) {
        if (std::ssize(start + encode(c) + encode(0)) > capacity) break;
        start += encode(c);
    }
    return std::ssize(encode(0)) > capacity ? "" : start + encode(0);
}

TEST_F(ValueDelivery, TextIsCutBetweenCharactersAndMeasuredWhole) {
    constexpr int kWindows1252 = 10;
    const struct {
        std::string item;
        int table;
        std::wstring text;
    } cases[] = {
        {Text("plain ASCII, in bulk"), kLatin1Table, L"plain ASCII, in bulk"},
        {Text("abc"), kNoCodePage, L"abc"},
        {Text("a\0\xE9"s), kLatin1Table, L"a\0é"s},
        {Text("12345678\x80 2345678"), kWindows1252, L"12345678€ 2345678"},
        {Text("12345678\x80"), kWindows1252, L"12345678€"},
        {Utf16("😀aé€😀"), kLatin1Table, L"😀aé€😀"},
    };
    for (const auto& [item, table, text] : cases) {
        server.codePageTable = table;
        for (const short cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
            const std::string whole = FittingStart(text, cType, kAmple);
            for (long capacity = -1; capacity <= std::ssize(whole) + 1; ++capacity) {
                const auto [result, len, buffer] = Deliver(item, SQL_VARCHAR, cType, capacity);
                std::string expected = FittingStart(text, cType, capacity);
                const bool wasted = cType == SQL_C_CHAR && capacity > 1 && expected == kNul;
                EXPECT_EQ(result, expected == whole ? kOk : wasted ? kNotConvertible : kTruncated);
                EXPECT_EQ(len, std::ssize(whole) - (cType == SQL_C_WCHAR ? 4 : 1));
                expected.resize(buffer.size(), kUntouched);
                EXPECT_EQ(buffer, expected) << "C type " << cType << ", capacity " << capacity;
            }
        }
    }
}

TEST_F(TextDelivery, TextFollowsTheProcessLocale) {
    server.codePageTable = kNoCodePage;
    ExpectInBothWidths({{Text("é😀"), SQL_VARCHAR, 0, kAmple, "é😀"}});
    const support::ScopedLocale scope(support::kLatin1Locale);
    EXPECT_EQ(Read(Utf16("é😀"), SQL_VARCHAR, SQL_C_CHAR), "\xE9?");
}

TEST_F(TextDelivery, TheServersDatesAndTimes) {
    const long long halfPastEpoch = MakePosix(kPosixEpochDay, 0, 500'000);
    ExpectInBothWidths({
        {Int(58133), kSqlHorologDate, 0, 11, "2000-02-29"},
        {Text("47117"), kSqlHorologDate, 0, 10, "1970-01-0 (1004 of 10)"},
        {Text("2021-05-06"), kSqlHorologDate, 0, kAmple, "(22005)"},
        {Int(kLastDay + 1), kSqlHorologDate, 0, kAmple, "(22007)"},

        {Int(45296), kSqlHorologTime, 0, 8, "12:34:5 (1004 of 8)"},
        {Decimal(4529625, -2), kSqlHorologTime, 0, kAmple, "12:34:56.25"},
        {Text("5.5"), kSqlHorologTime, 0, kAmple, "00:00:05.5"},
        {Double(1.0078125), kSqlHorologTime, 0, kAmple, "00:00:01.007812"},
        {Double(1.0234375), kSqlHorologTime, 0, kAmple, "00:00:01.023438"},
        {Double(59.9999999), kSqlHorologTime, 0, kAmple, "00:01:00"},
        {Double(86399.9999999), kSqlHorologTime, 0, kAmple, "23:59:59.999999"},
        {Int(90000), kSqlHorologTime, 0, kAmple, "25:00:00"},
        {Int(360000), kSqlHorologTime, 0, kAmple, "100:00:00"},
        {Int(-1), kSqlHorologTime, 0, kAmple, "(22007)"},
        {Double(NAN), kSqlHorologTime, 0, kAmple, "(22007)"},
        {Double(1e30), kSqlHorologTime, 0, kAmple, "(22007)"},

        {Int(halfPastEpoch), kSqlPosixTimestamp, 0, kAmple, "1970-01-01 00:00:00.5"},
        {Int(halfPastEpoch), kSqlPosixTimestamp, 0, 0, " (1004 of 21)"},
        {Int(LLONG_MAX), kSqlPosixTimestamp, 0, kAmple, "(22007)"},
    });
}

const long long kPosixValue = GetPosixFromDate(TIMESTAMP_STRUCT{1969, 12, 31, 12, 34, 56, 789'000'000});

TEST_F(ValueDelivery, DateStructures) {
    const ValueCase cases[] = {
        {Int(0), kSqlHorologDate, "1840-12-31"},
        {Text("47117"), kSqlHorologDate, "1970-01-01"},
        {Text("2021-05-06 12:00"), kSqlHorologDate, "2021-05-06"},
        {Text("0000-00-00"), kSqlHorologDate, "0000-00-00"},
        {Text("2021-02/28"), kSqlHorologDate, "(22007)"},
        {Int(kFirstDay - 1), kSqlHorologDate, "(22007)"},
        {Int(kPosixValue), kSqlPosixTimestamp, "1969-12-31"},
        {Text("2020-02-29"), SQL_TYPE_DATE, "2020-02-29"},
        {Text("2021-05-06 00:00:00"), SQL_WVARCHAR, "2021-05-06"},
        {Text("2021-05-06 12:00:00"), SQL_TIMESTAMP, "2021-05-06 (1004)"},
        {Text("2021-05-06 "), SQL_VARCHAR, "(22007)"},
        {Text("2021-05-06 12"), SQL_VARCHAR, "(22007)"},
        {Text("2021-05-06"), SQL_TYPE_TIME, "(-1)"},
        {Int(1), SQL_TYPE_DATE, "(22007)"},
    };
    for (const auto& [item, sqlType, expected] : cases)
        for (const short cType : {SQL_C_DATE, SQL_C_TYPE_DATE})
            EXPECT_EQ(Read(item, sqlType, cType), expected) << testing::PrintToString(item);
}

TEST_F(ValueDelivery, TimeStructures) {
    const ValueCase cases[] = {
        {Text("45000"), kSqlHorologTime, "12:30:00"},
        {Decimal(450005, -1), kSqlHorologTime, "12:30:00 (1004)"},
        {Text("45000.500000000"), kSqlHorologTime, "12:30:00"},
        {Text("12:30:00.5"), kSqlHorologTime, "12:30:00"},
        {Text("25:00:00"), kSqlHorologTime, "25:00:00"},
        {Text("12:30 pm"), kSqlHorologTime, "(22007)"},
        {Int(-1), kSqlHorologTime, "(22007)"},
        {Int(kPosixValue), kSqlPosixTimestamp, "12:34:56"},
        {Text("12:34:56"), SQL_VARCHAR, "12:34:56"},
        {Text("2021-05-06 12:34:56"), SQL_VARCHAR, "12:34:56"},
        {Text("12:34:56.12345678901"), SQL_TYPE_TIME, "12:34:56"},
        {Text("12:34:56"), SQL_TYPE_TIMESTAMP, "(22007)"},
        {Text("24:00:00"), SQL_TIME, "(22007)"},
        {Text("12:34:56"), SQL_TYPE_DATE, "(-1)"},
    };
    for (const auto& [item, sqlType, expected] : cases)
        for (const short cType : {SQL_C_TIME, SQL_C_TYPE_TIME})
            EXPECT_EQ(Read(item, sqlType, cType), expected) << testing::PrintToString(item);
}

TEST_F(ValueDelivery, TimestampStructures) {
    const ValueCase cases[] = {
        {Int(kPosixValue), kSqlPosixTimestamp, "1969-12-31 12:34:56.789"},
        {Text(std::to_string(kPosixValue)), kSqlPosixTimestamp, "1969-12-31 12:34:56.789"},
        {Text("2021-05-06 12:34:56.123456"), kSqlPosixTimestamp, "2021-05-06 12:34:56.123456"},
        {Int(1), kSqlHorologDate, "1841-01-01 00:00:00"},
        {Decimal(45296000001, -6), kSqlHorologTime, TodayAt("12:34:56.000001")},
        {Double(1.0234375), kSqlHorologTime, TodayAt("00:00:01.023437")},
        {Text("2021-05-06 12:34:56.5"), SQL_TYPE_TIMESTAMP, "2021-05-06 12:34:56.5"},
        {Text("2021-05-06"), SQL_TYPE_TIMESTAMP, "(22007)"},
        {Text("2021-05-06 12:34:56"), SQL_DATE, "2021-05-06 00:00:00"},
        {Text("12:34:56.5"), SQL_TYPE_TIME, TodayAt("12:34:56")},
        {Text("12:34:56"), SQL_CHAR, TodayAt("12:34:56")},
        {Text("2021-05-06"), SQL_CHAR, "2021-05-06 00:00:00"},
        {Text("2021-05-06 12:34:56"), SQL_INTEGER, "(-1)"},
    };
    for (const auto& [item, sqlType, expected] : cases)
        for (const short cType : {SQL_C_TIMESTAMP, SQL_C_TYPE_TIMESTAMP})
            EXPECT_EQ(Read(item, sqlType, cType), expected) << testing::PrintToString(item);
}

TEST_F(ValueDelivery, MetadataIsReadItemByItem) {
    constexpr int kWindows1251 = 0;
    // A server's 8-bit text is read as its rows are, from either kind of server: in the code page of its
    // locale, or in the application's locale under PassThru.
    const std::tuple<bool, int, const wchar_t*, const wchar_t*> servers[] = {
        {true, kLatin1Table, L"é", L"Ã©"}, {true, kWindows1251, L"й", L"Г©"},
        {true, kNoCodePage, L"?", L"é"},   {false, kWindows1251, L"й", L"Г©"},
        {false, kNoCodePage, L"?", L"é"},
    };
    std::wstring name;
    for (const auto& [unicode, table, first, second] : servers) {
        server.unicodeFlag = unicode;
        server.codePageTable = table;
        reply.SetBody(AsBytes(Text("\xE9") + Text("\xC3\xA9")));
        for (const wchar_t* expected : {first, second}) {
            reply.GetMetaData(name);
            EXPECT_EQ(name, expected) << unicode << " " << table;
        }
    }

    reply.SetBody(AsBytes(Utf16("😀") + Int(5) + Int(0x1FFFF) + Text("a\0b"s)));
    for (int item = 0; item < 2; ++item) {
        reply.GetMetaData(name);
        EXPECT_EQ(name, L"😀");
    }
    short number = 0;
    reply.GetMetaData(number);
    EXPECT_EQ(number, -1);
    std::string bytes;
    reply.GetString(bytes);
    EXPECT_EQ(bytes, "a\0b"s);
}

// A row that is read again begins at item 1, and the cursor counts on from there.
TEST_F(ValueDelivery, AResetRowIsCountedFromItsFirstItem) {
    reply.SetBody(AsBytes(Int(1) + Int(2) + Int(3) + Int(4)));
    ASSERT_TRUE(reply.MoveTo(2));
    reply.SaveCurrentRowPosition();
    ASSERT_TRUE(reply.MoveTo(4));
    reply.ResetRow();
    EXPECT_EQ(reply.itemIndex, 1);
    EXPECT_EQ(reply.GetLong(), 2);
    ASSERT_TRUE(reply.MoveTo(3));
    EXPECT_EQ(reply.GetLong(), 4);
}

}  // namespace
}  // namespace Vantorell::delivery
