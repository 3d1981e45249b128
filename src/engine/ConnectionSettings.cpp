// Where a connection's settings come from: the environment, the connection string and the data source.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwchar>
#include <utility>
#include <vector>

#include "engine/Connection.h"
#include "engine/ConnectionString.h"
#include "engine/Statement.h"
#include "runtime/Ascii.h"
#include "runtime/Convchar.h"
#include "runtime/Init.h"
#include "runtime/Profile.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

using Value = std::wstring_view;

constexpr std::size_t kMaxLogPathBytes = 200;
constexpr std::size_t kMaxPrefetchDigits = 9;
constexpr std::uint16_t kHighestDialect = 2;
constexpr int kDriverOptionBit = 0x1;

// A data source's value that does not fit its size, terminator included, reads as empty.
constexpr int kDigitSize = 2;
constexpr int kSwitchSize = 5;
constexpr int kNumberSize = 10;

int Number(Value text) {
    return static_cast<int>(std::wcstol(std::wstring(text).c_str(), nullptr, 10));
}

bool IsOn(Value value) {
    return value.starts_with(L'1');
}

std::uint16_t OneOrTwoElseZero(Value value) {
    return value.starts_with(L'1') ? 1 : value.starts_with(L'2') ? 2 : 0;
}

// ---- The connection string.

template <std::wstring ConnectionSettings::*field>
void StoreText(Connection& connection, Value value) {
    connection.settings.*field = value;
}

// Of two keys that exclude each other, the first one holds.
template <std::wstring ConnectionSettings::*field, std::wstring ConnectionSettings::*rival>
void StoreTextUnless(Connection& connection, Value value) {
    if ((connection.settings.*rival).empty()) connection.settings.*field = value;
}

void StoreStaticCursors(Connection& connection, Value value) {
    connection.settings.staticCursors = IsOn(value);
}

// Under either of its names, the key switches the time-out off.
void StoreQueryTimeout(Connection& connection, Value value) {
    connection.settings.queryTimeoutEnabled = !IsOn(value);
}

void StoreUnicodeSqlTypes(Connection& connection, Value value) {
    if constexpr (kUnicodeBuild) connection.settings.unicodeSqlTypes = IsOn(value);
}

// A number, as in the data source, so that " 1" and "01" ask for Kerberos too.
void StoreAuthMethod(Connection& connection, Value value) {
    connection.settings.authMethodGiven = true;
    connection.settings.authMethod = Number(value);
}

// Blanks before the digits count for nothing, as in a number: " 10" asks for TLS as "10" does.
void StoreSecurityLevel(Connection& connection, Value value) {
    value.remove_prefix(std::min(value.find_first_not_of(L" \t\n\v\f\r"), value.size()));
    connection.settings.securityLevel = value.starts_with(L"10")  ? kTlsSecurityLevel
                                        : value.starts_with(L'1') ? 1
                                        : value.starts_with(L'3') ? 3
                                                                  : kDefaultKerberosLevel;
}

bool TakeStreamPrefetch(Connection& connection, Value value) {
    return connection.setStreamPrefetchSize(Number(value.substr(0, kMaxPrefetchDigits)), false);
}

void StoreStreamPrefetch(Connection& connection, Value value) {
    TakeStreamPrefetch(connection, value);
}

// A size from the connection string has not reached the server yet.
void SendStreamPrefetch(Connection& connection) {
    connection.setStreamPrefetchSize(static_cast<int>(connection.getStreamPrefetchSize()), false);
}

void StoreSqlDialect(Connection& connection, std::uint16_t dialect) {
    connection.sqlDialect = dialect;
    connection.settings.dialect = dialect;
}

void StoreSqlDialect(Connection& connection, Value value) {
    StoreSqlDialect(connection, OneOrTwoElseZero(value));
}

// Tracing goes on even if the file cannot be made, since a LOGFILE key may yet name one that can.
void SwitchTrace(Connection& /*connection*/, Value value) {
    if (value.starts_with(L'0')) SetDebugFlag(0);
    if (!IsOn(value) || Tracing()) return;
    CreateLogFile();
    SetDebugFlag(1);
}

// With tracing off, only the name is kept: the file is opened when tracing starts.
void NameTraceFile(Connection& /*connection*/, Value value) {
    if (value.empty()) return;
    if (AssignLogFile(ToLocale(value, kMaxLogPathBytes).c_str()) && Tracing()) CreateLogFile();
}

struct ConnectionKey {
    std::wstring_view name;
    void (*store)(Connection&, Value);
};

constexpr ConnectionKey kConnectionKeys[] = {
    {L"DSN", StoreTextUnless<&ConnectionSettings::dsn, &ConnectionSettings::driverName>},
    {L"DRIVER", StoreTextUnless<&ConnectionSettings::driverName, &ConnectionSettings::dsn>},
    {L"UID", StoreText<&ConnectionSettings::uid>},
    {L"PWD", StoreText<&ConnectionSettings::pwd>},
    {L"DATABASE", StoreText<&ConnectionSettings::namespaceName>},
    {L"SERVER", StoreText<&ConnectionSettings::host>},
    {L"HOST", StoreText<&ConnectionSettings::host>},
    {L"PORT", StoreText<&ConnectionSettings::port>},
    {L"LOG", SwitchTrace},
    {L"LOGFILE", NameTraceFile},
    {L"STATIC CURSORS", StoreStaticCursors},
    {L"SECURITY LEVEL", StoreSecurityLevel},
    {L"STREAMPREFETCH", StoreStreamPrefetch},
    {L"QUERY TIMEOUT", StoreQueryTimeout},
    {L"DISABLE QUERY TIMEOUT", StoreQueryTimeout},
    {L"UNICODE SQLTYPES", StoreUnicodeSqlTypes},
    {L"UNICODESQLTYPES", StoreUnicodeSqlTypes},
    {L"AUTHENTICATION METHOD", StoreAuthMethod},
    {L"SERVICE PRINCIPAL NAME", StoreText<&ConnectionSettings::servicePrincipal>},
    {L"SSL SERVER NAME", StoreText<&ConnectionSettings::servicePrincipal>},
    {L"SQLDIALECT", StoreSqlDialect},
};

struct Element {
    const ConnectionKey* key;
    std::wstring value;
};

// Under any of its names: they share a store.
bool IsGiven(const std::vector<Element>& elements, const ConnectionKey& key) {
    return std::ranges::any_of(elements,
                               [&](const Element& element) { return element.key->store == key.store; });
}

// Those with a known key. An empty element ends the string; one without "=" is both the key and the value.
// Of a key given again, also under another of its names, the first holds, as ODBC has it: an appended HOST or
// UID must not take the password elsewhere.
std::vector<Element> SplitElements(std::wstring_view text) {
    std::vector<Element> elements;
    while (!text.empty() && text.front() != L';') {
        const std::size_t equals = std::min(text.find_first_of(L"=;"), text.size());
        const std::wstring_view name = text.substr(0, equals);
        const bool hasValue = equals < text.size() && text[equals] == L'=';
        const std::size_t end = hasValue ? ValueEnd(text, equals + 1) : equals;
        const std::wstring value =
            hasValue ? UnbracedValue(text.substr(equals + 1, end - equals - 1)) : std::wstring(name);
        for (const ConnectionKey& key : kConnectionKeys) {
            if (EqualsIgnoringCase(name, key.name) && !IsGiven(elements, key))
                elements.push_back({&key, value});
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return elements;
}

// ---- The data source.

class DataSource {
public:
    explicit DataSource(const std::wstring& name) : name_(name) {}

    std::wstring Read(const wchar_t* key, const wchar_t* otherwise = L"", int size = kProfileTextSize) const {
        if (name_.empty()) return otherwise;  // the reader would answer with the list of sections
        std::array<wchar_t, kProfileTextSize> value{};
        SQLGetPrivateProfileStringW(name_.c_str(), key, otherwise, value.data(), size, CFGLOC);
        return value.data();
    }

    void Complete(std::wstring& setting, const wchar_t* key) const {
        if (setting.empty()) setting = Read(key);
    }

    // 0 when the key is missing or its value begins with a zero.
    int ReadNumberOption(const wchar_t* key) const {
        const std::wstring value = Read(key, L"0", kNumberSize);
        return value.starts_with(L'0') ? 0 : Number(value);
    }

private:
    const std::wstring& name_;
};

void StartTrace(const DataSource& source) {
    SetDebugFlag(static_cast<unsigned short>(Number(source.Read(L"DEBUG", L"0"))));
    if (Tracing() && !GetLogFile() && !CreateLogFile()) SetDebugFlag(0);
}

// The stored password goes only with the stored user name.
void CompleteCredentials(ConnectionSettings& settings, const DataSource& source) {
    const std::wstring storedUser = source.Read(L"UID");
    if (settings.uid.empty()) settings.uid = storedUser;
    if (settings.uid == storedUser) source.Complete(settings.pwd, L"Password");
}

void ApplyDataSourceOptions(Connection& connection) {
    ConnectionSettings& settings = connection.settings;
    const DataSource source(settings.dsn);

    if (!settings.queryTimeoutEnabled)
        StoreQueryTimeout(connection, source.Read(L"Query Timeout", L"1", kSwitchSize));
    if (!settings.staticCursors)
        StoreStaticCursors(connection, source.Read(L"Static Cursors", L"0", kSwitchSize));
    if (Number(source.Read(L"Option", L"0", kSwitchSize)) & kDriverOptionBit) settings.driverOption = true;

    if (const int size = source.ReadNumberOption(L"RecvBufferSize"); size > 0)
        connection.Device().SetRecvBufferSize(size);
    if (const int size = source.ReadNumberOption(L"SendBufferSize"); size > 0)
        connection.Device().SetSendBufferSize(size);

    if (connection.sqlDialect == 0) {
        const auto dialect = static_cast<std::uint16_t>(source.ReadNumberOption(L"SQLDialect"));
        if (dialect <= kHighestDialect) StoreSqlDialect(connection, dialect);
    }
    // The data source's size replaces the connection string's; a data source without one, or with one
    // the server cannot take, leaves it.
    if (const std::wstring size = source.Read(L"StreamPrefetch", L"", kNumberSize);
        size.empty() || !TakeStreamPrefetch(connection, size))
        SendStreamPrefetch(connection);

    if constexpr (kUnicodeBuild) {
        if (!settings.unicodeSqlTypes)
            StoreUnicodeSqlTypes(connection, source.Read(L"Unicode SQLTypes", L"0", kSwitchSize));
        if (!connection.unicodeFlag) settings.unicodeSqlTypes = false;
    }
}

void ApplyDefaultOptions(Connection& connection) {
    ConnectionSettings& settings = connection.settings;
    settings.queryTimeoutEnabled = settings.queryTimeoutEnabled.value_or(true);
    settings.staticCursors = settings.staticCursors.value_or(false);
    if (NumberFromEnvironment("VEXAODBCOPTION") & kDriverOptionBit) settings.driverOption = true;
    if constexpr (kUnicodeBuild) settings.unicodeSqlTypes = settings.unicodeSqlTypes.value_or(false);
    SendStreamPrefetch(connection);
}

}  // namespace

Connection::Connection(Environment* environment) : ownerEnvironment(environment) {
    SetState(kAutocommit);
    settings.SetLoginSeconds(NumberFromEnvironment("VEXAODBCDEFTIMEOUT"));
    constexpr const char* kFeatureVariable = "VEXAODBCFEATUREOPTION";
    if (std::getenv(kFeatureVariable)) featureOptions = NumberFromEnvironment(kFeatureVariable);
}

void Connection::ParseDatasourceInfo(std::wstring_view text) {
    ForgetEarlierSettings();
    std::vector<Element> elements = SplitElements(text);
    // The file is named before LOG starts tracing, so that no other file is opened.
    std::ranges::stable_partition(elements,
                                  [](const Element& element) { return element.key->store == NameTraceFile; });
    for (const Element& element : elements) element.key->store(*this, element.value);
}

void Connection::ForgetEarlierSettings() {
    ConnectionSettings earlier = std::exchange(settings, {});
    settings.loginTimeout = earlier.loginTimeout;
    settings.isolationLevel = earlier.isolationLevel;
    settings.catalog = std::move(earlier.catalog);
    settings.namespaceName = settings.catalog.value_or(L"");
    if (earlier.dialect == sqlDialect) sqlDialect = 0;  // unless an attribute has set it since
    streamPrefetchSize = 0;
}

void Connection::ODBCINILookup() {
    const DataSource source(settings.dsn);
    source.Complete(settings.host, L"Host");
    source.Complete(settings.port, L"Port");
    source.Complete(settings.namespaceName, L"Namespace");
    if (!settings.authMethodGiven) settings.authMethod = Number(source.Read(L"Authentication Method", L"0"));
    if (!Tracing()) StartTrace(source);

    if (settings.authMethod == kKerberosAuth) {
        // The data source's level holds, but never one below the level that the application asked for.
        const auto stored = static_cast<std::uint16_t>(Number(source.Read(L"Security Level", L"2")));
        settings.securityLevel = std::max(settings.securityLevel, stored);
        source.Complete(settings.servicePrincipal, L"Service Principal Name");
        settings.uid.clear();
        settings.pwd.clear();
        return;
    }
    CompleteCredentials(settings, source);
    if (settings.authMethod == kTlsAuth) {
        source.Complete(settings.servicePrincipal, L"SSL Server Name");
        settings.securityLevel = kTlsSecurityLevel;
    }
}

void Connection::ChooseCodePage() {
    const bool passThrough = IsOn(DataSource(settings.dsn).Read(L"PassThru", L"0", kDigitSize));
    codePageTable = passThrough ? kNoCodePage : ServerDefTable(server.serverLocale);
}

void Connection::ApplyOptionsAfterLogon() {
    if (settings.dsn.empty())
        ApplyDefaultOptions(*this);
    else
        ApplyDataSourceOptions(*this);
}

}  // namespace Vantorell
