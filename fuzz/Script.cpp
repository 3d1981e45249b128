/*
 * Turns the words of a script into numbers, bytes and the items of a reply. The readers share
 * TakeUntil, which cuts the front off the caller's view, so each goes on where the last one
 * stopped. ItemOf chooses by a word's first character, and for a list it is called again for each
 * element.
 */
#include "Script.h"

#include <charconv>

#include "support/Wire.h"

namespace fuzz {
namespace {

// Enough for a value of more than one block.
constexpr std::size_t kLongestRepetition = 40000;

// "a%41b%4" gives "aAb" and a byte 4. Digits that are not hexadecimal give a zero byte, and a "%"
// at the very end is dropped, so a percent sign is written "%25".
std::string Unescaped(std::string_view text) {
    std::string bytes(TakeUntil(text, '%'));
    while (!text.empty()) {
        const std::string_view piece = TakeUntil(text, '%');
        const std::string_view digits = piece.substr(0, 2);
        unsigned char byte = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), byte, 16);
        bytes += static_cast<char>(byte);
        bytes += piece.substr(digits.size());
    }
    return bytes;
}

support::Raw NumberItem(std::string_view word) {
    if (word.find('.') != word.npos) return support::Double(std::strtod(std::string(word).c_str(), nullptr));
    // This cuts `word` down to the exponent, which the next test relies on: "15e-1" leaves "-1"
    // and becomes the decimal 15 with exponent -1.
    const std::int64_t mantissa = NumberOf(TakeUntil(word, 'e'));
    return word.empty() ? support::Integer(mantissa)
                        : support::Decimal(mantissa, static_cast<int>(NumberOf(word)));
}

support::Raw ListItem(std::string_view words) {
    std::string list;
    while (!words.empty()) list += ItemOf(TakeUntil(words, ','));
    return support::String8(list);
}

support::Raw AnyItem(const std::string& typeAndData) {
    if (typeAndData.empty()) return {};
    return support::Item(static_cast<support::ItemType>(typeAndData.front()), typeAndData.substr(1));
}

}  // namespace

std::string_view TakeUntil(std::string_view& text, char separator) {
    const std::string_view head = text.substr(0, text.find(separator));
    text.remove_prefix(std::min(head.size() + 1, text.size()));
    return head;
}

std::int64_t NumberOf(std::string_view word) {
    std::int64_t number = 0;
    // A number out of range leaves the 0 in place, as does a leading "+"; "12x" gives 12.
    std::from_chars(word.data(), word.data() + word.size(), number);
    return number;
}

std::string BytesOf(std::string_view word) {
    const std::string once = Unescaped(TakeUntil(word, '*'));
    // A negative count becomes huge as a size, and so the longest repetition. Without "*" the
    // count is 0, and the bytes stay as they are.
    const std::size_t times = std::min<std::size_t>(NumberOf(word), kLongestRepetition);
    const std::size_t size = std::min(times * once.size(), kLongestRepetition);
    std::string bytes = once;
    while (bytes.size() < size) bytes.append(bytes, 0, size - bytes.size());
    return bytes;
}

std::string ItemOf(std::string_view word) {
    if (word.empty()) return {};
    std::string_view rest = word.substr(1);
    switch (word.front()) {
        case '\'': return support::String8(BytesOf(rest)).bytes;
        case '"': return support::Unicode(support::ToUtf16(BytesOf(rest))).bytes;
        case '_': return support::Null.bytes;
        case '?': return support::Undefined.bytes;
        case '@': return AnyItem(BytesOf(rest)).bytes;
        // Ends at the first "]", so "[1,[2],3]" loses its 3.
        case '[': return ListItem(TakeUntil(rest, ']')).bytes;
        case '=': return BytesOf(rest);
        default: return NumberItem(word).bytes;
    }
}

}  // namespace fuzz
