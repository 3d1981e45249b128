// A value on its way to the application in pieces. It holds the bytes that have been converted to the C type
// and not yet delivered, so the pieces add up to the value wherever a buffer happens to end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "conv/SqlTypes.h"
#include "runtime/Messages.h"

namespace Vantorell {

class PieceBuffer {
public:
    // For a value that is all at hand: the first returns room for `size` bytes and a terminator, the second
    // says how many were written.
    char* BeginValue(short cType, bool binarySource, std::size_t size);
    void EndValue(std::size_t size);
    // Begins a value that a server stream supplies bit by bit, as bytes or as UTF-8.
    void BeginStream(short cType, bool binarySource);
    void End();

    // Converts and keeps what a stream reply held, and returns its count of characters or bytes.
    // `total` is that count for the whole value, negative when it is not known.
    std::size_t AddStreamData(std::string_view data, SQLLEN total);
    void MarkComplete();

    // Whether a buffer of `capacity` bytes has room for more than is at hand, while the stream has more.
    bool NeedsData(SQLLEN capacity) const;
    // The characters or bytes to ask the stream for. `cautious` allows for the locale's longest characters.
    SQLLEN CountWanted(SQLLEN capacity, bool cautious) const;

    // Fills the buffer. `length` receives the bytes that remained before the call, or SQL_NO_TOTAL.
    // kTruncated while any remain after it.
    ErrorNumber Deliver(void* buffer, SQLLEN capacity, long& length);
    // Ends the value after a piece that filled this buffer, taking back a character that the piece split.
    void Abandon(void* buffer, SQLLEN capacity);

    bool Active() const { return cType_ != 0; }
    short CType() const { return cType_; }
    bool AnyDelivered() const { return anyDelivered_; }
    bool AnyReceived() const { return anyReceived_; }
    // Whether all that the stream gave is one zero: how the server writes an empty value.
    bool HoldsEmptyForm() const { return onlyNul_; }

private:
    std::size_t Available() const { return bytes_.size() - delivered_; }
    std::size_t Room(SQLLEN capacity) const;
    std::size_t TerminatorSize() const;
    std::size_t BytesPerUnit() const;
    long Remaining() const;
    bool IsHexadecimal() const { return binarySource_ && cType_ != SQL_C_BINARY; }

    std::string bytes_;
    std::size_t delivered_ = 0;
    short cType_ = 0;
    bool binarySource_ = false;
    bool complete_ = false;
    bool anyDelivered_ = false;

    bool anyReceived_ = false;
    bool onlyNul_ = false;
    SQLLEN total_ = 0;
    SQLLEN received_ = 0;
};

}  // namespace Vantorell
