#include "ConnectionFixture.h"

namespace Vantorell {
namespace {

using support::List;
using support::ScopedVariable;
using ConnectionSettingsTest = ConnectionFixture;

// The settings that are not at their defaults.
std::string Describe(const Connection& connection) {
    const ConnectionSettings& settings = connection.settings;
    std::string description;
    const auto text = [&](const char* name, const std::wstring& value) {
        if (!value.empty()) description += " " + (name + ("=" + support::ToUtf8(value)));
    };
    const auto number = [&](const char* name, unsigned value) {
        if (value != 0) text(name, std::to_wstring(value));
    };
    const auto flag = [&](const char* name, std::optional<bool> value) {
        if (value) text(name, *value ? L"on" : L"off");
    };
    text("dsn", settings.dsn);
    text("driver", settings.driverName);
    text("host", settings.host);
    text("port", settings.port);
    text("namespace", settings.namespaceName);
    text("uid", settings.uid);
    text("pwd", settings.pwd);
    number("method", settings.authMethod);
    number("level", settings.securityLevel);
    text("principal", settings.servicePrincipal);
    flag("timeout", settings.queryTimeoutEnabled);
    flag("static", settings.staticCursors);
    flag("unicode", settings.unicodeSqlTypes);
    number("option", settings.driverOption);
    number("dialect", connection.sqlDialect);
    number("prefetch", connection.getStreamPrefetchSize());
    return description.erase(0, 1);
}

TEST(ConnectionString, KeysBecomeSettings) {
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"dsn=a;Uid=u;PWD=p=q ;database=n;Port=7;", "dsn=a port=7 namespace=n uid=u pwd=p=q "},
        {L"DSN=a; UID=u;UIDX=u;UI=u;=u", "dsn=a"},
        {L"DSN=a;;UID=u", "dsn=a"},
        {L"DSN", "dsn=DSN"},
        {L"DRIVER=x;DSN=a", "driver=x"},
        {L"DSN=a;DRIVER=x", "dsn=a"},
        // Of a key given again, also under another of its names, the first holds.
        {L"SERVER=h1;HOST=h2;PORT=7;PORT=1;server=h3", "host=h1 port=7"},
        {L"UID=demo;PWD=demo;UID=mallory;PWD=guess;DATABASE=n;DATABASE=m", "namespace=n uid=demo pwd=demo"},
        {L"DSN=a;DSN=b;DRIVER=x", "dsn=a"},
        {L"AUTHENTICATION METHOD=1;AUTHENTICATION METHOD=0;SECURITY LEVEL=3;SECURITY LEVEL=1",
         "method=1 level=3"},
        {L"SSL SERVER NAME=a;SERVICE PRINCIPAL NAME=b;SQLDIALECT=2;SQLDIALECT=1", "principal=a dialect=2"},
        {L"QUERY TIMEOUT=1;DISABLE QUERY TIMEOUT=0;STATIC CURSORS=1;STATIC CURSORS=0",
         "timeout=off static=on"},
        {L"UNICODESQLTYPES=1;UNICODE SQLTYPES=0", "unicode=on"},
        {L"SECURITY LEVEL=10", "level=10"},
        {L"SECURITY LEVEL=1", "level=1"},
        {L"SECURITY LEVEL=3", "level=3"},
        {L"SECURITY LEVEL=7", "level=2"},
        // Blanks before the digits count for nothing, as in a number.
        {L"SECURITY LEVEL= 10", "level=10"},
        {L"SECURITY LEVEL=\t 1", "level=1"},
        {L"SECURITY LEVEL= 3", "level=3"},
        {L"SECURITY LEVEL= x10", "level=2"},
        {L"SECURITY LEVEL=", "level=2"},
        {L"AUTHENTICATION METHOD=1;SERVICE PRINCIPAL NAME=s", "method=1 principal=s"},
        {L"AUTHENTICATION METHOD=2;SSL SERVER NAME=s", "method=2 principal=s"},
        {L"AUTHENTICATION METHOD=3;SQLDIALECT=3", "method=3"},
        {L"AUTHENTICATION METHOD= 1", "method=1"},
        {L"AUTHENTICATION METHOD=01", "method=1"},
        {L"AUTHENTICATION METHOD=x1", ""},
        {L"QUERY TIMEOUT=1;STATIC CURSORS=1;UNICODE SQLTYPES=1", "timeout=off static=on unicode=on"},
        {L"DISABLE QUERY TIMEOUT=0;STATIC CURSORS=;UNICODESQLTYPES=y", "timeout=on static=off unicode=off"},
        {L"SQLDIALECT=2;STREAMPREFETCH=100000", "dialect=2 prefetch=100000"},
        {L"STREAMPREFETCH=5;STREAMPREFETCH=100001;STREAMPREFETCH=-1", "prefetch=5"},
        // A value in braces may hold any character; "}}" stands for "}".
        {L"PORT=7;UID=u;PWD={x;PORT=9;Z=}", "port=7 uid=u pwd=x;PORT=9;Z="},
        {L"PWD={demo};DRIVER={Vexa ODBC}", "driver=Vexa ODBC pwd=demo"},
        {L"PWD={a}}b}}};UID={};DATABASE={{n}", "namespace={n pwd=a}b}"},
        {L"PWD={x}y;UID=u", "uid=u pwd=x"},
        {L"UID=u;PWD={x;PORT=9", "uid=u pwd=x;PORT=9"},
        {L"PWD= {x;PORT=9};UID=a}b", "port=9} uid=a}b pwd= {x"},
    };
    for (const auto& [text, expected] : cases) {
        Connection connection(nullptr);
        connection.ParseDatasourceInfo(text);
        EXPECT_EQ(Describe(connection), expected) << support::ToUtf8(text);
    }
}

TEST(ConnectionDefaults, ComeFromTheEnvironment) {
    const struct {
        const char* value;
        long seconds;
        unsigned features;
    } cases[] = {{nullptr, 10, 3}, {"0", 10, 0}, {"2", 2, 2}};
    for (const auto& [value, seconds, features] : cases) {
        const ScopedVariable timeout("VEXAODBCDEFTIMEOUT", value), option("VEXAODBCFEATUREOPTION", value);
        const Connection connection(nullptr);
        EXPECT_EQ(connection.settings.loginTimeout.tv_sec, seconds);
        EXPECT_EQ(connection.featureOptions, features);
        EXPECT_EQ(connection.stateFlags, kAutocommit);
    }
}

TEST_F(ConnectionSettingsTest, TheDataSourceFillsWhatIsEmpty) {
    folder.Write("odbc.ini",
                 "[a]\nHost=h\nPort=7\nNamespace=n\nUID=u\nPassword=p\n"
                 "[k]\nAuthentication Method=1\nService Principal Name=s\nSecurity Level=3\nUID=u\n"
                 "[t]\nAuthentication Method=2\nSSL Server Name=s\nUID=u\nPassword=p\n");
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"DSN=a", "dsn=a host=h port=7 namespace=n uid=u pwd=p"},
        {L"DSN=a;HOST=g;PORT=8;DATABASE=m;PWD=q", "dsn=a host=g port=8 namespace=m uid=u pwd=q"},
        {L"DSN=a;UID=u", "dsn=a host=h port=7 namespace=n uid=u pwd=p"},
        {L"DSN=a;UID=other", "dsn=a host=h port=7 namespace=n uid=other"},
        {L"DSN=a;AUTHENTICATION METHOD=1", "dsn=a host=h port=7 namespace=n method=1 level=2"},
        {L"DSN=k;UID=v;PWD=q", "dsn=k method=1 level=3 principal=s"},
        {L"DSN=k;AUTHENTICATION METHOD=0", "dsn=k uid=u"},
        {L"DSN=t", "dsn=t uid=u pwd=p method=2 level=10 principal=s"},
        {L"DSN=missing", "dsn=missing"},
        {L"", ""},
    };
    for (const auto& [text, expected] : cases) {
        Connection fresh(nullptr);
        fresh.ParseDatasourceInfo(text);
        fresh.ODBCINILookup();
        EXPECT_EQ(Describe(fresh), expected) << support::ToUtf8(text);
    }
}

// Of an earlier connect, only what the attributes set stays.
TEST_F(ConnectionSettingsTest, ASecondConnectKeepsNothingOfTheFirst) {
    folder.Write("odbc.ini", "[a]\nHost=h\nUID=u\nPassword=p\n[b]\nHost=g\nUID=v\n");
    const struct {
        const wchar_t *first, *second;
        const char* expected;
    } cases[] = {
        {L"DSN=a;PORT=8", L"DSN=a", "dsn=a host=h uid=u pwd=p"},
        {L"DSN=a;PORT=8", L"DATABASE=n;DSN=b", "dsn=b host=g namespace=n uid=v"},
        {L"SECURITY LEVEL=10", L"PORT=8", "port=8"},
        {L"AUTHENTICATION METHOD=2", L"AUTHENTICATION METHOD=0", ""},
        {L"DRIVER=x;HOST=h;PORT=8;UID=w;PWD=q;DATABASE=n;STATIC CURSORS=1;QUERY TIMEOUT=1;SQLDIALECT=1;"
         L"STREAMPREFETCH=5;AUTHENTICATION METHOD=1;SERVICE PRINCIPAL NAME=s",
         L"DSN=b", "dsn=b host=g uid=v"},
        {L"DSN=a;UID=w;PWD=q", L"DRIVER=x", "driver=x"},
    };
    for (const auto& [first, second, expected] : cases) {
        Connection reused(nullptr);
        reused.settings.loginTimeout = {7, 0};
        reused.settings.isolationLevel = kTxnReadVerified;
        for (const wchar_t* text : {first, second}) {
            reused.ParseDatasourceInfo(text);
            reused.ODBCINILookup();
        }
        EXPECT_EQ(Describe(reused), expected) << support::ToUtf8(second);
        EXPECT_EQ(reused.settings.loginTimeout.tv_sec, 7);
        EXPECT_EQ(reused.settings.isolationLevel, kTxnReadVerified);
    }
}

TEST_F(ConnectionSettingsTest, OptionsFollowTheLogon) {
    const ScopedVariable option("VEXAODBCOPTION", "1");
    const std::string all =
        "Query Timeout=0\nStatic Cursors=1\nOption=3\nSQLDialect=2\nStreamPrefetch=500\nUnicode SQLTypes=1\n";
    const struct {
        std::string keys, dataSource;
        bool unicodeServer;
        const char* expected;
    } cases[] = {
        {"DSN=a", "", true, "timeout=off static=off unicode=off"},
        {"DSN=a", all, true, "timeout=on static=on unicode=on option=1 dialect=2 prefetch=500"},
        {"DSN=a;QUERY TIMEOUT=1;STATIC CURSORS=0;SQLDIALECT=1;UNICODE SQLTYPES=0;STREAMPREFETCH=9", all, true,
         "timeout=off static=off unicode=off option=1 dialect=1 prefetch=500"},
        {"DSN=a;UNICODE SQLTYPES=1", "SQLDialect=3\n", false, "timeout=off static=off unicode=off"},
        {peer.ConnectionString("STREAMPREFETCH=500"), all, true,
         "timeout=on static=off unicode=off option=1 prefetch=500"},
        // A data source that names no size leaves the connection string's.
        {"DSN=a;STREAMPREFETCH=500", "Static Cursors=1\n", true,
         "timeout=off static=on unicode=off prefetch=500"},
        // Nor does one that names a size the server cannot take.
        {"DSN=a;STREAMPREFETCH=500", "StreamPrefetch=200000\n", true,
         "timeout=off static=off unicode=off prefetch=500"},
        {"DSN=a;STREAMPREFETCH=500", "StreamPrefetch=-1\n", true,
         "timeout=off static=off unicode=off prefetch=500"},
    };
    for (const auto& [keys, dataSource, unicodeServer, expected] : cases) {
        WriteDataSource(dataSource);
        peer.Logon({.unicode = unicodeServer});
        if (!dataSource.empty() && unicodeServer) peer.Expect("SN").Body(List(500)).Reply();

        Connection fresh(nullptr);
        fresh.ParseDatasourceInfo(support::ToWide(keys));
        fresh.ODBCINILookup();
        ASSERT_EQ(fresh.Connect(), SQL_SUCCESS) << keys;
        EXPECT_THAT(Describe(fresh), testing::EndsWith(expected)) << keys;
    }
}

TEST_F(ConnectionSettingsTest, TheTraceIsSwitchedByKeys) {
    const std::string first = folder.Write("first.log", "kept\n"),
                      second = folder.Write("second.log", "kept\n");
    // With tracing off the key only names the file, which is opened when tracing starts, and only then.
    Configure("LOGFILE=" + first);
    Configure("LOGFILE=" + first);
    EXPECT_FALSE(Tracing());
    EXPECT_EQ(folder.Read("first.log"), "kept\n");
    Configure("LOG=1;LOGFILE=" + second);
    VEXA_TRACE(kTraceRaw, "", "a line");
    Configure("LOGFILE=" + second + ";LOG=1");
    Configure("LOGFILE=" + second + ";LOG=0;LOG=1");
    EXPECT_FALSE(Tracing());
    EXPECT_EQ(folder.Read("first.log"), "kept\n");
    EXPECT_EQ(folder.Read("second.log"), "a line\n");

    CloseLogFile(GetLogFile());
    WriteDataSource("DEBUG=2\n");
    AssignLogFile(folder.Path("no/such/folder").c_str());
    Configure("DSN=a");
    EXPECT_FALSE(Tracing());
    AssignLogFile(first.c_str());
    Configure("DSN=a");
    EXPECT_EQ(GetDebugFlag(), 2);
    SetDebugFlag(0);
}

}  // namespace
}  // namespace Vantorell
