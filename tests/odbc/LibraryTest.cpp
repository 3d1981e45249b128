// The three libraries as a driver manager meets them: loaded by name into a program that links none of them.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sql.h>
#include <unistd.h>

#include <list>
#include <set>
#include <vector>

#include "support/Process.h"

namespace {

using testing::ContainsRegex;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

const std::string kDrivers[] = {"libvexaodbcw", "libvexaodbc", "libvexaodbcr"};

std::string PathOf(const std::string& driver) {
    return VEXA_LIBRARY_DIR "/" + driver + ".so";
}

class Driver {
public:
    explicit Driver(const std::string& name = kDrivers[0], int scope = RTLD_LOCAL)
        : handle_(dlopen(PathOf(name).c_str(), RTLD_NOW | scope)) {
        if (!handle_) throw std::runtime_error(dlerror());
    }
    Driver(const Driver&) = delete;
    ~Driver() { dlclose(handle_); }

    bool Exports(const char* name) const { return dlsym(handle_, name) != nullptr; }

    template <class T>
    T& Get(const char* name) const {
        if (!Exports(name)) throw std::runtime_error(std::string("no symbol ") + name);
        return *reinterpret_cast<T*>(dlsym(handle_, name));
    }

    void Trace(const std::string& line) const {
        Get<void(short, const char*, const char*)>("rc_log")(0, "", line.c_str());
    }

    std::vector<std::string> LinkedLibraries() const {
        const link_map* map = nullptr;
        dlinfo(handle_, RTLD_DI_LINKMAP, &map);
        const char* texts = nullptr;
        for (const auto* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry)
            if (entry->d_tag == DT_STRTAB) texts = reinterpret_cast<const char*>(entry->d_un.d_ptr);
        std::vector<std::string> names;
        for (const auto* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry)
            if (entry->d_tag == DT_NEEDED) names.emplace_back(texts + entry->d_un.d_val);
        return names;
    }

private:
    void* handle_;
};

using Variables = std::vector<std::pair<const char*, std::string>>;

// Each test runs in a scratch folder, with none of the variables that start-up reads.
class Library : public testing::Test {
protected:
    Library() {
        std::filesystem::current_path(folder.Path(""));
        for (const char* name :
             {"ODBCINI", "SYSODBCINI", "VEXAODBCTRACE", "VEXAODBCTRACEFILE", "VEXAODBCPID"})
            cleared_.emplace_back(name, nullptr);
    }
    ~Library() override { std::filesystem::current_path(previousFolder_); }

    static std::list<support::ScopedVariable> Set(const Variables& variables) {
        std::list<support::ScopedVariable> scope;
        for (const auto& [name, value] : variables) scope.emplace_back(name, value.c_str());
        return scope;
    }

    support::ScratchFolder folder;

private:
    std::filesystem::path previousFolder_ = std::filesystem::current_path();
    support::ScopedLocale locale_{support::kUtf8Locale};
    std::list<support::ScopedVariable> cleared_;
};

TEST_F(Library, ThreeInOneProcessKeepTheirOwnStateAndReallyUnload) {
    const auto scope = Set({{"VEXAODBCTRACE", "1"}});
    {
        std::list<Driver> drivers;
        for (const std::string& name : kDrivers)
            drivers.emplace_back(name, RTLD_GLOBAL).Trace("from " + name + "!");
        for (const Driver& driver : drivers) {
            EXPECT_EQ(driver.Get<unsigned short()>("GetDebugFlag")(), 1);
            EXPECT_STREQ(driver.Get<const char*(const char*, ...)>("rc_log_args")("%d", 7), "7");
            driver.Get<void(unsigned short)>("SetDebugFlag")(0);
        }
    }
    for (const std::string& name : kDrivers) {
        EXPECT_EQ(dlopen(PathOf(name).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << name;
        EXPECT_THAT(folder.Read(name + ".log"),
                    testing::MatchesRegex("\n(=-){35}\n\tStarted At: [^\n]{24}\n"
                                          "\n\tDriver Name:\t" +
                                          name +
                                          "\\.so"
                                          "\n\tUnicode Client Version:\t([0-9]+\\.){4}[0-9]+"
                                          "\n\tCompiled at:\t[^\n]+"
                                          "\n\tODBC Version:\t03\\.51"
                                          "\n\tLocale Setting:\t[^\n]+"
                                          "\n\tODBC Config file:\t/etc/odbc\\.ini"
                                          "\n(=-){35}\n\n"
                                          "[^!]*from " +
                                          name +
                                          "!\n"
                                          "\n(=-){35}\n\tStarted At: [^\n]{24}\n"
                                          "\n\tEnded At  : [^\n]{24}\n(=-){35}"));
    }
}

// The runtime support's C interface, the same in all three drivers, and a sample of the driver's own classes,
// which the export map lets through too. A name dropped from the map shows here.
const char* const kRuntimeInterface[] = {
    // Start-up's state
    "CFGLOC", "m_bLow127Char",
    // odbc.ini
    "read_line", "cmpkey", "GetPrivateProfileString", "GetPrivateProfileInt", "SQLGetPrivateProfileStringW",
    "cfg_log_section", "cfg_log_ent_int", "cfg_log_ent_string", "cfg_rm_cur",
    // The trace log
    "debugflag", "debugthreadsflag", "logfile", "logCriticalSection", "rc_log", "rc_log_args", "rc_log_wchar",
    "rc_log_nchar", "rc_log_long_string", "rc_log_buffer", "dump_data", "ResolveLogFile", "CreateLogFile",
    "AssignLogFile", "GetLogFile", "CloseLogFile", "WriteLogData", "GetMilliSecTime", "GetDebugFlag",
    "SetDebugFlag", "GetTickCount",
    // Character sets
    "ServerDefTable", "UnicodeToMultiByte", "MultiByteToUnicode", "MultiByteToServerUni",
    "ServerUniToMultiByte", "ServerUniToMultiByteEx", "UTF8ToUnicode", "UnicodeToUTF8", "UTF8ToChar",
    "UnicodeToServerUni", "ServerUniToUnicode", "CharToUnicode", "ServerCharToMultiByte",
    "MultiByteToServerChar", "UnicodeToServerChar", "UnicodeToLatin1", "MultiByteToLatin1", "UTF8ToMultiByte",
    "MultiByteToUTF8", "CharToUTF8", "UnicodeToUTF8String", "MultiByteToUTF8String", "CharToWString",
    "MBToWString", "ServerUniToWString", "UCPToWString",
    // Messages
    "LoadMyString", "set_sql_state",
    // A class of the driver's own
    "_ZN9Vantorell19CMachineInformation10GetExeNameEv"};

TEST_F(Library, ExportsItsInterfaceAndLinksOnlyTheSystem) {
    for (const std::string& name : kDrivers) {
        const Driver driver(name);
        for (const char* symbol : kRuntimeInterface)
            EXPECT_TRUE(driver.Exports(symbol)) << name << " " << symbol;
        EXPECT_THAT(driver.LinkedLibraries(),
                    testing::Each(
                        ContainsRegex("^(ld-linux.*|lib(c|m|dl|pthread|gcc_s|stdc\\+\\+|[a-z]+san))\\.so")));
    }
}

TEST_F(Library, WritesNoLogUnlessAskedAndLoadsWithoutOne) {
    EXPECT_EQ(Driver().Get<unsigned short>("debugflag"), 0);
    const auto scope = Set({{"VEXAODBCTRACE", "1"}, {"VEXAODBCTRACEFILE", "missing/log"}});
    EXPECT_EQ(Driver().Get<unsigned short>("debugflag"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path("")));
}

TEST_F(Library, WritesABannerWithoutTracingIntoTheNamedLog) {
    const auto scope = Set({{"VEXAODBCHEADER", ""},
                            {"VEXAODBCTRACEFILE", "named"},
                            {"VEXAODBCPID", "1"},
                            {"VEXAODBCEXENAME", "payroll"},
                            {"VEXAODBCTRACETHREADS", "65538"}});
    const Driver driver;
    EXPECT_EQ(driver.Get<unsigned short>("debugflag"), 0);
    EXPECT_EQ(driver.Get<unsigned short>("debugthreadsflag"), 2);
    const std::string log = folder.Read("named." + std::to_string(getpid()));
    EXPECT_THAT(log, HasSubstr("\n\tExecutable Name:\tpayroll\n"));
    EXPECT_THAT(log, EndsWith("=-\n\n"));
}

// As the trace switch of a connection does it.
TEST_F(Library, ALogOpenedAfterLoadingEndsWithTheClosingBanner) {
    {
        const Driver driver;
        ASSERT_NE(driver.Get<FILE*()>("CreateLogFile")(), nullptr);
        driver.Get<void(unsigned short)>("SetDebugFlag")(1);
        driver.Trace("traced");
    }
    EXPECT_THAT(folder.Read("libvexaodbcw.log"),
                testing::MatchesRegex("traced\n\n(=-){35}\n\tStarted At: [^\n]{24}\n"
                                      "\n\tEnded At  : [^\n]{24}\n(=-){35}"));
}

TEST_F(Library, ChoosesTheLocale) {
    const char* const host = support::kLatin1Locale;
    const char* const german = support::kDecimalCommaLocale;
    const struct {
        Variables variables;
        const char* locale;
        std::string point;
    } cases[] = {
        {{}, support::kUtf8Locale, "."},
        {{{"VEXAODBCPROCESSLOCALE", ""}}, host, "."},
        {{{"VEXAODBCPROCESSLOCALE", ""}, {"VEXAODBCLOCALE", german}}, german, "."},
        {{{"VEXAODBCLOCALE", german}, {"VEXAODBCLOCALEDECIMAL", "1"}}, german, ","},
        {{{"VEXAODBCLOCALE", "no such locale"}}, support::kUtf8Locale, "."},
    };
    const support::ScopedVariable environment("LC_ALL", support::kUtf8Locale);
    for (const auto& [variables, locale, point] : cases) {
        const support::ScopedLocale before(host);
        const auto scope = Set(variables);
        const Driver driver;
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), locale);
        EXPECT_EQ(std::localeconv()->decimal_point, point);
        EXPECT_EQ(driver.Get<const char*>("_ZN9Vantorell4Init16decimaldelimiterE"), point);
        EXPECT_EQ(driver.Get<int>("_ZN9Vantorell4Init10deccharlenE"), point != ".");
        EXPECT_EQ(driver.Get<unsigned char>("m_bLow127Char"), 1);
    }
}

TEST_F(Library, SearchesForOdbcIni) {
    for (const char* name : {"named", "system", ".odbc.ini"}) folder.Write(name, "");
    const std::string tooLong = "." + std::string(600, '/') + "named";
    const std::pair<Variables, const wchar_t*> cases[] = {
        {{{"ODBCINI", "named"}, {"HOME", "."}, {"SYSODBCINI", "system"}}, L"named"},
        {{{"ODBCINI", "missing"}, {"HOME", "."}, {"SYSODBCINI", "system"}}, L"./.odbc.ini"},
        {{{"ODBCINI", tooLong}, {"HOME", "missing"}, {"SYSODBCINI", "system"}}, L"system"},
        {{{"HOME", "."}, {"SYSODBCINI", "missing"}}, L"/etc/odbc.ini"},
    };
    for (const auto& [variables, path] : cases) {
        const auto scope = Set(variables);
        EXPECT_STREQ(Driver().Get<const wchar_t*>("CFGLOC"), path);
    }
}

// A handler registered before the load runs after the library's static destructors.
[[noreturn]] void ExitAndThenUseTheDriver() {
    static const Driver* driver = nullptr;
    static SQLHENV environment = nullptr;
    static SQLHDBC connection = nullptr;
    std::atexit([] {
        driver->Trace("too late");
        const auto& keywords = driver->Get<std::set<std::wstring_view>>("_ZN9Vantorell14keywordStorageE");
        if (!keywords.contains(L"SELECT")) std::abort();
        if (driver->Get<decltype(SQLFreeConnect)>("SQLFreeConnect")(connection) != SQL_SUCCESS) std::abort();
    });
    driver = new Driver;
    driver->Get<decltype(SQLAllocEnv)>("SQLAllocEnv")(&environment);
    driver->Get<decltype(SQLAllocConnect)>("SQLAllocConnect")(environment, &connection);
    std::exit(0);
}

TEST_F(Library, AHostMayExitWithHandlesOpen) {
    const auto scope = Set({{"VEXAODBCTRACE", "1"}, {"VEXAODBCTRACETHREADS", "1"}});
    EXPECT_EXIT(ExitAndThenUseTheDriver(), testing::ExitedWithCode(0), "");
    EXPECT_THAT(folder.Read("libvexaodbcw.log"),
                testing::AllOf(HasSubstr("Ended At"), Not(HasSubstr("too late"))));
}

}  // namespace
