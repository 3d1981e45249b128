#include "wire/Sockets.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <deque>
#include <thread>

#include "runtime/Messages.h"
#include "runtime/Trace.h"
#include "support/Loopback.h"
#include "support/Process.h"
#include "support/SignalStorm.h"
#include "support/Wire.h"

namespace Vantorell {
namespace {

using namespace std::chrono_literals;
using support::File;
using support::SignalStorm;
using testing::HasSubstr;
using testing::Not;

constexpr timeval kShortWait{0, 100'000};

// The descriptor that the next socket will get.
int NextDescriptor() {
    return File(open("/dev/null", O_RDONLY));
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

// A connected device and the server's end of it.
struct Pair {
    int Accept() {
        EXPECT_EQ(device.Connect(nullptr), kOk);
        return listener.Accept();
    }
    void ServerSends(std::string_view bytes) const { send(server, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    std::string Receive(size_t size) {
        std::string bytes(size, '\0');
        EXPECT_EQ(device.Receive(bytes.data(), size, nullptr), kOk);
        return bytes;
    }

    support::Listener listener;
    Sockets device{L"127.0.0.1", std::to_wstring(listener.Port())};
    int socket = NextDescriptor();
    File server{Accept()};
};

TEST(Sockets, AFailedConnectSaysWhyAndLeavesNoSocket) {
    const support::Listener listener;
    const std::wstring closedPort = std::to_wstring(support::Listener().Port());
    const int refused = kSocketErrorBase + ECONNREFUSED;
    const struct {
        std::wstring host, port;
        int result;
    } cases[] = {
        {L"localhost", std::to_wstring(listener.Port()), kOk},
        {L"127.0.0.1", closedPort, refused},
        {L"127.0.0.1", L"vexa", refused},
        {L"127.0.0.1", std::to_wstring(listener.Port() + 65536), refused},
        {L"no..such..host", closedPort, kHostNotFound},
        {L"", closedPort, kHostNotFound},
    };
    for (const auto& [host, port, result] : cases) {
        const int free = NextDescriptor();
        Sockets device(host, port);
        EXPECT_EQ(device.Connect(nullptr), result) << host << ":" << port;
        EXPECT_EQ(NextDescriptor() == free, result != kOk);
    }
}

TEST(Sockets, ConnectTimesOutWhenTheServerDoesNotAnswer) {
    const support::Listener listener;
    listen(listener.Socket(), 0);
    std::deque<Sockets> queued;
    int result = kOk;
    while (result == kOk && queued.size() < 8)
        result = queued.emplace_back(L"127.0.0.1", std::to_wstring(listener.Port())).Connect(&kShortWait);
    EXPECT_EQ(result, kTimeout);
}

TEST(Sockets, ASmallReplyLeavesTheKernelWithItsHeader) {
    Pair pair;
    pair.ServerSends("fourteen bytes" + Pattern(2000));
    EXPECT_EQ(pair.Receive(14), "fourteen bytes");
    int waiting = -1;
    ioctl(pair.socket, FIONREAD, &waiting);
    EXPECT_EQ(waiting, 0);
    EXPECT_EQ(pair.Receive(2000), Pattern(2000));
}

TEST(Sockets, EveryByteArrivesInOrderWhateverTheSizesAndSignals) {
    for (const bool blocking : {false, true}) {
        Pair pair;
        pair.device.SetBlocking(blocking);
        const std::string sent = Pattern(8 << 20);
        const std::jthread echo([&] {
            std::string bytes(sent.size(), '\0');
            std::this_thread::sleep_for(20ms);
            recv(pair.server, bytes.data(), bytes.size(), MSG_WAITALL);
            pair.ServerSends(bytes);
        });

        const SignalStorm signals;
        ASSERT_EQ(pair.device.Send(sent.data(), sent.size(), nullptr), kOk);
        std::string received;
        for (const size_t size : {0, 1, 14, 8191, 8192, 8193, 14, 32000}) received += pair.Receive(size);
        received += pair.Receive(sent.size() - received.size());
        EXPECT_TRUE(received == sent);
    }
}

TEST(Sockets, WaitsTimeOutUnderSignalsAndOnHighDescriptors) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    std::deque<File> taken;
    while (taken.size() < std::min<rlim_t>(FD_SETSIZE, limit.rlim_cur - 64)) taken.emplace_back(dup(1));

    Pair pair;
    const SignalStorm signals;
    const auto start = std::chrono::steady_clock::now();
    char byte = 0;
    EXPECT_EQ(pair.device.Receive(&byte, 1, &kShortWait), kTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);

    pair.device.SetSendBufferSize(4096);
    const std::string unread(16 << 20, 'x');
    EXPECT_EQ(pair.device.Send(unread.data(), unread.size(), &kShortWait), kTimeout);
}

TEST(Sockets, ALostLinkIsAnErrorAndRaisesNoSignal) {
    Pair pair;
    pair.ServerSends("half");
    shutdown(pair.server, SHUT_RDWR);
    char bytes[8] = {};
    EXPECT_EQ(pair.device.Receive(bytes, sizeof bytes, nullptr), kSocketErrorBase + ECONNRESET);

    shutdown(pair.socket, SHUT_WR);
    EXPECT_EQ(pair.device.Send(bytes, sizeof bytes, nullptr), kSocketErrorBase + EPIPE);
}

TEST(Sockets, TheSocketIsClosedOnceAndNotInherited) {
    Pair pair;
    EXPECT_EQ(fcntl(pair.socket, F_GETFD), FD_CLOEXEC);
    pair.device.Close();
    const File successor(dup(1));
    ASSERT_EQ(successor, pair.socket);
    pair.device.Close();
    EXPECT_NE(fcntl(successor, F_GETFD), -1);
}

TEST(Sockets, TheTraceWithholdsSecretsHoweverTheSendsAreSplit) {
    // Every secret byte is 0x7E and every other payload byte 0x2B, so that a dump of even one shows.
    const std::string secret(20, '~'), open(20, '+');
    std::string stream;
    for (const char* code : {"CN", "CI", "2F"})
        stream += support::RequestBlock(1, 0, code, secret) + support::RequestBlock(1, 0, "DQ", open);

    const support::ScratchFolder folder;
    AssignLogFile(folder.Path("trace").c_str());
    for (const size_t piece : {1, 5, 14, 20, 1000}) {
        CreateLogFile();
        Pair pair;
        for (size_t at = 0; at < stream.size(); at += piece) {
            SetDebugFlag(at + piece > 20);  // tracing starts inside the first secret
            const std::string bytes = stream.substr(at, piece);
            ASSERT_EQ(pair.device.Send(bytes.data(), bytes.size(), nullptr), kOk);
        }
        SetDebugFlag(0);

        const std::string trace = folder.Read("trace");
        EXPECT_THAT(trace, Not(HasSubstr("~"))) << piece;
        EXPECT_THAT(trace, Not(HasSubstr(" 7E"))) << piece;
        EXPECT_THAT(trace, HasSubstr("bytes withheld")) << piece;
        EXPECT_EQ(std::ranges::count(trace, '+'), 3 * open.size()) << piece;
    }
}

}  // namespace
}  // namespace Vantorell
