/*
 * Turns an application's wide or locale text into the bytes of a request item, trying the cheapest
 * form first. Wide text is narrowed to one byte per character in a single pass that also gathers
 * the characters' bits; these tell whether the narrow copy will do or must be overwritten by a
 * real transcoding. Locale text that is pure ASCII is returned as a view of the source. Converted
 * results share one scratch buffer, so each has to be used before the next conversion. CutTo then
 * shortens a result, relying on its form to find where a character ends.
 */
#include "conv/TextEncoder.h"

#include <algorithm>
#include <cstdint>

#include "runtime/Text.h"
#include "runtime/Transcode.h"

namespace Vantorell {
namespace {

using namespace encoding;

constexpr std::size_t kLargestScratchKept = 64 * 1024;

bool IsHighSurrogate(char16_t unit) {
    return unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
}

bool AllAscii(std::string_view text) {
    constexpr std::uint64_t kTopBits = 0x8080808080808080;
    std::uint64_t bits = 0;
    std::size_t i = 0;
    // Eight bytes are gathered at a time. The tail's single bytes land in the lowest byte of
    // `bits`, which the mask covers as well.
    for (; i + sizeof bits <= text.size(); i += sizeof bits) bits |= Load<std::uint64_t>(&text[i]);
    for (; i < text.size(); ++i) bits |= static_cast<std::uint8_t>(text[i]);
    return (bits & kTopBits) == 0;
}

// Copies the low byte of each unit, and returns the union of the units' bits to tell what that lost.
template <class Unit>
char32_t CopyLowBytes(const void* units, std::size_t count, char* out) {
    char32_t bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto unit = Load<Unit>(static_cast<const char*>(units) + i * sizeof(Unit));
        out[i] = static_cast<char>(unit);
        bits |= unit;
    }
    // The union exceeds a limit of the form 2^n - 1 exactly when some unit does: 0x41 and 0x20AC
    // give 0x20ED, which is above 0xFF.
    return bits;
}

// The union of the characters' bits, or nothing for what is not text.
std::optional<char32_t> NarrowWide(Bytes wide, char* out) {
    const char32_t bits = CopyLowBytes<char32_t>(wide.data(), wide.size() / sizeof(wchar_t), out);
    // Values up to 0xFF are all characters, so whole units of them need no call to IsWideText.
    // Empty input passes this way too.
    const bool plainlyText = bits <= kLastLatin1 && wide.size() % sizeof(wchar_t) == 0;
    if (plainlyText || IsWideText(wide.data(), wide.size())) return bits;
    return std::nullopt;
}

Source<Wide> WideSource(Bytes wide) {
    return {Wide(), wide.data(), wide.size() / sizeof(wchar_t)};
}

Source<Locale> LocaleSource(std::string_view text) {
    return {Locale(), text.data(), text.size()};
}

template <class From, class To>
std::string_view Convert(Source<From> source, To form, char* out, std::size_t size) {
    // `size` is in bytes, but Transcode counts units, hence the division before and the
    // multiplication after.
    constexpr std::size_t kUnitSize = sizeof(typename To::Unit);
    return {out, Transcode(source, Target<To>{form, out, size / kUnitSize}).written * kUnitSize};
}

}  // namespace

void EncodedText::CutTo(std::size_t units) {
    if (form == kUtf16) {
        // A high surrogate as the last unit kept would lose its partner, so it goes too: the
        // letter a and a surrogate pair, cut to two units, leave only the a. The test for 0 keeps
        // `units - 1` from wrapping.
        if (units != 0 && IsHighSurrogate(Load<char16_t>(&bytes[(units - 1) * sizeof(char16_t)]))) --units;
        bytes = bytes.substr(0, units * sizeof(char16_t));
        return;
    }
    bytes = bytes.substr(0, units);
    // A multibyte character may have been split by the cut; its leading bytes are removed.
    if (form == kLocaleBytes) bytes.remove_suffix(IncompleteTailLength(bytes));
}

// No encoding takes more bytes for a character than the wide form does, so the size of a wide source is room
// enough for what it becomes.

std::optional<EncodedText> TextEncoder::WideToUnicode(Bytes wide) {
    char* out = Scratch(wide.size());
    const auto bits = NarrowWide(wide, out);
    if (!bits) return std::nullopt;
    // The transcoding reuses the memory of the narrow copy, which is of no use once a character
    // lies beyond Latin-1.
    if (*bits > kLastLatin1)
        return EncodedText{Convert(WideSource(wide), Utf16(), out, wide.size()), EncodedText::kUtf16};
    return EncodedText{{out, wide.size() / sizeof(wchar_t)}};
}

EncodedText TextEncoder::LocaleToUnicode(std::string_view text) {
    return AllAscii(text) ? EncodedText{text} : NonAsciiToUnicode(text);
}

EncodedText TextEncoder::NonAsciiToUnicode(std::string_view text) {
    // A byte of locale text yields at most one UTF-16 unit. The Latin-1 copy gets its own space
    // behind, because the UTF-16 must survive if narrowing fails.
    const std::size_t size = text.size() * sizeof(char16_t);
    char* out = Scratch(size + text.size());
    char* latin1 = out + size;
    const EncodedText utf16{Convert(LocaleSource(text), Utf16(), out, size), EncodedText::kUtf16};
    if (CopyLowBytes<char16_t>(out, utf16.Units(), latin1) > kLastLatin1) return utf16;
    return {{latin1, utf16.Units()}};
}

std::optional<EncodedText> TextEncoder::WideToCodePage(Bytes wide, int table) {
    char* out = Scratch(wide.size());
    const auto bits = NarrowWide(wide, out);
    if (!bits) return std::nullopt;
    // The limit is ASCII, not Latin-1, because code pages differ above 0x7F.
    if (*bits <= kLastAscii) return EncodedText{{out, wide.size() / sizeof(wchar_t)}};
    if (table != kNoCodePage)
        return EncodedText{Convert(WideSource(wide), CodePage(table), out, wide.size())};
    return EncodedText{Convert(WideSource(wide), Locale(), out, wide.size()), EncodedText::kLocaleBytes};
}

EncodedText TextEncoder::LocaleToCodePage(std::string_view text, int table) {
    // Passed through unchanged, but marked as locale bytes so that CutTo looks for a split
    // character.
    if (table == kNoCodePage) return {text, EncodedText::kLocaleBytes};
    if (AllAscii(text)) return {text};
    return {Convert(LocaleSource(text), CodePage(table), Scratch(text.size()), text.size())};
}

char* TextEncoder::Scratch(std::size_t size) {
    // Starts the one buffer over, which ends the life of the previous converted result.
    scratch_.Reset(std::max(size, kLargestScratchKept));
    return reinterpret_cast<char*>(scratch_.Room(size));
}

}  // namespace Vantorell
