// Runs with the stand-ins for both transport libraries.
#include "BindingFixture.h"
#include "odbc/Surface.h"
#include "support/transports/SecureConnect.h"
#include "support/transports/SharedMemoryJob.h"
#include "wire/SecureDevice.h"

namespace support {
namespace {

using testing::HasSubstr;
using testing::Not;

class TransportsTest : public BindingFixture {
protected:
    // Loaded() returns a reference, so counters and failure switches set by one test would still
    // hold in the next. The member below is bound before this body runs, so the assignment resets
    // the library's own object.
    TransportsTest() { library = {}; }

    // Runs a statement over a transport that is about to fail.
    void ExpectLostLink(int native) {
        Statement statement(connection);
        EXPECT_EQ(statement.Execute("DELETE FROM t"), SQL_ERROR);
        EXPECT_EQ(statement.Native(), native);
        EXPECT_EQ(statement.State(), "08S01");
        ExpectLinkGone();
    }

    // Whatever code the first failure had, a later statement on the same connection gets 461, and
    // the binding reports the connection as dead. Callers must therefore let the link fail before
    // they call this.
    void ExpectLinkGone() {
        Statement later(connection);
        EXPECT_EQ(later.Execute("SELECT 1"), SQL_ERROR);
        EXPECT_EQ(later.Native(), 461);
        EXPECT_EQ(later.State(), "08S01");
        EXPECT_EQ(cpp_binding_connection_is_alive(connection, false), 0);
    }

    SecureConnect& library = SecureConnect::Loaded();
};

TEST_F(TransportsTest, AQueryRunsOverTheSecureDevice) {
    Connect({}, "AUTHENTICATION METHOD=2");
    ExpectQueryToWork();
    connection.Must(SQLDisconnect(connection));
    connection.Free();
    // Disconnecting and then freeing the handle must close the library's link once, not twice.
    EXPECT_EQ(library.closes, 1);
}

TEST_F(TransportsTest, SocketOptionsReachTheLibrarysSocket) {
    Vantorell::SecureDevice device(0, L"127.0.0.1", port, L"");
    ASSERT_EQ(device.Connect(nullptr), 0);
    int keepAlive = 0;
    socklen_t size = sizeof keepAlive;
    getsockopt(library.socket, SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &size);
    EXPECT_EQ(keepAlive, 1);

    device.SetBlocking(false);
    EXPECT_NE(fcntl(library.socket, F_GETFL) & O_NONBLOCK, 0);
    // 8196 is the smallest size accepted here, and one byte less yields 0. The second check asks
    // for "at least" because the system may grant a larger buffer than requested.
    EXPECT_EQ(device.SetRecvBufferSize(8195), 0);
    EXPECT_GE(device.SetRecvBufferSize(8196), 8196);
}

TEST_F(TransportsTest, TheLibraryIsToldTheLevelAndThePrincipal) {
    // Each case holds the connection keys, the level the library must see and the principal.
    // Method 1 alone means level 2, an explicit level of 3 replaces that, and method 2 gives 10
    // even when the keys ask for 1. A principal of 200 characters is cut to 128, and under method
    // 2 the SSL server name takes its place.
    const std::tuple<std::string, int, std::string> cases[] = {
        {"", 0, ""},
        {"AUTHENTICATION METHOD=1;SERVICE PRINCIPAL NAME=" + std::string(200, 's'), 2, std::string(128, 's')},
        {"AUTHENTICATION METHOD=1;SECURITY LEVEL=3", 3, ""},
        {"AUTHENTICATION METHOD=2;SECURITY LEVEL=1;SSL SERVER NAME=db", 10, "db"},
    };
    for (const auto& [keys, level, principal] : cases) {
        OdbcConnection<wchar_t> fresh(environment);
        peer.Logon();
        fresh.Must(fresh.Connect(peer.ConnectionString(keys)));
        EXPECT_EQ(library.level, level) << keys;
        EXPECT_EQ(library.principal, principal) << keys;
    }

    peer.Logon();
    ASSERT_EQ(BindingSecureConnect(3), 0);
    EXPECT_EQ(library.level, 3);
    EXPECT_EQ(library.principal, "vexa/host");
    // The body starts with the namespace and two nulls, where the user name and password would
    // otherwise stand.
    EXPECT_THAT(peer.Last("CN").body, testing::StartsWith(List("USER", Null, Null)));

    ASSERT_EQ(BindingConnect(true, "local"), 0);
    EXPECT_EQ(library.level, 0);
    EXPECT_EQ(library.localBindings, "local,");
}

TEST_F(TransportsTest, KerberosSendsNoPasswordOnAnyRoad) {
    // The data source [k] brings only the method and [p] only the credentials, so that each can be
    // combined with a connection string that supplies the other half.
    const ScopedDataSources sources("[k]\nAuthentication Method=1\n[p]\nUID=ada\nPassword=pw\n");
    const std::string server = "SERVER=127.0.0.1;PORT=" + ToUtf8(port) + ";DATABASE=USER;";
    const std::string keys[] = {
        peer.ConnectionString("AUTHENTICATION METHOD=1"),
        server + "UID=ada;PWD=pw;AUTHENTICATION METHOD=1",
        "DSN=k;" + server + "UID=ada;PWD=pw",
        "DSN=p;" + server + "AUTHENTICATION METHOD=1",
    };
    for (const std::string& text : keys) {
        OdbcConnection<wchar_t> fresh(environment);
        peer.Logon();
        fresh.Must(fresh.Connect(text));
        EXPECT_THAT(peer.Last("CN").body, testing::StartsWith(List("USER", Null, Null))) << text;
    }
    peer.Logon();
    // The binding is given a name and a password here, and must still drop both because the level
    // is 2.
    ASSERT_EQ(cpp_binding_secure_connect_ex(connection, L"127.0.0.1", port.c_str(), L"USER", L"", 2, L"ada",
                                            L"pw", 0, false, &unicodeServer),
              0);
    EXPECT_THAT(peer.Last("CN").body, testing::StartsWith(List("USER", Null, Null)));
}

// The data source's level holds over the connection string's, but never a lower one.
TEST_F(TransportsTest, TheHigherOfTheTwoSecurityLevelsHolds) {
    const ScopedDataSources sources(
        "[k]\nAuthentication Method=1\n[k1]\nAuthentication Method=1\nSecurity Level=1\n"
        "[k3]\nAuthentication Method=1\nSecurity Level=3\n");
    // Method 1 without a level counts as 2, so "DSN=k;SECURITY LEVEL=1" stays at 2. A level
    // written in the data source replaces that default: [k1] alone gives 1, and the connection
    // string can raise it to 3 but cannot lower [k3].
    const std::pair<std::string, int> cases[] = {
        {"DSN=k", 2},  {"DSN=k;SECURITY LEVEL=3", 3},  {"DSN=k;SECURITY LEVEL=1", 2},
        {"DSN=k1", 1}, {"DSN=k1;SECURITY LEVEL=3", 3}, {"DSN=k3;SECURITY LEVEL=1", 3},
    };
    for (const auto& [keys, level] : cases) {
        OdbcConnection<wchar_t> fresh(environment);
        peer.Logon();
        fresh.Must(fresh.Connect(keys + ";SERVER=127.0.0.1;PORT=" + ToUtf8(port)));
        EXPECT_EQ(library.level, level) << keys;
    }
}

TEST_F(TransportsTest, AFailedSecureConnectShowsTheLibrarysText) {
    library.connectFails = true;
    // Each case holds the library's code, its text and the native code expected: 10061 becomes
    // 461, while 7 and 0 become 459. A null text must leave the message with its prefix alone.
    const std::tuple<int, const char*, int> cases[] = {
        {10061, "refused", 461}, {7, "no ticket", 459}, {0, nullptr, 459}};
    for (const auto& [code, text, native] : cases) {
        library.errorCode = code;
        library.errorText = text;
        EXPECT_EQ(connection.Connect(peer.ConnectionString()), SQL_ERROR);
        EXPECT_EQ(connection.Native(), native);
        EXPECT_THAT(connection.Message(),
                    HasSubstr(std::string("vexaconnect failed: \r\n") + (text ? text : "")));
    }
    // The library still holds the last case, code 0 without text, so the two results differ by the
    // level asked for and not by the library's code.
    EXPECT_EQ(BindingSecureConnect(2, true), 459);
    EXPECT_EQ(BindingSecureConnect(10, true), 461);
}

TEST_F(TransportsTest, AKerberosRefusalShowsTheServersText) {
    // The handshake succeeds and the refusal comes only as the reply to CN, so the text must be
    // taken from the server's list and not from the library.
    peer.Expect("HS").Reply(0, HandshakeReply());
    peer.Expect("CN").Reply(status::kBadPassword, List("ticket expired"));
    EXPECT_EQ(BindingSecureConnect(2), -1);
    EXPECT_THAT(connection.Message(), HasSubstr("ticket expired"));
}

TEST_F(TransportsTest, ThePlainHostIsNotReachedWithKerberosOrTls) {
    EXPECT_EQ(connection.Connect(peer.ConnectionString("SERVER=ZIDUZEV;AUTHENTICATION METHOD=2")), SQL_ERROR);
    EXPECT_EQ(connection.Native(), 459);
    // Zero connects shows that the combination is refused before the library is called at all.
    EXPECT_EQ(library.connects, 0);
}

// Without TLS in force, the password would travel as the library carries it.
TEST_F(TransportsTest, TlsThatTheLibraryDidNotPutInForceSendsNothing) {
    // The library connects successfully but reports level 2, although both sets of keys below ask
    // for 10. The driver has to compare the level in force with the one it requested.
    library.levelInForce = 2;
    for (const char* keys : {"AUTHENTICATION METHOD=2", "SECURITY LEVEL=10"}) {
        EXPECT_EQ(connection.Connect(peer.ConnectionString(keys)), SQL_ERROR) << keys;
        EXPECT_EQ(connection.Native(), 459) << keys;
        EXPECT_THAT(connection.Message(), HasSubstr("security level 2 in force, not TLS")) << keys;
    }
    EXPECT_EQ(BindingSecureConnect(10), -1);
    EXPECT_EQ(BindingSecureConnect(10, true), 459);
    // Links were opened here, unlike when the library is missing, so each one must also be closed
    // again on the way out.
    EXPECT_EQ(library.closes, library.connects);
    peer.Finish();
    EXPECT_EQ(peer.Codes(), "");

    // Kerberos takes the level that the library gives.
    Connect({}, "AUTHENTICATION METHOD=1");
    EXPECT_EQ(library.level, 2);
}

TEST_F(TransportsTest, TheSecureLibrarysCodeIsNeverTakenForAStatus) {
    // A case fails either the send or the receive, the latter with -1 or -2. Codes 0, 100, 404 and
    // 65536 must surface as 461, while 12104 and 10060 pass through unchanged.
    const struct {
        bool sendFails;
        int receiveResult, errorCode, native;
    } cases[] = {
        {true, 0, 0, 461},         {true, 0, 100, 461},   {false, -1, 0, 461},
        {false, -1, 100, 461},     {false, -1, 404, 461}, {false, -1, 65536, 461},
        {false, -1, 12104, 12104}, {false, -2, 0, 461},   {false, -2, 10060, 10060},
    };
    peer.Always("DU");
    for (const auto& [sendFails, receiveResult, errorCode, native] : cases) {
        // The reset makes the count of closes start at zero in each round and clears the last
        // round's failures. The new ones are set only after Connect, or the logon itself would
        // fail.
        library = {};
        Connect();
        library.sendFails = sendFails;
        library.receiveResult = receiveResult;
        library.errorCode = errorCode;
        ExpectLostLink(native);
        EXPECT_EQ(library.closes, 1);
    }
}

// The driver waits for rows without limit: if the library stops waiting, it has given up the link, and a
// retry must not wait for a time-out again.
TEST_F(TransportsTest, ATimeOutOfTheLibrarysOwnEndsTheLink) {
    Connect();
    // The reply to DQ already carries the first row, so the first Fetch succeeds without another
    // request. The second one has to send FD and wait, and that is where the library gives up.
    peer.Expect("DQ")
        .Reply(status::kOk, ColumnBlock({{"a"}}) + ParameterBlock())
        .Reply(status::kOk, List("1"));
    peer.Expect("FD");  // which the server is slow to answer
    Statement statement(connection);
    statement.Must(statement.Execute("SELECT a FROM t"));
    statement.Must(statement.Fetch());
    library.receiveResult = -2;
    EXPECT_EQ(statement.Fetch(), SQL_ERROR);
    EXPECT_EQ(statement.Native(), 461);
    EXPECT_EQ(statement.State(), "08S01");
    ExpectLinkGone();
}

TEST_F(TransportsTest, ARawMessageFailsWithTheLibrarysOwnCode) {
    ASSERT_EQ(BindingConnect(true), 0);
    const Messenger messenger = NewMessenger();
    library.sendFails = true;
    library.errorCode = 77;
    // The raw send returns 77 as it is, whereas a statement whose send fails reports 461.
    EXPECT_EQ(cpp_binding_send(messenger.get(), "x", 1), 77);
    EXPECT_EQ(cpp_binding_connection_is_alive(connection, false), 0);
}

TEST_F(TransportsTest, AQueryRunsOverSharedMemoryOnceTheLogonsLinkIsClosed) {
    // The prefix is accepted in either case, and the part between the bars sets the channel's
    // flag: 0 when it is absent, 1 for "shm|1|x".
    const std::pair<std::string, int> hosts[] = {{"SHM|x", 0}, {"shm|1|x", 1}};
    for (const auto& [host, flag] : hosts) {
        const SharedMemoryJob job(peer.Port());
        Connect(job.Logon(), "SERVER=" + host);
        EXPECT_EQ(library.host, "127.0.0.1");
        // The library's counters run on through both rounds, so they are compared with each other:
        // no logon link may be left open once shared memory has taken over.
        EXPECT_EQ(library.closes, library.connects);
        EXPECT_THAT(peer.Last("CN").body, HasSubstr(List(0, host)));
        EXPECT_EQ(job.channel.flag, flag);
        EXPECT_EQ(job.channel.wait, 12);

        ExpectQueryOverSharedMemory();
        EXPECT_EQ(job.channel.closes, 1);
    }
}

// The request belongs to the connect to the shared-memory host.
TEST_F(TransportsTest, ThePlainConnectAfterASharedMemoryOneStaysOnTcp) {
    const SharedMemoryJob job(peer.Port());
    Connect(job.Logon(), "SERVER=SHM|1|x");
    ExpectQueryOverSharedMemory();
    // The first connect left 1 here. Setting -1 by hand makes it visible if the second connect
    // touches the channel.
    job.channel.flag = -1;

    Connect(job.Logon(), "SERVER=127.0.0.1");
    EXPECT_THAT(peer.Last("CN").body, HasSubstr(List(0, "127.0.0.1")));
    EXPECT_EQ(job.channel.flag, -1);
    ExpectQueryToWork();
}

TEST_F(TransportsTest, WithoutAChannelTheConnectionStaysWhereItIs) {
    const SharedMemoryJob job(peer.Port());
    job.channel.connectResult = 3;
    // Three ways to find no channel: the channel refuses with 3, the job number is wrong, or the
    // folder is. In each round the logon's link must stay in use, hence one more connect than
    // closes.
    LogonOptions noSuchJob = job.Logon(), noLibraryFile = job.Logon();
    noSuchJob.jobNumber = "0";
    noLibraryFile.serverInfo += "elsewhere/";
    for (const LogonOptions& logon : {job.Logon(), noSuchJob, noLibraryFile}) {
        Connect(logon, "SERVER=SHM|x");
        ExpectQueryToWork();
        EXPECT_EQ(library.closes, library.connects - 1);
        connection.Must(SQLDisconnect(connection));
    }
    EXPECT_EQ(job.channel.closes, 1);
}

TEST_F(TransportsTest, TheSharedMemoryLibrarysCodeIsNeverTakenForAStatus) {
    for (const bool whileSending : {false, true}) {
        const SharedMemoryJob job(peer.Port());
        // The code is one that the driver knows as a server status. Passed on as it is, it could
        // be read as the end of the data instead of a lost link.
        job.channel.failureCode = status::kNoMoreData;
        Connect(job.Logon(), "SERVER=SHM|x");
        // Closing the request side makes the send fail; a peer that hangs up after DU makes the
        // wait for the reply fail.
        if (whileSending)
            job.channel.requests.Close();
        else
            peer.Expect("DU").HangUp();
        ExpectLostLink(461);
    }
}

TEST_F(TransportsTest, SecretsStayOutOfTheTraceOnBothDevices) {
    const ScratchFolder folder;
    const SharedMemoryJob job(peer.Port());
    // '~' is 0x7E and scrambles to 0x7F.
    const std::string secret(30, '~');
    // The secret travels three ways in this test: as the password of the logon, as a two-factor
    // token and as the body of a raw message.
    Connect(job.Logon(), "LOGFILE=" + folder.Path("trace") + ";LOG=1;SERVER=SHM|x;PWD=" + secret);

    peer.Expect("2F").Reply();
    bool accepted = false;
    cpp_binding_send_two_factor_token(connection, ToWide(secret).c_str(), &accepted);
    peer.Expect("CN").Body(secret);
    const Messenger messenger = NewMessenger();
    char header[kHeaderSize];
    cpp_binding_put_header(messenger.get(), "CN", secret.size(), true, header);
    cpp_binding_send(messenger.get(), header, sizeof header);
    cpp_binding_send(messenger.get(), secret.data(), secret.size());
    peer.Finish();
    // LOG=0 switches the trace off before it is read. With port 0 no server is meant to answer, so
    // the result is ignored.
    OdbcConnection<wchar_t>(environment).Connect("LOG=0;PORT=0");

    const std::string trace = folder.Read("trace");
    // The positive checks come first because an empty trace would pass the ones below. Those look
    // for the secret as text, as hex and as scrambled hex.
    EXPECT_THAT(trace, testing::AllOf(HasSubstr(">> Sent: "), HasSubstr("<< Send: 30 bytes withheld")));
    for (const char* sign : {"~~", "7E 7E", "7F 7F"}) EXPECT_THAT(trace, Not(HasSubstr(sign)));
}

}  // namespace
}  // namespace support
