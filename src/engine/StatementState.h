// The fields of a statement, grouped by concern.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "codec/RsRow.h"
#include "conv/SqlTypes.h"
#include "engine/ODBCContext.h"
#include "engine/RowTemplate.h"
#include "engine/sql/StatementType.h"
#include "runtime/Trace.h"
#include "wire/ServerMessage.h"

namespace Vantorell {

// With a bind offset, the address that was bound need not point at anything.
inline void* Offset(void* base, SQLULEN bytes) {
    return reinterpret_cast<void*>(Address(base) + bytes);
}

// Atomic, because a connection sets these on its statements without taking their locks.
struct StatementOptions {
    std::atomic<SQLULEN> queryTimeout = 0;
    std::atomic<SQLULEN> maxRows = 0;
    std::atomic<SQLULEN> rowsetSize = 1;
    std::atomic<SQLULEN> rowBindSize = SQL_BIND_BY_COLUMN;
    std::atomic<unsigned> cursorType = SQL_CURSOR_FORWARD_ONLY;  // or SQL_CURSOR_STATIC
    std::atomic<bool> readOnly = true;          // no cursor of the driver updates or locks rows
    std::atomic<bool> rowsetSizeGiven = false;  // from then on the statement counts as prepared
};

// Where the application wants to learn about a rowset.
struct RowBinding {
    SQLLEN* rowBindOffsetPtr = nullptr;
    SQLULEN* rowsFetchedPtr = nullptr;
    SQLUSMALLINT* rowStatusPtr = nullptr;
};

struct ParameterBinding {
    std::uint16_t paramsetSize = 1;
    SQLULEN paramBindType = SQL_PARAM_BIND_BY_COLUMN;
    SQLLEN* paramBindOffsetPtr = nullptr;
    SQLUSMALLINT* paramStatusPtr = nullptr;
    SQLULEN* paramsProcessedPtr = nullptr;
};

// The statement text and what is known about it.
struct Query {
    STMT_TYPE stmtType = STMT_TYPE::None;
    std::wstring sqlText;  // as sent
    std::string paramInfo;
    std::size_t markerCount = 0;  // the parameters of sqlText, those made from literals included
    bool inDialect = false;       // sqlText is the application's own, in one of the server's other dialects
    bool namedParameters = false;
    bool hasResultSet = false;
    bool hasReturnValue = false;
    bool executedStatic = false;    // the latest execution asked for a static cursor
    bool catalog = false;           // the result of a catalog request, which is only ever read forward
    bool furtherResultSet = false;  // results come one after the other, through MoreResults
    unsigned executeCount = 0;      // since the text was prepared
};

struct Result {
    std::size_t columnCount = 0;
    SQLLEN rowsProcessed = 0;  // rows fetched so far, or rows that the execution changed
    bool rowsCounted = false;  // rowsProcessed is the server's count for this result, even when 0
    std::size_t currentColumn = 0;
    bool fetchComplete = true;  // false within SQLFetch and SQLFetchScroll, which report rows the ODBC 3 way
    std::optional<TypeColumns> unicodeColumns;  // catalog rows are to say SQL_WVARCHAR for SQL_VARCHAR
};

// The number under which the server knows the statement's query.
struct ServerCursor {
    std::uint32_t serverCursor = 0;
    bool held = false;  // false once the number may have gone to another query
    unsigned link = 0;  // the connection's linkCount when it was taken
    bool forceDrop = false;
};

// Fast select and fast insert move rows in the server's storage layout, a value to a slot.
struct FastRows {
    unsigned statementFeatureOption = 0;
    std::size_t maxRowCount = 0;  // the slots of a row
    std::size_t fastInsertLeadingSlots = 0;
    RowTemplate rowTemplate;
};

// What became of the parameter sets of one request.
struct SentParameters {
    std::uint32_t messageId = 0;
    std::size_t fastInsertRows = 0;  // the sets that were sent
    std::vector<bool> refused;       // the sets that a fast insert left out; empty for any other request
    bool valueCut = false;
    bool paramRowFailed = false;          // the server refused some
    std::vector<std::size_t> failedSets;  // from 0: those refused here or by the server
    // The ids of the streams that carry long values, by parameter and set.
    std::map<std::pair<const Parameter*, std::size_t>, std::string> streamIds;
    // The set whose value could not be written, so that none was sent.
    std::optional<std::size_t> stoppedAt;
    // The records of the sets that a fast insert left out, in their order.
    std::vector<ErrorState> refusals;
};

struct PutDataState {
    std::size_t putDataIndex = 0;  // from 1: the parameter that is being supplied
    std::string incompleteTail;    // the first bytes of a character that the next piece completes
};

// The block of rows that has been asked for ahead of need. Guarded by connMutex, since whoever needs the link
// next takes it off the wire.
struct ReadAhead {
    std::unique_ptr<ServerMessage> spareReply;
    bool fetchOutstanding = false;
    std::uint32_t fetchMessageId = 0;
    std::uint32_t fetchCursor = 0;
    bool spareFilled = false;
    short spareStatus = 0;
};

// The place in the open result set.
struct RowCursor {
    std::optional<RsRow> rowIndex;
    bool onRow = false;  // rowIndex points into currentReply
    bool lastBlockReceived = false;
    ErrorNumber failure = kOk;  // a block was lost, so every later fetch fails too
    SQLULEN rowsPassed = 0;     // unlike rowsProcessed, counts the rows that failed to convert
    SQLULEN rowNumber = 0;      // of the rowset's first row in the whole result; 0 for none
    SQLULEN rowsetSize = 1;     // of the fetch that the cursor stands on
    SQLLEN staticCursorRow = 0;
    SQLULEN staticRowsetSize = 0;  // of the rowset that begins at staticCursorRow
    bool resultsDropped = false;   // the cursor was closed, and the results still to come with it
    unsigned link = 0;             // the connection's linkCount at the execution
};

// A bound column as one fetch sees it. Its bindings cannot change while the fetch runs, so what they decide
// is worked out once for the fetch rather than again for each row.
struct BoundColumn {
    const Column* column;
    std::size_t number;                // from 1
    SQLULEN stride;                    // from one row's element of the data array to the next
    bool stream;                       // the value is read as a stream
    ServerMessage::Delivery delivery;  // for its C type
};

// Where the rows of one fetch go.
struct Rowset {
    SQLULEN size;
    SQLULEN rowBindSize;
    SQLULEN offset;
    std::span<const BoundColumn> columns;  // those of the result, in their order

    // From one row's element of an array to the next, for elements of `elementSize` bytes.
    SQLULEN Stride(SQLULEN elementSize) const {
        return rowBindSize != SQL_BIND_BY_COLUMN ? rowBindSize : elementSize;
    }
    // Where row `row` has its element of the array at `base`.
    void* Element(void* base, SQLULEN stride, SQLULEN row) const {
        return Offset(base, offset + row * stride);
    }
};

}  // namespace Vantorell
