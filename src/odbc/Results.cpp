// Fetching rows and reading their values.
#include "odbc/Entry.h"

using namespace Vantorell;

namespace {

// While one lives, the engine reports the failures of a row the ODBC 3 way.
class Odbc3Fetch {
public:
    // The flag is down for the life of the object and up otherwise. The destructor sets it to true
    // without recalling an earlier value, so these objects must not be nested on one statement.
    explicit Odbc3Fetch(Statement& statement) : result_(statement.result) { result_.fetchComplete = false; }
    // A copy would raise the flag when the first of the two is destroyed, while the other still
    // needs it down.
    Odbc3Fetch(const Odbc3Fetch&) = delete;
    ~Odbc3Fetch() { result_.fetchComplete = true; }

private:
    Result& result_;
};

// A rowset whose count and status go where the statement's attributes say.
SQLRETURN FetchBoundRowset(Statement& statement, SQLUSMALLINT orientation, SQLLEN offset) {
    // The statement's own address serves as the handle, so the fetch goes through the public entry
    // point and is traced like a call from the application.
    const RowBinding& binding = statement.rowBinding;
    return SQLExtendedFetch(&statement, orientation, offset, binding.rowsFetchedPtr, binding.rowStatusPtr);
}

}  // namespace

extern "C" {

SQLRETURN SQLBindCol(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER data, SQLLEN size,
                     SQLLEN* indicator) {
    const auto onEntry = VEXA_ON_ENTRY("hstmt = %#.8lx icol = %u fCType = %d cbValueMax = %ld",
                                       Address(handle), number, cType, size);
    return Enter<Statement>(handle, "SQLBindCol", onEntry, [&](Statement& statement) -> SQLRETURN {
        // The size matters only for a buffer of variable-length data. A size of -1 is refused for
        // SQL_C_CHAR with a buffer, but accepted for SQL_C_LONG, or with a null buffer, which in
        // ODBC removes the binding.
        if (data && size < 0 && IsVariableLength(cType)) return statement.Fail(kInvalidLength);
        statement.BindColumn(number, cType, data, size, indicator);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLFetch(SQLHSTMT handle) {
    const auto fetch = [](Statement& statement) {
        // Must stay a named object: it has to live until the fetch in the return statement has
        // finished.
        const Odbc3Fetch odbc3(statement);
        // A rowset of 10 goes through the extended fetch, which also fills the row count and
        // status; a rowset of 1 takes the direct path for a single row.
        if (statement.options.rowsetSize > 1) return FetchBoundRowset(statement, SQL_FETCH_NEXT, 0);
        return statement.FetchRow();
    };
    return Enter<Statement>(handle, "SQLFetch", fetch,
                            VEXA_ON_RETURN("Rows processed = %lu returning %d",
                                           static_cast<Statement*>(handle)->result.rowsProcessed, code));
}

SQLRETURN SQLExtendedFetch(SQLHSTMT handle, SQLUSMALLINT orientation, SQLLEN offset, SQLULEN* rowCount,
                           SQLUSMALLINT* rowStatus) {
    // Kept outside the lambda for the return trace, which prints it even when the fetch fails.
    SQLULEN rows = 0;
    const auto fetch = [&](Statement& statement) {
        // No Odbc3Fetch is made here, so a direct call reports failures the ODBC 2 way. When
        // SQLFetch or SQLFetchScroll is the caller, theirs is still alive and the ODBC 3 way
        // applies.
        const SQLRETURN code = statement.FetchRowset(orientation, offset, rows, rowStatus);
        Output(rowCount, rows);
        return code;
    };
    return Enter<Statement>(
        handle, "SQLExtendedFetch",
        VEXA_ON_ENTRY("hstmt = %#.8lx fFetchType = %u irow = %ld", Address(handle), orientation, offset),
        fetch, VEXA_ON_RETURN("Rows processed = %lu returning %d", rows, code));
}

SQLRETURN SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
    const auto onEntry = VEXA_ON_ENTRY("hstmt = %#.8lx, Fetch Orientation=%d, Fetch Offset=%ld",
                                       Address(handle), orientation, offset);
    return Enter<Statement>(handle, "SQLFetchScroll", onEntry, [&](Statement& statement) {
        const Odbc3Fetch odbc3(statement);
        // Goes through the rowset path even for a single row, unlike SQLFetch, because only that
        // path takes an orientation and an offset.
        return FetchBoundRowset(statement, orientation, offset);
    });
}

SQLRETURN SQLGetData(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType, SQLPOINTER buffer, SQLLEN size,
                     SQLLEN* indicator) {
    const auto get = [&](Statement& statement) {
        const Result& result = statement.result;
        // Checked before the column number, since columnCount means something only once there is
        // an executed result set.
        if (!statement.query.hasResultSet || !statement.Is(kExecuted)) [[unlikely]]
            return statement.Fail(kInvalidCursorState, "SQLGetData", "Invalid cursor state");
        // Columns count from 1. Column 0 is ODBC's bookmark column, which is refused because
        // bookmarks are always off.
        if (number == 0 || number > result.columnCount) [[unlikely]] {
            VEXA_TRACE(kTraceError, "SQLGetData", "Column out of range (# cols. = %zu last col. read = %zu)",
                       result.columnCount, result.currentColumn);
            return statement.Fail(kInvalidColumnNumber);
        }
        return statement.GetData(number, cType, buffer, size, indicator);
    };
    return Enter<Statement>(
        handle, "SQLGetData",
        VEXA_ON_ENTRY("hstmt = %#.8lx col = %u fCType = %d cbValueMax = %ld", Address(handle), number, cType,
                      size),
        get, VEXA_ON_RETURN("Returning %d, %ld", code, indicator ? Load<SQLLEN>(indicator) : 0));
}

SQLRETURN SQLCloseCursor(SQLHSTMT handle) {
    // Takes the same path as SQLFreeStmt with SQL_CLOSE, which enters the statement. The
    // statement, its bindings and its parameters are kept.
    return Delegate("SQLCloseCursor", HandleOnly<Statement>(handle),
                    [&] { return SQLFreeStmt(handle, SQL_CLOSE); });
}

}  // extern "C"
