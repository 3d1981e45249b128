// The socket settings that the TCP device and the secure device have in common.
#pragma once

#include <sys/ioctl.h>
#include <sys/socket.h>

namespace Vantorell {

inline int SetSocketOption(int socket, int level, int option, int value) {
    return setsockopt(socket, level, option, &value, sizeof value);
}

inline void SetSocketBlocking(int socket, bool blocking) {
    int nonBlocking = blocking ? 0 : 1;
    ioctl(socket, FIONBIO, &nonBlocking);
}

// `option` is SO_RCVBUF or SO_SNDBUF. Returns the size that the system then reports, or 0.
inline int SetSocketBufferSize(int socket, int option, int size) {
    SetSocketOption(socket, SOL_SOCKET, option, size);
    socklen_t length = sizeof size;
    return getsockopt(socket, SOL_SOCKET, option, &size, &length) == 0 ? size : 0;
}

}  // namespace Vantorell
