// Preparing a statement: from the connection's cache where possible, else by asking the server.
#include <algorithm>

#include "engine/Statement.h"
#include "engine/sql/Preparser.h"

namespace Vantorell {
namespace {

constexpr std::size_t kCharactersPerChunk = 7999;

}  // namespace

bool Statement::Preparse(std::wstring text) {
    CleanUp();
    if (ownerConnection->sqlDialect != 0) {
        query.inDialect = true;
        query.stmtType = preparseStmtType(text);
        query.sqlText = std::move(text);
    } else {
        Preparsed preparsed =
            Vantorell::Preparse(std::move(text), ownerConnection->server.quotedIdentifiers, parameterList);
        if (preparsed.refused) {
            query.stmtType = STMT_TYPE::None;  // nor may a later SQLExecute send it
            errorText =
                L"A procedure's argument cannot be a hexadecimal literal: bind its bytes as a parameter";
            Fail(kNotCapable, "Preparse", "Hexadecimal literal in a call");
            return false;
        }
        query.stmtType = preparsed.stmtType;
        query.sqlText = std::move(preparsed.sqlText);
        query.paramInfo = std::move(preparsed.paramInfo);
        query.markerCount = preparsed.markerCount;
        query.namedParameters = preparsed.namedParameters;
    }
    query.hasResultSet = query.stmtType == STMT_TYPE::Select;
    return true;
}

SQLRETURN Statement::Prepare(std::wstring text) {
    return Preparse(std::move(text)) ? PrepareText() : SQL_ERROR;
}

SQLRETURN Statement::PrepareText() {
    const auto lock = LockConnection("Prepare");
    SQLRETURN outcome = SQL_SUCCESS;
    if (query.inDialect)
        outcome = PrepareDialect();
    else if (!IsLocalOption(query.stmtType) && !GetCachedInfo())
        outcome = IsCall(query.stmtType) ? PrepareStoredProcedure() : PrepareOnServer();
    if (outcome == SQL_SUCCESS) SetState(kPrepared);
    return outcome;
}

// Sends a request to prepare under a new cursor number. False, with the reason traced, when it is refused.
template <class WriteBody>
bool Statement::SendPrepare(RequestCode code, const char* tag, WriteBody&& writeBody) {
    if (!CheckConnected()) return false;
    TakeCursor(ownerConnection->GetServerCursorNumber());
    const short status = Exchange(code, currentReply.get(), tag, writeBody);
    if (!Succeeded(status)) VEXA_TRACE(kTraceError, tag, "Error in %s: %d", tag, status);
    return Succeeded(status);
}

SQLRETURN Statement::PrepareOnServer() {
    if (!SendPrepare(Request::Prepare, "Prepare", [&](ClientMessage& request) { PutSqlText(request); }))
        return SQL_ERROR;
    const bool fast = ownerConnection->IsFastOption();
    ReadDescription(fast);
    if (!IsPassedUnchanged(query.stmtType)) CachePrepare(query.hasResultSet, fast);
    return SQL_SUCCESS;
}

SQLRETURN Statement::PrepareStoredProcedure() {
    constexpr const char* kTag = "PrepareStoredProcedure";
    if (!SendPrepare(Request::PrepareCall, kTag,
                     [&](ClientMessage& request) { request.PutText(query.sqlText); }))
        return SQL_ERROR;
    if (!ReadCallDescription(kTag)) return SQL_ERROR;
    if (!query.furtherResultSet) CachePrepare(query.hasResultSet, false);
    return SQL_SUCCESS;
}

SQLRETURN Statement::PrepareDialect() {
    const auto writeBody = [&](ClientMessage& request) {
        request.PutInteger(ownerConnection->sqlDialect);
        request.PutText(query.sqlText);
    };
    if (!SendPrepare(Request::PrepareDialect, "PrepareDialect", writeBody)) return SQL_ERROR;
    GetParameterInfo();
    return SQL_SUCCESS;
}

void Statement::PutSqlText(ClientMessage& request) const {
    const std::wstring_view text = query.sqlText;
    const std::size_t chunks =
        std::max<std::size_t>(1, (text.size() + kCharactersPerChunk - 1) / kCharactersPerChunk);
    request.PutInteger(static_cast<long long>(chunks));
    for (std::size_t i = 0; i < chunks; ++i)
        request.PutText(text.substr(i * kCharactersPerChunk, kCharactersPerChunk));
    request.PutRaw(AsBytes(query.paramInfo));
}

// What the server says of any statement but a call.
void Statement::ReadDescription(bool withFeatureWord) {
    if (withFeatureWord) checkStatementFeature();
    if (query.hasResultSet) GetColumnInfo();
    GetParameterInfo();
}

// Takes up a query that the server already has, and replays the reply that described it.
bool Statement::GetCachedInfo() {
    if (IsPassedUnchanged(query.stmtType)) return false;
    Connection& connection = *ownerConnection;
    const CachedPrepare* cached =
        connection.FindCachedPrepare(query.sqlText, query.paramInfo, options.cursorType);
    if (!cached) {
        if (connection.IsCacheFull()) connection.UpdateCache();
        return false;
    }

    currentReply->SetBody(AsBytes(cached->replyBody));
    if (!IsCall(query.stmtType))
        ReadDescription(cached->fast);
    else if (!ReadCallDescription("GetCachedInfo"))
        return false;
    TakeCursor(cached->queryId);
    if (query.hasResultSet) connection.Reserve(cached->queryId, this);
    SetState(kPrepared);
    return true;
}

// Remembers the query that currentReply describes. One that was prepared again and is not remembered would be
// prepared anew at every execution, each time under a number that the server never gets back.
void Statement::CachePrepare(bool owned, bool fast, Direct reason) {
    CachedPrepare prepare{
        .sqlText = query.sqlText,
        .paramInfo = query.paramInfo,
        .replyBody = std::string(AsText(currentReply->Body())),
        .queryId = cursor_.serverCursor,
        .owner = owned ? this : nullptr,
        .cursorType = owned ? options.cursorType.load() : unsigned{SQL_CURSOR_FORWARD_ONLY},
        .fast = fast,
    };
    ownerConnection->AddCachedPrepare(std::move(prepare), reason == Direct::Again);
}

}  // namespace Vantorell
