// A test's view of the stand-in for the secure-connect library, which carries plain bytes to loopback.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace support {

struct SecureConnect {
    // The state of the library that the driver has loaded.
    static SecureConnect& Loaded() {
        void* const library = dlopen("vexaconnect.so", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            throw std::runtime_error("the stand-in was not on the loader's path: run this by ctest");
        return *static_cast<SecureConnect*>(dlsym(library, "secureConnect"));
    }

    // What the driver did.
    std::string host;
    std::string principal;
    std::string localBindings;
    int level = -1;
    int socket = -1;
    int connects = 0;
    int closes = 0;

    // What is to go wrong.
    bool connectFails = false;
    bool sendFails = false;
    int receiveResult = 0;
    int levelInForce = -1;  // what the library reports after connecting; -1 for the level asked for
    int errorCode = 0;
    const char* errorText = nullptr;
};

}  // namespace support
