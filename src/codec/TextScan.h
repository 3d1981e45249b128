// The steps by which the readers of numbers and dates work through a text.
#pragma once

#include <algorithm>
#include <string_view>

#include "runtime/Ascii.h"

namespace Vantorell {

// True for the empty text too.
constexpr bool HasOnlyDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsDigit);
}

constexpr std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// Removes the digits with which `text` begins, and returns them.
constexpr std::string_view TakeDigits(std::string_view& text) {
    const std::string_view digits(text.begin(), std::find_if_not(text.begin(), text.end(), IsDigit));
    text.remove_prefix(digits.size());
    return digits;
}

// Removes the first character of `text` if it is one of `characters`, and tells whether it was.
constexpr bool TakeOneOf(std::string_view& text, std::string_view characters) {
    if (text.empty() || std::ranges::find(characters, text.front()) == characters.end()) return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace Vantorell
