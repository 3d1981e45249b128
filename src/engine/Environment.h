// The environment handle: the application's ODBC version and the connections that it owns.
#pragma once

#include <sqlext.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/Connection.h"
#include "engine/ODBCContext.h"
#include "runtime/CriticalSection.h"

namespace Vantorell {

inline constexpr std::size_t kMaxConnections = 8192;

struct Environment : ODBCContext {
    HandleMutex envMutex{"Environment", "SQLAllocEnv", "SQLFreeEnv"};
    std::vector<std::unique_ptr<Connection>> connectionTable;
    std::atomic<unsigned> odbcVersion = SQL_OV_ODBC3;  // read by its connections without envMutex
    unsigned connectionPooling = SQL_CP_OFF;
};

}  // namespace Vantorell
