#include "odbc/Entry.h"

#include <algorithm>
#include <exception>
#include <new>

#include "runtime/Text.h"

namespace Vantorell {
namespace {

// Throws only when memory runs out.
void RecordException(ODBCContext& context, const std::exception_ptr& exception) {
    context.errorCode = kGeneralError;
    context.errorText.clear();
    try {
        std::rethrow_exception(exception);
    } catch (const std::bad_alloc&) {
        context.errorCode = kOutOfMemory;
    } catch (const std::exception& error) {
        context.errorText = FromLocale(error.what());
    } catch (...) {  // it has no text
    }
    PutCauseFirst(context);
}

}  // namespace

void CodeOnly::operator()(const char* tag, SQLRETURN code) const {
    rc_log(kTraceReturn, tag, rc_log_args("Returning %d", code));
}

SQLRETURN ReportException(EntryName name, Culprit culprit) {
    const std::exception_ptr exception = std::current_exception();
    // Cancellation is no C++ exception, and the process is aborted if it is stopped.
    if (!exception) throw;

    VEXA_TRACE(kTraceReturn, name.tag, "Exception raised!");
    if (!culprit.context) return SQL_ERROR;

    const critical_section lock(*culprit.mutex, name.lockName);
    culprit.context->lastReturn = SQL_ERROR;
    try {
        RecordException(*culprit.context, exception);
    } catch (const std::bad_alloc&) {
        culprit.context->ClearDiagnostics();
        culprit.context->errorCode = kOutOfMemory;
    }
    return SQL_ERROR;
}

void PutCauseFirst(ODBCContext& context) {
    // "No more data" in answer to a logon, a commit or a stream is a failure, but would read as no record.
    if (context.errorCode == kNoData) context.errorCode = kGeneralError;

    std::vector<ErrorState>& records = context.diagRecords;
    if (records.empty() || context.errorCode == kOk) return;

    const auto isCause = [&](const ErrorState& record) { return record.errorCode == context.errorCode; };
    if (std::any_of(records.begin(), records.end(), isCause)) return;

    records.insert(records.begin(), {.sqlState{},
                                     .errorText = context.errorText,
                                     .errorCode = context.errorCode,
                                     .rowNumber = SQL_NO_ROW_NUMBER,
                                     .columnNumber = SQL_NO_COLUMN_NUMBER});
}

}  // namespace Vantorell
