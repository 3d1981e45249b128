#include <functional>

#include "ConnectionFixture.h"
#include "runtime/MachineInformation.h"

namespace Vantorell {
namespace {

using support::HandshakeReply;
using support::Hex;
using support::List;
using support::LogonReply;
using support::Null;
using support::Scramble;
using LogonTest = ConnectionFixture;

// The logon's items from the client's user name to the one before its address.
std::string Client() {
    return List(support::ToUtf8(CMachineInformation::GetMyUserName()),
                support::ToUtf8(CMachineInformation::GetMachineName()), "libvexaodbcw.so", 0);
}

TEST_F(LogonTest, TheExchangeByteForByte) {
    peer.Expect("HS")
        .MessageId(1)
        .StatementId(0)
        .Body(Hex("41 00"))
        .Reply(0, Hex("41 00 03 00") + List("cp1251"));
    peer.Expect("CN")
        .MessageId(2)
        .StatementId(0)
        .Body(List("USER", "edln", u"ћ\1c") + Client() + List("127.0.0.1") + Hex("03 01 00") + List(1, 0, 3))
        .Reply(0, List("Vexa|/opt/", 1, 9, 7, "4711", 1, 2));
    peer.Expect("DC").MessageId(3).StatementId(0).Body("");

    ASSERT_EQ(Connect("PWD=њ\1b"), SQL_SUCCESS);
    EXPECT_TRUE(connection.Is(kConnected));
    EXPECT_TRUE(connection.unicodeFlag && connection.compactDoubles && connection.blankMeansEmpty);
    EXPECT_EQ(connection.codePageTable, 0);
    EXPECT_EQ(connection.featureOptions, kFastInsert);
    EXPECT_EQ(connection.server.serverInfo, L"Vexa|/opt/");
    EXPECT_EQ(connection.server.jobNumberText, L"4711");
    EXPECT_EQ(connection.server.isolationOptions, 3);
    EXPECT_TRUE(connection.server.quotedIdentifiers);

    EXPECT_EQ(connection.Disconnect(true), SQL_SUCCESS);
    EXPECT_FALSE(connection.Is(kConnected));
}

TEST_F(LogonTest, AnEightBitServerGetsCredentialsInItsCodePage) {
    connection.SetState(kAutocommit, false);
    settings.isolationLevel = SQL_TXN_READ_COMMITTED;
    LogOn({.unicode = false, .locale = "CP1251"}, "UID=Ж;PWD=");
    EXPECT_EQ(peer.Last("CN").body, List("USER", "\xC7", Null) + Client() + List("127.0.0.1", "", 2, 1, 3));

    WriteDataSource("PassThru=1\n");
    peer.Logon({.unicode = false, .locale = "CP1251"});
    Configure("DSN=a;DATABASE=USER;UID=Ж;PWD=" + std::string(600, 'x'));
    ASSERT_EQ(connection.Connect(), SQL_SUCCESS);
    EXPECT_EQ(connection.codePageTable, kNoCodePage);
    EXPECT_THAT(peer.Last("CN").body,
                testing::StartsWith(List("USER", Scramble("Ж"), std::string(500, 'y'))));
}

TEST_F(LogonTest, TheFlagsDependOnTheProtocol) {
    const struct {
        const char* reply;
        bool unicode, compact;
    } cases[] = {
        {"41 00 02 01", false, true}, {"42 00 01 00", true, false},  {"3C 00 02 00", true, false},
        {"3C 00 00 01", true, false}, {"39 00 00 00", false, false},
    };
    for (const auto& [reply, unicode, compact] : cases) {
        peer.Expect("HS").Reply(0, Hex(reply) + List("Latin1"));
        peer.Expect("CN").Reply(0, LogonReply());
        ASSERT_EQ(Connect(), SQL_SUCCESS) << reply;
        EXPECT_EQ(connection.unicodeFlag, unicode) << reply;
        EXPECT_EQ(connection.compactDoubles, compact) << reply;
    }
}

TEST_F(LogonTest, AReconnectionOffersTheDriversProtocolAndTheAcceptedFeatures) {
    connection.featureOptions = kFastInsert;
    LogOn({.protocolVersion = 60, .features = 0, .blankMeansEmpty = true}, "SERVER=SHM|x");
    EXPECT_THAT(peer.Last("CN").body, testing::EndsWith(List("SHM|x", "", 1, 0, 2)));
    connection.Disconnect(true);

    LogOn({}, "SERVER=localhost");
    EXPECT_EQ(peer.Last("HS").body, Hex("41 00"));
    EXPECT_EQ(peer.Last("HS").messageId, 4);
    EXPECT_THAT(peer.Last("CN").body, testing::EndsWith(List("127.0.0.1", "", 1, 0, 0)));
}

TEST_F(LogonTest, TheServersOwnIsolationLevelIsAskedForAfterTheLogon) {
    const struct {
        std::function<void(support::ScriptedPeer::StepBuilder&)> answer;
        SQLRETURN code;
        int error;
        SQLULEN level;
    } cases[] = {
        {[](auto& step) { step.Reply(0, List(32)); }, SQL_SUCCESS, kOk, kTxnReadVerified},
        {[](auto& step) { step.Reply(0, List(2)); }, SQL_SUCCESS_WITH_INFO, kOptionValueChanged, 2},
        {[](auto& step) { step.Reply(400); }, SQL_SUCCESS_WITH_INFO, kOptionValueChanged, 2},
        {[](auto& step) { step.HangUp(); }, SQL_ERROR, kSocketErrorBase + ECONNRESET, kTxnReadVerified},
    };
    for (const auto& [answer, code, error, level] : cases) {
        settings.isolationLevel = kTxnReadVerified;
        peer.Logon();
        answer(peer.Expect("IL").Body(List(32)));
        const unsigned offered = connection.featureOptions;
        EXPECT_EQ(Connect(), code) << error;
        EXPECT_EQ(connection.errorCode, error);
        EXPECT_EQ(settings.isolationLevel, level);
        EXPECT_EQ(connection.Is(kConnected), code != SQL_ERROR);
        EXPECT_THAT(peer.Last("CN").body, testing::EndsWith(List(1, 1, offered)));  // read committed
        connection.Disconnect(true);
    }
}

TEST_F(LogonTest, AFailureLeavesItsReasonAndNoLink) {
    const auto expectFailure = [&](int code, const std::wstring& text, const std::string& keys = {}) {
        connection.ClearDiagnostics();
        EXPECT_EQ(Connect(keys), SQL_ERROR) << code;
        EXPECT_EQ(connection.errorCode, code);
        EXPECT_EQ(connection.errorText, text);
        EXPECT_FALSE(connection.IsLinkOpen() || connection.Is(kConnected)) << code;
    };
    const auto logonStep = [&] {
        peer.Expect("HS").Reply(0, HandshakeReply());
        return peer.Expect("CN");
    };

    expectFailure(kLinkFailure, L"", "PORT=0");
    peer.Expect("HS").Reply(400);
    expectFailure(400, L"");
    peer.Expect("HS").Reply(0, Hex("41 00 01"));
    expectFailure(kLinkFailure, L"");
    peer.Expect("HS").Reply(0, HandshakeReply({.protocolVersion = 56}));
    expectFailure(kLinkFailure,
                  L"Connection via vexaconnect failed: \r\n"
                  L"Vantorell Vexa ODBC driver is not compatible with Kethra vUVU server!");
    logonStep().Reply(402, List("not shown"));
    expectFailure(402, L"");
    logonStep().Reply(kSecurityError, List("Access denied"));
    expectFailure(kSecurityError, L"Access denied");
    logonStep().HangUp();
    expectFailure(kSocketErrorBase + ECONNRESET, L"");

    peer.Logon();
    peer.Expect("SN").HangUp();
    expectFailure(kSocketErrorBase + ECONNRESET, L"", "STREAMPREFETCH=5");

    settings.loginTimeout = {0, 50'000};
    peer.Expect("HS");
    expectFailure(kTimeout, L"");
}

// A field that cannot be sent must not go as an empty one: the server would log on someone else.
TEST_F(LogonTest, ATextThatCannotBeSentStopsTheLogonBeforeItLeaves) {
    const std::wstring beyondUnicode(1, static_cast<wchar_t>(0x110000));
    const struct {
        const char* field;
        std::wstring ConnectionSettings::*setting;
    } fields[] = {
        {"namespace", &ConnectionSettings::namespaceName},
        {"user name", &ConnectionSettings::uid},
        {"password", &ConnectionSettings::pwd},
        {"shared-memory host", &ConnectionSettings::host},
    };
    for (const auto& [field, setting] : fields) {
        for (const bool unicode : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << field << (unicode ? " to a Unicode server" : " to an 8-bit one"));
            const std::size_t before = peer.Requests().size();
            peer.Expect("HS").Reply(0, HandshakeReply({.unicode = unicode}));
            Configure(peer.ConnectionString());
            settings.*setting =
                setting == &ConnectionSettings::host ? L"SHM|" + beyondUnicode : beyondUnicode;
            EXPECT_THROW(connection.Connect(), std::invalid_argument);
            EXPECT_FALSE(connection.IsLinkOpen() || connection.Is(kConnected));
            peer.Finish();
            EXPECT_EQ(peer.Requests().size(), before + 1) << peer.Codes();
            settings.*setting = {};
        }
    }
}

TEST_F(LogonTest, AMalformedReplyClosesTheLink) {
    peer.Expect("HS").Reply(0, HandshakeReply());
    peer.Expect("CN").Reply(0, Hex("7F 01 41"));
    EXPECT_THROW(Connect(), MalformedData);
    EXPECT_FALSE(connection.IsLinkOpen());
}

// The executable's name is settled once in a process, so this needs one of its own.
TEST(LogonDeathTest, OnlyPlexorMayUseAnOldServer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const support::ScopedVariable name("VEXAODBCEXENAME", "CPlexor.exe");
    const auto logOn = [] {
        support::ScriptedPeer peer;
        Connection connection(nullptr);
        connection.ParseDatasourceInfo(support::ToWide(peer.ConnectionString()));

        peer.Logon({.protocolVersion = 51});
        EXPECT_EQ(connection.Connect(), SQL_SUCCESS);
        EXPECT_THAT(peer.Last("CN").body, testing::EndsWith(List("", 1, 0)));
        EXPECT_EQ(connection.featureOptions, 0);

        // This protocol cannot ask for the server's own level.
        connection.settings.isolationLevel = kTxnReadVerified;
        peer.Logon({.protocolVersion = 51});
        EXPECT_EQ(connection.Connect(), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(connection.errorCode, kOptionValueChanged);
        EXPECT_EQ(connection.settings.isolationLevel, SQL_TXN_READ_COMMITTED);
        peer.Finish();
        EXPECT_EQ(peer.Codes(), "HS CN HS CN");

        peer.Expect("HS").Reply(0, HandshakeReply({.protocolVersion = 50}));
        EXPECT_EQ(connection.Connect(), SQL_ERROR);
        EXPECT_THAT(connection.errorText,
                    testing::HasSubstr(L"for Plexor is not compatible with pre-2016.2"));
        return testing::Test::HasFailure();
    };
    EXPECT_EXIT(_exit(logOn()), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Vantorell
