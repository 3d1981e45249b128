#include "engine/PieceBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/Ascii.h"
#include "runtime/Build.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

constexpr std::size_t kLargestBufferKept = 64 << 10;

std::string Hexadecimal(std::string_view bytes) {
    std::string text;
    text.reserve(2 * bytes.size());
    for (const unsigned char byte : bytes)
        for (const char digit : HexadecimalDigits(byte)) text += digit;
    return text;
}

}  // namespace

char* PieceBuffer::BeginValue(short cType, bool binarySource, std::size_t size) {
    BeginStream(cType, binarySource);
    complete_ = true;
    bytes_.resize(size + sizeof(wchar_t));
    return bytes_.data();
}

void PieceBuffer::EndValue(std::size_t size) {
    bytes_.resize(std::min(size, bytes_.size()));
}

void PieceBuffer::BeginStream(short cType, bool binarySource) {
    bytes_.clear();
    delivered_ = 0;
    cType_ = cType;
    binarySource_ = binarySource;
    complete_ = anyDelivered_ = anyReceived_ = onlyNul_ = false;
    total_ = received_ = 0;
}

void PieceBuffer::End() {
    cType_ = 0;
    if (bytes_.capacity() > kLargestBufferKept) std::string().swap(bytes_);
}

std::size_t PieceBuffer::AddStreamData(std::string_view data, SQLLEN total) {
    bytes_.erase(0, delivered_);
    delivered_ = 0;

    std::size_t count = data.size();
    const std::string digits = IsHexadecimal() ? Hexadecimal(data) : std::string();
    const std::string_view text = IsHexadecimal() ? digits : data;
    if (cType_ == SQL_C_WCHAR) {
        const std::wstring wide = FromUtf8(text);
        bytes_.append(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
        if (!binarySource_) count = wide.size();
    } else if (cType_ == SQL_C_CHAR && !binarySource_) {
        count = AppendUtf8AsLocale(text, bytes_);
    } else {
        bytes_ += text;
    }

    if (!anyReceived_) total_ = total;
    if (count != 0) onlyNul_ = received_ == 0 && data.size() == 1 && data[0] == 0;
    anyReceived_ = true;
    received_ += static_cast<SQLLEN>(count);
    return count;
}

void PieceBuffer::MarkComplete() {
    complete_ = true;
    if (onlyNul_ && !anyDelivered_) bytes_.clear();
}

bool PieceBuffer::NeedsData(SQLLEN capacity) const {
    return !complete_ && (!anyReceived_ || Available() < Room(capacity));
}

SQLLEN PieceBuffer::CountWanted(SQLLEN capacity, bool cautious) const {
    const std::size_t missing = Room(capacity) - std::min(Available(), Room(capacity));
    if (missing == 0) return 0;
    const bool localeText = cType_ == SQL_C_CHAR && !binarySource_;
    const std::size_t unit = localeText && cautious ? MB_CUR_MAX : std::max<std::size_t>(BytesPerUnit(), 1);
    // Down for the locale's longest characters; up for a byte whose first digit is all that the buffer lacks.
    const std::size_t count = localeText && cautious ? missing / unit : (missing + unit - 1) / unit;
    return static_cast<SQLLEN>(std::clamp<std::size_t>(count, 1, INT_MAX));
}

ErrorNumber PieceBuffer::Deliver(void* buffer, SQLLEN capacity, long& length) {
    if constexpr (!kUnicodeBuild) {
        // The 8-bit libraries refuse wide text, as for any other value: their clients count two bytes a
        // character and would read these four-byte ones as garbage. A null stream ends before this.
        if (cType_ == SQL_C_WCHAR) {
            End();
            return kRestrictedConversion;
        }
    }
    length = Remaining();
    const std::size_t count = std::min(Available(), Room(capacity));
    if (capacity > 0 && static_cast<std::size_t>(capacity) >= TerminatorSize()) {
        std::memcpy(buffer, bytes_.data() + delivered_, count);
        std::memset(static_cast<char*>(buffer) + count, 0, TerminatorSize());
    }
    delivered_ += count;
    if (count != 0) anyDelivered_ = true;

    if (Available() != 0 || !complete_) return kTruncated;
    End();
    return kOk;
}

void PieceBuffer::Abandon(void* buffer, SQLLEN capacity) {
    if (cType_ == SQL_C_CHAR && !binarySource_ && capacity > 0) {
        char* text = static_cast<char*>(buffer);
        const std::size_t filled = Room(capacity);
        text[filled - IncompleteTailLength({text, filled})] = '\0';
    }
    End();
}

std::size_t PieceBuffer::TerminatorSize() const {
    if (cType_ == SQL_C_BINARY) return 0;
    return cType_ == SQL_C_WCHAR ? sizeof(wchar_t) : 1;
}

// Wide characters stay whole. The two digits of a byte may fall on two pieces, as ODBC fills every piece of
// character data.
std::size_t PieceBuffer::Room(SQLLEN capacity) const {
    const std::size_t character = std::max<std::size_t>(TerminatorSize(), 1);
    if (capacity < static_cast<SQLLEN>(TerminatorSize())) return 0;
    const std::size_t room = static_cast<std::size_t>(capacity) - TerminatorSize();
    return room - room % character;
}

// The bytes that one character or byte of the stream becomes; 0 when that varies.
std::size_t PieceBuffer::BytesPerUnit() const {
    if (binarySource_) return IsHexadecimal() ? 2 * TerminatorSize() : 1;
    if (cType_ == SQL_C_WCHAR) return sizeof(wchar_t);
    return cType_ == SQL_C_CHAR && MB_CUR_MAX == 1 ? 1 : 0;
}

long PieceBuffer::Remaining() const {
    if (complete_) return static_cast<long>(Available());
    constexpr SQLLEN kLargestTotal = LONG_MAX / 16;
    if (BytesPerUnit() == 0 || total_ <= received_ || total_ > kLargestTotal) return SQL_NO_TOTAL;
    return static_cast<long>(Available() + static_cast<std::size_t>(total_ - received_) * BytesPerUnit());
}

}  // namespace Vantorell
