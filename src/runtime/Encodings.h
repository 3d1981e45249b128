// The forms of text, one character at a time. Each has
//   Unit           the type of its code units
//   KeepsAscii()   whether the units 0 to 127 are those characters
//   Decode(...)    the character at the start of `available` units, of which there is at least one
//   Encode(...)    writes a character's units, at most kLongestForm of them, and returns their number
#pragma once

#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "runtime/Ascii.h"
#include "runtime/CodePages.h"
#include "runtime/Convchar.h"
#include "runtime/Unaligned.h"

namespace Vantorell::encoding {

using Byte = std::uint8_t;

inline constexpr char32_t kReplacement = '?';
inline constexpr char32_t kLastLatin1 = 0xFF;
inline constexpr char32_t kFirstHighSurrogate = 0xD800;
inline constexpr char32_t kFirstLowSurrogate = 0xDC00;
inline constexpr char32_t kLastSurrogate = 0xDFFF;
inline constexpr char32_t kFirstSupplementary = 0x10000;
inline constexpr char32_t kLastCharacter = 0x10FFFF;

inline constexpr bool IsSurrogate(char32_t character) {
    return character >= kFirstHighSurrogate && character <= kLastSurrogate;
}

struct Decoded {
    char32_t character;
    std::size_t units;  // 0: the text ends here
};

template <class Unit>
Unit UnitAt(const void* units, std::size_t index) {
    return Load<Unit>(static_cast<const Byte*>(units) + index * sizeof(Unit));
}

struct Wide {
    using Unit = std::uint32_t;
    static constexpr std::size_t kLongestForm = 1;

    static bool KeepsAscii() { return true; }
    static Decoded Decode(const Byte* text, std::size_t) { return {UnitAt<Unit>(text, 0), 1}; }

    static std::size_t Encode(char32_t character, Unit* form) {
        form[0] = character;
        return 1;
    }
};

// A surrogate without its partner passes as a character.
struct Utf16 {
    using Unit = std::uint16_t;
    static constexpr std::size_t kLongestForm = 2;
    static constexpr char32_t kLowSurrogates = kLastSurrogate - kFirstLowSurrogate + 1;

    static bool KeepsAscii() { return true; }

    static Decoded Decode(const Byte* text, std::size_t available) {
        const char32_t high = UnitAt<Unit>(text, 0);
        if (high < kFirstHighSurrogate || high >= kFirstLowSurrogate || available < 2) return {high, 1};
        const char32_t low = UnitAt<Unit>(text, 1);
        if (low < kFirstLowSurrogate || low > kLastSurrogate) return {high, 1};
        const char32_t offset = (high - kFirstHighSurrogate) * kLowSurrogates + (low - kFirstLowSurrogate);
        return {kFirstSupplementary + offset, 2};
    }

    static std::size_t Encode(char32_t character, Unit* form) {
        if (character > kLastCharacter) character = kReplacement;
        if (character < kFirstSupplementary) {
            form[0] = character;
            return 1;
        }
        form[0] = kFirstHighSurrogate + (character - kFirstSupplementary) / kLowSurrogates;
        form[1] = kFirstLowSurrogate + character % kLowSurrogates;
        return 2;
    }
};

// UTF-8 as a server sends it: the lead byte alone decides the form, and a stray byte stands for itself.
struct Utf8 {
    using Unit = Byte;
    static constexpr std::size_t kLongestForm = 4;

    // The marks in a byte's high bits. Each continuation byte carries six bits of the character.
    static constexpr Byte kContinuation = 0x80;
    static constexpr Byte kLeadOfTwo = 0xC0;
    static constexpr Byte kLeadOfThree = 0xE0;
    static constexpr Byte kLeadOfFour = 0xF0;
    static constexpr int kPayloadBits = 6;
    static constexpr Byte kPayload = (1 << kPayloadBits) - 1;

    static constexpr char32_t kFirstOfThreeBytes = 0x800;

    static bool KeepsAscii() { return true; }

    static std::size_t LengthFromLead(Byte lead) {
        return lead < kLeadOfTwo ? 1 : lead < kLeadOfThree ? 2 : lead < kLeadOfFour ? 3 : 4;
    }

    static std::size_t LengthOf(char32_t character) {
        if (IsAscii(character)) return 1;
        return character < kFirstOfThreeBytes ? 2 : character < kFirstSupplementary ? 3 : 4;
    }

    static char32_t Join(const Byte* form, std::size_t length) {
        char32_t character = form[0] & (UCHAR_MAX >> length);
        for (std::size_t i = 1; i < length; ++i) character = character << kPayloadBits | (form[i] & kPayload);
        return character;
    }

    static Decoded Decode(const Byte* text, std::size_t available) {
        const std::size_t length = LengthFromLead(text[0]);
        if (length == 1) return {text[0], 1};
        if (length > available) return {kReplacement, available};
        const char32_t character = Join(text, length);
        return {character <= kLastCharacter ? character : kReplacement, length};
    }

    // A lone surrogate is no character, and its three bytes would not be UTF-8: like a number beyond the
    // last character, it becomes '?'.
    static std::size_t Encode(char32_t character, Unit* form) {
        if (character > kLastCharacter || IsSurrogate(character)) character = kReplacement;
        switch (LengthOf(character)) {
            case 1: return Split<1>(character, 0, form);
            case 2: return Split<2>(character, kLeadOfTwo, form);
            case 3: return Split<3>(character, kLeadOfThree, form);
            default: return Split<4>(character, kLeadOfFour, form);
        }
    }

    template <std::size_t length>
    static std::size_t Split(char32_t character, Byte leadMark, Unit* form) {
        for (std::size_t i = length - 1; i > 0; --i, character >>= kPayloadBits)
            form[i] = kContinuation | (character & kPayload);
        form[0] = leadMark | character;
        return length;
    }
};

class CodePage {
public:
    using Unit = Byte;
    static constexpr std::size_t kLongestForm = 1;

    explicit CodePage(int table) : upperHalf_(UpperHalfOfCodePage(table)) {}

    static bool KeepsAscii() { return true; }

    Decoded Decode(const Byte* text, std::size_t) const { return {CharacterOf(text[0]), 1}; }

    // Of two bytes that stand for the same character, the lower is written.
    std::size_t Encode(char32_t character, Unit* form) const {
        if (IsAscii(character)) {
            form[0] = character;
            return 1;
        }
        const std::size_t index = upperHalf_.find(static_cast<wchar_t>(character));
        form[0] = index == std::wstring_view::npos ? kReplacement : kUpperHalf + index;
        return 1;
    }

protected:
    char32_t CharacterOf(Byte byte) const { return byte < kUpperHalf ? byte : upperHalf_[byte - kUpperHalf]; }

private:
    static constexpr Byte kUpperHalf = 0x80;

    std::wstring_view upperHalf_;
};

// The encoding of the process locale. A UTF-8 locale is served without the C library, which costs a call
// for each character.
class Locale {
public:
    using Unit = Byte;
    static constexpr std::size_t kLongestForm = MB_LEN_MAX;

    // What becomes of a last character whose bytes the text does not hold in full.
    enum class CutTail { Replace, Leave };

    explicit Locale(CutTail cutTail = CutTail::Replace, bool keepsAscii = m_bLow127Char != 0)
        : cutTail_(cutTail), keepsAscii_(keepsAscii) {}

    bool KeepsAscii() const { return keepsAscii_; }

    Decoded Decode(const Byte* text, std::size_t available) {
        return IsUtf8() ? DecodeUtf8(text, available) : DecodeOther(text, available);
    }

    std::size_t Encode(char32_t character, Unit* form) {
        return IsUtf8() ? Utf8::Encode(character, form) : EncodeOther(character, form);
    }

private:
    enum class Kind { Unknown, Utf8, Other };

    static constexpr auto kInvalid = static_cast<std::size_t>(-1);
    static constexpr auto kIncomplete = static_cast<std::size_t>(-2);
    static constexpr Decoded kInvalidByte = {kReplacement, 1};

    // Asked anew for each text, since the host may change its locale, but not for a text of ASCII.
    bool IsUtf8() {
        if (kind_ == Kind::Unknown)
            kind_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? Kind::Utf8 : Kind::Other;
        return kind_ == Kind::Utf8;
    }

    Decoded Incomplete() const { return cutTail_ == CutTail::Leave ? Decoded{0, 0} : kInvalidByte; }

    Decoded DecodeUtf8(const Byte* text, std::size_t available) const {
        constexpr Byte kFirstLead = 0xC2;
        constexpr Byte kLastLead = 0xF4;
        if (IsAscii(text[0])) return {text[0], 1};
        if (text[0] < kFirstLead || text[0] > kLastLead) return kInvalidByte;

        const std::size_t length = Utf8::LengthFromLead(text[0]);
        for (std::size_t i = 1; i < length; ++i) {
            if (i == available) return Incomplete();
            if ((text[i] & ~Utf8::kPayload) != Utf8::kContinuation) return kInvalidByte;
        }
        const char32_t character = Utf8::Join(text, length);
        if (Utf8::LengthOf(character) != length || IsSurrogate(character) || character > kLastCharacter)
            return kInvalidByte;
        return {character, length};
    }

    Decoded DecodeOther(const Byte* text, std::size_t available) const {
        std::mbstate_t state{};
        wchar_t character = 0;
        const auto* bytes = reinterpret_cast<const char*>(text);
        // NOLINTNEXTLINE(concurrency-mt-unsafe): re-entrant with a state of its own
        const std::size_t length = std::mbrtowc(&character, bytes, available, &state);
        if (length == kIncomplete) return Incomplete();
        if (length == kInvalid) return kInvalidByte;
        return {static_cast<char32_t>(character), std::max<std::size_t>(length, 1)};
    }

    static std::size_t EncodeOther(char32_t character, Unit* form) {
        std::mbstate_t state{};
        // NOLINTNEXTLINE(concurrency-mt-unsafe): re-entrant with a state of its own
        const std::size_t length = std::wcrtomb(reinterpret_cast<char*>(form), character, &state);
        if (length != kInvalid && length != 0) return length;
        form[0] = kReplacement;
        return 1;
    }

    CutTail cutTail_;
    bool keepsAscii_;
    Kind kind_ = Kind::Unknown;
};

}  // namespace Vantorell::encoding
