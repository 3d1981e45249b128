// An application's text in the form in which an item carries it, and the cutting of it to a length limit.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "codec/ListItem.h"

namespace Vantorell {

struct EncodedText {
    enum Form { kSingleBytes, kLocaleBytes, kUtf16 };

    ItemType Type() const { return form == kUtf16 ? ITEM_UNICODE : ITEM_STRING8; }
    std::size_t Units() const { return form == kUtf16 ? bytes.size() / sizeof(char16_t) : bytes.size(); }

    // Keeps the whole characters among the first `units` units, of which there must be more.
    void CutTo(std::size_t units);

    std::string_view bytes;
    Form form = kSingleBytes;
};

// A result views either the source, when that needs no change, or the encoder's own memory, where it lasts
// until the next text that does. Wide sources need not be aligned, and give nothing when they are not text
// of four-byte characters.
class TextEncoder {
public:
    // Latin-1 when that holds every character, else UTF-16.
    std::optional<EncodedText> WideToUnicode(Bytes wide);
    EncodedText LocaleToUnicode(std::string_view text);

    // With kNoCodePage, the process locale's encoding.
    std::optional<EncodedText> WideToCodePage(Bytes wide, int table);
    EncodedText LocaleToCodePage(std::string_view text, int table);

private:
    // Apart, so that the common case of ASCII text costs no more than the look at it.
    EncodedText NonAsciiToUnicode(std::string_view text);
    char* Scratch(std::size_t size);

    ByteBuffer scratch_;
};

}  // namespace Vantorell
