// Whole texts from one encoding into another, for code that wants a string and has no buffer to fill.
// A NUL is a character like any other here. What cannot be decoded or written becomes '?'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vantorell {

// A null text counts as an empty one.
template <class Char>
const Char* OrEmpty(const Char* text) {
    static constexpr Char kEmpty[1] = {};
    return text ? text : kEmpty;
}

// "Locale" is the multibyte encoding of the process locale.
std::wstring FromLocale(std::string_view text);
std::string ToLocale(std::wstring_view text);

std::wstring FromLatin1(std::string_view text);
std::wstring FromUtf8(std::string_view text);

// These append to `out` and return the number of characters converted.
std::size_t AppendWideAsUtf8(std::wstring_view text, std::string& out);
std::size_t AppendLocaleAsUtf8(std::string_view text, std::string& out);
std::size_t AppendUtf8AsLocale(std::string_view text, std::string& out);

// How many bytes at the end of locale text begin a character without completing it.
std::size_t IncompleteTailLength(std::string_view text);

// The whole characters that fit into `maxBytes`.
inline std::string ToLocale(std::wstring_view text, std::size_t maxBytes) {
    std::string bytes = ToLocale(text);
    if (bytes.size() > maxBytes) bytes.resize(maxBytes - IncompleteTailLength({bytes.data(), maxBytes}));
    return bytes;
}

// Whether `size` bytes can be text of four-byte characters: a whole number of them, none above U+10FFFF.
// The bytes need not be aligned.
bool IsWideText(const void* bytes, std::size_t size);

}  // namespace Vantorell
