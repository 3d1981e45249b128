// The options (ODBC 2) and attributes (ODBC 3) of a statement. The first attributes are the options.
#include <bit>
#include <limits>
#include <optional>

#include "odbc/Table.h"
#include "odbc/TextFunctions.h"

namespace Vantorell {
namespace {

// Reads and sets a statement's options and attributes through tables that map a number to a getter
// and, for attributes, a setter. Numbers in the option range go to the ODBC 2 calls, where the
// table serves reading and the engine does the setting. Other numbers are looked up in
// kAttributes, whose functions work on the statement's options and on its row and parameter
// bindings. Some attributes have no field of their own and are derived from the cursor type, so
// setting one can change what another answers.
constexpr EntryName kGetAttribute("SQLGetStmtAttr", "SQLGetStmtAttrW");

using Getter = SQLULEN (*)(const Statement&);
using Setter = SQLRETURN (*)(Statement&, SQLULEN);

// A getter for settings with one fixed answer. The value is a template argument because a table
// row holds a plain function pointer, which can carry no data.
template <SQLULEN value>
SQLULEN Always(const Statement&) {
    return value;
}

// ---- Options. The engine sets them.

bool IsOption(SQLINTEGER attribute) {
    // ODBC 3 kept the numbers of the old options, so SQL_ATTR_CURSOR_TYPE is in this range as
    // SQL_CURSOR_TYPE. Newer attributes are above it, and scrollability and sensitivity are
    // negative.
    return attribute >= SQL_QUERY_TIMEOUT && attribute <= SQL_ROW_NUMBER;
}

template <auto option>
SQLULEN GetOption(const Statement& statement) {
    return statement.options.*option;
}

// The engine keeps no limit as the longest time that a request can carry. ODBC's name for it is 0.
SQLULEN GetQueryTimeout(const Statement& statement) {
    constexpr SQLULEN kNoLimit = std::numeric_limits<int>::max();
    const SQLULEN seconds = statement.options.queryTimeout;
    // A stored 2147483647 is reported as 0, while a timeout of 30 is reported as 30.
    return seconds == kNoLimit ? 0 : seconds;
}

// Only one bit is stored, so any concurrency that is not read-only reads back as SQL_CONCUR_LOCK.
SQLULEN GetConcurrency(const Statement& statement) {
    return statement.options.readOnly ? SQL_CONCUR_READ_ONLY : SQL_CONCUR_LOCK;
}

SQLULEN GetRowNumber(const Statement& statement) {
    return statement.RowNumber();
}

// For reading only. An option in the range but without a row, such as SQL_MAX_LENGTH or
// SQL_KEYSET_SIZE, is refused.
constexpr Keyed<Getter> kOptions[] = {
    {SQL_QUERY_TIMEOUT, GetQueryTimeout},
    {SQL_MAX_ROWS, GetOption<&StatementOptions::maxRows>},
    {SQL_NOSCAN, Always<SQL_NOSCAN_ON>},
    {SQL_ASYNC_ENABLE, Always<SQL_ASYNC_ENABLE_OFF>},
    {SQL_BIND_TYPE, GetOption<&StatementOptions::rowBindSize>},
    {SQL_CURSOR_TYPE, GetOption<&StatementOptions::cursorType>},
    {SQL_CONCURRENCY, GetConcurrency},
    {SQL_ROWSET_SIZE, GetOption<&StatementOptions::rowsetSize>},
    {SQL_RETRIEVE_DATA, Always<SQL_RD_ON>},
    {SQL_USE_BOOKMARKS, Always<SQL_UB_OFF>},
    {SQL_ROW_NUMBER, GetRowNumber},
};

// On 64-bit platforms ODBC gives the options that count rows or bytes the width of a length.
bool IsLengthOption(SQLUSMALLINT option) {
    return option == SQL_MAX_ROWS || option == SQL_MAX_LENGTH || option == SQL_KEYSET_SIZE ||
           option == SQL_ROWSET_SIZE;
}

// Every answer is an SQLULEN when asked for as an attribute. As an option, it is 32 bits unless it is a
// length.
template <class Number>
SQLRETURN GetStmtOption(SQLHSTMT handle, SQLUSMALLINT option, SQLPOINTER value) {
    // Lives outside the lambda so that the return trace can print it; a refused option is traced
    // as 0.
    Number answer = 0;
    const auto get = [&](Statement& statement) -> SQLRETURN {
        const auto* row = FindRow(kOptions, option);
        if (!row) return RefuseOption(statement, "SQLGetStmtOption");
        answer = static_cast<Number>(row->value(statement));
        OutputAs<Number>(value, answer);
        return SQL_SUCCESS;
    };
    return Enter<Statement>(handle, "SQLGetStmtOption",
                            VEXA_ON_ENTRY("hstmt = %#.8lx fOption = %u", Address(handle), option), get,
                            VEXA_ON_RETURN("pvParam = %ld returning %d", static_cast<long>(answer), code));
}

// The cursor that SQLSetScrollOptions asks for; nothing for a mixed one.
std::optional<SQLULEN> CursorTypeFor(SQLLEN keysetSize, SQLUSMALLINT rowsetSize) {
    // The named values are zero or negative, so they cannot be mistaken for a real keyset size. A
    // positive size must equal the rowset: 20 and 20 give a keyset-driven cursor, while 100 and 20
    // ask for a mixed one and give nothing.
    switch (keysetSize) {
        case SQL_SCROLL_FORWARD_ONLY: return SQL_CURSOR_FORWARD_ONLY;
        case SQL_SCROLL_KEYSET_DRIVEN: return SQL_CURSOR_KEYSET_DRIVEN;
        case SQL_SCROLL_DYNAMIC: return SQL_CURSOR_DYNAMIC;
        case SQL_SCROLL_STATIC: return SQL_CURSOR_STATIC;
        default: return keysetSize == rowsetSize ? std::optional(SQL_CURSOR_KEYSET_DRIVEN) : std::nullopt;
    }
}

// ---- Attributes.

// A number or a pointer, in one of the statement's groups of fields, that is stored as it comes.
template <auto group, auto field>
SQLULEN GetField(const Statement& statement) {
    // bit_cast compiles only for a field exactly as wide as SQLULEN. A field of another width
    // needs a getter of its own.
    return std::bit_cast<SQLULEN>(statement.*group.*field);
}

// Nothing is checked here: a pointer is kept as given, and the application must keep its target
// alive for as long as it is set.
template <auto group, auto field>
SQLRETURN SetField(Statement& statement, SQLULEN value) {
    Store(&(statement.*group.*field), value);
    return SQL_SUCCESS;
}

bool IsDescriptor(SQLINTEGER attribute) {
    // Relies on the four descriptor attributes having consecutive numbers in ODBC.
    return attribute >= SQL_ATTR_APP_ROW_DESC && attribute <= SQL_ATTR_IMP_PARAM_DESC;
}

template <std::size_t index>
SQLULEN GetDescriptor(const Statement& statement) {
    // The handle is the address of an area inside the statement, so it differs for each of the
    // four and is valid only as long as the statement.
    return Address(&statement.descriptorAreas[index]);
}

SQLULEN GetSensitivity(const Statement& statement) {
    return statement.options.cursorType == SQL_CURSOR_STATIC ? SQL_INSENSITIVE : SQL_UNSPECIFIED;
}

SQLRETURN SetSensitivity(Statement& statement, SQLULEN value) {
    // Unspecified asks for nothing, so the cursor type stays as it is, even when it is static.
    if (value == SQL_UNSPECIFIED) return SQL_SUCCESS;
    if (value != SQL_INSENSITIVE) return RefuseOption(statement, kGetAttribute.tag);
    // Insensitive is expressed as a static, read-only cursor. On a forward-only statement this
    // also makes the cursor scrollable, as GetScrollable will then report.
    statement.options.cursorType = SQL_CURSOR_STATIC;
    statement.options.readOnly = true;
    return SQL_SUCCESS;
}

// Derived from the cursor type, so it also changes when SQL_CURSOR_TYPE or the sensitivity is set.
SQLULEN GetScrollable(const Statement& statement) {
    return statement.options.cursorType == SQL_CURSOR_FORWARD_ONLY ? SQL_NONSCROLLABLE : SQL_SCROLLABLE;
}

SQLRETURN SetScrollable(Statement& statement, SQLULEN value) {
    if (value == SQL_NONSCROLLABLE) statement.options.cursorType = SQL_CURSOR_FORWARD_ONLY;
    // Asking for scrolling picks the static type, also where a keyset-driven or dynamic cursor was
    // set before.
    if (value == SQL_SCROLLABLE) statement.options.cursorType = SQL_CURSOR_STATIC;
    return SQL_SUCCESS;
}

// Parameters are not described unasked, and catalog arguments are never read as identifiers.
SQLRETURN KeepOff(Statement& statement, SQLULEN value) {
    // Setting the value that already holds succeeds, so an application that states the default
    // explicitly gets no error.
    return value == SQL_FALSE ? SQL_SUCCESS : RefuseOption(statement, kGetAttribute.tag);
}

SQLULEN GetParamsetSize(const Statement& statement) {
    return statement.paramBinding.paramsetSize;
}

SQLRETURN SetParamsetSize(Statement& statement, SQLULEN count) {
    // The limit follows from the field's type. Without the check a larger count would be cut
    // silently when stored, and fewer sets of parameters would be executed than were asked for.
    constexpr unsigned kLargest = std::numeric_limits<decltype(ParameterBinding::paramsetSize)>::max();
    if (count > kLargest) {
        VEXA_TRACE(kTraceError, "SQLParamOptions", "Max. crow of %u exceeded", kLargest);
        return statement.Fail(kInvalidAttributeValue);
    }
    statement.paramBinding.paramsetSize = count;
    return SQL_SUCCESS;
}

SQLRETURN SetRowArraySize(Statement& statement, SQLULEN count) {
    // Shares its field with the ODBC 2 option, so setting either one changes both, and SQLFetch
    // sees the result. Going through the engine applies the same treatment to both.
    return statement.SetODBCStmtOption(SQL_ROWSET_SIZE, count);
}

// What is not here, or is null here, is not supported.
struct Attribute {
    int key;
    Getter get;
    // Null makes the attribute read-only, as with the four descriptors, which can be asked for but
    // not replaced.
    Setter set;
};

// Pairs the getter and the setter for one field, so a row cannot read one field and write another.
template <auto field>
constexpr Attribute RowField(int key) {
    return {key, GetField<&Statement::rowBinding, field>, SetField<&Statement::rowBinding, field>};
}

template <auto field>
constexpr Attribute ParameterField(int key) {
    return {key, GetField<&Statement::paramBinding, field>, SetField<&Statement::paramBinding, field>};
}

// An attribute with an option's number, such as the row bind type, does not belong here: IsOption
// catches it before this table is searched.
constexpr Attribute kAttributes[] = {
    {SQL_ATTR_CURSOR_SENSITIVITY, GetSensitivity, SetSensitivity},
    {SQL_ATTR_CURSOR_SCROLLABLE, GetScrollable, SetScrollable},
    {SQL_ATTR_ENABLE_AUTO_IPD, Always<SQL_FALSE>, KeepOff},
    ParameterField<&ParameterBinding::paramBindOffsetPtr>(SQL_ATTR_PARAM_BIND_OFFSET_PTR),
    ParameterField<&ParameterBinding::paramBindType>(SQL_ATTR_PARAM_BIND_TYPE),
    ParameterField<&ParameterBinding::paramStatusPtr>(SQL_ATTR_PARAM_STATUS_PTR),
    ParameterField<&ParameterBinding::paramsProcessedPtr>(SQL_ATTR_PARAMS_PROCESSED_PTR),
    {SQL_ATTR_PARAMSET_SIZE, GetParamsetSize, SetParamsetSize},
    RowField<&RowBinding::rowBindOffsetPtr>(SQL_ATTR_ROW_BIND_OFFSET_PTR),
    RowField<&RowBinding::rowStatusPtr>(SQL_ATTR_ROW_STATUS_PTR),
    RowField<&RowBinding::rowsFetchedPtr>(SQL_ATTR_ROWS_FETCHED_PTR),
    {SQL_ATTR_ROW_ARRAY_SIZE, GetOption<&StatementOptions::rowsetSize>, SetRowArraySize},
    {SQL_ATTR_METADATA_ID, Always<SQL_FALSE>, KeepOff},
    {SQL_ATTR_APP_ROW_DESC, GetDescriptor<0>, nullptr},
    {SQL_ATTR_APP_PARAM_DESC, GetDescriptor<1>, nullptr},
    {SQL_ATTR_IMP_ROW_DESC, GetDescriptor<2>, nullptr},
    {SQL_ATTR_IMP_PARAM_DESC, GetDescriptor<3>, nullptr},
};

}  // namespace

SQLRETURN GetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                      SQLINTEGER* length) {
    const auto onEntry =
        VEXA_ON_ENTRY("hstmt = %#.8lx, Attribute=%d, %s=%#.8lx, BufferLength=%d, StringLengthPointer=%#.8lx",
                      Address(handle), attribute, kUnicodeBuild ? "ValuePtr" : "Value", Address(value), size,
                      Address(length));
    return Enter<Statement>(handle, kGetAttribute, onEntry, [&](Statement& statement) -> SQLRETURN {
        if (IsOption(attribute)) {
            // Instantiated with SQLULEN for every option, so an attribute fills 8 bytes on a
            // 64-bit platform even where SQLGetStmtOption would write 4.
            const SQLRETURN code = GetStmtOption<SQLULEN>(handle, attribute, value);
            if (code == SQL_SUCCESS) Output(length, sizeof(SQLULEN));
            return code;
        }
        const Attribute* row = FindRow(kAttributes, attribute);
        if (!row || !row->get) return RefuseOption(statement, kGetAttribute.tag);
        OutputAs<SQLULEN>(value, row->get(statement));
        // For a descriptor handle the length is left untouched.
        if (!IsDescriptor(attribute)) Output(length, sizeof(SQLULEN));
        return SQL_SUCCESS;
    });
}

SQLRETURN SetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    const auto onEntry = VEXA_ON_ENTRY("hstmt = %#.8lx, Attribute=%d, ValuePtr=%lu, StringLength=%d",
                                       Address(handle), attribute, Address(value), length);
    const auto set = [&](Statement& statement) {
        // For these attributes the pointer argument carries the number itself, so it is converted
        // and not followed.
        if (IsOption(attribute)) return SQLSetStmtOption(handle, attribute, Address(value));
        const Attribute* row = FindRow(kAttributes, attribute);
        // A descriptor has a row but no setter, and is refused just like an unknown attribute.
        if (!row || !row->set) return RefuseOption(statement, kGetAttribute.tag);
        return row->set(statement, Address(value));
    };
    return Enter<Statement>(handle, {"SQLSetStmtAttr", "SQLSetStmtAttrW"}, onEntry, set);
}

}  // namespace Vantorell

using namespace Vantorell;

extern "C" {

SQLRETURN SQLGetStmtOption(SQLHSTMT handle, SQLUSMALLINT option, SQLPOINTER value) {
    // The width must match the application's variable: writing 8 bytes for an option such as
    // SQL_CURSOR_TYPE would overrun a 32-bit one.
    if (IsLengthOption(option)) return GetStmtOption<SQLULEN>(handle, option, value);
    return GetStmtOption<SQLUINTEGER>(handle, option, value);
}

SQLRETURN SQLSetStmtOption(SQLHSTMT handle, SQLUSMALLINT option, SQLULEN value) {
    const auto onEntry =
        VEXA_ON_ENTRY("hstmt = %#.8lx fOption = %u vParam = %lu", Address(handle), option, value);
    return Enter<Statement>(handle, "SQLSetStmtOption", onEntry,
                            [&](Statement& statement) { return statement.SetODBCStmtOption(option, value); });
}

SQLRETURN SQLParamOptions(SQLHSTMT handle, SQLULEN count, SQLULEN* processed) {
    const auto onEntry =
        VEXA_ON_ENTRY("hstmt = %#.8lx crow = %lu pirow = %#.8lx", Address(handle), count, Address(processed));
    return Enter<Statement>(handle, "SQLParamOptions", onEntry, [&](Statement& statement) {
        const SQLRETURN code = SetParamsetSize(statement, count);
        // Stored only once the count is accepted, so a refused call leaves both settings as they
        // were.
        if (code == SQL_SUCCESS) statement.paramBinding.paramsProcessedPtr = processed;
        return code;
    });
}

SQLRETURN SQLSetScrollOptions(SQLHSTMT handle, SQLUSMALLINT concurrency, SQLLEN keysetSize,
                              SQLUSMALLINT rowsetSize) {
    const auto onEntry = VEXA_ON_ENTRY("hstmt = %#.8lx fConcurrency = %u crowKeyset = %ld crowRowset = %u",
                                       Address(handle), concurrency, keysetSize, rowsetSize);
    return Enter<Statement>(handle, "SQLSetScrollOptions", onEntry, [&](Statement& statement) {
        // Settled before anything is set, so a request for a mixed cursor changes nothing.
        const std::optional<SQLULEN> cursorType = CursorTypeFor(keysetSize, rowsetSize);
        if (!cursorType) return RefuseOption(statement, "SQLSetScrollOptions");
        SQLSetStmtOption(handle, SQL_CURSOR_TYPE, *cursorType);  // settles for the nearest type there is
        const SQLRETURN code = SQLSetStmtOption(handle, SQL_ROWSET_SIZE, rowsetSize);
        // The concurrency comes last and is set only after a plain success for the rowset size. If
        // that step returns anything else, its code is returned and the cursor type already set
        // stays.
        return code == SQL_SUCCESS ? SQLSetStmtOption(handle, SQL_CONCURRENCY, concurrency) : code;
    });
}

}  // extern "C"
