// The requests that a connection makes for itself, and not for one of its statements.
#include "engine/Connection.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

constexpr const char* kOptionTag = "SetTransactionOption";

constexpr unsigned kMaxStreamPrefetchSize = 100000;
constexpr int kAskIsolationLevel = 0;

// The message id of the requests that are not counted.
constexpr std::uint32_t kUnnumbered = 0;

auto IntegerBody(long long value) {
    return [value](ClientMessage& request) { request.PutInteger(value); };
}

// Leaves an exchange's result on the handle, and for a lost link also what the device said of it.
SQLRETURN Conclude(Connection& connection, short status) {
    connection.errorCode = status;
    if (status == ReplyStatus::Success) return SQL_SUCCESS;
    if (!connection.IsLinkOpen()) connection.errorText = connection.LinkFailure().errorText;
    return SQL_ERROR;
}

// Returns the level that the server has in force afterwards.
std::optional<int> ExchangeIsolationLevel(Connection& connection, std::uint32_t messageId, int level,
                                          const timeval* timeout = nullptr) {
    const Envelope envelope{Request::IsolationLevel, messageId, 0,
                            &connection.replyReader, timeout,   kOptionTag};
    if (Conclude(connection, connection.Exchange(envelope, IntegerBody(level))) != SQL_SUCCESS)
        return std::nullopt;
    return static_cast<int>(connection.replyReader.GetLong());
}

SQLRETURN SetReadVerified(Connection& connection, std::uint32_t messageId, const timeval* timeout) {
    if (connection.protocolVersion < ProtocolWith::IsolationRequest) {
        VEXA_TRACE(kTraceError, kOptionTag, "SQL_TXN_READ_VERIFIED not supported for protocol %d",
                   connection.protocolVersion);
        return connection.Fail(kNotCapable);
    }
    constexpr int kLevel = kTxnReadVerified;
    const std::optional<int> inForce = ExchangeIsolationLevel(connection, messageId, kLevel, timeout);
    if (!inForce || *inForce == kLevel) return inForce ? SQL_SUCCESS : SQL_ERROR;
    VEXA_TRACE(kTraceError, kOptionTag, "Server Rejected isolation level: %d", kLevel);
    connection.errorText = L"The server refused the isolation level " + std::to_wstring(kLevel) +
                           L" and kept " + std::to_wstring(*inForce);
    return connection.Fail(kGeneralError);
}

// A link that is lost or gone is reported as such. A time-out closes the link too, but the reason names it.
bool RefuseToken(Connection& connection, short result, const char* reason) {
    if (!connection.IsLinkOpen() && result != kTimeout) {
        Conclude(connection, result);
        return false;
    }
    connection.Fail(kSecurityError, "SQLSetConnectAttr", reason);
    connection.errorText = L"Vexa Security Error: " + FromLatin1(reason);
    return false;
}

// Empty when the server has no text or cannot be asked.
std::wstring AskErrorText(Connection& connection, std::uint16_t code) {
    if (!connection.Is(kConnected)) return {};
    const Envelope envelope{Request::ErrorText, connection.NextMessageId(), 0, &connection.replyReader};
    if (connection.Exchange(envelope, IntegerBody(code)) != ReplyStatus::Success) return {};
    try {
        return connection.replyReader.ReadText();
    } catch (const MalformedData&) {
        return {};  // the error that is being explained matters more
    }
}

void ReadNamespaces(ServerMessage& reply, std::list<std::wstring>& namespaces) {
    for (auto count = static_cast<std::int16_t>(reply.ReadLong()); count > 0; --count) {
        if (reply.AtEnd()) throw MalformedData("Exception on end of List");
        namespaces.push_back(reply.ReadText());
    }
}

}  // namespace

SQLRETURN Connection::Transact(SQLUSMALLINT completionType) {
    const RequestCode code = completionType == SQL_COMMIT ? Request::Commit : Request::Rollback;
    // In two steps, since a request that did not leave is traced as such and not as the server's answer.
    Envelope envelope{code, NextMessageId(), 0, nullptr, nullptr, "Transact"};
    if (const short failure = Exchange(envelope)) return Conclude(*this, failure);

    CheckReadAhead();
    envelope.reply = &replyReader;
    const short status = Receive(envelope);
    if (status != ReplyStatus::Success) VEXA_TRACE(kTraceError, "Transact", "Transact returned %d", status);
    if (status == ReplyStatus::Success) transactionOpen = false;
    return Conclude(*this, status);
}

SQLRETURN Connection::SetTransactionOption(TRANSACTION_OPTION option, const timeval* timeout) {
    const std::uint32_t messageId = NextMessageId();
    RequestCode code;
    if (option != kIsolationOption)
        code = Is(kAutocommit) ? Request::AutocommitOn : Request::AutocommitOff;
    else if (settings.isolationLevel == kTxnReadVerified)
        return SetReadVerified(*this, messageId, timeout);
    else if (settings.isolationLevel == SQL_TXN_READ_UNCOMMITTED)
        code = Request::ReadUncommitted;
    else
        code = Request::ReadCommitted;
    const short status = Exchange({.code = code, .messageId = messageId, .traceTag = kOptionTag});
    // Turning autocommit on commits what was under way.
    if (code == Request::AutocommitOn && status == kOk) transactionOpen = false;
    return Conclude(*this, status);
}

std::optional<int> Connection::GetTransactionIsolation() {
    return ExchangeIsolationLevel(*this, NextMessageId(), kAskIsolationLevel);
}

ErrorNumber Connection::IsAlive() {
    return Exchange({Request::Ping, NextMessageId(), 0, &replyReader});
}

std::optional<bool> Connection::IsTwoFactorEnabled() {
    const Envelope envelope{Request::TwoFactorEnabled, kUnnumbered, 0, &replyReader, &settings.loginTimeout};
    const short status = Exchange(envelope);
    if (status == ReplyStatus::Success) return replyReader.GetLong() == 1;
    if (IsLinkOpen()) return false;  // a server that refuses to say has no second factor
    Conclude(*this, status);
    return std::nullopt;
}

// In two steps, since a token that did not leave has a message of its own.
bool Connection::SendTwoFactorToken(std::wstring_view token) {
    Envelope envelope{Request::TwoFactorToken, kUnnumbered, 0, nullptr, &settings.loginTimeout};
    if (const short failure = Exchange(envelope, [token](ClientMessage& request) { request.PutText(token); }))
        return RefuseToken(*this, failure, "TwoFactor Token Send Timeout");

    CheckReadAhead();
    envelope.reply = &replyReader;
    if (const short status = Receive(envelope); status != ReplyStatus::Success)
        return RefuseToken(*this, status, "Timeout or Invalid TwoFactor Token");
    return true;
}

void Connection::GetServerError(std::wstring& text, std::uint16_t code) {
    if (std::wstring serverText = AskErrorText(*this, code); !serverText.empty())
        text = std::move(serverText);
    else if (errorText.empty())
        text = LoadMyString(code);
    else
        text += L'[' + errorText + L']';
}

bool Connection::setStreamPrefetchSize(int size, bool force) {
    if (static_cast<unsigned>(size) > kMaxStreamPrefetchSize) return false;
    if (Is(kConnected) && (size != 0 || force))
        Exchange({Request::StreamPrefetch, NextMessageId(), 0, &replyReader, &settings.loginTimeout},
                 IntegerBody(size));
    streamPrefetchSize = size;
    return true;
}

ErrorNumber Connection::GetNamespaces(std::list<std::wstring>& namespaces) {
    short status = DeviceConnect();
    if (status == kOk) {
        const CloseLinkOnException guard(*this);
        const Envelope envelope{Request::ListNamespaces, kUnnumbered, 0, &replyReader,
                                &settings.loginTimeout};
        status = Exchange(envelope, [this](ClientMessage& request) {
            request.PutText(settings.uid, kWideToUnicodeServer);
            request.PutText(settings.pwd, kWideToUnicodeServer);
        });
        if (status == ReplyStatus::Success) ReadNamespaces(replyReader, namespaces);
        DeviceDisconnect();
    }
    errorCode = status;
    return status;
}

}  // namespace Vantorell
