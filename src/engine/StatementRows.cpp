// Moving fetched rows into the application's bound buffers.
#include <algorithm>

#include "conv/DumpData.h"
#include "engine/Statement.h"

namespace Vantorell {
namespace {

// These spoil one value; in a rowset the other values of the row are still delivered.
bool IsValueError(ErrorNumber code) {
    return code == kOutOfRange || code == kInvalidValue || code == kInvalidDatetime;
}

// Adds one row's outcome to the rowset's, which is success or failure only if that of every row is.
void ProcessFetchRC(SQLRETURN rowOutcome, SQLUSMALLINT* rowStatus, SQLULEN row, SQLRETURN& outcome) {
    SQLUSMALLINT status = SQL_ROW_SUCCESS;
    if (rowOutcome == SQL_SUCCESS_WITH_INFO) {
        status = SQL_ROW_SUCCESS_WITH_INFO;
        VEXA_TRACE(kTraceDetail, "ProcessRow", "ReturnCode SQL_SUCCESS_WITH_INFO (%d) on row %d", rowOutcome,
                   static_cast<int>(row + 1));
    } else if (rowOutcome == SQL_ERROR) {
        status = SQL_ROW_ERROR;
        VEXA_TRACE(kTraceError, "ProcessRow", "ReturnCode SQL_ERROR (%d) on row %d", rowOutcome,
                   static_cast<int>(row + 1));
    }
    if (rowStatus) rowStatus[row] = status;
    outcome = row == 0 || rowOutcome == outcome ? rowOutcome : SQL_SUCCESS_WITH_INFO;
}

}  // namespace

bool Statement::CheckOpenResult() {
    // Without a description, as for a query prepared in another dialect, rows cannot be told apart.
    if (query.hasResultSet && Is(kExecuted) && (result.columnCount != 0 || Is(kEndOfData))) {
        if (rows_.link == ownerConnection->linkCount) return true;
        Fail(kLinkFailure);  // the result ended with the link that it came on
        return false;
    }
    Fail(kInvalidCursorState);
    return false;
}

Rowset Statement::InitExtendedFetch(SQLULEN size) {
    rows_.rowsetSize = size;
    const SQLLEN* offset = rowBinding.rowBindOffsetPtr;
    Rowset rowset{size, options.rowBindSize, offset ? static_cast<SQLULEN>(*offset) : 0, {}};
    rowset.columns = PlanBoundColumns(rowset);
    return rowset;
}

// The bound columns of the result, with what every row of `rowset` needs to know of them.
std::span<const BoundColumn> Statement::PlanBoundColumns(const Rowset& rowset) {
    fetchColumns_.clear();
    const std::size_t count = std::min(result.columnCount, boundColumnCount);
    for (std::size_t number = 1; number <= count; ++number) {
        const Column& column = columnList[number - 1];
        if (!column.Has(kBound)) continue;
        const auto elementSize = static_cast<SQLULEN>(std::max<SQLLEN>(column.bufferLength, 0));
        fetchColumns_.push_back({&column, number, rowset.Stride(elementSize), ArrivesAsStream(column),
                                 ServerMessage::DeliveryFor(column.cType)});
    }
    return fetchColumns_;
}

SQLRETURN Statement::FetchRow() {
    constexpr const char* kTag = "SQLFetch";
    if (!CheckOpenResult()) {
        VEXA_TRACE(kTraceError, kTag, "Invalid cursor state");
        return SQL_ERROR;
    }
    const Rowset rowset = InitExtendedFetch(1);
    SQLULEN rowCount = 0;
    const SQLRETURN outcome =
        IsStatic() ? StaticCursorFetch(SQL_FETCH_NEXT, 1, rowset, rowCount, rowBinding.rowStatusPtr)
                   : FetchForward(rowset, rowCount, rowBinding.rowStatusPtr);
    if (rowBinding.rowsFetchedPtr) *rowBinding.rowsFetchedPtr = rowCount;

    if (Tracing() && !IsStatic()) [[unlikely]] {
        if (SQL_SUCCEEDED(outcome)) DumpColumns(rowset);
        if (outcome == SQL_ERROR)
            VEXA_TRACE(kTraceError, kTag, "%s returned %d", rowCount == 0 ? "Fetch" : "ProcessRow(false)",
                       outcome);
    }
    return outcome;
}

SQLRETURN Statement::FetchRowset(SQLUSMALLINT orientation, SQLLEN offset, SQLULEN& rowCount,
                                 SQLUSMALLINT* rowStatus) {
    constexpr const char* kTag = "SQLExtendedFetch";
    const Rowset rowset = InitExtendedFetch(options.rowsetSize);
    SQLRETURN outcome = SQL_ERROR;
    rowCount = 0;
    if (!CheckOpenResult()) {
        VEXA_TRACE(kTraceError, kTag, "Invalid statement type %d", static_cast<int>(query.stmtType));
    } else if (rowset.size == 0) {
        Fail(kInvalidLength);
    } else if (IsStatic()) {
        outcome = StaticCursorFetch(orientation, offset, rowset, rowCount, rowStatus);
    } else if (orientation != SQL_FETCH_NEXT) {
        Fail(kFetchTypeOutOfRange, kTag, "Fetch type out of range");
    } else {
        outcome = FetchForward(rowset, rowCount, rowStatus);
        if (outcome == SQL_NO_DATA || (outcome == SQL_ERROR && !rows_.onRow))
            VEXA_TRACE(kTraceError, kTag, "Fetch returned %d", outcome);
    }
    if (rowStatus) std::fill(rowStatus + rowCount, rowStatus + rowset.size, SQL_ROW_NOROW);
    return outcome;
}

SQLRETURN Statement::FetchForward(const Rowset& rowset, SQLULEN& rowCount, SQLUSMALLINT* rowStatus) {
    const SQLULEN first = rows_.rowsPassed + 1;
    rows_.rowNumber = 0;
    SQLRETURN outcome = SQL_NO_DATA;
    for (; rowCount < rowset.size; ++rowCount) {
        const SQLRETURN fetched = Fetch();
        if (fetched == SQL_NO_DATA) break;
        if (fetched == SQL_ERROR) return fetched;
        rows_.rowNumber = first;
        DeliverRow(rowset, rowCount, rowStatus, outcome);
    }
    return outcome;
}

void Statement::DeliverRow(const Rowset& rowset, SQLULEN row, SQLUSMALLINT* rowStatus, SQLRETURN& outcome) {
    ++rows_.rowsPassed;
    ProcessFetchRC(ProcessRow(rowset, row), rowStatus, row, outcome);
}

// Converts the bound columns of the current row into element `row` of their arrays.
SQLRETURN Statement::ProcessRow(const Rowset& rowset, SQLULEN row) {
    SQLRETURN outcome = SQL_SUCCESS;
    const SQLULEN indicatorStride = rowset.Stride(sizeof(SQLLEN));
    for (const BoundColumn& bound : rowset.columns) {
        const Column& column = *bound.column;
        SeekColumn(bound.number);

        void* data = rowset.Element(column.dataPtr, bound.stride, row);
        long length = 0;
        const ErrorNumber code =
            bound.stream ? ReadBoundStream(column, {column.cType, data, column.bufferLength}, length)
                         : currentReply->GetDescriptorValue(bound.delivery, column.cType, data, column,
                                                            column.bufferLength, length);
        if (column.indicatorPtr && (code == kOk || code == kTruncated))
            Store(rowset.Element(column.indicatorPtr, indicatorStride, row), length);
        if (code != kOk) [[unlikely]] {
            result.currentColumn = bound.number;
            const SQLRETURN failure = RecordValueFailure(code, bound.number, row);
            if (failure == SQL_ERROR && outcome != SQL_ERROR) PutRowErrorFirst(row);
            if (failure == SQL_ERROR && !IsValueError(errorCode)) return failure;
            if (outcome != SQL_ERROR) outcome = failure;
        }
    }
    result.currentColumn = std::min(result.columnCount, boundColumnCount) + 1;
    ++result.rowsProcessed;
    return outcome;
}

// The record names the row by its place in the rowset, where the application looks for it. A value that was
// only cut leaves the row fetched with a warning; any other failure is the row's error, since its buffer does
// not hold the value.
SQLRETURN Statement::RecordValueFailure(ErrorNumber code, std::size_t number, SQLULEN row) {
    VEXA_TRACE(kTraceDetail, "ProcessRow", "Get* for column %u returned Native Error %d",
               static_cast<unsigned>(number), code);
    if (code == kTruncated && !IsVariableLength(columnList[number - 1].cType)) code = kFractionTruncated;
    errorCode = code = UndeliveredReason(code, kGeneralError);

    const bool truncation = code == kTruncated || code == kFractionTruncated;
    // ODBC 2 announces each such record with one of its own.
    if (truncation && result.fetchComplete) diagRecords.push_back({{}, {}, kErrorInRow, -1, -1});
    diagRecords.push_back(
        {{}, std::exchange(errorText, {}), errorCode, static_cast<int>(row + 1), static_cast<int>(number)});
    return truncation ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
}

// ODBC lists the first error of a row before the row's warnings, each of which ODBC 2 announces with a
// record of no row.
void Statement::PutRowErrorFirst(SQLULEN row) {
    const auto ofRow = [&](const ErrorState& record) {
        return record.rowNumber == static_cast<int>(row + 1);
    };
    auto first = diagRecords.end() - 1;
    while (first != diagRecords.begin() &&
           (ofRow(first[-1]) || (first[-1].errorCode == kErrorInRow && ofRow(*first))))
        --first;
    std::rotate(first, diagRecords.end() - 1, diagRecords.end());
}

// Shows every bound column. The buffer's length bounds the read, so a text buffer of no length shows no
// text: a width to fall back on would only take the read past its end.
void Statement::DumpColumns(const Rowset& rowset) const {
    for (std::size_t i = 0; i < std::min(result.columnCount, boundColumnCount); ++i) {
        const Column& column = columnList[i];
        if (!column.Has(kBound)) continue;
        dump_data(rowset.Element(column.dataPtr, 0, 0), column.cType, column.descriptorName.c_str(),
                  column.bufferLength, column.SqlType(), column.bufferLength);
    }
}

}  // namespace Vantorell
