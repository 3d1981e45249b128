// Executing a prepared statement, and reading what any execution came to.
#include <algorithm>

#include "engine/Environment.h"
#include "engine/Statement.h"
#include "engine/sql/Lexer.h"

namespace Vantorell {
namespace {

constexpr const char* kTag = "Execute";

// A row count below this one is the error number of a parameter set that failed.
constexpr long long kUnknownRowCount = -1;

}  // namespace

SQLRETURN Statement::Execute() {
    const auto lock = LockConnection(kTag);
    const SQLRETURN outcome = ExecutePrepared(true);
    if (HasSuppliedValues()) ReleaseSuppliedValues();
    SetState(kAwaitingData, outcome == SQL_NEED_DATA);
    return outcome;
}

// `mayPrepareAgain` is false for a query that has just been prepared again, or there would be no end to it.
SQLRETURN Statement::ExecutePrepared(bool mayPrepareAgain) {
    ForgetResult();
    if (!CheckConnected()) return SQL_ERROR;
    if (query.stmtType == STMT_TYPE::None) return Fail(kFunctionSequenceError);
    RestoreTemporalTypes();

    const bool local = IsLocalOption(query.stmtType);
    if (local || (mayPrepareAgain && MustPrepareAgain())) {
        ownerConnection->NextMessageId();  // every execution uses one up
        return local ? ExecuteSetOption() : FourOFour();
    }

    const RequestCode code = ExecuteRequest();
    const std::optional<short> status =
        SendExecution(code, kTag, [&](ClientMessage& request) { return WriteExecuteBody(code, request); });
    if (!status) return SQL_ERROR;
    if (*status == ReplyStatus::Timeout) return RequestFailure(kTag);
    if (*status == ReplyStatus::QueryNotCached && mayPrepareAgain) {
        ForgetDescribedTypes();
        return HasSuppliedValues() ? PrepareAndAskAgain() : FourOFour();
    }

    NoteBlock(*status);
    if (!Succeeded(*status)) return ReadFailedExecution();
    if (IsCall(query.stmtType)) return ReadCallReply();
    if (query.hasResultSet)
        OpenResult();
    else
        SetRowsProcessed();
    return FinishExecution(kTag);
}

// Whether the cursor number no longer stands for this statement's query, or is busy with another's rows.
bool Statement::MustPrepareAgain() const {
    const Connection& connection = *ownerConnection;
    if (!cursor_.held || cursor_.link != connection.linkCount) return true;
    if (connection.IsOpenForAnother(cursor_.serverCursor, this)) return true;
    const bool cacheable = IsCall(query.stmtType) || !(IsPassedUnchanged(query.stmtType) || query.inDialect);
    return cacheable && !IsStatic() && connection.NoOwner(cursor_.serverCursor);
}

RequestCode Statement::ExecuteRequest() const {
    if (IsCall(query.stmtType)) {
        if (query.furtherResultSet) return Request::ExecuteCallWithResults;
        return query.hasResultSet ? Request::ExecuteQueryCall : Request::ExecuteUpdateCall;
    }
    if (!query.hasResultSet) return Request::ExecuteUpdate;
    return IsStatic() ? Request::ExecuteStaticQuery : Request::ExecuteQuery;
}

ErrorNumber Statement::WriteExecuteBody(RequestCode code, ClientMessage& request) {
    if (code == Request::ExecuteUpdate)
        return IsFastInsertStatement() ? WriteFastInsertParameters(request) : PutUpdateParameters(request);
    if (!IsCall(query.stmtType)) return PutQueryParameters(request);

    const bool withResults = code != Request::ExecuteUpdateCall;
    request.PutInteger(withResults && IsStatic());
    request.PutInteger(withResults ? static_cast<int>(options.queryTimeout) : 0);
    if (code != Request::ExecuteCallWithResults) request.PutInteger(static_cast<int>(options.maxRows));
    return StoredProcedureWriteParameters(request);
}

void Statement::PutLimits(ClientMessage& request) const {
    request.PutInteger(static_cast<int>(options.queryTimeout));
    request.PutInteger(static_cast<int>(options.maxRows));
}

ErrorNumber Statement::PutQueryParameters(ClientMessage& request) {
    const ErrorNumber failure = WriteParameters(request);
    PutLimits(request);
    return failure;
}

ErrorNumber Statement::PutUpdateParameters(ClientMessage& request) {
    request.PutRaw(kEmptyItem);
    request.PutInteger(0);
    return WriteParameters(request);
}

// An error status comes with row counts when only some of the parameter sets failed.
SQLRETURN Statement::ReadFailedExecution() {
    if (currentReply->AtEnd() || query.hasResultSet) return RequestFailure(kTag);
    if (IsCall(query.stmtType)) {
        const auto status = errorCode;
        GetOutputParameters(kTag);
        errorCode = status;
    }
    SetRowsProcessed();
    return PartialSuccess(kTag);
}

// Without counts nothing is known of the sets that were sent, unless only one was.
SQLRETURN Statement::RequestFailure(const char* tag) {
    if (query.markerCount != 0) SetParameterStatus(SQL_PARAM_DIAG_UNAVAILABLE);
    if (!sent_.refusals.empty()) RecordRefusedBeside();
    return ServerFailure(tag);
}

// The sets that a fast insert left out keep their status and record beside the server's failure, which is
// the one row's when only one was sent.
void Statement::RecordRefusedBeside() {
    if (sent_.fastInsertRows == 1) {
        const auto sentSet = std::find(sent_.refused.begin(), sent_.refused.end(), false);
        sent_.failedSets.push_back(static_cast<std::size_t>(sentSet - sent_.refused.begin()));
    } else {
        diagRecords.push_back({.sqlState{},
                               .errorText = errorText,
                               .errorCode = errorCode,
                               .rowNumber = SQL_ROW_NUMBER_UNKNOWN,
                               .columnNumber = SQL_NO_COLUMN_NUMBER});
    }
    if (paramBinding.paramStatusPtr)
        for (const std::size_t set : sent_.failedSets) paramBinding.paramStatusPtr[set] = SQL_PARAM_ERROR;
    RecordFailedSets();
}

SQLRETURN Statement::PartialSuccess(const char* tag) {
    const bool onlySet = SetsSent() == 1 && !IsCall(query.stmtType);
    return sent_.paramRowFailed && !onlySet ? FinishExecution(tag) : ServerFailure(tag);
}

// Marks the statement executed and reports the gravest of its warnings. `outputs` is what reading the output
// parameters came to.
SQLRETURN Statement::FinishExecution(const char* tag, SQLRETURN outputs) {
    SetState(kPrepared | kExecuted);
    const bool refused = std::find(sent_.refused.begin(), sent_.refused.end(), true) != sent_.refused.end();
    if (refused && !sent_.paramRowFailed) errorCode = sent_.refusals.front().errorCode;
    if (refused || sent_.paramRowFailed) {
        const int cause = refused ? kConstraintViolation : errorCode;
        const SQLRETURN code = Warn(Succeeded(errorCode) ? kErrorInRow : errorCode);
        if (const std::size_t sets = SetsSent(); sets > 1) {
            RecordFailedSets();
            // An array in which no set succeeded failed, as a rowset does in which no row could be fetched.
            if (sent_.failedSets.size() == sets) return ServerFailure(tag);
        }
        VEXA_TRACE(kTraceError, tag, "Server returned success_with_info and error %d", cause);
        return code;
    }
    if (outputs != SQL_SUCCESS || !Succeeded(errorCode)) return SQL_SUCCESS_WITH_INFO;
    return sent_.valueCut ? Warn(kTruncated) : SQL_SUCCESS;
}

// Reads the row count of each parameter set.
void Statement::SetRowsProcessed() {
    const std::size_t sets = SetsSent();
    if (sets > 1 && IsFastInsertStatement()) return ReadRefusedRows();

    SQLULEN total = 0;  // unsigned, so that no count can overflow it
    for (std::size_t set = 0; set < sets; ++set) {
        const bool missing = currentReply->AtEnd();
        const long long count = currentReply->ReadLong();
        const bool failed = missing || count < kUnknownRowCount;
        if (failed) {
            sent_.paramRowFailed = true;
            sent_.failedSets.push_back(set);
        } else
            total += static_cast<SQLULEN>(count);
        if (paramBinding.paramStatusPtr)
            paramBinding.paramStatusPtr[set] = failed ? SQL_PARAM_ERROR : SQL_PARAM_SUCCESS;
    }
    result.rowsProcessed = static_cast<SQLLEN>(total);
}

// A fast insert is answered with the count of rows that failed, the reason, and their numbers.
void Statement::ReadRefusedRows() {
    ServerMessage& reply = *currentReply;
    const auto sentRows = static_cast<long long>(sent_.fastInsertRows);
    const long long failed = reply.ReadLong();
    result.rowsProcessed = sentRows - std::clamp(failed, 0LL, sentRows);
    sent_.paramRowFailed = failed != 0;
    if (failed == 0 || reply.AtEnd()) return;
    errorCode = static_cast<std::uint16_t>(reply.ReadLong());
    reply.Next();

    // The server counts the rows that it got, without those that were left out here.
    std::vector<std::size_t> setOfRow;
    for (std::size_t set = 0; set < paramBinding.paramsetSize; ++set)
        if (set >= sent_.refused.size() || !sent_.refused[set]) setOfRow.push_back(set);
    while (!reply.AtEnd()) {
        const auto row = static_cast<std::size_t>(reply.ReadLong()) - 1;
        if (row >= setOfRow.size()) continue;
        sent_.failedSets.push_back(setOfRow[row]);
        if (paramBinding.paramStatusPtr) paramBinding.paramStatusPtr[setOfRow[row]] = SQL_PARAM_ERROR;
        VEXA_TRACE(kTraceError, "Sattement", "Server reject value for row %d.",
                   static_cast<int>(setOfRow[row]));
    }
}

// Each set that failed has a record that names it, as ODBC asks of an array: a set refused here by its own
// reason, and one that the server refused by the server's error.
void Statement::RecordFailedSets() {
    std::vector<std::size_t>& sets = sent_.failedSets;
    std::sort(sets.begin(), sets.end());
    sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
    auto refusal = sent_.refusals.begin();
    for (const std::size_t set : sets) {
        if (set < sent_.refused.size() && sent_.refused[set]) {
            diagRecords.push_back(std::move(*refusal++));
            continue;
        }
        diagRecords.push_back({.sqlState{},
                               .errorText = errorText,
                               .errorCode = errorCode,
                               .rowNumber = static_cast<int>(set + 1),
                               .columnNumber = SQL_NO_COLUMN_NUMBER});
    }
}

SQLRETURN Statement::ChangeOutcome(SQLRETURN code) const {
    if (code != SQL_SUCCESS || query.hasResultSet || result.rowsProcessed != 0 || IsCall(query.stmtType))
        return code;
    if (ownerConnection->ownerEnvironment->odbcVersion != SQL_OV_ODBC3) return code;
    const TokenList tokens = Tokenize(query.sqlText, ownerConnection->server.quotedIdentifiers);
    const auto first = std::find_if(tokens.begin(), tokens.end(),
                                    [](const CToken& token) { return token.kind != TOKEN::Comment; });
    if (first == tokens.end() || !first->IsAnyOf({L"UPDATE", L"DELETE"})) return code;
    // A positioned change names the row that it changes.
    const auto positioned =
        std::adjacent_find(tokens.begin(), tokens.end(),
                           [](const CToken& a, const CToken& b) { return a.Is(L"CURRENT") && b.Is(L"OF"); });
    return positioned == tokens.end() ? SQL_NO_DATA : code;
}

SQLLEN Statement::RowCount() const {
    const bool unknown = result.rowsProcessed == 0 && query.hasResultSet && !result.rowsCounted;
    return unknown ? kUnknownRowCount : result.rowsProcessed;
}

}  // namespace Vantorell
