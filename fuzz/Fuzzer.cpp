// Shuts the driver in, and puts the process in the same state before every input.
#include "Fuzzer.h"

#include <netdb.h>

#include "Script.h"
#include "runtime/Init.h"
#include "runtime/Trace.h"
#include "support/Process.h"
#include "wire/SecureDevice.h"

// The linker sends the driver's calls of these two here: no name is looked up, and no input chooses a file.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
int __wrap_getaddrinfo(const char* /*name*/, const char* /*service*/, const addrinfo* /*hints*/,
                       addrinfo** /*found*/) {
    return EAI_NONAME;
}

int __wrap_AssignLogFile(const char* path) {
    return path[0] != '\0';
}
}
// NOLINTEND(bugprone-reserved-identifier)

namespace fuzz {
namespace {

struct Option {
    std::string_view name;
    void (*set)(Options&);
};

constexpr Option kOptions[] = {
    {"plain", [](Options&) {}},
    {"trace", [](Options& o) { o.trace = true; }},
    {"odbc2", [](Options& o) { o.odbc2 = true; }},
    {"c-locale", [](Options& o) { o.locale = "C"; }},
    {"8-bit", [](Options& o) { o.logon.unicode = false; }},
    {"cyrillic", [](Options& o) { o.logon.locale = "CP1251"; }},
    {"compact", [](Options& o) { o.logon.compactDoubles = true; }},
    {"blanks", [](Options& o) { o.logon.blankMeansEmpty = true; }},
    {"unquoted", [](Options& o) { o.logon.quotedIdentifiers = false; }},
    {"fast", [](Options& o) { o.logon.features = support::kFastSelect | support::kFastInsert; }},
    {"static", [](Options& o) { o.connectionString += ";STATIC CURSORS=1"; }},
    {"prefetch", [](Options& o) { o.connectionString += ";STREAMPREFETCH=100"; }},
    {"wide-types", [](Options& o) { o.connectionString += ";UNICODE SQLTYPES=1"; }},
    {"dialect", [](Options& o) { o.connectionString += ";SQLDIALECT=1"; }},
};

const support::ScratchFolder scratch;

void ShutIn() {
    Vantorell::SecureDevice::UnloadVEXAconnect();  // it would open sockets of its own
    std::snprintf(Vantorell::logfile, sizeof Vantorell::logfile, "%s", scratch.Path("trace.log").c_str());
    setenv("ODBCINI", scratch.Write("odbc.ini", "").c_str(), 1);
    char path[Vantorell::Init::kConfigPathSize];
    Vantorell::Init::LookupCfg(path);
}

}  // namespace

void WriteOdbcIni(std::string_view content) {
    scratch.Write("odbc.ini", content);
}

}  // namespace fuzz

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace fuzz;
    [[maybe_unused]] static const bool shutIn = (ShutIn(), true);

    std::string_view input(reinterpret_cast<const char*>(data), size);
    Options options;
    for (Words words(TakeUntil(input, '\n')); !words.AtEnd();) words.Pick(kOptions).set(options);

    const support::ScopedLocale locale(options.locale);
    Vantorell::SetDebugFlag(options.trace);
    if (options.trace) Vantorell::CreateLogFile();
    Run(options, input);
    Vantorell::CloseLogFile(Vantorell::GetLogFile());
    return 0;
}
