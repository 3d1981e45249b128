/*
 * Splits outgoing bytes into headers and payloads and dumps them, with a byte count in place of
 * each payload whose request carries a secret. Record drives Advance, which keeps its place
 * between calls, so a header or payload may span several sends.
 */
#include "wire/SendTrace.h"

#include <algorithm>
#include <cstring>

#include "codec/ByteBuffer.h"
#include "runtime/Trace.h"

namespace Vantorell {
namespace {

bool CarriesSecret(RequestCode code) {
    return code == Request::Logon || code == Request::ListNamespaces || code == Request::TwoFactorToken;
}

}  // namespace

void SendTrace::Record(const char* tag, const void* bytes, std::size_t length) {
    const auto* const start = static_cast<const std::uint8_t*>(bytes);
    const bool tracing = Tracing();
    std::size_t shown = 0;  // everything before this is dumped or withheld

    for (std::size_t at = 0; at < length;) {
        // Read before Advance, which may finish this payload or load the next header and so change
        // both members.
        const bool withheld = secret_ && payloadLeft_ != 0;
        const std::size_t count = Advance(start + at, length - at);
        if (withheld && tracing) {
            if (shown < at) rc_log_buffer(tag, start + shown, at - shown);
            VEXA_TRACE(kTraceRaw, "", "%s%zu bytes withheld", tag, count);
            shown = at + count;
        }
        at += count;
    }
    // Dumps what follows the last withheld payload; an empty send still leaves its tag.
    if (tracing && (shown < length || length == 0)) rc_log_buffer(tag, start + shown, length - shown);
}

std::size_t SendTrace::Advance(const std::uint8_t* bytes, std::size_t length) {
    if (payloadLeft_ != 0) {
        const std::size_t count = std::min(length, payloadLeft_);
        payloadLeft_ -= count;
        return count;
    }

    const std::size_t count = std::min(length, kHeaderSize - headerBytesSeen_);
    std::memcpy(header_ + headerBytesSeen_, bytes, count);
    headerBytesSeen_ += count;
    if (headerBytesSeen_ == kHeaderSize) {
        const auto header = Load<RequestHeader>(header_);
        // Ready for the next header, which follows at once when the payload length is 0.
        headerBytesSeen_ = 0;
        payloadLeft_ = header.length;
        secret_ = CarriesSecret(header.Code());
    }
    return count;
}

}  // namespace Vantorell
