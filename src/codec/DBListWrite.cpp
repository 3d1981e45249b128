// The writers of DBList.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "codec/DBList.h"
#include "runtime/Messages.h"

namespace Vantorell {
namespace {

std::size_t SetItem(Bytes data, ItemType type, std::uint8_t* buffer, std::size_t& offset) {
    offset = DBList::AddListLengthAndType(buffer, offset, data.size(), type);
    std::copy(data.begin(), data.end(), buffer + offset);
    return offset + data.size();
}

// The low bytes that are zero are left out.
template <class Bits>
std::size_t SetHighBytes(Bits bits, ItemType type, std::uint8_t* buffer, std::size_t& offset) {
    const std::size_t zeroBytes = std::countr_zero(bits) / CHAR_BIT;
    const std::size_t length = sizeof bits - zeroBytes;
    offset = DBList::AddListLengthAndType(buffer, offset, length, type);
    // A zero keeps no bytes, and a shift by the whole width would be undefined.
    const auto high = length == 0 ? 0 : static_cast<long long>(bits >> CHAR_BIT * zeroBytes);
    DBList::stuffLongLong(buffer + offset, high, length);
    return offset + length;
}

bool IsExactFloat(double value) {
    if (std::isinf(value)) return true;
    return std::fabs(value) <= std::numeric_limits<float>::max() && static_cast<float>(value) == value;
}

}  // namespace

std::size_t DBList::SetNull(std::uint8_t* buffer, std::size_t& offset) {
    buffer[offset] = kUndefinedItem[0];
    return offset += sizeof kUndefinedItem;
}

std::size_t DBList::SetEmpty(std::uint8_t* buffer, std::size_t& offset) {
    return SetItem({}, ITEM_STRING8, buffer, offset);
}

std::size_t DBList::Set(std::string_view text, std::uint8_t* buffer, std::size_t& offset) {
    return Set(AsBytes(text), false, buffer, offset);
}

std::size_t DBList::Set(Bytes bytes, bool unicode, std::uint8_t* buffer, std::size_t& offset) {
    static constexpr std::uint8_t kOneNul[] = {0};
    if (bytes.empty()) return SetItem(kOneNul, ITEM_STRING8, buffer, offset);
    return SetItem(bytes, unicode ? ITEM_UNICODE : ITEM_STRING8, buffer, offset);
}

std::size_t DBList::Set(double value, std::uint8_t* buffer, std::size_t& offset, bool compact) {
    if (!compact) {
        offset = AddListLengthAndType(buffer, offset, sizeof value, ITEM_IEEE_FLOAT);
        Store(buffer + offset, value);
        return offset + sizeof value;
    }
    if (IsExactFloat(value))
        return SetHighBytes(std::bit_cast<std::uint32_t>(static_cast<float>(value)), ITEM_IEEE_FLOAT, buffer,
                            offset);
    return SetHighBytes(std::bit_cast<std::uint64_t>(value), ITEM_IEEE_DOUBLE, buffer, offset);
}

std::size_t DBList::Set(long long mantissa, int exponent, std::uint8_t* buffer, std::size_t& offset,
                        Error& error) {
    if (exponent < kMinDecimalExponent || exponent > kMaxDecimalExponent) {
        error = {kValidationFailed, "Decimal exponent out of range : " + std::to_string(exponent)};
        return 0;
    }
    const std::size_t length = GetLengthForInt64(mantissa);
    offset =
        AddListLengthAndType(buffer, offset, 1 + length, mantissa < 0 ? ITEM_DECIMAL_NEG : ITEM_DECIMAL_POS);
    buffer[offset] = static_cast<std::uint8_t>(exponent);
    stuffLongLong(buffer + offset + 1, mantissa, length);
    return offset + 1 + length;
}

void DBList::StringToWide(std::string_view text, char16_t* to) {
    const Bytes bytes = AsBytes(text);
    std::copy(bytes.begin(), bytes.end(), to);
}

}  // namespace Vantorell
