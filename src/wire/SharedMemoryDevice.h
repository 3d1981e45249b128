// The device for a server job on the same machine, which the shared-memory library provides.
#pragma once

#include <atomic>

#include "wire/CommDevice.h"
#include "wire/SendTrace.h"

namespace Vantorell {

inline constexpr const char* kSharedMemoryLibrary = "zizedozazi.so";

class SharedMemoryDevice final : public CommDevice {
public:
    // Loads the library unless it is loaded already; it then stays for the life of the process. Null when it
    // is missing or incomplete. Any thread may call it.
    static void* LoadNEMBshm();
    static bool IsLoaded() { return sm_hModNEMBshm != nullptr; }

    // Only once the library is loaded. When the channel cannot be made, every operation fails.
    SharedMemoryDevice(unsigned job, unsigned flag);
    ~SharedMemoryDevice() override;

    int Connect(const timeval* timeout) override;
    void Close() override;
    int Receive(void* buffer, std::size_t length, const timeval* timeout) override;
    int Send(const void* buffer, std::size_t length, const timeval* timeout) override;
    void SetBlocking(bool /*blocking*/) override {}
    int SetRecvBufferSize(int /*size*/) override { return 0; }
    int SetSendBufferSize(int /*size*/) override { return -1; }
    const char* GetConnectionErrorText() override { return nullptr; }
    int GetRecordLen() override { return -1; }

private:
    static std::atomic<void*> sm_hModNEMBshm;

    void* handle_ = nullptr;
    unsigned shmFlag;
    SendTrace sendTrace_;
};

}  // namespace Vantorell
