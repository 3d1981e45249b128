// The process-wide trace log. Nothing here fails or throws, and nothing is formatted while tracing is off.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "runtime/Build.h"

namespace Vantorell {

enum TraceLevel : short {
    kTraceRaw = 0,     // a bare line
    kTraceEnter = 1,   // a call and its arguments; indents what follows
    kTraceReturn = 2,  // its result; ends the indentation
    kTraceError = 3,
    kTraceDetail = 4,
};

// The character type of this library's ODBC functions.
using OdbcChar = std::conditional_t<kUnicodeBuild, wchar_t, char>;

inline constexpr std::size_t kLogPathSize = 255;

extern "C" {

// Any thread may switch tracing, so go through Tracing, GetDebugFlag and SetDebugFlag.
extern unsigned short debugflag;
extern unsigned short debugthreadsflag;
extern char logfile[kLogPathSize];
extern pthread_mutex_t logCriticalSection;

unsigned short GetDebugFlag();
void SetDebugFlag(unsigned short value);

void rc_log(short level, const char* tag, const char* text);
// The result stays valid until the calling thread's next call.
[[gnu::format(printf, 1, 2)]] const char* rc_log_args(const char* format, ...);

// Lengths count characters; SQL_NTS means up to the terminator.
void rc_log_wchar(short level, const char* tag, const wchar_t* text, int length);
void rc_log_nchar(short level, const char* tag, const char* text, int length);
void rc_log_long_string(const char* name, const OdbcChar* text, int length);
int rc_log_buffer(const char* tag, const void* bytes, unsigned length);

void ResolveLogFile();
// Opens the log anew, closing the one that was open. Null on failure.
std::FILE* CreateLogFile();
// Non-zero when the path is a new one, so that the log should be opened anew.
int AssignLogFile(const char* path);
std::FILE* GetLogFile();
void CloseLogFile(std::FILE* stream);
void WriteLogData(std::FILE* stream, const char* text);

void GetMilliSecTime(char* buffer, int size);
unsigned GetTickCount();

}  // extern "C"

// A pointer as a number, which is how the trace prints it.
inline std::uintptr_t Address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

inline bool Tracing() {
    return std::atomic_ref(debugflag).load(std::memory_order_relaxed) != 0;
}

}  // namespace Vantorell

// A macro, so that the compiler checks the format and the arguments cost nothing while tracing is off.
#define VEXA_TRACE(level, tag, ...)                                                     \
    do {                                                                                \
        if (__builtin_expect(::Vantorell::Tracing(), false))                            \
            ::Vantorell::rc_log((level), (tag), ::Vantorell::rc_log_args(__VA_ARGS__)); \
    } while (false)
