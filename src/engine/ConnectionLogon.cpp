// Opening and closing a connection: choosing a device, the handshake, the logon, the move to shared memory.
#include <unistd.h>

#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>

#include "conv/TextEncoder.h"
#include "engine/Connection.h"
#include "runtime/MachineInformation.h"
#include "runtime/Text.h"
#include "wire/SecureDevice.h"
#include "wire/SharedMemoryDevice.h"
#include "wire/Sockets.h"

namespace Vantorell {
namespace {

constexpr const char* kConnectTag = "Connect";
constexpr const char* kLogonTag = "SendLogonMessage";
constexpr const char* kSharedMemoryTag = "CreateSharedMemory";

constexpr std::wstring_view kLoopback = L"127.0.0.1";
constexpr std::wstring_view kPlainTcpHost = L"ZIDUZEV";  // never reached through the secure device
constexpr const wchar_t* kFailurePrefix = L"Connection via vexaconnect failed: \r\n";
constexpr int kLibraryConnectionRefused = 10061;

constexpr std::size_t kMaxDeviceTextLength = 127;
constexpr std::size_t kMaxCredentialBytes = 500;
constexpr std::size_t kMaxDirectoryBytes = 512;
constexpr std::size_t kMaxJobDigits = 10;

constexpr std::uint16_t kOldestProtocol = 57;
constexpr std::uint16_t kOldestPlexorProtocol = 51;

// The beginning of the handshake's reply; the server's locale follows.
struct HandshakeReply {
    std::uint16_t protocolVersion;
    std::uint16_t flags;  // before ProtocolWith::HandshakeFlags, the whole word says whether it is Unicode
};
enum HandshakeFlag : unsigned { kUnicodeServer = 0x1, kCompactDoubles = 0x2 };

enum LogonCommitMode { kImplicitCommit = 1, kExplicitCommit = 2 };
enum LogonIsolation { kReadUncommitted = 0, kReadCommitted = 1 };

// ---- The device.

void ApplySharedMemoryHostRule(std::wstring& host, SharedMemoryRequest& request) {
    if (host.starts_with(L"SHM|") || host.starts_with(L"shm|")) {
        request = {.shmRequested = true, .shmFlag = host[host.rfind(L'|') - 1] == L'1', .shmHost = host};
        host = kLoopback;
    } else if (host != kLoopback) {
        request = {};  // the job number of another machine must not be taken for one of this machine
    }
}

// Kerberos or TLS must never quietly become plain text.
bool RefusePlainText(Connection& connection) {
    const ConnectionSettings& settings = connection.settings;
    if (settings.authMethod == kPasswordAuth && settings.securityLevel != kTlsSecurityLevel) return false;
    if (SecureDevice::IsLoaded())
        connection.errorText = L"Kerberos and TLS are not available for this host";
    else
        connection.ReportMissingSecureLibrary();
    return true;
}

std::unique_ptr<CommDevice> MakeDevice(const ConnectionSettings& settings, bool secure) {
    if (!secure) return std::make_unique<Sockets>(settings.host, settings.port);
    return std::make_unique<SecureDevice>(settings.securityLevel, settings.host, settings.port,
                                          settings.servicePrincipal);
}

// The level in force, when TLS was asked for and the library has put another one in force.
std::optional<int> TlsShortfall(const ConnectionSettings& settings, const CommDevice& device, bool secure) {
    if (!secure || settings.securityLevel != kTlsSecurityLevel) return std::nullopt;
    const int level = static_cast<const SecureDevice&>(device).GetSecurityLevel();
    return level == kTlsSecurityLevel ? std::nullopt : std::optional(level);
}

// Nothing has been sent yet, and nothing may be: the logon would carry the password.
ErrorNumber RefuseWithoutTls(Connection& connection, CommDevice& device, int level) {
    device.Close();
    const std::string reason =
        "the library put security level " + std::to_string(level) + " in force, not TLS";
    connection.errorText = kFailurePrefix + FromLatin1(reason);
    VEXA_TRACE(kTraceError, kConnectTag, "Connect via vexaconnect: %s", reason.c_str());
    return kSecureLinkFailure;
}

SQLRETURN FailSecureConnect(Connection& connection, int result, std::string_view reason) {
    connection.errorText = kFailurePrefix + FromLatin1(reason.substr(0, kMaxDeviceTextLength));
    VEXA_TRACE(kTraceError, kConnectTag, "Connect via vexaconnect returned: 0x%x , %.*s",
               static_cast<unsigned>(result), static_cast<int>(reason.size()), reason.data());
    return connection.Fail(result == kLibraryConnectionRefused ? kLinkFailure : kSecureLinkFailure);
}

// ---- The logon.

// Null when the driver can work with a server of this version.
const char* Incompatibility(std::uint16_t version) {
    if (version >= kOldestProtocol) return nullptr;
    if (std::wcscmp(CMachineInformation::GetExeName(), L"CPlexor.exe") != 0)
        return "Vantorell Vexa ODBC driver is not compatible with Kethra vUVU server";
    if (version < kOldestPlexorProtocol)
        return "Vantorell Vexa ODBC driver for Plexor is not compatible with pre-2016.2 Kethra vUVU server";
    return nullptr;
}

void PutCredential(ClientMessage& request, std::wstring_view text, const ServerTraits& server) {
    if (text.empty()) return request.PutBytes({});
    if (server.unicodeFlag) return request.PutText(Connection::UnicodeEncode(text));

    TextEncoder encoder;
    const Bytes wide(reinterpret_cast<const std::uint8_t*>(text.data()), text.size() * sizeof(wchar_t));
    std::optional<EncodedText> encoded = encoder.WideToCodePage(wide, server.codePageTable);
    // Sent empty, it would name another account. PutText refuses such text in the same way.
    if (!encoded) throw std::invalid_argument("The user name or the password is not text");
    if (encoded->Units() > kMaxCredentialBytes) encoded->CutTo(kMaxCredentialBytes);
    request.PutBytes(Connection::MultiByteEncode(encoded->bytes));
}

// The server names its installation after a bar. Its copy of the library only shows that it offers shared
// memory: the driver loads its own by name, never from a path that came over the wire.
void FindSharedMemoryLibrary(std::wstring_view serverInfo, SharedMemoryRequest& request) {
    const std::size_t bar = serverInfo.find(L'|');
    if (bar == 0) return;
    const std::wstring_view directory = bar == serverInfo.npos ? serverInfo : serverInfo.substr(bar + 1);
    const std::string path = ToLocale(directory, kMaxDirectoryBytes) + "bin//" + kSharedMemoryLibrary;
    if (access(path.c_str(), R_OK) == 0) {
        SharedMemoryDevice::LoadNEMBshm();
    } else {
        request.shmRequested = false;
        VEXA_TRACE(kTraceDetail, kLogonTag, "Shared Memory dll not found : %s", kSharedMemoryLibrary);
    }
}

}  // namespace

SQLRETURN Connection::Connect() {
    errorCode = kOk;
    sharedMemory = {};  // it belongs to the connect to a shared-memory host, which asks for it again
    PrepareToConnect();
    const bool secure = SecureDevice::IsLoaded() && settings.host != kPlainTcpHost;
    if (!secure && RefusePlainText(*this)) return Fail(kSecureLinkFailure);

    std::unique_ptr<CommDevice> device = MakeDevice(settings, secure);
    if (const int result = device->Connect(&settings.loginTimeout)) {
        if (secure) return FailSecureConnect(*this, result, device->GetConnectionErrorText());
        VEXA_TRACE(kTraceError, kConnectTag, "Connect returned: %d", result);
        return Fail(kLinkFailure);
    }
    if (const std::optional<int> level = TlsShortfall(settings, *device, secure))
        return Fail(RefuseWithoutTls(*this, *device, *level));
    MeetServer(std::move(device));

    const CloseLinkOnException guard(*this);
    if (const ErrorNumber failure = SendLogonMessage()) {
        VEXA_TRACE(kTraceError, kConnectTag, "Connect returned: %d", failure);
        Shutdown();
        return Fail(failure);
    }
    if (sharedMemory.shmRequested && SharedMemoryDevice::IsLoaded()) SwitchToSharedMemory();
    SetState(kConnected);
    ApplyOptionsAfterLogon();
    const SQLRETURN code = Is(kConnected) ? BringIsolationLevel() : SQL_ERROR;
    if (!Is(kConnected)) return SQL_ERROR;  // the link has failed under a request after the logon
    Device().SetBlocking(true);             // only now, since a blocking socket knows no time-out
    return code;
}

ErrorNumber Connection::DeviceConnect() {
    PrepareToConnect();
    const bool secure = SecureDevice::IsLoaded();
    if (!secure && RefusePlainText(*this)) return kSecureLinkFailure;

    std::unique_ptr<CommDevice> device = MakeDevice(settings, secure);
    if (device->Connect(&settings.loginTimeout) != kOk)
        return settings.authMethod == kKerberosAuth ? kSecureLinkFailure : kLinkFailure;
    if (const std::optional<int> level = TlsShortfall(settings, *device, secure))
        return RefuseWithoutTls(*this, *device, *level);
    OpenLink(std::move(device));  // the facts about the server stay those that the last logon learned
    SetState(kConnected);
    return kOk;
}

SQLRETURN Connection::Disconnect(bool tellServer) {
    if (tellServer && Is(kConnected)) {
        if (const short failure = Exchange({.code = Request::Disconnect, .messageId = NextMessageId()})) {
            VEXA_TRACE(kTraceError, "Disconnect", "Sending Disconnect message failed, socket error: %d",
                       failure);
            errorCode = failure;
        }
    }
    Shutdown();
    transactionLost = false;  // the application has let it go
    return SQL_SUCCESS;
}

void Connection::ReportMissingSecureLibrary() {
    errorText = L"Failed to load vexaconnect executable!";
    VEXA_TRACE(kTraceError, kConnectTag,
               "Connect SecureDevice could not load Security vexaconnect executable");
}

void Connection::PrepareToConnect() {
    Shutdown();
    transactionLost = false;  // a connect begins anew

    ApplySharedMemoryHostRule(settings.host, sharedMemory);
    if (settings.authMethod == kTlsAuth) settings.securityLevel = kTlsSecurityLevel;
    if (settings.authMethod != kPasswordAuth && settings.securityLevel == 0)
        settings.securityLevel = kDefaultKerberosLevel;
    // Kerberos vouches for the user: whatever the road, no password leaves the client.
    if (settings.authMethod == kKerberosAuth) {
        settings.uid.clear();
        settings.pwd.clear();
    }
}

// The logon carries only read uncommitted or read committed; the server's own level is asked for after it.
// Where it is not taken, the logon's level is in force, and the connect says so. Being part of the connect,
// the request waits no longer than the logon does.
SQLRETURN Connection::BringIsolationLevel() {
    if (settings.isolationLevel != kTxnReadVerified) return SQL_SUCCESS;
    if (SetTransactionOption(kIsolationOption, &settings.loginTimeout) == SQL_SUCCESS) return SQL_SUCCESS;
    if (!Is(kConnected)) return SQL_ERROR;
    settings.isolationLevel = SQL_TXN_READ_COMMITTED;
    return Warn(kOptionValueChanged);
}

// Until a new link ends them, the rows that came from the last server may still be read, and need its traits.
// Only a logon forgets them, since only a logon learns them anew.
void Connection::MeetServer(std::unique_ptr<CommDevice> device) {
    OpenLink(std::move(device));
    static_cast<ServerTraits&>(*this) = {};
    server = {};
}

ErrorNumber Connection::SendLogonMessage() {
    if (const ErrorNumber failure = Handshake()) return failure;

    const short status = Exchange({Request::Logon, NextMessageId(), 0, &replyReader, &settings.loginTimeout},
                                  [this](ClientMessage& request) { WriteLogon(request); });
    if (status == ReplyStatus::Success) {
        ReadLogonReply();
    } else if (IsLinkOpen() &&
               (status == ReplyStatus::SecurityError || settings.authMethod == kKerberosAuth)) {
        errorText = replyReader.ReadText();
    }
    return status;
}

ErrorNumber Connection::Handshake() {
    const short status =
        Exchange({Request::Handshake, NextMessageId(), 0, &replyReader, &settings.loginTimeout},
                 [](ClientMessage& request) {
                     Store(request.Buffer().Extend(sizeof kDriverProtocolVersion), kDriverProtocolVersion);
                 });
    if (status != ReplyStatus::Success) return status;
    const Bytes body = replyReader.Body();
    if (body.size() < sizeof(HandshakeReply)) return kLinkFailure;

    const auto reply = Load<HandshakeReply>(body.data());
    const bool hasFlags = reply.protocolVersion >= ProtocolWith::HandshakeFlags;
    protocolVersion = reply.protocolVersion;
    unicodeFlag = (hasFlags ? reply.flags & kUnicodeServer : reply.flags) != 0;
    compactDoubles = hasFlags && (reply.flags & kCompactDoubles) != 0;
    if (const char* const reason = Incompatibility(protocolVersion)) {
        errorText = kFailurePrefix + FromLatin1(reason) + L'!';
        VEXA_TRACE(kTraceError, kLogonTag, "%s: %d", reason, errorCode);
        return kLinkFailure;
    }

    replyReader.SetList(body.subspan(sizeof reply));
    server.serverLocale = replyReader.ReadText();
    ChooseCodePage();
    return kOk;
}

void Connection::WriteLogon(ClientMessage& request) const {
    request.PutText(settings.namespaceName);
    PutCredential(request, settings.uid, *this);
    PutCredential(request, settings.pwd, *this);
    request.PutText(CMachineInformation::GetMyUserName());
    request.PutText(CMachineInformation::GetMachineName());
    request.PutText(CMachineInformation::GetExeName());
    request.PutInteger(0);
    if (sharedMemory.shmRequested) {
        request.PutText(sharedMemory.shmHost);
    } else {
        wchar_t address[CMachineInformation::kAddressSize];
        CMachineInformation::GetIPAddr(settings.host.c_str(), address);
        request.PutText(address, kWideTo8BitServer);
    }
    request.PutText(L"");
    request.PutInteger(Is(kAutocommit) ? kImplicitCommit : kExplicitCommit);
    request.PutInteger(settings.isolationLevel == SQL_TXN_READ_UNCOMMITTED ? kReadUncommitted
                                                                           : kReadCommitted);
    if (protocolVersion >= ProtocolWith::FeatureOptions)
        request.PutInteger(static_cast<std::uint16_t>(featureOptions));
}

void Connection::ReadLogonReply() {
    server.serverInfo = replyReader.ReadText();
    server.quotedIdentifiers = replyReader.ReadLong() != 0;
    replyReader.Next();
    server.isolationOptions = replyReader.ReadLong() & (SQL_TXN_READ_UNCOMMITTED | SQL_TXN_READ_COMMITTED);
    server.jobNumberText = replyReader.ReadText();
    blankMeansEmpty = replyReader.ReadLong() != 0;
    featureOptions = protocolVersion >= ProtocolWith::FeatureOptions
                         ? static_cast<std::uint16_t>(replyReader.GetLong())
                         : 0;

    if (sharedMemory.shmRequested) FindSharedMemoryLibrary(server.serverInfo, sharedMemory);
}

// Whatever goes wrong, the connection stays on the device that it logged on with.
void Connection::SwitchToSharedMemory() {
    const auto job =
        static_cast<int>(std::wcstol(server.jobNumberText.substr(0, kMaxJobDigits).c_str(), nullptr, 10));
    VEXA_TRACE(kTraceEnter, kSharedMemoryTag, "JobNumber = %d", job);
    try {
        auto device = std::make_unique<SharedMemoryDevice>(job, sharedMemory.shmFlag);
        const auto address = Address(device.get());
        if (device->Connect(&settings.loginTimeout) == kOk) OpenLink(std::move(device));
        VEXA_TRACE(kTraceReturn, kSharedMemoryTag, "Device = %#.8lx", address);
    } catch (...) {
        if (!std::current_exception()) throw;  // the cancellation of a thread must pass
        VEXA_TRACE(kTraceReturn, kSharedMemoryTag, "Exception raised!");
    }
}

}  // namespace Vantorell
