#include "runtime/LogFile.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "runtime/Init.h"

namespace Vantorell {

char logfile[kLogPathSize];

// Never destroyed, so that it serves before start-up and after unload: a host's threads and exit handlers may
// still call the driver while the process exits.
pthread_mutex_t logCriticalSection = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

namespace {

// The values of debugflag that mean more than "on".
constexpr unsigned short kTraceUnbuffered = 2;
constexpr unsigned short kTraceAppend = 3;

}  // namespace

LogWriter::~LogWriter() {
    if (Init::fp) std::fflush(Init::fp);
    pthread_mutex_unlock(&logCriticalSection);
    errno = errno_;
}

void LogWriter::Write(std::string_view text) const {
    if (Init::fp) std::fwrite(text.data(), 1, text.size(), Init::fp);
}

void LogWriter::Print(const char* format, ...) const {
    if (!Init::fp) return;
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(Init::fp, format, arguments);
    va_end(arguments);
}

void ResolveLogFile() {
    const LogWriter lock;
    if (logfile[0] != '\0') return;

    if (const char* path = std::getenv("VEXAODBCTRACEFILE")) {
        std::snprintf(logfile, sizeof logfile, "%s", path);
    } else {
        const std::string_view library = DriverFileName();
        std::snprintf(logfile, sizeof logfile, "./%.*s.log", static_cast<int>(library.rfind('.')),
                      library.data());
    }
    if (NumberFromEnvironment("VEXAODBCPID") != 0) {
        const std::size_t length = std::strlen(logfile);
        std::snprintf(logfile + length, sizeof logfile - length, ".%d", getpid());
    }
}

std::FILE* CreateLogFile() {
    const LogWriter lock;
    ResolveLogFile();
    CloseLogFile(Init::fp);

    const unsigned short level = GetDebugFlag();
    if (level != kTraceAppend) CloseLogFile(std::fopen(logfile, "we"));
    // Always in append mode, since several processes may share the file.
    Init::fp = std::fopen(logfile, "ae");
    if (Init::fp && level == kTraceUnbuffered) std::setvbuf(Init::fp, nullptr, _IONBF, 0);
    return Init::fp;
}

int AssignLogFile(const char* path) {
    const LogWriter lock;
    if (!path || std::strcmp(path, logfile) == 0) return 0;
    std::snprintf(logfile, sizeof logfile, "%s", path);
    return 1;
}

std::FILE* GetLogFile() {
    const LogWriter lock;
    return Init::fp;
}

void CloseLogFile(std::FILE* stream) {
    if (!stream) return;
    const LogWriter lock;
    if (stream == Init::fp) Init::fp = nullptr;
    std::fclose(stream);
}

void WriteLogData(std::FILE* stream, const char* text) {
    if (!stream || !text) return;
    const LogWriter lock;
    std::fputs(text, stream);
}

}  // namespace Vantorell
