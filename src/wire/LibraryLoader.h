// Opens a transport library by its bare name and finds its entry points, tracing each address.
#pragma once

#include <dlfcn.h>

#include "runtime/Trace.h"

namespace Vantorell {

// What the trace shows of an address.
inline unsigned LowAddressBits(const void* address) {
    return static_cast<unsigned>(Address(address));
}

class LibraryLoader {
public:
    // The trace lines begin with `traceName`.
    LibraryLoader(const char* file, const char* traceName)
        : handle_(dlopen(file, RTLD_NOW)), name_(traceName) {
        if (handle_) VEXA_TRACE(kTraceRaw, "", "%s returned: 0x%X", name_, LowAddressBits(handle_));
    }

    // Null when the library could not be opened.
    void* Handle() const { return handle_; }

    // `entry` becomes null when the library lacks the symbol.
    template <class T>
    void Resolve(T*& entry, const char* symbol, const char* label) const {
        void* const address = dlsym(handle_, symbol);
        VEXA_TRACE(kTraceRaw, "", "%s returned %s: 0x%X", name_, label, LowAddressBits(address));
        entry = reinterpret_cast<T*>(address);
    }

private:
    void* handle_;
    const char* name_;
};

}  // namespace Vantorell
