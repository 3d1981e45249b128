// UTF-8, UTF-16 and wide text, converted without the locale and without checks.
#pragma once

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>

namespace support {

inline bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char byte) { return byte < 0x80; });
}

inline bool IsUtf8Continuation(char byte) {
    return (byte & 0xC0) == 0x80;
}

inline std::wstring ToWide(std::string_view utf8) {
    std::wstring wide;
    for (const unsigned char byte : utf8) {
        if (IsUtf8Continuation(static_cast<char>(byte)) && !wide.empty()) {
            wide.back() = wide.back() << 6 | (byte & 0x3F);
        } else {
            // The count of leading ones gives the mask: 0xC3 has two, so 0x1F keeps 3, and a
            // following 0xA9 makes it 3 << 6 | 0x29 = 0xE9.
            wide += static_cast<wchar_t>(byte & 0x7F >> std::countl_one(byte));
        }
    }
    return wide;
}

inline std::u16string ToUtf16(std::string_view utf8) {
    std::u16string units;
    for (const wchar_t c : ToWide(utf8)) {
        // U+1F600 becomes 0xD83D and 0xDE00. The low half needs no subtraction, since the last ten
        // bits of 0x10000 are zero.
        if (c > 0xFFFF) units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        units += static_cast<char16_t>(c > 0xFFFF ? 0xDC00 + (c & 0x3FF) : c);
    }
    return units;
}

inline std::string ToUtf8(std::wstring_view wide) {
    constexpr int kLeads[] = {0x00, 0xC0, 0xE0, 0xF0};
    std::string utf8;
    for (const wchar_t c : wide) {
        int following = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        // U+20AC has two following bytes: 0xE0 | 2 is the lead 0xE2, then come 0x82 and 0xAC.
        utf8 += static_cast<char>(kLeads[following] | c >> 6 * following);
        while (following-- > 0) utf8 += static_cast<char>(0x80 | (c >> 6 * following & 0x3F));
    }
    return utf8;
}

inline std::string ToUtf8(std::u16string_view units) {
    std::wstring wide;
    for (const char16_t unit : units) {
        // Joins a low surrogate to the high one just before it: 0xD83D and 0xDE00 give 0x1F600. A
        // surrogate without its partner stays a character of its own.
        if ((unit & 0xFC00) == 0xDC00 && !wide.empty() && (wide.back() & ~0x3FF) == 0xD800) {
            wide.back() = 0x10000 + ((wide.back() & 0x3FF) << 10) + (unit & 0x3FF);
        } else {
            wide += static_cast<wchar_t>(unit);
        }
    }
    return ToUtf8(wide);
}

}  // namespace support
