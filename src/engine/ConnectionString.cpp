#include "engine/ConnectionString.h"

#include <algorithm>

namespace Vantorell {
namespace {

constexpr wchar_t kOpen = L'{';
constexpr wchar_t kClose = L'}';
constexpr std::wstring_view kDoubledClose = L"}}";
constexpr wchar_t kSeparator = L';';

// The brace that closes the one at `open`, or npos.
std::size_t ClosingBrace(std::wstring_view text, std::size_t open) {
    std::size_t position = text.find(kClose, open);
    while (position != text.npos && text.substr(position).starts_with(kDoubledClose))
        position = text.find(kClose, position + kDoubledClose.size());
    return position;
}

}  // namespace

std::size_t ValueEnd(std::wstring_view text, std::size_t start) {
    const std::size_t position = text.substr(start).starts_with(kOpen) ? ClosingBrace(text, start) : start;
    return std::min(text.find(kSeparator, position), text.size());
}

std::wstring UnbracedValue(std::wstring_view value) {
    if (!value.starts_with(kOpen)) return std::wstring(value);
    const std::size_t close = ClosingBrace(value, 0);
    const std::wstring_view inside = value.substr(1, close == value.npos ? value.npos : close - 1);
    std::wstring text;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        text += inside[i];
        if (inside.substr(i).starts_with(kDoubledClose)) ++i;
    }
    return text;
}

std::wstring BracedValue(std::wstring_view value) {
    if (value.find(kSeparator) == value.npos && !value.starts_with(kOpen)) return std::wstring(value);
    std::wstring text(1, kOpen);
    for (const wchar_t character : value) {
        text += character;
        if (character == kClose) text += kClose;
    }
    return text + kClose;
}

}  // namespace Vantorell
