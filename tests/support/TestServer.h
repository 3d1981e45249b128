// Runs vexa-test-server, with an empty database of its own, for as long as the object lives.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "support/Loopback.h"

namespace support {

class TestServer {
public:
    // TestServer server({"--fast-insert", "--fast-select"});
    explicit TestServer(std::vector<std::string> options = {});
    TestServer(std::initializer_list<std::string> options) : TestServer(std::vector(options)) {}
    TestServer(const TestServer&) = delete;
    ~TestServer() { Stop(); }

    int Port() const { return port_; }
    // With the default user and password, unless the further keys name others.
    std::string ConnectionString(const std::string& keys = {}) const {
        return LoopbackConnectionString(port_, keys);
    }

    // Ends the server, and with it every link.
    void Stop();

private:
    // The server's standard input and output. It ends when this closes, also if the test crashes.
    std::optional<File> console_;
    pid_t process_ = 0;
    int port_ = 0;
};

}  // namespace support
