// The trace log's file, for the code that formats its lines and for start-up.
#pragma once

#include <cerrno>
#include <string_view>

#include "runtime/Trace.h"

namespace Vantorell {

// Holds the log's lock, and leaves errno as it found it: callers trace between a system call and its errno.
class LogWriter {
public:
    LogWriter() { pthread_mutex_lock(&logCriticalSection); }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;
    // Flushes what was written.
    ~LogWriter();

    // Both do nothing while no log is open.
    void Write(std::string_view text) const;
    [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...) const;

private:
    int errno_ = errno;
};

}  // namespace Vantorell
