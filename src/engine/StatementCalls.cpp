// Procedure calls, and statements in another SQL dialect, which the server answers in the same way: with a
// result kind, output parameters, and perhaps several results in a row.
#include <algorithm>

#include "engine/Statement.h"

namespace Vantorell {
namespace {

// A call's result kind, when it is not negative.
constexpr long long kWithResultSet = 0x1;
constexpr long long kWithReturnValue = 0x2;
// When it is negative, the results come one after the other.
constexpr long long kSeveralResultsWithReturnValue = -2;

// What each of those results is, when it is not a row count.
constexpr long long kResultSetFollows = -1;
constexpr long long kNoFurtherResult = -2;

bool IsTruncation(ErrorNumber code) {
    return code == kTruncated || code == kFractionTruncated;
}

void TraceOutput(bool returnValue, int position, ErrorNumber code, int remaining) {
    constexpr const char* kTag = "GetOutputParameters";
    const int outcome = IsTruncation(code) ? SQL_SUCCESS_WITH_INFO : code;
    if (returnValue) {
        if (IsTruncation(code)) VEXA_TRACE(kTraceError, kTag, "Return Parameter Truncation error");
        VEXA_TRACE(kTraceDetail, kTag, "Getting Statement Return value, rc: %d  remaining parameters: %d",
                   outcome, remaining);
        return;
    }
    if (IsTruncation(code))
        VEXA_TRACE(kTraceError, kTag, "qpar() Parameter: %d  Output Parameter Truncation error", position);
    VEXA_TRACE(kTraceDetail, kTag, "qpar() Output Parameter: %d  rc value: %d  Remaining parameters: %d",
               position, outcome, remaining);
}

}  // namespace

// ---- Descriptions.

long long Statement::ReadCallKind() {
    const long long kind = currentReply->ReadLong();
    query.furtherResultSet = kind < 0;
    query.hasReturnValue = kind >= kWithReturnValue || kind == kSeveralResultsWithReturnValue;
    query.hasResultSet = (kind & kWithResultSet) != 0;
    return kind;
}

bool Statement::ReadCallDescription(const char* tag) {
    if (ReadCallKind() >= 0 && query.hasResultSet) GetColumnInfo();
    return ReadArguments(tag);
}

bool Statement::ReadArguments(const char* tag) {
    if (query.furtherResultSet) query.hasResultSet = true;
    if (!query.namedParameters) {
        GetParameterInfo();
    } else if (GetNamedParameterInfo() != SQL_SUCCESS) {
        VEXA_TRACE(kTraceError, tag, "Error in %s: %d", tag, errorCode);
        return false;
    }
    return true;
}

// ---- Direct execution.

// Whether the reply to a direct request goes on to describe the statement. An error may, when the statement
// ran in part.
bool Statement::HasDescription(short status) const {
    if (Succeeded(status)) return true;
    return status != ReplyStatus::ServerError && !currentReply->AtEnd() && !query.hasResultSet;
}

SQLRETURN Statement::StoredProcedureExecuteDirect(Direct reason) {
    const char* tag = reason == Direct::First ? "StoredProcedureExecuteDirect" : "FourOFour";
    if (!CheckConnected()) return SQL_ERROR;
    TakeCursor(ownerConnection->GetServerCursorNumber());
    const std::optional<short> status = SendExecution(Request::DirectCall, tag, [&](ClientMessage& request) {
        request.PutText(query.sqlText);
        request.PutInteger(IsStatic());
        PutLimits(request);
        return StoredProcedureWriteParameters(request);
    });
    if (!status) return SQL_ERROR;
    if (!HasDescription(*status)) return ServerFailure(tag);
    rows_.lastBlockReceived = *status != ReplyStatus::Success;

    const CloseLinkOnException guard(*ownerConnection);  // rows may follow, or may not
    if (ReadCallKind() < 0) {
        // The server has only prepared such a procedure.
        if (!ReadArguments(tag)) return SQL_ERROR;
        if (!IsStatic()) CachePrepare(false, false, reason);
        SetState(kPrepared);
        return ExecutePrepared(reason == Direct::First);
    }

    // This status ends the execution, on either road: no rows follow, and no output parameters.
    const bool finished = *status == ReplyStatus::NoMoreData;
    if (!finished) ExpectCallRows();
    if (query.hasResultSet && reason == Direct::First) GetColumnInfo();
    const bool sameColumns = !query.hasResultSet || reason == Direct::First || GetColumnInfoAnd404Check();
    GetParameterInfo();
    // A call prepared again is remembered even when it has already ended, or it would be prepared anew every
    // time.
    const bool remembered = reason == Direct::First ? !finished : query.hasResultSet;
    if (!IsStatic() && remembered)
        CachePrepare(query.hasResultSet && !rows_.lastBlockReceived, false, reason);
    if (!sameColumns) return ResultSetMismatch("Stored Procedure recompiled: Result Set Mismatch");
    return finished ? FinishWithoutOutputs(tag) : ReadCallResults(tag);
}

SQLRETURN Statement::DirectDialectExecute() {
    constexpr const char* kTag = "DirectDialectExecute";
    if (!CheckConnected()) return SQL_ERROR;
    TakeCursor(ownerConnection->GetServerCursorNumber());
    const std::optional<short> status =
        SendExecution(Request::DirectDialect, kTag, [&](ClientMessage& request) {
            request.PutInteger(ownerConnection->sqlDialect);
            request.PutText(query.sqlText);
            request.PutInteger(IsStatic());
            PutLimits(request);
            return kOk;
        });
    if (!status || !HasDescription(*status)) return ServerFailure(kTag);
    rows_.lastBlockReceived = *status != ReplyStatus::Success;

    const CloseLinkOnException guard(*ownerConnection);  // rows may follow, or may not
    GetParameterInfo();
    ReadCallKind();
    if (query.hasResultSet) GetColumnInfo();
    if (*status == ReplyStatus::NoMoreData) return FinishWithoutOutputs(kTag);
    ExpectCallRows();
    return ReadCallResults(kTag);
}

// ---- Replies.

// The first rows follow in a reply of their own, which is on its way while output streams are asked for.
void Statement::ExpectCallRows() {
    if (query.hasResultSet && !IsStatic()) ExpectBlock(sent_.messageId);
}

SQLRETURN Statement::FinishWithoutOutputs(const char* tag) {
    OpenResult();
    // Any items that are left then stand for the arguments, and must not pass for rows.
    if (!IsStatic() && (query.markerCount != 0 || query.hasReturnValue)) SetState(kEndOfData);
    return FinishExecution(tag);
}

SQLRETURN Statement::ReadCallResults(const char* tag) {
    const SQLRETURN outputs = GetOutputParameters(tag);
    if (outputs == SQL_ERROR) return outputs;
    if (query.hasResultSet) {
        if (!IsStatic() && ReceiveFirstRows(tag) != SQL_SUCCESS) return SQL_ERROR;
        OpenResult();
    } else {
        SetRowsProcessed();
    }
    return FinishExecution(tag, outputs);
}

// The reply to the execution of a prepared call.
SQLRETURN Statement::ReadCallReply() {
    constexpr const char* kTag = "Execute";
    if (!query.furtherResultSet) {
        if (rows_.lastBlockReceived) return FinishWithoutOutputs(kTag);
        ExpectCallRows();
        return ReadCallResults(kTag);
    }
    const SQLRETURN outputs = GetOutputParameters(kTag);
    if (outputs == SQL_ERROR || ReadResultKind(kTag) == SQL_ERROR) return SQL_ERROR;
    return FinishExecution(kTag, outputs);
}

// Reads the beginning of one of several results.
SQLRETURN Statement::ReadResultKind(const char* tag) {
    const long long kind = currentReply->ReadLong();
    if (kind == kResultSetFollows) {
        GetColumnInfo();
        OpenResult();
        return SQL_SUCCESS;
    }

    result.columnCount = 0;
    rows_.lastBlockReceived = true;
    SetState(kEndOfData);
    if (kind >= 0) {
        result.rowsProcessed = kind;
        result.rowsCounted = true;
        return SQL_SUCCESS;
    }
    ownerConnection->MarkAsNotBeingExecuted(cursor_.serverCursor, this);
    if (kind == kNoFurtherResult) return SQL_NO_DATA;
    VEXA_TRACE(kTraceError, tag, "Invalid result type value: %d", static_cast<int>(kind));
    return Fail(kGeneralError);
}

SQLRETURN Statement::MoreResults() {
    constexpr const char* kTag = "MoreResults";
    const auto lock = LockConnection(kTag);
    if (rows_.resultsDropped) return SQL_NO_DATA;
    const bool sameLink = rows_.link == ownerConnection->linkCount;
    ForgetResult();
    streamId = kNoStream;
    // The descriptions go with the result; the application's bindings stay for the next one.
    columnList.resize(boundColumnCount);
    result.columnCount = 0;
    if (!CheckConnected()) return SQL_ERROR;
    if (!sameLink) return Fail(kLinkFailure);
    if (ownerConnection->IsOpenForAnother(cursor_.serverCursor, this)) return SQL_NO_DATA;

    const short status = Exchange(Request::MoreResults, currentReply.get(), kTag,
                                  [](ClientMessage& request) { request.PutInteger(1); });
    if (!Succeeded(status)) return ServerFailure(kTag);
    SetState(kExecuted);
    rows_.lastBlockReceived = status == ReplyStatus::NoMoreData;
    query.hasResultSet = true;
    return ReadResultKind(kTag);
}

// ---- Output parameters.

// On success errorCode is still the execution's status.
SQLRETURN Statement::GetOutputParameters(const char* tag) {
    const auto status = errorCode;
    const ErrorNumber code = ReadOutputValues();
    if (code == kOk) {
        errorCode = status;
        return SQL_SUCCESS;
    }
    if (IsTruncation(code)) return Warn(code);

    const ErrorNumber reported = code == kWrongParameterCount ? code : kGeneralError;
    VEXA_TRACE(kTraceError, "GetOutputParameters", "Exit Return code error: %d", reported);
    VEXA_TRACE(kTraceError, tag, "Error retrieving output parameters");
    return CheckConnected() ? Fail(reported) : SQL_ERROR;
}

// The reply holds an item for each parameter, output or not, after the return value if there is one.
// Returns the first failure, else the first truncation.
ErrorNumber Statement::ReadOutputValues() {
    constexpr const char* kTag = "GetOutputParameters";
    const bool wantsReturnValue = query.stmtType == STMT_TYPE::CallWithReturnValue;
    if (wantsReturnValue && (parameterList.empty() || !parameterList.front().Has(kOutput))) {
        VEXA_TRACE(kTraceError, kTag, "Statement Return value is not an Output Parameter, error: 7001");
        return kWrongParameterCount;
    }
    if (query.hasReturnValue && !wantsReturnValue) currentReply->Next();

    ErrorNumber outcome = kOk;
    bool streamRead = false;
    const int count = static_cast<int>(std::min(parameterList.size(), query.markerCount));
    for (int i = 0; i < count; ++i) {
        const Parameter& parameter = parameterList[i];
        const bool returnValue = wantsReturnValue && i == 0;
        const bool sent = !returnValue || query.hasReturnValue;
        const bool wanted = parameter.Has(kOutput) && parameter.dataPtr;
        ErrorNumber code = kOk;
        if (!sent) StoreIndicator(parameter, SQL_NULL_DATA);
        if (sent && wanted) code = ReadOutputValue(parameter);
        if (sent) currentReply->Next();
        streamRead = streamRead || (sent && wanted && ArrivesAsStream(parameter));
        if (outcome == kOk || (IsTruncation(outcome) && code != kOk && !IsTruncation(code))) outcome = code;
        TraceOutput(returnValue, i + 1, code, count - i - 1);
    }
    if (streamRead && !Notify(Request::CloseResult, kTag)) return kLinkFailure;
    return parameterList.size() < query.markerCount ? kWrongParameterCount : outcome;
}

ErrorNumber Statement::ReadOutputValue(const Parameter& parameter) {
    const Buffer target{parameter.cType, Offset(parameter.dataPtr, ParameterOffset()),
                        parameter.bufferLength};
    long length = 0;
    ErrorNumber code = kOk;
    if (ArrivesAsStream(parameter)) {
        currentReply->GetString(streamId);
        code = ReadStream(target, length);
    } else {
        code = currentReply->GetDescriptorValue(target.cType, target.data, parameter, target.length, length);
    }
    if (code == kOk || code == kTruncated) StoreIndicator(parameter, length);
    return code == kTruncated && !IsVariableLength(target.cType) ? kFractionTruncated : code;
}

void Statement::StoreIndicator(const Parameter& parameter, SQLLEN length) const {
    if (parameter.indicatorPtr) Store(Offset(parameter.indicatorPtr, ParameterOffset()), length);
}

}  // namespace Vantorell
