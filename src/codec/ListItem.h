// The item, of which every request and reply body is a run: a length prefix, a type byte and data.
//
//   undefined  01                            no type, no data
//   short      L, type, data                 L = n + 2, for n <= 253 bytes of data
//   medium     00, u16 C, type, data         C = n + 1, for n <= 65534
//   long       00 00 00, u32 C, type, data   C = n + 1
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "codec/ByteBuffer.h"

namespace Vantorell {

enum ItemType : std::uint8_t {
    ITEM_STRING8 = 1,
    ITEM_UNICODE = 2,
    ITEM_INT_POS = 4,
    ITEM_INT_NEG = 5,
    ITEM_DECIMAL_POS = 6,
    ITEM_DECIMAL_NEG = 7,
    ITEM_IEEE_FLOAT = 8,
    ITEM_IEEE_DOUBLE = 9,
    ITEM_UNDEFINED = 255,  // stands for the type that the undefined item does not carry
};

inline constexpr std::uint8_t kUndefinedItem[] = {1};
inline constexpr std::uint8_t kEmptyItem[] = {2, ITEM_STRING8};  // also the NULL parameter

// Bytes that come before an item's data.
inline constexpr std::size_t kShortHeaderSize = 2;
inline constexpr std::size_t kMediumHeaderSize = 4;
inline constexpr std::size_t kLongHeaderSize = 8;

// The zeros that announce the count of the medium and of the long form.
inline constexpr std::size_t kMediumCountOffset = 1;
inline constexpr std::size_t kLongCountOffset = 3;

inline constexpr std::size_t kMaxShortData = 253;
inline constexpr std::size_t kMaxMediumData = 65534;

// Raised for bytes from the server that do not follow the protocol.
class MalformedData : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One item, seen in place.
struct ListItem {
    const std::uint8_t* data = nullptr;
    std::size_t length = 0;
    ItemType type = ITEM_UNDEFINED;

    Bytes View() const { return {data, length}; }
    std::string_view Text() const { return AsText(View()); }
    const std::uint8_t* End() const { return data + length; }

    bool IsText() const { return type == ITEM_STRING8 || type == ITEM_UNICODE; }
    // Empty items of the number types are values, not nulls.
    bool IsNull() const { return length == 0 && (type == ITEM_UNDEFINED || type <= ITEM_UNICODE); }
};

// Decodes the item that begins at `at`, which lies before `end`. False when it runs past `end`.
inline bool DecodeItem(const std::uint8_t* at, const std::uint8_t* end, ListItem& item) {
    const auto available = static_cast<std::size_t>(end - at);
    std::size_t header = kShortHeaderSize;
    std::size_t size = at[0];
    if (size < kShortHeaderSize) [[unlikely]] {
        if (size == sizeof kUndefinedItem) {
            item = {at + size, 0, ITEM_UNDEFINED};
            return true;
        }
        if (available < kMediumHeaderSize) return false;
        header = kMediumHeaderSize;
        std::size_t count = Load<std::uint16_t>(at + kMediumCountOffset);
        if (count == 0) {
            header = kLongHeaderSize;
            if (available < header - 1) return false;
            count = Load<std::uint32_t>(at + kLongCountOffset);
        }
        size = header - 1 + count;
        if (count == 0) {
            item = {at + size, 0, ITEM_UNDEFINED};
            return true;
        }
    }
    if (size > available) return false;
    item = {at + header, size - header, static_cast<ItemType>(at[header - 1])};
    return true;
}

// Writes the prefix and the type of an item with `length` bytes of data, and returns where the data goes.
inline std::uint8_t* WriteItemHeader(std::uint8_t* at, std::size_t length, ItemType type) {
    if (length <= kMaxShortData) {
        *at++ = static_cast<std::uint8_t>(length + kShortHeaderSize);
    } else if (length <= kMaxMediumData) {
        at[0] = 0;
        Store(at + kMediumCountOffset, static_cast<std::uint16_t>(length + 1));
        at += kMediumHeaderSize - 1;
    } else {
        at[0] = at[1] = at[2] = 0;
        Store(at + kLongCountOffset, static_cast<std::uint32_t>(length + 1));
        at += kLongHeaderSize - 1;
    }
    *at++ = type;
    return at;
}

// Adds an item to a list and returns where the caller is to put its `length` bytes of data.
inline std::uint8_t* AppendItem(ByteBuffer& list, std::size_t length, ItemType type) {
    std::uint8_t* start = list.Room(kLongHeaderSize + length);
    std::uint8_t* data = WriteItemHeader(start, length, type);
    list.Commit(static_cast<std::size_t>(data - start) + length);
    return data;
}

}  // namespace Vantorell
