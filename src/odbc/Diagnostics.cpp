// Reading diagnostics. A failure leaves only a number and perhaps a text; the SQLSTATE and the message are
// made here, on demand.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "odbc/Table.h"
#include "odbc/TextFunctions.h"
#include "runtime/MachineInformation.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

constexpr const char* kReaderTag = "SQLError";

constexpr std::size_t kStateLength = 5;
constexpr std::wstring_view kNoState = L"00000";
constexpr std::uint16_t kLastServerError = 500;  // up to here the server knows the text

// The handle that is read, with those that own it. Only `statement` and `connection` may be null.
struct Source {
    explicit Source(Environment& self) : context(&self), mutex(&self.envMutex), environment(&self) {}
    explicit Source(Connection& self)
        : context(&self), mutex(&self.connMutex), environment(self.ownerEnvironment), connection(&self) {}
    explicit Source(Statement& self) : Source(*self.ownerConnection) {
        context = statement = &self;
        mutex = &self.stmtMutex;
    }

    ODBCContext* context;
    HandleMutex* mutex;
    Environment* environment;
    Connection* connection = nullptr;
    Statement* statement = nullptr;
};

// The innermost of the handles that are given; nothing when none is.
std::optional<Source> SourceOf(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement) {
    if (statement) return Source(*static_cast<Statement*>(statement));
    if (connection) return Source(*static_cast<Connection*>(connection));
    if (environment) return Source(*static_cast<Environment*>(environment));
    return std::nullopt;
}

std::optional<Source> SourceOf(SQLSMALLINT handleType, SQLHANDLE handle) {
    const auto as = [&](SQLSMALLINT type) { return handleType == type ? handle : nullptr; };
    return SourceOf(as(SQL_HANDLE_ENV), as(SQL_HANDLE_DBC), as(SQL_HANDLE_STMT));
}

SQLRETURN RefuseHandles() {
    return Refuse(SQL_INVALID_HANDLE, kReaderTag, "Invalid handle(s)");
}

// ---- Records.

bool IsEmpty(const ErrorState& record) {
    return record.errorCode == kOk || record.errorCode == kNoData;
}

std::size_t RecordCount(const ODBCContext& context) {
    return context.diagRecords.empty() ? !IsEmpty(context) : context.diagRecords.size();
}

ErrorState* FurtherRecord(ODBCContext& context, SQLSMALLINT number) {
    const bool exists = number >= 1 && std::cmp_less_equal(number, context.diagRecords.size());
    return exists ? &context.diagRecords[number - 1] : nullptr;
}

ErrorState* FindRecord(ODBCContext& context, SQLSMALLINT number) {
    return context.diagRecords.empty() && number == 1 ? &context : FurtherRecord(context, number);
}

// SQLError removes each record that it reads, so it goes on from the first that is left.
ErrorState* FindUnread(ODBCContext& context, SQLSMALLINT number) {
    ErrorState* const first = FindRecord(context, number);
    for (ErrorState* record = first; record; record = FindRecord(context, ++number))
        if (!IsEmpty(*record)) return record;
    return first;
}

// Puts a connection's own record back, whatever becomes of a request that is made only to read another.
class KeepRecord {
public:
    explicit KeepRecord(ErrorState& record) : record_(record), saved_(record) {}
    KeepRecord(const KeepRecord&) = delete;
    ~KeepRecord() { record_ = std::move(saved_); }

private:
    ErrorState& record_;
    ErrorState saved_;
};

std::wstring AskServer(Connection& connection, std::uint16_t code) {
    const KeepRecord keep(connection);
    // When the server cannot answer, this text stands in. It may do so only if it tells why.
    if (connection.errorText != connection.LinkFailure().errorText) connection.errorText.clear();
    std::wstring text;
    connection.GetServerError(text, code);
    return text;
}

// Gives a record its text, which it then keeps, so that the server is asked only once.
void Explain(ErrorState& record, Connection* connection) {
    if (!connection || (record.errorCode > kLastServerError && record.errorCode != kValidationFailed)) {
        record.errorText = LoadMyString(record.errorCode);
        return;
    }
    const critical_section lock(connection->connMutex, kReaderTag);
    if (record.errorCode == kValidationFailed) {
        record.errorText = LoadMyString(kValidationFailed) + connection->lastValidationText;
        record.errorCode = kConstraintViolation;
    } else {
        record.errorText = AskServer(*connection, record.errorCode);
    }
}

std::wstring MessageOf(const ErrorState& record) {
    return L"[Vexa ODBC][State : " + record.sqlState + L"][Native Code " + std::to_wstring(record.errorCode) +
           L"]\n[" + CMachineInformation::GetExeName() + L"]\n" + record.errorText;
}

// Where a record goes. Any pointer may be null.
struct RecordOut {
    TextOut state{nullptr, 0, kInCharacters};
    SQLINTEGER* native = nullptr;
    TextOut message{nullptr, 0, kInCharacters};
    SQLSMALLINT* length = nullptr;  // of the message, in the unit of its buffer
};

// The buffers of the record readers. The message's buffer counts OdbcChars: wide characters, or bytes.
RecordOut RecordBuffers(SqlChar* state, SQLINTEGER* native, SqlChar* message, SQLSMALLINT size,
                        SQLSMALLINT* length) {
    return {{state, kStateLength + 1, kInCharacters}, native, {message, size, kInCharacters}, length};
}

// Whether all of the text reached the buffer. Without a buffer the application asks only for the length.
bool FillWhole(const TextOut& out, OdbcTextView text) {
    return !out.HasBuffer() || out.Fill(text);
}

bool OutputHead(const RecordOut& out, std::wstring_view state, SQLINTEGER native) {
    Output(out.native, native);
    return FillWhole(out.state, EncodeText(state));
}

SQLRETURN OutputNoRecord(const RecordOut& out) {
    OutputHead(out, kNoState, 0);
    if constexpr (!kUnicodeBuild) out.message.FillWithZeros();
    out.message.Fill({});
    Output(out.length, 0);
    return SQL_NO_DATA;
}

// A text that is cut ends in a terminator and warns; the length tells how long it is whole.
SQLRETURN ReadRecord(const Source& source, SQLSMALLINT number, const RecordOut& out, bool consume = false) {
    const critical_section lock(*source.mutex, kReaderTag);
    ErrorState* record = consume ? FindUnread(*source.context, number) : FindRecord(*source.context, number);
    if (!record) return SQL_NO_DATA;
    if (IsEmpty(*record)) return OutputNoRecord(out);

    if (record->errorText.empty()) Explain(*record, source.connection);
    set_sql_state(static_cast<ErrorNumber>(record->errorCode), record->sqlState,
                  source.environment->odbcVersion);
    const bool wholeState = OutputHead(out, record->sqlState, record->errorCode);

    const OdbcText message = EncodeText(MessageOf(*record));
    const bool wholeMessage = FillWhole(out.message, message);
    out.message.OutputLength(out.length, message.size());
    if (consume) record->errorCode = kOk;
    return wholeState && wholeMessage ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

// ---- Fields.

struct FieldOut {
    // A missing buffer asks only for the length, which copy_wstr gives before it refuses.
    SQLRETURN Text(const wchar_t* text) const {
        const SQLRETURN code = copy_wstr(static_cast<SqlChar*>(value), size, length, text);
        return value ? code : SQL_SUCCESS;
    }

    template <class T>
    SQLRETURN Number(std::type_identity_t<T> number) const {
        OutputAs<T>(value, number);
        return SQL_SUCCESS;
    }

    SQLPOINTER value;
    SQLSMALLINT size;  // in bytes
    SQLSMALLINT* length;
};

SQLRETURN ReadState(const Source& source, SQLSMALLINT number, const FieldOut& out) {
    Output(out.length, kStateLength * sizeof(OdbcChar));
    return ReadRecord(source, number, {.state{out.value, out.size, kInBytes}});
}

// The subclasses that ODBC adds to the classes of the ISO standard. Class IM is ODBC's own.
constexpr std::wstring_view kOdbcSubclasses[] = {
    L"01S00", L"01S01", L"01S02", L"01S06", L"01S07", L"07S01", L"08S01", L"21S01",
    L"21S02", L"25S01", L"25S02", L"25S03", L"42S01", L"42S02", L"42S11", L"42S12",
    L"42S21", L"42S22", L"HY095", L"HY097", L"HY098", L"HY099", L"HY100", L"HY101",
    L"HY105", L"HY107", L"HY109", L"HY110", L"HY111", L"HYT00", L"HYT01",
};

// Which standard defines the class of the record's SQLSTATE, or with `ofSubclass` its subclass.
SQLRETURN ReadOrigin(const Source& source, SQLSMALLINT number, bool ofSubclass, const FieldOut& out) {
    std::wstring state;
    set_sql_state(static_cast<ErrorNumber>(FindRecord(*source.context, number)->errorCode), state,
                  source.environment->odbcVersion);
    const bool byOdbc =
        state.starts_with(L"IM") || (ofSubclass && std::ranges::count(kOdbcSubclasses, state) != 0);
    return out.Text(byOdbc ? L"ODBC 3.0" : L"ISO 9075");
}

SQLRETURN ReadSetting(const Source& source, std::wstring ConnectionSettings::*setting, const FieldOut& out) {
    if (!source.connection) {
        out.Text(L"");
        return SQL_SUCCESS;
    }
    const critical_section lock(source.connection->connMutex, "SQLGetDiagField");
    return out.Text((source.connection->settings.*setting).c_str());
}

SQLRETURN ReadStatementField(Statement& statement, SQLSMALLINT number, SQLSMALLINT field,
                             const FieldOut& out) {
    const ErrorState* record = FurtherRecord(statement, number);
    switch (field) {
        case SQL_DIAG_ROW_COUNT:
        case SQL_DIAG_CURSOR_ROW_COUNT: return out.Number<SQLLEN>(statement.RowCount());
        case SQL_DIAG_DYNAMIC_FUNCTION: return out.Text(L"");
        case SQL_DIAG_ROW_NUMBER: return out.Number<SQLLEN>(record ? record->rowNumber : SQL_NO_ROW_NUMBER);
        case SQL_DIAG_COLUMN_NUMBER:
            return out.Number<SQLINTEGER>(record ? record->columnNumber : SQL_NO_COLUMN_NUMBER);
        default: return SQL_ERROR;
    }
}

// What ODBC checks of a field's arguments before it is read.
struct FieldShape {
    int key;
    bool ofRecord;  // else of the header, which takes no record number
    bool isText;
};

constexpr FieldShape kFieldShapes[] = {
    {SQL_DIAG_SQLSTATE, true, true},        {SQL_DIAG_NATIVE, true, false},
    {SQL_DIAG_MESSAGE_TEXT, true, true},    {SQL_DIAG_CLASS_ORIGIN, true, true},
    {SQL_DIAG_SUBCLASS_ORIGIN, true, true}, {SQL_DIAG_CONNECTION_NAME, true, true},
    {SQL_DIAG_SERVER_NAME, true, true},     {SQL_DIAG_ROW_NUMBER, true, false},
    {SQL_DIAG_COLUMN_NUMBER, true, false},  {SQL_DIAG_DYNAMIC_FUNCTION, false, true},
};

SQLRETURN ReadField(const Source& source, SQLSMALLINT number, SQLSMALLINT field, const FieldOut& out) {
    const critical_section lock(*source.mutex, "SQLGetDiagField");
    if (const FieldShape* shape = FindRow(kFieldShapes, field)) {
        if ((shape->isText && out.size < 0) || (shape->ofRecord && number < 1)) return SQL_ERROR;
        if (shape->ofRecord && std::cmp_greater(number, RecordCount(*source.context))) return SQL_NO_DATA;
    }
    switch (field) {
        case SQL_DIAG_RETURNCODE: return out.Number<SQLRETURN>(source.context->lastReturn);
        case SQL_DIAG_NUMBER: return out.Number<SQLINTEGER>(RecordCount(*source.context));
        case SQL_DIAG_SQLSTATE: return ReadState(source, number, out);
        case SQL_DIAG_NATIVE:
            return ReadRecord(source, number, {.native = static_cast<SQLINTEGER*>(out.value)});
        case SQL_DIAG_MESSAGE_TEXT:
            return ReadRecord(source, number,
                              {.message{out.value, out.size, kInBytes}, .length = out.length});
        case SQL_DIAG_CLASS_ORIGIN: return ReadOrigin(source, number, false, out);
        case SQL_DIAG_SUBCLASS_ORIGIN: return ReadOrigin(source, number, true, out);
        case SQL_DIAG_CONNECTION_NAME: return ReadSetting(source, &ConnectionSettings::host, out);
        case SQL_DIAG_SERVER_NAME: return ReadSetting(source, &ConnectionSettings::dsn, out);
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE: return out.Number<SQLINTEGER>(SQL_DIAG_UNKNOWN_STATEMENT);
        default:
            return source.statement ? ReadStatementField(*source.statement, number, field, out) : SQL_ERROR;
    }
}

}  // namespace

SQLRETURN Internal_SQLError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SqlChar* state,
                            SQLINTEGER* native, SqlChar* message, SQLSMALLINT size, SQLSMALLINT* length,
                            unsigned char consume, SQLSMALLINT number) {
    const std::optional<Source> source = SourceOf(environment, connection, statement);
    if (!source) return RefuseHandles();
    const RecordOut out = RecordBuffers(state, native, message, size, length);
    return StopExceptions(kReaderTag, {}, [&] { return ReadRecord(*source, number, out, consume != 0); });
}

SQLRETURN NextError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SqlChar* state,
                    SQLINTEGER* native, SqlChar* message, SQLSMALLINT size, SQLSMALLINT* length) {
    const auto onEntry = VEXA_ON_ENTRY("henv = %#.8lx hdbc = %#.8lx  hstmt = %#.8lx  swMessageMax=%d",
                                       Address(environment), Address(connection), Address(statement), size);
    const auto read = [&] {
        return Internal_SQLError(environment, connection, statement, state, native, message, size, length,
                                 true, 1);
    };
    const auto onReturn = [&](const char* tag, SQLRETURN code) {
        if (!SQL_SUCCEEDED(code)) return CodeOnly()(tag, code);
        TextIn(message, size > 1 ? SQL_NTS : 0).TraceAsBlock("error message");
        VEXA_TRACE(kTraceReturn, tag, "state = %s native = %d",
                   ToLocale(TextIn(state, SQL_NTS).Wide()).c_str(), native ? Load<SQLINTEGER>(native) : 0);
    };
    return Delegate({"SQLError", "SQLErrorW"}, onEntry, read, onReturn);
}

SQLRETURN GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SqlChar* state,
                     SQLINTEGER* native, SqlChar* message, SQLSMALLINT size, SQLSMALLINT* length) {
    static constexpr EntryName kName("SQLGetDiagRec", "SQLGetDiagRecW");
    return Delegate(kName, VEXA_ON_ENTRY("handle = %#.8lx", Address(handle)), [&]() -> SQLRETURN {
        if (!handle) return SQL_ERROR;
        if (handleType == SQL_HANDLE_DESC)
            return Refuse(SQL_INVALID_HANDLE, kName.tag, "SQL_HANDLE_DESC not valid");
        const std::optional<Source> source = SourceOf(handleType, handle);
        if (!source) return SQL_INVALID_HANDLE;
        if (number < 1 || size < 0) return SQL_ERROR;
        return ReadRecord(*source, number, RecordBuffers(state, native, message, size, length));
    });
}

SQLRETURN GetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                       SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    const auto read = [&]() -> SQLRETURN {
        if (!handle) return SQL_ERROR;
        const std::optional<Source> source = SourceOf(handleType, handle);
        return source ? ReadField(*source, number, field, {value, size, length}) : RefuseHandles();
    };
    return Delegate({"SQLGetDiagField", "SQLGetDiagFieldW"},
                    VEXA_ON_ENTRY("handle = %#.8lx", Address(handle)), read);
}

SQLRETURN copy_wstr(SqlChar* destination, SQLSMALLINT size, SQLSMALLINT* length, const wchar_t* source) {
    return StopExceptions("copy_wstr", {}, [&]() -> SQLRETURN {
        const std::wstring_view wide = OrEmpty(source);
        const SQLLEN promised = static_cast<SQLLEN>(wide.size() * sizeof(wchar_t) + sizeof(OdbcChar));
        const TextOut out(destination, size == SQL_NTS ? promised : size, kInBytes);
        const OdbcText text = EncodeText(wide);
        out.OutputLength(length, text.size());
        if (!destination) return SQL_ERROR;
        return out.Fill(text) ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    });
}

}  // namespace Vantorell
