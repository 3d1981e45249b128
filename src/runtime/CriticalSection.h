// The recursive mutex of a handle and the scoped lock over it. Both can be traced.
#pragma once

#include <pthread.h>

#include "runtime/Trace.h"

namespace Vantorell {

class HandleMutex {
public:
    // `kind` is "Environment", "Connection" or "Statement"; the functions are those that the trace names as
    // creating and destroying the mutex.
    HandleMutex(const char* kind, const char* allocFunction, const char* freeFunction);
    HandleMutex(const HandleMutex&) = delete;
    HandleMutex& operator=(const HandleMutex&) = delete;
    ~HandleMutex();

private:
    friend class critical_section;

    pthread_mutex_t mutex_;
    const char* kind_;
    const char* freeFunction_;
};

class critical_section {
public:
    // A null mutex locks nothing.
    explicit critical_section(pthread_mutex_t* mutex) : critical_section(mutex, nullptr, nullptr) {}
    // Lock tracing names `function` as the holder.
    critical_section(HandleMutex& mutex, const char* function)
        : critical_section(&mutex.mutex_, function, mutex.kind_) {}
    critical_section(const critical_section&) = delete;
    critical_section& operator=(const critical_section&) = delete;

    ~critical_section() {
        if (!mutex_) return;
        if (Tracing()) [[unlikely]]
            UnlockTraced();
        else
            pthread_mutex_unlock(mutex_);
    }

private:
    critical_section(pthread_mutex_t* mutex, const char* function, const char* kind)
        : mutex_(mutex), function_(function), kind_(kind) {
        if (!mutex_) return;
        if (Tracing()) [[unlikely]]
            LockTraced();
        else
            pthread_mutex_lock(mutex_);
    }

    void LockTraced() noexcept;
    void UnlockTraced() noexcept;

    pthread_mutex_t* mutex_;
    const char* function_;
    const char* kind_;
};

}  // namespace Vantorell
