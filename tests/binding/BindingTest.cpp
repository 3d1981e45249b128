#include "BindingFixture.h"

namespace support {
namespace {

constexpr int kReset = 12104;

class BindingTest : public BindingFixture {
protected:
    std::string PutHeader(const Messenger& messenger, bool last) {
        std::string header(kHeaderSize, '\0');
        EXPECT_EQ(cpp_binding_put_header(messenger.get(), "ZZ", 0, last, header.data()), 0);
        return header;
    }

    static int Send(const Messenger& messenger, std::string_view bytes) {
        return cpp_binding_send(messenger.get(), bytes.data(), bytes.size());
    }

    // Its length, whether it is the last, and its status.
    static std::tuple<unsigned, bool, int> GetHeader(const Messenger& messenger) {
        std::tuple<unsigned, bool, int> block;
        auto& [length, last, code] = block;
        EXPECT_EQ(cpp_binding_get_header(messenger.get(), &length, &last, &code), 0);
        return block;
    }

    // The server's protocol version and code page, as a new messenger reports them.
    std::pair<uint32_t, uint32_t> ServerFacts() {
        const Messenger messenger = NewMessenger();
        uint32_t version = 0, codePage = 0;
        cpp_binding_get_t_protocol_ver(messenger.get(), &version);
        cpp_binding_get_srv_locale(messenger.get(), &codePage);
        return {version, codePage};
    }
};

TEST_F(BindingTest, AConnectReportsWhatTheLogonLearned) {
    peer.Logon({.protocolVersion = 60, .locale = "CP1252"});
    ASSERT_EQ(BindingConnect(), 0);
    EXPECT_TRUE(unicodeServer);
    EXPECT_THAT(peer.Last("CN").body, testing::StartsWith(List("USER", Scramble("demo"), Scramble("demo"))));

    EXPECT_EQ(ServerFacts(), std::pair(60u, 10u));
    EXPECT_EQ(cpp_binding_get_record_len(NewMessenger().get()), 0);
}

// The binding names every setting it needs: the keys of an earlier connect do not apply.
TEST_F(BindingTest, AConnectTakesNothingFromAnEarlierConnectString) {
    peer.Always("SN").Reply();
    Connect({}, "STREAMPREFETCH=500;STATIC CURSORS=1");
    connection.Must(SQLDisconnect(connection));
    peer.Logon();
    ASSERT_EQ(BindingConnect(), 0);
    peer.Finish();
    EXPECT_EQ(peer.Codes(), "HS CN SN DC HS CN");
}

TEST_F(BindingTest, HeadersAreNumberedAfterTheLastBlock) {
    ASSERT_EQ(BindingConnect(true), 0);
    const Messenger messenger = NewMessenger();
    EXPECT_EQ(PutHeader(messenger, false), RequestBlock(0, kMoreBlocks, "ZZ"));
    EXPECT_EQ(PutHeader(messenger, true), RequestBlock(0, 0, "ZZ"));
    const std::string header = PutHeader(messenger, true);
    EXPECT_EQ(header, RequestBlock(1, 1, "ZZ"));

    peer.Expect("ZZ").Send(ReplyBlock(7, kMoreBlocks, 414) + ReplyBlock(8, 9, -1, "abc"));
    ASSERT_EQ(Send(messenger, header), 0);
    EXPECT_EQ(GetHeader(messenger), std::tuple(0, false, 414));
    EXPECT_EQ(GetHeader(messenger), std::tuple(3, true, 65535));
}

// Only a logon learns about the server: the transport alone keeps what the last one learned.
TEST_F(BindingTest, TheTransportAloneKeepsWhatTheLogonLearned) {
    peer.Logon({.protocolVersion = 60, .locale = "LATIN2"});
    ASSERT_EQ(BindingConnect(), 0);
    cpp_binding_device_disconnect(connection);
    ASSERT_EQ(BindingConnect(true), 0);
    EXPECT_FALSE(unicodeServer);

    EXPECT_EQ(ServerFacts(), std::pair(60u, 2u));
}

// A logon through the binding gives up the wide column types; the transport alone leaves them as they were.
TEST_F(BindingTest, TheTransportAloneKeepsTheColumnTypes) {
    const auto columnType = [&] {
        peer.Always("CU");
        peer.Expect("DQ")
            .Reply(0, ColumnBlock({{"a"}}) + ParameterBlock())
            .Reply(status::kNoMoreData, List("x"));
        Statement statement(connection);
        statement.Must(statement.Execute("SELECT a FROM t"));
        SQLSMALLINT type = 0;
        statement.Must(SQLDescribeColW(statement, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr));
        return type;
    };
    Connect({}, "UNICODE SQLTYPES=1");
    cpp_binding_device_disconnect(connection);
    ASSERT_EQ(BindingConnect(true), 0);
    EXPECT_EQ(columnType(), SQL_WVARCHAR);

    peer.Logon();
    ASSERT_EQ(BindingConnect(), 0);
    EXPECT_EQ(columnType(), SQL_VARCHAR);
}

TEST_F(BindingTest, AnOldProtocolContinuesByStatus) {
    // The logon is refused, but the version stays for a transport that the caller logs on to itself.
    peer.Expect("HS").Reply(0, HandshakeReply({.protocolVersion = 32}));
    ASSERT_EQ(BindingConnect(), -1);
    ASSERT_EQ(BindingConnect(true), 0);
    const Messenger messenger = NewMessenger();

    const std::string header = PutHeader(messenger, false);
    EXPECT_EQ(header, RequestBlock(1, 0, "ZZ"));
    peer.Expect("ZZ").Reply(414).Send(ReplyBlock(1, kMoreBlocks, 100));
    ASSERT_EQ(Send(messenger, header), 0);
    EXPECT_EQ(GetHeader(messenger), std::tuple(0, false, 0));
    EXPECT_EQ(GetHeader(messenger), std::tuple(0, true, 100));
}

TEST_F(BindingTest, RepliesGoToWhoeverAskedFirst) {
    Connect();
    const Messenger messenger = NewMessenger();
    Statement statement(connection);
    peer.Always("CU");
    peer.Expect("DQ").Reply(0, ColumnBlock({{"a"}}) + ParameterBlock()).Reply(0, List(1));
    peer.Expect("FD").Reply(0, List(2));
    peer.Expect("ZZ").Reply(7);
    peer.Expect("FD").Reply(status::kNoMoreData, List(3));

    statement.Must(statement.Execute("SELECT a FROM t"));
    statement.Must(statement.Fetch());
    ASSERT_EQ(Send(messenger, RequestBlock(99, 0, "ZZ")), 0);
    statement.Must(statement.Fetch());  // asks for the next block while the raw reply is still unread
    EXPECT_EQ(statement.Get(1), "2");
    EXPECT_EQ(GetHeader(messenger), std::tuple(0, true, 7));
    EXPECT_EQ(statement.FetchAll(), Rows{{"3"}});
}

TEST_F(BindingTest, AClosedLinkFailsEveryMessage) {
    const Messenger messenger = NewMessenger();
    char bytes[kHeaderSize] = {};
    EXPECT_EQ(Send(messenger, "x"), -1);
    EXPECT_EQ(cpp_binding_set_mode(messenger.get(), 1), 0);

    ASSERT_EQ(BindingConnect(true), 0);
    peer.Expect("ZZ").Send("half").HangUp();
    ASSERT_EQ(Send(messenger, PutHeader(messenger, true)), 0);
    EXPECT_EQ(cpp_binding_receive(messenger.get(), sizeof bytes, bytes), kReset);
    EXPECT_EQ(cpp_binding_connection_is_alive(connection, false), 0);
    EXPECT_EQ(cpp_binding_put_header(messenger.get(), "ZZ", 0, true, bytes), kReset);
    EXPECT_EQ(Send(messenger, "x"), kReset);
    EXPECT_EQ(cpp_binding_clear_odbc_cache(connection, true), kReset);
}

TEST_F(BindingTest, TheConnectionsOwnRequests) {
    Connect();
    peer.Expect("PG").Reply();
    peer.Expect("2E").Reply(0, List(1));
    peer.Expect("2F").Body(List("123456")).Reply();
    peer.Expect("UC").Body(List(0));
    peer.Expect("PG").Reply(400);

    bool enabled = false, accepted = false;
    EXPECT_EQ(cpp_binding_connection_is_alive(connection, true), 1);
    EXPECT_EQ(cpp_binding_is_two_factor_enabled(connection, &enabled), 0);
    EXPECT_EQ(cpp_binding_send_two_factor_token(connection, nullptr, &accepted), -1);
    EXPECT_EQ(cpp_binding_send_two_factor_token(connection, L"123456", &accepted), 0);
    EXPECT_TRUE(enabled && accepted);
    EXPECT_EQ(cpp_binding_clear_odbc_cache(connection, true), 0);
    EXPECT_EQ(cpp_binding_connection_is_alive(connection, true), 0);
    EXPECT_EQ(cpp_binding_connection_is_alive(connection, false), 1);
    EXPECT_EQ(cpp_binding_connection_is_alive(nullptr, false), 0);
}

TEST_F(BindingTest, NamespacesAreListedAndAnExceptionBecomesAFailure) {
    std::list<std::wstring> names;
    const auto list = [&] {
        return Vantorell::cpp_binding_get_namespaces(L"127.0.0.1", port.c_str(), L"u", L"p", 0, names);
    };
    peer.Expect("CI").Body(List("u", "p")).Reply(0, List(2, "USER", "SALES"));
    EXPECT_EQ(list(), 0);
    EXPECT_THAT(names, testing::ElementsAre(L"USER", L"SALES"));
    peer.Expect("CI").Reply(0, Hex("7F 04"));
    EXPECT_EQ(list(), -1);

    peer.Expect("HS").Reply(0, Hex("41 00 01 00 7F 01"));
    EXPECT_EQ(BindingConnect(), -1);
    EXPECT_EQ(cpp_binding_connection_is_alive(connection, false), 0);
}

TEST_F(BindingTest, AStatementShowsItsRowIdAndDropsACachedQuery) {
    Connect();
    ColumnInfo rowId{"id"};
    rowId.flags[11] = 1;
    peer.Expect("DQ").Reply(0, ColumnBlock({{"a"}, rowId}) + ParameterBlock()).Reply(100, List("x", 1));
    peer.Expect("CU");

    Statement statement(connection);
    statement.Must(statement.Execute("SELECT a, id FROM t"));
    uint32_t column = 0;
    EXPECT_EQ(cpp_binding_stmt_has_id(statement, &column), 0);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(cpp_binding_force_drop_stmt(statement), 0);
}

}  // namespace
}  // namespace support
