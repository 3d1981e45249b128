// Preparing and executing statements.
#include "odbc/TextFunctions.h"

namespace Vantorell {
namespace {

auto HandleAndSql(SQLHSTMT handle, TextIn sql) {
    return [=](const char* tag) {
        HandleOnly<Statement>(handle)(tag);
        sql.TraceAsBlock();
    };
}

// A counted text may end in NULs, which are dropped. A NUL with text after it is refused: the 8-bit libraries
// would read the text only up to it, and the server would run less than the application counted.
std::optional<OdbcText> SqlText(const TextIn& sql) {
    if (!sql.IsValid()) return std::nullopt;
    OdbcText text = sql.Raw();
    text.erase(text.find_last_not_of(OdbcChar{}) + 1);
    if (text.find(OdbcChar{}) != text.npos) return std::nullopt;
    return text;
}

// What follows every execution, whatever came of it.
SQLRETURN FinishExecution(Statement& statement, SQLRETURN code, const char* function) {
    if (statement.query.stmtType == STMT_TYPE::Use) {
        const critical_section lock(statement.ownerConnection->connMutex, function);
        statement.ownerConnection->ResetConnection(false);
    }
    // A prepared call's records stand in the procedure's order, where only their ordinals find them.
    const bool preparedCall = IsCall(statement.query.stmtType) && statement.Is(kPrepared);
    if (code == SQL_ERROR && !preparedCall) statement.query.namedParameters = false;
    return statement.ChangeOutcome(code);
}

}  // namespace

SQLRETURN Prepare(SQLHSTMT handle, TextIn sql) {
    const auto prepare = [&](Statement& statement) {
        std::optional<OdbcText> text = SqlText(sql);
        if (!text) return statement.Fail(kInvalidLength);
        statement.query.executeCount = 0;
        return statement.Prepare(DecodeText(std::move(*text)));
    };
    const auto onReturn = [&](const char* tag, SQLRETURN code) {
        const Statement& statement = *static_cast<Statement*>(handle);
        VEXA_TRACE(kTraceReturn, tag,
                   "StatementType = %u ColumnCount = %zu ParameterCount = %zu returning %d",
                   static_cast<unsigned>(statement.query.stmtType), statement.result.columnCount,
                   statement.query.markerCount, code);
    };
    return Enter<Statement>(handle, {"SQLPrepare", "SQLPrepareW"}, HandleAndSql(handle, sql), prepare,
                            onReturn);
}

SQLRETURN ExecDirect(SQLHSTMT handle, TextIn sql) {
    static constexpr EntryName kName("SQLExecDirect", "SQLExecDirectW");
    return Enter<Statement>(handle, kName, HandleAndSql(handle, sql), [&](Statement& statement) {
        std::optional<OdbcText> text = SqlText(sql);
        if (!text) return statement.Fail(kInvalidLength);
        statement.query.executeCount = 1;
        return FinishExecution(statement, statement.ExecuteDirect(DecodeText(std::move(*text))),
                               kName.lockName);
    });
}

// The text comes back as it is, without even a conversion. Both lengths count what the input's does.
SQLRETURN NativeSql(SQLHDBC handle, TextIn in, SqlChar* out, SQLINTEGER outSize, SQLINTEGER* outLength) {
    return Enter<Connection>(
        handle, {"SQLNativeSql", "SQLNativeSqlW"}, [&](Connection& connection) -> SQLRETURN {
            const TextOut native(out, outSize, kInCharacters);
            const std::optional<OdbcText> text = SqlText(in);
            if (!text || !native.IsValid()) return connection.Fail(kInvalidLength);
            native.OutputLength(outLength, text->size());
            return !native.IsWanted() || native.FillRaw(*text) ? SQL_SUCCESS : connection.Warn(kTruncated);
        });
}

}  // namespace Vantorell

using namespace Vantorell;

extern "C" {

SQLRETURN SQLExecute(SQLHSTMT handle) {
    return Enter<Statement>(handle, "SQLExecute", [](Statement& statement) {
        ++statement.query.executeCount;
        SQLRETURN code = statement.ValidateParameters();
        if (code == SQL_SUCCESS)
            code = statement.Execute();
        else if (code != SQL_NEED_DATA)
            VEXA_TRACE(kTraceError, "SQLExecute", "ValidateParameters returned %d", code);
        return FinishExecution(statement, code, "SQLExecute");
    });
}

// A call in progress holds the statement's lock, so this waits for it and then closes the cursor.
SQLRETURN SQLCancel(SQLHSTMT handle) {
    return Enter<Statement>(handle, "SQLCancel", [](Statement& statement) -> SQLRETURN {
        statement.Close();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLMoreResults(SQLHSTMT handle) {
    EntryName name("SQLMoreResults");
    name.lockName = "\"SQLMoreResults\"";
    bool canHaveMore = false;
    const auto advance = [&](Statement& statement) -> SQLRETURN {
        canHaveMore = IsCall(statement.query.stmtType) || statement.ownerConnection->sqlDialect != 0;
        return canHaveMore && statement.query.furtherResultSet ? statement.MoreResults() : SQL_NO_DATA;
    };
    constexpr const char* kNeverMore = "Multiple result sets only supported for stored procedures. ";
    return Enter<Statement>(handle, name, advance,
                            VEXA_ON_RETURN("%sReturning %d", canHaveMore ? "" : kNeverMore, code));
}

SQLRETURN SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
    SQLLEN rows = 0;
    const auto get = [&](Statement& statement) -> SQLRETURN {
        if (!count) return statement.Fail(kGeneralError, "SQLRowCount", "Null pcrow");
        rows = statement.RowCount();
        Output(count, rows);
        return SQL_SUCCESS;
    };
    return Enter<Statement>(handle, "SQLRowCount", get,
                            VEXA_ON_RETURN("Row count = %ld returning %d", rows, code));
}

}  // extern "C"
