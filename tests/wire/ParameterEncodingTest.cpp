/*
 * Encodes single parameters and compares the resulting item, or the error, with what is expected
 * for the SQL type. Tables of cases go through the fixture's Expect, while the tests of literals
 * and of buffer kinds call Put themselves. A setting of the server or the parameter holds from its
 * assignment to the end of the test, so the order of assignments and tables matters. Exactly
 * spells out an item's bytes: its length, that byte included, then its kind, then the data. Cut
 * marks a value that was shortened.
 */
#include "wire/ParameterEncoding.h"

#include <climits>
#include <cmath>
#include <ctime>

#include "support/Process.h"

namespace {

using namespace Vantorell;
using namespace support;
using namespace std::string_literals;

constexpr int kWindows1252 = 10;

// The server's form of a time of day today, by the client's clock.
long long PosixOfToday(int secondsOfDay) {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    // The local date is read here, but timegm below takes it as if it were UTC, so the client's
    // time zone does not shift the result.
    localtime_r(&now, &day);
    day.tm_hour = day.tm_min = 0;
    // All the seconds go into one field, which timegm normalises: 43201 becomes 12:00:01.
    day.tm_sec = secondsOfDay;
    return kPosixOf1970 + static_cast<long long>(timegm(&day)) * 1'000'000;
}

// Kind 04 is a number from zero up and 05 a negative one, with the lowest byte first. Upper bytes
// that only repeat the sign are dropped: 0 has no data, -256 keeps 00 and -257 keeps FF FE. The
// same bits give different items by signedness: the byte FF is -1 as SQL_C_STINYINT and 255 as
// SQL_C_UTINYINT. An unsigned 64-bit value is refused, but its null is still sent, so the length
// must be looked at before the type.
TEST_F(ParameterEncoding, IntegersTakeTheFewestBytes) {
    Expect({
        {CInt(0), SQL_INTEGER, Exactly("02 04")},
        {CInt(256), SQL_INTEGER, Exactly("04 04 00 01")},
        {CInt(-256), SQL_INTEGER, Exactly("03 05 00")},
        {CInt(-257), SQL_INTEGER, Exactly("04 05 FF FE")},
        {CBigint(LLONG_MIN), SQL_BIGINT, Exactly("0A 05 00 00 00 00 00 00 00 80")},
        {Fixed(SQL_C_STINYINT, '\xFF'), SQL_INTEGER, Exactly("03 05 FF")},
        {Fixed(SQL_C_UTINYINT, '\xFF'), SQL_INTEGER, Exactly("03 04 FF")},
        {Fixed(SQL_C_SHORT, short{-2}), SQL_INTEGER, Exactly("03 05 FE")},
        {Fixed(SQL_C_USHORT, short{-2}), SQL_INTEGER, Exactly("04 04 FE FF")},
        {Fixed(SQL_C_ULONG, -1), SQL_INTEGER, Exactly("06 04 FF FF FF FF")},
        {Fixed(SQL_C_BIT, '\1'), SQL_BIT, Integer(1)},
        {Fixed(SQL_C_BIT, '\1'), SQL_VARBINARY, kNotConvertible},
        {Fixed(SQL_C_UBIGINT, 1LL), SQL_BIGINT, kGeneralError},
        {WithLength(SQL_NULL_DATA, Fixed(SQL_C_UBIGINT, 1LL)), SQL_BIGINT, Null},
    });
}

// At first a double goes as its eight bytes, while a float goes as text. For a day column it is
// cut towards zero, so -3.9 is day -3.
TEST_F(ParameterEncoding, DoublesFollowTheProtocolVersion) {
    Expect({
        {CDouble(1.5), SQL_VARCHAR, Exactly("0A 08 00 00 00 00 00 00 F8 3F")},
        {Fixed(SQL_C_FLOAT, -0.25F), SQL_DOUBLE, String8("-.25")},
        {CDouble(-3.9), kDayColumn, Integer(-3)},
        {CDouble(1e10), kDayColumn, kOutOfRange},
        {CDouble(NAN), kDayColumn, kOutOfRange},
    });
    // Now the low zero bytes are dropped: 2.0, seven zero bytes and 40, goes as 40 alone, and 0.0
    // has no data left. 0.1 has no zero byte to drop and keeps all eight.
    server.compactDoubles = true;
    Expect({
        {CDouble(0.0), SQL_DOUBLE, Exactly("02 08")},
        {CDouble(-0.0), SQL_DOUBLE, Exactly("03 09 80")},
        {CDouble(2.0), SQL_DOUBLE, Exactly("03 08 40")},
        {CDouble(0.1), SQL_DOUBLE, Exactly("0A 09 9A 99 99 99 99 99 B9 3F")},
    });
    // With this version doubles go as text, 1.5 losing its fraction for an integer column.
    // Infinity and NaN are refused.
    server.protocolVersion = 40;
    Expect({
        {CDouble(1.5), SQL_VARCHAR, String8("1.5")},
        {CDouble(1.5), SQL_INTEGER, String8("1")},
        {CDouble(-INFINITY), SQL_DOUBLE, kInvalidValue},
        {CDouble(NAN), SQL_DOUBLE, kInvalidValue},
    });
}

// The scale places the point: 5 with scale 3 is "0.005", with a zero before the point that wide
// number text loses. A scale of 127 needs 126 zeros after the point, and a negative one is
// refused. Dates and moments take no numeric structure.
TEST_F(ParameterEncoding, NumericStructuresGoAsText) {
    Expect({
        {CNumeric(-12345, 2), SQL_NUMERIC, String8("-123.45")},
        {CNumeric(5, 3), SQL_NUMERIC, String8("0.005")},
        {CNumeric(120, 0, 1), SQL_NUMERIC, String8("120")},
        {CNumeric(1, 127), SQL_NUMERIC, String8("0." + std::string(126, '0') + "1")},
        {CNumeric(LLONG_MIN, 0), SQL_NUMERIC, kNotConvertible},
        {CNumeric(1, 0, 38, 1), SQL_NUMERIC, kNotConvertible},
        {CNumeric(1, -1), SQL_NUMERIC, kInvalidValue},
        {CNumeric(1, 0), SQL_TYPE_DATE, kInvalidDatetime},
        {CNumeric(1, 0), kPosixColumn, kInvalidDatetime},
    });
}

TEST_F(ParameterEncoding, NumberTextIsNormalisedInAnyLocale) {
    // The decimal comma of this locale must neither enter the text that is sent nor stop a point
    // from being read.
    const ScopedLocale locale(kDecimalCommaLocale);
    // Wide text is normalised, so " 007.50 " becomes "7.5", while 8-bit text only loses its blanks
    // and stays "007.50". A number with an exponent is written out, here to 15 significant digits.
    // 9.223372036854775808e18 is one more than LLONG_MAX and is expected as LLONG_MAX, whereas
    // 1e19 is out of range. Blank text is refused instead of being read as zero.
    Expect({
        {CWide(L" 007.50 "), SQL_NUMERIC, String8("7.5")},
        {CWide(L"+0.5"), SQL_NUMERIC, String8(".5")},
        {CWide(L"-0.000"), SQL_NUMERIC, String8("0")},
        {CWide(L"100.0"), SQL_NUMERIC, String8("100")},
        {CWide(L"  "), SQL_NUMERIC, kInvalidValue},
        {CWide(L" "), SQL_BIT, kInvalidValue},
        {CWide(L"  "), SQL_BIGINT, kInvalidValue},
        {CWide(L"-2.5"), SQL_INTEGER, String8("-2")},
        {CWide(L"2.5"), SQL_TINYINT, String8("2.5")},
        {CWide(L"1.5E3"), SQL_INTEGER, Integer(1500)},
        {CWide(L"+1.5E3"), SQL_NUMERIC, String8("1500")},
        {CWide(L"-1.23456789012345678e-3"), SQL_NUMERIC, String8("-.00123456789012346")},
        {CWide(L"1e20"), SQL_DOUBLE, String8("100000000000000000000")},
        {CWide(L"9.223372036854775808e18"), SQL_BIGINT, Integer(LLONG_MAX)},
        {CWide(L"1e19"), SQL_BIGINT, kOutOfRange},
        {CWide(L"1e999"), SQL_DOUBLE, kOutOfRange},
        {CWide(L"-1e0"), SQL_BIT, kOutOfRange},
        {CWide(L"1ex"), SQL_DOUBLE, kInvalidValue},
        {CWide(L"nan(e)"), SQL_DOUBLE, kInvalidValue},
        {CWide(L"-"), SQL_INTEGER, kInvalidValue},
        {CWide(L""), SQL_INTEGER, kInvalidValue},

        {CChar(" 007.50 \t\r\n"), SQL_NUMERIC, String8("007.50")},
        {CChar(" \t"), SQL_INTEGER, kInvalidValue},
        {CChar(" "), SQL_TINYINT, kInvalidValue},
        {CChar(" "), SQL_BIT, kInvalidValue},
        {CChar("  "), SQL_BIGINT, kInvalidValue},
        {CChar("\t"), SQL_BIGINT, kInvalidValue},
        {CChar("-1.9e1 "), SQL_BIGINT, Integer(-19)},
        {CChar("9223372036854775808"), SQL_BIGINT, kInvalidValue},
        {CChar("1"), SQL_GUID, kRestrictedConversion},
    });
}

// Kind 01 is text of one byte a character and 02 is UTF-16, lowest byte first. "é" fits Latin-1
// and goes as E9; "€" does not and goes as AC 20; the emoji takes a surrogate pair. A byte that is
// not UTF-8 becomes a question mark. Bytes bound for SQL_VARCHAR stay as they are, and wide text
// for a binary column goes as the four bytes of each wchar_t.
TEST_F(ParameterEncoding, AUnicodeServerGetsLatin1WhereThatWillDo) {
    server.unicodeFlag = true;
    Expect({
        {CWide(L"é"), SQL_VARCHAR, Exactly("03 01 E9")},
        {CWide(L"€"), SQL_VARCHAR, Exactly("04 02 AC 20")},
        {CWide(L"😀"), SQL_WVARCHAR, Exactly("06 02 3D D8 00 DE")},
        {CChar("é"), SQL_VARCHAR, Exactly("03 01 E9")},
        {CChar("a\0😀"s), SQL_WVARCHAR, Unicode(u"a\0😀"s)},
        {CChar("a\xFF"), SQL_VARCHAR, String8("a?")},
        {CBinary("é"), SQL_VARCHAR, String8("é")},
        {CBinary("a\0"s), SQL_WVARCHAR, Unicode(u"a")},
        {CWide(L"a"), SQL_VARBINARY, Exactly("06 02 61 00 00 00")},
    });
    // "ab€" is still sent as UTF-16 after the cut, although "ab" alone would fit Latin-1. The size
    // counts UTF-16 units here: the emoji needs two, so after "a" it would end at 3 and is dropped
    // whole, not halved.
    parameter.columnSize = 2;
    Expect({
        {CWide(L"ab€"), SQL_VARCHAR, Cut(Unicode(u"ab"))},
        {CWide(L"a😀"), SQL_VARCHAR, Cut(Unicode(u"a"))},
        {CChar("a😀"), SQL_VARCHAR, Cut(Unicode(u"a"))},
        {CChar("abé"), SQL_VARCHAR, String8("ab\xE9")},
        {CChar("abc"), SQL_VARBINARY, Cut(String8("ab"))},
        {CBinary("abc"), SQL_VARBINARY, String8("abc")},
    });
    // Wide text into a binary column is cut between its 4-byte characters, never within one.
    parameter.columnSize = 5;
    Expect({{CWide(L"ab"), SQL_VARBINARY, Cut(Exactly("06 02 61 00 00 00"))}});
    // Three bytes hold no whole wide character, so nothing is left but an empty value that counts
    // as cut.
    parameter.columnSize = 3;
    Expect({{CWide(L"ab"), SQL_VARBINARY, Cut(String8(""))}});
    // A surrogate pair does not fit into one unit either.
    parameter.columnSize = 1;
    Expect({{CWide(L"😀"), SQL_VARCHAR, Cut(String8(""))}});
}

// With a code page each character becomes one byte, or a question mark if the page lacks it. Four
// euro signs thus fit a size of 4, though they take 12 bytes in UTF-8.
TEST_F(ParameterEncoding, An8BitServerGetsItsCodePageOrTheLocale) {
    parameter.columnSize = 4;
    server.codePageTable = kWindows1252;
    Expect({
        {CWide(L"€一😀"), SQL_VARCHAR, String8("\x80??")},
        {CChar("€€€€"), SQL_VARCHAR, String8("\x80\x80\x80\x80")},
        {CChar("abcde"), SQL_VARCHAR, Cut(String8("abcd"))},
    });
    // Without a code page the text goes in the locale's encoding, here UTF-8, and the size counts
    // its bytes. The emoji's four just fit; "ab€" would need five and is cut before the "€", not
    // within it. The last case shows that a zero character inside the text does not end it.
    server.codePageTable = kNoCodePage;
    Expect({
        {CWide(L"😀"), SQL_VARCHAR, String8("😀")},
        {CWide(L"ab€"), SQL_VARCHAR, Cut(String8("ab"))},
        {CChar("€€"), SQL_VARCHAR, Cut(String8("€"))},
        {Value{SQL_C_WCHAR, Hex("00000000 E9000000")}, SQL_VARCHAR, String8("\0é"s)},
    });
}

// A terminated text is read to its zero, even beyond the buffer length of 3. Bytes with SQL_NTS
// take the buffer length instead, so a zero among them is data. An empty text is sent as one zero
// byte. 254 characters and two bytes of header make 256, the first total that one length byte
// cannot hold, and 2^24 characters no longer fit a length of three bytes.
TEST_F(ParameterEncoding, LengthsAreMeasuredAndChecked) {
    parameter.bufferLength = 3;
    Expect({
        {Terminated(CChar("abcd")), SQL_VARCHAR, String8("abcd")},
        {Terminated(CWide(L"abcd")), SQL_VARCHAR, String8("abcd")},
        {WithLength(SQL_NTS, CBinary("abc")), SQL_VARBINARY, String8("abc")},
        {WithLength(SQL_NTS, CBinary("a\0c"s)), SQL_VARBINARY, String8("a\0c"s)},
        {WithLength(-7, CChar("a")), SQL_VARCHAR, kInvalidLength},
        {CChar(""), SQL_WCHAR, Exactly("03 01 00")},
        {CBinary("\2"), SQL_BIT, Integer(1)},
        {CBinary("\1\1"), SQL_BIT, kNotConvertible},
        {CChar(std::string(254, 'x')), SQL_VARCHAR, String8(std::string(254, 'x'))},
        {CBinary(std::string(1 << 24, 'x')), SQL_VARBINARY, String8(std::string(1 << 24, 'x'))},
    });
    // With SQL_NTS and no buffer length nothing tells how many bytes there are, and the zero among
    // them must not be taken for the end.
    parameter.bufferLength = 0;
    Expect({{WithLength(SQL_NTS, CBinary("ab\0cd"s)), SQL_VARBINARY, kInvalidLength}});
    // With this flag an empty text goes as a single blank, not as a zero byte.
    server.blankMeansEmpty = true;
    Expect({{CWide(L""), SQL_VARCHAR, Exactly("03 01 20")}});
}

// A wide character has four bytes here. One unit of UTF-16 is only half of that, and two units
// read as one character give 0x00320031, which lies beyond the last code point, 0x10FFFF.
TEST_F(ParameterEncoding, TwoByteTextIsRefused) {
    // The plus promotes the constant to int, the type of the macros, so that the list has a single
    // element type.
    for (const short sqlType : {SQL_VARCHAR, SQL_INTEGER, SQL_VARBINARY, SQL_TYPE_DATE, +kPosixColumn}) {
        Expect({
            {CWide(u"1"), sqlType, kInvalidValue},
            {CWide(u"12"), sqlType, kInvalidValue},
            {WithLength(SQL_NTS, CWide(u"12")), sqlType, kInvalidValue},
        });
    }
}

// UTF-16 has no half units, whatever the server. Bytes stay bytes also when they are supplied at execution.
TEST_F(ParameterEncoding, BytesForWideTextAreWholeUnits) {
    for (const bool unicodeServer : {true, false}) {
        server.unicodeFlag = unicodeServer;
        // No value stands for a parameter bound as usual, 3 for one supplied at execution; the
        // rule must hold for both.
        for (const std::optional<SQLLEN> supplied : {std::optional<SQLLEN>(), std::optional<SQLLEN>(3)}) {
            parameter.putDataLength = supplied;
            for (const short sqlType : {SQL_WCHAR, SQL_WVARCHAR}) {
                // Three bytes or one leave half a unit over and are refused. The pair 00 FF is one
                // unit, U+FF00, as the lower byte comes first.
                Expect({
                    {CBinary("\x00\xFF\x41"s), sqlType, kInvalidValue},
                    {CBinary("\x41"), sqlType, kInvalidValue},
                    {CBinary("\x00\xFF"s), sqlType, Unicode(u"\xFF00")},
                });
            }
            Expect({{CBinary("\x41\xFF\x42"), SQL_VARCHAR, String8("\x41\xFF\x42")}});
        }
        // The long type follows the same rule as long as its value is not supplied at execution.
        parameter.putDataLength.reset();
        Expect({
            {CBinary("\x00\xFF\x41"s), SQL_WLONGVARCHAR, kInvalidValue},
            {CBinary("\x00\xFF"s), SQL_WLONGVARCHAR, Unicode(u"\xFF00")},
        });
        // A long value supplied at execution goes as text, which may be the id of the stream that carried it.
        parameter.putDataLength = 3;
        // Three bytes pass here because an id may have any length, odd ones included.
        Expect({
            {CBinary("\x00\xFF\x41"s), SQL_WLONGVARCHAR, String8("\x00\xFF\x41"s)},
            {CBinary("\x41\xFF\x42"), SQL_LONGVARCHAR, String8("\x41\xFF\x42")},
        });
    }
}

TEST_F(ParameterEncoding, ValuesSuppliedAtExecutionArriveWhole) {
    parameter.columnSize = 1;
    // Being set is what marks the value as supplied at execution, even at 0. The column size of 1
    // then cuts nothing, as the texts longer than that show.
    parameter.putDataLength = 0;
    server.unicodeFlag = true;
    // The wide "17" for a binary column goes as two characters, not as the bytes of two wchar_t,
    // since it may be the id of a stream. Null remains null.
    Expect({
        {CChar(""), SQL_VARCHAR, String8("")},
        {CWide(L"abc"), SQL_VARCHAR, String8("abc")},
        {CChar("€€"), SQL_LONGVARCHAR, Unicode(u"€€")},
        {CBinary("\xFF\xC3\xA9"), SQL_LONGVARBINARY, String8("\xFF\xC3\xA9")},
        {CWide(L"17"), SQL_LONGVARBINARY, String8("17")},
        {WithLength(SQL_NULL_DATA, CChar("")), SQL_LONGVARCHAR, Null},
    });
}

TEST_F(ParameterEncoding, DateAndTimeStructures) {
    const Value date = CDate({2024, 1, 5});
    const Value time = CTime({12, 0, 1});
    // The fraction is in nanoseconds. The seconds column and text keep all nine digits,
    // .050000999, but the moment counts microseconds and so ends in 43'201'050'000, that is
    // 43201.05 seconds. Where a structure has no date, the cases for moments and timestamps expect
    // today's. A zero date does no harm where only the time is used.
    const Value timestamp = CTimestamp({2024, 1, 5, 12, 0, 1, 50'000'999});
    Expect({
        {date, kDayColumn, Integer(kJanuary5)},
        {date, kPosixColumn, Integer(kPosixOfJanuary5)},
        {date, kSecondsColumn, kRestrictedConversion},
        {date, SQL_INTEGER, kRestrictedConversion},
        {date, SQL_WVARCHAR, String8("2024-01-05")},
        {date, SQL_TIMESTAMP, String8("2024-01-05 00:00:00")},
        {time, kSecondsColumn, Integer(43201)},
        {time, kPosixColumn, Integer(PosixOfToday(43201))},
        {time, kDayColumn, kRestrictedConversion},
        {time, SQL_TYPE_DATE, kRestrictedConversion},
        {time, SQL_TYPE_TIME, String8("12:00:01")},
        {time, SQL_TYPE_TIMESTAMP, String8(LocalToday() + " 12:00:01")},
        {timestamp, kDayColumn, Integer(kJanuary5)},
        {timestamp, kSecondsColumn, String8("43201.050000999")},
        {timestamp, kPosixColumn, Integer(kPosixOfJanuary5 + 43'201'050'000)},
        {timestamp, SQL_TYPE_DATE, String8("2024-01-05")},
        {timestamp, SQL_VARCHAR, String8("2024-01-05 12:00:01.050000999")},
        {timestamp, SQL_INTEGER, kRestrictedConversion},
        {timestamp, SQL_VARBINARY, kRestrictedConversion},
        {CTimestamp({0, 0, 0, 12, 0, 1, 0}), SQL_TYPE_TIME, String8("12:00:01")},
        {CTimestamp({0, 0, 0, 12, 0, 0, 500'000'000}), kSecondsColumn, String8("43200.500000000")},
    });
}

TEST_F(ParameterEncoding, InvalidStructuresAreNeverSent) {
    // 2023 has no 29 February, and the year 10000 has more than four digits. The seconds column is
    // left out, since it takes no date structure at all and would give another error.
    for (const short sqlType : {+kDayColumn, +kPosixColumn, SQL_TYPE_TIMESTAMP}) {
        Expect({
            {CDate({2023, 2, 29}), sqlType, kInvalidDatetime},
            {CTimestamp({10000, 1, 1, 0, 0, 0, 0}), sqlType, kInvalidDatetime},
        });
    }
    // Hour 24 is refused, and so is a fraction of 1'000'000'000, which would be a full second. The
    // day column is left out here because it takes no time structure.
    for (const short sqlType : {+kSecondsColumn, +kPosixColumn, SQL_TYPE_TIMESTAMP}) {
        Expect({
            {CTime({24, 0, 0}), sqlType, kInvalidDatetime},
            {CTimestamp({2024, 1, 5, 0, 0, 0, 1'000'000'000}), sqlType, kInvalidDatetime},
        });
    }
}

TEST_F(ParameterEncoding, TextForTheDateAndTimeTypesOfOdbc) {
    // A date column drops a midnight without a word but reports any other time as cut; a time
    // column drops the date and the fraction silently. Single-digit months, which the server's own
    // day column accepts, are refused here. An escape must be complete: the second case lacks its
    // closing quote. The fraction loses its trailing zeros, so .1200 becomes .12 and .000
    // vanishes.
    Expect({
        {CChar("{d '2024-01-05'}"), SQL_TYPE_DATE, String8("2024-01-05")},
        {CChar("{d '2024-01-05}"), SQL_TYPE_DATE, kInvalidDatetime},
        {CChar("2024-01-05 00:00:00"), SQL_TYPE_DATE, String8("2024-01-05")},
        {CWide(L"2024-01-05 10:20:30"), SQL_DATE, Cut(String8("2024-01-05"))},
        {CChar("2024-1-5"), SQL_TYPE_DATE, kInvalidDatetime},
        {CChar("10:20:30"), SQL_TYPE_DATE, kInvalidDatetime},
        {CChar("2024-01-05T10:20:30.5"), SQL_TYPE_TIME, String8("10:20:30")},
        {CChar("2024-01-05"), SQL_TYPE_TIME, kInvalidDatetime},
        {CChar("10:20:30"), SQL_TYPE_TIMESTAMP, String8(LocalToday() + " 10:20:30")},
        {CChar("2024-01-05"), SQL_TYPE_TIMESTAMP, String8("2024-01-05 00:00:00")},
        {CChar("2024-01-05T10:20:30.1200"), SQL_TYPE_TIMESTAMP, String8("2024-01-05 10:20:30.12")},
        {CChar("2024-01-05 10:20:30.000"), SQL_TYPE_TIMESTAMP, String8("2024-01-05 10:20:30")},
        {CChar("2024-01-05 10:20:30Z"), SQL_TYPE_TIMESTAMP, kInvalidDatetime},
        {CChar("2024-01-05 25:00:00"), SQL_TYPE_TIMESTAMP, kInvalidDatetime},
    });
}

TEST_F(ParameterEncoding, TextForTheServersDatesAndTimes) {
    // Here "2024-1-5" is read as a day, but a "T" between date and time is refused. 12:30:00.000
    // is 45000 seconds and goes as an integer, while a fraction that is not zero goes as text. For
    // a moment, "1" is taken as day 1, but 2980013 and numbers already in the server's form are
    // sent as they are. Twenty digits exceed 64 bits and are refused.
    Expect({
        {CChar("2024-1-5"), kDayColumn, Integer(kJanuary5)},
        {CWide(L"2024-01-05 10:00"), kDayColumn, Cut(Integer(kJanuary5))},
        {CChar("2024-01-05 00:00:00"), kDayColumn, Integer(kJanuary5)},
        {CChar("2024-01-05T10:00"), kDayColumn, kInvalidDatetime},

        // Blank text is no day, time or moment: it would be stored as the first of them.
        {CChar(""), kSecondsColumn, kInvalidValue},
        {CWide(L" "), kSecondsColumn, kInvalidValue},
        {CChar("\t"), kDayColumn, kInvalidValue},
        {CWide(L""), kPosixColumn, kInvalidValue},
        {CChar("12:30:00.000"), kSecondsColumn, Integer(45000)},
        {CWide(L"2024-01-05 12:00:00.050"), kSecondsColumn, String8("43200.050")},
        {CWide(L"43200.5"), kSecondsColumn, String8("43200.5")},
        {CChar("43200"), kSecondsColumn, String8("43200")},
        {CChar("24:00:00"), kSecondsColumn, kInvalidDatetime},

        {CWide(L"2024-01-05 00:00:01.5"), kPosixColumn, Integer(kPosixOfJanuary5 + 1'500'000)},
        {CChar("2024-01-05"), kPosixColumn, Integer(kPosixOfJanuary5)},
        {CChar("2024-01-32"), kPosixColumn, kInvalidDatetime},
        {CChar("2024-1-5"), kPosixColumn, String8("2024-1-5")},
        {CChar(" "), kPosixColumn, kInvalidValue},
        {CChar("1"), kPosixColumn, Integer(kPosixOfDay1)},
        {CChar("2980013"), kPosixColumn, Integer(2980013)},
        {CChar("1152921504606846976"), kPosixColumn, Integer(kPosixOf1970)},
        {CChar(std::to_string(kPosixOfDay1)), kPosixColumn, Integer(kPosixOfDay1)},
        {CChar("-1000000000000000000"), kPosixColumn, Integer(-1'000'000'000'000'000'000)},
        {CWide(L"été"), kPosixColumn, String8("\xE9t\xE9")},
        {CChar("99999999999999999999"), kPosixColumn, kInvalidDatetime},
        {CChar("01/05/2024 10:20:30"), kPosixColumn, kInvalidDatetime},
    });
}

// As ODBC has it, blanks around a number, a date or a time are not part of it.
TEST_F(ParameterEncoding, BlanksAroundANumberDateOrTimeAreIgnored) {
    // 10 * 3600 + 11 * 60 + 12 is 36672 seconds.
    const long long tenElevenTwelve = 36'672'000'000;  // in microseconds
    // Where two outcomes stand, the first is for 8-bit text and the second for wide text, because
    // the two are normalised differently: " 7.50 " becomes "7.50" in one and "7.5" in the other.
    const TextCase cases[] = {
        {" 42", SQL_INTEGER, String8("42")},
        {"42 ", SQL_INTEGER, String8("42")},
        {" 42 ", SQL_BIGINT, Integer(42), String8("42")},
        {"\t1.5 ", SQL_DOUBLE, String8("1.5")},
        {" 7.50 ", SQL_NUMERIC, String8("7.50"), String8("7.5")},
        {" 1", SQL_BIT, String8("1")},
        {" 2024-01-05", kDayColumn, Integer(kJanuary5)},
        {"2024-01-05 ", kDayColumn, Integer(kJanuary5)},
        {" 12:30:00 ", kSecondsColumn, Integer(45000)},
        {" 43200 ", kSecondsColumn, String8("43200")},
        {"2024-01-05 10:11:12 ", kPosixColumn, Integer(kPosixOfJanuary5 + tenElevenTwelve)},
        {" 2024-01-05 ", SQL_TYPE_DATE, String8("2024-01-05")},
        {" 10:11:12", SQL_TYPE_TIME, String8("10:11:12")},
        {"2024-01-05 10:11:12 ", SQL_TYPE_TIMESTAMP, String8("2024-01-05 10:11:12")},
        {" x ", SQL_BIGINT, kInvalidValue},
        {" ", kDayColumn, kInvalidValue},
    };
    for (const TextCase& each : cases) Expect({each.Narrow(), each.Wide()});
}

// Wide text for a date or time is read as 8-bit text is. A text that is no date or time at all is refused
// otherwise than a date or time that does not exist.
TEST_F(ParameterEncoding, DatesAndTimesAreReadAlikeInTextOfEitherWidth) {
    // A text in the form of a date or time that does not exist gives kInvalidDatetime, and one in
    // no such form gives kInvalidValue. The braces of an escape count as the form, so "{ts 'abc'}"
    // belongs to the former. Plain numbers pass as text, since they may be days or seconds
    // already, but a lone point is no number.
    const TextCase cases[] = {
        {"2024-01-05", kDayColumn, Integer(kJanuary5)},
        {"2023-02-29", kDayColumn, kInvalidDatetime},
        {"2024-02-30", kDayColumn, kInvalidDatetime},
        {"2024-01-05 25:00:00", kDayColumn, kInvalidDatetime},
        {"abc", kDayColumn, kInvalidValue},
        {"01/05/2024", kDayColumn, kInvalidValue},
        {"66844", kDayColumn, String8("66844")},
        {"-5", kDayColumn, String8("-5")},
        {"43200.5", kSecondsColumn, String8("43200.5")},
        {"12:30:00", kSecondsColumn, Integer(45000)},
        {"25:00:00", kSecondsColumn, kInvalidDatetime},
        {"abc", kSecondsColumn, kInvalidValue},
        {".", kSecondsColumn, kInvalidValue},
        {"2024-02-30", SQL_TYPE_DATE, kInvalidDatetime},
        {"abc", SQL_TYPE_DATE, kInvalidValue},
        {"10:61:00", SQL_TYPE_TIME, kInvalidDatetime},
        {"abc", SQL_TYPE_TIME, kInvalidValue},
        {"abc", SQL_TYPE_TIMESTAMP, kInvalidValue},
        {"{ts 'abc'}", SQL_TYPE_TIMESTAMP, kInvalidDatetime},
    };
    for (const TextCase& each : cases) Expect({each.Narrow(), each.Wide()});
}

// A literal is converted only in a form that is recognised. "2024-02-30" has the form and is
// refused as no real day, whereas "2024-1-5" and "x" lack it and go on as text. Numbers are not
// normalised, so "007" keeps its zeros. An empty text may go to an integer column but not to one
// of the server's date or time columns.
TEST_F(ParameterEncoding, LiteralsGoAsTextUnlessTheyAreInAFormOfTheServers) {
    const struct {
        std::wstring_view text;
        short sqlType;
        Outcome expected;
    } cases[] = {
        {L"007", SQL_INTEGER, String8("007")},
        {L"", SQL_INTEGER, String8("")},
        {L"2024-01-05", kDayColumn, Integer(kJanuary5)},
        {L"2024-02-30", kDayColumn, kInvalidDatetime},
        {L"2024-1-5", kDayColumn, String8("2024-1-5")},
        {L"", kSecondsColumn, kInvalidValue},
        {L" ", kPosixColumn, kInvalidValue},
        {L"2024-01-05 10:20:30", kDayColumn, Cut(Integer(kJanuary5))},
        {L"x", kSecondsColumn, String8("x")},
        {L"45000", kSecondsColumn, String8("45000")},
        {L"12:30:00", kSecondsColumn, Integer(45000)},
        {L"1969-12-31 23:59:59", kPosixColumn, Integer(kPosixOfLastSecondOf1969)},
    };
    // The text is added to the message because a failure would otherwise not tell which case it
    // was.
    for (const auto& [text, sqlType, expected] : cases)
        EXPECT_EQ(Put(text, kWideToUnicodeServer, sqlType), expected) << ToUtf8(text);
}

TEST_F(ParameterEncoding, ABufferIsMeasuredByItsKind) {
    // The kind decides what ends the text. Read by bytes, L"abc" would end after "a", whose other
    // three bytes are zero. The last argument is the column size: 0 sets no limit, and 2 cuts
    // "abc" to "ab".
    EXPECT_EQ(Put(L"abc", SQL_NTS, kWideToUnicodeServer, short{SQL_CHAR}, 0L), String8("abc"));
    EXPECT_EQ(Put("abc", SQL_NTS, k8BitText, short{SQL_CHAR}, 2L), Cut(String8("ab")));
}

}  // namespace
