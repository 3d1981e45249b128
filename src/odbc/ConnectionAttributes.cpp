// The options (ODBC 2) and attributes (ODBC 3) of a connection. The attribute functions answer a few
// attributes themselves and pass the others to the option functions.
#include <cwchar>
#include <limits>
#include <optional>
#include <utility>

#include "odbc/Table.h"
#include "odbc/TextFunctions.h"
#include "odbc/vexaodbc.h"

namespace Vantorell {
namespace {

constexpr const char* kGetOptionTag = "SQLGetConnectOption";
constexpr const char* kSetOptionTag = "SQLSetConnectOption";
constexpr const char* kSetAttributeTag = "SQLSetConnectAttr";

constexpr SQLUSMALLINT kLastStatementOption = SQL_ATTR_ROW_ARRAY_SIZE;
constexpr SQLUINTEGER kTxnVersioning = 16;  // of ODBC 2; no longer in the headers
// The driver has its own cursors, whatever the application asks of a driver manager's cursor library.
constexpr SQLUINTEGER kCursorLibraryUse = SQL_CUR_USE_ODBC;

// ---- Options.

// Nothing when it could not be found out; the connection then holds the reason.
using Answer = std::optional<SQLUINTEGER>;

bool HasIsolationRequest(const Connection& connection) {
    return connection.protocolVersion >= ProtocolWith::IsolationRequest;
}

// Tells a connected server of a changed setting.
bool TellServer(Connection& connection, TRANSACTION_OPTION option) {
    if (!connection.Is(kConnected)) return true;
    const SQLRETURN code = connection.SetTransactionOption(option);
    if (code == SQL_SUCCESS) return true;
    VEXA_TRACE(kTraceError, kSetOptionTag, "SetTransactionOption returned %d", code);
    return false;
}

SQLRETURN Ignore(Connection&, SQLUINTEGER) {
    return SQL_SUCCESS;
}

SQLRETURN SetAccessMode(Connection& connection, SQLUINTEGER mode) {
    connection.SetState(kReadOnly, mode == SQL_MODE_READ_ONLY);
    return SQL_SUCCESS;
}

SQLRETURN SetAutocommit(Connection& connection, SQLUINTEGER value) {
    const bool on = value == SQL_AUTOCOMMIT_ON;
    if (on == connection.Is(kAutocommit)) return SQL_SUCCESS;
    // Turning it on commits, which the work that a lost link took with it cannot be.
    if (on && connection.transactionLost) return connection.Transact(SQL_COMMIT);
    connection.SetState(kAutocommit, on);
    if (TellServer(connection, kAutocommitOption)) return SQL_SUCCESS;
    connection.SetState(kAutocommit, !on);
    return SQL_ERROR;
}

// The wait that stands for no limit. It reads back as 0, ODBC's name for it.
constexpr SQLUINTEGER kNoLimit = std::numeric_limits<SQLINTEGER>::max();

Answer GetLoginTimeout(Connection& connection) {
    const SQLUINTEGER seconds = connection.settings.loginTimeout.tv_sec;
    return seconds == kNoLimit ? 0 : seconds;
}

SQLRETURN SetLoginTimeout(Connection& connection, SQLUINTEGER seconds) {
    connection.settings.loginTimeout = {seconds == 0 ? kNoLimit : seconds, 0};
    return SQL_SUCCESS;
}

// Without a server to ask, the level is the one that the next connect brings.
Answer GetIsolation(Connection& connection) {
    if (!connection.Is(kConnected) || !HasIsolationRequest(connection))
        return connection.settings.isolationLevel;
    return connection.GetTransactionIsolation();
}

SQLRETURN SetIsolation(Connection& connection, SQLUINTEGER asked) {
    SQLULEN& level = connection.settings.isolationLevel;
    if (asked == level) return SQL_SUCCESS;

    const bool replaced =
        asked == SQL_TXN_REPEATABLE_READ || asked == SQL_TXN_SERIALIZABLE || asked == kTxnVersioning;
    const bool supported = asked == SQL_TXN_READ_UNCOMMITTED || asked == SQL_TXN_READ_COMMITTED ||
                           (asked == kTxnReadVerified && HasIsolationRequest(connection));
    if (!replaced && !supported) {
        VEXA_TRACE(kTraceError, kSetOptionTag, "Unsupported isolation level %d", static_cast<int>(asked));
        return connection.Fail(kGeneralError);
    }

    const SQLULEN before = std::exchange(level, replaced ? SQL_TXN_READ_COMMITTED : asked);
    if (!TellServer(connection, kIsolationOption)) {
        level = before;
        return SQL_ERROR;
    }
    return replaced ? connection.Warn(kOptionValueChanged) : SQL_SUCCESS;
}

SQLRETURN SetQualifier(Connection& connection, SQLUINTEGER) {
    VEXA_TRACE(kTraceError, kSetOptionTag, "Current Qualifier set to \"\"");
    return connection.Warn(kOptionValueChanged);
}

SQLRETURN SwitchTraceLog(Connection&, SQLUINTEGER on) {
    if (!on) VEXA_TRACE(kTraceDetail, kSetOptionTag, "Log Stopped!");
    SetDebugFlag(on && (GetLogFile() || CreateLogFile()));
    if (on) VEXA_TRACE(kTraceDetail, kSetOptionTag, "Log Started!");
    return SQL_SUCCESS;
}

SQLRETURN SetMetadataId(Connection& connection, SQLUINTEGER value) {
    return value == SQL_FALSE ? SQL_SUCCESS : RefuseOption(connection, kSetOptionTag);
}

SQLRETURN SetFeatures(Connection& connection, SQLUINTEGER features) {
    if (connection.Is(kConnected))
        return Refuse(SQL_ERROR, kSetAttributeTag, "Feature option can only be changed before connecting");
    if (connection.protocolVersion < ProtocolWith::FeatureOptions)
        return Refuse(SQL_ERROR, kSetAttributeTag, "Feature option is only supported for protocol > 57");
    connection.featureOptions = features & (kFastSelect | kFastInsert);
    return SQL_SUCCESS;
}

// What is not here, or is null here, is not supported.
struct Option {
    int key;
    Answer (*get)(Connection&);
    SQLRETURN (*set)(Connection&, SQLUINTEGER);
};

constexpr Option kOptions[] = {
    {SQL_ACCESS_MODE, [](Connection& c) -> Answer { return c.Is(kReadOnly); }, SetAccessMode},
    {SQL_AUTOCOMMIT, [](Connection& c) -> Answer { return c.Is(kAutocommit); }, SetAutocommit},
    {SQL_LOGIN_TIMEOUT, GetLoginTimeout, SetLoginTimeout},
    {SQL_TXN_ISOLATION, GetIsolation, SetIsolation},
    {SQL_CURRENT_QUALIFIER, nullptr, SetQualifier},
    {SQL_ODBC_CURSORS, [](Connection&) -> Answer { return kCursorLibraryUse; }, Ignore},
    // A refusal tells the driver manager that wide and narrow applications may share pooled connections.
    {SQL_ATTR_ANSI_APP, nullptr, [](Connection&, SQLUINTEGER) -> SQLRETURN { return SQL_ERROR; }},
    {SQL_ATTR_CONNECTION_DEAD, [](Connection& c) -> Answer { return !c.Is(kConnected); }, nullptr},
    {SQL_ATTR_DRIVER_LOG, nullptr, SwitchTraceLog},
    {SQL_ATTR_DRIVER_TXN_ISOLATION, GetIsolation, SetIsolation},
    {SQL_ATTR_FEATURE_OPTION, [](Connection& c) -> Answer { return c.featureOptions; }, SetFeatures},
    // Catalog arguments are read as patterns and plain values; reading them as identifiers is not offered.
    {SQL_ATTR_METADATA_ID, [](Connection&) -> Answer { return SQL_FALSE; }, SetMetadataId},
};

// These are the driver manager's business: they succeed and do nothing.
bool IsManagerTraceOption(SQLUSMALLINT option) {
    return option == SQL_OPT_TRACE || option == SQL_OPT_TRACEFILE;
}

SQLRETURN SetOnStatements(Connection& connection, SQLUSMALLINT option, SQLULEN value) {
    const SQLRETURN code = connection.ApplyStatementOption(option, value);
    if (code != SQL_SUCCESS) VEXA_TRACE(kTraceError, kSetOptionTag, "ApplyStatementOption returned %d", code);
    return code;
}

// ---- The attributes that are no options.

template <class Number>
SQLRETURN AnswerNumber(Number number, SQLPOINTER value, SQLINTEGER* length) {
    OutputAs<Number>(value, number);
    Output(length, sizeof number);
    return SQL_SUCCESS;
}

SQLRETURN SetNamespace(Connection& connection, TextIn name) {
    if (name.IsNull()) return SQL_SUCCESS;
    if (!name.IsValid()) return connection.Fail(kInvalidLength);

    std::wstring& current = connection.settings.namespaceName;
    if (!current.empty() && connection.Is(kConnected) && connection.IsAlive() == kOk) {
        return connection.Fail(kNotCapable, kSetAttributeTag,
                               "Can only set a NameSpace if undefined or connection is dead");
    }
    connection.ClearDiagnostics();  // a dead link is no failure here
    current = name.Wide();
    connection.settings.catalog = current;
    return SQL_SUCCESS;
}

SQLRETURN AnswerNamespace(Connection& connection, TextOut out, SQLINTEGER* length) {
    if (!out.IsValid()) return connection.Fail(kInvalidLength);
    return AnswerText(connection, connection.settings.namespaceName, out, length);
}

SQLRETURN SendToken(Connection& connection, TextIn token) {
    if (token.IsNull()) return SQL_SUCCESS;
    if (!token.IsValid()) return connection.Fail(kInvalidLength);
    VEXA_TRACE(kTraceDetail, kSetAttributeTag, "Call to TwoFactor Authentication");
    return connection.SendTwoFactorToken(token.Wide()) ? SQL_SUCCESS : SQL_ERROR;
}

SQLRETURN SetDialect(Connection& connection, SQLPOINTER value, SQLINTEGER length) {
    // No text lies at so low an address: that is a number, whatever length came with it.
    const bool isText = (length > 0 || length == SQL_NTS) && !std::in_range<std::uint16_t>(Address(value));
    if (isText) {
        // Of wide text, only the first character counts.
        const std::wstring digits = TextIn(value, kUnicodeBuild ? 1 : length).Wide();
        connection.sqlDialect = static_cast<std::uint16_t>(std::wcstol(digits.c_str(), nullptr, 10));
    } else {
        connection.sqlDialect = static_cast<std::uint16_t>(Address(value));
    }
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN GetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLPOINTER value) {
    Answer answer;
    const auto get = [&](Connection& connection) -> SQLRETURN {
        if (IsManagerTraceOption(option)) return SQL_SUCCESS;
        const Option* row = FindRow(kOptions, option);
        if (!row || !row->get) return RefuseOption(connection, kGetOptionTag);
        answer = row->get(connection);
        if (!answer) return SQL_ERROR;
        OutputAs<SQLUINTEGER>(value, *answer);
        return SQL_SUCCESS;
    };
    return Enter<Connection>(handle, {kGetOptionTag, "SQLGetConnectOptionW"},
                             VEXA_ON_ENTRY("hdbc = %#.8lx fOption = %u", Address(handle), option), get,
                             VEXA_ON_RETURN("pvParam = %u returning %d", answer.value_or(0), code));
}

SQLRETURN SetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLULEN value) {
    const auto set = [&](Connection& connection) -> SQLRETURN {
        if (option <= kLastStatementOption) return SetOnStatements(connection, option, value);
        if (IsManagerTraceOption(option)) return SQL_SUCCESS;
        const Option* row = FindRow(kOptions, option);
        if (!row || !row->set) return RefuseOption(connection, kSetOptionTag);
        return row->set(connection, static_cast<SQLUINTEGER>(value));
    };
    return Enter<Connection>(
        handle, {kSetOptionTag, "SQLSetConnectOptionW"},
        VEXA_ON_ENTRY("hdbc = %#.8lx fOption = %u vParam = %lu", Address(handle), option, value), set);
}

SQLRETURN GetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                         SQLINTEGER* length) {
    static constexpr EntryName kName("SQLGetConnectAttr", "SQLGetConnectAttrW");
    const auto onEntry = VEXA_ON_ENTRY(
        "hdbc = %#.8lx, Attribute=%d, ValuePtr=%#.8lx, BufferLength=%d, StringLengthPointer=%#.8lx",
        Address(handle), attribute, Address(value), size, Address(length));
    return Enter<Connection>(handle, kName, onEntry, [&](Connection& connection) -> SQLRETURN {
        switch (attribute) {
            case SQL_ATTR_CONNECTION_TIMEOUT:
                return value ? AnswerNumber<SQLUINTEGER>(0, value, length) : connection.Fail(kNotCapable);
            case SQL_ATTR_TWO_FACTOR: {
                const std::optional<bool> enabled = connection.IsTwoFactorEnabled();
                return enabled ? AnswerNumber<SQLUINTEGER>(*enabled, value, length) : SQL_ERROR;
            }
            case SQL_ATTR_SQL_DIALECT: return AnswerNumber<SQLULEN>(connection.sqlDialect, value, length);
            // ODBC 3 made this one a length; as an option of ODBC 2 it stays 32 bits.
            case SQL_ATTR_ODBC_CURSORS: return AnswerNumber<SQLULEN>(kCursorLibraryUse, value, length);
            case SQL_ATTR_CURRENT_CATALOG:
                return AnswerNamespace(connection, {value, size, kInBytes}, length);
            default:
                const SQLRETURN code = GetConnectOption(handle, static_cast<SQLUSMALLINT>(attribute), value);
                if (code == SQL_SUCCESS) Output(length, sizeof(SQLUINTEGER));
                return code;
        }
    });
}

SQLRETURN SetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    const auto onEntry = VEXA_ON_ENTRY("hdbc = %#.8lx, Attribute=%d, Value=%lu, StringLength=%d",
                                       Address(handle), attribute, Address(value), length);
    const auto set = [&](Connection& connection) -> SQLRETURN {
        switch (attribute) {
            // After the logon a request waits as long as its answer takes: no time-out but none can be kept.
            case SQL_ATTR_CONNECTION_TIMEOUT:
                return value == nullptr ? SQL_SUCCESS : connection.Warn(kOptionValueChanged);
            case SQL_ATTR_CURRENT_CATALOG: return SetNamespace(connection, {value, length, kInBytes});
            case SQL_ATTR_TWO_FACTOR: return SendToken(connection, {value, length, kInBytes});
            case SQL_ATTR_SQL_DIALECT: return SetDialect(connection, value, length);
            default: return SetConnectOption(handle, static_cast<SQLUSMALLINT>(attribute), Address(value));
        }
    };
    return Enter<Connection>(handle, {kSetAttributeTag, "SQLSetConnectAttrW"}, onEntry, set,
                             [](const char*, SQLRETURN code) { CodeOnly()(kSetAttributeTag, code); });
}

}  // namespace Vantorell
