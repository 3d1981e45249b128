// The built-in tables of the server's 8-bit character sets.
#pragma once

#include <string_view>

namespace Vantorell {

// The characters of the bytes 0x80 to 0xFF; the lower bytes are ASCII in every table.
// A number that names no table gives Latin-1.
std::wstring_view UpperHalfOfCodePage(int table);

}  // namespace Vantorell
