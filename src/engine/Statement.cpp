// A statement's life cycle, its options, and its side of every exchange with the server.
#include "engine/Statement.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <limits>

namespace Vantorell {
namespace {

// A rowset's number of rows and a row's size in bytes are kept in 32 bits.
constexpr SQLULEN kLargestRowsetOrRowSize = std::numeric_limits<std::uint32_t>::max();
// A request carries a time-out and a row limit as a signed 32-bit number.
constexpr SQLULEN kLargestLimit = INT_MAX;

// Keeps at most `largest`. A larger value is replaced by it, as ODBC asks, and so is changed.
ErrorNumber StoreAtMost(std::atomic<SQLULEN>& field, SQLULEN value, SQLULEN largest) {
    field = std::min(value, largest);
    return value > largest ? kOptionValueChanged : kOk;
}

ErrorNumber NotSupported() {
    VEXA_TRACE(kTraceError, "SetStmtOption", "Option not supported");
    return kNotCapable;
}

// An option that has one value: setting that one again is no change.
ErrorNumber KeepOnly(SQLULEN inForce, SQLULEN value) {
    return value == inForce ? kOk : NotSupported();
}

}  // namespace

Statement::Statement(Connection* connection) : ownerConnection(connection) {
    const auto lock = LockConnection("Statement");
    currentReply = connection->TakeReplyBuffer();
    readAhead_.spareReply = connection->TakeReplyBuffer();
}

Statement::~Statement() {
    const auto lock = LockConnection("~Statement");
    GiveUpCursor();
    try {
        ReadAheadCleanup();
        ownerConnection->ReturnReplyBuffer(std::move(currentReply));
        ownerConnection->ReturnReplyBuffer(std::move(readAhead_.spareReply));
    } catch (const std::exception&) {
        // Out of memory. A reception that was cut short has closed the link, and the pool can do without.
    }
}

// ---- Exchanges. These expect connMutex to be held.

bool Statement::CheckConnected() {
    if (ownerConnection->Is(kConnected)) return true;
    const ErrorState& failure = ownerConnection->LinkFailure();
    errorCode = kLinkFailure;  // as in Connection::Exchange
    errorText = failure.errorText;
    VEXA_TRACE(kTraceError, "ConnectionFailure", "Connection previously failed, Error: %d",
               failure.errorCode);
    return false;
}

// A value that was not delivered. A stream that lost the link has left the link's own number on the
// statement, and one that found it gone kLinkFailure; as an ErrorNumber the first may read as any other, a
// conversion's refusal among them.
ErrorNumber Statement::UndeliveredReason(ErrorNumber code, ErrorNumber refusal) const {
    if (code == kLinkFailure && !ownerConnection->IsLinkOpen()) return static_cast<ErrorNumber>(errorCode);
    return code < 0 ? refusal : code;
}

Envelope Statement::EnvelopeFor(RequestCode code, ServerMessage* reply, const char* tag) {
    return {code, ownerConnection->NextMessageId(), cursor_.serverCursor, reply, nullptr, tag};
}

short Statement::NoteStatus(short status) {
    errorCode = status;
    if (!ownerConnection->IsLinkOpen()) errorText = ownerConnection->LinkFailure().errorText;
    return status;
}

// In manual commit anything but a query or a catalog request is work, which a commit or a rollback must end
// before a disconnect.
void Statement::NoteWork(RequestCode code) {
    Connection& connection = *ownerConnection;
    const bool onlyReads = query.catalog || code == Request::ExecuteQuery ||
                           code == Request::ExecuteStaticQuery || code == Request::DirectQuery ||
                           code == Request::DirectStaticQuery ||
                           (code == Request::DirectDialect && query.stmtType == STMT_TYPE::Select);
    if (!onlyReads && !connection.Is(kAutocommit) && connection.IsLinkOpen())
        connection.transactionOpen = true;
}

// Sends a request that has no reply. Of these only CloseResult has a body.
bool Statement::Notify(RequestCode code, const char* tag) {
    const auto writeBody = [&](ClientMessage& request) {
        if (code == Request::CloseResult) request.PutInteger(0);
    };
    const short failure = ownerConnection->Exchange(EnvelopeFor(code, nullptr, tag), writeBody);
    return failure == kOk || NoteStatus(failure) == kOk;
}

SQLRETURN Statement::ServerFailure(const char* tag) {
    VEXA_TRACE(kTraceError, tag, "Server returned error %d", errorCode);
    return SQL_ERROR;
}

// ---- The server's cursor. These expect connMutex to be held.

void Statement::TakeCursor(std::uint32_t cursor) {
    ownerConnection->HoldCursor(cursor);
    GiveUpCursor();
    cursor_.serverCursor = cursor;
    cursor_.held = true;
    cursor_.link = ownerConnection->linkCount;
}

void Statement::GiveUpCursor() {
    ownerConnection->MarkAsNotBeingExecuted(cursor_.serverCursor, this);
    if (std::exchange(cursor_.held, false)) ownerConnection->ReleaseCursor(cursor_.serverCursor);
}

// The cursor of an earlier link ended with it, and the number may by now stand for another statement's rows.
bool Statement::MayCloseCursor() const {
    const Connection& connection = *ownerConnection;
    if (rows_.link != connection.linkCount) return false;
    return cursor_.held ? !connection.IsOpenForAnother(cursor_.serverCursor, this)
                        : !connection.IsCursorHeld(cursor_.serverCursor);
}

// Leaves nothing of the last execution, so that none of its rows can pass for those of the next.
void Statement::ForgetResult() {
    ReadAheadCleanup();
    rows_ = {};
    rows_.link = ownerConnection->linkCount;
    result.rowsProcessed = 0;
    result.rowsCounted = false;
    result.currentColumn = 0;
    lastGetDataColumn = 0;
    pieces_.End();
    stateFlags &= kPrepared;
}

// ---- Life cycle.

// Makes ready for a new text.
void Statement::CleanUp() {
    const auto lock = LockConnection("CleanUp");
    GiveUpCursor();
    if (cursor_.serverCursor != 0 && IsStatic()) ownerConnection->reusableCursor = cursor_.serverCursor;
    ForgetResult();
    KeepBoundParameters();
    query = {.sqlText{}, .paramInfo{}, .executeCount = query.executeCount};
    result = {};
    fast_ = {};
    putData_ = {};
    streamId = kNoStream;
    errorCode = kOk;
}

SQLRETURN Statement::Close() {
    const auto lock = LockConnection("Close");
    errorCode = kOk;
    bool closed = true;
    if (Is(kExecuted)) {
        ownerConnection->MarkAsNotBeingExecuted(cursor_.serverCursor, this);
        const bool rowsPending =
            query.stmtType == STMT_TYPE::Select && !rows_.lastBlockReceived && !Is(kEndOfData);
        const bool cursorOpen = IsStatic() || rowsPending;
        // A lost link took the server's cursor with it: there is nothing left to close.
        if ((cursorOpen || streamId != kNoStream) && MayCloseCursor() && ownerConnection->Is(kConnected) &&
            !Notify(cursorOpen ? Request::CloseCursor : Request::CloseResult, "Close")) {
            // So also when it is the close that finds the link lost.
            closed = !ownerConnection->Is(kConnected);
            if (closed) errorCode = kOk;
        }
    }
    if (Is(kAwaitingData)) ReleaseSuppliedValues();
    streamId = kNoStream;
    ForgetResult();
    rows_.resultsDropped = true;
    return closed ? SQL_SUCCESS : SQL_ERROR;
}

SQLRETURN Statement::Drop() {
    const auto lock = LockConnection("Drop");
    Connection& connection = *ownerConnection;
    const std::uint32_t cursor = cursor_.serverCursor;
    errorCode = kOk;
    GiveUpCursor();

    // A query stays on the server while the cache remembers it or another statement uses its number.
    const bool unwanted = cursor_.forceDrop || (IsPrepared() && connection.NoOwner(cursor));
    bool dropped = true;
    if (unwanted && connection.Is(kConnected) && !connection.IsCursorHeld(cursor)) {
        dropped = Notify(Request::FreeCursor, "Drop");
        connection.RemoveCachedQuery(cursor);
        if (cursor != 0) connection.reusableCursor = cursor;
    }

    ForgetResult();
    stateFlags = 0;
    query = {};
    result = {};
    fast_ = {};
    putData_ = {};
    streamId = kNoStream;
    parameterList.clear();
    columnList.clear();
    boundColumnCount = 0;
    return dropped ? SQL_SUCCESS : SQL_ERROR;
}

void Statement::ForceDropMessage(bool force) {
    const auto lock = LockConnection("ForceDropMessage");
    cursor_.forceDrop = force;
    ownerConnection->CheckReadAhead();
}

// ---- Options.

SQLRETURN Statement::SetODBCStmtOption(SQLUSMALLINT option, SQLULEN value) {
    const auto lock = LockConnection("SetStmtOption");
    const ErrorNumber code = ApplyOption(option, value);
    if (code == kOk) return SQL_SUCCESS;
    return code == kOptionValueChanged ? Warn(code) : Fail(code);
}

ErrorNumber Statement::ApplyOption(StatementOptions& options, const ConnectionSettings& settings,
                                   SQLUSMALLINT option, SQLULEN value) {
    switch (option) {
        case SQL_QUERY_TIMEOUT:
            // The data source may switch time-outs off. Then there is none, and no other is kept.
            if (!settings.queryTimeoutEnabled.value_or(true)) return value == 0 ? kOk : kOptionValueChanged;
            return StoreAtMost(options.queryTimeout, value != 0 ? value : kLargestLimit, kLargestLimit);
        case SQL_MAX_ROWS: return StoreAtMost(options.maxRows, value, kLargestLimit);
        case SQL_NOSCAN: return kOk;
        case SQL_BIND_TYPE:
            // Another size would lay the rows out where the application's buffers are not.
            if (value > kLargestRowsetOrRowSize) return kInvalidAttributeValue;
            options.rowBindSize = value;
            return kOk;
        case SQL_CURSOR_TYPE: {
            const bool offered = settings.staticCursors.value_or(true);
            const bool scrollable = value != SQL_CURSOR_FORWARD_ONLY && value <= SQL_CURSOR_STATIC;
            options.cursorType = offered && scrollable ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
            const bool replaced = offered ? scrollable && value != SQL_CURSOR_STATIC : value != 0;
            return replaced ? kOptionValueChanged : kOk;
        }
        case SQL_CONCURRENCY:
            options.readOnly = value == SQL_CONCUR_READ_ONLY;
            return value == SQL_CONCUR_READ_ONLY || value == SQL_CONCUR_LOCK ? kOk : kOptionValueChanged;
        case SQL_ROWSET_SIZE:
            // Refused rather than cut: iODBC reads a changed rowset size back into 32 bits, past its own
            // variable.
            if (value > kLargestRowsetOrRowSize) return kInvalidAttributeValue;
            options.rowsetSizeGiven = true;
            options.rowsetSize = value;
            return kOk;
        case SQL_ASYNC_ENABLE: return KeepOnly(SQL_ASYNC_ENABLE_OFF, value);
        case SQL_RETRIEVE_DATA: return KeepOnly(SQL_RD_ON, value);
        case SQL_USE_BOOKMARKS: return KeepOnly(SQL_UB_OFF, value);
        default: return NotSupported();
    }
}

SQLRETURN Statement::ExecuteSetOption() {
    if (query.stmtType == STMT_TYPE::BlobSupportOff) ownerConnection->longDataAsStreams = false;
    if (query.stmtType == STMT_TYPE::BlobSupportOn) ownerConnection->longDataAsStreams = true;
    SetState(kExecuted);
    return SQL_SUCCESS;
}

}  // namespace Vantorell
