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
    // The character set of every 8-bit text that the server writes: its rows, and its names, messages and
    // the logon's texts alike. kNoCodePage: the process locale. Until a handshake tells, it is the default,
    // Latin-1: the server's locale name is read so, and the namespaces of a link without a logon.
    int codePageTable = kLatin1Table;
    bool unicodeFlag = false;      // the server takes UTF-16 text
    bool blankMeansEmpty = false;  // an empty text travels as one blank, not as one NUL
    bool compactDoubles = false;

    // The field and value that last failed client-side validation.
    std::wstring lastValidationText;

    CONV_TYPE WideTextConversion() const { return unicodeFlag ? kWideToUnicodeServer : kWideTo8BitServer; }
};

}  // namespace Vantorell
