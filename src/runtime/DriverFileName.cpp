// The only file that is compiled once for each library.
#include "runtime/Build.h"

namespace Vantorell {

const char* DriverFileName() {
    return VEXA_DRIVER_FILE;
}

}  // namespace Vantorell
