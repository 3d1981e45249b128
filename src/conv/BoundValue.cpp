#include "conv/BoundValue.h"

#include "runtime/Encodings.h"

namespace Vantorell {
namespace {

// Two-byte text has no four-byte terminator to find. The search ends on the first value that is no character,
// and counts it so that the text is refused.
std::size_t WideLength(const char* text) {
    for (std::size_t length = 0;; length += sizeof(char32_t)) {
        const auto character = Load<char32_t>(text + length);
        if (character == 0) return length;
        if (character > encoding::kLastCharacter) return length + sizeof character;
    }
}

}  // namespace

std::optional<std::size_t> TerminatedLength(const void* data, short cType, SQLLEN bufferLength) {
    const auto* text = static_cast<const char*>(data);
    if (cType == SQL_C_WCHAR) return WideLength(text);
    // A zero byte is as much a part of the data as any other.
    if (cType == SQL_C_BINARY)
        return bufferLength > 0 ? std::optional(static_cast<std::size_t>(bufferLength)) : std::nullopt;
    return std::strlen(text);
}

}  // namespace Vantorell
