// What the client tells a server about itself. Each fact is looked up once, when it is first asked for.
#pragma once

#include <cstddef>

namespace Vantorell {

// Any thread may ask. The texts have no destructor, so they outlast a host's exit handlers.
class CMachineInformation {
public:
    static constexpr std::size_t kAddressSize = sizeof "255.255.255.255";

    static const wchar_t* GetMyUserName();
    static const wchar_t* GetMachineName();
    static const wchar_t* GetExeName();

    // Writes the client's address as `serverHost` should be told it. `address` holds kAddressSize characters.
    static void GetIPAddr(const wchar_t* serverHost, wchar_t* address);

private:
    static void SetMyUserName();
    static void SetMachineName();
    static void SetExeName();
    static void SetIPAddr();

    // The sizes are the longest texts that a server is sent, plus a terminator.
    static wchar_t sMyUserName[16 + 1];
    static wchar_t sMachineName[20 + 1];
    static wchar_t sExeName[511 + 1];
    static wchar_t sIPAddr[kAddressSize];
};

}  // namespace Vantorell
