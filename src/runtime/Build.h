// What tells the three driver libraries apart.
#pragma once

namespace Vantorell {

// True in libvexaodbcw, whose ODBC functions take wide text; false in the two 8-bit libraries.
inline constexpr bool kUnicodeBuild = VEXA_UNICODE_BUILD;

inline constexpr const char* kDriverVersion = VEXA_VERSION;
inline constexpr const char* kOdbcVersionText = "03.51";

// The library's own file name, such as "libvexaodbcw.so".
const char* DriverFileName();

}  // namespace Vantorell
