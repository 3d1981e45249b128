// A wide-character application under iODBC. It links the driver manager, which loads the Unicode driver.
#include <gmock/gmock.h>

#include "support/Odbc.h"
#include "support/Process.h"
#include "support/TestServer.h"

namespace support {
namespace {

using testing::HasSubstr;

std::string DataSource(int port) {
    return "[vexaw]\nDriver = " VEXA_LIBRARY_DIR "/libvexaodbcw.so\nHost = 127.0.0.1\nPort = " +
           std::to_string(port) + "\nUID = demo\nPassword = demo\n";
}

class IodbcTest : public testing::Test {
protected:
    // The table is created while autocommit still has its default, on, so a rollback in a test
    // cannot remove it.
    void SetUp() override {
        connection.Must(connection.Connect("DSN=vexaw"));
        statement.emplace(connection);
        statement->Must(
            statement->Execute("CREATE TABLE t (größe INTEGER, name VARCHAR(20), price NUMERIC(18,4), born "
                               "DATE, story LONGVARCHAR)"));
    }

    // ODBC keeps the addresses and reads them only at execution, so value and indicator must stay
    // alive, and may be changed, until then.
    void Bind(SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType, void* value, SQLLEN* indicator) {
        statement->Must(
            SQLBindParameter(*statement, number, SQL_PARAM_INPUT, cType, sqlType, 0, 0, value, 0, indicator));
    }

    // The order of the members matters. The data source needs the server's port, ODBCINI must be
    // set before the driver is loaded, and the statement must be destroyed before its connection,
    // which happens in reverse order of declaration.
    TestServer server;
    // The same for all tests: the driver chooses its odbc.ini once, and iODBC keeps it loaded.
    static inline ScratchFolder folder;
    ScopedVariable odbcIni{"ODBCINI", folder.Write("odbc.ini", DataSource(server.Port())).c_str()};
    OdbcEnvironment<wchar_t> environment;
    OdbcConnection<wchar_t> connection{environment};
    // Optional because a statement can be allocated only on an open connection, which exists from
    // SetUp on.
    std::optional<OdbcStatement<wchar_t>> statement;
};

TEST_F(IodbcTest, ValuesAndNullsComeBackAsTheyWent) {
    SQLINTEGER size = 7;
    std::wstring name = L"Zürich 東京 😀", price = L"-12345678901234.5678", story;
    DATE_STRUCT born = {1815, 12, 10};
    // One round adds 1 + 2 + 3 + 4 = 10 bytes of UTF-8, so the text comes to 500,000 bytes, with
    // characters of every encoded length throughout.
    for (int i = 0; i < 50000; ++i) story += L"aé東😀";
    SQLLEN indicator = SQL_NTS;

    statement->Must(statement->Prepare("INSERT INTO t VALUES (?, ?, ?, ?, ?)"));
    Bind(1, SQL_C_SLONG, SQL_INTEGER, &size, nullptr);
    Bind(2, SQL_C_WCHAR, SQL_WVARCHAR, name.data(), &indicator);
    Bind(3, SQL_C_WCHAR, SQL_NUMERIC, price.data(), &indicator);
    Bind(4, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &born, &indicator);
    Bind(5, SQL_C_WCHAR, SQL_WLONGVARCHAR, story.data(), &indicator);
    statement->Must(statement->Execute());
    // Parameters 2 to 5 share this indicator, so one assignment turns them all into nulls without
    // binding again. Parameter 1 has no indicator and stays 7, which is why the query below finds
    // both rows.
    indicator = SQL_NULL_DATA;
    statement->Must(statement->Execute());
    statement->Must(SQLFreeStmt(*statement, SQL_RESET_PARAMS));

    EXPECT_EQ(statement->Query("SELECT * FROM t WHERE größe = 7"),
              (Rows{{"7", ToUtf8(name), ToUtf8(price), "1815-12-10", ToUtf8(story)},
                    {"7", "NULL", "NULL", "NULL", "NULL"}}));
}

TEST_F(IodbcTest, RollbackUndoesOnlyWhatWasNotCommitted) {
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    statement->Must(statement->Execute("INSERT INTO t (name) VALUES ('kept')"));
    connection.Must(connection.Commit());
    statement->Must(statement->Execute("INSERT INTO t (name) VALUES ('undone')"));
    connection.Must(connection.Rollback());
    EXPECT_EQ(statement->Query("SELECT name FROM t"), Rows{{"kept"}});
}

TEST_F(IodbcTest, CatalogListsTheColumns) {
    // Counted from zero: COLUMN_NAME is the fourth column of the SQLColumns result.
    constexpr size_t kColumnName = 3;
    statement->Must(
        SQLColumnsW(*statement, nullptr, 0, nullptr, 0, Argument<wchar_t>("t"), SQL_NTS, nullptr, 0));
    Row names;
    for (const Row& column : statement->FetchAll()) names.push_back(column[kColumnName]);
    EXPECT_EQ(names, (Row{"größe", "name", "price", "born", "story"}));
}

// iODBC reads a rowset size that the driver changed back into 32 bits, so the driver must not change it.
TEST_F(IodbcTest, ARowsetSizeBeyond32BitsIsRefused) {
    // Cut to 32 bits this value is 2, a valid rowset size, so a silent truncation would look like
    // success.
    constexpr SQLULEN kBeyond32Bits = (SQLULEN{1} << 32) + 2;
    EXPECT_EQ(statement->Set(SQL_ATTR_ROW_ARRAY_SIZE, kBeyond32Bits), SQL_ERROR);
    EXPECT_EQ(statement->State(), "HY024");
}

// An ODBC 2 application reads the records of a rowset one SQLError after the other.
TEST_F(IodbcTest, EachRecordOfARowsetReachesSQLError) {
    statement->Must(statement->Execute("INSERT INTO t (name) VALUES ('long')"));
    statement->Must(statement->Execute("INSERT INTO t (name) VALUES ('longer')"));
    OdbcEnvironment<wchar_t> odbc2(SQL_OV_ODBC2);
    OdbcConnection<wchar_t> old(odbc2);
    old.Must(old.Connect("DSN=vexaw"));
    OdbcStatement<wchar_t> rows(old);
    // Each element has room for two characters and the NUL, so "long" and "longer" are both
    // truncated and each row yields a warning.
    wchar_t names[2][3];
    SQLULEN fetched = 0;
    SQLUSMALLINT status[2];
    rows.Must(SQLSetStmtOption(rows, SQL_ROWSET_SIZE, 2));
    rows.Must(rows.Execute("SELECT name FROM t"));
    rows.Must(SQLBindCol(rows, 1, SQL_C_WCHAR, names, sizeof names[0], nullptr));
    EXPECT_EQ(SQLExtendedFetch(rows, SQL_FETCH_NEXT, 0, &fetched, status), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(fetched, 2u);
    std::vector<std::string> states;
    SQLWCHAR state[6];
    // SQLError removes the record it returns, so the loop moves on to the next one and ends when
    // none is left. The state buffer holds five characters and the NUL.
    while (SQL_SUCCEEDED(SQLErrorW(odbc2, old, rows, state, nullptr, nullptr, 0, nullptr)))
        states.push_back(ToUtf8(reinterpret_cast<wchar_t*>(state)));
    // SQLExtendedFetch puts a record for the row before that of each value.
    EXPECT_THAT(states, testing::ElementsAre("01S01", "01004", "01S01", "01004"));
}

TEST_F(IodbcTest, ErrorCarriesItsStateAndTheServersText) {
    // The missing table has a name outside ASCII, so the server's text must survive the conversion
    // to wide characters and back.
    EXPECT_EQ(statement->Execute("SELECT * FROM 東京"), SQL_ERROR);
    const Diagnostic error = statement->Error();
    EXPECT_EQ(error.state, "42S02");
    EXPECT_THAT(error.message, HasSubstr("東京"));
}

}  // namespace
}  // namespace support
