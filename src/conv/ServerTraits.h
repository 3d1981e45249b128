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

    // The character set of the 8-bit texts that the server writes itself: names, messages, the logon's texts.
    // A Unicode server writes Latin-1; an 8-bit server its code page, as in its rows. Until a handshake
    // tells, it is the default, Latin-1: the server's locale name is read so, and the namespaces of a link
    // without a logon.
    int OwnTextCodePage() const { return unicodeFlag ? kLatin1Table : codePageTable; }
};

}  // namespace Vantorell
