#include "conv/Writer.h"

#include <climits>
#include <cmath>
#include <cstddef>

#include "conv/DateText.h"
#include "conv/ParameterCases.h"
#include "runtime/Convchar.h"

namespace {

using namespace Vantorell;
using namespace support;
using namespace std::string_literals;

constexpr ErrorNumber kRefused = kValidationFailed;

class WriterTest : public testing::Test {
protected:
    WriterTest() {
        parameter.descriptorName = L"T.C";
        server.unicodeFlag = true;
    }

    Outcome Write(const Value& value) {
        writer.Clear();
        const ErrorNumber code = writer.SetSQL(Writer::ConversionFor(parameter), value.Misaligned(),
                                               value.length, parameter, 1, 1);
        return {writer.View(), code};
    }

    Outcome WriteLiteral(std::wstring text) {
        writer.Clear();
        parameter.literalText = std::move(text);
        const ErrorNumber code = writer.SetSQL(parameter);
        return {writer.View(), code};
    }

    void Expect(std::initializer_list<Case> cases) {
        ExpectCases(cases, parameter, [&](const Value& value) { return Write(value); });
    }

    void SetBounds(DBparam lowest, DBparam highest) {
        parameter.minValue = std::make_unique<DBparam>(std::move(lowest));
        parameter.maxValue = std::make_unique<DBparam>(std::move(highest));
    }

    // A column's truncation setting is also the zone of its today.
    std::string TodayText() const {
        char text[kDateTextLength];
        return {text, WriteDate(text, FillUpCurrentDate(parameter.truncateFlag))};
    }

    ServerTraits server;
    Parameter parameter;
    Writer writer{server};
};

TEST_F(WriterTest, IntegersOfEitherWidth) {
    for (const auto make :
         {+[](int value) { return CInt(value); }, +[](int value) { return CBigint(value); }}) {
        Expect({
            {make(-1), SQL_TINYINT, Exactly("02 05")},
            {make(128), SQL_TINYINT, kRefused},
            {make(-32768), SQL_SMALLINT, Integer(-32768)},
            {make(32768), SQL_SMALLINT, kRefused},
            {make(1), SQL_BIT, Integer(1)},
            {make(2), SQL_BIT, kRefused},
            {make(7), SQL_BIGINT, Integer(7)},
            {make(7), SQL_FLOAT, Double(7)},
            {make(700), SQL_NUMERIC, Integer(700)},
            {make(-70), SQL_VARBINARY, String8("-70")},
            {make(2980013), kDayColumn, Integer(2980013)},
            {make(2980014), kDayColumn, kRefused},
            {make(86399), kSecondsColumn, Integer(86399)},
            {make(86400), kSecondsColumn, kRefused},
            {make(1), kPosixColumn, Integer(kPosixOfDay1)},
            {make(0), SQL_TYPE_TIMESTAMP, String8("1840-12-31 00:00:00")},
            {make(-1), SQL_TYPE_TIMESTAMP, kRefused},
            {make(2980014), kPosixColumn, kRefused},
        });
    }
    Expect({
        {CInt(1), SQL_DECIMAL, kRefused},
        {CBigint(1), SQL_DECIMAL, kGeneralError},
        {Fixed(SQL_C_ULONG, -1), SQL_INTEGER, kRefused},
        {Fixed(SQL_C_ULONG, -1), SQL_BIGINT, Integer(0xFFFF'FFFF)},
        {Fixed(SQL_C_USHORT, SQLUSMALLINT{0xFFFF}), SQL_SMALLINT, kRefused},
        {Fixed(SQL_C_STINYINT, SQLSCHAR{-128}), SQL_TINYINT, Integer(-128)},
        {CBigint(1LL << 31), SQL_INTEGER, kRefused},
        {Fixed(SQL_C_BIT, '\1'), SQL_SMALLINT, Integer(1)},
        {CBigint(LLONG_MIN), SQL_VARCHAR, String8("-9223372036854775808")},
        {CBigint(kPosixOfJanuary5 + 500), SQL_TIMESTAMP, String8("2024-01-05 00:00:00.0005")},
        {CBigint(kPosixOfLastSecondOf1969), kPosixColumn, Integer(kPosixOfLastSecondOf1969)},
        {CBigint(kPosixOfJanuary5 - kPosixOf1970), kPosixColumn, kRefused},
        {CBigint(kInvalidPosix), kPosixColumn, kRefused},
        {Fixed(SQL_C_BIT, '\1'), SQL_BINARY, kNotConvertible},
        {Fixed(SQL_C_UBIGINT, 1LL), SQL_BIGINT, kGeneralError},
        {WithLength(SQL_NULL_DATA, CInt(1)), SQL_INTEGER, Undefined},
    });
}

TEST_F(WriterTest, Doubles) {
    Expect({
        {Fixed(SQL_C_FLOAT, 1.5F), SQL_DOUBLE, Double(1.5)},
        {Fixed(SQL_C_FLOAT, -2.5F), SQL_SMALLINT, Integer(-2)},
        {CDouble(1e300), SQL_FLOAT, Double(1e300)},
        {CDouble(1.5), SQL_NUMERIC, Decimal(1'500'000'000'000'000'000, -18)},
        {CDouble(1e300), SQL_NUMERIC, kRefused},
        {CDouble(NAN), SQL_NUMERIC, kRefused},
        {CDouble(0x1p63), SQL_BIGINT, Integer(LLONG_MAX)},
        {CDouble(1e19), SQL_BIGINT, kRefused},
        {CDouble(-127.9), SQL_TINYINT, Integer(-127)},
        {CDouble(NAN), SQL_INTEGER, kRefused},
        {CDouble(0.5), SQL_BIT, kRefused},
        {CDouble(-0.25), SQL_VARCHAR, String8("-.25")},
        {CDouble(5.9), kDayColumn, Integer(5)},
        {CDouble(0x1p32), kDayColumn, kRefused},
        {CDouble(86399.5), kSecondsColumn, Double(86399.5)},
        {CDouble(86400), kSecondsColumn, kRefused},
        {CDouble(1), kPosixColumn, Integer(kPosixOfDay1)},
        {CDouble(1.5), kPosixColumn, kGeneralError},
        {CDouble(INFINITY), kPosixColumn, kRefused},
    });
    server.compactDoubles = true;
    Expect({{CDouble(-0.0), SQL_DOUBLE, Exactly("03 08 80")}});
}

TEST_F(WriterTest, NumericStructures) {
    // Only 0 means negative, whatever else an application leaves in the sign.
    const auto signed1249 = [](SQLCHAR sign) {
        Value value = CNumeric(1249, 3);
        value.bytes[offsetof(SQL_NUMERIC_STRUCT, sign)] = static_cast<char>(sign);
        return value;
    };
    parameter.decimalDigits = 1;
    Expect({
        {signed1249(0), SQL_NUMERIC, Decimal(-12, -1)},
        {signed1249(2), SQL_NUMERIC, Decimal(12, -1)},
        {signed1249(0xFF), SQL_BIGINT, Integer(1)},
        {CNumeric(1249, 3), SQL_NUMERIC, Decimal(12, -1)},
        {CNumeric(-1250, 3), SQL_NUMERIC, Decimal(-13, -1)},
        {CNumeric(LLONG_MAX, 100), SQL_NUMERIC, Integer(0)},
        {CNumeric(25, 0), SQL_REAL, Integer(25)},
        {CNumeric(-25, 1), SQL_DOUBLE, Double(-2.5)},
        {CNumeric(-29, 1), SQL_BIGINT, Integer(-2)},
        {CNumeric(19, 1), SQL_BIT, Integer(1)},
        {CNumeric(2, 0), SQL_BIT, kRefused},
        {CNumeric(1LL << 32, 0), SQL_INTEGER, kRefused},
        {CNumeric(-25, 2), SQL_VARCHAR, String8("-0.25")},
        {CNumeric(25, -2), SQL_VARCHAR, String8("2500")},
        {CNumeric(25, -2), SQL_NUMERIC, kRefused},
        {CNumeric(25, 0, 0), SQL_NUMERIC, kRefused},
        {CNumeric(12345, 1, 3), SQL_NUMERIC, kRefused},
        {CNumeric(25, 0, 38, 1), SQL_NUMERIC, kRefused},
        {CNumeric(25, 0), SQL_DECIMAL, kGeneralError},
    });
    parameter.decimalDigits = parameter.describedScale = -1;
    Expect({{CNumeric(1249, 3), SQL_NUMERIC, Decimal(1249, -3)}});
}

TEST_F(WriterTest, DateAndTimeStructures) {
    const Value date = CDate({2024, 1, 5});
    const Value time = CTime({12, 0, 1});
    const Value timestamp = CTimestamp({2024, 1, 5, 12, 0, 1, 500'000'000});
    Expect({
        {date, kDayColumn, Integer(kJanuary5)},
        {date, kPosixColumn, Integer(kPosixOfJanuary5)},
        {date, SQL_TYPE_DATE, String8("2024-01-05")},
        {date, SQL_TYPE_TIMESTAMP, String8("2024-01-05 00:00:00")},
        {date, kSecondsColumn, kRestrictedConversion},
        {date, SQL_INTEGER, kRestrictedConversion},
        {CDate({0, 0, 0}), SQL_TYPE_TIMESTAMP, kInvalidDatetime},
        {time, kSecondsColumn, Integer(43201)},
        {time, SQL_WCHAR, String8("12:00:01")},
        {time, SQL_TYPE_TIMESTAMP, String8(TodayText() + " 12:00:01")},
        {time, kDayColumn, kRestrictedConversion},
        {time, SQL_TYPE_DATE, kRestrictedConversion},
        {CTime({0, 60, 0}), kSecondsColumn, kInvalidDatetime},
        {timestamp, kPosixColumn, Integer(kPosixOfJanuary5 + 43'201'500'000)},
        {timestamp, SQL_TYPE_DATE, Integer(kJanuary5)},
        {timestamp, SQL_TYPE_TIME, Decimal(43'201'500'000'000, -9)},
        {timestamp, SQL_WCHAR, Unicode(u"2024-01-05 12:00:01.5")},
        {timestamp, SQL_WVARCHAR, kGeneralError},
        {timestamp, SQL_VARBINARY, kRestrictedConversion},
        {CTimestamp({0, 0, 0, 1, 2, 3, 0}), SQL_TIMESTAMP, String8(TodayText() + " 01:02:03")},
        {CTimestamp({1840, 12, 30, 0, 0, 0, 0}), SQL_TIMESTAMP, kRefused},
        {CTimestamp({2023, 2, 29, 0, 0, 0, 0}), kPosixColumn, kInvalidDatetime},
        {CTimestamp({2024, 1, 5, 0, 0, 0, 1'000'000'000}), kPosixColumn, kInvalidDatetime},
    });
}

TEST_F(WriterTest, TextAsNumbers) {
    parameter.decimalDigits = 3;
    parameter.describedScale = 2;
    Expect({
        {CChar("12.345"), SQL_NUMERIC, Decimal(1235, -2)},
        {CChar("1e200"), SQL_NUMERIC, kRefused},
        {CChar("99999999999999999999"), SQL_NUMERIC, kOutOfRange},
        {CChar("12345678901234567890000"), SQL_NUMERIC, Decimal(1234567890123456789, 4)},
        {CWide(L"1e3"), SQL_INTEGER, Integer(1000)},
        {CChar("200"), SQL_TINYINT, kRefused},
        {CChar("abc"), SQL_BIGINT, kRefused},
        {CChar(""), SQL_INTEGER, kInvalidValue},
        {CChar("+1.5e3"), SQL_DOUBLE, Double(1500)},
        {CChar("-Infinity"), SQL_DOUBLE, Double(-INFINITY)},
        {CChar("1e999"), SQL_DOUBLE, kRefused},
        {CChar("."), SQL_DOUBLE, kRefused},
        {CChar("0"), SQL_BIT, Integer(0)},
        {CChar("01"), SQL_BIT, kRefused},
        {CBinary("\2"), SQL_BIT, Integer(1)},
        {CBinary("\1\1"), SQL_BIT, kRefused},
        {CChar("1"), SQL_DECIMAL, kRestrictedConversion},
    });
}

// A blank would otherwise read as 0, which is a value that nobody gave.
TEST_F(WriterTest, BlankTextIsNoNumberDateOrTime) {
    const short columns[] = {SQL_TINYINT,        SQL_SMALLINT, SQL_INTEGER,   SQL_BIGINT,
                             SQL_NUMERIC,        SQL_REAL,     SQL_DOUBLE,    SQL_BIT,
                             SQL_TYPE_DATE,      kDayColumn,   SQL_TYPE_TIME, kSecondsColumn,
                             SQL_TYPE_TIMESTAMP, kPosixColumn};
    for (const std::wstring blank : {L"", L" ", L"\t", L" \t "}) {
        const std::string narrow(blank.begin(), blank.end());
        for (const short column : columns) {
            SCOPED_TRACE(testing::Message() << "SQL type " << column << ", blank of " << blank.size());
            for (const Value& value : {CChar(narrow), CBinary(narrow), CWide(blank.c_str())}) {
                if (value.cType == SQL_C_BINARY && column == SQL_BIT) continue;  // a byte, not a text
                parameter.cType = value.cType;
                parameter.sqlTypes = {column};
                EXPECT_EQ(Write(value), Outcome(kInvalidValue)) << "C type " << value.cType;
            }
            EXPECT_EQ(WriteLiteral(blank), Outcome(kInvalidValue)) << "literal";
        }
    }
}

// As ODBC has it, blanks around a number, a date or a time are not part of it.
TEST_F(WriterTest, BlanksAroundANumberDateOrTimeAreIgnored) {
    const TextCase cases[] = {
        {" 42", SQL_INTEGER, Integer(42)},
        {"42 ", SQL_BIGINT, Integer(42)},
        {" 1.5\t", SQL_DOUBLE, Double(1.5)},
        {" 1 ", SQL_BIT, Integer(1)},
        {" 2024-01-05", kDayColumn, Integer(kJanuary5)},
        {" 2024-01-05 ", SQL_TYPE_DATE, Integer(kJanuary5)},
        {" 12:30:00 ", kSecondsColumn, Integer(45000)},
        {"2024-01-05 10:11:12 ", SQL_TIMESTAMP, String8("2024-01-05 10:11:12")},
        {" 2024-01-05 ", kPosixColumn, Integer(kPosixOfJanuary5)},
        {" x ", SQL_INTEGER, kRefused},
    };
    for (const TextCase& each : cases) Expect({each.Narrow(), each.Wide()});
}

TEST_F(WriterTest, TextAsDatesAndTimes) {
    Expect({
        {CChar("2024-1-5"), SQL_TYPE_DATE, Integer(kJanuary5)},
        {CChar("2024-01-05 00:00:00"), SQL_TYPE_DATE, Integer(kJanuary5)},
        {CChar("2024-01-05 10:20:30"), SQL_TYPE_DATE, Cut(Integer(kJanuary5))},
        {CWide(L"2024-01-05 00:00:00.5"), kDayColumn, Cut(Integer(kJanuary5))},
        {CChar("-5"), kDayColumn, Integer(-5)},
        {CChar("2024-13-01"), kDayColumn, kInvalidDatetime},
        {CChar("abc"), SQL_TYPE_DATE, kInvalidValue},
        {CWide(L"abc"), kDayColumn, kInvalidValue},
        {CChar("2980014"), kDayColumn, kRefused},
        {CChar("99999999999999999999"), kDayColumn, kRefused},
        {CChar("-99999999999999999999"), SQL_TYPE_DATE, kRefused},
        {CChar("2024-01-05 12:00:01.50"), kSecondsColumn, Decimal(4320150, -2)},
        {CChar("43201.5"), SQL_TYPE_TIME, Decimal(432015, -1)},
        {CChar("86400"), kSecondsColumn, kRefused},
        {CChar("99999999999999999999.5"), kSecondsColumn, kRefused},
        {CWide(L"99999999999999999999"), SQL_TYPE_TIME, kRefused},
        {CChar("12:00"), kSecondsColumn, kInvalidDatetime},
        {CChar("25:00:00"), SQL_TYPE_TIME, kInvalidDatetime},
        {CWide(L"abc"), kSecondsColumn, kInvalidValue},
        {CChar("2024-01-05T10:20:30.50"), SQL_TIMESTAMP, String8("2024-01-05 10:20:30.5")},
        {CChar("2024-01-05"), SQL_TIMESTAMP, String8("2024-01-05 00:00:00")},
        {CChar("2024-01-05 1:2"), SQL_TIMESTAMP, String8("2024-01-05 01:02:00")},
        {CChar("2024-01-05 10"), SQL_TIMESTAMP, String8("2024-01-05 00:10:00")},
        {CChar("10:20:00"), SQL_TIMESTAMP, String8(TodayText() + " 10:20:00")},
        {CChar("10:20"), SQL_TIMESTAMP, kInvalidDatetime},
        {CChar("2024-01-05 24:00:00"), SQL_TIMESTAMP, kInvalidDatetime},
        {CChar("2024-01-05 10:20:30Z"), SQL_TIMESTAMP, kInvalidDatetime},
        {CChar("1"), kPosixColumn, Integer(kPosixOfDay1)},
        {CChar(std::to_string(kPosixOfDay1)), kPosixColumn, Integer(kPosixOfDay1)},
        {CChar("1969-12-31 23:59:59"), kPosixColumn, Integer(kPosixOfLastSecondOf1969)},
        {CChar("0000-01-01"), kPosixColumn, kRefused},
        {CChar("01/05/2024 10:20:30"), kPosixColumn, kRefused},
        {CChar("99999999999999999999"), SQL_TIMESTAMP, kRefused},
        {CChar("abc"), SQL_TIMESTAMP, kInvalidValue},
        {CWide(L"abc"), SQL_TIMESTAMP, kInvalidValue},
    });
}

// Wide text is read as 8-bit text is, which no date or time with characters beyond Latin-1 passes.
TEST_F(WriterTest, WideTextForADateOrTimeIsReadAs8BitText) {
    for (const short sqlType :
         {SQL_TYPE_DATE, +kDayColumn, SQL_TYPE_TIME, +kSecondsColumn, SQL_TYPE_TIMESTAMP, +kPosixColumn}) {
        SCOPED_TRACE(sqlType);
        parameter.sqlTypes = {sqlType};
        parameter.cType = SQL_C_CHAR;
        const Outcome narrow = Write(CChar("2024年1月5日"));
        EXPECT_TRUE(narrow.bytes.empty());
        EXPECT_NE(narrow.code, kOk);
        parameter.cType = SQL_C_WCHAR;
        EXPECT_EQ(Write(CWide(L"2024年1月5日")), narrow);
        EXPECT_TRUE(Write(CWide(L"一")).bytes.empty());
    }
}

TEST_F(WriterTest, TextAsText) {
    Expect({
        {Terminated(CChar("é")), SQL_VARCHAR, String8("\xE9")},
        {CChar("😀"), SQL_VARCHAR, Unicode(u"😀")},
        {CChar(""), SQL_VARCHAR, String8("")},
        {CBinary("é\0"s), SQL_VARCHAR, String8("é\0"s)},
        {CChar(std::string(36, 'a')), SQL_GUID, String8(std::string(36, 'a'))},
        {CChar("a"), SQL_GUID, kRefused},
        {CChar("a"), SQL_WCHAR, kRefused},
        {WithLength(-7, CChar("a")), SQL_VARCHAR, kInvalidLength},
        {Terminated(CWide(L"é")), SQL_LONGVARCHAR, String8("\xE9")},
        {CWide(L"一😀"), SQL_INTEGER, Unicode(u"一😀")},
        {CWide(L"a"), SQL_VARBINARY, kRestrictedConversion},
        {CWide(L""), SQL_VARBINARY, String8("")},
        {CWide(u"ab"), SQL_VARCHAR, kInvalidValue},
        {WithLength(SQL_NTS, CBinary("ab\0cd"s)), SQL_VARBINARY, kInvalidLength},
        {CBinary("\0\xFF\x41"s), SQL_WCHAR, kInvalidValue},
        {CBinary("\0\xFF\x41"s), SQL_WVARCHAR, kInvalidValue},
        {CBinary("\0\xFF\x41"s), SQL_WLONGVARCHAR, kInvalidValue},
        {CBinary("\0\xFF"s), SQL_WVARCHAR, kRestrictedConversion},
    });
    parameter.bufferLength = 3;
    Expect({{WithLength(SQL_NTS, CBinary("a\0c"s)), SQL_VARBINARY, String8("a\0c"s)}});
    parameter.putDataLength = 1;
    Expect({
        {CChar("a"), SQL_VARCHAR, String8("a")},
        {CChar("a"), SQL_LONGVARCHAR, kGeneralError},
        {CBinary("a"), SQL_VARBINARY, String8("a")},
        {CBinary("a"), SQL_LONGVARBINARY, kGeneralError},
    });
}

TEST_F(WriterTest, LongTextArrivesInTheServersCharacterSet) {
    server.unicodeFlag = false;
    Expect({{CChar("é"), SQL_LONGVARCHAR, String8("\xE9")}, {CBinary("é"), SQL_LONGVARCHAR, String8("é")}});
    server.codePageTable = kNoCodePage;
    Expect({{CChar("é"), SQL_LONGVARCHAR, String8("é")}});
    server.unicodeFlag = true;
    Expect({
        {CChar("€"), SQL_LONGVARCHAR, Unicode(u"€")},
        {CChar("a\xFF"), SQL_LONGVARCHAR, String8("a\xFF")},
    });
}

// An 8-bit server reads each byte as a character of its code page, and reads no UTF-16.
TEST_F(WriterTest, TextForAnEightBitServerIsInItsCodePage) {
    const std::string tsvet = "\xF6\xE2\xE5\xF2", lodz = "\xA3\xF3\x64\xBC";
    server.unicodeFlag = false;
    server.codePageTable = ServerDefTable(L"CP1251");
    Expect({
        {CChar("café"), SQL_VARCHAR, String8("caf?")},
        {CWide(L"café"), SQL_VARCHAR, String8("caf?")},
        {CChar("цвет"), SQL_CHAR, String8(tsvet)},
        {CWide(L"цвет"), SQL_VARCHAR, String8(tsvet)},
        {CWide(L"цвет"), SQL_LONGVARCHAR, String8(tsvet)},
        {CWide(L"цвет"), SQL_INTEGER, kRefused},
        {CTimestamp({2024, 1, 5, 12, 0, 1, 0}), SQL_WCHAR, String8("2024-01-05 12:00:01")},
    });
    server.codePageTable = ServerDefTable(L"LATIN2");
    Expect({
        {CChar("Łódź"), SQL_VARCHAR, String8(lodz)},
        {CWide(L"Łódź"), SQL_VARCHAR, String8(lodz)},
        {Terminated(CWide(L"Łódź")), SQL_LONGVARCHAR, String8(lodz)},
    });
    server.codePageTable = kNoCodePage;
    Expect({{CChar("Łódź"), SQL_VARCHAR, String8("Łódź")}, {CWide(L"Łódź"), SQL_VARCHAR, String8("Łódź")}});
}

TEST_F(WriterTest, TheColumnDecidesAboutTextThatIsTooLong) {
    parameter.describedSize = 2;
    Expect({
        {CChar("éé"), SQL_VARCHAR, String8("\xE9\xE9")},
        {CChar("abc"), SQL_VARCHAR, kRefused},
        {CInt(100), SQL_VARCHAR, kRefused},
        {CWide(L"abc"), SQL_VARCHAR, kRefused},
        {CWide(L"a一b"), SQL_CHAR, kRefused},
        {CWide(L"a一b"), SQL_LONGVARCHAR, kRefused},
    });
    parameter.sqlTypes = {SQL_VARCHAR};
    EXPECT_EQ(WriteLiteral(L"abc"), Outcome(kRefused));
    parameter.truncateFlag = 1;
    Expect({
        {CBinary("abc"), SQL_VARBINARY, String8("ab")},
        {CChar("a😀"), SQL_VARCHAR, Unicode(u"a")},
        {CWide(L"a😀"), SQL_VARCHAR, Unicode(u"a")},
        {CWide(L"aéb"), SQL_VARCHAR, String8("a\xE9")},
        {CChar("aéb"), SQL_LONGVARCHAR, String8("a\xE9")},
    });
    // Text cut to nothing is still the empty text, not a NULL.
    parameter.describedSize = 1;
    Expect({{CWide(L"😀"), SQL_VARCHAR, Exactly("03 01 00")}, {CChar("😀"), SQL_VARCHAR, Exactly("03 01 00")}});
    parameter.describedSize = 2;
    parameter.truncateFlag = 2;
    Expect({
        {CChar("abc"), SQL_VARCHAR, String8("abc")},
        {CWide(L"abc"), SQL_VARCHAR, String8("abc")},
        {CDate({2024, 1, 5}), SQL_VARCHAR, String8("20")},
    });
}

TEST_F(WriterTest, BoundsAreInclusiveAndOfTheValuesKind) {
    SetBounds(DBparam(2), DBparam(5));
    Expect({
        {CInt(1), SQL_INTEGER, kRefused},
        {CInt(2), SQL_INTEGER, Integer(2)},
        {CChar("5"), SQL_BIGINT, Integer(5)},
        {CChar("6"), SQL_BIGINT, kRefused},
        {CChar("sixsix"), SQL_VARCHAR, String8("sixsix")},
        {CDouble(3), SQL_DOUBLE, kRefused},
    });
    SetBounds(DBparam(-0.5), DBparam(0.5));
    Expect({
        {CDouble(0.5), SQL_DOUBLE, Double(0.5)},
        {CDouble(-0.6), SQL_DOUBLE, kRefused},
        {CDouble(NAN), SQL_DOUBLE, kRefused},
    });
    SetBounds(DBparam(-15LL, -1), DBparam(1LL, 2));
    Expect({
        {CChar("-1.5"), SQL_NUMERIC, Decimal(-15, -1)},
        {CChar("-1.51"), SQL_NUMERIC, kRefused},
        {CInt(101), SQL_NUMERIC, kRefused},
    });
    SetBounds(DBparam(TIMESTAMP_STRUCT{1700, 1, 1, 0, 0, 0, 0}),
              DBparam(TIMESTAMP_STRUCT{2000, 1, 1, 0, 0, 0, 0}));
    Expect({
        {CChar("1700-01-01"), SQL_TIMESTAMP, String8("1700-01-01 00:00:00")},
        {CTimestamp({2000, 1, 1, 0, 0, 0, 1}), SQL_TIMESTAMP, kRefused},
    });
}

TEST_F(WriterTest, AFailureNamesTheFieldAndTheValue) {
    const std::pair<Value, std::wstring> cases[] = {
        {CInt(-200), L"-200"},
        {CDouble(1e20), L" 1E+20"},
        {CNumeric(200, 0), L"..."},
        {CChar(std::string(79, 'x') + "éx"), std::wstring(79, L'x') + L"..."},
    };
    for (const auto& [value, text] : cases) {
        Expect({{value, SQL_TINYINT, kRefused}});
        EXPECT_EQ(server.lastValidationText, L"Field T.C value = " + text);
    }

    // Text is shown as the application gave it, whatever form it took for the server.
    parameter.describedSize = 2;
    const std::wstring texts[] = {L"Łódź", L"café"};
    for (const bool unicode : {true, false}) {
        server.unicodeFlag = unicode;
        server.codePageTable = ServerDefTable(L"LATIN2");
        for (const std::wstring& text : texts) {
            Expect({{CWide(text.c_str()), SQL_VARCHAR, kRefused}});
            EXPECT_EQ(server.lastValidationText, L"Field T.C value = " + text) << unicode;
        }
    }
}

TEST_F(WriterTest, ARowIsItsItemsInOrder) {
    parameter.sqlTypes = {SQL_INTEGER};
    parameter.literalText = L"12";
    writer.SetEmpty();
    writer.SetNull();
    EXPECT_EQ(writer.SetSQL(parameter), kOk);
    EXPECT_EQ(writer.SetParameter(DBparam(1234LL, -2)), kOk);
    EXPECT_EQ(writer.SetParameter(DBparam(1LL, 128)), kRefused);
    EXPECT_EQ(writer.SetParameter(DBparam(TIMESTAMP_STRUCT{})), kWrongSubscriptFormat);
    EXPECT_EQ(writer.error.message, "Wrong subscript format '8'");
    EXPECT_EQ(ToHex(AsText(writer.View())), "02 01 01 03 04 0C 05 06 FE D2 04");
}

}  // namespace
