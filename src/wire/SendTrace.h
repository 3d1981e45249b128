// Dumps what a device sends, without the passwords and tokens in it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/Protocol.h"

namespace Vantorell {

// Follows the block framing of a device's outgoing bytes, however they are split into sends. It must see
// every send, also while tracing is off, since any thread may switch tracing on in the middle of a block.
class SendTrace {
public:
    void Record(const char* tag, const void* bytes, std::size_t length);

private:
    // Steps over the bytes up to the end of the current header or payload, and returns their count.
    std::size_t Advance(const std::uint8_t* bytes, std::size_t length);

    std::uint8_t header_[kHeaderSize]{};
    std::size_t headerBytesSeen_ = 0;
    std::size_t payloadLeft_ = 0;
    bool secret_ = false;
};

}  // namespace Vantorell
