// Opening and closing a connection. The driver never prompts.
#include <algorithm>
#include <cwctype>
#include <string>

#include "engine/ConnectionString.h"
#include "odbc/TextFunctions.h"
#include "runtime/Ascii.h"
#include "runtime/Encodings.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

constexpr std::wstring_view kDefaultPort = L"1972";
constexpr std::wstring_view kPasswordMask = L"*";

// Whatever the driver makes of the key: PWD and odbc.ini's Password, also with blanks or letters beside them.
bool NamesPassword(std::wstring_view key) {
    return key.find(L"PWD") != key.npos || key.find(L"PASSWORD") != key.npos;
}

// A connection string as the trace may show it: in upper case and without any password, also past the ";;"
// that ends what the driver reads.
std::wstring Masked(std::wstring text) {
    for (wchar_t& character : text) {
        // By hand for ASCII, so that no locale can keep a key from being recognised.
        if (IsAscii(character))
            character = UpperAscii(character);
        else if (static_cast<char32_t>(character) <= encoding::kLastLatin1)
            character = static_cast<wchar_t>(std::towupper(character));
    }
    for (std::size_t key = 0; key < text.size();) {
        const std::size_t equals = std::min(text.find_first_of(L"=;", key), text.size());
        if (equals == text.size() || text[equals] == L';') {
            key = equals + 1;  // an element without a value
            continue;
        }
        const std::size_t value = equals + 1, end = ValueEnd(text, value);
        const bool secret = NamesPassword(std::wstring_view(text).substr(key, equals - key));
        if (secret) text.replace(value, end - value, kPasswordMask);
        key = (secret ? value + kPasswordMask.size() : end) + 1;
    }
    return text;
}

std::wstring Credentials(const ConnectionSettings& settings, std::wstring_view password) {
    const std::wstring login = L";UID=" + BracedValue(settings.uid) + L";PWD=" + BracedValue(password);
    const std::wstring principal = BracedValue(settings.servicePrincipal);
    switch (settings.authMethod) {
        case kKerberosAuth:
            return L";AUTHENTICATION METHOD=1;SECURITY LEVEL=" + std::to_wstring(settings.securityLevel) +
                   L";SERVICE PRINCIPAL NAME=" + principal;
        case kTlsAuth:
            return L";AUTHENTICATION METHOD=2;SECURITY LEVEL=10;SSL SERVER NAME=" + principal + login;
        default: return L";AUTHENTICATION METHOD=0" + login;
    }
}

// The string that opens the same connection again.
std::wstring CompletedString(const Connection& connection, const std::wstring& given,
                             std::wstring_view password) {
    const ConnectionSettings& settings = connection.settings;
    std::wstring text = !settings.dsn.empty()          ? L"DSN=" + BracedValue(settings.dsn)
                        : !settings.driverName.empty() ? L"DRIVER=" + BracedValue(settings.driverName)
                                                       : given;
    text += L";SERVER=" + BracedValue(settings.host) + L";PORT=" + BracedValue(settings.port) +
            L";DATABASE=" + BracedValue(settings.namespaceName);
    text += Credentials(settings, password);
    text += settings.staticCursors.value_or(false) ? L";STATIC CURSORS=1" : L";STATIC CURSORS=0";
    // This key switches the time-out off.
    text += settings.queryTimeoutEnabled.value_or(false) ? L";QUERY TIMEOUT=0" : L";QUERY TIMEOUT=1";
    if constexpr (kUnicodeBuild)
        text += settings.unicodeSqlTypes.value_or(false) ? L";UNICODE SQLTYPES=1" : L";UNICODE SQLTYPES=0";
    if (const unsigned prefetch = connection.getStreamPrefetchSize())
        text += L";STREAMPREFETCH=" + std::to_wstring(prefetch);
    return text;
}

// As much of a returned string as the buffer could hold, in whole characters, for the trace. The 8-bit
// libraries count that room in bytes of the locale's text.
std::string TracedResult(std::wstring_view text, const TextOut& buffer) {
    const std::size_t room = buffer.IsWanted() ? buffer.Room() - 1 : 0;
    if constexpr (kUnicodeBuild)
        return ToLocale(text.substr(0, room));
    else
        return ToLocale(text, room);
}

SQLRETURN ConnectWithString(Connection& connection, const std::wstring& text) {
    ConnectionSettings& settings = connection.settings;
    connection.ParseDatasourceInfo(text);
    if (settings.driverName.empty() && !settings.dsn.empty()) connection.ODBCINILookup();
    if (settings.port.empty()) settings.port = kDefaultPort;
    return connection.Connect();
}

}  // namespace

SQLRETURN Connect(SQLHDBC handle, TextIn dsn, TextIn user, TextIn password) {
    const auto onEntry = [&](const char* tag) {
        HandleOnly<Connection>(handle)(tag);
        dsn.Trace("DSN");
        user.Trace("USERNAME");
    };
    return Enter<Connection>(handle, {"SQLConnect", "SQLConnectW"}, onEntry, [&](Connection& connection) {
        if (connection.Is(kConnected)) return connection.Fail(kConnectionInUse);
        if (!dsn.IsValid() || !user.IsValid() || !password.IsValid()) return connection.Fail(kInvalidLength);
        ConnectionSettings& settings = connection.settings;
        // A null pointer is an empty text, which the data source then completes.
        connection.ForgetEarlierSettings();
        settings.dsn = dsn.Wide();
        settings.uid = user.Wide();
        settings.pwd = password.Wide();
        connection.ODBCINILookup();
        return connection.Connect();
    });
}

SQLRETURN DriverConnect(SQLHDBC handle, TextIn in, SqlChar* out, SQLSMALLINT outSize, SQLSMALLINT* outLength,
                        SQLUSMALLINT completion) {
    const TextOut completed(out, outSize, kInCharacters);
    const auto onEntry = [&](const char* tag) {
        VEXA_TRACE(kTraceEnter, tag, "hdbc = %#.8lx  fDriverCompletion = %d", Address(handle), completion);
        TraceText("Connection String", EncodeText(Masked(in.Wide())).c_str(), SQL_NTS);
    };
    const auto connect = [&](Connection& connection) -> SQLRETURN {
        if (connection.Is(kConnected)) return connection.Fail(kConnectionInUse);
        if (!in.IsValid()) return connection.Fail(kInvalidLength);
        const std::wstring given = in.Wide();
        const SQLRETURN connected = ConnectWithString(connection, given);
        if (connected == SQL_ERROR) return connected;
        const ErrorState warning = connection;
        const SQLRETURN answered = AnswerText(
            connection, CompletedString(connection, given, connection.settings.pwd), completed, outLength);
        if (answered == SQL_SUCCESS) return connected;
        // The connect's own warning, with its text, stays beside the cut string's.
        if (connected == SQL_SUCCESS_WITH_INFO) connection.diagRecords = {warning, {{}, {}, kTruncated}};
        return answered;
    };
    const auto onReturn = [&](const char* tag, SQLRETURN code) {
        std::wstring shown = in.Wide();
        // Built anew, because a password from the data source may hold a ';' that would end its mask.
        if (code != SQL_ERROR)
            shown = CompletedString(*static_cast<Connection*>(handle), shown, kPasswordMask);
        VEXA_TRACE(kTraceReturn, tag, "Returning %d   \nszConnStrOut: %s", code,
                   TracedResult(Masked(shown), completed).c_str());
    };
    return Enter<Connection>(handle, {"SQLDriverConnect", "SQLDriverConnectW"}, onEntry, connect, onReturn);
}

}  // namespace Vantorell

using namespace Vantorell;

extern "C" SQLRETURN SQLDisconnect(SQLHDBC handle) {
    return Enter<Connection>(handle, "SQLDisconnect", [](Connection& connection) {
        // The work stays the application's to commit or roll back.
        if (connection.transactionOpen) return connection.Fail(kInvalidTransactionState);
        return connection.Disconnect(true);
    });
}
