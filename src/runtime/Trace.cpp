#include "runtime/Trace.h"

#include <sql.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string_view>

#include "runtime/Convchar.h"
#include "runtime/LogFile.h"
#include "runtime/Text.h"

namespace Vantorell {

unsigned short debugflag = 0;
unsigned short debugthreadsflag = 0;

namespace {

constexpr std::size_t kLongestLine = 4096;
constexpr int kLongestWideText = 2048;  // in bytes, once converted
constexpr int kIndentStep = 4;
constexpr int kLongStringWidth = 75;

short indentation = 0;  // guarded by logCriticalSection

struct TimeStamp {
    TimeStamp() { GetMilliSecTime(text, sizeof text); }
    char text[sizeof "12/31/99-23:59:59:999"];
};

const char* PrefixOf(short level) {
    switch (level) {
        case kTraceEnter: return "--> ";
        case kTraceReturn: return "<-- ";
        case kTraceDetail: return "";
        default: return "ERROR: ";
    }
}

// A line that is cut still ends in its newline.
void WriteLine(const LogWriter& log, short level, const char* tag, const char* text) {
    char line[kLongestLine] = "";
    if (level == kTraceRaw)
        std::snprintf(line, sizeof line, "%s", text);
    else
        std::snprintf(line, sizeof line, "%*s%s%s: (%s) %s", indentation, "", PrefixOf(level), tag,
                      TimeStamp().text, text);
    log.Print("%s\n", line);
}

template <class Char>
void WritePiece(const LogWriter& log, const Char* text, int length) {
    if constexpr (std::is_same_v<Char, char>) {
        log.Write({text, strnlen(text, length)});
    } else {
        char bytes[kLongStringWidth * MB_LEN_MAX];
        log.Write({bytes, static_cast<std::size_t>(UnicodeToMultiByte(text, length, bytes, sizeof bytes))});
    }
}

constexpr std::size_t kDumpBytesPerLine = 14;

void WriteDumpLine(const LogWriter& log, std::size_t offset, const unsigned char* bytes, std::size_t count) {
    constexpr std::size_t kCharacterColumn = 63;
    char line[kCharacterColumn + kDumpBytesPerLine];
    std::size_t used = std::snprintf(line, sizeof line, "\n  %.4zX: ", offset);
    for (std::size_t i = 0; i < count; ++i)
        used += std::snprintf(line + used, sizeof line - used, " %.2X", bytes[i]);
    std::fill(line + used, line + kCharacterColumn, ' ');
    std::transform(bytes, bytes + count, line + kCharacterColumn,
                   [](unsigned char byte) { return byte >= ' ' && byte <= '~' ? byte : '.'; });
    log.Write({line, kCharacterColumn + count});
}

}  // namespace

unsigned short GetDebugFlag() {
    return std::atomic_ref(debugflag).load(std::memory_order_relaxed);
}

void SetDebugFlag(unsigned short value) {
    std::atomic_ref(debugflag).store(value, std::memory_order_relaxed);
}

void rc_log(short level, const char* tag, const char* text) {
    const LogWriter log;
    if (level == kTraceReturn) indentation = std::max(indentation - kIndentStep, 0);
    WriteLine(log, level, OrEmpty(tag), OrEmpty(text));
    if (level == kTraceEnter) indentation = std::min(indentation + kIndentStep, SHRT_MAX);
    if (level == kTraceReturn && indentation == 0) log.Write("\n");
}

const char* rc_log_args(const char* format, ...) {
    thread_local char text[kLongestLine];
    text[0] = '\0';
    if (!format) return text;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

void rc_log_wchar(short level, const char* tag, const wchar_t* text, int length) {
    if (!text) return rc_log_nchar(level, tag, nullptr, length);
    char bytes[kLongestWideText];
    rc_log_nchar(level, tag, bytes, UnicodeToMultiByte(text, length, bytes, sizeof bytes));
}

void rc_log_nchar(short, const char* tag, const char* text, int length) {
    if (!text) text = "(null)";
    const LogWriter log;
    log.Print("%*s%s: ", indentation, "", OrEmpty(tag));
    log.Write({text, length < 0 ? std::strlen(text) : strnlen(text, length)});
    log.Write("\n");
}

void rc_log_long_string(const char* name, const OdbcChar* text, int length) {
    if (!text) length = 0;
    const auto count =
        static_cast<short>(length == SQL_NTS ? std::char_traits<OdbcChar>::length(text) : length);

    const LogWriter log;
    if (name)
        log.Print("*** %s =\n", name);
    else
        log.Write("***\n");
    for (int start = 0; start < count; start += kLongStringWidth) {
        if (start > 0) log.Write("\n");
        WritePiece(log, text + start, std::min(count - start, kLongStringWidth));
    }
    log.Write("\n***\n");
}

int rc_log_buffer(const char* tag, const void* bytes, unsigned length) {
    const LogWriter log;
    if (!GetLogFile()) return 0;
    if (tag) log.Print("%s(%s) [ThreadID = %#.8lx]", tag, TimeStamp().text, pthread_self());
    for (std::size_t offset = 0; bytes && offset < length; offset += kDumpBytesPerLine)
        WriteDumpLine(log, offset, static_cast<const unsigned char*>(bytes) + offset,
                      std::min(length - offset, kDumpBytesPerLine));
    log.Write("\n");
    return 0;
}

void GetMilliSecTime(char* buffer, int size) {
    constexpr long kNanosecondsPerMillisecond = 1'000'000;
    if (!buffer || size <= 0) return;
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);

    std::snprintf(buffer, size, "%02d/%02d/%02d-%02d:%02d:%02d:%03ld", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec,
                  now.tv_nsec / kNanosecondsPerMillisecond);
}

unsigned GetTickCount() {
    return static_cast<unsigned>(std::time(nullptr));
}

}  // namespace Vantorell
