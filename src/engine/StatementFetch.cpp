// The blocks of a result set and the walk from row to row. While the application reads one block, the next
// has already been asked for; whoever needs the link before it is wanted takes it into the spare buffer.
#include <utility>

#include "engine/Statement.h"

namespace Vantorell {

// ---- Read-ahead. These expect connMutex to be held.

void Statement::RequestFetch(std::uint32_t messageId) {
    const RequestCode callCode = query.furtherResultSet ? Request::FetchFurtherResult : Request::FetchCall;
    VEXA_TRACE(kTraceDetail, "ReadAhead", "Request fetch for statement %lx", Address(this));
    ownerConnection->Exchange({IsCall(query.stmtType) ? callCode : Request::Fetch, messageId,
                               cursor_.serverCursor, nullptr, nullptr, "FetchMoreData"});
    ExpectBlock(messageId);  // a failure to send shows when the block is wanted
}

// Notes that the server owes this statement a block of rows.
void Statement::ExpectBlock(std::uint32_t messageId) {
    ownerConnection->CheckReadAhead();
    ownerConnection->readAheadOwner = this;
    readAhead_.fetchOutstanding = true;
    readAhead_.fetchMessageId = messageId;
    readAhead_.fetchCursor = cursor_.serverCursor;
}

short Statement::ReceiveOutstanding(ServerMessage& reply, bool append) {
    readAhead_.fetchOutstanding = false;
    if (ownerConnection->readAheadOwner == this) ownerConnection->readAheadOwner = nullptr;
    return ownerConnection->Receive({{}, readAhead_.fetchMessageId, readAhead_.fetchCursor, &reply}, append);
}

void Statement::readOOBFetch() {
    if (!readAhead_.fetchOutstanding) return;
    VEXA_TRACE(kTraceDetail, "ReadAhead", "Read into temp buffer %lx statement %lx",
               Address(readAhead_.spareReply.get()), Address(this));
    readAhead_.spareFilled = true;
    readAhead_.spareStatus = kOutOfMemory;  // stays if the reception raises
    readAhead_.spareStatus = ReceiveOutstanding(*readAhead_.spareReply, false);
    if (!Succeeded(readAhead_.spareStatus))
        VEXA_TRACE(kTraceError, "ExecuteDirect", "Server returned error %d", readAhead_.spareStatus);
}

void Statement::ReadAheadCleanup() {
    readOOBFetch();
    readAhead_.spareFilled = false;
}

void Statement::UseInputOwerflow() {
    VEXA_TRACE(kTraceDetail, "ReadAhead", "Substitute temp buffer %lx, statement %lx",
               Address(readAhead_.spareReply.get()), Address(this));
    std::swap(currentReply, readAhead_.spareReply);
}

// Whether the block that is wanted has already been taken off the wire. If so, it is made current.
bool Statement::CheckActiveFetchStatement(bool append) {
    if (!std::exchange(readAhead_.spareFilled, false)) return false;
    if (append)
        currentReply->AppendContinuationBlock(readAhead_.spareReply->Body());
    else
        UseInputOwerflow();
    return true;
}

// Makes the expected block current and returns its status. With `append`, a row's first part stays before it.
short Statement::ReceiveBlock(bool append) {
    rows_.failure = kOutOfMemory;  // stays if the reception raises
    const short status = CheckActiveFetchStatement(append) ? readAhead_.spareStatus
                                                           : ReceiveOutstanding(*currentReply, append);
    rows_.failure = Succeeded(status) ? kOk : NoteStatus(status);
    if (rows_.failure != kOk) currentReply->SetBody({});  // what comes with an error is no row
    NoteBlock(status);
    return status;
}

// No other statement may use the query while the server has a cursor open on it.
void Statement::NoteBlock(short status) {
    if (status == ReplyStatus::NoMoreData) rows_.lastBlockReceived = true;
    const bool outlastsRows = Succeeded(status) && (query.furtherResultSet || IsStatic());
    if (query.hasResultSet && (status == ReplyStatus::Success || outlastsRows))
        ownerConnection->MarkAsBeingExecuted(cursor_.serverCursor, this);
    else
        ownerConnection->MarkAsNotBeingExecuted(cursor_.serverCursor, this);
}

// For the executions that are answered twice: with a description, then with rows.
SQLRETURN Statement::ReceiveFirstRows(const char* tag) {
    return Succeeded(ReceiveBlock(false)) ? SQL_SUCCESS : ServerFailure(tag);
}

// ---- Rows.

// The rows begin where the cursor of currentReply stands.
void Statement::OpenResult() {
    currentReply->SaveCurrentRowPosition();
    result.currentColumn = IsStatic() ? 1 : result.columnCount + 1;
    if (!IsStatic() && rows_.lastBlockReceived && currentReply->AtEnd()) SetState(kEndOfData);
}

SQLRETURN Statement::FetchMoreData(bool append) {
    const auto lock = LockConnection("FetchMoreData");
    if (!CheckConnected()) return SQL_ERROR;
    if (rows_.link != ownerConnection->linkCount) return Fail(kLinkFailure);
    if (rows_.failure != kOk) return Fail(rows_.failure);

    if (!readAhead_.fetchOutstanding) {
        const std::uint32_t messageId = ownerConnection->NextMessageId();
        if (!readAhead_.spareFilled) RequestFetch(messageId);
    }
    if (!Succeeded(ReceiveBlock(append))) return ServerFailure("FetchMoreData");
    if (!rows_.lastBlockReceived) RequestFetch(ownerConnection->NextMessageId());
    if (result.unicodeColumns) currentReply->SetUnicodeColumnType(result.columnCount, *result.unicodeColumns);
    return SQL_SUCCESS;
}

SQLRETURN Statement::ReadRemainingBlocks() {
    while (!rows_.lastBlockReceived)
        if (FetchMoreData(true) != SQL_SUCCESS) return SQL_ERROR;
    return SQL_SUCCESS;
}

void Statement::CreateRowIndex() {
    if (IsStatic() || !IsFastSelectStatement()) {
        rows_.rowIndex.emplace(result.columnCount);
        return;
    }
    std::vector<std::size_t> slots(result.columnCount);
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = columnList[i].itemPosition;
    rows_.rowIndex.emplace(slots, fast_.maxRowCount);
}

// Finds the items of the next row, fetching blocks until it is whole.
SQLRETURN Statement::IndexNextRow() {
    rows_.onRow = false;
    if (!rows_.rowIndex) CreateRowIndex();
    RsRow& index = *rows_.rowIndex;
    while (!index.indexRow(currentReply->UnreadRows().data(), currentReply->listEnd)) {
        if (!rows_.lastBlockReceived) {
            if (FetchMoreData(index.partialRow) != SQL_SUCCESS) return SQL_ERROR;
        } else if (index.partialRow) {
            throw MalformedData("The result set ends inside a row");
        } else {
            return SQL_NO_DATA;
        }
    }
    currentReply->SaveCurrentRowPosition(index.pListEnd());
    rows_.onRow = true;
    result.currentColumn = 1;
    lastGetDataColumn = 0;
    return SQL_SUCCESS;
}

SQLRETURN Statement::Fetch() {
    SQLRETURN outcome = Is(kEndOfData) ? SQL_NO_DATA : IndexNextRow();
    const SQLULEN maxRows = options.maxRows.load(std::memory_order_relaxed);
    if (outcome == SQL_SUCCESS && maxRows != 0 && rows_.rowsPassed >= maxRows) outcome = SQL_NO_DATA;
    if (outcome == SQL_NO_DATA) {
        rows_.onRow = false;
        SetState(kEndOfData);
    }
    return outcome;
}

void Statement::ResetRow() {
    currentReply->ResetRow();
    result.currentColumn = 1;
    lastGetDataColumn = 0;
    streamId = kNoStream;
}

}  // namespace Vantorell
