// What happens when the library is loaded and unloaded.
#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "engine/sql/Keywords.h"
#include "runtime/Ascii.h"
#include "runtime/Convchar.h"
#include "runtime/Init.h"
#include "runtime/LogFile.h"
#include "runtime/Text.h"
#include "wire/SecureDevice.h"

namespace Vantorell {
namespace {

constexpr const char* kRule = "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// Tells dlclose from exit: the first runs this function before the static destructors, the second after them.
bool unloading = false;
[[gnu::destructor]] void NoteUnloading() {
    unloading = true;
}

// The C library has no re-entrant way to set the process locale; it is done once, under the loader's lock.
const char* SetLocale(int category, const char* name) {
    return std::setlocale(category, name);  // NOLINT(concurrency-mt-unsafe)
}

// Returns the name of the locale chosen.
std::string ChooseLocale() {
    const char* wanted = std::getenv("VEXAODBCLOCALE");
    const char* name = wanted || std::getenv("VEXAODBCPROCESSLOCALE") ? SetLocale(LC_ALL, wanted) : nullptr;
    if (!name) name = SetLocale(LC_ALL, "");
    if (!name) name = SetLocale(LC_ALL, nullptr);
    return OrEmpty(name);
}

void ChooseDecimalPoint() {
    if (NumberFromEnvironment("VEXAODBCLOCALEDECIMAL") == 0) SetLocale(LC_NUMERIC, "C");
    // A copy, since the locale's own text need not outlive the host's next change of locale.
    static char point[MB_LEN_MAX + 1];
    std::snprintf(point, sizeof point, "%s", nl_langinfo(RADIXCHAR));
    Init::decimaldelimiter = point;
    Init::deccharlen = std::strcmp(point, ".") != 0;
}

bool LocaleKeepsAscii() {
    for (wchar_t character = 0; IsAscii(character); ++character) {
        char form[MB_LEN_MAX] = "";
        std::mbstate_t state{};
        // NOLINTNEXTLINE(concurrency-mt-unsafe): re-entrant with a state of its own
        if (std::wcrtomb(form, character, &state) != 1 || form[0] != character) return false;
    }
    return true;
}

void PrintTime(const LogWriter& log, const char* label, std::time_t time) {
    constexpr std::size_t kCtimeSize = 26;
    char text[kCtimeSize] = "";
    ctime_r(&time, text);
    log.Print("\n\t%s: %s", label, text);
}

void WriteOpeningBanner(std::time_t start, const std::string& locale, const char* configPath) {
    const LogWriter log;
    log.Print("\n%s", kRule);
    PrintTime(log, "Started At", start);
    if (const char* executable = std::getenv("VEXAODBCEXENAME"))
        log.Print("\n\tExecutable Name:\t%s", executable);
    log.Print("\n\tDriver Name:\t%s", DriverFileName());
    log.Print("\n\tUnicode Client Version:\t%s", kDriverVersion);
    log.Print("\n\tCompiled at:\t%s %s", __DATE__, __TIME__);
    log.Print("\n\tODBC Version:\t%s", kOdbcVersionText);
    log.Print("\n\tLocale Setting:\t%s", locale.c_str());
    log.Print("\n\tODBC Config file:\t%s", configPath);
    log.Print("\n%s\n\n", kRule);
}

void WriteClosingBanner(const LogWriter& log, std::time_t start) {
    log.Print("\n%s", kRule);
    PrintTime(log, "Started At", start);
    PrintTime(log, "Ended At  ", std::time(nullptr));
    log.Write(kRule);
}

}  // namespace

Init::Init() {
    const std::string locale = ChooseLocale();
    char configPath[kConfigPathSize];
    LookupCfg(configPath);
    SetDebugFlag(static_cast<unsigned short>(NumberFromEnvironment("VEXAODBCTRACE")));
    debugthreadsflag = static_cast<unsigned short>(NumberFromEnvironment("VEXAODBCTRACETHREADS"));
    ChooseDecimalPoint();

    if (Tracing() || std::getenv("VEXAODBCHEADER")) {
        if (CreateLogFile())
            WriteOpeningBanner(startTime_, locale, configPath);
        else
            SetDebugFlag(0);
    }

    SecureDevice::LoadVEXAconnect();
    m_bLow127Char = LocaleKeepsAscii();
    InitReservedKeywords(s_ReservedKeywords);
}

Init::~Init() {
    {
        const LogWriter log;
        if (fp) WriteClosingBanner(log, startTime_);  // also when tracing was switched on later
        CloseLogFile(fp);
    }
    // While the process exits, the host's threads and remaining exit handlers may still use their handles.
    if (!unloading) return;
    SecureDevice::UnloadVEXAconnect();
    s_ReservedKeywords.clear();
}

// Keywords.h defines s_ReservedKeywords above this line, so the set is made before `init`. All else that
// start-up touches is initialised with constants.
Init init;

}  // namespace Vantorell
