// Connecting, the completed connection string, and ending transactions.
#include <functional>

#include "odbc/Surface.h"
#include "odbc/vexaodbc.h"

namespace {

using namespace support;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using Wide = Argument<wchar_t>;

// Gives each test a scripted server and a data source that leads to it. A connect reaches that
// server only after the test has called peer.Logon() or scripted the steps itself.
class Connecting : public PeerTest<wchar_t> {
protected:
    // Connects the fixture's own handle and returns the plain code, because its callers also
    // expect warnings and errors. The length of the completed string goes to the member length.
    SQLRETURN DriverConnect(const std::string& text, wchar_t* out, SQLSMALLINT size) {
        return SQLDriverConnectW(connection, nullptr, Wide(text), SQL_NTS, out, size, &length,
                                 SQL_DRIVER_PROMPT);
    }

    // Connects a handle of its own and returns the completed string. The handle is gone
    // afterwards, so a test may call this repeatedly and the fixture's connection stays
    // unconnected.
    std::string Completed(const std::string& text) {
        const OdbcConnection<wchar_t> fresh(environment);
        wchar_t out[512];
        peer.Logon();
        fresh.Must(SQLDriverConnectW(fresh, nullptr, Wide(text), SQL_NTS, out, 512, &length, 0));
        // The length is in characters and does not count the terminator.
        EXPECT_EQ(length, std::wcslen(out));
        return ToUtf8(out);
    }

    // Must be declared before sources, whose initializer uses it: members are initialized in the
    // order of their declaration.
    const std::string port = std::to_string(peer.Port());
    // The password contains a semicolon, so it is one value in this file but needs braces in a
    // connection string.
    const ScopedDataSources sources{"[shop]\nHost=127.0.0.1\nPort=" + port +
                                    "\nNamespace=SHOP\nUID=ann\nPassword=from;file\n"};
    // A length that no connect reports, so that a test can tell when it was left alone.
    SQLSMALLINT length = -1;
};

TEST_F(Connecting, TheCompletedStringNamesEverySetting) {
    const std::string server = ";SERVER=127.0.0.1;PORT=" + port;
    const std::string defaults = ";STATIC CURSORS=0;QUERY TIMEOUT=1;UNICODE SQLTYPES=0";
    // The UID and PWD of the string win over those of the data source, which in turn supplies the
    // server, the port and the namespace that the string does not name.
    EXPECT_EQ(Completed("DSN=shop;UID=bob;PWD=x"),
              "DSN=shop" + server + ";DATABASE=SHOP;AUTHENTICATION METHOD=0;UID=bob;PWD=x" + defaults);

    peer.Always("SN").Reply();
    // A setting given in the string replaces its default, and STREAMPREFETCH is listed because it
    // was given. QUERY TIMEOUT comes out as 0 here, not as the 1 of the defaults, although the
    // string does not mention it.
    EXPECT_EQ(Completed("DRIVER=Vexa" + server + ";STATIC CURSORS=1;UNICODE SQLTYPES=1;STREAMPREFETCH=500"),
              "DRIVER=Vexa" + server + ";DATABASE=;AUTHENTICATION METHOD=0;UID=;PWD=" +
                  ";STATIC CURSORS=1;QUERY TIMEOUT=0;UNICODE SQLTYPES=1;STREAMPREFETCH=500");

    // With neither a DSN nor a DRIVER, the text comes back in front exactly as it was written. The
    // settings read from it follow under their standard names, so host appears again as SERVER.
    const std::string bare = "host=127.0.0.1;port=" + port + ";query timeout=1";
    EXPECT_EQ(Completed(bare), bare + server + ";DATABASE=;AUTHENTICATION METHOD=0;UID=;PWD=" + defaults);
}

// Appended keys cannot take the password to another host or log on as another user.
TEST_F(Connecting, TheFirstOfARepeatedKeyHolds) {
    peer.Logon();
    // That the connect reaches the peer at all shows that the first host and port were used. The
    // user and password are seen in the logon, checked below.
    connection.Must(connection.Connect(peer.ConnectionString() + "HOST=elsewhere;PORT=1;UID=eve;PWD=guess"));
    EXPECT_THAT(peer.Last("CN").body, StartsWith(List("USER", Scramble("demo"), Scramble("demo"))));
}

TEST_F(Connecting, ACompletedStringThatDoesNotFitIsAWarning) {
    // Measured from a connect that had room enough, so that the test does not depend on the length
    // of the port number.
    const size_t whole = Completed("DSN=shop").size();
    Canvas<wchar_t> out(10);
    peer.Logon();
    // A buffer of 8 holds seven characters and the terminator, and the two places behind it stay
    // untouched. The connect itself succeeds, and the length is that of the whole string.
    EXPECT_EQ(DriverConnect("DSN=shop", out.Data(), 8), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(out.Shown(), "DSN=sho~##");
    EXPECT_EQ(length, whole);
    EXPECT_EQ(connection.State(), "01004");
}

TEST_F(Connecting, WithoutRoomTheCompletedStringIsStillMeasured) {
    const size_t whole = Completed("DSN=shop").size();
    Canvas<wchar_t> out(4);
    // No buffer but a size, and a buffer but no size: in both cases nothing can be written, and
    // the call must still report the full length.
    const std::pair<SQLWCHAR*, SQLSMALLINT> buffers[] = {{nullptr, 8}, {out.Data(), 0}};
    for (const auto& [buffer, size] : buffers) {
        const OdbcConnection<wchar_t> fresh(environment);
        SQLSMALLINT measured = -1;
        peer.Logon();
        fresh.Must(SQLDriverConnectW(fresh, nullptr, Wide("DSN=shop"), SQL_NTS, buffer, size, &measured, 0));
        EXPECT_EQ(measured, whole) << size;
    }
    // With a size of 0 not even a terminator may be written.
    EXPECT_EQ(out.Shown(), "####");
}

TEST_F(Connecting, AFailureLeavesTheOutputAlone) {
    Canvas<wchar_t> out(4);
    // The handshake succeeds and only the logon is refused, so the failure comes after the
    // connection string has been read and the server reached.
    peer.Expect("HS").Reply(status::kOk, HandshakeReply());
    peer.Expect("CN").Reply(status::kBadPassword);
    EXPECT_EQ(DriverConnect("DSN=shop", out.Data(), 4), SQL_ERROR);
    EXPECT_EQ(connection.State(), "28000");
    EXPECT_EQ(out.Shown(), "####");
    // Still the value from the fixture: a failed connect does not write the length either.
    EXPECT_EQ(length, -1);

    // SQL_NTS is -3, so -1 is an invalid length. It is refused without a further step of the peer.
    EXPECT_EQ(SQLDriverConnectW(connection, nullptr, Wide("DSN=shop"), -1, nullptr, 0, nullptr, 0),
              SQL_ERROR);
    EXPECT_EQ(connection.State(), "HY090");
}

TEST_F(Connecting, ANullArgumentIsEmptyAndTheDataSourceCompletesIt) {
    // Connects, disconnects and returns the body of the logon, which begins with the namespace,
    // the user and the password.
    const auto logon = [&](SQLWCHAR* user, SQLSMALLINT userLength, SQLWCHAR* password) {
        peer.Logon();
        EXPECT_TRUE(
            connection.Ok(SQLConnectW(connection, Wide("shop"), 5, user, userLength, password, SQL_NTS)));
        connection.Must(SQLDisconnect(connection));
        return peer.Last("CN").body;
    };
    // The length decides, not the terminator: 3 characters of "bobby" are the user "bob".
    EXPECT_THAT(logon(Wide("bobby"), 3, Wide("pw")),
                StartsWith(List("SHOP", Scramble("bob"), Scramble("pw"))));
    // A null pointer counts as empty even with SQL_NTS, so user and password come from the data
    // source.
    EXPECT_THAT(logon(nullptr, SQL_NTS, nullptr),
                StartsWith(List("SHOP", Scramble("ann"), Scramble("from;file"))));
}

// Each connect is made from its own arguments and its own data source. Before each case the handle has
// connected to the peer with every key that the peer's string names.
TEST_F(Connecting, AConnectTakesNothingFromTheOneBefore) {
    // A second server, so that a host or port kept from the earlier connect would show: the logon
    // would go to the wrong one of the two.
    ScriptedPeer other;
    const std::string otherPort = std::to_string(other.Port());
    const ScopedDataSources named("[other]\nHost=127.0.0.1\nPort=" + otherPort +
                                  "\nUID=zed\nPassword=zpw\n[nohost]\nUID=zed\n");
    const std::string otherServer = "SERVER=127.0.0.1;PORT=" + otherPort;
    const struct {
        bool driverConnect;
        std::string text;       // the connection string, or the data source of SQLConnectW
        // Without a UID and PWD the logon carries Null for both, while a missing namespace is sent
        // as an empty text.
        std::string logon;      // how the other server's "CN" begins; empty when no server is reached
        std::string completed;  // how the completed string begins
    } cases[] = {
        {true, "DRIVER=Vexa;" + otherServer + ";DATABASE=USER", List("USER", Null, Null),
         "DRIVER=Vexa;" + otherServer + ";DATABASE=USER;AUTHENTICATION METHOD=0;UID=;PWD=;STATIC CURSORS=0;"},
        {false, "other", List("", Scramble("zed"), Scramble("zpw")), ""},
        {true, "DSN=other", List("", Scramble("zed"), Scramble("zpw")),
         "DSN=other;" + otherServer + ";DATABASE=;AUTHENTICATION METHOD=0;UID=zed;PWD=zpw;STATIC CURSORS=0;"},
        {true, "DSN=nohost", "", ""},
    };
    for (const auto& [driverConnect, text, logon, completed] : cases) {
        SCOPED_TRACE(text);
        peer.Logon();
        // Sets more than the next connect names. STATIC CURSORS must be back at 0 in its completed
        // string.
        connection.Must(connection.Connect(peer.ConnectionString("STATIC CURSORS=1")));
        connection.Must(SQLDisconnect(connection));

        // A script is prepared only when a logon is expected, since Finish() at the end waits for
        // the steps that were scripted.
        if (!logon.empty()) other.Logon();
        wchar_t out[512] = {};
        const SQLRETURN code = driverConnect
                                   ? DriverConnect(text, out, 512)
                                   : SQLConnectW(connection, Wide(text), SQL_NTS, nullptr, 0, nullptr, 0);
        // The data source has no host. The connect must fail and not fall back on the host of the
        // connection before.
        if (logon.empty()) {
            EXPECT_EQ(code, SQL_ERROR);
            continue;
        }
        EXPECT_TRUE(connection.Ok(code));
        EXPECT_THAT(other.Last("CN").body, StartsWith(logon));
        // SQLConnectW has no completed string, so out stays empty there, and the empty expectation
        // matches it.
        EXPECT_THAT(ToUtf8(out), StartsWith(completed));
        connection.Must(SQLDisconnect(connection));
    }
    other.Finish();
}

// Nothing inside braces becomes a key, and the completed string braces what needs it.
TEST_F(Connecting, ABracedValueIsOneValue) {
    // The password as the server must receive it. If the PORT inside it were taken for a key, the
    // connect would go to the next port and not to the peer.
    const std::string secret = "x;PORT=" + std::to_string(peer.Port() + 1) + ";Z=}";
    // The same password as a connection string writes it: the closing brace that belongs to the
    // value is doubled, and a third one ends it.
    const std::string password = "{x;PORT=" + std::to_string(peer.Port() + 1) + ";Z=}}}";
    wchar_t out[512] = {};
    peer.Logon();
    connection.Must(DriverConnect(peer.ConnectionString("UID={alice};PWD=" + password), out, 512));
    const std::string completed = ToUtf8(out);
    // Braces come back only where they are needed: {alice} returns as plain alice, while the
    // password keeps its braces.
    EXPECT_THAT(completed, HasSubstr(";UID=alice;PWD=" + password + ";"));
    connection.Must(SQLDisconnect(connection));

    peer.Logon();
    connection.Must(DriverConnect("DSN=shop", out, 512));
    EXPECT_THAT(ToUtf8(out), HasSubstr(";UID=ann;PWD={from;file};"));
    connection.Must(SQLDisconnect(connection));

    // The completed strings open the same connections again.
    for (const std::string& again : {completed, ToUtf8(out)}) {
        peer.Logon();
        // This overwrites out, but the loop runs over copies that were made before its first
        // round.
        connection.Must(DriverConnect(again, out, 512));
        connection.Must(SQLDisconnect(connection));
    }
    // Every connection here makes three requests, HS, CN and DC, so the four logons are at 1, 4, 7
    // and 10. The last two must equal the first two.
    const std::vector<Request> requests = peer.Requests();
    const std::string alice = List("USER", Scramble("alice"), Scramble(secret));
    const std::string ann = List("SHOP", Scramble("ann"), Scramble("from;file"));
    EXPECT_THAT(requests.at(1).body, StartsWith(alice));
    EXPECT_THAT(requests.at(4).body, StartsWith(ann));
    EXPECT_THAT(requests.at(7).body, StartsWith(alice));
    EXPECT_THAT(requests.at(10).body, StartsWith(ann));
}

// A byte that is not UTF-8 belongs to a file written in Latin-1, and is read so.
TEST_F(Connecting, ADataSourceWrittenWithCrLfIsReadAsOneWrittenWithLf) {
    // If the carriage return stayed at the end of each value, the host, the user and the password
    // would all be wrong.
    const ScopedDataSources named("[crlf]\r\nHost=127.0.0.1\r\nPort=" + port +
                                  "\r\nUID=ann\r\nPassword=pw\r\n");
    peer.Logon();
    connection.Must(SQLConnectW(connection, Wide("crlf"), SQL_NTS, nullptr, 0, nullptr, 0));
    EXPECT_THAT(peer.Last("CN").body, StartsWith(List("", Scramble("ann"), Scramble("pw"))));
}

TEST_F(Connecting, DataSourceValuesAreReadInTheLocale) {
    // The same name twice, with the ü as the two bytes C3 BC of UTF-8 and as the single byte FC of
    // Latin-1. Both must reach the server as the same namespace.
    const ScopedDataSources named("[utf8]\nHost=127.0.0.1\nPort=" + port + "\nNamespace=Z\xC3\xBCrich\n" +
                                  "[latin1]\nHost=127.0.0.1\nPort=" + port + "\nNamespace=Z\xFCrich\n");
    for (const char* name : {"utf8", "latin1"}) {
        peer.Logon();
        // These data sources have no user or password, so the call supplies them.
        connection.Must(SQLConnectW(connection, Wide(name), SQL_NTS, Wide("u"), SQL_NTS, Wide("p"), SQL_NTS));
        EXPECT_EQ(ListReader(peer.Last("CN").body).NextText(), "Zürich") << name;
        connection.Must(SQLDisconnect(connection));
    }
}

TEST_F(Connecting, TheTraceShowsNoPassword) {
    // Must exist before the first connect, so that the trace covers all of them.
    const ScopedTrace trace;
    Completed("DSN=shop");
    // Three passwords under one key, in different cases. The second one contains an escaped brace
    // and a semicolon, so hiding that stopped at the first of either would leave "cond" in the
    // trace.
    Completed("pwd=first;DSN=shop;Pwd={se}};cond};uid=bob;PWD=third");
    // Whatever the driver makes of them, the keys that name a password.
    Completed("DSN=shop;UID=bob;Password=s3cret; PWD =s3;OldPwd=s3;;PASSWORD={s3;x}");
    peer.Logon();
    connection.Must(
        SQLConnectW(connection, Wide("shop"), SQL_NTS, Wide("bob"), SQL_NTS, Wide("fourth"), SQL_NTS));

    // The trace shows the connection string in capitals with an asterisk for each password,
    // repeated keys included. What surrounds the passwords stays as it was, down to the spaces and
    // the empty entry.
    EXPECT_THAT(trace.Text(), HasSubstr("Connection String: PWD=*;DSN=SHOP;PWD=*;UID=BOB;PWD=*\n"));
    EXPECT_THAT(trace.Text(),
                HasSubstr("Connection String: DSN=SHOP;UID=BOB;PASSWORD=*; PWD =*;OLDPWD=*;;PASSWORD=*\n"));
    // The completed string is traced too, and there the password that came from the data source
    // has to be hidden as well.
    EXPECT_THAT(trace.Text(), HasSubstr("Returning 0   \nszConnStrOut: DSN=SHOP;SERVER=127.0.0.1;"));
    EXPECT_THAT(trace.Text(), HasSubstr(";UID=ANN;PWD=*;STATIC CURSORS=0;"));
    EXPECT_THAT(trace.Text(), HasSubstr("DSN: shop\n    USERNAME: bob\n"));
    // Looks through the whole trace for the password given to SQLConnectW and for the values that
    // begin with s3, in either case.
    EXPECT_THAT(trace.Text(), Not(testing::ContainsRegex("fourth|FOURTH|s3|S3")));
}

// The logon carries only read uncommitted or read committed, so the server's own level follows it.
TEST_F(Connecting, AnIsolationLevelSetBeforehandIsBroughtToEveryServer) {
    // Asks the driver for the level. While connected this costs an "IL" request with 0, which the
    // test has to script first.
    const auto level = [&] {
        SQLUINTEGER value = 0;
        connection.Must(SQLGetConnectAttrW(connection, SQL_ATTR_TXN_ISOLATION, &value, 0, nullptr));
        return value;
    };
    connection.Must(connection.Set(SQL_ATTR_DRIVER_TXN_ISOLATION, SQL_TXN_READ_VERIFIED));
    // The second round shows that the level belongs to the handle: it is sent again after a
    // disconnect without being set again.
    for (int reconnect = 0; reconnect < 2; ++reconnect) {
        peer.Logon();
        // The number sent is the level wanted, and the one in the reply is the level the server
        // now has. Here they agree, so there is no warning.
        peer.Expect("IL").Body(List(32)).Reply(status::kOk, List(32));
        connection.Must(connection.Connect(peer.ConnectionString()));
        peer.Expect("IL").Body(List(0)).Reply(status::kOk, List(32));
        EXPECT_EQ(level(), 32u);
        connection.Must(SQLDisconnect(connection));
        EXPECT_EQ(level(), 32u);  // with no server to ask, the level that was set
    }

    // Refused, the level is the logon's.
    peer.Logon();
    // The reply gives 2 and not the 32 that was asked for, which is how a refusal is recognized.
    // The connect still succeeds, with a warning, and the completed string is written.
    peer.Expect("IL").Body(List(32)).Reply(status::kOk, List(2));
    wchar_t out[512];
    EXPECT_EQ(DriverConnect(peer.ConnectionString(), out, 512), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(connection.State(), "01S02");
    EXPECT_THAT(ToUtf8(out), StartsWith("DRIVER=Vexa;"));
    peer.Expect("IL").Body(List(0)).Reply(status::kOk, List(2));
    EXPECT_EQ(level(), 2u);
    connection.Must(SQLDisconnect(connection));
    // The refused level is forgotten: without a server the handle now reports the 2 that it got.
    EXPECT_EQ(level(), 2u);

    peer.Logon();
    connection.Must(connection.Connect(peer.ConnectionString()));
    // After the refusal the next logon has no "IL" behind it, since there is no longer a level of
    // the server's own to bring.
    EXPECT_THAT(peer.Codes(), testing::EndsWith("IL DC HS CN"));

    // Beside a completed string that does not fit, each warning has a record and its own text.
    connection.Must(SQLDisconnect(connection));
    connection.Must(connection.Set(SQL_ATTR_DRIVER_TXN_ISOLATION, SQL_TXN_READ_VERIFIED));
    peer.Logon();
    peer.Expect("IL").Reply(status::kOk, List(2));
    // Two warnings from one call: the level is refused again, and the completed string does not
    // fit into 8 characters. The level has the first record and the truncation the second.
    EXPECT_EQ(DriverConnect(peer.ConnectionString(), out, 8), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(connection.Error(1).state, "01S02");
    EXPECT_THAT(connection.Error(1).message, HasSubstr("refused the isolation level 32"));
    EXPECT_EQ(connection.Error(2).state, "01004");
    EXPECT_THAT(connection.Error(2).message, HasSubstr("String data, right-truncated"));
}

// As the login time-out and the isolation level do, the catalog that the application set stays until it
// frees the handle. A connection string that names its own namespace has it for that connect.
TEST_F(Connecting, ACatalogSetByAttributeServesEveryConnect) {
    const auto toShop = [&] {
        return SQLConnectW(connection, Wide("shop"), SQL_NTS, nullptr, 0, nullptr, 0);
    };
    // The order matters. The data source names SHOP, so SAMPLES shows that the attribute wins over
    // it. The last connect shows that OTHER, named by the string before it, did not replace the
    // attribute.
    const std::pair<std::function<SQLRETURN()>, std::string> connects[] = {
        {toShop, "SAMPLES"},
        {toShop, "SAMPLES"},
        {[&] { return connection.Connect("DSN=shop;DATABASE=OTHER"); }, "OTHER"},
        {[&] { return connection.Connect("DSN=shop"); }, "SAMPLES"},
    };
    connection.Must(SQLSetConnectAttrW(connection, SQL_ATTR_CURRENT_CATALOG, Wide("SAMPLES"), SQL_NTS));
    for (const auto& [connect, namespaceName] : connects) {
        peer.Logon();
        connection.Must(connect());
        EXPECT_THAT(peer.Last("CN").body, StartsWith(List(namespaceName)));
        connection.Must(SQLDisconnect(connection));
    }
}

TEST_F(Connecting, AConnectedHandleRefusesAnotherConnect) {
    Connect();
    ScriptedPeer other;
    // Both ways to connect must refuse, the first of them although its string leads to a server
    // that is ready to listen.
    const std::function<SQLRETURN()> connects[] = {
        [&] { return connection.Connect(other.ConnectionString()); },
        [&] {
            return SQLConnectW(connection, Wide("shop"), SQL_NTS, Wide("u"), SQL_NTS, Wide("p"), SQL_NTS);
        },
    };
    for (const auto& connect : connects) {
        EXPECT_EQ(connect(), SQL_ERROR);
        EXPECT_EQ(connection.State(), "08002");
    }

    // The first link goes on as it was.
    peer.Expect("AF");
    peer.Expect("TC").Reply();
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    connection.Must(connection.Commit());
    EXPECT_EQ(peer.Codes(), "HS CN AF TC");
    // The refusal came before any request, so the second server has heard nothing.
    EXPECT_EQ(other.Codes(), "");
}

// Work in manual commit is the application's to end, and until it does, the connection stays as it is.
TEST_F(Connecting, ADisconnectWaitsForTheEndOfTheTransaction) {
    // Set before the connect, so the logon itself brings manual commit and no "AF" appears among
    // the codes below.
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    Connect();
    peer.Always("CU");
    {
        // The inner block frees the statement, and with it the cursor, before the disconnect.
        Statement statement(connection);
        ExpectQuery(peer, {{"a"}});
        EXPECT_EQ(statement.Query("SELECT a FROM t"), Rows{});
        ExpectCatalog(peer, "ta", List(1, 3, "%", "", "%"));
        statement.Must(SQLTablesW(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
    }
    connection.Must(SQLDisconnect(connection));  // what only reads leaves nothing to lose

    // Each request that ends a transaction, with the call that causes it. Turning autocommit on is
    // one of them, as it commits.
    const std::pair<std::string, std::function<SQLRETURN()>> ends[] = {
        {"TC", [&] { return connection.Commit(); }},
        {"TR", [&] { return connection.Rollback(); }},
        {"AN", [&] { return connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON); }},
    };
    for (const auto& [code, end] : ends) {
        Connect();
        Statement statement(connection);
        peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1));
        statement.Must(statement.Execute("INSERT INTO t VALUES (1)"));
        // The refused disconnect must leave the link usable, since the end of the transaction is
        // still sent over it. The codes at the end of the test confirm this: no DC stands between
        // DU and TC.
        EXPECT_EQ(SQLDisconnect(connection), SQL_ERROR);
        EXPECT_EQ(connection.State(), "25000");

        if (code == "AN")
            peer.Expect(code);  // which has no reply
        else
            peer.Expect(code).Reply();
        connection.Must(end());
        connection.Must(SQLDisconnect(connection));
    }
    peer.Finish();
    EXPECT_THAT(peer.Codes(),
                testing::StartsWith("HS CN DQ ta CU DC HS CN DU TC DC HS CN DU TR DC HS CN DU AN"));
}

// In a dialect too, only what may change data is work; the text tells which.
TEST_F(Connecting, AQueryInADialectIsNoWork) {
    constexpr int kRowsFollow = 1;
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    Connect({}, "SQLDIALECT=1");
    peer.Always("CU");
    // A plain query, one in parentheses and one that begins with WITH: the first word alone would
    // not be enough to know them all as queries.
    for (const char* query :
         {"select n from t", "(select n from t)", "with a as (select 1) select * from a"}) {
        Statement statement(connection);
        // Queries and updates both travel as "DD" in a dialect, so the code of the request does
        // not tell them apart as DQ and DU do.
        peer.Expect("DD")
            .Reply(status::kOk, CallParameterBlock() + List(kRowsFollow) + ColumnBlock({{"n"}}))
            .Reply(status::kNoMoreData, List("1"));
        EXPECT_EQ(statement.Query(query), Rows{{"1"}}) << query;
    }
    EXPECT_TRUE(connection.Ok(SQLDisconnect(connection)));

    Connect({}, "SQLDIALECT=1");
    Statement statement(connection);
    // The 0 stands where the queries have kRowsFollow, so no rows come, and the disconnect is
    // refused as after any other change.
    peer.Expect("DD").Reply(status::kOk, CallParameterBlock() + List(0, 1));
    statement.Must(statement.Execute("delete from t"));
    EXPECT_EQ(SQLDisconnect(connection), SQL_ERROR);
    EXPECT_EQ(connection.State(), "25000");
}

TEST_F(Connecting, OnlyAManualTransactionIsEndedOnTheServer) {
    Connect();
    // With autocommit on there is nothing to end, so this succeeds without a request.
    EXPECT_EQ(connection.Commit(), SQL_SUCCESS);
    peer.Expect("AF");
    peer.Expect("TC").Reply();
    peer.Expect("TR").Reply();
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    // Setting the mode that is already set sends nothing, so the codes contain a single AF.
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    EXPECT_EQ(connection.Commit(), SQL_SUCCESS);
    EXPECT_EQ(connection.Rollback(), SQL_SUCCESS);
    EXPECT_EQ(peer.Codes(), "HS CN AF TC TR");
}

TEST_F(Connecting, AFailedEndOfTransactionIsTracedAsWhatFailed) {
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    Connect();
    // Begins after the connect, so that the trace holds only what ending the transactions writes.
    const ScopedTrace trace;
    peer.Expect("TR").Reply(status::kServerError);
    // The link ends without an answer, so the trace must give the driver's own error where the
    // rollback before it gave the server's 400.
    peer.Expect("TC").HangUp();
    EXPECT_EQ(connection.Rollback(), SQL_ERROR);
    EXPECT_EQ(connection.Commit(), SQL_ERROR);
    // Read before the next call, which would replace the error. The number is needed for both
    // patterns below.
    const std::string lost = std::to_string(connection.Native());
    EXPECT_THAT(trace.Text(), testing::ContainsRegex("Transact: [^\n]*Transact returned 400\n"));
    EXPECT_THAT(trace.Text(), testing::ContainsRegex("Transact: [^\n]*Transact returned " + lost + "\n"));

    // A request that never leaves has no answer to trace.
    const size_t before = trace.Text().size();
    EXPECT_EQ(connection.Commit(), SQL_ERROR);
    const std::string after = trace.Text().substr(before);
    EXPECT_THAT(after, testing::ContainsRegex(
                           "ConnectionFailure: [^\n]*Connection previously failed, Error: " + lost + "\n"));
    EXPECT_THAT(after, Not(HasSubstr("Transact returned")));
}

TEST_F(Connecting, AnEnvironmentAsksEveryConnectionAndReportsAnyFailure) {
    ScriptedPeer secondPeer;
    OdbcConnection<wchar_t> second(environment);
    for (auto* each : {&connection, &second}) each->Must(each->Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    Connect();
    secondPeer.Logon();
    second.Must(second.Connect(secondPeer.ConnectionString()));

    EXPECT_EQ(second.Set(SQL_ATTR_TRANSLATE_OPTION, 0), SQL_ERROR);  // not yet read when the commit comes

    // The first connection fails and the second must be asked all the same. The environment then
    // reports the failure although one of the two has committed.
    peer.Expect("TC").Reply(status::kServerError);
    secondPeer.Expect("TC").Reply();
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(environment.Native(), 400);
    EXPECT_THAT(connection.Message(), HasSubstr("server error 400"));
    // The commit of the environment succeeded on this connection and must not have cleared an
    // error that the application has yet to read.
    EXPECT_EQ(second.State(), "HYC00");
}

// A connection that is not connected has no transaction to end, unless its link went down in the middle of
// one.
TEST_F(Connecting, AnEnvironmentPassesOverTheConnectionsThatAreNotConnected) {
    // One handle that never had a link and one that gave its link up properly. Both are in manual
    // commit, so only the lack of a connection can excuse them.
    OdbcConnection<wchar_t> never(environment), disconnected(environment);
    for (auto* each : {&connection, &never, &disconnected})
        each->Must(each->Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    ScriptedPeer other;
    other.Logon();
    other.Expect("DC");  // a step, so that Finish() waits for it
    disconnected.Must(disconnected.Connect(other.ConnectionString()));
    disconnected.Must(SQLDisconnect(disconnected));
    Connect();
    for (const SQLSMALLINT completion : {SQL_COMMIT, SQL_ROLLBACK}) {
        // Only the connected handle is asked, and the two others must not turn the result into an
        // error.
        peer.Expect(completion == SQL_COMMIT ? "TC" : "TR").Reply();
        EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, environment, completion), SQL_SUCCESS) << environment.Error();
    }

    Statement statement(connection);
    peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1));
    statement.Must(statement.Execute("INSERT INTO t VALUES (1)"));
    // The link breaks during a query, after the insert but before any commit, so the insert is
    // lost.
    peer.Expect("DQ").HangUp();
    EXPECT_EQ(statement.Execute("SELECT a FROM t"), SQL_ERROR);
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(environment.State(), "08S01");
    // Nor does turning autocommit on, which commits, pass for having committed it.
    EXPECT_EQ(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON), SQL_ERROR);
    EXPECT_EQ(connection.State(), "08S01");
    // The failed attempt to turn autocommit on has not settled the matter: the lost work is
    // reported again.
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT), SQL_ERROR);
    other.Finish();
    // Neither a commit nor a rollback has reached the server of the disconnected handle.
    EXPECT_EQ(other.Codes(), "HS CN DC");
}

// A request too long to be held whole leaves in blocks, and the link may end between two of them.
TEST_F(Connecting, WorkLostInTheMiddleOfALongRequestIsStillLost) {
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    Connect();
    Statement statement(connection);
    // The insert is answered and then the link ends, so the connection has open work when the long
    // request finds it gone.
    peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1)).HangUp();
    statement.Must(statement.Execute("INSERT INTO t VALUES (1)"));

    // 300 sets of 4000 characters make 1,200,000 bytes, enough for the request to leave in several
    // blocks.
    constexpr size_t kSets = 300, kSize = 4000;
    std::vector<char> texts(kSets * kSize, 'x');
    std::vector<SQLLEN> lengths(kSets, kSize);
    Statement sets(connection);
    sets.Must(sets.Set(SQL_ATTR_PARAMSET_SIZE, kSets));
    // Bound by column: the text of set i starts at i * 4000 in the buffer. The texts have no
    // terminators, so each needs its entry in lengths.
    sets.Must(SQLBindParameter(sets, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, kSize, 0, texts.data(),
                               kSize, lengths.data()));
    EXPECT_EQ(sets.Execute("INSERT INTO t VALUES (?)"), SQL_ERROR);
    EXPECT_EQ(sets.State(), "08S01");
    // A link that fails while sending must count as lost work just as one that fails while waiting
    // for an answer.
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT), SQL_ERROR);
    EXPECT_EQ(environment.State(), "08S01");
}

}  // namespace
