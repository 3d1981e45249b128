// The diagnostics that every handle carries. Failures leave only a number and perhaps a text; the SQLSTATE
// and the message are made when the application asks for them.
#pragma once

#include <sql.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Messages.h"
#include "runtime/Trace.h"

namespace Vantorell {

struct ErrorState {
    std::wstring sqlState;
    std::wstring errorText;
    std::uint16_t errorCode = kOk;
    int rowNumber = 0;
    int columnNumber = 0;
};

// The handle's own record is reported only while there are no further ones.
struct ODBCContext : ErrorState {
    void ClearDiagnostics() {
        errorCode = kOk;
        sqlState.clear();
        errorText.clear();
        diagRecords.clear();
    }

    SQLRETURN Fail(ErrorNumber code) {
        errorCode = code;
        return SQL_ERROR;
    }

    // Also traces the reason under `tag`.
    SQLRETURN Fail(ErrorNumber code, const char* tag, const char* reason) {
        VEXA_TRACE(kTraceError, tag, "%s", reason);
        return Fail(code);
    }

    SQLRETURN Warn(ErrorNumber code) {
        errorCode = code;
        return SQL_SUCCESS_WITH_INFO;
    }

    // Each kind of handle gives the bits their meaning.
    bool Is(unsigned state) const { return (stateFlags & state) != 0; }
    void SetState(unsigned state, bool on = true) {
        stateFlags = on ? stateFlags | state : stateFlags & ~state;
    }

    std::vector<ErrorState> diagRecords;
    // What the last function called on the handle returned; the diagnostic readers leave it.
    SQLRETURN lastReturn = SQL_SUCCESS;
    unsigned stateFlags = 0;
};

}  // namespace Vantorell
