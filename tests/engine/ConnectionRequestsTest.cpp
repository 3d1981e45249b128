#include "ConnectionFixture.h"

namespace Vantorell {
namespace {

using support::List;
using ConnectionRequestsTest = ConnectionFixture;

constexpr int kReset = kSocketErrorBase + ECONNRESET;

TEST_F(ConnectionRequestsTest, TransactionsEndAndPingsAreAnswered) {
    LogOn();
    peer.Expect("TC").MessageId(3).StatementId(0).Body("").Reply();
    peer.Expect("PG").MessageId(4).StatementId(0).Body("").Reply();
    peer.Expect("TR").MessageId(5).Body("").Reply(400);
    peer.Expect("TC").HangUp();

    EXPECT_EQ(connection.Transact(SQL_COMMIT), SQL_SUCCESS);
    EXPECT_EQ(connection.IsAlive(), kOk);
    EXPECT_EQ(connection.Transact(SQL_ROLLBACK), SQL_ERROR);
    EXPECT_EQ(connection.errorCode, 400);
    // The call that loses the link tells why; those after it, that it is gone.
    for (const int code : {kReset, int{kLinkFailure}}) {
        connection.ClearDiagnostics();
        EXPECT_EQ(connection.Transact(SQL_COMMIT), SQL_ERROR);
        EXPECT_EQ(connection.errorCode, code);
    }
    EXPECT_EQ(connection.IsAlive(), kLinkFailure);
}

TEST_F(ConnectionRequestsTest, MostTransactionOptionsHaveNoReply) {
    LogOn();
    for (const auto& [autocommit, code] : {std::pair{false, "AF"}, {true, "AN"}}) {
        peer.Expect(code).Body("");
        connection.SetState(kAutocommit, autocommit);
        EXPECT_EQ(connection.SetTransactionOption(kAutocommitOption), SQL_SUCCESS);
    }
    for (const auto& [level, code] : {std::pair{1, "RU"}, {2, "RC"}, {8, "RC"}}) {
        peer.Expect(code).Body("");
        settings.isolationLevel = level;
        EXPECT_EQ(connection.SetTransactionOption(kIsolationOption), SQL_SUCCESS);
    }
    peer.Expect("IL").MessageId(8).Body(List(0)).Reply(0, List(2));
    EXPECT_EQ(connection.GetTransactionIsolation(), 2);
    peer.Expect("IL").Reply(400, List(2));
    EXPECT_EQ(connection.GetTransactionIsolation(), std::nullopt);
}

TEST_F(ConnectionRequestsTest, ReadVerifiedMustBeConfirmed) {
    LogOn();
    settings.isolationLevel = kTxnReadVerified;
    peer.Expect("IL").MessageId(3).Body(List(32)).Reply(0, List(32));
    EXPECT_EQ(connection.SetTransactionOption(kIsolationOption), SQL_SUCCESS);
    // Every refusal leaves its reason.
    peer.Expect("IL").Reply(0, List(2));
    EXPECT_EQ(connection.SetTransactionOption(kIsolationOption), SQL_ERROR);
    EXPECT_EQ(connection.errorCode, kGeneralError);
    EXPECT_EQ(connection.errorText, L"The server refused the isolation level 32 and kept 2");

    connection.ClearDiagnostics();
    connection.protocolVersion = 51;
    EXPECT_EQ(connection.SetTransactionOption(kIsolationOption), SQL_ERROR);
    EXPECT_EQ(connection.errorCode, kNotCapable);
    EXPECT_EQ(connection.msgSeq, 5);
}

TEST_F(ConnectionRequestsTest, TwoFactorRequestsAreNotNumbered) {
    LogOn();
    peer.Expect("2E").MessageId(0).Body("").Reply(0, List(1));
    peer.Expect("2E").Reply(0, List(0));
    peer.Expect("2F").MessageId(0).Body(List("123456")).Reply();
    peer.Expect("2F").Reply(kSecurityError);

    EXPECT_EQ(connection.IsTwoFactorEnabled(), true);
    EXPECT_EQ(connection.IsTwoFactorEnabled(), false);
    EXPECT_TRUE(connection.SendTwoFactorToken(L"123456"));
    EXPECT_FALSE(connection.SendTwoFactorToken(L"0"));
    EXPECT_EQ(connection.errorText, L"Vexa Security Error: Timeout or Invalid TwoFactor Token");
    EXPECT_EQ(connection.msgSeq, 2);

    // Without a link there is no answer, and no token is refused.
    connection.Disconnect(false);
    EXPECT_EQ(connection.IsTwoFactorEnabled(), std::nullopt);
    EXPECT_EQ(connection.errorCode, kLinkFailure);
    EXPECT_FALSE(connection.SendTwoFactorToken(L"0"));
    EXPECT_EQ(connection.errorCode, kLinkFailure);
}

TEST_F(ConnectionRequestsTest, AnErrorIsExplainedByTheServerOrElseByTheDriver) {
    const auto explain = [&] {
        std::wstring text;
        connection.GetServerError(text, 400);
        return text;
    };
    LogOn();
    peer.Expect("OE").MessageId(3).Body(List(400)).Reply(0, List(u"Нет таблицы"));
    EXPECT_EQ(explain(), L"Нет таблицы");
    for (const std::string& useless : {std::string(), List(""), support::Hex("7F 01")}) {
        peer.Expect("OE").Reply(0, useless);
        EXPECT_EQ(explain(), L"General server error");
    }

    connection.Disconnect(false);
    EXPECT_EQ(explain(), L"General server error");
    connection.errorText = L"cable cut";
    EXPECT_EQ(explain(), L"[cable cut]");
}

TEST_F(ConnectionRequestsTest, APrefetchSizeOfZeroIsSentOnlyByForce) {
    LogOn();
    peer.Expect("SN").Body(List(100000)).Reply(400);
    peer.Expect("SN").Body(List(0)).Reply();
    connection.setStreamPrefetchSize(100000, false);
    connection.setStreamPrefetchSize(100001, true);
    EXPECT_EQ(connection.getStreamPrefetchSize(), 100000);
    connection.setStreamPrefetchSize(0, false);
    EXPECT_EQ(connection.getStreamPrefetchSize(), 0);
    connection.setStreamPrefetchSize(0, true);
}

TEST_F(ConnectionRequestsTest, NamespacesAreListedWithoutALogon) {
    Configure(peer.ConnectionString("PWD=пароль"));
    std::list<std::wstring> names;
    peer.Expect("CI")
        .MessageId(0)
        .Body(List("demo", u"пароль"))
        .Reply(0, List(2, "USER", support::Text("café")));
    EXPECT_EQ(connection.GetNamespaces(names), kOk);
    peer.Expect("CI").Reply(0, List(-1, "ignored"));
    EXPECT_EQ(connection.GetNamespaces(names), kOk);
    peer.Expect("CI").Reply(402);
    EXPECT_EQ(connection.GetNamespaces(names), 402);
    peer.Expect("CI").Reply(0, List(30000));
    EXPECT_THROW(connection.GetNamespaces(names), MalformedData);
    EXPECT_FALSE(connection.IsLinkOpen());

    settings.port = L"0";
    EXPECT_EQ(connection.GetNamespaces(names), kLinkFailure);
    EXPECT_THAT(names, testing::ElementsAre(L"USER", L"café"));
}

}  // namespace
}  // namespace Vantorell
