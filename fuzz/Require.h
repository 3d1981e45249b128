// Makes a broken promise of the driver's a finding, like a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void Require(bool kept, const char* promise) {
    if (kept) return;
    std::fprintf(stderr, "Not kept: %s\n", promise);
    std::abort();
}

}  // namespace fuzz
