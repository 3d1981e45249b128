// The plain TCP device.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

#include "wire/CommDevice.h"
#include "wire/SendTrace.h"

namespace Vantorell {

class Sockets final : public CommDevice {
public:
    // The host is a dotted IPv4 address or a name; the port is decimal.
    Sockets(std::wstring hostName, std::wstring portText);
    ~Sockets() override;

    // A failure leaves no socket open.
    int Connect(const timeval* timeout) override;
    void Close() override;
    int Receive(void* buffer, std::size_t length, const timeval* timeout) override;
    int Send(const void* buffer, std::size_t length, const timeval* timeout) override;
    void SetBlocking(bool blocking) override;
    int SetRecvBufferSize(int size) override;
    int SetSendBufferSize(int size) override;
    const char* GetConnectionErrorText() override { return ""; }

private:
    // Holds a small reply whole, so that its header and its body cost one system call.
    static constexpr std::size_t kReadBufferSize = 8192;

    int ReachHost(const timeval* timeout);
    // Waits for at least one byte.
    int ReceiveSome(std::span<char> room, int flags, const timeval* timeout, std::size_t& count);
    int WaitFor(short events, const timeval* timeout, const char* tag) const;

    std::wstring host;
    std::wstring port;
    int socket_ = -1;
    SendTrace sendTrace_;
    std::span<const char> unread_;  // in readBuffer_
    std::array<char, kReadBufferSize> readBuffer_;
};

}  // namespace Vantorell
