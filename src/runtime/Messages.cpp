#include "runtime/Messages.h"

#include <sqlext.h>

#include <string_view>

#include "runtime/Trace.h"

namespace Vantorell {
namespace {

struct SqlStates {
    const wchar_t* odbc3;
    const wchar_t* odbc2;
};

constexpr SqlStates kGeneral = {L"HY000", L"S1000"};
constexpr SqlStates kSyntax = {L"42000", L"37000"};
constexpr SqlStates kNoSuchTable = {L"42S02", L"S0002"};
constexpr SqlStates kLinkLost = {L"08S01", L"08S01"};

// Above the reply statuses lie a transport's failures, each of which ends the link, and the numbers that echo
// the digits of a state of their own.
constexpr unsigned short kHighestStatus = 10000;

struct Message {
    unsigned short id;
    const wchar_t* text;
    SqlStates states = kGeneral;
};

constexpr Message kMessages[] = {
    {62, L"Insert value list does not match column list", {L"21S01", L"21S01"}},
    {103, L"Invalid cursor name", {L"34000", L"34000"}},
    {108, L"Integrity constraint violation", {L"23000", L"23000"}},
    {400, L"General server error"},
    {402, L"Invalid Username/Password", {L"28000", L"28000"}},
    {410, L"Invalid Namespace"},
    {450, L"Request timed out due to user timeout", {L"HYT00", L"S1T00"}},
    {452, L"Message sequencing error", {L"08S01", L"08S01"}},
    {459, L"Secure Communication link failure", {L"08S01", L"08S01"}},
    {460, L"General error"},
    {461, L"Communication link failure", {L"08S01", L"08S01"}},
    {462, L"Memory allocation failure", {L"HY001", L"S1001"}},
    {463, L"Invalid column number", {L"07009", L"S1002"}},
    {464, L"Function sequence error", {L"HY010", L"S1010"}},
    {465, L"Invalid string or buffer length", {L"HY090", L"S1090"}},
    {466, L"Invalid parameter number", {L"07009", L"S1093"}},
    {467, L"Column type out of range", {L"HY097", L"S1097"}},
    {468, L"Fetch type out of range", {L"HY106", L"S1106"}},
    {469, L"Driver not capable", {L"HYC00", L"S1C00"}},
    {470, L"Option value changed", {L"01S02", L"01S02"}},
    {471, L"Duplicate cursor name", {L"3C000", L"3C000"}},
    {478, L"Result set mismatch"},
    {499, L"Protocol mismatch; only protocols >= 39 supported"},
    {704, L"Insufficient buffer size", {L"23000", L"23000"}},
    {705, L"Parameter. Wrong subscript format"},
    {708, L"Wrong List type"},
    {709, L"List Operation failed"},
    {711, L"Validation failed in INSERT. "},
    {1001, L"Error in Row", {L"01S01", L"01S01"}},
    {1004, L"String data, right-truncated", {L"01004", L"01004"}},
    {1006, L"Attempt to fetch before the result set returned the first rowset", {L"01S06", L"01S06"}},
    {1007, L"Fractional truncation", {L"01S07", L"01S07"}},
    {1019, L"Non-character and non-binary data sent in pieces", {L"HY019", L"22003"}},
    {1024, L"Invalid attribute value", {L"HY024", L"S1009"}},
    {1031, L"Syntax error or access violation", {L"42000", L"42000"}},
    {1091, L"Invalid descriptor field identifier", {L"HY091", L"S1091"}},
    {1096, L"Information type out of range", {L"HY096", L"S1096"}},
    {1109, L"Invalid cursor position", {L"HY109", L"S1109"}},
    {7001, L"Wrong number of parameters", {L"07001", L"07001"}},
    {7005, L"Prepared statement not a cursor-specification", {L"07005", L"24000"}},
    {7006, L"Restricted data type attribute violation", {L"07006", L"07006"}},
    {7501, L"Invalid use of default parameter", {L"07S01", L"07S01"}},
    {8002, L"Connection name in use", {L"08002", L"08002"}},
    {10091, L"Socket: Network subsystem is unavailable"},
    {10092, L"Socket: SOCKET DLL version out of range"},
    {10093, L"Socket: Successful WSASTARTUP not yet performed"},
    {11001, L"Socket: Host not found"},
    {12011, L"Socket: Nonauthoritative host not found"},
    {12100, L"Socket: Network is down"},
    {12101, L"Socket: Network is unreachable"},
    {12102, L"Socket: Net dropped connection or reset"},
    {12103, L"Software caused connection abort"},
    {12104, L"Socket: Connection reset by peer (due to timeout or reboot)"},
    {12105, L"Socket: No buffer space available"},
    {12106, L"Socket: Socket is already connected"},
    {12107, L"Socket: Socket is not connected"},
    {12108, L"Socket: Cannot send after socket shutdown"},
    {12110, L"Socket: Connection timed out"},
    {12111, L"Socket: Connection refused"},
    {12112, L"Socket: Host is down"},
    {12113, L"Socket: No route to host"},
    {12116, L"Socket: Stale NFS file handle"},
    {22003, L"Numeric value out of range", {L"22003", L"22003"}},
    {22005, L"Error in assignment", {L"22018", L"22005"}},
    {22007, L"Invalid datetime format", {L"22007", L"22007"}},
    {24000, L"Invalid cursor state", {L"24000", L"24000"}},
    {25000, L"Invalid transaction state", {L"25000", L"25000"}},

    // The SQL keywords.
    {10009,
     L"%AFTERHAVING,%ALLINDEX,%ALPHAUP,%ALTER,%BEGTRANS,%CHECKPRIV,%CLASSPARAMETER,%DBUGFULL,"
     L"%DELDATA,%DESCRIPTION,%EXACT,%EXTERNAL,%FILE,%FIRSTTABLE,%FLATTEN,%FOREACH,"},
    {10010,
     L"%FULL,%IDADDED,%IGNOREINDEX,%IGNOREINDICES,%INLIST,%INORDER,%INTERNAL,%INTEXT,"
     L"%INTRANS,%INTRANSACTION,%MATCHES,%MCODE,%MERGE,%NOCHECK,%NODELDATA,%NOFLATTEN,"},
    {10011,
     L"%NOINDEX,%NOLOCK,%NOMERGE,%NOSVSO,%NOTOPOPT,%NOTRIGGER,%NOUNIONOROPT,%NUMROWS,%ODBCOUT,"
     L"%PUBLICROWID,%ROUTINE,%ROWCOUNT,%STARTSWITH,%STARTTABLE,%STRING,%UPPER,"},
    {10012,
     L"ABSOLUTE,ADD,ALL,ALLOCATE,ALTER,AND,ANY,ARE,AS,ASC,ASSERTION,AT,AUTHORIZATION,AVG,BEGIN,"
     L"BETWEEN,BIT,BIT_LENGTH,BOTH,BY,CASCADE,CASE,CAST,CATALOG,CHAR,CHARACTER,"},
    {10013,
     L"CHARACTER_LENGTH,CHAR_LENGTH,CHECK,CLOSE,COALESCE,COLLATE,COMMIT,CONNECT,"
     L"CONNECTION,CONSTRAINT,CONSTRAINTS,CONTINUE,CONVERT,CORRESPONDING,COUNT,"},
    {10014,
     L"CREATE,CROSS,CURRENT,CURRENT_DATE,CURRENT_TIME,CURRENT_TIMESTAMP,CURRENT_USER,CURSOR,"
     L"DATE,DEALLOCATE,DEC,DECIMAL,DECLARE,DEFAULT,DEFERRABLE,DEFERRED,DELETE,DESC,"},
    {10015,
     L"DESCRIBE,DESCRIPTOR,DIAGNOSTICS,DISCONNECT,DISTINCT,DOMAIN,DOUBLE,DROP,ELSE,END,ENDEXEC,"
     L"ESCAPE,EXCEPT,EXCEPTION,EXEC,EXECUTE,EXISTS,EXTERNAL,EXTRACT,FALSE,FETCH,"},
    {10016,
     L"FIRST,FLOAT,FOR,FOREIGN,FOUND,FROM,FULL,GET,GLOBAL,GO,GOTO,GRANT,GROUP,HAVING,HOUR,"
     L"IDENTITY,IMMEDIATE,IN,INDICATOR,INITIALLY,INNER,INPUT,INSENSITIVE,INSERT,"},
    {10017,
     L"INT,INTEGER,INTERSECT,INTERVAL,INTO,IS,ISOLATION,JOIN,KEY,LANGUAGE,LAST,LEADING,LEFT,"
     L"LEVEL,LIKE,LOCAL,LOWER,MATCH,MAX,MIN,MINUTE,MODULE,NAMES,NATIONAL,NATURAL,"},
    {10018,
     L"NCHAR,NEXT,NO,NOT,NULL,NULLIF,NUMERIC,OCTET_LENGTH,OF,ON,ONLY,OPEN,"
     L"OPTION,OR,OUTER,OUTPUT,OVERLAPS,PAD,PARTIAL,PREPARE,PRESERVE,"},
    {10019,
     L"PRIMARY,PRIOR,PRIVILEGES,PROCEDURE,PUBLIC,READ,REAL,REFERENCES,RELATIVE,RESTRICT,REVOKE,"
     L"RIGHT,ROLE,ROLLBACK,ROWS,SCHEMA,SCROLL,SECOND,SECTION,SELECT,SESSION_USER,SET,"},
    {10020,
     L"SMALLINT,SOME,SPACE,SQLERROR,SQLSTATE,STATISTICS,SUBSTRING,SUM,SYSDATE,SYSTEM_USER,TABLE,"
     L"TEMPORARY,THEN,TIME,TIMEZONE_HOUR,TIMEZONE_MINUTE,TO,TOP,TRAILING,TRANSACTION,"},
    {10021,
     L"TRIM,TRUE,UNION,UNIQUE,UPDATE,UPPER,USER,USING,VALUES,"
     L"VARCHAR,VARYING,WHEN,WHENEVER,WHERE,WITH,WORK,WRITE"},

    // Timing labels, for other users of LoadMyString.
    {40000, L"<Total Time>"},
    {40001, L"SQLAllocConnect [core]"},
    {40002, L"SQLAllocEnv [core]"},
    {40003, L"SQLAllocStmt [core]"},
    {40004, L"SQLBindCol [core]"},
    {40005, L"SQLCancel [core]"},
    {40006, L"SQLColAttributes [core]"},
    {40007, L"SQLConnect [core]"},
    {40008, L"SQLDescribeCol [core]"},
    {40009, L"SQLDisconnect [core]"},
    {40010, L"SQLError [core]"},
    {40011, L"SQLExecDirect [core]"},
    {40012, L"SQLExecute [core]"},
    {40013, L"SQLFetch [core]"},
    {40014, L"SQLFreeConnect [core]"},
    {40015, L"SQLFreeEnv [core]"},
    {40016, L"SQLFreeStmt [core]"},
    {40017, L"SQLGetCursorName [core]"},
    {40018, L"SQLNumResultCols [core]"},
    {40019, L"SQLPrepare [core]"},
    {40020, L"SQLRowCount [core]"},
    {40021, L"SQLSetCursorName [core]"},
    {40022, L"SQLSetParam [core {v1.0}]"},
    {40023, L"SQLTransact [core]"},
    {40040, L"SQLColumns [level 1]"},
    {40041, L"SQLDriverConnect [level 1]"},
    {40042, L"SQLGetConnectOption [level 1]"},
    {40043, L"SQLGetData [level 1]"},
    {40044, L"SQLGetFunctions [level 1]"},
    {40045, L"SQLGetInfo [level 1]"},
    {40046, L"SQLGetStmtOption [level 1]"},
    {40047, L"SQLGetTypeInfo [level 1]"},
    {40048, L"SQLParamData [level 1]"},
    {40049, L"SQLPutData [level 1]"},
    {40050, L"SQLSetConnectOption [level 1]"},
    {40051, L"SQLSetStmtOption [level 1]"},
    {40052, L"SQLSpecialColums [level 1]"},
    {40053, L"SQLStatistics [level 1]"},
    {40054, L"SQLTables [level 1]"},
    {40055, L"SQLBrowseConnect [level 2]"},
    {40056, L"SQLColumnPrivileges [level 2]"},
    {40057, L"SQLDataSources [level 2]"},
    {40058, L"SQLDescribeParam [level 2]"},
    {40059, L"SQLExtendedFetch [level 2]"},
    {40060, L"SQLForeignKeys [level 2]"},
    {40061, L"SQLMoreResults [level 2]"},
    {40062, L"SQLNativeSql [level 2]"},
    {40063, L"SQLNumParams [level 2]"},
    {40064, L"SQLParamOptions [level 2]"},
    {40065, L"SQLPrimaryKeys [level 2]"},
    {40066, L"SQLProcedureColums [level 2]"},
    {40067, L"SQLProcedures [level 2]"},
    {40068, L"SQLSetPos [level 2]"},
    {40069, L"SQLSetScrollOptions [level 2]"},
    {40070, L"SQLTablePrivileges [level 2]"},
    {40072, L"SQLBindParameter [level 1]"},
    {40101, L"Socket Connect [support]"},
    {40102, L"Socket Close [support]"},
    {40103, L"Socket Receive [support]"},
    {40104, L"Socket Send [support]"},
};

// Error numbers whose text comes from the server.
struct ServerErrors {
    ErrorNumber first;
    ErrorNumber last;
    SqlStates states;
};

// clang-format off
constexpr ServerErrors kServerErrors[] = {
    {1, 1, kSyntax},
    {3, 7, kSyntax},
    {9, 23, kSyntax},
    {25, 28, kSyntax},
    {30, 30, kNoSuchTable},
    {31, 31, {L"42S22", L"S0022"}},
    {32, 32, kSyntax},
    {33, 33, kNoSuchTable},
    {34, 37, kSyntax},
    {39, 39, kNoSuchTable},
    {41, 42, kSyntax},
    {51, 51, kSyntax},
    {53, 53, kSyntax},
    {56, 56, kSyntax},
    {58, 61, kSyntax},
    {104, 104, {L"23000", L"23000"}},
    {413, 413, {L"08S01", L"08S01"}},
};
// clang-format on

const Message* FindMessage(int id) {
    for (const Message& message : kMessages)
        if (message.id == id) return &message;
    return nullptr;
}

SqlStates StatesOf(ErrorNumber code) {
    const auto id = static_cast<unsigned short>(code);
    const Message* message = FindMessage(id);
    if (message && std::wstring_view(message->states.odbc3) != kGeneral.odbc3) return message->states;
    for (const ServerErrors& errors : kServerErrors)
        if (code >= errors.first && code <= errors.last) return errors.states;
    return id > kHighestStatus ? kLinkLost : kGeneral;
}

}  // namespace

bool HasMessage(unsigned short id) {
    return FindMessage(id) != nullptr;
}

const wchar_t* LoadMyString(unsigned short id) {
    if (const Message* message = FindMessage(id)) return message->text;
    VEXA_TRACE(kTraceError, "LoadMyString", "Unknown Msg: %d", id);
    return L"UNKNOWN MSG";
}

void set_sql_state(ErrorNumber code, std::wstring& sqlState, unsigned odbcVersion) {
    const SqlStates states = StatesOf(code);
    sqlState = odbcVersion == SQL_OV_ODBC3 ? states.odbc3 : states.odbc2;
}

}  // namespace Vantorell
