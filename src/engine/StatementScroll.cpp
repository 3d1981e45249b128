// Static cursors: the server keeps the whole result, and answers with the rowset that begins at a given row.
#include <algorithm>
#include <climits>

#include "engine/Statement.h"

namespace Vantorell {
namespace {

constexpr const char* kTag = "StaticCursorFetch";

// Asks for the last rowset in place of a row number.
constexpr SQLLEN kLastRowset = 0;

// Keeps sums of row numbers and offsets from overflowing.
SQLLEN Bounded(SQLLEN number) {
    return std::clamp(number, LONG_MIN / 4, LONG_MAX / 4);
}

}  // namespace

SQLRETURN Statement::StaticCursorFetch(SQLUSMALLINT orientation, SQLLEN offset, const Rowset& rowset,
                                       SQLULEN& rowCount, SQLUSMALLINT* rowStatus) {
    rows_.onRow = false;
    rows_.rowNumber = 0;
    const bool priorFromEnd = orientation == SQL_FETCH_PRIOR && Is(kEndOfData);
    SQLLEN row = 0;
    SQLRETURN outcome = ChooseStaticRow(orientation, Bounded(offset), static_cast<SQLLEN>(rowset.size), row);
    if (!SQL_SUCCEEDED(outcome)) return outcome;
    bool beforeFirstRowset = outcome == SQL_SUCCESS_WITH_INFO;

    SQLLEN position = 0;
    SQLLEN count = 0;
    if (RequestStaticRows(row, rowset.size, position, count) != SQL_SUCCESS) return SQL_ERROR;
    if (static_cast<SQLULEN>(count) > rowset.size)
        throw MalformedData("The server sent more rows than were asked for");
    if (count == 0 && !rows_.lastBlockReceived)
        throw MalformedData("The server sent no rows, and not their end");
    // After the end PRIOR gives the last rowset, which for a result shorter than a rowset begins at row 1 in
    // place of a row before it.
    if (priorFromEnd && position == 1 && static_cast<SQLULEN>(count) < rowset.size) beforeFirstRowset = true;

    rows_.staticCursorRow = position;
    rows_.staticRowsetSize = rowset.size;
    SetState(kEndOfData, count == 0);
    currentReply->SaveCurrentRowPosition();
    for (outcome = SQL_NO_DATA; rowCount < static_cast<SQLULEN>(count); ++rowCount) {
        const SQLRETURN indexed = IndexNextRow();
        if (indexed == SQL_NO_DATA) throw MalformedData("The server sent fewer rows than it announced");
        if (indexed == SQL_ERROR) return indexed;
        rows_.rowNumber = static_cast<SQLULEN>(position);
        DeliverRow(rowset, rowCount, rowStatus, outcome);
    }
    if (beforeFirstRowset && count != 0 && outcome != SQL_ERROR) outcome = WarnBeforeFirstRowset();
    return outcome;
}

// Turns an orientation into the number of the first row to ask for. SQL_NO_DATA when there is no such row,
// SQL_SUCCESS_WITH_INFO for the first rowset in place of one that would begin at most a rowset before it.
// After the end no row was delivered, so the position that the server wrote then counts for nothing. NEXT
// moves on by the rowset that the cursor stands on, which is not the new one when the application has
// changed the rowset size since.
SQLRETURN Statement::ChooseStaticRow(SQLUSMALLINT orientation, SQLLEN offset, SQLLEN size, SQLLEN& row) {
    const SQLLEN current = rows_.staticCursorRow;
    const bool afterEnd = Is(kEndOfData);
    switch (orientation) {
        case SQL_FETCH_NEXT:
            row = current == 0 ? 1 : current + static_cast<SQLLEN>(rows_.staticRowsetSize);
            return afterEnd ? SQL_NO_DATA : SQL_SUCCESS;
        case SQL_FETCH_FIRST: row = 1; return SQL_SUCCESS;
        case SQL_FETCH_LAST: row = kLastRowset; return SQL_SUCCESS;
        case SQL_FETCH_PRIOR:
            if (afterEnd) {
                row = kLastRowset;
                return SQL_SUCCESS;
            }
            if (current < 2) return BeforeStart();
            row = current > size ? current - size : 1;
            return current > size ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
        case SQL_FETCH_RELATIVE:
            if (afterEnd) return offset < 0 ? ChooseAbsoluteRow(offset, size, row) : SQL_NO_DATA;
            row = current + offset;
            if (row >= 1) return SQL_SUCCESS;
            return current > 1 ? FirstRowsetOrBeforeStart(offset, size, row) : BeforeStart();
        case SQL_FETCH_ABSOLUTE: return ChooseAbsoluteRow(offset, size, row);
        default: row = offset; return SQL_SUCCESS;
    }
}

SQLRETURN Statement::ChooseAbsoluteRow(SQLLEN offset, SQLLEN size, SQLLEN& row) {
    row = offset;
    if (offset == 0) return BeforeStart();
    if (offset < 0) {
        // A last rowset of no rows tells the number of the last row.
        SQLLEN lastRow = 0;
        SQLLEN count = 0;
        if (RequestStaticRows(kLastRowset, 0, lastRow, count) != SQL_SUCCESS) return SQL_ERROR;
        row = lastRow + offset + 1;
    }
    return row < 1 ? FirstRowsetOrBeforeStart(offset, size, row) : SQL_SUCCESS;
}

// For a move by `offset` that would begin the rowset before the first row.
SQLRETURN Statement::FirstRowsetOrBeforeStart(SQLLEN offset, SQLLEN size, SQLLEN& row) {
    if (-offset > size) return BeforeStart();
    row = 1;
    return SQL_SUCCESS_WITH_INFO;
}

// The statement's own record is read only while its rows have none, so beside theirs the warning is one of
// them: the first, since ODBC lists a record of no row before those of the rows.
SQLRETURN Statement::WarnBeforeFirstRowset() {
    if (diagRecords.empty()) return Warn(kBeforeFirstRowset);
    diagRecords.insert(diagRecords.begin(),
                       {{}, {}, kBeforeFirstRowset, SQL_NO_ROW_NUMBER, SQL_NO_COLUMN_NUMBER});
    return SQL_SUCCESS_WITH_INFO;
}

// A move that lands before the first row leaves the cursor there, so that NEXT begins again at row 1.
SQLRETURN Statement::BeforeStart() {
    rows_.staticCursorRow = 0;
    SetState(kEndOfData, false);
    return SQL_NO_DATA;
}

SQLRETURN Statement::RequestStaticRows(SQLLEN row, SQLULEN size, SQLLEN& position, SQLLEN& count) {
    const auto lock = LockConnection(kTag);
    if (!CheckConnected()) return SQL_ERROR;
    ReadAheadCleanup();  // a block that was asked for on behalf of the rowset before
    const short status =
        Exchange(Request::FetchStatic, currentReply.get(), kTag, [&](ClientMessage& request) {
            request.PutInteger(row);
            request.PutInteger(static_cast<long long>(size));
        });
    if (!Succeeded(status)) return ServerFailure(kTag);
    rows_.lastBlockReceived = status == ReplyStatus::NoMoreData;
    rows_.failure = kOk;
    position = Bounded(currentReply->ReadLong());
    count = currentReply->ReadLong();
    return SQL_SUCCESS;
}

}  // namespace Vantorell
