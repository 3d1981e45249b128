// The listening socket of a stand-in server, and the connection string that reaches it.
#pragma once

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace support {

// Owns a file descriptor.
class File {
public:
    explicit File(int descriptor) : descriptor_(descriptor) {}
    File(const File&) = delete;
    ~File() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    operator int() const { return descriptor_; }

private:
    int descriptor_;
};

class Listener {
public:
    // Port 0 is any free one.
    explicit Listener(int port = 0) : socket_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        socklen_t size = sizeof address;
        // Accepted sockets inherit this: the second of two replies must not wait for an acknowledgement.
        const int on = 1;
        setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (bind(socket_, generic, size) != 0 || listen(socket_, SOMAXCONN) != 0 ||
            getsockname(socket_, generic, &size) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot listen on loopback");
        port_ = ntohs(address.sin_port);
    }

    int Socket() const { return socket_; }
    int Port() const { return port_; }
    int Accept() const { return accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    File socket_;
    int port_ = 0;
};

// It ends in ";". The further keys come first, so that they hold over those given here: of a repeated key the
// first holds.
inline std::string LoopbackConnectionString(int port, std::string keys = {}) {
    if (!keys.empty() && !keys.ends_with(';')) keys += ';';
    return keys + "DRIVER=Vexa;SERVER=127.0.0.1;PORT=" + std::to_string(port) +
           ";DATABASE=USER;UID=demo;PWD=demo;";
}

}  // namespace support
