#include "runtime/CriticalSection.h"

namespace Vantorell {
namespace {

bool TracingLocks() {
    return Tracing() && std::atomic_ref(debugthreadsflag).load(std::memory_order_relaxed) != 0;
}

// The lines that open a mutex's life or a hold on it end in a blank; those that close one do not.
void TraceBefore(const char* tag, const pthread_mutex_t* mutex, const char* ending) {
    if (!TracingLocks()) return;
    VEXA_TRACE(kTraceDetail, tag, "Thread ID: %#.8lx, CriticalSection handle: %#.8lx%s", pthread_self(),
               Address(mutex), ending);
}

void TraceAfter(const char* tag, const char* function, const char* kind) {
    if (!function || !TracingLocks()) return;
    VEXA_TRACE(kTraceDetail, tag, "Function: %s, %s CriticalSection\n", function, kind);
}

}  // namespace

HandleMutex::HandleMutex(const char* kind, const char* allocFunction, const char* freeFunction)
    : kind_(kind), freeFunction_(freeFunction) {
    TraceBefore("InitCriticalSection", &mutex_, " ");
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
    TraceAfter("AfterInitCriticalSection", allocFunction, kind_);
}

HandleMutex::~HandleMutex() {
    TraceBefore("DeleteCriticalSection", &mutex_, "");
    pthread_mutex_destroy(&mutex_);
    TraceAfter("AfterDeleteCriticalSection", freeFunction_, kind_);
}

void critical_section::LockTraced() noexcept {
    TraceBefore("EnterCriticalSection", mutex_, " ");
    pthread_mutex_lock(mutex_);
    TraceAfter("AfterEnterCriticalSection", function_, kind_);
}

void critical_section::UnlockTraced() noexcept {
    TraceBefore("LeaveCriticalSection", mutex_, "");
    pthread_mutex_unlock(mutex_);
    TraceAfter("AfterLeaveCriticalSection", function_, kind_);
}

}  // namespace Vantorell
