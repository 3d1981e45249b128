// What the driver and its server can do.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>

#include "odbc/FixedInformation.h"
#include "odbc/Table.h"
#include "odbc/TextFunctions.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

// Answers SQLGetInfo by looking the information type up in a series of tables. Fixed numbers and
// texts come first, then the tables here, whose rows hold functions that work the answer out from
// the connection's settings and from what the server reported. The type of the value found decides
// how many bytes are written. A type in none of the tables is either a known unsupported one,
// answered with zero, or an error whose number depends on whether ODBC defines the type.
constexpr EntryName kGetInfo("SQLGetInfo", "SQLGetInfoW");

// ---- The answers that depend on the connection.

// Until the logon settles the setting, they may still be offered.
bool OffersStaticCursors(const Connection& connection) {
    return connection.settings.staticCursors.value_or(true);
}

// This and the next three functions ask OffersStaticCursors, so the answers agree with each other.
// Without static cursors only SQL_FD_FETCH_NEXT is left.
SQLUINTEGER FetchDirections(const Connection& connection) {
    constexpr SQLUINTEGER kScrolling = SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
                                       SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE;
    return SQL_FD_FETCH_NEXT | (OffersStaticCursors(connection) ? kScrolling : 0);
}

SQLUINTEGER ScrollOptions(const Connection& connection) {
    return SQL_SO_FORWARD_ONLY | (OffersStaticCursors(connection) ? SQL_SO_STATIC : 0);
}

// What a static cursor does, where the connection offers one.
SQLUINTEGER StaticCursorAttributes(const Connection& connection) {
    return OffersStaticCursors(connection) ? SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE : 0;
}

SQLUINTEGER StaticCursorAttributes2(const Connection& connection) {
    return OffersStaticCursors(connection) ? SQL_CA2_READ_ONLY_CONCURRENCY : 0;
}

// The later the server's version, the more is claimed; a version that matches neither prefix gets
// the full set.
SQLUINTEGER OuterJoinCapabilities(const Connection& connection) {
    constexpr std::size_t kVersionPosition = 22;
    const std::wstring& info = connection.server.serverInfo;
    // The min keeps substr from throwing when the text is shorter than the position. The added
    // point ends the last number, so "2007.1" becomes "2007.1." and matches below, while "2007.10"
    // becomes "2007.10." and does not.
    const std::wstring version = info.substr(std::min(kVersionPosition, info.size())) + L'.';

    constexpr SQLUINTEGER kBasic = SQL_OJ_LEFT | SQL_OJ_RIGHT | SQL_OJ_NOT_ORDERED;
    if (version.starts_with(L"5.")) return kBasic;
    if (version.starts_with(L"2007.1.")) return kBasic | SQL_OJ_ALL_COMPARISON_OPS;
    return kBasic | SQL_OJ_ALL_COMPARISON_OPS | SQL_OJ_FULL | SQL_OJ_NESTED | SQL_OJ_INNER;
}

// The rows hold functions, so an answer is worked out at each call and follows later changes to
// the connection.
constexpr Keyed<SQLUINTEGER (*)(const Connection&)> kConnectionNumbers[] = {
    {SQL_FETCH_DIRECTION, FetchDirections},
    {SQL_SCROLL_OPTIONS, ScrollOptions},
    {SQL_STATIC_CURSOR_ATTRIBUTES1, StaticCursorAttributes},
    {SQL_STATIC_CURSOR_ATTRIBUTES2, StaticCursorAttributes2},
    {SQL_OJ_CAPABILITIES, OuterJoinCapabilities},
    {SQL_TXN_ISOLATION_OPTION, [](const Connection& c) { return c.server.isolationOptions; }},
};

// The server calls itself by its name, a blank, and a version that begins with a 'V'.
std::wstring ProductName(const Connection& connection) {
    if (connection.protocolVersion < ProtocolWith::FeatureOptions) return L"Vantorell Vexa";
    const std::wstring& info = connection.server.serverInfo;
    const std::size_t version = info.find(L'V');
    // The blank before the version is cut too: in "Abc V7" the 'V' is at 4, and the first 3
    // characters are kept. A 'V' at 0 must be kept out of the subtraction, which would wrap
    // around.
    return version == 0 || version == info.npos ? info : info.substr(0, version - 1);
}

// ODBC's form of a version, ##.##.####, and then the server's own text. The version is the first number
// there with a point, such as 2026.1.0.
std::wstring ProductVersion(const Connection& connection) {
    const std::wstring& info = connection.server.serverInfo;
    unsigned parts[3] = {};
    for (std::size_t at = 0; at < info.size(); ++at) {
        // Numbers are tried from their first digit only. Otherwise the tail of a longer number
        // could be taken for a version, such as "26.1" out of "2026.1".
        const bool startsNumber = std::iswdigit(info[at]) && (at == 0 || !std::iswdigit(info[at - 1]));
        const wchar_t* number = info.c_str() + at;
        // Two parts are enough, and a missing third stays 0. "2026.1" gives 2026, 1 and 0, printed
        // as "2026.01.0000"; the widths are minimums, so a long year is not cut.
        if (startsNumber && std::swscanf(number, L"%u.%u.%u", &parts[0], &parts[1], &parts[2]) >= 2) break;
        std::ranges::fill(parts, 0u);  // a number without a point is no version
    }
    wchar_t version[40];
    std::swprintf(version, std::size(version), L"%02u.%02u.%04u", parts[0], parts[1], parts[2]);
    // Without any server text the answer is "00.00.0000", with no trailing blank.
    return info.empty() ? std::wstring(version) : std::wstring(version) + L' ' + info;
}

// The list is spread over consecutive messages, both ends included. They are joined with nothing
// in between, so any separator must be in the messages themselves.
std::wstring Keywords(const Connection&) {
    std::wstring keywords;
    for (unsigned short id = kFirstKeywordsMessage; id <= kLastKeywordsMessage; ++id)
        keywords += LoadMyString(id);
    return keywords;
}

constexpr Keyed<std::wstring (*)(const Connection&)> kConnectionTexts[] = {
    {SQL_DRIVER_NAME, [](const Connection&) { return FromLatin1(DriverFileName()); }},
    {SQL_DATA_SOURCE_NAME, [](const Connection& c) { return c.settings.dsn; }},
    {SQL_SERVER_NAME, [](const Connection& c) { return c.settings.host; }},
    {SQL_DATABASE_NAME, [](const Connection& c) { return c.settings.namespaceName; }},
    {SQL_USER_NAME, [](const Connection& c) { return c.settings.uid; }},
    {SQL_DBMS_NAME, ProductName},
    {SQL_DBMS_VER, ProductVersion},
    {SQL_COLLATION_SEQ, [](const Connection& c) { return c.server.serverLocale; }},
    {SQL_KEYWORDS, Keywords},
    {SQL_IDENTIFIER_QUOTE_CHAR,
     [](const Connection& c) -> std::wstring { return c.server.quotedIdentifiers ? L"\"" : L" "; }},
    {SQL_MULT_RESULT_SETS,
     [](const Connection& c) -> std::wstring { return c.settings.driverOption ? L"N" : L"Y"; }},
};

// Whether ODBC defines the type, which the driver may still not answer.
bool IsOdbcInformationType(SQLUSMALLINT type) {
    return type <= SQL_CONVERT_GUID || type == FixedInformation::kDtcTransitionCost ||
           (type >= SQL_XOPEN_CLI_YEAR && type <= SQL_MAX_IDENTIFIER_LEN) ||
           (type >= SQL_ASYNC_MODE && type <= SQL_ASYNC_NOTIFICATION);
}

SQLRETURN AnswerInformation(Connection& connection, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                            SQLSMALLINT* length) {
    // Number is deduced from the table's value type, so that type fixes both the bytes written and
    // the length reported. Changing a table's type changes what the application's buffer receives.
    const auto number = [&]<class Number>(Number answer) -> SQLRETURN {
        OutputAs<Number>(value, answer);
        Output(length, sizeof answer);
        return SQL_SUCCESS;
    };
    // The size counts bytes, also for wide text. It is checked before the buffer is touched, and
    // the buffer is zeroed before the answer goes in.
    const auto text = [&](std::wstring_view answer) {
        const TextOut out(value, size, kInBytes);
        if (!out.IsValid()) return connection.Fail(kInvalidLength);
        out.FillWithZeros();
        return AnswerText(connection, answer, out, length);
    };

    using namespace FixedInformation;
    if (const auto* row = FindRow(kShortNumbers, type)) return number(row->value);
    if (const auto* row = FindRow(kNumbers, type)) return number(row->value);
    if (const auto* row = FindRow(kTexts, type)) return text(FromLatin1(row->value));
    if (const auto* row = FindRow(kConnectionNumbers, type)) return number(row->value(connection));
    // The function returns a temporary string. The view of it stays valid because the temporary
    // lives until the whole return expression is done.
    if (const auto* row = FindRow(kConnectionTexts, type)) return text(row->value(connection));
    if (std::ranges::count(kUnsupported, type) == 0) {
        const ErrorNumber refusal = IsOdbcInformationType(type) ? kNotCapable : kInvalidInformationType;
        return connection.Fail(refusal, kGetInfo.tag, "Unknown fInfoType");
    }
    VEXA_TRACE(kTraceError, kGetInfo.tag, "Unsupported fInfoType");
    // This type asks for a handle, so its zero has the width of a pointer; the other unsupported
    // types get a 32-bit zero.
    if (type == SQL_DRIVER_HDESC) return number(SQLULEN{0});
    return number(SQLUINTEGER{0});
}

}  // namespace

SQLRETURN GetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                  SQLSMALLINT* length) {
    const auto onEntry = VEXA_ON_ENTRY("hdbc = %#.8lx fInfoType = %u", Address(handle), type);
    return Enter<Connection>(handle, kGetInfo, onEntry, [&](Connection& connection) {
        return AnswerInformation(connection, type, value, size, length);
    });
}

}  // namespace Vantorell
