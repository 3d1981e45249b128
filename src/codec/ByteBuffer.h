// A growable run of bytes that, unlike a string or a vector, does not fill what it is about to receive.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

#include "runtime/Unaligned.h"

namespace Vantorell {

using Bytes = std::span<const std::uint8_t>;

inline Bytes AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t capacity) { Reallocate(capacity); }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    Bytes View() const { return {data(), size_}; }

    // Makes room for `count` more bytes and returns where they go, without counting them yet.
    std::uint8_t* Room(std::size_t count) {
        if (count > capacity_ - size_) [[unlikely]]
            Reallocate(std::max(size_ + count, 2 * capacity_));
        return data() + size_;
    }
    // Counts `count` bytes that were written into the room.
    void Commit(std::size_t count) { size_ += count; }

    // Adds `count` bytes for the caller to fill.
    std::uint8_t* Extend(std::size_t count) {
        std::uint8_t* added = Room(count);
        Commit(count);
        return added;
    }

    // `bytes` must not lie in this buffer.
    void Append(Bytes bytes) {
        if (!bytes.empty()) std::memcpy(Extend(bytes.size()), bytes.data(), bytes.size());
    }

    void Truncate(std::size_t size) { size_ = std::min(size_, size); }
    void Clear() { size_ = 0; }

    void Erase(std::size_t offset, std::size_t count) {
        if (count == 0) return;
        std::memmove(data() + offset, data() + offset + count, size_ - offset - count);
        size_ -= count;
    }

    // Empties the buffer and gives back the memory that an outsize content left behind.
    void Reset(std::size_t largestCapacityKept) {
        size_ = 0;
        if (capacity_ > largestCapacityKept) Reallocate(largestCapacityKept);
    }

private:
    [[gnu::noinline]] void Reallocate(std::size_t capacity) {
        auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (size_ != 0) std::memcpy(bytes.get(), data(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace Vantorell
