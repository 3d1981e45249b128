// The client's end of a blocking connection to loopback.
#pragma once

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace support {

// -1 when nobody listens.
inline int Dial(int port) {
    const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
    const int link = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(link, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(link, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return link;
    close(link);
    return -1;
}

inline bool SendAll(int link, const void* bytes, size_t length) {
    return send(link, bytes, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
}

}  // namespace support
