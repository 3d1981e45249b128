/*
 * Checks what the driver reports about its process and host: program, machine and user names, and
 * the address told for a server. The program's name is read from the environment once and then
 * kept, which shapes the tests: one shows that a later change is ignored, and the death test runs
 * each case in a new process.
 */
#include "runtime/MachineInformation.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <future>

#include "runtime/Build.h"
#include "runtime/Text.h"
#include "support/Process.h"

namespace Vantorell {
namespace {

std::string AddressFor(const wchar_t* server) {
    wchar_t address[CMachineInformation::kAddressSize];
    CMachineInformation::GetIPAddr(server, address);
    return ToLocale(address);
}

TEST(MachineInformation, NamesAreCutAndReadOnce) {
    // 600 characters are more than the name holds, so 511 remain.
    const support::ScopedVariable first("VEXAODBCEXENAME", std::string(600, 'x').c_str());
    EXPECT_EQ(CMachineInformation::GetExeName(), std::wstring(511, L'x'));
    const support::ScopedVariable second("VEXAODBCEXENAME", "later");
    EXPECT_EQ(CMachineInformation::GetExeName(), std::wstring(511, L'x'));

    utsname system{};
    uname(&system);
    EXPECT_EQ(CMachineInformation::GetMachineName(), FromLatin1(system.nodename).substr(0, 20));
    EXPECT_STRNE(CMachineInformation::GetMyUserName(), L"");
}

// The name is settled once in a process, so each case needs one of its own.
TEST(MachineInformationDeathTest, TheProgramsNameIsReadAsAnOdbcIniValueIs) {
    // This style runs the test binary anew for each death test, so the child has not settled the
    // name yet; a plain fork would inherit one already read by an earlier test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* locale;
        const char* name;
        const wchar_t* expected;
    } cases[] = {
        {support::kUtf8Locale, "prog-\xC3\xA9\xC3\xA9\xC3\xA9", L"prog-ééé"},
        {support::kLatin1Locale, "prog-\xE9", L"prog-é"},
        {support::kUtf8Locale, "prog-\xE9", kUnicodeBuild ? L"prog-é" : L"prog-?"},  // not text in the locale
    };
    for (const auto& [locale, name, expected] : cases) {
        const support::ScopedLocale inForce(locale);
        const support::ScopedVariable variable("VEXAODBCEXENAME", name);
        // The child can report only through its exit code, so the comparison is made there.
        EXPECT_EXIT(_exit(std::wstring_view(CMachineInformation::GetExeName()) == expected ? 0 : 1),
                    testing::ExitedWithCode(0), "")
            << locale << " " << testing::PrintToString(name);
    }
}

TEST(MachineInformation, ALocalServerIsToldTheLoopbackAddress) {
    for (const wchar_t* server : {L"127.0.0.2", L"LOCALHOST", L"localhost.example"})
        EXPECT_EQ(AddressFor(server), "127.0.0.1");
}

TEST(MachineInformation, TwoThreadsMayBeTheFirstToAsk) {
    // Started on its own thread at once, so that both calls may meet in the first lookup.
    std::future<std::string> other = std::async(std::launch::async, AddressFor, L"server");
    const std::string address = AddressFor(L"server");
    EXPECT_EQ(other.get(), address);
    in_addr parsed{};
    // inet_pton returns 1 only for a well-formed address.
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
}

}  // namespace
}  // namespace Vantorell
