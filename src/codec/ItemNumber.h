// The data of number items, read in place.
//
//   integer  the low 0 to 8 bytes; the type says whether the others are all zeros or all ones
//   decimal  a signed exponent byte, then a mantissa in the form of an integer
//   IEEE     the high bytes of a float or a double; the others are zeros
#pragma once

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "codec/ListItem.h"
#include "codec/econv.h"

namespace Vantorell {

inline constexpr std::size_t kMaxIntegerData = sizeof(std::uint64_t);
inline constexpr std::size_t kMaxDecimalData = 1 + kMaxIntegerData;

constexpr bool IsIntegerType(ItemType type) {
    return type == ITEM_INT_POS || type == ITEM_INT_NEG;
}
constexpr bool IsDecimalType(ItemType type) {
    return type == ITEM_DECIMAL_POS || type == ITEM_DECIMAL_NEG;
}
constexpr bool IsIeeeType(ItemType type) {
    return type == ITEM_IEEE_FLOAT || type == ITEM_IEEE_DOUBLE;
}
constexpr bool IsNumberType(ItemType type) {
    return type >= ITEM_INT_POS && type <= ITEM_IEEE_DOUBLE;
}

// Whether this is an integer or a decimal item of impossible length, which no reader below may be given.
inline bool IsMalformedNumber(const ListItem& item) {
    if (IsIntegerType(item.type)) return item.length > kMaxIntegerData;
    return IsDecimalType(item.type) && (item.length == 0 || item.length > kMaxDecimalData);
}

// Up to eight bytes, zero-extended. Overlapping loads cover them without a loop and without reading further.
inline std::uint64_t LoadLowBytes(const std::uint8_t* from, std::size_t count) {
    const auto byteAt = [from](std::size_t i) { return std::uint64_t{from[i]} << CHAR_BIT * i; };
    const auto fourAt = [from](std::size_t i) {
        return std::uint64_t{Load<std::uint32_t>(from + i)} << CHAR_BIT * i;
    };
    if (count >= 4) return fourAt(0) | fourAt(count - 4);
    return count == 0 ? 0 : byteAt(0) | byteAt(count / 2) | byteAt(count - 1);
}

inline long long LoadInteger(const std::uint8_t* from, std::size_t count, bool negative) {
    std::uint64_t bits = LoadLowBytes(from, count);
    if (negative && count < sizeof bits) bits |= ~std::uint64_t{0} << CHAR_BIT * count;
    return static_cast<long long>(bits);
}

inline constexpr const char* kWrongSignText = "Incorrect list format, number of the wrong sign";

// Eight bytes are not extended by the sign of the type, so they may contradict it. A negative item holds a
// number below zero, and a decimal's mantissa is a signed 64-bit number; a positive integer may use all 64
// bits.
constexpr bool IsWrongSign(ItemType type, long long value) {
    if (type == ITEM_INT_NEG || type == ITEM_DECIMAL_NEG) return value >= 0;
    return type == ITEM_DECIMAL_POS && value < 0;
}

[[noreturn, gnu::cold, gnu::noinline]] inline void RaiseWrongSign() {
    throw MalformedData(kWrongSignText);
}

inline long long IntegerBitsOf(const ListItem& integer) {
    return LoadInteger(integer.data, integer.length, integer.type == ITEM_INT_NEG);
}

inline long long MantissaBitsOf(const ListItem& decimal) {
    return LoadInteger(decimal.data + 1, decimal.length - 1, decimal.type == ITEM_DECIMAL_NEG);
}

// For the readers that report rather than raise; the item is of a length that IsMalformedNumber passes.
inline bool HasWrongSign(const ListItem& number) {
    if (IsIntegerType(number.type)) return IsWrongSign(number.type, IntegerBitsOf(number));
    return IsDecimalType(number.type) && IsWrongSign(number.type, MantissaBitsOf(number));
}

// These two raise MalformedData for a number of the wrong sign, so that no reader passes one on as a value.
inline long long IntegerOf(const ListItem& integer) {
    const long long value = IntegerBitsOf(integer);
    if (integer.type == ITEM_INT_NEG && value >= 0) [[unlikely]]
        RaiseWrongSign();
    return value;
}

inline long long MantissaOf(const ListItem& decimal) {
    const long long value = MantissaBitsOf(decimal);
    if (IsWrongSign(decimal.type, value)) [[unlikely]]
        RaiseWrongSign();
    return value;
}

inline int ExponentOf(const ListItem& decimal) {
    return static_cast<std::int8_t>(decimal.data[0]);
}

// A length that stands for neither a float nor a double reads as zero.
inline double IeeeOf(const ListItem& ieee) {
    const std::size_t length = ieee.length;
    if (length == sizeof(double)) return Load<double>(ieee.data);
    if (length == 0 || length > sizeof(double)) return 0;
    const std::uint64_t bits = LoadLowBytes(ieee.data, length);
    if (ieee.type == ITEM_IEEE_DOUBLE)
        return std::bit_cast<double>(bits << CHAR_BIT * (sizeof(double) - length));
    if (length > sizeof(float)) return 0;
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits << CHAR_BIT * (sizeof(float) - length)));
}

// A positive integer can hold 64 bits, which is one more than `value`, as read from it, has for its
// magnitude.
inline bool HasWrapped(const ListItem& item, long long value) {
    return value < 0 && item.type == ITEM_INT_POS;
}

// The last two take an item of any number type.
inline double DoubleOf(const ListItem& number) {
    if (IsIeeeType(number.type)) return IeeeOf(number);
    // All 64 bits of a positive integer are magnitude.
    if (number.type == ITEM_INT_POS)
        return static_cast<double>(static_cast<unsigned long long>(IntegerOf(number)));
    if (number.type == ITEM_INT_NEG) return static_cast<double>(IntegerOf(number));
    return DecimalToDouble(MantissaOf(number), ExponentOf(number));
}

inline WholeNumber WholeOf(const ListItem& number) {
    if (IsIeeeType(number.type)) return WholePart(IeeeOf(number));
    if (IsDecimalType(number.type)) return WholePart(MantissaOf(number), ExponentOf(number));
    const long long value = IntegerOf(number);
    // All 64 bits of a positive item are magnitude.
    if (number.type == ITEM_INT_POS) return {.magnitude = static_cast<unsigned long long>(value)};
    return {.magnitude = Magnitude(value), .negative = value < 0};
}

}  // namespace Vantorell
