// Which ODBC functions there are.
#include <algorithm>
#include <array>

#include "odbc/Entry.h"

using namespace Vantorell;

namespace {

// SQLDataSources and SQLDrivers are the driver manager's own.
constexpr int id_sql_fun_list[] = {
    SQL_API_SQLALLOCCONNECT,     SQL_API_SQLALLOCENV,       SQL_API_SQLALLOCSTMT,
    SQL_API_SQLBINDCOL,          SQL_API_SQLCANCEL,         SQL_API_SQLCONNECT,
    SQL_API_SQLDESCRIBECOL,      SQL_API_SQLDISCONNECT,     SQL_API_SQLERROR,
    SQL_API_SQLEXECDIRECT,       SQL_API_SQLEXECUTE,        SQL_API_SQLFETCH,
    SQL_API_SQLFREECONNECT,      SQL_API_SQLFREEENV,        SQL_API_SQLFREESTMT,
    SQL_API_SQLGETCURSORNAME,    SQL_API_SQLNUMRESULTCOLS,  SQL_API_SQLPREPARE,
    SQL_API_SQLROWCOUNT,         SQL_API_SQLSETCURSORNAME,  SQL_API_SQLSETPARAM,
    SQL_API_SQLTRANSACT,         SQL_API_SQLCOLUMNS,        SQL_API_SQLDRIVERCONNECT,
    SQL_API_SQLGETCONNECTOPTION, SQL_API_SQLGETDATA,        SQL_API_SQLGETFUNCTIONS,
    SQL_API_SQLGETINFO,          SQL_API_SQLGETSTMTOPTION,  SQL_API_SQLGETTYPEINFO,
    SQL_API_SQLPARAMDATA,        SQL_API_SQLPUTDATA,        SQL_API_SQLSETCONNECTOPTION,
    SQL_API_SQLSETSTMTOPTION,    SQL_API_SQLSPECIALCOLUMNS, SQL_API_SQLSTATISTICS,
    SQL_API_SQLTABLES,           SQL_API_SQLBINDPARAMETER,  SQL_API_SQLCOLUMNPRIVILEGES,
    SQL_API_SQLDATASOURCES,      SQL_API_SQLDESCRIBEPARAM,  SQL_API_SQLEXTENDEDFETCH,
    SQL_API_SQLFOREIGNKEYS,      SQL_API_SQLMORERESULTS,    SQL_API_SQLNATIVESQL,
    SQL_API_SQLNUMPARAMS,        SQL_API_SQLPARAMOPTIONS,   SQL_API_SQLPRIMARYKEYS,
    SQL_API_SQLPROCEDURECOLUMNS, SQL_API_SQLPROCEDURES,     SQL_API_SQLSETSCROLLOPTIONS,
    SQL_API_SQLTABLEPRIVILEGES,  SQL_API_SQLDRIVERS,        SQL_API_SQLALLOCHANDLE,
    SQL_API_SQLCLOSECURSOR,      SQL_API_SQLCOLATTRIBUTE,   SQL_API_SQLENDTRAN,
    SQL_API_SQLFREEHANDLE,       SQL_API_SQLFETCHSCROLL,    SQL_API_SQLGETCONNECTATTR,
    SQL_API_SQLGETDIAGFIELD,     SQL_API_SQLGETDIAGREC,     SQL_API_SQLGETENVATTR,
    SQL_API_SQLGETSTMTATTR,      SQL_API_SQLSETCONNECTATTR, SQL_API_SQLSETENVATTR,
    SQL_API_SQLSETSTMTATTR,
};

// An ODBC 2 application gets a flag for each of the first numbers, whether or not it names a function.
constexpr auto kOdbc2Flags = [] {
    // ODBC fixes this length: the application passes an array of 100 elements for
    // SQL_API_ALL_FUNCTIONS.
    constexpr std::size_t kFlagCount = 100;
    std::array<SQLUSMALLINT, kFlagCount> flags{};
    flags.fill(SQL_TRUE);
    // These three are absent from id_sql_fun_list as well. The flags are not derived from that
    // list, so adding one of these functions there means removing it here too.
    for (const int missing : {SQL_API_SQLBULKOPERATIONS, SQL_API_SQLBROWSECONNECT, SQL_API_SQLSETPOS})
        flags[missing] = SQL_FALSE;
    return flags;
}();

// One bit for each function number, laid out as the standard SQL_FUNC_EXISTS macro reads it. The
// words are built from id_sql_fun_list at compile time, so a new entry there needs no change here.
constexpr auto kOdbc3Bits = [] {
    constexpr int kBitsPerWord = 16;
    std::array<SQLUSMALLINT, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE> words{};
    // The quotient picks the word and the remainder the bit, counted from the lowest.
    // SQL_API_SQLALLOCHANDLE is 1001, which gives word 62 and bit 9.
    for (const int function : id_sql_fun_list) words[function / kBitsPerWord] |= 1 << function % kBitsPerWord;
    return words;
}();

}  // namespace

// The answer is the same for every connection; the handle serves for the lock, the diagnostics and
// the trace. A number that is not in the list yields SQL_FALSE with SQL_SUCCESS, not an error.
extern "C" SQLRETURN SQLGetFunctions(SQLHDBC handle, SQLUSMALLINT function, SQLUSMALLINT* supported) {
    const auto onEntry = VEXA_ON_ENTRY("hdbc = %#.8lx fFunction = %u", Address(handle), function);
    return Enter<Connection>(handle, "SQLGetFunctions", onEntry, [&](Connection&) -> SQLRETURN {
        // The two special numbers must be tested before the list is searched, because they change
        // how much is written: 100 elements here and SQL_API_ODBC3_ALL_FUNCTIONS_SIZE in the next
        // branch, against a single one for an ordinary function number.
        if (function == SQL_API_ALL_FUNCTIONS)
            OutputAs<decltype(kOdbc2Flags)>(supported, kOdbc2Flags);
        else if (function == SQL_API_ODBC3_ALL_FUNCTIONS)
            OutputAs<decltype(kOdbc3Bits)>(supported, kOdbc3Bits);
        else
            Output(supported, std::ranges::count(id_sql_fun_list, function));
        return SQL_SUCCESS;
    });
}
