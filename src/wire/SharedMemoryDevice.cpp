#include "wire/SharedMemoryDevice.h"

#include <exception>
#include <mutex>
#include <utility>

#include "runtime/Trace.h"
#include "wire/LibraryLoader.h"

namespace Vantorell {
namespace {

constexpr int kRefused = -1;
constexpr int kDefaultWait = 12;

// The last argument of three of them receives a further result that the driver has no use for.
struct EntryPoints {
    bool Complete() const { return initialize && connect && read && write && close; }

    short (*initialize)(void** handle, unsigned job);
    short (*connect)(void* handle, int flag, int wait, int*);
    short (*read)(void* handle, void* buffer, int* length, int*);
    short (*write)(void* handle, const void* buffer, int length, int*);
    short (*close)(void* handle);
};

// Written under loadMutex, and never again once sm_hModNEMBshm is set.
constinit EntryPoints library{};
constinit std::mutex loadMutex;

}  // namespace

constinit std::atomic<void*> SharedMemoryDevice::sm_hModNEMBshm = nullptr;

void* SharedMemoryDevice::LoadNEMBshm() {
    const std::lock_guard lock(loadMutex);
    if (IsLoaded()) return sm_hModNEMBshm;

    const LibraryLoader loader(kSharedMemoryLibrary, "LoadNEMBshm");
    if (!loader.Handle()) return nullptr;
    loader.Resolve(library.initialize, "SharedMemory_Initialize", "sm_pfnSharedMemoryInit");
    loader.Resolve(library.connect, "SharedMemory_Connect", "sm_pfnSharedMemoryConnect");
    loader.Resolve(library.read, "SharedMemory_Read", "sm_pfnSharedMemoryRead");
    loader.Resolve(library.write, "SharedMemory_Write", "sm_pfnSharedMemoryWrite");
    loader.Resolve(library.close, "SharedMemory_Close", "sm_pfnSharedMemoryClose");
    if (library.Complete()) sm_hModNEMBshm = loader.Handle();
    return sm_hModNEMBshm;
}

SharedMemoryDevice::SharedMemoryDevice(unsigned job, unsigned flag) : shmFlag(flag) {
    VEXA_TRACE(kTraceRaw, "", "==Shared Memory Initialisation for %d", static_cast<int>(job));
    try {
        void* handle = nullptr;
        if (const short failure = library.initialize(&handle, job)) {
            VEXA_TRACE(kTraceRaw, "", "\n==Shared Memory Initialis Error %d\n", failure);
            return;
        }
        handle_ = handle;
        VEXA_TRACE(kTraceRaw, "", "==Shared Memory Initialised 0x%X", LowAddressBits(handle_));
    } catch (...) {
        if (!std::current_exception()) throw;  // the cancellation of a thread must pass
        VEXA_TRACE(kTraceRaw, "", "\n==Shared Memory FAIL\n");
    }
}

SharedMemoryDevice::~SharedMemoryDevice() {
    Close();
}

int SharedMemoryDevice::Connect(const timeval* timeout) {
    if (!handle_) return kRefused;
    const int wait = timeout && timeout->tv_usec != 0 ? static_cast<int>(timeout->tv_usec) : kDefaultWait;
    int unused = 0;
    return library.connect(handle_, static_cast<int>(shmFlag), wait, &unused);
}

void SharedMemoryDevice::Close() {
    if (handle_) library.close(std::exchange(handle_, nullptr));
}

int SharedMemoryDevice::Receive(void* buffer, std::size_t length, const timeval* /*timeout*/) {
    if (!handle_ || !std::in_range<int>(length)) return kRefused;
    int wanted = static_cast<int>(length);
    int unused = 0;
    const int result = length == 0 ? 0 : library.read(handle_, buffer, &wanted, &unused);
    if (result != 0)
        VEXA_TRACE(kTraceError, "SharedMemoryDevice::Receive", "Error %d", result);
    else if (Tracing())
        rc_log_buffer("<< Received: ", buffer, length);
    return result;
}

int SharedMemoryDevice::Send(const void* buffer, std::size_t length, const timeval* /*timeout*/) {
    if (!handle_ || !std::in_range<int>(length)) return kRefused;
    int unused = 0;
    const int result = length == 0 ? 0 : library.write(handle_, buffer, static_cast<int>(length), &unused);
    if (result != 0)
        VEXA_TRACE(kTraceError, "SharedMemoryDevice::Send", "Error %d", result);
    else
        sendTrace_.Record("<< Send: ", buffer, length);
    return result;
}

}  // namespace Vantorell
