// The attributes and options of the three kinds of handle, cursor names, and SQLNativeSql.
#include <memory>
#include <optional>
#include <tuple>

#include "odbc/Surface.h"
#include "odbc/vexaodbc.h"

namespace {

using namespace support;
using testing::HasSubstr;
using Wide = Argument<wchar_t>;

// What is set, how that ends, and what is then read. `refused` stands for a read that fails with HYC00.
struct Case {
    SQLINTEGER attribute;
    SQLULEN value;
    SQLRETURN code;
    std::string state;
    std::optional<SQLULEN> read;
};
constexpr std::nullopt_t refused = std::nullopt;

class Attributes : public PeerTest<wchar_t> {
protected:
    // Each number is alone on the heap, so the sanitizer sees a write of the wrong width.
    template <class Number, class Handle, class Getter>
    static std::optional<SQLULEN> Read(const Handle& handle, Getter get, SQLINTEGER attribute) {
        const auto number = std::make_unique<Number>(~Number{});
        SQLINTEGER length = sizeof(Number);
        if (get(handle, attribute, number.get(), 0, &length) != SQL_SUCCESS) {
            EXPECT_EQ(handle.State(), "HYC00");
            return refused;
        }
        EXPECT_EQ(length, sizeof(Number));
        return *number;
    }

    template <class Number, class Handle, class Setter, class Getter>
    static void Check(const Handle& handle, Setter set, Getter get, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "attribute " << c.attribute << " = " << c.value);
            EXPECT_EQ(set(handle, c.attribute, AsPointer(c.value), 0), c.code);
            EXPECT_EQ(handle.State(), c.state);
            EXPECT_EQ(Read<Number>(handle, get, c.attribute), c.read);
        }
    }

    std::optional<SQLULEN> OfConnection(SQLINTEGER attribute) {
        return Read<SQLUINTEGER>(connection, SQLGetConnectAttrW, attribute);
    }
    static std::optional<SQLULEN> Of(const Statement& statement, SQLINTEGER attribute) {
        return Read<SQLULEN>(statement, SQLGetStmtAttrW, attribute);
    }

    // The code, a buffer of six characters as the text was written into it, and the length.
    template <class Write>
    static std::tuple<SQLRETURN, std::string, SQLINTEGER> Written(Write write, SQLINTEGER size) {
        Canvas<wchar_t> out(6);
        SQLINTEGER length = 0;
        const SQLRETURN code = write(out.Data(), size, &length);
        return {code, out.Shown(), length};
    }
};

TEST_F(Attributes, OfAnEnvironment) {
    Check<SQLUINTEGER>(environment, SQLSetEnvAttr, SQLGetEnvAttr,
                       {
                           {SQL_ATTR_ODBC_VERSION, 2, SQL_SUCCESS, "", 2},
                           {SQL_ATTR_ODBC_VERSION, 4, SQL_ERROR, "S1C00", 2},
                           {SQL_ATTR_ODBC_VERSION, 3, SQL_SUCCESS, "", 3},
                           {SQL_ATTR_CONNECTION_POOLING, 2, SQL_SUCCESS, "", 2},
                           {SQL_ATTR_CONNECTION_POOLING, 3, SQL_ERROR, "HYC00", 2},
                           {SQL_ATTR_OUTPUT_NTS, 0, SQL_ERROR, "HYC00", 1},
                           {SQL_ATTR_CP_MATCH, 0, SQL_ERROR, "HYC00", refused},
                       });
}

TEST_F(Attributes, OfAConnectionBeforeConnecting) {
    Check<SQLUINTEGER>(
        connection, SQLSetConnectAttrW, SQLGetConnectAttrW,
        {
            {SQL_ATTR_ACCESS_MODE, 1, SQL_SUCCESS, "", 1},
            {SQL_ATTR_ACCESS_MODE, 2, SQL_SUCCESS, "", 0},
            {SQL_ATTR_AUTOCOMMIT, 0, SQL_SUCCESS, "", 0},
            {SQL_ATTR_LOGIN_TIMEOUT, 7, SQL_SUCCESS, "", 7},
            {SQL_ATTR_LOGIN_TIMEOUT, 0, SQL_SUCCESS, "", 0},
            {SQL_ATTR_TXN_ISOLATION, SQL_TXN_SERIALIZABLE, SQL_SUCCESS_WITH_INFO, "01S02", 2},
            {SQL_ATTR_TXN_ISOLATION, SQL_TXN_READ_UNCOMMITTED, SQL_SUCCESS, "", 1},
            {SQL_ATTR_TXN_ISOLATION, SQL_TXN_REPEATABLE_READ, SQL_SUCCESS_WITH_INFO, "01S02", 2},
            {SQL_ATTR_TXN_ISOLATION, 64, SQL_ERROR, "HY000", 2},
            {SQL_ATTR_DRIVER_TXN_ISOLATION, SQL_TXN_READ_VERIFIED, SQL_SUCCESS, "", 32},
            {SQL_ATTR_CONNECTION_TIMEOUT, 0, SQL_SUCCESS, "", 0},
            {SQL_ATTR_CONNECTION_TIMEOUT, 9, SQL_SUCCESS_WITH_INFO, "01S02", 0},
            {SQL_ATTR_CONNECTION_DEAD, 0, SQL_ERROR, "HYC00", 1},
            {SQL_ATTR_ANSI_APP, 1, SQL_ERROR, "", refused},
            {SQL_ATTR_FEATURE_OPTION, 6, SQL_SUCCESS, "", 2},
            {SQL_ATTR_MAX_ROWS, 5, SQL_SUCCESS, "", refused},
            {SQL_ATTR_METADATA_ID, SQL_FALSE, SQL_SUCCESS, "", SQL_FALSE},
            {SQL_ATTR_METADATA_ID, SQL_TRUE, SQL_ERROR, "HYC00", SQL_FALSE},
            {0x10000 + SQL_ATTR_AUTOCOMMIT, 1, SQL_SUCCESS, "", 1},
        });
    EXPECT_EQ(Of(Statement(connection), SQL_ATTR_MAX_ROWS), 5u);
    connection.Must(connection.Set(SQL_ATTR_ODBC_CURSORS, SQL_CUR_USE_DRIVER));
    EXPECT_EQ(Read<SQLULEN>(connection, SQLGetConnectAttrW, SQL_ATTR_ODBC_CURSORS),
              SQLULEN{SQL_CUR_USE_ODBC});
    EXPECT_EQ(SQLSetConnectOptionW(connection, SQL_CURRENT_QUALIFIER, 0), SQL_SUCCESS_WITH_INFO);
}

TEST_F(Attributes, TheDialectIsANumberOrItsText) {
    const auto dialect = [&](SQLPOINTER value, SQLINTEGER length) {
        connection.Must(SQLSetConnectAttrW(connection, SQL_ATTR_SQL_DIALECT, value, length));
        return Read<SQLULEN>(connection, SQLGetConnectAttrW, SQL_ATTR_SQL_DIALECT);
    };
    EXPECT_EQ(dialect(AsPointer(2), SQL_IS_INTEGER), 2u);
    EXPECT_EQ(dialect(Wide("1"), SQL_NTS), 1u);
    EXPECT_EQ(dialect(AsPointer(2), sizeof(SQLINTEGER)), 2u);
}

TEST_F(Attributes, TheIsolationLevelIsTheServers) {
    Connect();
    for (const SQLULEN replaced : {SQL_TXN_SERIALIZABLE, SQL_TXN_REPEATABLE_READ}) {
        peer.Expect("RC");
        EXPECT_EQ(connection.Set(SQL_ATTR_TXN_ISOLATION, replaced), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(connection.State(), "01S02");
        EXPECT_EQ(connection.Set(SQL_ATTR_TXN_ISOLATION, SQL_TXN_READ_COMMITTED), SQL_SUCCESS);
        peer.Expect("RU");
        connection.Must(connection.Set(SQL_ATTR_TXN_ISOLATION, SQL_TXN_READ_UNCOMMITTED));
    }

    // A level that the server refused is not taken for the current one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        peer.Expect("IL").Body(List(32)).Reply(status::kOk, List(2));
        EXPECT_EQ(connection.Set(SQL_ATTR_TXN_ISOLATION, SQL_TXN_READ_VERIFIED), SQL_ERROR);
        EXPECT_EQ(connection.State(), "HY000");
    }

    peer.Expect("IL").Body(List(0)).Reply(status::kOk, List(32));
    EXPECT_EQ(OfConnection(SQL_ATTR_TXN_ISOLATION), 32u);

    peer.Expect("IL").HangUp();
    SQLUINTEGER level = 7;
    EXPECT_EQ(SQLGetConnectOptionW(connection, SQL_TXN_ISOLATION, &level), SQL_ERROR);
    EXPECT_EQ(level, 7u);
    EXPECT_EQ(OfConnection(SQL_ATTR_CONNECTION_DEAD), 1u);
}

TEST_F(Attributes, ALiveConnectionKeepsItsNamespaceAndFeatures) {
    Connect();
    EXPECT_EQ(OfConnection(SQL_ATTR_CONNECTION_DEAD), 0u);
    EXPECT_EQ(connection.Set(SQL_ATTR_FEATURE_OPTION, 3), SQL_ERROR);
    EXPECT_EQ(connection.State(), "");

    const auto setNamespace = [&] {
        return SQLSetConnectAttrW(connection, SQL_ATTR_CURRENT_CATALOG, Wide("OTHERS"), 5 * sizeof(wchar_t));
    };
    peer.Expect("PG").Reply();
    EXPECT_EQ(setNamespace(), SQL_ERROR);
    EXPECT_EQ(connection.State(), "HYC00");
    peer.Expect("PG").HangUp();
    EXPECT_EQ(setNamespace(), SQL_SUCCESS);
    EXPECT_EQ(connection.State(), "");

    peer.Logon();
    connection.Must(connection.Connect("SERVER=127.0.0.1;PORT=" + std::to_string(peer.Port())));
    EXPECT_THAT(peer.Last("CN").body, testing::StartsWith(List("OTHER")));
}

TEST_F(Attributes, TheCurrentCatalogIsTheNamespace) {
    connection.Must(SQLSetConnectAttrW(connection, SQL_ATTR_CURRENT_CATALOG, Wide("SHOP"), SQL_NTS));
    const auto get = [&](SQLWCHAR* out, SQLINTEGER size, SQLINTEGER* length) {
        return SQLGetConnectAttrW(connection, SQL_ATTR_CURRENT_CATALOG, out, size, length);
    };
    EXPECT_EQ(Written(get, 20), std::tuple(SQL_SUCCESS, "SHOP~#", 16));
    EXPECT_EQ(Written(get, 19), std::tuple(SQL_SUCCESS_WITH_INFO, "SHO~##", 16));
    EXPECT_EQ(Written(get, 0), std::tuple(SQL_SUCCESS, "######", 16));
}

TEST_F(Attributes, TheSecondFactorGoesToTheServerAndNotIntoTheTrace) {
    Connect();
    const ScopedTrace trace;
    peer.Expect("2E").Reply(status::kOk, List(1));
    EXPECT_EQ(OfConnection(SQL_ATTR_TWO_FACTOR), 1u);

    peer.Expect("2F").Body(List("XYZZY")).Reply();
    EXPECT_EQ(SQLSetConnectAttrW(connection, SQL_ATTR_TWO_FACTOR, Wide("XYZZY"), SQL_NTS), SQL_SUCCESS);
    peer.Expect("2F").Reply(status::kSecurityError);
    EXPECT_EQ(SQLSetConnectAttrW(connection, SQL_ATTR_TWO_FACTOR, Wide("XYZZY"), SQL_NTS), SQL_ERROR);
    EXPECT_THAT(connection.Message(), HasSubstr("Invalid TwoFactor Token"));
    EXPECT_THAT(trace.Text(), testing::Not(HasSubstr("XYZZY")));
}

TEST_F(Attributes, TheTraceCanBeStoppedAndStarted) {
    const ScopedTrace trace;
    connection.Must(connection.Set(SQL_ATTR_DRIVER_LOG, 0));
    connection.Commit();
    connection.Must(connection.Set(SQL_ATTR_DRIVER_LOG, 1));
    EXPECT_THAT(trace.Text(), testing::ContainsRegex("Log Stopped!\n[^\n]*Log Started!\n"));
}

TEST_F(Attributes, OfAStatement) {
    const Statement statement(connection);
    constexpr SQLULEN kWide = 0x123456789A;
    constexpr SQLULEN kBeyond32Bits = (SQLULEN{1} << 32) + 2;
    EXPECT_EQ(Of(statement, SQL_ATTR_CONCURRENCY), SQLULEN{SQL_CONCUR_READ_ONLY});  // as ODBC begins
    Check<SQLULEN>(
        statement, SQLSetStmtAttrW, SQLGetStmtAttrW,
        {
            {SQL_ATTR_QUERY_TIMEOUT, 30, SQL_SUCCESS, "", 30},
            {SQL_ATTR_QUERY_TIMEOUT, 0, SQL_SUCCESS, "", 0},
            {SQL_ATTR_MAX_ROWS, INT_MAX, SQL_SUCCESS, "", INT_MAX},
            {SQL_ATTR_NOSCAN, 0, SQL_SUCCESS, "", 1},
            {SQL_ATTR_MAX_LENGTH, 1, SQL_ERROR, "HYC00", refused},
            {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF, SQL_SUCCESS, "", SQL_ASYNC_ENABLE_OFF},
            {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON, SQL_ERROR, "HYC00", SQL_ASYNC_ENABLE_OFF},
            {SQL_ATTR_RETRIEVE_DATA, SQL_RD_ON, SQL_SUCCESS, "", SQL_RD_ON},
            {SQL_ATTR_RETRIEVE_DATA, SQL_RD_OFF, SQL_ERROR, "HYC00", SQL_RD_ON},
            {SQL_ATTR_USE_BOOKMARKS, SQL_UB_OFF, SQL_SUCCESS, "", SQL_UB_OFF},
            {SQL_ATTR_USE_BOOKMARKS, SQL_UB_VARIABLE, SQL_ERROR, "HYC00", SQL_UB_OFF},
            {SQL_ATTR_ROW_BIND_TYPE, 48, SQL_SUCCESS, "", 48},
            {SQL_ATTR_ROW_BIND_TYPE, 0, SQL_SUCCESS, "", 0},
            {SQL_ATTR_ROW_BIND_TYPE, kBeyond32Bits, SQL_ERROR, "HY024", 0},
            {SQL_ATTR_CONCURRENCY, SQL_CONCUR_VALUES, SQL_SUCCESS_WITH_INFO, "01S02", SQL_CONCUR_LOCK},
            {SQL_ATTR_CURSOR_SENSITIVITY, SQL_SENSITIVE, SQL_ERROR, "HYC00", SQL_UNSPECIFIED},
            {SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE, SQL_SUCCESS, "", SQL_SCROLLABLE},
            {SQL_ATTR_CURSOR_SENSITIVITY, SQL_UNSPECIFIED, SQL_SUCCESS, "", SQL_INSENSITIVE},
            {SQL_ATTR_ENABLE_AUTO_IPD, 1, SQL_ERROR, "HYC00", 0},
            {SQL_ATTR_PARAMSET_SIZE, 65535, SQL_SUCCESS, "", 65535},
            {SQL_ATTR_PARAMSET_SIZE, 65536, SQL_ERROR, "HY024", 65535},
            {SQL_ATTR_PARAM_STATUS_PTR, kWide, SQL_SUCCESS, "", kWide},
            {SQL_ATTR_ROWS_FETCHED_PTR, kWide, SQL_SUCCESS, "", kWide},
            {SQL_ATTR_ROW_BIND_OFFSET_PTR, kWide, SQL_SUCCESS, "", kWide},
            {SQL_ROWSET_SIZE, kBeyond32Bits, SQL_ERROR, "HY024", 1},
            {SQL_ATTR_ROW_ARRAY_SIZE, kBeyond32Bits, SQL_ERROR, "HY024", 1},
            {SQL_ATTR_ROW_ARRAY_SIZE, 9, SQL_SUCCESS, "", 9},
            {SQL_ATTR_ROW_OPERATION_PTR, 0, SQL_ERROR, "HYC00", refused},
            {SQL_ATTR_METADATA_ID, SQL_FALSE, SQL_SUCCESS, "", SQL_FALSE},
            {SQL_ATTR_METADATA_ID, SQL_TRUE, SQL_ERROR, "HYC00", SQL_FALSE},
        });
    EXPECT_NE(Of(statement, SQL_ATTR_APP_ROW_DESC), Of(statement, SQL_ATTR_IMP_ROW_DESC));
    EXPECT_EQ(SQLParamOptions(statement, 65536, nullptr), SQL_ERROR);
    EXPECT_EQ(statement.State(), "HY024");
}

// An option that counts rows is as wide as a length; the others are 32 bits and leave the upper half alone.
TEST_F(Attributes, AnOdbc2OptionHasTheWidthOfWhatItCounts) {
    const Statement statement(connection);
    constexpr SQLULEN kUpperHalf = 0xFFFFFFFF'00000000;
    const std::tuple<SQLUSMALLINT, SQLULEN, SQLULEN> cases[] = {
        {SQL_MAX_ROWS, 5, 5},
        {SQL_ROWSET_SIZE, 3, 3},
        {SQL_QUERY_TIMEOUT, 30, kUpperHalf | 30},
        {SQL_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY, kUpperHalf},
    };
    for (const auto& [option, value, read] : cases) {
        statement.Must(SQLSetStmtOption(statement, option, value));
        const auto answer = std::make_unique<SQLULEN>(~SQLULEN{0});
        statement.Must(SQLGetStmtOption(statement, option, answer.get()));
        EXPECT_EQ(*answer, read) << option;
    }
}

// A data source switches time-outs off unless it says otherwise. One that is set then is not kept, and says
// so, also when it is set for the statements of a connection that has none yet.
TEST_F(Attributes, ATimeOutThatTheDataSourceSwitchedOffIsNotKept) {
    const std::string server = "\nHost=127.0.0.1\nPort=" + std::to_string(peer.Port()) + "\n";
    const ScopedDataSources sources{"[shop]" + server + "[timed]" + server + "Query Timeout = 0\n"};
    peer.Always("CU");
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept);
        peer.Logon();
        connection.Must(
            connection.Connect(kept ? "DSN=timed;UID=demo;PWD=demo" : "DSN=shop;UID=demo;PWD=demo"));
        EXPECT_EQ(SQLSetConnectOptionW(connection, SQL_QUERY_TIMEOUT, 30),
                  kept ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(connection.State(), kept ? "" : "01S02");
        Statement statement(connection);
        EXPECT_EQ(Of(statement, SQL_ATTR_QUERY_TIMEOUT), kept ? 30 : 0);
        Check<SQLULEN>(statement, SQLSetStmtAttrW, SQLGetStmtAttrW,
                       {
                           {SQL_ATTR_QUERY_TIMEOUT, 0, SQL_SUCCESS, "", 0},
                           kept ? Case{SQL_ATTR_QUERY_TIMEOUT, 30, SQL_SUCCESS, "", 30}
                                : Case{SQL_ATTR_QUERY_TIMEOUT, 30, SQL_SUCCESS_WITH_INFO, "01S02", 0},
                       });
        ExpectQuery(peer, {{"a"}});
        statement.Must(statement.Execute("SELECT a FROM t"));
        EXPECT_THAT(peer.Last("DQ").body, testing::EndsWith(List(kept ? 30 : 0, 0)));
        statement.Free();
        connection.Must(SQLDisconnect(connection));
    }
}

// A request carries a time-out and a row limit as a signed 32-bit number; a larger one becomes the largest.
TEST_F(Attributes, ALimitBeyondWhatARequestCarriesIsTheLargest) {
    Connect();
    peer.Always("CU");
    Statement statement(connection);
    for (const SQLINTEGER attribute : {SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_MAX_ROWS}) {
        EXPECT_EQ(statement.Set(attribute, (SQLULEN{1} << 32) + 2), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(statement.State(), "01S02");
    }
    EXPECT_EQ(Of(statement, SQL_ATTR_MAX_ROWS), SQLULEN{INT_MAX});
    ExpectQuery(peer, {{"a"}});
    statement.Must(statement.Execute("SELECT a FROM t"));
    EXPECT_THAT(peer.Last("DQ").body, testing::EndsWith(List(INT_MAX, INT_MAX)));
}

TEST_F(Attributes, TheScrollOptionsOfOdbc2) {
    Connect({}, "STATIC CURSORS=1");
    peer.Always("CU");
    const Statement statement(connection);
    EXPECT_EQ(SQLSetScrollOptions(statement, SQL_CONCUR_READ_ONLY, 20, 10), SQL_ERROR);
    EXPECT_EQ(SQLSetScrollOptions(statement, SQL_CONCUR_READ_ONLY, SQL_SCROLL_STATIC, 10), SQL_SUCCESS);
    EXPECT_EQ(Of(statement, SQL_ATTR_CURSOR_TYPE), SQL_CURSOR_STATIC);
    EXPECT_EQ(Of(statement, SQL_ATTR_ROW_ARRAY_SIZE), 10u);
    EXPECT_EQ(Of(statement, SQL_ATTR_CONCURRENCY), SQLULEN{SQL_CONCUR_READ_ONLY});
}

TEST_F(Attributes, CursorNamesAreMadeUpCutAndKeptApart) {
    const Statement first(connection), second(connection);
    const auto name = [](const Statement& statement, SQLSMALLINT size) {
        Canvas<wchar_t> out(size + 1);
        SQLSMALLINT length = 0;
        const SQLRETURN code = SQLGetCursorNameW(statement, out.Data(), size, &length);
        return std::tuple(code, out.Shown(), length);
    };
    EXPECT_EQ(name(first, 3), std::tuple(SQL_SUCCESS, "c1~#", 2));
    EXPECT_EQ(name(second, 2), std::tuple(SQL_SUCCESS_WITH_INFO, "c~#", 2));
    EXPECT_EQ(name(first, 0), std::tuple(SQL_SUCCESS_WITH_INFO, "#", 2));

    EXPECT_EQ(SQLSetCursorNameW(first, Wide("c2"), SQL_NTS), SQL_ERROR);
    EXPECT_EQ(first.State(), "3C000");
    for (const char* accepted : {"c1", "c", "C2", "c22"})
        EXPECT_EQ(SQLSetCursorNameW(first, Wide(accepted), SQL_NTS), SQL_SUCCESS) << accepted;

    first.Must(SQLSetCursorNameW(first, Wide(std::string(50, 'm')), SQL_NTS));
    EXPECT_EQ(SQLSetCursorNameW(first, Wide(std::string(60, 'n')), 60), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(first.State(), "01004");
    EXPECT_EQ(name(first, 51), std::tuple(SQL_SUCCESS, std::string(50, 'n') + "~#", 50));
}

TEST_F(Attributes, NativeSqlCountsCharacters) {
    const auto native = [&](SQLWCHAR* out, SQLINTEGER size, SQLINTEGER* length) {
        return SQLNativeSqlW(connection, Wide("SELÉ"), SQL_NTS, out, size, length);
    };
    EXPECT_EQ(Written(native, 0), std::tuple(SQL_SUCCESS, "######", 4));
    EXPECT_EQ(Written(native, 1), std::tuple(SQL_SUCCESS_WITH_INFO, "~#####", 4));
    EXPECT_EQ(Written(native, 4), std::tuple(SQL_SUCCESS_WITH_INFO, "SEL~##", 4));
    EXPECT_EQ(Written(native, 5), std::tuple(SQL_SUCCESS, "SELÉ~#", 4));
}

}  // namespace
