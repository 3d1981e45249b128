// Preparing and executing in one request: for the application's direct executions, for a prepared query that
// the server has forgotten, and for catalog queries.
#include "engine/Statement.h"

namespace Vantorell {

SQLRETURN Statement::ExecuteDirect(std::wstring text) {
    if (!Preparse(std::move(text))) return SQL_ERROR;
    const auto lock = LockConnection("ExecuteDirect");
    if (query.inDialect) return DirectDialectExecute();
    if (IsLocalOption(query.stmtType)) {
        SetState(kPrepared);
        return ExecuteSetOption();
    }

    // Only the server knows the order of named arguments.
    const bool namedCall = query.namedParameters && IsCall(query.stmtType);
    if (namedCall && PrepareText() != SQL_SUCCESS) return SQL_ERROR;
    if (namedCall || !query.namedParameters) {
        const SQLRETURN validation = ValidateParameters();
        if (validation == SQL_NEED_DATA) return namedCall ? validation : PrepareAndAskAgain();
        if (validation != SQL_SUCCESS) {
            VEXA_TRACE(kTraceError, "ExecuteDirect", "ValidateParameters returned %d", validation);
            return SQL_ERROR;
        }
    } else if (RefuseDefaultsOutsideCall("ExecuteDirect") != SQL_SUCCESS) {
        return SQL_ERROR;
    }
    if (namedCall || GetCachedInfo()) return Execute();
    return IsCall(query.stmtType) ? StoredProcedureExecuteDirect(Direct::First) : SendDirect(Direct::First);
}

// Values that are supplied at execution may travel as streams, which need a prepared query to belong to.
SQLRETURN Statement::PrepareAndAskAgain() {
    if (cursor_.held) ownerConnection->RemoveCachedQuery(cursor_.serverCursor);
    ReleaseSuppliedValues();
    const bool prepared = PrepareText() == SQL_SUCCESS;
    SetState(kAwaitingData, prepared);
    return prepared ? SQL_NEED_DATA : SQL_ERROR;
}

// Named for the status with which the server says that it no longer has the query.
SQLRETURN Statement::FourOFour() {
    if (query.inDialect) return DirectDialectExecute();
    if (cursor_.held && !ownerConnection->IsOpenForAnother(cursor_.serverCursor, this))
        ownerConnection->RemoveCachedQuery(cursor_.serverCursor);
    return IsCall(query.stmtType) ? StoredProcedureExecuteDirect(Direct::Again) : SendDirect(Direct::Again);
}

SQLRETURN Statement::SendDirect(Direct reason) {
    const char* tag = reason == Direct::First ? "ExecuteDirect" : "FourOFour";
    Connection& connection = *ownerConnection;
    if (!CheckConnected()) return SQL_ERROR;
    TakeCursor(connection.GetServerCursorNumber());

    const RequestCode queryCode = IsStatic() ? Request::DirectStaticQuery : Request::DirectQuery;
    const std::optional<short> status = SendExecution(
        query.hasResultSet ? queryCode : Request::DirectUpdate, tag, [&](ClientMessage& request) {
            PutSqlText(request);
            return query.hasResultSet ? PutQueryParameters(request) : PutUpdateParameters(request);
        });
    if (!status) return SQL_ERROR;
    rows_.lastBlockReceived = *status == ReplyStatus::NoMoreData;
    if (Succeeded(*status) && query.hasResultSet) return ReadQueryReply(reason, tag);

    const bool refusedOutright = reason == Direct::Again && *status == ReplyStatus::ServerError;
    if (!Succeeded(*status) && (currentReply->AtEnd() || query.hasResultSet || refusedOutright))
        return RequestFailure(tag);
    ReadDescription(connection.IsFastInsertOption());
    SetRowsProcessed();
    if (!Succeeded(*status)) return PartialSuccess(tag);

    if (reason == Direct::Again && connection.IsCacheFull()) connection.UpdateCache();
    if (!IsPassedUnchanged(query.stmtType)) {
        CachePrepare(false, connection.IsFastInsertOption(), reason);
    } else if (reason == Direct::First) {
        GiveUpCursor();
        connection.reusableCursor = cursor_.serverCursor;
    }
    return FinishExecution(tag);
}

SQLRETURN Statement::ReadQueryReply(Direct reason, const char* tag) {
    Connection& connection = *ownerConnection;
    if (!IsStatic()) ExpectBlock(sent_.messageId);
    bool sameColumns = true;
    if (reason == Direct::First) {
        ReadDescription(connection.IsFastSelectOption());
    } else {
        sameColumns = GetColumnInfoAnd404Check();
        GetParameterInfo();
        if (connection.IsCacheFull()) connection.UpdateCache();
    }

    if (!IsStatic()) {
        CachePrepare(reason == Direct::First || !rows_.lastBlockReceived, connection.IsFastSelectOption(),
                     reason);
        if (ReceiveFirstRows(tag) != SQL_SUCCESS) return SQL_ERROR;
        if (reason == Direct::First && !rows_.lastBlockReceived) RequestFetch(connection.NextMessageId());
    }
    if (!sameColumns) return ResultSetMismatch("Query recompiled: Result Set Mismatch");
    OpenResult();
    return FinishExecution(tag);
}

// Rows of another shape must never reach buffers that were bound for the old one. The server has the new
// query prepared, and the statement keeps it: the next execution runs it.
SQLRETURN Statement::ResultSetMismatch(const char* reason) {
    SetState(kPrepared | kExecuted);
    Close();
    query.executeCount = 0;
    return Fail(kResultSetMismatch, "FourOFour", reason);
}

SQLRETURN Statement::ProcessCatalogQuery(RequestCode code, std::initializer_list<std::wstring_view> names) {
    constexpr const char* kTag = "ProcessCatalogQuery";
    const auto lock = LockConnection(kTag);
    if (!CheckConnected()) return SQL_ERROR;
    const std::uint32_t cursor = ownerConnection->GetServerCursorNumber();
    CleanUp();
    TakeCursor(cursor);
    query.catalog = true;  // forward only, whatever the application has asked of its queries

    const std::optional<short> status = SendExecution(code, kTag, [&](ClientMessage& request) {
        request.PutInteger(1);
        request.PutInteger(static_cast<long long>(names.size()));
        for (const std::wstring_view name : names) request.PutText(name);
        return kOk;
    });
    if (!status || !Succeeded(*status)) {
        VEXA_TRACE(kTraceError, kTag, "Error in ProcessCatalogQuery: %d", errorCode);
        return SQL_ERROR;
    }
    rows_.lastBlockReceived = *status == ReplyStatus::NoMoreData;
    ExpectBlock(sent_.messageId);

    // The server answers as for a procedure with one result set, and expects the same fetch requests.
    currentReply->Next();  // the result kind
    GetColumnInfo();
    query.stmtType = STMT_TYPE::Call;
    query.hasResultSet = true;
    if (ReceiveFirstRows(kTag) != SQL_SUCCESS) return SQL_ERROR;
    OpenResult();
    SetState(kEndOfData, rows_.lastBlockReceived && currentReply->AtEnd());
    const SQLRETURN finished = FinishExecution(kTag);
    if (options.cursorType != SQL_CURSOR_STATIC) return finished;
    // The cursor in force is forward-only, and the statement says so until it is asked for another.
    options.cursorType = SQL_CURSOR_FORWARD_ONLY;
    return finished == SQL_SUCCESS ? Warn(kOptionValueChanged) : finished;
}

}  // namespace Vantorell
