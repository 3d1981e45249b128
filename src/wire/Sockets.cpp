#include "wire/Sockets.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cwchar>
#include <optional>
#include <system_error>
#include <utility>

#include "codec/ByteBuffer.h"
#include "runtime/Messages.h"
#include "runtime/Text.h"
#include "runtime/Trace.h"
#include "wire/SocketOptions.h"

namespace Vantorell {
namespace {

constexpr const char* kConnectTag = "Sockets::Connect";
constexpr const char* kReceiveTag = "Sockets::Receive";
constexpr const char* kSendTag = "Sockets::Send";

constexpr std::size_t kMaxHostBytes = 200;

int Failure(const char* tag, const char* what, int error) {
    VEXA_TRACE(kTraceError, tag, "%s: %s %d", what, std::generic_category().message(error).c_str(), error);
    return kSocketErrorBase + error;
}

void TraceInterruption(const char* tag, const char* call) {
    VEXA_TRACE(kTraceDetail, tag, "%s returned EINTR (System Interrupt): continuing", call);
}

std::optional<in_addr> ResolveHost(const std::string& name) {
    if (in_addr dotted{}; inet_aton(name.c_str(), &dotted) != 0) return dotted;

    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &wanted, &found) != 0) return std::nullopt;
    const in_addr first = Load<sockaddr_in>(found->ai_addr).sin_addr;
    freeaddrinfo(found);
    return first;
}

// What is not a port number gives port 0, on which nobody listens.
std::uint16_t PortNumber(const std::wstring& text) {
    const long number = std::wcstol(text.c_str(), nullptr, 10);
    return std::in_range<std::uint16_t>(number) ? number : 0;
}

// The end of a wait. It does not move when a signal interrupts the wait, or a host with a running interval
// timer would never see a time-out.
class Deadline {
public:
    explicit Deadline(const timeval* timeout) {
        if (!timeout) return;
        end_ = Clock::now() + std::chrono::seconds(std::clamp<long>(timeout->tv_sec, 0, INT_MAX)) +
               std::chrono::microseconds(timeout->tv_usec);
    }

    bool Passed() const { return end_ && Clock::now() >= *end_; }

    // As poll takes it.
    int MillisecondsLeft() const {
        if (!end_) return -1;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*end_ - Clock::now());
        return std::clamp<long>(left.count(), 0, INT_MAX);
    }

private:
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> end_;
};

}  // namespace

Sockets::Sockets(std::wstring hostName, std::wstring portText)
    : host(std::move(hostName)), port(std::move(portText)) {}

Sockets::~Sockets() {
    Close();
}

int Sockets::Connect(const timeval* timeout) {
    Close();
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        const int error = errno;
        VEXA_TRACE(kTraceError, "Connect", "BSD Connect failed, socket: %d", error);
        return kSocketErrorBase + error;
    }
    SetSocketOption(socket_, IPPROTO_TCP, TCP_NODELAY, 1);
    SetSocketOption(socket_, SOL_SOCKET, SO_KEEPALIVE, 1);

    const int result = ReachHost(timeout);
    if (result != kOk) Close();
    return result;
}

int Sockets::ReachHost(const timeval* timeout) {
    const std::optional<in_addr> hostAddress = ResolveHost(ToLocale(host, kMaxHostBytes));
    if (!hostAddress) {
        VEXA_TRACE(kTraceError, "Connect", "Connect failed, gethostbyname returns null");
        return kHostNotFound;
    }
    const sockaddr_in address{AF_INET, htons(PortNumber(port)), *hostAddress, {}};
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return kOk;
    if (errno != EINPROGRESS && errno != EINTR && errno != EAGAIN)
        return Failure(kConnectTag, "connect() failed", errno);

    if (const int failure = WaitFor(POLLIN | POLLOUT, timeout, kConnectTag)) {
        if (failure == kTimeout) VEXA_TRACE(kTraceError, kConnectTag, "select() timeout error\n");
        return failure;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    return error == 0 ? kOk : Failure(kConnectTag, "select()/getsockopt(SO_ERROR) failed", error);
}

void Sockets::Close() {
    if (socket_ >= 0) close(std::exchange(socket_, -1));
    unread_ = {};
}

int Sockets::Receive(void* buffer, std::size_t length, const timeval* timeout) {
    for (std::span rest(static_cast<char*>(buffer), length); !rest.empty();) {
        std::size_t count = 0;
        if (!unread_.empty()) {
            count = std::min(rest.size(), unread_.size());
            std::memcpy(rest.data(), unread_.data(), count);
            unread_ = unread_.subspan(count);
            rest = rest.subspan(count);
        } else if (rest.size() >= readBuffer_.size()) {
            if (const int failure = ReceiveSome(rest, MSG_WAITALL, timeout, count)) return failure;
            rest = rest.subspan(count);
        } else {
            if (const int failure = ReceiveSome(readBuffer_, 0, timeout, count)) return failure;
            unread_ = {readBuffer_.data(), count};
        }
    }
    if (Tracing()) rc_log_buffer("<< Received: ", buffer, length);
    return kOk;
}

int Sockets::ReceiveSome(std::span<char> room, int flags, const timeval* timeout, std::size_t& count) {
    for (;;) {
        const ssize_t received = recv(socket_, room.data(), room.size(), flags);
        if (received > 0) {
            count = received;
            return kOk;
        }
        if (received == 0) {
            VEXA_TRACE(kTraceError, kReceiveTag, "Connection reset: ECONNRESET");
            return kSocketErrorBase + ECONNRESET;
        }
        if (errno == EINTR) {
            TraceInterruption(kReceiveTag, "recv()");
        } else if (errno != EAGAIN) {
            return Failure(kReceiveTag, "recv() failed", errno);
        } else if (const int failure = WaitFor(POLLIN, timeout, kReceiveTag)) {
            if (failure == kTimeout) VEXA_TRACE(kTraceError, kReceiveTag, "select() returned timeout error");
            return failure;
        }
    }
}

int Sockets::Send(const void* buffer, std::size_t length, const timeval* timeout) {
    for (std::span rest(static_cast<const char*>(buffer), length); !rest.empty();) {
        const ssize_t sent = send(socket_, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            rest = rest.subspan(sent);
        } else if (errno == EINTR) {
            TraceInterruption(kSendTag, "send()");
        } else if (errno != EAGAIN) {
            return Failure(kSendTag, "send() failed (bytes=-1)", errno);
        } else if (const int failure = WaitFor(POLLOUT, timeout, kSendTag)) {
            return failure;
        }
    }
    sendTrace_.Record(">> Sent: ", buffer, length);
    return kOk;
}

int Sockets::WaitFor(short events, const timeval* timeout, const char* tag) const {
    const Deadline deadline(timeout);
    do {
        pollfd watched{socket_, events, 0};
        const int ready = poll(&watched, 1, deadline.MillisecondsLeft());
        if (ready > 0) return kOk;
        if (ready < 0 && errno != EINTR) return Failure(tag, "select() failed", errno);
        if (ready < 0) TraceInterruption(tag, "select()");
    } while (!deadline.Passed());
    return kTimeout;
}

void Sockets::SetBlocking(bool blocking) {
    SetSocketBlocking(socket_, blocking);
}

int Sockets::SetRecvBufferSize(int size) {
    return SetSocketBufferSize(socket_, SO_RCVBUF, size);
}

int Sockets::SetSendBufferSize(int size) {
    return SetSocketBufferSize(socket_, SO_SNDBUF, size);
}

}  // namespace Vantorell
