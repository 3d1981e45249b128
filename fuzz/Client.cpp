/*
 * Plays the application's part in fuzzing: it turns the words of a script into ODBC calls and puts
 * many of the results through CheckCall. For a binding, CType makes bytes from words, and an
 * Arrays object owns the buffers while the driver holds their addresses. SetRowsetSize and
 * SetParamsetSize fix the count and stride for later bindings and drop earlier ones, so they come
 * before BindColumn and BindParameter. Both ways of executing go through SupplyValues, which hands
 * over the values that were announced for later.
 */
#include "Client.h"

#include <cstring>

#include "Require.h"

namespace fuzz {
namespace {

using support::LittleEndian;

constexpr std::size_t kMostElements = 8;
constexpr std::size_t kLargestBuffer = 9000;
constexpr std::size_t kMostDescribed = 4;
constexpr SQLSMALLINT kMostRecords = 3;

// The result holds the raw bytes of the wchar_t characters and no terminator.
std::string WideBytes(std::string_view utf8) {
    const std::wstring wide = support::ToWide(utf8);
    return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)};
}

// A digit is the field's width in bytes, so '2' with "2024" gives the two bytes of 0x07E8.
// Floating-point words are copied into a string first, because strtof and strtod need a terminator
// that a string_view does not promise.
std::string FieldBytes(char field, std::string_view word) {
    if (field != 'f' && field != 'd') return LittleEndian(NumberOf(word), field - '0');
    const std::string text(word);
    if (field == 'f')
        return LittleEndian(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), 4);
    return LittleEndian(std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)), 8);
}

// Returns whether there was a record.
bool ReadRecords(SQLSMALLINT type, SQLHANDLE handle) {
    // SQLGetDiagRec takes the room for its message in characters, hence length(), whereas
    // SQLGetDiagField below takes bytes, hence size().
    const Text state(SQL_SQLSTATE_SIZE + 1), message(90);
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLSMALLINT number = 1;
    while (number <= kMostRecords &&
           SQL_SUCCEEDED(SQLGetDiagRec(type, handle, number, state.data(), &native, message.data(),
                                       message.length(), &length))) {
        for (const SQLSMALLINT field : {SQL_DIAG_NUMBER, SQL_DIAG_ROW_NUMBER, SQL_DIAG_SERVER_NAME})
            SQLGetDiagField(type, handle, number, field, message.data(), message.size(), &length);
        ++number;
    }
    return number > 1;
}

// SQL_NEED_DATA is not among the accepted codes, so the result of an execution must go through
// SupplyValues before it comes here.
void CheckCall(SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle) {
    if (code == SQL_ERROR || code == SQL_SUCCESS_WITH_INFO)
        Require(ReadRecords(type, handle), "an error or a warning has a diagnostic");
    else
        Require(code == SQL_SUCCESS || code == SQL_NO_DATA, "a call returns one of ODBC's codes");
}

// How a parameter is passed.
struct Use {
    std::string_view name;
    SQLSMALLINT direction;
    SQLLEN indicator;  // 0 for the value's length
};

constexpr Use kUses[] = {
    {"in", SQL_PARAM_INPUT, 0},
    {"out", SQL_PARAM_OUTPUT, 0},
    {"inout", SQL_PARAM_INPUT_OUTPUT, 0},
    {"nts", SQL_PARAM_INPUT, SQL_NTS},
    {"later", SQL_PARAM_INPUT, SQL_DATA_AT_EXEC},
    {"omitted", SQL_PARAM_INPUT, SQL_DEFAULT_PARAM},
    {"senseless", SQL_PARAM_INPUT, -42},
};

}  // namespace

// Where SQLTCHAR is one byte the text is kept as it is; otherwise it is widened to wchar_t.
Text::Text(std::string_view utf8) : buffer_(sizeof(SQLTCHAR) == 1 ? std::string(utf8) : WideBytes(utf8)) {}

// With SQL_C_DEFAULT the driver picks the C type from the SQL type, so the buffer has room for at
// least a timestamp. A type with fields ignores the wish and gets the sum of their widths:
// "2222224" is 16 bytes.
std::size_t CType::Size(std::size_t wanted) const {
    if (code == SQL_C_DEFAULT) return std::max(wanted, sizeof(SQL_TIMESTAMP_STRUCT));
    return fields.empty() ? wanted : Value({}).size();
}

std::string CType::Value(std::string_view word) const {
    if (fields.empty()) return code == SQL_C_WCHAR ? WideBytes(BytesOf(word)) : BytesOf(word);
    std::string bytes;
    // Each field takes the next part of the word up to a comma, so "2024,2,29" fills the three
    // two-byte fields of a date.
    for (const char field : fields) bytes += FieldBytes(field, TakeUntil(word, ','));
    return bytes;
}

// ---- Connection.

Connection::Connection(const Options& options) : server(options.logon) {
    SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment);
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(options.odbc2 ? SQL_OV_ODBC2 : SQL_OV_ODBC3),
                  0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &handle);
}

Connection::~Connection() {
    SQLDisconnect(handle);
    SQLFreeHandle(SQL_HANDLE_DBC, handle);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
}

void Connection::Open(std::string_view connectionString) const {
    // The completed connection string gets twice as many characters as the input has bytes: 20
    // bytes in leave room for 40 out.
    const Text in(connectionString), out(connectionString.size() * 2);
    SQLSMALLINT length = 0;
    Check(SQLDriverConnect(handle, nullptr, in.data(), in.length(), out.data(), out.length(), &length,
                           SQL_DRIVER_NOPROMPT));
}

void Connection::Check(SQLRETURN code) const {
    CheckCall(code, SQL_HANDLE_DBC, handle);
}

// With room for only nine characters, longer answers are cut short. The numeric answers go into
// the same buffer, and the return codes are not looked at.
void Connection::ReadInformation() const {
    const Text answer(9);
    SQLSMALLINT length = 0;
    for (const SQLUSMALLINT type : {SQL_DATA_SOURCE_NAME, SQL_SERVER_NAME, SQL_DATABASE_NAME, SQL_USER_NAME,
                                    SQL_DBMS_NAME, SQL_DBMS_VER, SQL_COLLATION_SEQ, SQL_IDENTIFIER_QUOTE_CHAR,
                                    SQL_TXN_ISOLATION_OPTION, SQL_SCROLL_OPTIONS})
        SQLGetInfo(handle, type, answer.data(), answer.size(), &length);
}

// ---- Statement.

Statement::Statement(const Connection& connection) {
    SQLAllocHandle(SQL_HANDLE_STMT, connection.handle, &handle);
}

Statement::~Statement() {
    SQLFreeHandle(SQL_HANDLE_STMT, handle);
}

// SQL_NO_DATA is accepted by CheckCall but still gives false here, since it is not a success.
bool Statement::Check(SQLRETURN code) const {
    CheckCall(code, SQL_HANDLE_STMT, handle);
    return SQL_SUCCEEDED(code);
}

void Statement::Prepare(std::string_view sql) const {
    const Text text(sql);
    Check(SQLPrepare(handle, text.data(), text.length()));
}

void Statement::Execute() const {
    Check(SupplyValues(SQLExecute(handle)));
}

void Statement::ExecuteDirect(std::string_view sql) const {
    const Text text(sql);
    Check(SupplyValues(SQLExecDirect(handle, text.data(), text.length())));
}

// Each SQLParamData either names the next parameter that wants its value or, when none is left,
// runs the statement and returns its final code. The token is the address given to
// SQLBindParameter. It still matches after a Binding has been moved into the map, because moving a
// Buffer leaves its heap block in place.
SQLRETURN Statement::SupplyValues(SQLRETURN code) const {
    while (code == SQL_NEED_DATA) {
        SQLPOINTER token = nullptr;
        code = SQLParamData(handle, &token);
        for (const auto& [number, binding] : parameters_.bindings) {
            if (code != SQL_NEED_DATA || token != binding.data.data()) continue;
            for (const std::string& piece : binding.pieces) {
                const Buffer bytes(piece);
                Check(SQLPutData(handle, bytes.data(), bytes.size()));
            }
        }
    }
    return code;
}

void Statement::Describe(std::size_t room) const {
    const Text text(room);
    SQLSMALLINT count = 0, length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLLEN number = 0;
    Check(SQLRowCount(handle, &number));
    Check(SQLNumResultCols(handle, &count));
    for (SQLUSMALLINT i = 1; i <= std::min<std::size_t>(count, kMostDescribed); ++i) {
        SQLDescribeCol(handle, i, text.data(), text.length(), &length, &type, &size, &digits, &nullable);
        // The two ranges cover the older and the newer numbers of the column attributes. They also
        // include numbers that ODBC does not define, so an error is expected for some and the
        // codes are not checked.
        for (const auto& [first, last] : {std::pair(+SQL_COLUMN_NAME, +SQL_DESC_NUM_PREC_RADIX),
                                          std::pair(+SQL_DESC_COUNT, +SQL_DESC_OCTET_LENGTH)}) {
            for (int field = first; field <= last; ++field)
                SQLColAttribute(handle, i, field, text.data(), text.size(), &length, &number);
        }
    }
    Check(SQLNumParams(handle, &count));
    for (SQLUSMALLINT i = 1; i <= std::min<std::size_t>(count, kMostDescribed); ++i)
        Check(SQLDescribeParam(handle, i, &type, &size, &digits, &nullable));
}

// ---- Bindings.

void Statement::Arrays::Resize(Words& words) {
    // At least one element, so that count - 1 in Allocate cannot wrap around.
    count = std::max<std::size_t>(words.Count(kMostElements), 1);
    stride = words.Count(kLargestBuffer);
    statuses = Buffer(count * sizeof(SQLUSMALLINT));
    // Frees the bound buffers, so the callers first make the driver forget their addresses with
    // SQLFreeStmt.
    bindings.clear();
}

// The last element takes only its own size, not a whole stride. Three elements of 4 bytes take 204
// bytes with a stride of 100, and 12 when bound by column.
Statement::Binding Statement::Arrays::Allocate(std::size_t size) const {
    return {Buffer((count - 1) * Step(size) + size),
            Buffer((count - 1) * Step(sizeof(SQLLEN)) + sizeof(SQLLEN))};
}

void Statement::SetRowsetSize(Words& words) {
    SQLFreeStmt(handle, SQL_UNBIND);
    columns_.Resize(words);
    SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, AsPointer(columns_.count), 0);
    SQLSetStmtAttr(handle, SQL_ATTR_ROW_BIND_TYPE, AsPointer(columns_.stride), 0);
    SQLSetStmtAttr(handle, SQL_ATTR_ROW_STATUS_PTR, columns_.statuses.data(), 0);
    SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &columns_.processed, 0);
}

void Statement::SetParamsetSize(Words& words) {
    SQLFreeStmt(handle, SQL_RESET_PARAMS);
    parameters_.Resize(words);
    // BindParameter writes an indicator for each set at this distance, and a smaller stride would
    // make them overlap. A stride of 3 becomes 8 where SQLLEN has 8 bytes; 0 stays 0 and means
    // binding by column.
    if (parameters_.stride != 0) parameters_.stride = std::max(parameters_.stride, sizeof(SQLLEN));
    SQLSetStmtAttr(handle, SQL_ATTR_PARAMSET_SIZE, AsPointer(parameters_.count), 0);
    SQLSetStmtAttr(handle, SQL_ATTR_PARAM_BIND_TYPE, AsPointer(parameters_.stride), 0);
    SQLSetStmtAttr(handle, SQL_ATTR_PARAM_STATUS_PTR, parameters_.statuses.data(), 0);
    SQLSetStmtAttr(handle, SQL_ATTR_PARAMS_PROCESSED_PTR, &parameters_.processed, 0);
}

void Statement::BindColumn(SQLUSMALLINT number, Words& words) {
    const CType& type = words.Pick(kCTypes);
    const std::size_t size = type.Size(words.Count(kLargestBuffer));
    Binding binding = columns_.Allocate(size);
    // The map takes the new buffers only once the driver has accepted them. After a failure the
    // old binding stays alive, as the driver may still hold its address.
    if (Check(SQLBindCol(handle, number, type.code, binding.data.data(), static_cast<SQLLEN>(size),
                         binding.indicators.data<SQLLEN>())))
        columns_.bindings.insert_or_assign(number, std::move(binding));
}

// Works on its own copy of the words, so reading the values does not move the caller's position.
void Statement::BindParameter(SQLUSMALLINT number, Words words) {
    const CType& type = words.Pick(kCTypes);
    const auto sqlType = static_cast<SQLSMALLINT>(words.Number());
    const auto columnSize = static_cast<SQLULEN>(words.Number());
    const auto digits = static_cast<SQLSMALLINT>(words.Number());
    const Use& use = words.Pick(kUses);

    std::vector<std::string> values;
    std::vector<SQLLEN> indicators;
    // Input grows from nothing to its longest value; a parameter with output asks for at least one
    // byte to write to.
    std::size_t size = type.Size(use.direction == SQL_PARAM_INPUT ? 0 : 1);
    // Runs at least once, even with no words left, so values is never empty and the modulo below
    // is defined.
    do {
        const std::string_view word = words.Next();
        std::string& value = values.emplace_back(type.Value(word));
        const SQLLEN indicator = use.indicator != 0 ? use.indicator : std::ssize(value);
        // "_" wins over every use, including "later". The length was taken before the terminator
        // or padding is added below, so it covers the value alone.
        indicators.push_back(word == "_" ? SQL_NULL_DATA : indicator);
        if (use.indicator == SQL_NTS && type.fields.empty()) value += type.Value("%00");
        if (type.code == SQL_C_DEFAULT) value.resize(type.Size(value.size()));
        size = std::max(size, value.size());
    } while (!words.AtEnd() && values.size() < kMostElements);
    if (parameters_.Step(size) < size) return;  // the rows would overlap

    Binding binding = parameters_.Allocate(size);
    for (std::size_t set = 0; set < parameters_.count; ++set) {
        // Fewer values than sets are repeated in turn: with two values, sets 0, 1 and 2 get the
        // first, the second and the first again. A value shorter than size leaves zeros behind it,
        // as the buffer starts out zeroed.
        const std::size_t i = set % values.size();
        values[i].copy(binding.data.data() + set * parameters_.Step(size), size);
        // Copied with memcpy because an odd stride can put an indicator at an address that is not
        // aligned for SQLLEN.
        std::memcpy(binding.indicators.data() + set * parameters_.Step(sizeof(SQLLEN)), &indicators[i],
                    sizeof(SQLLEN));
    }
    // Moved only after the loop has copied from the values. SupplyValues sends them as pieces if
    // the driver asks for this parameter.
    binding.pieces = std::move(values);
    if (Check(SQLBindParameter(handle, number, use.direction, type.code, sqlType, columnSize, digits,
                               binding.data.data(), static_cast<SQLLEN>(size),
                               binding.indicators.data<SQLLEN>())))
        parameters_.bindings.insert_or_assign(number, std::move(binding));
}

}  // namespace fuzz
