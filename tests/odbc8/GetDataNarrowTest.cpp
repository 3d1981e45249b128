// SQLGetData in the 8-bit libraries.
#include "odbc/PiecesFixture.h"

namespace {

using namespace support;
using GetData = PiecesFixture<char>;

// Every case sets its own locale and logs on again with its own server settings, so that no case
// reads its value under those of the one before.
TEST_F(GetData, PiecesOfTextAddUpForEveryBufferSizeAndCodePage) {
    for (const TextCase& test : kTextCases) {
        SCOPED_TRACE(test.name);
        const ScopedLocale locale(test.locale);
        Reconnect(test.server);
        FetchValue(test.item);
        ExpectPieces(SQL_C_CHAR, test.text);
    }
}

TEST_F(GetData, WideTextIsRefusedUnlessItIsNull) {
    Connect();
    peer.Always("CS");
    wchar_t text[8] = L"#";
    SQLLEN length = 0;
    // The size is given in bytes even for SQL_C_WCHAR, as SQLGetData counts them, and both C types
    // share the one buffer.
    const auto get = [&](SQLSMALLINT cType) {
        return SQLGetData(statement, 1, cType, text, sizeof text, &length);
    };
    FetchValue(String8("abc"));
    EXPECT_TRUE(Fails(statement, get(SQL_C_WCHAR), 7006));

    // A long value is known to be there only once its stream has answered. The column starts afresh after.
    FetchValue(String8("17"), SQL_LONGVARCHAR);
    // The refused call uses up one reply, and the call after it has to ask for stream 17 again
    // instead of reading on. The two requests differ in their second number, 7 for SQL_C_WCHAR and
    // 5 for SQL_C_CHAR.
    peer.Expect("AS").Body(List("17", 7, 1)).Reply(status::kLastPiece, List(2) + "ab");
    EXPECT_TRUE(Fails(statement, get(SQL_C_WCHAR), 7006));
    peer.Expect("AS").Body(List("17", 5, 1)).Reply(status::kLastPiece, List(2) + "ab");
    statement.Must(get(SQL_C_CHAR));
    // The string is built from the reported length, so a wrong count fails here even if the bytes
    // are right.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), length), "ab");

    FetchValue(Null);
    statement.Must(get(SQL_C_WCHAR));
    EXPECT_EQ(length, SQL_NULL_DATA);
    // The buffer held "ab" until now, so an empty text proves that a null value still writes a
    // terminator.
    EXPECT_STREQ(text, L"");

    // A stream is null when it has no id, or when it says so.
    for (const bool hasId : {false, true}) {
        // Without an id no request is expected, as the row alone tells that the value is null.
        FetchValue(hasId ? String8("18") : Null, SQL_LONGVARCHAR);
        if (hasId) peer.Expect("AS").Reply(status::kNullStream);
        statement.Must(get(SQL_C_WCHAR));
        EXPECT_EQ(length, SQL_NULL_DATA) << hasId;
    }
}

TEST_F(GetData, TheDefaultCTypeOfAWideColumnIsTextInTheLocale) {
    Connect();
    char text[16] = "#";
    SQLLEN length = 0;
    FetchValue(Text("Zürich"), SQL_WVARCHAR);
    statement.Must(SQLGetData(statement, 1, SQL_C_DEFAULT, text, sizeof text, &length));
    EXPECT_STREQ(text, "Zürich");
    // Six characters, but the ü takes two bytes in UTF-8, which makes seven.
    EXPECT_EQ(length, 7);
}

TEST_F(GetData, ABoundWideColumnIsRefusedAtFetchUnlessItIsNull) {
    Connect();
    peer.Always("CS");
    for (const auto& [value, sqlType] :
         {std::pair(String8("abc"), SQL_VARCHAR), {String8("17"), SQL_LONGVARCHAR}}) {
        SCOPED_TRACE(sqlType);
        // Two rows of one column: the first holds a value and must be refused, the second is null
        // and must pass.
        Open(statement, status::kNoMoreData, List(value, Null), {{"a", sqlType}});
        wchar_t text[8] = L"#";
        SQLLEN length = 0;
        statement.Must(SQLBindCol(statement, 1, SQL_C_WCHAR, text, sizeof text, &length));
        // The short value comes with the row; only the long one costs a request.
        if (sqlType == SQL_LONGVARCHAR) peer.Expect("AS").Reply(status::kLastPiece, List(3) + "abc");
        EXPECT_TRUE(Fails(statement, statement.Fetch(), 7006));
        EXPECT_STREQ(text, L"#");

        // The refused fetch has still moved the cursor, so this one finds the null row.
        statement.Must(statement.Fetch());
        EXPECT_EQ(length, SQL_NULL_DATA);
        // The bound buffer and length die with this pass of the loop while the statement lives on,
        // so the binding must go first.
        statement.Must(SQLFreeStmt(statement, SQL_UNBIND));
    }
}

}  // namespace
