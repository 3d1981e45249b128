// A caller written as another client library would be: it loads a driver file and finds the functions by
// name.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sqlext.h>

#include "binding/cpp_binding.h"
#include "support/ScriptedPeer.h"

#define DRIVER(function) reinterpret_cast<decltype(&function)>(dlsym(library_, #function))

namespace support {
namespace {

class CallerTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_) << dlerror();
        DRIVER(SQLAllocEnv)(&environment_);
        DRIVER(SQLAllocConnect)(environment_, &connection_);
    }

    void TearDown() override {
        EXPECT_EQ(DRIVER(cpp_binding_free_messenger)(messenger_), 0);
        DRIVER(cpp_binding_device_disconnect)(connection_);
        EXPECT_EQ(DRIVER(SQLFreeConnect)(connection_), SQL_SUCCESS);
        EXPECT_EQ(DRIVER(SQLFreeEnv)(environment_), SQL_SUCCESS);
        dlclose(library_);
    }

    void Connect(bool transportOnly) {
        bool unicode = transportOnly;
        ASSERT_EQ(DRIVER(cpp_binding_connect)(connection_, L"127.0.0.1", std::to_wstring(peer.Port()).c_str(),
                                              L"USER", nullptr, nullptr, L"demo", L"demo", 5, transportOnly,
                                              &unicode),
                  0);
        EXPECT_EQ(unicode, !transportOnly);
        ASSERT_EQ(DRIVER(cpp_binding_alloc_messenger)(connection_, &messenger_), 0);
    }

    void SendRequest(const char* code, std::string_view body) {
        for (bool last = false; !last;) {
            const std::string_view block = body.substr(0, kBlockSize);
            body.remove_prefix(block.size());
            last = body.empty();
            char header[kHeaderSize];
            ASSERT_EQ(DRIVER(cpp_binding_put_header)(messenger_, code, block.size(), last, header), 0);
            ASSERT_EQ(DRIVER(cpp_binding_send)(messenger_, header, sizeof header), 0);
            ASSERT_EQ(DRIVER(cpp_binding_send)(messenger_, block.data(), block.size()), 0);
        }
    }

    std::string Exchange(const char* code, std::string_view body) {
        SendRequest(code, body);
        std::string reply;
        for (bool last = false; !last;) {
            unsigned length = 0;
            int status = -1;
            if (DRIVER(cpp_binding_get_header)(messenger_, &length, &last, &status) != 0) return "no header";
            reply.resize(reply.size() + length);
            if (DRIVER(cpp_binding_receive)(messenger_, length, &reply[reply.size() - length]) != 0)
                return "no body";
        }
        return reply;
    }

    SQLHSTMT Select() {
        SQLHSTMT statement = nullptr;
        DRIVER(SQLAllocStmt)(connection_, &statement);
        SQLWCHAR wide[] = L"SELECT a FROM t";
        SQLCHAR narrow[] = "SELECT a FROM t";
        EXPECT_EQ(GetParam() == "libvexaodbcw" ? DRIVER(SQLExecDirectW)(statement, wide, SQL_NTS)
                                               : DRIVER(SQLExecDirect)(statement, narrow, SQL_NTS),
                  SQL_SUCCESS);
        return statement;
    }

    ScriptedPeer peer;
    void* const library_ = dlopen((VEXA_LIBRARY_DIR "/" + GetParam() + ".so").c_str(), RTLD_NOW);

private:
    SQLHENV environment_ = nullptr;
    SQLHDBC connection_ = nullptr;
    Vantorell::Cpp_binding_messenger* messenger_ = nullptr;
};

TEST_P(CallerTest, LogsOnByItselfOverTheBareTransport) {
    Connect(true);
    peer.Logon();
    EXPECT_EQ(Exchange("HS", Hex("41 00")), HandshakeReply());
    EXPECT_EQ(Exchange("CN", List("USER")), LogonReply());
    EXPECT_EQ(peer.Codes(), "HS CN");
}

TEST_P(CallerTest, ExchangesLongMessagesBetweenTheRowsOfAStatement) {
    peer.Logon();
    Connect(false);

    const std::string request(70000, 'q'), block(kBlockSize, 'r');
    peer.Always("CU");
    peer.Always("ZZ").Body(request).ReplyInBlocks(0, {block, block, "end"});
    peer.Expect("DQ").Reply(0, ColumnBlock({{"a", SQL_INTEGER}}) + ParameterBlock()).Reply(0, List(1, 2));
    peer.Expect("FD").Reply(0, List(3, 4));
    peer.Expect("FD").Reply(status::kNoMoreData, List(5));

    const SQLHSTMT statement = Select();
    SQLINTEGER value = 0;
    DRIVER(SQLBindCol)(statement, 1, SQL_C_SLONG, &value, 0, nullptr);
    for (int row = 1; row <= 5; ++row) {
        EXPECT_TRUE(Exchange("ZZ", request) == block + block + "end") << row;
        ASSERT_EQ(DRIVER(SQLFetch)(statement), SQL_SUCCESS);
        EXPECT_EQ(value, row);
    }
    EXPECT_EQ(DRIVER(SQLFetch)(statement), SQL_NO_DATA);
    EXPECT_EQ(peer.Last("ZZ").blockSizes, (std::vector<size_t>{32000, 32000, 6000}));
    DRIVER(SQLFreeStmt)(statement, SQL_DROP);
}

INSTANTIATE_TEST_SUITE_P(Drivers, CallerTest, testing::Values("libvexaodbcw", "libvexaodbc", "libvexaodbcr"),
                         [](const auto& driver) { return driver.param; });

}  // namespace
}  // namespace support
