// The server's end of a shared-memory channel: it passes the bytes on to a stand-in server and back.
#pragma once

#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>

#include "support/Process.h"
#include "support/Wire.h"
#include "support/transports/SharedChannel.h"
#include "support/transports/Tcp.h"

namespace support {

// It calls the server when the first request comes. A ScriptedPeer serves one connection at a time, so it
// answers only if the driver has closed the TCP link of the logon.
class SharedMemoryJob {
public:
    explicit SharedMemoryJob(int serverPort) : channel(Create(job_)) {
        std::filesystem::create_directory(installation_.Path("bin"));
        installation_.Write("bin/zizedozazi.so", "");
        thread_ = std::thread([this, serverPort] { PassRequests(serverPort); });
    }
    SharedMemoryJob(const SharedMemoryJob&) = delete;

    ~SharedMemoryJob() {
        channel.requests.Close();
        channel.replies.Close();
        thread_.join();
        munmap(&channel, sizeof channel);
        shm_unlink(SharedChannel::Name(job_).c_str());
    }

    // A logon that names this job, and an installation that has the library.
    LogonOptions Logon() const {
        return {.serverInfo = "Vexa stand-in|" + installation_.Path(""), .jobNumber = std::to_string(job_)};
    }

private:
    static SharedChannel& Create(unsigned job) {
        void* const memory = SharedChannel::Map(job, O_CREAT);
        if (!memory) throw std::runtime_error("no shared memory");
        return *new (memory) SharedChannel;
    }

    void PassRequests(int serverPort) {
        char bytes[4096];
        size_t count = channel.requests.ReadSome(bytes, sizeof bytes);
        if (count == 0) return;
        const int link = Dial(serverPort);
        std::thread replies([&] { PassReplies(link); });
        while (count != 0 && SendAll(link, bytes, count))
            count = channel.requests.ReadSome(bytes, sizeof bytes);
        shutdown(link, SHUT_RDWR);
        replies.join();
        close(link);
    }

    void PassReplies(int link) {
        char bytes[4096];
        for (ssize_t count; (count = recv(link, bytes, sizeof bytes, 0)) > 0;)
            channel.replies.Write(bytes, count);
        channel.replies.Close();
    }

    const unsigned job_ = getpid();
    const ScratchFolder installation_;
    std::thread thread_;

public:
    SharedChannel& channel;
};

}  // namespace support
