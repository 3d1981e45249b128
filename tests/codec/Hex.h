// Bytes written as in a protocol dump.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using ByteVector = std::vector<std::uint8_t>;

// The block has no spare capacity, so that the address sanitizer sees any read past it.
inline ByteVector Hex(const std::string& dump) {
    ByteVector bytes;
    std::istringstream in(dump);
    for (unsigned byte = 0; in >> std::hex >> byte;) bytes.push_back(static_cast<std::uint8_t>(byte));
    bytes.shrink_to_fit();
    return bytes;
}
