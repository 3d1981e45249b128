// ASCII characters, narrow or wide, whatever the locale. Keywords and keys are ASCII and so is their case:
// by the rules of a Turkish locale "uid" is not "UID", and a word with a dotless i could be a keyword.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace Vantorell {

inline constexpr char32_t kLastAscii = 0x7F;

constexpr bool IsAscii(char32_t character) {
    return character <= kLastAscii;
}

constexpr bool IsDigit(char32_t character) {
    return character >= '0' && character <= '9';
}

template <class Char>
constexpr Char UpperAscii(Char character) {
    return character >= 'a' && character <= 'z' ? static_cast<Char>(character - 'a' + 'A') : character;
}

template <class Char>
constexpr bool EqualsIgnoringCase(std::basic_string_view<Char> text,
                                  std::type_identity_t<std::basic_string_view<Char>> word) {
    return std::ranges::equal(text, word, {}, UpperAscii<Char>, UpperAscii<Char>);
}

template <class Char>
constexpr bool StartsWithIgnoringCase(std::basic_string_view<Char> text,
                                      std::type_identity_t<std::basic_string_view<Char>> word) {
    return EqualsIgnoringCase(text.substr(0, word.size()), word);
}

// In lower case.
constexpr std::array<char, 2> HexadecimalDigits(std::uint8_t byte) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    return {kDigits[byte / kDigits.size()], kDigits[byte % kDigits.size()]};
}

}  // namespace Vantorell
