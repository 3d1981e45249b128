// The frame around every ODBC function: trace, lock, clear the diagnostics, work, stop exceptions, trace.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "codec/ByteBuffer.h"
#include "engine/Connection.h"
#include "engine/Environment.h"
#include "engine/Statement.h"
#include "runtime/CriticalSection.h"
#include "runtime/Trace.h"

// The trace lines of a call, for Enter and Delegate, which run them only while tracing is on. The arguments
// of VEXA_ON_RETURN may name the function's result as `code`.
#define VEXA_ON_ENTRY(...) [&](const char* tag) { rc_log(kTraceEnter, tag, rc_log_args(__VA_ARGS__)); }
#define VEXA_ON_RETURN(...) \
    [&](const char* tag, SQLRETURN code) { rc_log(kTraceReturn, tag, rc_log_args(__VA_ARGS__)); }

namespace Vantorell {

// What the trace calls a function.
struct EntryName {
    constexpr EntryName(const char* name) : tag(name), lockName(name) {}
    // For a function with text, which the Unicode library exports under a name of its own.
    constexpr EntryName(const char* narrow, const char* wide)
        : tag(kUnicodeBuild ? wide : narrow), lockName(narrow) {}

    const char* tag;
    const char* lockName;
};

// The application leaves out the results that it does not want, and need not align the others.
template <class T>
void OutputAs(void* to, std::type_identity_t<T> value) {
    if (to) Store(to, value);
}

template <class T>
void Output(T* to, std::type_identity_t<T> value) {
    OutputAs<T>(to, value);
}

inline HandleMutex& MutexOf(Environment& environment) {
    return environment.envMutex;
}
inline HandleMutex& MutexOf(Connection& connection) {
    return connection.connMutex;
}
inline HandleMutex& MutexOf(Statement& statement) {
    return statement.stmtMutex;
}

// A type as the statement's application knows it, by the ODBC version of its environment.
inline short ApplicationType(const Statement& statement, short sqlType) {
    return OdbcType(sqlType, statement.ownerConnection->ownerEnvironment->odbcVersion);
}

// The entry line of a function that traces nothing but its handle.
template <class Handle>
auto HandleOnly(SQLHANDLE handle) {
    return [handle](const char* tag) {
        const char* kind = std::is_same_v<Handle, Statement>    ? "hstmt"
                           : std::is_same_v<Handle, Connection> ? "hdbc"
                                                                : "henv";
        rc_log(kTraceEnter, tag, rc_log_args("%s = %#.8lx", kind, Address(handle)));
    };
}

// The return line of a function that traces nothing but its result.
struct CodeOnly {
    void operator()(const char* tag, SQLRETURN code) const;
};

// The handle that is told of an exception, if any.
struct Culprit {
    ODBCContext* context = nullptr;
    HandleMutex* mutex = nullptr;
};

// Only for a catch block. Returns SQL_ERROR, but lets the unwinding of a cancelled thread go on.
[[gnu::cold]] SQLRETURN ReportException(EntryName name, Culprit culprit);

// Further records hide a handle's own, so a failure that follows them must become the first of them.
[[gnu::cold]] void PutCauseFirst(ODBCContext& context);

template <class Work>
SQLRETURN StopExceptions(EntryName name, Culprit culprit, Work work) {
    try {
        return work();
    } catch (...) {
        return ReportException(name, culprit);
    }
}

template <class OnReturn>
SQLRETURN Leave(EntryName name, SQLRETURN code, const OnReturn& onReturn) {
    if (Tracing()) [[unlikely]]
        onReturn(name.tag, code);
    return code;
}

// The frame without a handle, for functions that leave locking and clearing to those they call.
template <class OnEntry, class Work, class OnReturn = CodeOnly>
SQLRETURN Delegate(EntryName name, OnEntry onEntry, Work work, OnReturn onReturn = {}) {
    return StopExceptions(name, {}, [&] {
        if (Tracing()) [[unlikely]]
            onEntry(name.tag);
        return Leave(name, work(), onReturn);
    });
}

// Runs `work` on the locked handle. `onReturn` runs under the same lock, and never for a null handle.
template <class Handle, class OnEntry, std::invocable<Handle&> Work, class OnReturn = CodeOnly>
SQLRETURN Enter(SQLHANDLE handle, EntryName name, OnEntry onEntry, Work work, OnReturn onReturn = {}) {
    if (!handle) [[unlikely]]
        return Delegate(name, onEntry, []() -> SQLRETURN { return SQL_INVALID_HANDLE; });

    Handle& self = *static_cast<Handle*>(handle);
    return StopExceptions(name, {&self, &MutexOf(self)}, [&] {
        if (Tracing()) [[unlikely]]
            onEntry(name.tag);
        const critical_section lock(MutexOf(self), name.lockName);
        self.ClearDiagnostics();
        const SQLRETURN code = work(self);
        self.lastReturn = code;
        if (code == SQL_ERROR) PutCauseFirst(self);
        return Leave(name, code, onReturn);
    });
}

template <class Handle, std::invocable<Handle&> Work, class OnReturn = CodeOnly>
SQLRETURN Enter(SQLHANDLE handle, EntryName name, Work work, OnReturn onReturn = {}) {
    return Enter<Handle>(handle, name, HandleOnly<Handle>(handle), work, onReturn);
}

// For the refusals that have no handle to leave a reason on.
inline SQLRETURN Refuse(SQLRETURN code, const char* tag, const char* reason) {
    VEXA_TRACE(kTraceError, tag, "%s", reason);
    return code;
}

inline SQLRETURN RefuseOption(ODBCContext& context, const char* tag) {
    return context.Fail(kNotCapable, tag, "Option not supported");
}

}  // namespace Vantorell
