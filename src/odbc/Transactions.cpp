// Committing and rolling back, on one connection or on all those of an environment.
#include "odbc/Entry.h"

using namespace Vantorell;

namespace {

constexpr const char* kTransact = "SQLTransact";

SQLRETURN EndTransaction(Connection& connection, SQLUSMALLINT completionType) {
    if (connection.Is(kAutocommit)) return SQL_SUCCESS;
    connection.ClearDiagnostics();
    return connection.Transact(completionType);
}

// A call on the environment must not take from a connection what the application has yet to read there: only
// a failure takes the place of the connection's own diagnostics.
SQLRETURN EndTransactionKeepingDiagnostics(Connection& connection, SQLUSMALLINT completionType) {
    ErrorState own = static_cast<const ErrorState&>(connection);
    std::vector<ErrorState> records = std::move(connection.diagRecords);
    const SQLRETURN code = EndTransaction(connection, completionType);
    if (code != SQL_ERROR) {
        static_cast<ErrorState&>(connection) = std::move(own);
        connection.diagRecords = std::move(records);
    }
    return code;
}

// Every connection is asked, and keeps its own diagnostics. The environment repeats the first failure.
SQLRETURN EndTransactions(Environment& environment, SQLUSMALLINT completionType) {
    SQLRETURN code = SQL_SUCCESS;
    for (const auto& connection : environment.connectionTable) {
        const critical_section lock(connection->connMutex, kTransact);
        // One that is not connected has nothing to end, unless its link went down with work under way.
        if (!connection->Is(kConnected) && !connection->transactionLost) continue;
        if (EndTransactionKeepingDiagnostics(*connection, completionType) != SQL_ERROR || code == SQL_ERROR)
            continue;
        // An environment has no server to ask for the text of a number.
        const bool explained = !connection->errorText.empty() || HasMessage(connection->errorCode);
        code = environment.Fail(explained ? static_cast<ErrorNumber>(connection->errorCode) : kGeneralError);
        environment.errorText = connection->errorText;
    }
    return code;
}

}  // namespace

extern "C" {

SQLRETURN SQLTransact(SQLHENV environmentHandle, SQLHDBC connectionHandle, SQLUSMALLINT completionType) {
    const auto onEntry = VEXA_ON_ENTRY("henv = %#.8lx hdbc = %#.8lx fType = %u", Address(environmentHandle),
                                       Address(connectionHandle), completionType);
    if (connectionHandle) {
        return Enter<Connection>(connectionHandle, kTransact, onEntry, [&](Connection& connection) {
            return EndTransaction(connection, completionType);
        });
    }
    if (environmentHandle) {
        return Enter<Environment>(environmentHandle, kTransact, onEntry, [&](Environment& environment) {
            return EndTransactions(environment, completionType);
        });
    }
    return Delegate(kTransact, onEntry, [] { return Refuse(SQL_INVALID_HANDLE, kTransact, "Null handles"); });
}

SQLRETURN SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completionType) {
    const auto onEntry = VEXA_ON_ENTRY("handle = %#.8lx, Handle Type=%d, Completion Type=%d", Address(handle),
                                       handleType, completionType);
    return Delegate("SQLEndTran", onEntry, [&] {
        switch (handleType) {
            case SQL_HANDLE_ENV: return SQLTransact(handle, nullptr, completionType);
            case SQL_HANDLE_DBC: return SQLTransact(nullptr, handle, completionType);
            default: return Refuse(SQL_INVALID_HANDLE, "SQLEndTran", "Invalid Handle");
        }
    });
}

}  // extern "C"
