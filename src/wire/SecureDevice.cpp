/*
 * Carries a secured connection through a library that is loaded at run time and reached through a
 * table of function pointers. The table and the module handle are shared by all devices, while
 * each device keeps its own connection handle, target texts and security level. Connecting closes
 * any earlier link, takes over the new handle and reads back the level; sending, receiving and the
 * socket settings then work on that handle. When the library fails to connect, send or receive,
 * its own error code is the result if it has one.
 */
#include "wire/SecureDevice.h"

#include <cerrno>
#include <utility>

#include "runtime/Messages.h"
#include "runtime/Text.h"
#include "runtime/Trace.h"
#include "wire/LibraryLoader.h"
#include "wire/SocketOptions.h"

namespace Vantorell {
namespace {

// The longest texts that the library takes.
constexpr std::size_t kMaxHostBytes = 200;
constexpr std::size_t kMaxPortBytes = 20;
constexpr std::size_t kMaxPrincipalBytes = 128;

// A smaller request is ignored: 8195 leaves the socket as it is, 8196 is passed on.
constexpr int kSmallestBufferSize = 8196;
constexpr int kReceiveTimedOut = -2;

struct EntryPoints {
    // These five are called without a null check, so a table that lacks one must not reach
    // `library`.
    bool Complete() const { return toHostPort && send && recv && close && getErrorCode; }

    void* (*toHostPort)(const char* host, const char* port, const timeval*, int level, const char* principal);
    int (*send)(void* handle, const void* buffer, std::size_t length, const timeval*);
    int (*recv)(void* handle, void* buffer, std::size_t length, const timeval*);
    void (*close)(void* handle);
    int (*getErrorCode)(void* handle);

    // Any of these may be missing.
    const char** errorString;
    int (*getSecurityLevel)(void* handle);
    int (*setSecurityLevel)(void* handle, int level);
    int (*getSocketDescriptor)(void* handle);
    void* (*loginToHostPort)(const char* host, const char* port, const timeval*, int level, const char*,
                             const char*, const char*, const char* principal);
    int (*generatePrincipalName)(char*, char*, char*, char*, int);
    void* setTraceFilePtr;
    int (*setLocalBindings)(const char*, const char*);
};

// All null unless the library is loaded and complete.
constinit EntryPoints library{};

EntryPoints ResolveEntryPoints(const LibraryLoader& loader) {
    // Offers the loader two names for each entry, for example VEXAconnectSend and
    // sm_pfnVEXAconnectSend.
    const auto resolve = [&](auto*& entry, const std::string& symbol) {
        loader.Resolve(entry, symbol.c_str(), ("sm_pfn" + symbol).c_str());
    };
    EntryPoints found{};
    resolve(found.toHostPort, "VEXAconnectToHostPort");
    resolve(found.send, "VEXAconnectSend");
    resolve(found.recv, "VEXAconnectRecv");
    resolve(found.close, "VEXAconnectClose");
    resolve(found.getErrorCode, "VEXAconnectGetErrorCode");
    // This entry is the address of a variable that holds a text, and its second name does not
    // follow the pattern, so the lambda cannot serve.
    loader.Resolve(found.errorString, "VEXAconnectErrorString", "sm_pVEXAconnectGetErrorText");
    resolve(found.getSecurityLevel, "VEXAconnectGetSecurityLevel");
    resolve(found.setSecurityLevel, "VEXAconnectSetSecurityLevel");
    resolve(found.getSocketDescriptor, "VEXAconnectGetSocketDescriptor");
    resolve(found.loginToHostPort, "VEXAconnectLoginToHostPort");
    resolve(found.generatePrincipalName, "VEXAconnectGeneratePrincipalName");
    resolve(found.setTraceFilePtr, "VEXAconnectSetTraceFilePtr");
    resolve(found.setLocalBindings, "VEXAconnectSetLocalBindings");
    return found;
}

}  // namespace

// Also the sign that the library is usable, since it is set only after a complete table is in
// place. Constant initialisation makes it null before any static object's constructor can ask.
constinit void* SecureDevice::sm_hModVEXAconnect = nullptr;

void SecureDevice::LoadVEXAconnect() {
    if (IsLoaded()) return;
    const LibraryLoader loader("vexaconnect.so", "LoadConnect");
    if (!loader.Handle()) {
        // Saved first, because dlerror and the tracing may change errno.
        const int error = errno;
        // Asked for even without a trace, so that the host does not find our failure in its next dlerror.
        const char* const reason = dlerror();  // NOLINT(concurrency-mt-unsafe): glibc keeps it per thread
        VEXA_TRACE(kTraceRaw, "", "Warning: VEXAConnect Failed to load, Error Code: %d; Reason=%s", error,
                   OrEmpty(reason));
        return;
    }
    const EntryPoints found = ResolveEntryPoints(loader);
    if (!found.Complete()) return;
    library = found;
    sm_hModVEXAconnect = loader.Handle();
}

void SecureDevice::UnloadVEXAconnect() {
    if (!IsLoaded()) return;
    // Cleared before dlclose, so that the table never points into a library that is gone.
    library = {};
    dlclose(std::exchange(sm_hModVEXAconnect, nullptr));
}

int SecureDevice::SetLocalBindings(const char* first, const char* second) {
    return library.setLocalBindings ? library.setLocalBindings(first, second) : kMissingEntryPoint;
}

int SecureDevice::GeneratePrincipalName(char* first, char* second, char* third, char* fourth, int number) {
    if (!library.generatePrincipalName) return kMissingEntryPoint;
    return library.generatePrincipalName(first, second, third, fourth, number);
}

SecureDevice::SecureDevice(int level, std::wstring_view hostName, std::wstring_view portText,
                           std::wstring_view principal)
    : securityLevel(level),
      host(ToLocale(hostName, kMaxHostBytes)),
      port(ToLocale(portText, kMaxPortBytes)),
      principalName(ToLocale(principal, kMaxPrincipalBytes)) {}

SecureDevice::~SecureDevice() {
    Close();
}

int SecureDevice::Connect(const timeval* timeout) {
    // Adopt overwrites handle_, so an earlier link has to be closed before.
    Close();
    const int result =
        Adopt(library.toHostPort(host.c_str(), port.c_str(), timeout, securityLevel, principalName.c_str()));
    // The result is dropped: a link without keep-alive still counts as connected.
    if (result == kOk) SetKeepAlive(1);
    return result;
}

int SecureDevice::LoginAndConnect(const timeval* timeout, const char* first, const char* second,
                                  const char* third) {
    // Tested before Close, so a library without this entry leaves an open link as it was.
    if (!library.loginToHostPort) return kMissingEntryPoint;
    Close();
    return Adopt(library.loginToHostPort(host.c_str(), port.c_str(), timeout, securityLevel, first, second,
                                         third, principalName.c_str()));
}

int SecureDevice::Adopt(void* handle) {
    handle_ = handle;
    if (!handle_) return Failure(kSecureLinkFailure);
    // The level in force may differ from the one asked for. It stays after Close, so the next
    // connect asks for it.
    if (library.getSecurityLevel) securityLevel = library.getSecurityLevel(handle_);
    return kOk;
}

// A host may still free its handles from an exit handler that runs after the library has been unloaded.
bool SecureDevice::IsOpen() const {
    return handle_ && IsLoaded();
}

void SecureDevice::Close() {
    // handle_ is already null when the library's close runs, so a second Close, as from the
    // destructor, does nothing.
    if (IsOpen()) library.close(std::exchange(handle_, nullptr));
}

int SecureDevice::Receive(void* buffer, std::size_t length, const timeval* timeout) {
    if (!IsOpen()) return kLinkFailure;
    // An empty read succeeds without a call to the library, whose recv returns 0 for success.
    const int result = length == 0 ? 0 : library.recv(handle_, buffer, length, timeout);
    if (result == kReceiveTimedOut) {
        VEXA_TRACE(kTraceError, "SecureDevice::Receive", "timeout error");
        // Without a time-out of the driver's, the library has given up the link.
        return Failure(timeout ? kTimeout : kLinkFailure);
    }
    if (result != 0) return Failure(kLinkFailure);
    if (Tracing()) rc_log_buffer("<< Received: ", buffer, length);
    return kOk;
}

int SecureDevice::Send(const void* buffer, std::size_t length, const timeval* timeout) {
    if (!IsOpen()) return kLinkFailure;
    // Unlike recv, send returns 0 for failure.
    const bool sent = length == 0 || library.send(handle_, buffer, length, timeout) != 0;
    sendTrace_.Record(sent ? ">> Sent: " : ">> Sent with error, may be incomplete: ", buffer, length);
    return sent ? kOk : Failure(kLinkFailure);
}

int SecureDevice::Failure(int otherwise) const {
    const int code = GetConnectionError();
    return code != 0 ? code : otherwise;
}

int SecureDevice::GetConnectionError() const {
    return library.getErrorCode(handle_);
}

const char* SecureDevice::GetConnectionErrorText() {
    // The library's variable is read afresh at each call. Without the variable, or a text in it,
    // the result is an empty string and never null.
    return library.errorString && *library.errorString ? *library.errorString : "";
}

int SecureDevice::SetSecurityLevel(int level) {
    // On a closed device the level is kept for the next connect. On an open one the library
    // decides, and without its entry the old level stays and is returned.
    if (!IsOpen())
        securityLevel = level;
    else if (library.setSecurityLevel)
        securityLevel = library.setSecurityLevel(handle_, level);
    return securityLevel;
}

int SecureDevice::GetSocketDescriptor() const {
    return IsOpen() && library.getSocketDescriptor ? library.getSocketDescriptor(handle_) : -1;
}

int SecureDevice::SetKeepAlive(int on) const {
    const int socket = GetSocketDescriptor();
    return socket < 0 ? -1 : SetSocketOption(socket, SOL_SOCKET, SO_KEEPALIVE, on);
}

void SecureDevice::SetBlocking(bool blocking) {
    if (const int socket = GetSocketDescriptor(); socket >= 0) SetSocketBlocking(socket, blocking);
}

int SecureDevice::SetRecvBufferSize(int size) {
    return SetBufferSize(SO_RCVBUF, size);
}

int SecureDevice::SetSendBufferSize(int size) {
    return SetBufferSize(SO_SNDBUF, size);
}

int SecureDevice::SetBufferSize(int option, int size) const {
    // A size that is too small and a missing socket both become -1 here, and so give 0 without a
    // change.
    const int socket = size < kSmallestBufferSize ? -1 : GetSocketDescriptor();
    return socket < 0 ? 0 : SetSocketBufferSize(socket, option, size);
}

}  // namespace Vantorell
