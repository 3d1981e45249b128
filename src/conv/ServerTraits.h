// The few facts about a server that conversions depend on. Connection derives from this.
#pragma once

#include <cstdint>
#include <string>

#include "conv/SqlTypes.h"
#include "runtime/Convchar.h"

namespace Vantorell {

// The protocol version that the driver offers at the handshake.
inline constexpr std::uint16_t kDriverProtocolVersion = 65;

struct ServerTraits {
    std::uint16_t protocolVersion = kDriverProtocolVersion;
    int codePageTable = kLatin1Table;  // kNoCodePage: 8-bit text is in the process locale
    bool unicodeFlag = false;          // the server takes UTF-16 text
    bool blankMeansEmpty = false;      // an empty text travels as one blank, not as one NUL
    bool compactDoubles = false;

    // The field and value that last failed client-side validation.
    std::wstring lastValidationText;

    CONV_TYPE WideTextConversion() const { return unicodeFlag ? kWideToUnicodeServer : kWideTo8BitServer; }
};

}  // namespace Vantorell
