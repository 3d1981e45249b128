// SQLGetData in the 8-bit libraries.
#include "odbc/PiecesFixture.h"

namespace {

using namespace support;
using GetData = PiecesFixture<char>;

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
    wchar_t text[8] = L"#";
    SQLLEN length = 0;
    FetchValue(String8("abc"));
    EXPECT_TRUE(Fails(statement, SQLGetData(statement, 1, SQL_C_WCHAR, text, sizeof text, &length), 7006));

    FetchValue(Null);
    statement.Must(SQLGetData(statement, 1, SQL_C_WCHAR, text, sizeof text, &length));
    EXPECT_EQ(length, SQL_NULL_DATA);
    EXPECT_STREQ(text, L"");
}

}  // namespace
