#include "runtime/MachineInformation.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <future>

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
    const support::ScopedVariable first("VEXAODBCEXENAME", std::string(600, 'x').c_str());
    EXPECT_EQ(CMachineInformation::GetExeName(), std::wstring(511, L'x'));
    const support::ScopedVariable second("VEXAODBCEXENAME", "later");
    EXPECT_EQ(CMachineInformation::GetExeName(), std::wstring(511, L'x'));

    utsname system{};
    uname(&system);
    EXPECT_EQ(CMachineInformation::GetMachineName(), FromLatin1(system.nodename).substr(0, 20));
    EXPECT_STRNE(CMachineInformation::GetMyUserName(), L"");
}

TEST(MachineInformation, ALocalServerIsToldTheLoopbackAddress) {
    for (const wchar_t* server : {L"127.0.0.2", L"LOCALHOST", L"localhost.example"})
        EXPECT_EQ(AddressFor(server), "127.0.0.1");
}

TEST(MachineInformation, TwoThreadsMayBeTheFirstToAsk) {
    std::future<std::string> other = std::async(std::launch::async, AddressFor, L"server");
    const std::string address = AddressFor(L"server");
    EXPECT_EQ(other.get(), address);
    in_addr parsed{};
    EXPECT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
}

}  // namespace
}  // namespace Vantorell
