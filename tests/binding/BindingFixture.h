// A connection of the Unicode driver beside a scripted peer, for calls of the binding interface.
#pragma once

#include <gmock/gmock.h>

#include <memory>

#include "binding/cpp_binding.h"
#include "support/Odbc.h"

namespace support {

class BindingFixture : public PeerTest<wchar_t> {
protected:
    using Messenger =
        std::unique_ptr<Vantorell::Cpp_binding_messenger, decltype(&cpp_binding_free_messenger)>;

    int BindingConnect(bool transportOnly = false, const char* localBinding = nullptr) {
        return cpp_binding_connect(connection, L"127.0.0.1", port.c_str(), L"USER", localBinding, nullptr,
                                   L"demo", L"demo", 0, transportOnly, &unicodeServer);
    }

    int BindingSecureConnect(int level, bool transportOnly = false) {
        return cpp_binding_secure_connect(connection, L"127.0.0.1", port.c_str(), L"USER", L"vexa/host",
                                          level, 0, transportOnly, &unicodeServer);
    }

    Messenger NewMessenger() {
        Vantorell::Cpp_binding_messenger* messenger = nullptr;
        connection.Must(cpp_binding_alloc_messenger(connection, &messenger));
        return {messenger, cpp_binding_free_messenger};
    }

    // A query whose request and rows are both longer than any buffer on their way.
    void ExpectQueryToWork() {
        const std::string sql = "SELECT " + std::string(40000, 'a') + " FROM t", value(20000, 'v');
        peer.Always("CU");
        peer.Expect("DQ")
            .Check([&](const Request& request) {
                EXPECT_THAT(request.body, testing::StartsWith(SqlChunks(sql)));
            })
            .Reply(status::kOk, ColumnBlock({{"a"}}) + ParameterBlock())
            .Reply(status::kOk, List("first", value));
        peer.Expect("FD").Reply(status::kNoMoreData, List("last"));
        EXPECT_EQ(Statement(connection).Query(sql), (Rows{{"first"}, {value}, {"last"}}));
    }

    // The query over a shared-memory channel, whose records have no length, then the end of the connection
    // and of its device.
    void ExpectQueryOverSharedMemory() {
        ExpectQueryToWork();
        EXPECT_EQ(cpp_binding_get_record_len(NewMessenger().get()), -1);
        connection.Must(SQLDisconnect(connection));
        cpp_binding_device_disconnect(connection);
    }

    const std::wstring port = std::to_wstring(peer.Port());
    bool unicodeServer = false;
};

}  // namespace support
