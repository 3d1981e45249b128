// How a value stands in a connection string. The parser, the completed string and the trace's mask all read
// it so: a value in braces may hold any character, and "}}" inside the braces stands for one "}".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vantorell {

// Where the value that begins at `start` ends: at the next ';', or for a value in braces at the first ';'
// after its closing brace. A brace that is never closed holds the rest of the text.
std::size_t ValueEnd(std::wstring_view text, std::size_t start);

// What a value stands for: without its braces, and with "}}" inside them as "}".
std::wstring UnbracedValue(std::wstring_view value);

// The value as a connection string must write it to be read back whole.
std::wstring BracedValue(std::wstring_view value);

}  // namespace Vantorell
