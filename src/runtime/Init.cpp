#include "runtime/Init.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "runtime/Account.h"
#include "runtime/Convchar.h"

namespace Vantorell {

const wchar_t* CFGLOC = L"";

std::FILE* Init::fp = nullptr;
const char* Init::decimaldelimiter = ".";
int Init::deccharlen = 0;

namespace {

// A path too long to keep is passed over: cut short, it could name another file.
bool IsUsable(const std::string& path) {
    std::FILE* file = path.size() < Init::kConfigPathSize ? std::fopen(path.c_str(), "re") : nullptr;
    if (!file) return false;
    std::fclose(file);
    return true;
}

std::optional<std::string> HomeFolder() {
    if (const char* home = std::getenv("HOME")) return home;
    if (const std::optional<Account> account = CurrentAccount()) return account->home;
    return std::nullopt;
}

std::string FindConfigFile() {
    // The home folder's file only stands in for an ODBCINI that cannot be read.
    if (const char* named = std::getenv("ODBCINI")) {
        if (IsUsable(named)) return named;
        const std::optional<std::string> home = HomeFolder();
        if (home && IsUsable(*home + "/.odbc.ini")) return *home + "/.odbc.ini";
    }
    const char* system = std::getenv("SYSODBCINI");
    return system && IsUsable(system) ? system : "/etc/odbc.ini";
}

}  // namespace

long NumberFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

void Init::LookupCfg(char* path) {
    static wchar_t widePath[kConfigPathSize];
    std::fill_n(path, kConfigPathSize, '\0');
    std::snprintf(path, kConfigPathSize, "%s", FindConfigFile().c_str());
    CharToUnicode(path, kUpToTerminator, widePath, kConfigPathSize, kLatin1Table);
    CFGLOC = widePath;
}

}  // namespace Vantorell
