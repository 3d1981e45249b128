#include "runtime/MachineInformation.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>

#include "runtime/Account.h"
#include "runtime/Ascii.h"
#include "runtime/Build.h"
#include "runtime/Convchar.h"
#include "runtime/Profile.h"

namespace Vantorell {

wchar_t CMachineInformation::sMyUserName[];
wchar_t CMachineInformation::sMachineName[];
wchar_t CMachineInformation::sExeName[];
wchar_t CMachineInformation::sIPAddr[];

namespace {

constexpr const char* kLoopback = "127.0.0.1";

template <std::size_t size>
void Keep(const char* text, wchar_t (&fact)[size]) {
    CharToUnicode(text, kUpToTerminator, fact, size - 1, kLatin1Table);
}

template <void (*set)()>
void Once() {
    static std::once_flag done;
    std::call_once(done, set);
}

bool IsThisMachine(std::wstring_view host) {
    return host.starts_with(L"127.") || StartsWithIgnoringCase(host, L"localhost");
}

}  // namespace

const wchar_t* CMachineInformation::GetMyUserName() {
    Once<SetMyUserName>();
    return sMyUserName;
}

const wchar_t* CMachineInformation::GetMachineName() {
    Once<SetMachineName>();
    return sMachineName;
}

const wchar_t* CMachineInformation::GetExeName() {
    Once<SetExeName>();
    return sExeName;
}

void CMachineInformation::GetIPAddr(const wchar_t* serverHost, wchar_t* address) {
    // Spares a local connection the name lookup, which can take seconds.
    if (IsThisMachine(serverHost)) {
        CharToUnicode(kLoopback, kUpToTerminator, address, kAddressSize, kLatin1Table);
        return;
    }
    Once<SetIPAddr>();
    std::wmemcpy(address, sIPAddr, std::wcslen(sIPAddr) + 1);
}

void CMachineInformation::SetMyUserName() {
    const std::optional<Account> account = CurrentAccount();
    const std::string name = account ? account->name : "uid=" + std::to_string(getuid()) + "\n";
    Keep(name.c_str(), sMyUserName);
}

void CMachineInformation::SetMachineName() {
    utsname system{};
    Keep(uname(&system) == 0 ? system.nodename : "UNKNOWN", sMachineName);
}

void CMachineInformation::SetExeName() {
    const char* name = std::getenv("VEXAODBCEXENAME");
    if (!name) return Keep(DriverFileName(), sExeName);
    sExeName[WidenSetting(name, sExeName, static_cast<int>(std::size(sExeName)) - 1)] = L'\0';
}

void CMachineInformation::SetIPAddr() {
    char host[HOST_NAME_MAX + 1] = "";
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (gethostname(host, sizeof host) != 0 || getaddrinfo(host, nullptr, &wanted, &found) != 0)
        return Keep(kLoopback, sIPAddr);

    char address[kAddressSize] = "";
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, address,
              sizeof address);
    freeaddrinfo(found);
    Keep(address, sIPAddr);
}

}  // namespace Vantorell
