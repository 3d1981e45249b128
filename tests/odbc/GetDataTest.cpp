// SQLGetData of values that travel in the row: whole, and in pieces.
#include "odbc/PiecesFixture.h"

#include <gmock/gmock.h>

namespace {

using namespace support;

// Gives the characters as they lie in memory, without a terminator, so that wide results can be
// compared byte by byte. With Linux's four-byte wchar_t, "12345" becomes 20 bytes.
std::string WideBytes(std::string_view utf8) {
    const std::wstring wide = ToWide(utf8);
    return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)};
}

class GetData : public PiecesFixture<wchar_t> {
protected:
    GetData() { Connect(); }

    // The size is in bytes, also for wide text. Buffer and length keep what the previous call left
    // in them, so a test can tell whether a call wrote anything.
    SQLRETURN Get(SQLUSMALLINT column, SQLSMALLINT cType, SQLLEN size) {
        return SQLGetData(statement, column, cType, buffer, size, &length);
    }

    // Aligned for the widest integer read into it. The 32 bytes hold the longest text read whole
    // here, five wide characters and their terminator in 24 bytes, and the first content shows
    // whether a call has written at all.
    alignas(SQLBIGINT) char buffer[32] = "untouched";
    SQLLEN length = 0;
};

TEST_F(GetData, PiecesOfTextAddUpForEveryBufferSizeAndCodePage) {
    for (const TextCase& test : kTextCases) {
        SCOPED_TRACE(test.name);
        // The locale is set before the reconnection, so the new link is made under it, and it is
        // restored at the end of each round.
        const ScopedLocale locale(test.locale);
        Reconnect(test.server);
        FetchValue(test.item);
        ExpectPieces(SQL_C_CHAR, test.text);
        // The expected wide characters are made from the case's text read as UTF-8, which is right
        // only when the locale is UTF-8 too.
        if (test.locale == std::string_view(kUtf8Locale))
            ExpectPieces(SQL_C_WCHAR, WideBytes(test.text), sizeof(wchar_t));
    }
}

TEST_F(GetData, SoDoThoseOfNumbersAndDates) {
    // Day 1 is 1841-01-01, so day 0 is the last day of 1840. 45000 seconds are 12 hours (43200)
    // and 30 minutes (1800). A timestamp counts microseconds from 1970 on top of 2^60, so 1500000
    // more make 1.5 seconds. A date that comes as text stays as it is.
    const std::tuple<int, Raw, std::string> cases[] = {
        {SQL_DOUBLE, Double(-1024.25), "-1024.25"},
        {kServerDate, Integer(1), "1841-01-01"},
        {kServerDate, String8("2021-05-06"), "2021-05-06"},
        {kServerTime, Integer(45000), "12:30:00"},
        {kServerTimestamp, Integer((1LL << 60) + 1500000), "1970-01-01 00:00:01.5"},
    };
    for (const auto& [type, item, text] : cases) {
        SCOPED_TRACE(text);
        FetchValue(item, type);
        ExpectPieces(SQL_C_CHAR, text);
        ExpectPieces(SQL_C_WCHAR, WideBytes(text), sizeof(wchar_t));
    }
}

TEST_F(GetData, AnIntegerColumnIsNeverCutIntoPiecesAndStaysToBeReadWhole) {
    // Five digits need six bytes with the terminator, so a buffer of 5 is already too small.
    const std::tuple<SQLSMALLINT, SQLLEN, std::string> cases[] = {
        {SQL_C_CHAR, 5, "12345"},
        {SQL_C_CHAR, 2, "12345"},
        {SQL_C_WCHAR, 0, WideBytes("12345")},
    };
    for (const auto& [cType, size, text] : cases) {
        SCOPED_TRACE(testing::Message() << cType << ", " << size << " bytes");
        FetchValue(Integer(12345), SQL_INTEGER);
        // Unlike text, a number that does not fit is an error and not a truncation. The length is
        // still reported, and the value is not used up, so the second read gets it whole and only
        // the third finds nothing left.
        EXPECT_TRUE(Fails(statement, Get(1, cType, size), error::kOutOfRange));
        EXPECT_EQ(length, std::ssize(text));
        statement.Must(Get(1, cType, sizeof buffer));
        EXPECT_EQ(std::string(buffer, text.size()), text);
        EXPECT_EQ(Get(1, cType, sizeof buffer), SQL_NO_DATA);
    }
}

TEST_F(GetData, ADateAsTextNeedsADayNumberAndRoomForItsDigits) {
    FetchValue(Integer(47117), kServerDate);
    // The day number 47117 has five digits and needs six bytes with its terminator, so 5 bytes are
    // an error and not a cut date.
    EXPECT_TRUE(Fails(statement, Get(1, SQL_C_CHAR, 5), error::kOutOfRange));
    // Column 2 holds the same date, not yet read. A size of 0 only asks for the length, which is
    // that of "1970-01-01".
    EXPECT_EQ(Get(2, SQL_C_CHAR, 0), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 10);

    FetchValue(String8("soon"), kServerDate);
    // There is ample room here, so it is the text itself that is refused, although a date sent as
    // text is accepted in the test of numbers and dates.
    EXPECT_TRUE(Fails(statement, Get(1, SQL_C_CHAR, sizeof buffer), error::kOutOfRange));
}

// As for any character data, a cut piece fills the buffer: the two digits of a byte may fall on two pieces,
// and a buffer with room for one digit still gets one.
TEST_F(GetData, BinaryDataComesAsItIsOrAsDigitsThatFillEachPiece) {
    // Zero bytes at the start and inside show that the length ends the value, not a terminator.
    const std::string bytes = Hex("00 FF 10 AB 00 7F");
    FetchValue(String8(bytes), SQL_VARBINARY);
    ExpectPieces(SQL_C_BINARY, bytes);
    ExpectPieces(SQL_C_CHAR, "00ff10ab007f");
    ExpectPieces(SQL_C_WCHAR, WideBytes("00ff10ab007f"), sizeof(wchar_t));
}

TEST_F(GetData, ABufferWithoutRoomLearnsTheLengthAndConsumesNothing) {
    FetchValue(Text("Grüße"));
    // Five characters are 20 bytes as wide text but 7 in UTF-8, where two of them take two bytes
    // each; the reported length follows the C type asked for.
    EXPECT_EQ(Get(1, SQL_C_WCHAR, 0), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 5 * sizeof(wchar_t));
    EXPECT_EQ(Get(1, SQL_C_WCHAR, sizeof(wchar_t) - 1), SQL_SUCCESS_WITH_INFO);
    // Checked before the next call, because that one has a byte of room, enough for a terminator.
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(Get(1, SQL_C_CHAR, 1), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 7);
    // Three calls without room came before, in two C types, and the text still starts at its first
    // letter. The C type is not fixed either until some data has been delivered.
    EXPECT_EQ(Get(1, SQL_C_CHAR, sizeof buffer), SQL_SUCCESS);
    EXPECT_STREQ(buffer, "Grüße");
}

TEST_F(GetData, TheTypeCannotChangeInTheMiddleOfAValue) {
    FetchValue(String8("abcdef"));
    // Three bytes take "ab" and the terminator, so the value now stands at "c" and is tied to this
    // C type.
    EXPECT_EQ(Get(1, SQL_C_CHAR, 3), SQL_SUCCESS_WITH_INFO);
    EXPECT_TRUE(Fails(statement, Get(1, SQL_C_WCHAR, sizeof buffer), 7006));
    // A fixed-length type finds no data here instead of being refused, and it does not use up the
    // rest, as the next call shows.
    EXPECT_EQ(Get(1, SQL_C_SLONG, 0), SQL_NO_DATA);
    EXPECT_EQ(Get(1, SQL_C_CHAR, sizeof buffer), SQL_SUCCESS);
    EXPECT_STREQ(buffer, "cdef");
}

TEST_F(GetData, TheRestOfAValueIsLeftBehindWithItsRow) {
    Open(statement, status::kNoMoreData, List("abcdef", "next"));
    statement.Must(statement.Fetch());
    EXPECT_EQ(Get(1, SQL_C_CHAR, 3), SQL_SUCCESS_WITH_INFO);
    // The four letters left of the first value are dropped by the fetch, and the new row is read
    // from its start.
    EXPECT_EQ(Next(statement), "next");
}

TEST_F(GetData, NullAndEmptyTextAreDeliveredOnce) {
    const std::pair<Raw, SQLLEN> cases[] = {
        {Null, SQL_NULL_DATA}, {Undefined, SQL_NULL_DATA}, {String8(""), 0}};
    for (const auto& [item, indicator] : cases) {
        FetchValue(item);
        // Without this mark an empty buffer could be left over from before. With it, the check
        // below shows that a terminator is written even for a null, whose real sign is the
        // indicator.
        buffer[0] = '#';
        EXPECT_EQ(Get(1, SQL_C_CHAR, sizeof buffer), SQL_SUCCESS);
        EXPECT_EQ(length, indicator);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(Get(1, SQL_C_CHAR, sizeof buffer), SQL_NO_DATA);
    }
}

// One zero byte is how the server sends an empty binary value, and it reads as empty whatever the C type.
TEST_F(GetData, OneZeroByteIsAnEmptyBinaryValue) {
    for (const int sqlType : {SQL_VARBINARY, SQL_BINARY}) {
        for (const SQLSMALLINT cType : {SQL_C_BINARY, SQL_C_CHAR, SQL_C_WCHAR}) {
            SCOPED_TRACE(testing::Message() << sqlType << " as " << cType);
            // The length is given explicitly, because a string made from the literal "\0" alone
            // would be empty.
            FetchValue(String8(std::string(1, '\0')), sqlType);
            EXPECT_EQ(Get(1, cType, sizeof buffer), SQL_SUCCESS) << statement.Error();
            EXPECT_EQ(length, 0);
            EXPECT_EQ(Get(1, cType, sizeof buffer), SQL_NO_DATA);
        }
    }
}

TEST_F(GetData, AFixedLengthValueIsDeliveredWholeOrNotAtAll) {
    FetchValue(Integer(5000000000), SQL_BIGINT);
    SQLBIGINT number = 0;
    // A size of 0 and no indicator are enough, since the size of a fixed-length C type follows
    // from the type.
    statement.Must(SQLGetData(statement, 1, SQL_C_DEFAULT, &number, 0, nullptr));
    EXPECT_EQ(number, 5000000000);
    EXPECT_EQ(Get(1, SQL_C_DEFAULT, 0), SQL_NO_DATA);
    // Column 2 holds the same number, which is above the 2147483647 that a 32-bit integer can
    // hold.
    EXPECT_TRUE(Fails(statement, Get(2, SQL_C_SLONG, 0), error::kOutOfRange));

    // 25 with a scale of -1 is 2.5. The fraction is cut, not rounded, which is a warning and not
    // an error.
    FetchValue(Decimal(25, -1), SQL_NUMERIC);
    EXPECT_EQ(SQLGetData(statement, 1, SQL_C_SBIGINT, &number, 0, nullptr), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.State(), "01S07");
    EXPECT_EQ(number, 2);
}

// SQL_C_DEFAULT stands for the C type that ODBC names for the column's SQL type, bound or read. A binding
// made before the execution, as applications often make it, takes the type of each result's column.
TEST_F(GetData, TheDefaultCTypeIsThatOfTheColumnsSqlType) {
    const struct {
        int sqlType;
        Raw item;
        std::string bytes;  // with a terminator, for text
        SQLLEN length;
    } cases[] = {
        {SQL_INTEGER, Integer(7), BytesOf(SQLINTEGER{7}), 4},
        {SQL_SMALLINT, Integer(-7), BytesOf(SQLSMALLINT{-7}), 2},
        {SQL_BIGINT, Integer(5000000000), BytesOf(SQLBIGINT{5000000000}), 8},
        {SQL_DOUBLE, Double(2.5), BytesOf(2.5), 8},
        {SQL_NUMERIC, Decimal(25, 0), std::string("25", 3), 2},
        {kServerDate, Integer(47117), BytesOf(DATE_STRUCT{1970, 1, 1}), 6},
        {SQL_VARCHAR, Text("Zürich"), std::string("Zürich", 8), 7},
        {SQL_WVARCHAR, Text("Zürich"), WideBytes("Zürich") + std::string(sizeof(wchar_t), '\0'), 24},
    };
    char bound[64];
    SQLLEN boundLength = 0;
    // Bound once for the whole loop, so the same binding has to deliver an integer in one round
    // and text in the next.
    statement.Must(SQLBindCol(statement, 1, SQL_C_DEFAULT, bound, sizeof bound, &boundLength));
    for (const auto& [sqlType, item, bytes, size] : cases) {
        SCOPED_TRACE(sqlType);
        Open(statement, status::kNoMoreData, List(item), {{"a", sqlType}});
        statement.Must(statement.Fetch());
        EXPECT_EQ(std::string(bound, bytes.size()), bytes);
        EXPECT_EQ(boundLength, size);

        char read[64];
        SQLLEN readLength = 0;
        statement.Must(SQLGetData(statement, 1, SQL_C_DEFAULT, read, sizeof read, &readLength));
        EXPECT_EQ(std::string(read, bytes.size()), bytes);
        EXPECT_EQ(readLength, size);
        // SQL_CLOSE drops the cursor but keeps the binding, which the next round depends on.
        statement.Must(SQLFreeStmt(statement, SQL_CLOSE));
    }
}

// The length of a fixed-length C type is its own, also in an array bound before the execution.
TEST_F(GetData, AnArrayOfTheDefaultCTypeHasElementsOfItsSize) {
    SQLINTEGER numbers[3] = {};
    SQLDOUBLE reals[3] = {};
    statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, 3));
    // The buffer lengths given, 0 here and 1 below, must not be used as the step between rows.
    // With a step of 0 the three integers would overwrite each other in the first element.
    statement.Must(SQLBindCol(statement, 1, SQL_C_DEFAULT, numbers, 0, nullptr));
    statement.Must(SQLBindCol(statement, 2, SQL_C_DEFAULT, reals, 1, nullptr));
    Open(statement, status::kNoMoreData, List(7, 2.5, 8, 3.5, 9, 4.5),
         {{"n", SQL_INTEGER}, {"d", SQL_DOUBLE}});
    statement.Must(statement.Fetch());
    EXPECT_THAT(numbers, testing::ElementsAre(7, 8, 9));
    EXPECT_THAT(reals, testing::ElementsAre(2.5, 3.5, 4.5));
}

TEST_F(GetData, NoValueIsReadFromARowsetOfMoreThanOneRow) {
    // The fixture has already connected with the default settings; static cursors need a
    // connection made with the option.
    SQLDisconnect(connection);
    Connect({}, "STATIC CURSORS=1");
    peer.Always("CU");
    const std::tuple<SQLULEN, std::string, std::string> cases[] = {
        {SQL_CURSOR_FORWARD_ONLY, "HY109", "Invalid cursor position"},
        {SQL_CURSOR_STATIC, "HYC00", "server error 469"},
    };
    for (const auto& [cursor, state, text] : cases) {
        SCOPED_TRACE(state);
        OdbcStatement<wchar_t> rows(connection);
        rows.Must(rows.Set(SQL_ATTR_CURSOR_TYPE, cursor));
        rows.Must(rows.Set(SQL_ATTR_ROW_ARRAY_SIZE, 3));
        // The static cursor gets its description and its rows through requests of their own, so
        // the server is prepared differently. Both branches offer the same four rows, so that a
        // rowset of three leaves one.
        if (cursor == SQL_CURSOR_STATIC) {
            peer.Expect("DX").Reply(status::kOk, kQueryDescription);
            peer.Expect("FX").Reply(status::kOk, List(1, 3, "r1", "r2", "r3"));
            peer.Expect("FX").Reply(status::kNoMoreData, List(4, 1, "r4"));
        } else {
            peer.Expect("DQ")
                .Reply(status::kOk, kQueryDescription)
                .Reply(status::kNoMoreData, List("r1", "r2", "r3", "r4"));
        }
        rows.Must(rows.Execute(kQuery));
        rows.Must(rows.Fetch());
        EXPECT_EQ(SQLGetData(rows, 1, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_ERROR);
        EXPECT_EQ(rows.State(), state);
        EXPECT_TRUE(rows.Message().ends_with(text)) << rows.Error();

        // The size that counts is that of the rowset which the cursor stands on.
        rows.Must(rows.Set(SQL_ATTR_ROW_ARRAY_SIZE, 1));
        // Setting the size to 1 does not change the three rows already fetched, so the read is
        // still refused. Only the next fetch makes a rowset of one row, r4, from which a value can
        // be read.
        EXPECT_EQ(SQLGetData(rows, 1, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_ERROR);
        rows.Must(rows.Fetch());
        EXPECT_EQ(rows.Get(1), "r4");
    }
}

TEST_F(GetData, ThereMustBeSuchAColumnAndARow) {
    const auto refused = [&](SQLUSMALLINT column) {
        return Fails(statement, Get(column, SQL_C_CHAR, sizeof buffer), error::kInvalidColumn);
    };
    Open(statement, status::kNoMoreData, List("only"));
    // Column 1 exists, but the cursor stands before the first row. The last check is its
    // counterpart after the end, and in between the row is there but the column is not.
    EXPECT_TRUE(refused(1));
    statement.Must(statement.Fetch());
    EXPECT_TRUE(refused(0));
    EXPECT_TRUE(refused(2));
    ASSERT_EQ(statement.Fetch(), SQL_NO_DATA);
    EXPECT_TRUE(refused(1));
}

}  // namespace
