/*
 * Checks the trace log line by line: its layout, its cuts and folds, the lock messages, and how it
 * behaves when it is reopened or can't be written. The fixture has already opened "log" at level
 * 1, and its Log masks times and addresses so that whole texts can be compared. Tests that need
 * exact bytes read the file itself.
 */
#include <gmock/gmock.h>
#include <sql.h>

#include <sstream>
#include <thread>

#include "LogFixture.h"
#include "runtime/CriticalSection.h"
#include "runtime/Messages.h"

namespace Vantorell {
namespace {

using Trace = LogFixture;

// An enter line is written at the current depth and then deepens it by four spaces; a return line
// first goes back. A return without an enter stays at the margin, and a return to the margin is
// followed by an empty line. Raw lines get neither indent nor time.
TEST_F(Trace, CallsIndentWhatTheyEnclose) {
    VEXA_TRACE(kTraceEnter, "Outer", "n = %d", 1);
    rc_log(kTraceEnter, "Inner", "");
    rc_log(kTraceRaw, "", "raw");
    rc_log(kTraceDetail, "Tag", "detail");
    LoadMyString(41);
    rc_log(kTraceReturn, "Inner", "0");
    rc_log_wchar(kTraceDetail, "Wide", L"é😀z", 2);
    rc_log(kTraceReturn, "Outer", "0");
    rc_log(kTraceReturn, "Stray", "0");
    rc_log_nchar(kTraceDetail, "Narrow", "abc", SQL_NTS);
    rc_log_wchar(kTraceDetail, "Null", nullptr, 3);
    EXPECT_EQ(Log(),
              "--> Outer: (T) n = 1\n"
              "    --> Inner: (T) \n"
              "raw\n"
              "        Tag: (T) detail\n"
              "        ERROR: LoadMyString: (T) Unknown Msg: 41\n"
              "    <-- Inner: (T) 0\n"
              "    Wide: é😀\n"
              "<-- Outer: (T) 0\n\n"
              "<-- Stray: (T) 0\n\n"
              "Narrow: abc\n"
              "Null: (nu\n");
}

TEST_F(Trace, ALongLineIsCutButStillEnds) {
    VEXA_TRACE(kTraceRaw, "", "%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(folder.Read("log"), std::string(4095, 'x') + "\n");
}

TEST_F(Trace, LongStringsAreFolded) {
    // 150 letters fill two lines of 75, and é is left for a third.
    rc_log_long_string("SQL", (std::wstring(150, L'x') + L"é").c_str(), SQL_NTS);
    rc_log_long_string(nullptr, L"x", 0);
    const std::string line = std::string(75, 'x') + "\n";
    EXPECT_EQ(Log(), "*** SQL =\n" + line + line + "é\n***\n***\n\n***\n");
}

TEST_F(Trace, BuffersAreDumped) {
    // 17 characters and the terminator. A row shows 14 bytes, so the second starts at 000E.
    rc_log_buffer("Sent", "abcdefghijklmn \x7F\xFF", 18);
    EXPECT_EQ(Log(),
              "Sent(T) [ThreadID = X]\n"
              "  0000:  61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E            abcdefghijklmn\n"
              "  000E:  20 7F FF 00                                           ...\n");
}

TEST_F(Trace, LocksAreTracedOnlyWhenAskedFor) {
    const auto useAMutex = [] {
        HandleMutex mutex("Statement", "Alloc", "Free");
        // Declared after the mutex and so destroyed before it, which puts the leave lines ahead of
        // the delete lines.
        const critical_section lock(mutex, "Fetch");
    };
    // With the flag still 0 this use must leave no line, though tracing is on.
    useAMutex();
    debugthreadsflag = 1;
    useAMutex();
    EXPECT_EQ(Log(),
              "InitCriticalSection: (T) Thread ID: X, CriticalSection handle: X \n"
              "AfterInitCriticalSection: (T) Function: Alloc, Statement CriticalSection\n\n"
              "EnterCriticalSection: (T) Thread ID: X, CriticalSection handle: X \n"
              "AfterEnterCriticalSection: (T) Function: Fetch, Statement CriticalSection\n\n"
              "LeaveCriticalSection: (T) Thread ID: X, CriticalSection handle: X\n"
              "AfterLeaveCriticalSection: (T) Function: Fetch, Statement CriticalSection\n\n"
              "DeleteCriticalSection: (T) Thread ID: X, CriticalSection handle: X\n"
              "AfterDeleteCriticalSection: (T) Function: Free, Statement CriticalSection\n\n");
}

TEST_F(Trace, ReopeningClosesTheOldStreamAndTruncatesUnlessAtLevel3) {
    const auto openFiles = [] {
        // The iterator's own descriptor is in both counts, so it does not affect the comparison.
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto before = openFiles();
    rc_log(kTraceRaw, "", "old");
    Open("log", 3);
    EXPECT_EQ(Log(), "old\n");
    Open("log", 2);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(openFiles(), before);

    EXPECT_EQ(AssignLogFile(folder.Path("log").c_str()), 0);
    EXPECT_EQ(Open("missing/log", 1), nullptr);
    // After the failed open there is no stream, so this line must not reach the old file either.
    rc_log(kTraceRaw, "", "lost");
    EXPECT_EQ(Log(), "");
}

TEST_F(Trace, AFailedWriteLeavesErrnoAlone) {
    AssignLogFile("/dev/full");
    CreateLogFile();
    // Set after the log is opened, since opening may change errno. Writes to /dev/full fail with
    // ENOSPC, which must not show through.
    errno = EAGAIN;
    rc_log(kTraceError, "Send", "failed");
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(Trace, LinesStayWholeWhileAnotherThreadSwitchesAndReopensTheLog) {
    const auto write = [](int thread) {
        // The number is written twice so that a line mixed from both threads would show as "1-2".
        for (int i = 0; i < 500; ++i) VEXA_TRACE(kTraceRaw, "", "%d-%d", thread, thread);
    };
    {
        // Both threads are joined at the end of the block, before the files are read.
        const std::jthread first(write, 1);
        const std::jthread second(write, 2);
        for (int i = 0; i < 100; ++i) {
            SetDebugFlag(0);
            // Level 3 appends, so lines from earlier rounds remain to be checked. Lines lost while
            // tracing is off are accepted: only their form is tested, not their number.
            Open(i % 2 ? "log" : "other", 3);
        }
    }
    std::istringstream lines(folder.Read("log") + folder.Read("other"));
    for (std::string line; std::getline(lines, line);) ASSERT_THAT(line, testing::AnyOf("1-1", "2-2"));
}

}  // namespace
}  // namespace Vantorell
