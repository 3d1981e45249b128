// Whatever the network does to a conversation, the application gets the right answer or an error.
#include <chrono>
#include <functional>
#include <list>

#include <gmock/gmock.h>

#include "odbc/Scenario.h"
#include "odbc/vexaodbc.h"
#include "support/SignalStorm.h"

namespace {

using namespace support;
using namespace std::chrono_literals;

class LinkFailure : public QueryFixture<wchar_t> {
protected:
    testing::AssertionResult Converse(Application& application, Delivery delivery = {}) {
        return Play(application, steps, Script(peer, steps, delivery));
    }

    size_t ServerBytes() const {
        size_t size = 0;
        for (const Step& step : steps)
            for (const Response& response : step.needs) size += response.Bytes().size();
        return size;
    }

    bool IsDead() {
        SQLUINTEGER dead = SQL_CD_FALSE;
        connection.Must(SQLGetConnectAttrW(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr));
        return dead == SQL_CD_TRUE;
    }

    SQLRETURN SendSecondFactor() {
        return SQLSetConnectAttrW(connection, SQL_ATTR_TWO_FACTOR, Argument<wchar_t>("123456"), SQL_NTS);
    }

    const std::vector<Step> steps = Scenario();
};

TEST_F(LinkFailure, ACutAtAnyByteFailsTheCallThatNeedsItAndSpoilsNothingElse) {
    for (size_t cut = 0; cut < ServerBytes(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        Application application(connection, peer.ConnectionString());
        ASSERT_TRUE(Converse(application, {.cut = cut}));
        ASSERT_TRUE(IsDead());
        for (Statement* statement : {&application.query, &application.insert, &application.upload})
            ASSERT_EQ(statement->Free(), SQL_SUCCESS);
        ASSERT_EQ(SQLDisconnect(connection), SQL_SUCCESS);

        Application again(connection, peer.ConnectionString());
        ASSERT_TRUE(Converse(again));
        ASSERT_EQ(SQLDisconnect(connection), SQL_SUCCESS);
    }
    EXPECT_EQ(connection.Free(), SQL_SUCCESS);
}

TEST_F(LinkFailure, StatementsThatOutliveACutServeTheNextLink) {
    constexpr size_t kStride = kHeaderSize - 1;  // no reply is shorter
    Application application(connection, peer.ConnectionString());
    for (size_t cut = 0; cut < ServerBytes(); cut += kStride) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes");
        ASSERT_TRUE(Converse(application, {.cut = cut}));
        ASSERT_TRUE(Converse(application));
        for (Statement* statement : {&application.query, &application.upload})
            statement->Must(statement->Close());
        ASSERT_EQ(SQLDisconnect(connection), SQL_SUCCESS);
    }
}

// The call that finds the server gone reports the device's own number and text as a link failure, and every
// later call that needs the link says that it is gone, without trying it.
TEST_F(LinkFailure, ALostLinkIsACommunicationLinkFailureFromThenOn) {
    const std::pair<const char*, std::function<Diagnostic()>> cases[] = {
        {"the logon",
         [&] {
             peer.Expect("HS").Reply(status::kOk, HandshakeReply());
             peer.Expect("CN").HangUp();
             EXPECT_EQ(connection.Connect(peer.ConnectionString()), SQL_ERROR);
             return connection.Error();
         }},
        {"an update",
         [&] {
             Connect();
             Statement statement(connection);
             peer.Expect("DU").HangUp();
             EXPECT_EQ(statement.Execute("DELETE FROM t"), SQL_ERROR);
             return statement.Error();
         }},
        {"a fetch",
         [&] {
             Connect();
             Statement statement(connection);
             Open(statement, status::kOk, List("1"));
             peer.Expect("FD").HangUp();
             EXPECT_EQ(Next(statement), "1");
             EXPECT_EQ(statement.Fetch(), SQL_ERROR);
             return statement.Error();
         }},
        {"half a reply to a fetch",
         [&] {
             Connect();
             Statement statement(connection);
             Open(statement, status::kOk, List("1"));
             peer.Expect("FD")
                 .Answer([](const Request& request) {
                     return ReplyBlock(request.messageId, request.statementId, status::kOk, List("2", "3"))
                         .substr(0, kHeaderSize + 2);
                 })
                 .HangUp();
             EXPECT_EQ(Next(statement), "1");
             EXPECT_EQ(statement.Fetch(), SQL_ERROR);
             return statement.Error();
         }},
        {"the next result",
         [&] {
             constexpr int kSeveralResults = -1, kResultSet = -1;
             Connect();
             Statement statement(connection);
             peer.Expect("DS").Reply(status::kOk, List(kSeveralResults) + CallParameterBlock());
             peer.Expect("MS").Reply(status::kNoMoreData,
                                     List(kResultSet) + ColumnBlock({{"a"}}) + List("1"));
             statement.Must(statement.Execute("{call p}"));
             peer.Expect("MR").HangUp();
             EXPECT_EQ(SQLMoreResults(statement), SQL_ERROR);
             return statement.Error();
         }},
        {"the rows of a query prepared again",
         [&] {
             Connect();
             Statement statement(connection);
             peer.Expect("PP").Reply(status::kOk, kQueryDescription);
             statement.Must(statement.Prepare(kQuery));
             peer.Expect("PQ").Reply(status::kQueryUnknown);
             peer.Expect("DQ").Reply(status::kOk, ColumnBlock({{"a"}, {"b"}}) + ParameterBlock()).HangUp();
             EXPECT_EQ(statement.Execute(), SQL_ERROR);
             return statement.Error();
         }},
        {"a commit",
         [&] {
             Connect();
             peer.Expect("TC").HangUp();
             EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, connection, SQL_COMMIT), SQL_ERROR);
             return connection.Error();
         }},
        {"a second factor",
         [&] {
             Connect();
             peer.Expect("2F").HangUp();
             EXPECT_EQ(SendSecondFactor(), SQL_ERROR);
             return connection.Error();
         }},
    };
    for (const auto& [during, lose] : cases) {
        SCOPED_TRACE(during);
        const Diagnostic lost = lose();
        EXPECT_EQ(lost.state, "08S01");
        EXPECT_TRUE(IsLinkFailure(lost)) << lost;
        EXPECT_THAT(lost.message, testing::HasSubstr("onnection reset")) << lost;
        EXPECT_TRUE(IsDead());

        peer.Finish();
        const std::string seen = peer.Codes();
        Statement statement(connection);
        EXPECT_EQ(statement.Execute("SELECT a FROM t"), SQL_ERROR);
        EXPECT_EQ(statement.State(), "08S01");
        EXPECT_EQ(statement.Native(), error::kLinkFailure);
        SQLUINTEGER enabled = 0;
        const std::function<SQLRETURN()> needingTheLink[] = {
            [&] { return connection.Commit(); },
            [&] { return SQLGetConnectAttrW(connection, SQL_ATTR_TWO_FACTOR, &enabled, 0, nullptr); },
            [&] { return SendSecondFactor(); },
        };
        for (const auto& needsTheLink : needingTheLink) {
            EXPECT_EQ(needsTheLink(), SQL_ERROR);
            EXPECT_EQ(connection.State(), "08S01");
            EXPECT_EQ(connection.Native(), error::kLinkFailure);
        }
        EXPECT_EQ(peer.Codes(), seen);
        SQLDisconnect(connection);
    }
}

// The server's cursor went with the link, so closing it asks nothing and succeeds: a driver manager that saw
// the close fail would keep the cursor open and refuse the next execution with its own 24000.
TEST_F(LinkFailure, ACursorClosesAfterItsLinkIsLost) {
    for (const bool byItsOwnFetch : {true, false}) {
        SCOPED_TRACE(byItsOwnFetch ? "lost by its own fetch" : "lost by another statement");
        Connect();
        Statement query(connection), update(connection);
        Open(query, status::kOk, List("1"));
        EXPECT_EQ(Next(query), "1");
        peer.Expect("FD").HangUp();  // the other statement first takes in the rows that are pending
        EXPECT_EQ(byItsOwnFetch ? query.Fetch() : update.Execute("DELETE FROM t"), SQL_ERROR);

        peer.Finish();
        const std::string seen = peer.Codes();
        EXPECT_EQ(query.Close(), SQL_SUCCESS) << query.Error();
        EXPECT_EQ(query.Execute("SELECT a FROM t"), SQL_ERROR);
        EXPECT_EQ(query.Native(), error::kLinkFailure);
        EXPECT_EQ(peer.Codes(), seen);
        SQLDisconnect(connection);
    }
}

// Also when the close itself is the first to find the link gone: the cursor went with it all the same.
TEST_F(LinkFailure, ACursorClosesWhenItsCloseFindsTheLinkLost) {
    Connect();
    Statement first(connection), query(connection);
    Open(first, status::kOk, List("1"));
    peer.Expect("FD").Reply(status::kOk, List("2"));
    Open(query, status::kOk, List("1"));
    peer.Expect("FD").HangUp();
    peer.Finish();
    EXPECT_EQ(first.Close(), SQL_SUCCESS) << first.Error();  // its request meets the closed link
    EXPECT_EQ(query.Close(), SQL_SUCCESS) << query.Error();
    EXPECT_EQ(query.State(), "");
    EXPECT_TRUE(IsDead());
    EXPECT_TRUE(Fails(query, query.Execute("SELECT a FROM t"), error::kLinkFailure));
}

TEST_F(LinkFailure, RowsThatHaveArrivedKeepTheirCodePageWhenReconnectingFails) {
    Connect({.unicode = false, .locale = "CP1251"});
    Statement statement(connection);
    Open(statement, status::kNoMoreData, List(Hex("E4 E0")));
    EXPECT_EQ(connection.Connect(peer.ConnectionString("PORT=0")), SQL_ERROR);
    EXPECT_EQ(Next(statement), "да");
}

TEST_F(LinkFailure, RepliesThatComeAByteAtATimeUnderSignalsChangeNothing) {
    const SignalStorm signals;
    Application application(connection, peer.ConnectionString());
    EXPECT_TRUE(Converse(application, {.trickle = true}));
}

// Signals come far more often than the time-out, which they must neither end nor put off for ever.
void ExpectTimeOutAt(std::string_view silentAt, const std::string& sent) {
    SCOPED_TRACE(silentAt);
    ScriptedPeer peer;
    peer.Always("HS").Reply(status::kOk, HandshakeReply());
    peer.Always("CN").Reply(status::kOk, LogonReply());
    peer.Always("SN").Reply();
    peer.Always("IL").Reply(status::kOk, List(SQL_TXN_READ_VERIFIED));
    peer.Always(std::string(silentAt)).Send(sent);
    const OdbcEnvironment<wchar_t> environment;
    OdbcConnection<wchar_t> connection(environment);
    connection.Must(connection.Set(SQL_ATTR_LOGIN_TIMEOUT, 1));
    connection.Must(
        connection.Set(SQL_ATTR_DRIVER_TXN_ISOLATION, SQL_TXN_READ_VERIFIED));  // asked for after SN

    const SignalStorm signals;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.Connect(peer.ConnectionString("STREAMPREFETCH=100")), SQL_ERROR);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(connection.Native(), status::kTimedOut) << connection.Error();
    EXPECT_EQ(connection.State(), "HYT00");
}

TEST(SilentServer, ConnectingEndsAfterTheLoginTimeOut) {
    const std::string halfAReply = ReplyBlock(2, 0, status::kOk, LogonReply()).substr(0, kHeaderSize + 3);
    std::list<std::jthread> atOnce;
    for (const char* request : {"HS", "CN", "SN", "IL"}) atOnce.emplace_back(ExpectTimeOutAt, request, "");
    atOnce.emplace_back(ExpectTimeOutAt, "CN", halfAReply);
}

}  // namespace
