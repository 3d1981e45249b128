// An application's buffer for text, 8-bit or wide. It takes a value piece by piece, stores the whole
// characters that leave room for a terminator, and measures the rest.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "codec/ByteBuffer.h"
#include "runtime/Messages.h"

namespace Vantorell {

class TextTarget {
public:
    // `buffer` need not be aligned, and may be null when `bytes` is not positive.
    static TextTarget Narrow(void* buffer, long bytes) { return {buffer, bytes, sizeof(char)}; }
    static TextTarget Wide(void* buffer, long bytes) { return {buffer, bytes, sizeof(wchar_t)}; }

    bool IsWide() const { return width_ == sizeof(wchar_t); }
    // In characters, the terminator among them.
    std::size_t Capacity() const { return capacity_; }
    // The bytes that so many characters take.
    long SizeOf(std::size_t characters) const { return static_cast<long>(characters * width_); }

    // Adds a character for each byte, with that byte's value. The value may be cut between any two.
    void Append(std::string_view text) {
        const std::size_t count = std::min(text.size(), room_);
        if (count != 0) Put(text.substr(0, count));
        length_ += text.size();
    }

    void Append(char character) {
        ++length_;
        if (room_ == 0) return;
        Set(character);
        ++stored_;
        --room_;
    }

    void AppendZeros(std::size_t count) {
        for (; count != 0; --count) Append('0');
    }

    // Adds all of `text` or, ending the stored part of the value, none of it.
    void AppendWhole(std::string_view text) {
        if (text.size() > room_) room_ = 0;
        Append(text);
    }

    // For a converter that stores into the buffer itself, in place of every Append: it was given Buffer() and
    // Room(), and stored the first `stored` of the value's `length` characters.
    void* Buffer() const { return buffer_; }
    std::size_t Room() const { return room_; }
    void Converted(std::size_t stored, std::size_t length) {
        stored_ = stored;
        length_ = length;
    }

    // Terminates what was stored. `len` receives the whole value's length in bytes.
    ErrorNumber Finish(long& len) {
        if (capacity_ != 0) Set('\0');
        len = SizeOf(length_);
        return stored_ == length_ ? kOk : kTruncated;
    }

    // Append and Finish.
    ErrorNumber Deliver(std::string_view text, long& len) {
        Append(text);
        return Finish(len);
    }

    // Fills a buffer that has room for exactly one character, leaving it without a terminator.
    ErrorNumber DeliverUnterminated(char character, long& len) {
        Set(character);
        len = SizeOf(1);
        return kOk;
    }

private:
    TextTarget(void* buffer, long bytes, std::size_t width)
        : buffer_(static_cast<char*>(buffer)),
          width_(width),
          capacity_(static_cast<std::size_t>(std::max(bytes, 0L)) / width),
          room_(capacity_ == 0 ? 0 : capacity_ - 1) {}

    char* Position() const { return buffer_ + stored_ * width_; }

    void Set(char character) {
        if (IsWide())
            Store<wchar_t>(Position(), static_cast<unsigned char>(character));
        else
            *Position() = character;
    }

    void Put(std::string_view text) {
        char* const to = Position();
        // Counted first: the copy could, for all the compiler knows, overwrite the counts.
        stored_ += text.size();
        room_ -= text.size();
        if (IsWide()) {
            for (std::size_t i = 0; i < text.size(); ++i)
                Store<wchar_t>(to + i * sizeof(wchar_t), static_cast<unsigned char>(text[i]));
        } else {
            std::memcpy(to, text.data(), text.size());
        }
    }

    char* buffer_;
    std::size_t width_;
    std::size_t capacity_;
    std::size_t room_;
    std::size_t stored_ = 0;
    std::size_t length_ = 0;
};

}  // namespace Vantorell
