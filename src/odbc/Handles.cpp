// Allocating and freeing the three kinds of handle.
//
// Locks are taken only from statement to connection and from environment to connection. So a handle frees
// what it owns, and leaves its owner, without holding its own lock.
#include <algorithm>
#include <memory>
#include <vector>

#include "odbc/Entry.h"

using namespace Vantorell;

namespace {

// Creates and frees environments, connections and statements. An environment's table owns its
// connections, a connection's slots own its statements, and the application holds the environment
// itself. Allocation checks the output pointer and the limit, then hands out a raw pointer to an
// object that its owner keeps. Freeing copies the list of owned handles under the owner's lock,
// frees them one by one with that lock released, and then takes the handle out of its own owner.
// SQLAllocHandle and SQLFreeHandle choose the call that fits the handle type.
template <class Handle>
std::vector<Handle*> ListOwned(HandleMutex& ownerMutex, const std::vector<std::unique_ptr<Handle>>& table,
                               const char* function) {
    // The lock covers the copying alone. Freeing a listed handle takes this same mutex and changes
    // the table, so callers must walk a copy.
    const critical_section lock(ownerMutex, function);
    std::vector<Handle*> handles;
    for (const auto& handle : table) {
        // A slot may be empty, and an empty one must not reach the free functions as a null
        // handle.
        if (handle) handles.push_back(handle.get());
    }
    return handles;
}

// Ownership goes back to the caller, so the connection is destroyed after the environment's lock
// has been released on return.
std::unique_ptr<Connection> RemoveConnection(Connection& connection) {
    Environment& environment = *connection.ownerEnvironment;
    const critical_section lock(environment.envMutex, "SQLFreeConnect");
    auto& table = environment.connectionTable;
    const auto place = std::find_if(table.begin(), table.end(),
                                    [&](const auto& entry) { return entry.get() == &connection; });
    // Swapping with the last entry turns the removal into a pop, at the price of the table's
    // order: removing A from A, B, C leaves C, B.
    std::iter_swap(place, table.end() - 1);
    std::unique_ptr<Connection> removed = std::move(table.back());
    table.pop_back();
    return removed;
}

std::unique_ptr<Statement> DropStatement(Statement& statement) {
    statement.Drop();  // the statement goes even when the server cannot be told
    // SQLFreeStmt still holds the statement here, so taking the connection's lock second follows
    // the permitted order.
    const critical_section lock(statement.ownerConnection->connMutex, "SQLFreeStmt");
    return statement.ownerConnection->RemoveStatement(statement);
}

constexpr const char* kNoDescriptors = "SQL_HANDLE_DESC not implemented";

// A descriptor is refused with a message. An unknown type gets a bare SQL_ERROR, as there is no
// handle of a known kind to report on.
SQLRETURN RefuseHandleType(SQLSMALLINT handleType, const char* tag) {
    if (handleType == SQL_HANDLE_DESC) return Refuse(SQL_ERROR, tag, kNoDescriptors);
    return SQL_ERROR;
}

// The connection that a descriptor is asked of is told why there is none. SQLAllocHandle traces the call.
SQLRETURN RefuseDescriptor(SQLHDBC owner, SQLHANDLE* out) {
    // Takes whatever arguments a trace hook is given and does nothing; it serves as both the entry
    // and the return hook.
    const auto untraced = [](auto&&...) {};
    return Enter<Connection>(
        owner, "SQLAllocHandle", untraced,
        [&](Connection& connection) {
            Output(out, nullptr);
            return connection.Fail(kNotCapable, "SQLAllocHandle", kNoDescriptors);
        },
        untraced);
}

// For the return traces. The output is read after success alone, because on failure it may be
// null: SQLAllocEnv(nullptr) returns SQL_ERROR, and the trace then shows a null handle.
SQLHANDLE Allocated(SQLRETURN code, const SQLHANDLE* out) {
    return code == SQL_SUCCESS ? Load<SQLHANDLE>(out) : nullptr;
}

}  // namespace

extern "C" {

SQLRETURN SQLAllocEnv(SQLHENV* out) {
    const auto allocate = [&]() -> SQLRETURN {
        if (!out) return SQL_ERROR;
        // Cleared first, so that the caller is left with null and not an old value if the
        // construction throws.
        Output(out, nullptr);
        Output(out, new Environment);
        return SQL_SUCCESS;
    };
    return Delegate("SQLAllocEnv", VEXA_ON_ENTRY("%s", ""), allocate,
                    VEXA_ON_RETURN("henv = %#.8lx returning %d", Address(Allocated(code, out)), code));
}

SQLRETURN SQLAllocConnect(SQLHENV handle, SQLHDBC* out) {
    const auto allocate = [&](Environment& environment) -> SQLRETURN {
        if (!out) return environment.Fail(kGeneralError);
        Output(out, nullptr);
        auto& table = environment.connectionTable;
        if (table.size() == kMaxConnections) {
            VEXA_TRACE(kTraceError, "SQLAllocConnect", "Maximum of %zu connections exceeded",
                       kMaxConnections);
            return environment.Fail(kGeneralError);
        }
        // The table owns the connection and the application gets its address. When the vector
        // grows it moves the pointers and not the connections, so handles given out earlier stay
        // valid.
        Output(out, table.emplace_back(std::make_unique<Connection>(&environment)).get());
        return SQL_SUCCESS;
    };
    return Enter<Environment>(
        handle, "SQLAllocConnect", allocate,
        VEXA_ON_RETURN("hdbc = %#.8lx returning %d", Address(Allocated(code, out)), code));
}

SQLRETURN SQLAllocStmt(SQLHDBC handle, SQLHSTMT* out) {
    const auto allocate = [&](Connection& connection) -> SQLRETURN {
        if (!out) return connection.Fail(kGeneralError);
        Output(out, nullptr);
        // The limit is checked against a count of its own, since the slots can include empty ones.
        if (connection.statementCount == kMaxStatements) {
            VEXA_TRACE(kTraceError, "SQLAllocStmt", "Maximum of %zu statements exceeded", kMaxStatements);
            return connection.Fail(kGeneralError);
        }
        Output(out, &connection.AddStatement(std::make_unique<Statement>(&connection)));
        return SQL_SUCCESS;
    };
    return Enter<Connection>(
        handle, "SQLAllocStmt", allocate,
        VEXA_ON_RETURN("hstmt = %#.8lx returning %d", Address(Allocated(code, out)), code));
}

SQLRETURN SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE owner, SQLHANDLE* out) {
    const auto allocate = [&]() -> SQLRETURN {
        switch (handleType) {
            case SQL_HANDLE_ENV: return SQLAllocEnv(out);
            case SQL_HANDLE_DBC: return SQLAllocConnect(owner, out);
            case SQL_HANDLE_STMT: return SQLAllocStmt(owner, out);
            case SQL_HANDLE_DESC: return RefuseDescriptor(owner, out);
            default: return SQL_ERROR;
        }
    };
    return Delegate(
        "SQLAllocHandle", VEXA_ON_ENTRY("htype = %d, inhandle = %#.8lx", handleType, Address(owner)),
        allocate, VEXA_ON_RETURN("Returning %d, outhandle = %#.8lx\n", code, Address(Allocated(code, out))));
}

SQLRETURN SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
    std::unique_ptr<Statement> dropped;  // destroyed after the frame has released its mutex
    const auto release = [&](Statement& statement) -> SQLRETURN {
        switch (option) {
            case SQL_CLOSE: return statement.Close();
            // The statement is moved out of the lambda alive. Destroying it here would destroy the
            // mutex that the frame still has to release.
            case SQL_DROP: dropped = DropStatement(statement); break;
            case SQL_UNBIND: statement.UnbindColumns(); break;
            case SQL_RESET_PARAMS: statement.ResetParameters(); break;
            default: break;
        }
        return SQL_SUCCESS;
    };
    return Enter<Statement>(handle, "SQLFreeStmt",
                            VEXA_ON_ENTRY("hstmt = %#.8lx option = %d", Address(handle), option), release);
}

SQLRETURN SQLFreeConnect(SQLHDBC handle) {
    // Delegate is used in place of Enter, so the connection's mutex is not held here. Dropping a
    // statement locks the statement first and the connection second; holding the connection
    // already would reverse that order.
    return Delegate("SQLFreeConnect", HandleOnly<Connection>(handle), [&]() -> SQLRETURN {
        if (!handle) return SQL_INVALID_HANDLE;
        Connection& connection = *static_cast<Connection*>(handle);
        for (Statement* statement :
             ListOwned(connection.connMutex, connection.statementSlots, "SQLFreeConnect"))
            SQLFreeStmt(statement, SQL_DROP);
        // The connection leaves its environment only when its statements are gone, since they
        // reach back to it through ownerConnection. After the reset the reference dangles.
        RemoveConnection(connection).reset();
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLFreeEnv(SQLHENV handle) {
    return Delegate("SQLFreeEnv", HandleOnly<Environment>(handle), [&]() -> SQLRETURN {
        if (!handle) return SQL_INVALID_HANDLE;
        auto* environment = static_cast<Environment*>(handle);
        for (Connection* connection :
             ListOwned(environment->envMutex, environment->connectionTable, "SQLFreeEnv"))
            SQLFreeConnect(connection);
        // No table owns an environment, so it is deleted directly, after its connections, which
        // need its mutex and table to remove themselves.
        delete environment;
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
    const auto release = [&] {
        switch (handleType) {
            case SQL_HANDLE_ENV: return SQLFreeEnv(handle);
            case SQL_HANDLE_DBC: return SQLFreeConnect(handle);
            case SQL_HANDLE_STMT: return SQLFreeStmt(handle, SQL_DROP);
            default: return RefuseHandleType(handleType, "SQLFreeHandle");
        }
    };
    return Delegate("SQLFreeHandle",
                    VEXA_ON_ENTRY("handle = %#.8lx, handle type=%u", Address(handle), handleType), release);
}

// Some driver managers look for this name. It is never expected to do anything.
int LoadByOrdinal() {
    return 0;
}

}  // extern "C"
