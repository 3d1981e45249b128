// What the library settles once, when it is loaded. The one Init object is made in odbc/Startup.cpp, since it
// also starts higher layers; until then, everything here has a usable default.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

namespace Vantorell {

// The path of the odbc.ini file in use, one character for each of its bytes. Empty before start-up.
extern "C" const wchar_t* CFGLOC;

// The decimal number in an environment variable; 0 when it is not set.
long NumberFromEnvironment(const char* name);

class Init {
public:
    static constexpr std::size_t kConfigPathSize = 512;

    Init();
    Init(const Init&) = delete;
    Init& operator=(const Init&) = delete;
    ~Init();

    // Finds the odbc.ini file, writes its path into kConfigPathSize bytes and sets CFGLOC.
    static void LookupCfg(char* path);

    // The open trace log or null. Guarded by logCriticalSection.
    static std::FILE* fp;

    // The decimal point that the C library's number functions use, and 1 when it is not ".".
    static const char* decimaldelimiter;
    static int deccharlen;

private:
    std::time_t startTime_ = std::time(nullptr);
};

}  // namespace Vantorell
