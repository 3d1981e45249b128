// The device for Kerberos and TLS, which the secure-connect library provides.
#pragma once

#include <string>
#include <string_view>

#include "wire/CommDevice.h"
#include "wire/SendTrace.h"

namespace Vantorell {

class SecureDevice final : public CommDevice {
public:
    // For start-up and unload only. A library that is missing or incomplete is traced and not used.
    static void LoadVEXAconnect();
    static void UnloadVEXAconnect();
    static bool IsLoaded() { return sm_hModVEXAconnect != nullptr; }

    // Both return kMissingEntryPoint when the library lacks the function.
    static int SetLocalBindings(const char* first, const char* second);
    static int GeneratePrincipalName(char* first, char* second, char* third, char* fourth, int number);

    // Only while the library is loaded.
    SecureDevice(int level, std::wstring_view hostName, std::wstring_view portText,
                 std::wstring_view principal);
    ~SecureDevice() override;

    int Connect(const timeval* timeout) override;
    void Close() override;
    int Receive(void* buffer, std::size_t length, const timeval* timeout) override;
    int Send(const void* buffer, std::size_t length, const timeval* timeout) override;
    void SetBlocking(bool blocking) override;
    int SetRecvBufferSize(int size) override;
    int SetSendBufferSize(int size) override;
    const char* GetConnectionErrorText() override;

    // Connect, with three further texts for the library.
    int LoginAndConnect(const timeval* timeout, const char* first, const char* second, const char* third);
    int GetSecurityLevel() const { return securityLevel; }
    // Returns the level in force.
    int SetSecurityLevel(int level);
    int SetKeepAlive(int on) const;
    // -1 when the library does not tell.
    int GetSocketDescriptor() const;
    int GetConnectionError() const;

private:
    int Adopt(void* handle);
    bool IsOpen() const;
    // The library's code for the failure, or `otherwise` when it has none.
    int Failure(int otherwise) const;
    int SetBufferSize(int option, int size) const;

    static void* sm_hModVEXAconnect;

    int securityLevel;  // the level asked for, then the level that the library reports
    std::string host;
    std::string port;
    std::string principalName;
    void* handle_ = nullptr;
    SendTrace sendTrace_;
};

}  // namespace Vantorell
