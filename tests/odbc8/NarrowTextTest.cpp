// How text crosses the edge of the 8-bit libraries: in the process locale, and counted in bytes.
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "odbc/CountedSql.h"
#include "odbc/ServerTexts.h"
#include "odbc/Surface.h"
#include "odbc/vexaodbc.h"

namespace {

using namespace support;
using testing::HasSubstr;
using Narrow = Argument<char>;

// Adds a statement to the peer fixture. The tests script the peer's replies first, then call the
// driver and compare bytes, lengths and return codes.
class NarrowText : public PeerTest<char> {
protected:
    // Leaves the statement with an open result whose columns are as given, ready to be described.
    void Select(const std::vector<ColumnInfo>& columns) {
        Connect();
        ExpectQuery(peer, columns);
        statement.Must(statement.Execute("SELECT * FROM t"));
    }

    // The code, the buffer and the length.
    auto ColumnName(SQLSMALLINT size) {
        // Eight bytes, more than any size passed in, so that writing past `size` shows. In the
        // shown text ~ is a zero byte and # one that was never written: "aéΩ~##" is 5 + 1 + 2
        // bytes.
        Canvas<char> out(8);
        // Starts at a value that no name can have, so a length left unset is noticed.
        SQLSMALLINT length = -1;
        const SQLRETURN code =
            SQLDescribeCol(statement, 1, out.Data(), size, &length, nullptr, nullptr, nullptr, nullptr);
        return std::tuple(code, out.Shown(), length);
    }

    // The connection belongs to the base class, so it is built before this statement and destroyed
    // after it.
    Statement statement{connection};
};

TEST_F(NarrowText, ArgumentsAreReadInTheProcessLocale) {
    // Each case has the locale, the bytes, the length passed and the text the server must get. In
    // "zoë's" the count of 4 covers z, o and the two bytes of ë. A zero byte ends the text before
    // its count does, a byte that is invalid in UTF-8 becomes a question mark, and -1 reads to the
    // terminator just as SQL_NTS does.
    const std::tuple<const char*, std::string, SQLSMALLINT, std::string> cases[] = {
        {kUtf8Locale, "zoëΩ", SQL_NTS, "zoëΩ"},  {kUtf8Locale, "zoë", -1, "zoë"},
        {kUtf8Locale, "zoë's", 4, "zoë"},        {kUtf8Locale, std::string("ab\0cd", 5), 5, "ab"},
        {kUtf8Locale, "a\xEBz", SQL_NTS, "a?z"}, {kLatin1Locale, "zo\xEB", 3, "zoë"},
    };
    Connect();
    peer.Always("CU");
    for (const auto& [locale, bytes, length, sent] : cases) {
        const ScopedLocale scope(locale);
        ExpectCatalog(peer, "pk", List(1, 2, Text(sent), "%"));
        ASSERT_TRUE(statement.Ok(SQLPrimaryKeys(statement, nullptr, 0, nullptr, 0, Narrow(bytes), length)))
            << sent;
    }
    // Without text a length still has to mean something.
    ExpectCatalog(peer, "pk", List(1, 2, Text("t"), "%"));
    EXPECT_TRUE(statement.Ok(SQLPrimaryKeys(statement, nullptr, -1, nullptr, SQL_NTS, Narrow("t"), SQL_NTS)));
    // The neighbours of SQL_NTS, which is -3. They are refused although the pointer is null and
    // there is nothing to measure.
    for (const SQLSMALLINT length : {-2, -4}) {
        EXPECT_EQ(SQLPrimaryKeys(statement, nullptr, length, nullptr, 0, Narrow("t"), SQL_NTS), SQL_ERROR);
        EXPECT_EQ(statement.State(), "HY090");
    }
    EXPECT_EQ(SQLExecDirect(statement, Narrow("SELECT 1"), -2), SQL_ERROR);
    EXPECT_EQ(statement.State(), "HY090");
}

TEST_F(NarrowText, SqlTextMayBeLongerThanA16BitLength) {
    Connect();
    // 13 + 70000 + 8 = 70021 bytes, more than the 65535 that an unsigned 16-bit length can hold.
    const std::string sql = "CREATE TABLE " + std::string(70000, 't') + " (a INT)";
    peer.Always("CU");
    // The error ends the exchange after the request, and the request is all that is examined, so
    // the return code is ignored.
    peer.Expect("DU").Reply(status::kServerError);
    SQLExecDirect(statement, Narrow(sql + "beyond its length"), static_cast<SQLINTEGER>(sql.size()));
    EXPECT_TRUE(peer.Last("DU").body.starts_with(SqlChunks(sql)));
}

TEST_F(NarrowText, AResultIsCutBetweenCharacters) {
    Select({{"aéΩ"}});
    // Five bytes and the terminator fill the six exactly.
    EXPECT_EQ(ColumnName(6), std::tuple(SQL_SUCCESS, "aéΩ~##", 5));
    // Four bytes are free for text. The Ω would need the fourth and a fifth, so it goes as a whole
    // and "aé" stays. The length still tells the full five.
    EXPECT_EQ(ColumnName(5), std::tuple(SQL_SUCCESS_WITH_INFO, "aé~####", 5));
    EXPECT_EQ(statement.State(), "01004");
    EXPECT_EQ(ColumnName(3), std::tuple(SQL_SUCCESS_WITH_INFO, "a~######", 5));
    // A size of 1 has room for the terminator alone. A size of 0 writes nothing and counts as
    // success, not as truncation, though the length is still given.
    EXPECT_EQ(ColumnName(1), std::tuple(SQL_SUCCESS_WITH_INFO, "~#######", 5));
    EXPECT_EQ(ColumnName(0), std::tuple(SQL_SUCCESS, "########", 5));

    const ScopedLocale latin1(kLatin1Locale);
    // The same open result is converted anew under the new locale: é becomes one byte, Ω has none
    // in Latin-1 and turns into a question mark, and three bytes with the terminator fit in four.
    EXPECT_EQ(ColumnName(4), std::tuple(SQL_SUCCESS, "a\xE9?~####", 3));
}

// ODBC's octet length is the most bytes that a value can take in the locale, where a character may take
// several.
TEST_F(NarrowText, ABufferOfTheOctetLengthHoldsAnyValueOfATextColumn) {
    Connect();
    ExpectQuery(peer, {{"a", SQL_VARCHAR, 5}, {"b", SQL_WVARCHAR, 5}}, List(u"Zürüc", u"Zürüc"));
    statement.Must(statement.Execute("SELECT a, b FROM t"));
    const SQLLEN octets = 5 * static_cast<SQLLEN>(MB_CUR_MAX);
    // In a locale of one byte per character, octets and characters would be equal and the checks
    // below could not tell them apart.
    ASSERT_GT(octets, 5);
    std::vector<std::string> values;
    for (const SQLUSMALLINT column : {1, 2}) {
        SCOPED_TRACE(column);
        const auto number = [&](SQLUSMALLINT field) {
            SQLLEN answer = 0;
            statement.Must(SQLColAttribute(statement, column, field, nullptr, 0, nullptr, &answer));
            return answer;
        };
        // The octet length and the older column length count bytes, while length and display size
        // count characters. With an MB_CUR_MAX of 6 that is 30 against 5.
        EXPECT_EQ(number(SQL_DESC_OCTET_LENGTH), octets);
        EXPECT_EQ(number(SQL_COLUMN_LENGTH), octets);
        EXPECT_EQ(number(SQL_DESC_LENGTH), 5);
        EXPECT_EQ(number(SQL_DESC_DISPLAY_SIZE), 5);
        values.emplace_back(octets + 1, '#');
    }
    // Binding waits for a loop of its own, because a growing vector moves its strings and could
    // leave the driver with a dangling pointer.
    for (const SQLUSMALLINT column : {1, 2})
        statement.Must(
            SQLBindCol(statement, column, SQL_C_CHAR, values[column - 1].data(), octets + 1, nullptr));
    statement.Must(statement.Fetch());
    for (const std::string& value : values) EXPECT_STREQ(value.c_str(), "Zürüc");

    const ScopedLocale latin1(kLatin1Locale);
    SQLLEN latin1Octets = 0;
    statement.Must(SQLColAttribute(statement, 1, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &latin1Octets));
    // The statement was executed under the multibyte locale, yet the answer is now 5 * 1, so the
    // product is formed at each call and not kept.
    EXPECT_EQ(latin1Octets, 5);
}

using NarrowCountedSql = CountedSql<char>;

// TEST_F pastes its fixture's name into identifiers, which a template with its angle brackets
// cannot be; hence the alias. The checks themselves are in the fixture.
TEST_F(NarrowCountedSql, EndsOnlyWhereTheApplicationCounted) {
    ReadAsCounted();
}

using NarrowServerTexts = ServerTexts<char>;

TEST_F(NarrowServerTexts, AreReadInTheServersCharacterSet) {
    ReadEveryKind();
}

TEST_F(NarrowText, NativeSqlAndCursorNamesAreMereBytes) {
    Canvas<char> sql(5), name(5);
    SQLINTEGER sqlLength = 0;
    // The literal is in two parts because a hex escape would swallow the a as one more digit. Its
    // bytes are FF, a and the two of é, four in all. Three fit before the terminator, and here the
    // é is split.
    EXPECT_EQ(SQLNativeSql(connection,
                           Narrow("\xFF"
                                  "aé"),
                           SQL_NTS, sql.Data(), 4, &sqlLength),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::tuple(sql.Shown(), sqlLength), std::tuple("\xFF"
                                                             "a\xC3~#",
                                                             4));

    SQLSMALLINT length = 0;
    // Sixty bytes are accepted with a warning and cut to 50, the length that is read back below.
    // The FF, which no UTF-8 text contains, survives unchanged.
    EXPECT_EQ(SQLSetCursorName(statement, Narrow("\xFF" + std::string(59, 'n')), 60), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(SQLGetCursorName(statement, name.Data(), 4, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::tuple(name.Shown(), length), std::tuple("\xFFnn~#", 50));
}

TEST_F(NarrowText, ALongCursorNameIsCutBetweenCharacters) {
    // 49 bytes and the two of é make 51. A cut at 50 would split the é, so 49 are kept.
    const std::string name = std::string(49, 'a') + "é";
    EXPECT_EQ(SQLSetCursorName(statement, Narrow(name), SQL_NTS), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.State(), "01004");

    Canvas<char> kept(52);
    SQLSMALLINT length = 0;
    statement.Must(SQLGetCursorName(statement, kept.Data(), 52, &length));
    EXPECT_EQ(std::tuple(kept.Shown(), length), std::tuple(std::string(49, 'a') + "~##", 49));
}

TEST_F(NarrowText, AMessageIsMeasuredInBytesAndCutBetweenCharacters) {
    Connect();
    peer.Always("OE").Reply(status::kOk, List(u"ΩΩ"));
    // Nothing has been executed that waits for data, so the call is out of sequence and leaves the
    // HY010 record that the rest of the test reads.
    ASSERT_EQ(SQLParamData(statement, nullptr), SQL_ERROR);
    const std::string whole = statement.Message();
    ASSERT_TRUE(whole.ends_with("]\nΩΩ"));
    const auto size = static_cast<SQLSMALLINT>(whole.size());

    Canvas<char> state(7), cutState(7), field(whole.size() + 1), message(whole.size() + 1);
    SQLSMALLINT length = 0;
    // SQLGetDiagField leaves the record in place and so may be called repeatedly; it has to come
    // before SQLError, which takes the record away.
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, statement, 1, SQL_DIAG_SQLSTATE, cutState.Data(), 4, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::tuple(cutState.Shown(), length), std::tuple("HY0~###", 5));
    // One more than the message, for the terminator, is the smallest size that brings it back
    // uncut.
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, statement, 1, SQL_DIAG_MESSAGE_TEXT, field.Data(), size + 1,
                              &length),
              SQL_SUCCESS);
    EXPECT_EQ(length, size);

    const auto next = [&](SQLSMALLINT room) {
        return SQLError(nullptr, nullptr, statement, state.Data(), nullptr, message.Data(), room, &length);
    };
    const ScopedTrace trace;
    // With `size` bytes of room, size - 1 are left for text. The last Ω is dropped whole, and the
    // length still reports the full message.
    EXPECT_EQ(next(size), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(state.Shown(), "HY010~#");
    EXPECT_TRUE(message.Shown().ends_with("]\nΩ~##")) << "room for one byte of the last Ω";
    EXPECT_EQ(length, size);
    EXPECT_THAT(trace.Text(),
                testing::ContainsRegex("\\*\\*\\* error message =\n.*<-- SQLError: .* state = HY010"));

    // The record went with the first call, cut or not. The buffer still holds the old message, and
    // only the three bytes of room are zeroed, over "[Ve".
    EXPECT_EQ(next(3), SQL_NO_DATA);
    EXPECT_TRUE(message.Shown().starts_with("~~~xa ODBC]"));
}

TEST_F(NarrowText, TheUnicodeSqlTypesDoNotExist) {
    const ScopedTrace trace;
    char completed[256];
    peer.Logon();
    connection.Must(SQLDriverConnect(connection, nullptr, Narrow(peer.ConnectionString("UNICODE SQLTYPES=1")),
                                     SQL_NTS, reinterpret_cast<SQLCHAR*>(completed), sizeof completed,
                                     nullptr, 0));
    // Nothing follows the query timeout in the completed string, while the trace shows the setting
    // just as the application passed it.
    EXPECT_THAT(completed, testing::EndsWith(";PWD=demo;STATIC CURSORS=0;QUERY TIMEOUT=0"));
    EXPECT_THAT(trace.Text(), HasSubstr("Connection String: UNICODE SQLTYPES=1;DRIVER=VEXA;"));

    peer.Always("CU");
    // The wide column makes the point: with the setting asked for and SQL_WVARCHAR in the result,
    // its type still has neither a name nor a literal prefix.
    ExpectCatalog(peer, "t3", List(1, 1, "%"), {{"name", SQL_WVARCHAR, 30}, {"type"}}, List("VARCHAR", 12));
    statement.Must(SQLGetTypeInfo(statement, SQL_ALL_TYPES));
    SQLLEN octets = 0;
    char name[16], quote[4];
    statement.Must(SQLColAttribute(statement, 1, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets));
    statement.Must(SQLColAttribute(statement, 1, SQL_DESC_TYPE_NAME, name, sizeof name, nullptr, nullptr));
    statement.Must(
        SQLColAttribute(statement, 1, SQL_DESC_LITERAL_PREFIX, quote, sizeof quote, nullptr, nullptr));
    EXPECT_EQ(octets, 30 * static_cast<SQLLEN>(MB_CUR_MAX));  // as SQL_C_CHAR, in the locale
    EXPECT_STREQ(name, "UNKNOWN TYPE");
    EXPECT_STREQ(quote, "");
    EXPECT_EQ(statement.FetchAll(), (Rows{{"VARCHAR", "12"}}));
}

// Unlike the wide driver, which keeps the setting, a null name is an empty one for the data source to fill.
TEST_F(NarrowText, ANullNameIsEmptyAndTheDataSourceCompletesIt) {
    const ScopedDataSources sources("[D]\nHost=127.0.0.1\nPort=" + std::to_string(peer.Port()) +
                                    "\nNamespace=N\nUID=zed\nPassword=zpw\n");
    // Logs on through the data source and returns the body of the logon request. Disconnecting at
    // the end lets the same connection be used for the next call.
    const auto logon = [&](SQLCHAR* user, SQLCHAR* password) {
        peer.Logon();
        EXPECT_TRUE(connection.Ok(SQLConnect(connection, Narrow("D"), SQL_NTS, user, user ? SQL_NTS : 0,
                                             password, password ? SQL_NTS : 0)));
        const std::string body = peer.Last("CN").body;
        connection.Must(SQLDisconnect(connection));
        return body;
    };
    // Names that are given win over those of the data source. When the password alone is null, it
    // alone is filled in.
    EXPECT_THAT(logon(Narrow("abcdef"), Narrow("pw")),
                testing::StartsWith(List("N", Scramble("abcdef"), Scramble("pw"))));
    EXPECT_THAT(logon(nullptr, nullptr), testing::StartsWith(List("N", Scramble("zed"), Scramble("zpw"))));
    EXPECT_THAT(logon(Narrow("zed"), nullptr),
                testing::StartsWith(List("N", Scramble("zed"), Scramble("zpw"))));
}

TEST_F(NarrowText, TheTraceShowsWhatTheBufferHeldOfTheCompletedString) {
    const ScopedTrace trace;
    // Two bytes more than the driver is told of, to catch it writing past the ten.
    Canvas<char> completed(12);
    SQLSMALLINT length = 0;
    peer.Logon();
    // Room for nine bytes: nine characters would be ten, and the ninth byte would split the é.
    EXPECT_EQ(SQLDriverConnect(connection, nullptr, Narrow(peer.ConnectionString("DRIVER=Véxa")), SQL_NTS,
                               completed.Data(), 10, &length, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(completed.Shown(), "DRIVER=V~###");
    // The line break right after the V shows that the trace stops where the buffer did and does
    // not give the whole string.
    EXPECT_THAT(trace.Text(), HasSubstr("\nszConnStrOut: DRIVER=V\n"));
}

TEST_F(NarrowText, AttributeTextsEndAtTheirLength) {
    SQLULEN dialect = 0;
    // The count of 2 covers the space and the 2, so the 5 must not be read; the leading space does
    // no harm to the number.
    connection.Must(SQLSetConnectAttr(connection, SQL_ATTR_SQL_DIALECT, Narrow(" 25"), 2));
    connection.Must(SQLGetConnectAttr(connection, SQL_ATTR_SQL_DIALECT, &dialect, 0, nullptr));
    EXPECT_EQ(dialect, 2u);

    Canvas<char> name(6);
    connection.Must(SQLSetConnectAttr(connection, SQL_ATTR_CURRENT_CATALOG, Narrow("éa!"), 3));
    connection.Must(SQLGetInfo(connection, SQL_DATABASE_NAME, name.Data(), 5, nullptr));
    // Three bytes of text, then two zeros: SQLGetInfo fills the rest of the five bytes it was
    // given and leaves the sixth alone.
    EXPECT_EQ(name.Shown(), "éa~~#");

    Canvas<char> catalog(4);
    SQLINTEGER length = 0;
    EXPECT_EQ(SQLGetConnectAttr(connection, SQL_ATTR_CURRENT_CATALOG, catalog.Data(), 3, &length),
              SQL_SUCCESS_WITH_INFO);
    // Two bytes are free before the terminator, which the é fills; the a is dropped and the length
    // stays at the full three.
    EXPECT_EQ(std::tuple(catalog.Shown(), length), std::tuple("é~#", 3));
}

}  // namespace
