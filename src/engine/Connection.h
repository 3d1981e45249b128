// The connection handle: its settings, its link to the server, its statements and the queries they share.
// Every operation expects the caller to hold connMutex.
#pragma once

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conv/ServerTraits.h"
#include "engine/ODBCContext.h"
#include "runtime/CriticalSection.h"
#include "wire/ClientMessage.h"
#include "wire/ServerMessage.h"

namespace Vantorell {

struct Environment;
class Statement;

inline constexpr std::size_t kMaxStatements = 8192;
inline constexpr long kDefaultLoginSeconds = 10;

// The bits of Connection::stateFlags.
enum ConnectionState : unsigned { kConnected = 0x1, kReadOnly = 0x2, kAutocommit = 0x4 };

// The bits of a connection's and a statement's feature word.
enum Feature : unsigned { kFastSelect = 0x1, kFastInsert = 0x2 };

enum AuthMethod : std::uint16_t { kPasswordAuth = 0, kKerberosAuth = 1, kTlsAuth = 2 };
inline constexpr std::uint16_t kDefaultKerberosLevel = 2;
inline constexpr std::uint16_t kTlsSecurityLevel = 10;

enum TRANSACTION_OPTION { kIsolationOption = 0, kAutocommitOption = 1 };
inline constexpr SQLULEN kTxnReadVerified = 32;  // the server's own isolation level

// The first protocol version that has each of these.
namespace ProtocolWith {
inline constexpr std::uint16_t ContinuationBit = 33;
inline constexpr std::uint16_t IsolationRequest = 52;
inline constexpr std::uint16_t SingleArgumentCount = 53;
inline constexpr std::uint16_t FeatureOptions = 57;
inline constexpr std::uint16_t HandshakeFlags = 65;
}  // namespace ProtocolWith

// From the connection string, the data source and the connection attributes.
struct ConnectionSettings {
    // 0 means the default.
    void SetLoginSeconds(long seconds) { loginTimeout = {seconds > 0 ? seconds : kDefaultLoginSeconds, 0}; }

    std::wstring dsn;
    std::wstring driverName;
    std::wstring host;
    std::wstring port;
    std::wstring namespaceName;
    std::wstring uid;
    std::wstring pwd;

    bool authMethodGiven = false;
    std::uint16_t authMethod = kPasswordAuth;
    std::uint16_t securityLevel = 0;
    std::wstring servicePrincipal;

    // Unset until the connection string or, after logon, the data source decides.
    std::optional<bool> queryTimeoutEnabled;
    std::optional<bool> staticCursors;
    std::optional<bool> unicodeSqlTypes;  // never set in the 8-bit libraries

    bool driverOption = false;
    std::optional<std::uint16_t> dialect;  // given by the keys; the connection's sqlDialect is in force

    // Set through attributes, these outlast a connect.
    timeval loginTimeout{kDefaultLoginSeconds, 0};
    SQLULEN isolationLevel = SQL_TXN_READ_UNCOMMITTED;
    std::optional<std::wstring> catalog;  // the namespace, unless a connection string names another
};

struct SharedMemoryRequest {
    bool shmRequested = false;
    bool shmFlag = false;
    std::wstring shmHost;
};

// What the handshake and the logon said, besides the ServerTraits.
struct ServerIdentity {
    std::wstring serverInfo;
    std::wstring serverLocale;
    std::wstring jobNumberText;
    unsigned isolationOptions = 0;
    bool quotedIdentifiers = false;
};

// A query that the server keeps prepared, with the reply that described it.
struct CachedPrepare {
    std::wstring sqlText;
    std::string paramInfo;
    std::string replyBody;
    std::uint32_t queryId = 0;
    const Statement* owner = nullptr;  // the statement that has a cursor open on it, or has prepared it to
    bool cursorOpen = false;
    unsigned cursorType = SQL_CURSOR_FORWARD_ONLY;
    bool fast = false;  // the reply begins with a feature word
};

// What goes around a request's body, and where its reply goes.
struct Envelope {
    RequestCode code;
    std::uint32_t messageId = 0;
    std::uint32_t statementId = 0;
    ServerMessage* reply = nullptr;    // null: no reply is read
    const timeval* timeout = nullptr;  // null: no limit
    const char* traceTag = nullptr;    // under which a failed send is traced, if it is
};

class Connection final : public ODBCContext, public ServerTraits, public Link {
public:
    explicit Connection(Environment* environment);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // ---- Statements (Connection.cpp).

    // Gives the statement the lowest free slot and the remembered options.
    Statement& AddStatement(std::unique_ptr<Statement> statement);
    std::unique_ptr<Statement> RemoveStatement(Statement& statement);
    SQLRETURN ApplyStatementOption(SQLUSMALLINT option, SQLULEN value);

    // Reply buffers pass from statement to statement.
    std::unique_ptr<ServerMessage> TakeReplyBuffer();
    void ReturnReplyBuffer(std::unique_ptr<ServerMessage> buffer);

    // ---- Settings (ConnectionSettings.cpp).

    void ParseDatasourceInfo(std::wstring_view text);
    void ODBCINILookup();
    // Each connect is made from its own arguments and its own data source: what an earlier one stored is
    // forgotten, and what the attributes set stays.
    void ForgetEarlierSettings();

    // ---- Opening and closing (ConnectionLogon.cpp).

    SQLRETURN Connect();
    // Connects the transport alone, for a caller that speaks the protocol itself. What the last logon learned
    // about the server stays.
    ErrorNumber DeviceConnect();
    void DeviceDisconnect() { Shutdown(); }
    SQLRETURN Disconnect(bool tellServer);
    // Leaves the text and the trace line, but no error number.
    void ReportMissingSecureLibrary();

    // ---- How the logon scrambles the user name and the password (Credentials.cpp).

    static std::wstring UnicodeEncode(std::wstring_view text);
    static std::string MultiByteEncode(std::string_view text);

    // ---- The connection's own requests (ConnectionRequests.cpp).

    SQLRETURN Transact(SQLUSMALLINT completionType);
    // `timeout` bounds the wait for the answer, which only the server's own isolation level has.
    SQLRETURN SetTransactionOption(TRANSACTION_OPTION option, const timeval* timeout = nullptr);
    // Nothing, with errorCode set, when the server could not be asked.
    std::optional<int> GetTransactionIsolation();
    // kOk when the server answered.
    ErrorNumber IsAlive();
    // Nothing, with errorCode set, when the link is gone; false also when the server refuses to say.
    std::optional<bool> IsTwoFactorEnabled();
    bool SendTwoFactorToken(std::wstring_view token);
    void GetServerError(std::wstring& text, std::uint16_t code);
    unsigned getStreamPrefetchSize() const { return streamPrefetchSize; }
    // False, changing nothing, for a size the server cannot take.
    bool setStreamPrefetchSize(int size, bool force);
    ErrorNumber GetNamespaces(std::list<std::wstring>& namespaces);

    // ---- The link (ConnectionLink.cpp).

    // The one way to the server: writes a request, sends it and reads its reply. Returns the reply's status
    // (kOk for a request without one) or the error number of a failed link. `writeBody` takes the
    // ClientMessage; it may return an ErrorNumber, and any but kOk abandons the request and is the result.
    template <class WriteBody>
    short Exchange(const Envelope& envelope, WriteBody&& writeBody, ClientMessage& writer);
    template <class WriteBody>
    short Exchange(const Envelope& envelope, WriteBody&& writeBody) {
        return Exchange(envelope, writeBody, requestWriter);
    }
    short Exchange(const Envelope& envelope) {
        return Exchange(envelope, [](ClientMessage&) {});
    }

    // Reads a reply that the server owes.
    short Receive(const Envelope& envelope, bool append = false);
    std::uint32_t NextMessageId() { return ++msgSeq; }

    // Takes over a device that has just connected, in place of the one before.
    void OpenLink(std::unique_ptr<CommDevice> device);
    void Shutdown();
    bool IsLinkOpen() const { return linkOpen_; }
    // Why the link is closed. Unlike errorCode and errorText, it outlasts later calls on this handle.
    const ErrorState& LinkFailure() const { return linkFailure_; }

    CommDevice& Device() override { return *commDevice; }
    ErrorNumber LinkFailed(int deviceResult) override;
    ErrorNumber CheckReadAhead() override;

    // ---- The prepared-query cache and the server's cursor numbers (ConnectionCache.cpp).

    // Unless `always`, a query is not added beside a free entry for the same text.
    void AddCachedPrepare(CachedPrepare prepare, bool always);
    // The first entry for this text that has no owner.
    const CachedPrepare* FindCachedPrepare(std::wstring_view sqlText, std::string_view paramInfo,
                                           unsigned cursorType) const;
    void RemoveCachedQuery(std::uint32_t queryId);
    void Reserve(std::uint32_t queryId, const Statement* statement);
    void MarkAsBeingExecuted(std::uint32_t queryId, const Statement* statement);
    void MarkAsNotBeingExecuted(std::uint32_t queryId, const Statement* statement);
    bool NoOwner(std::uint32_t queryId) const { return !preparedCache.contains(queryId); }
    bool IsOwner(std::uint32_t queryId, const Statement* statement) const;
    bool IsOpenForAnother(std::uint32_t queryId, const Statement* statement) const;
    bool IsCacheFull() const;
    // Has the server drop a batch of free queries.
    void UpdateCache();
    void ClearCache(bool tellServer);
    // After a change of namespace the cached queries mean something else.
    void ResetConnection(bool tellServer) { ClearCache(tellServer); }

    // A number that no statement holds.
    std::uint32_t GetServerCursorNumber();
    // Statements that prepared the same text hold the same number.
    void HoldCursor(std::uint32_t cursor);
    void ReleaseCursor(std::uint32_t cursor);
    bool IsCursorHeld(std::uint32_t cursor) const { return cursorHolders_.contains(cursor); }

    bool IsFastSelectOption() const { return (featureOptions & kFastSelect) != 0; }
    bool IsFastInsertOption() const { return (featureOptions & kFastInsert) != 0; }
    bool IsFastOption() const { return IsFastSelectOption() || IsFastInsertOption(); }

    HandleMutex connMutex{"Connection", "SQLAllocConnect", "SQLFreeConnect"};
    Environment* const ownerEnvironment;

    ConnectionSettings settings;
    ServerIdentity server;
    unsigned featureOptions = kFastSelect | kFastInsert;  // offered at logon, then the server's answer

    // Statements read these without connMutex.
    std::atomic<std::uint16_t> sqlDialect = 0;
    std::atomic<bool> longDataAsStreams = true;  // how long values are sent; SET OPTION BLOB_SUPPORT sets it
    std::atomic<unsigned> streamPrefetchSize = 0;
    std::atomic<unsigned> linkCount = 0;  // tells a result of this link from one of an earlier link

    std::uint32_t msgSeq = 0;
    bool transactionOpen = false;  // work done in manual commit that no commit or rollback has ended yet
    bool transactionLost = false;  // such work, which the link took with it when it closed
    ClientMessage requestWriter{*this, *this};
    ServerMessage replyReader{*this, *this};
    Statement* readAheadOwner = nullptr;  // the statement to which the server still owes a block of rows

    std::uint32_t cursorCounter = 0;
    std::optional<std::uint32_t> reusableCursor;
    std::uint16_t cursorNameCounter = 0;

    // A statement's number is its index plus one; a free slot is null.
    std::vector<std::unique_ptr<Statement>> statementSlots;
    std::size_t statementCount = 0;

private:
    void ChooseCodePage();
    void ApplyOptionsAfterLogon();

    void PrepareToConnect();
    void MeetServer(std::unique_ptr<CommDevice> device);
    ErrorNumber SendLogonMessage();
    SQLRETURN BringIsolationLevel();
    ErrorNumber Handshake();
    void WriteLogon(ClientMessage& request) const;
    void ReadLogonReply();
    void SwitchToSharedMemory();

    short SendAndReceive(const Envelope& envelope, ClientMessage& writer);
    void AbandonRequest(const ClientMessage& writer);

    SharedMemoryRequest sharedMemory;
    std::vector<std::pair<SQLUSMALLINT, SQLULEN>> statementOptions;
    std::vector<std::unique_ptr<ServerMessage>> receivePool;

    std::unique_ptr<CommDevice> commDevice;
    bool linkOpen_ = false;  // from the device's connect on, so already during the logon
    ErrorState linkFailure_{.sqlState{}, .errorText{}, .errorCode = kLinkFailure};

    std::map<std::uint32_t, CachedPrepare> preparedCache;
    std::unordered_map<std::uint32_t, unsigned> cursorHolders_;
};

// Closes the link when an exception passes, for stretches after which it is not known what the server will
// send next.
class CloseLinkOnException {
public:
    explicit CloseLinkOnException(Connection& connection) : connection_(connection) {}
    CloseLinkOnException(const CloseLinkOnException&) = delete;
    ~CloseLinkOnException() {
        if (std::uncaught_exceptions() > exceptions_) connection_.Shutdown();
    }

private:
    Connection& connection_;
    const int exceptions_ = std::uncaught_exceptions();
};

template <class WriteBody>
short Connection::Exchange(const Envelope& envelope, WriteBody&& writeBody, ClientMessage& writer) {
    // What broke the link was the failure of the call that found it broken; this one only finds it gone.
    if (!linkOpen_) {
        VEXA_TRACE(kTraceError, "ConnectionFailure", "Connection previously failed, Error: %d",
                   linkFailure_.errorCode);
        return kLinkFailure;
    }
    writer.WriteHeader(envelope.messageId, envelope.code, envelope.statementId);
    try {
        if constexpr (std::is_void_v<decltype(writeBody(writer))>) {
            writeBody(writer);
        } else if (const ErrorNumber failure = writeBody(writer)) {
            AbandonRequest(writer);
            return failure;
        }
    } catch (...) {
        AbandonRequest(writer);
        throw;
    }
    return SendAndReceive(envelope, writer);
}

}  // namespace Vantorell
