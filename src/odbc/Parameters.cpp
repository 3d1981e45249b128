// Binding and describing parameters, and supplying their values at execution.
#include "odbc/Entry.h"

using namespace Vantorell;

extern "C" {

// Passes the application's parameter bindings to the statement, reports what the statement knows
// of its parameters, and feeds in values that are supplied during execution. For those, the
// application alternates between two calls: SQLParamData names the parameter that wants data, and
// SQLPutData sends its value. The older SQLSetParam is turned into a call of SQLBindParameter, so
// there is one path for binding.
SQLRETURN SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT direction, SQLSMALLINT cType,
                           SQLSMALLINT sqlType, SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER data,
                           SQLLEN size, SQLLEN* indicator) {
    const auto onEntry = VEXA_ON_ENTRY(
        "hstmt = %#.8lx ipar = %u fParamType = %d fCType = %d fSQLType = %d cbColDef = %lu ibScale = %d "
        "rgbValue = %#.8lx cbValueMax = %ld  pcbValue = %#.8lx",
        Address(handle), number, direction, cType, sqlType, columnSize, digits, Address(data), size,
        Address(indicator));
    return Enter<Statement>(handle, "SQLBindParameter", onEntry, [&](Statement& statement) -> SQLRETURN {
        statement.BindParameter(number, direction, cType, sqlType, columnSize, digits, data, size, indicator);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLSetParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
                      SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER data, SQLLEN* indicator) {
    // Delegates without entering the statement, which SQLBindParameter does itself. The old call
    // knows neither a direction nor a buffer size, so the parameter is bound as input with ODBC's
    // constant for an unknown size.
    return Delegate("SQLSetParam", VEXA_ON_ENTRY("hstmt = %#.8lx ipar = %d", Address(handle), number), [&] {
        return SQLBindParameter(handle, number, SQL_PARAM_INPUT, cType, sqlType, columnSize, digits, data,
                                SQL_SETPARAM_VALUE_MAX, indicator);
    });
}

SQLRETURN SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
    // Declared outside the lambda so that the return trace can print it; it is still 0 there when
    // the statement was never entered.
    SQLSMALLINT markers = 0;
    const auto get = [&](Statement& statement) -> SQLRETURN {
        markers = static_cast<SQLSMALLINT>(statement.ApplicationMarkerCount());
        Output(count, markers);
        return SQL_SUCCESS;
    };
    return Enter<Statement>(handle, "SQLNumParams", get,
                            VEXA_ON_RETURN("pcpar = %d returning %d", markers, code));
}

SQLRETURN SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                           SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    const auto onEntry = VEXA_ON_ENTRY("hstmt = %#.8lx ipar = %u", Address(handle), number);
    return Enter<Statement>(handle, "SQLDescribeParam", onEntry, [&](Statement& statement) -> SQLRETURN {
        // Null means that the statement has no parameter of this number, and the outputs are then
        // left as they were.
        const Parameter* parameter = statement.FindParameter(number);
        if (!parameter)
            return statement.Fail(kInvalidParameterNumber, "SQLDescribeParam", "Invalid parameter number");
        // The type is translated for the application, while the other three values are passed on
        // as stored.
        Output(sqlType, ApplicationType(statement, parameter->SqlType()));
        Output(columnSize, parameter->columnSize);
        Output(digits, parameter->decimalDigits);
        Output(nullable, parameter->nullable);
        return SQL_SUCCESS;
    });
}

SQLRETURN SQLParamData(SQLHSTMT handle, SQLPOINTER* token) {
    return Enter<Statement>(handle, "SQLParamData", [&](Statement& statement) {
        // Valid only while an execution is waiting for data, that is, after it has returned
        // SQL_NEED_DATA.
        if (!statement.Is(kAwaitingData))
            return statement.Fail(kFunctionSequenceError, "SQLParamData", "Out of sequence");
        void* wanted = nullptr;
        const SQLRETURN code = statement.ParamData(&wanted);
        // The token tells the application which parameter comes next, so it is written only when
        // data is wanted. With any other code the application's variable keeps its old content.
        if (code == SQL_NEED_DATA) Output(token, wanted);
        return statement.ChangeOutcome(code);
    });
}

SQLRETURN SQLPutData(SQLHSTMT handle, SQLPOINTER data, SQLLEN length) {
    // The length is passed on unchecked, since ODBC also gives meaning to negative values here,
    // such as SQL_NULL_DATA.
    return Enter<Statement>(handle, "SQLPutData",
                            VEXA_ON_ENTRY("hstmt = %#.8lx cbValue = %ld", Address(handle), length),
                            [&](Statement& statement) { return statement.PutData(data, length); });
}

}  // extern "C"
