// What messages need of their connection: a device, and someone to tell when it fails.
#pragma once

#include "runtime/Messages.h"
#include "wire/CommDevice.h"

namespace Vantorell {

class Link {
public:
    // Only asked for while the link is open.
    virtual CommDevice& Device() = 0;

    // Closes the link, since after any failure of a device the next byte on it could be anything.
    // Returns the error number to report, which is never a status that a caller would act upon.
    virtual ErrorNumber LinkFailed(int deviceResult) = 0;

    // Takes off the wire the reply, if any, that the server still owes to a statement.
    // Returns kOk, or why the link is closed.
    virtual ErrorNumber CheckReadAhead() = 0;

protected:
    ~Link() = default;
};

}  // namespace Vantorell
