// The multi-word arithmetic behind the exact conversions: one product of an integer and powers of 2 and 10.
#pragma once

#include <cstdint>

#include "codec/econv.h"

namespace Vantorell {

__extension__ using Uint128 = unsigned __int128;

inline constexpr int kWordBits = 64;

constexpr int BitLength(Uint128 value) {
    const auto high = static_cast<std::uint64_t>(value >> kWordBits);
    return high != 0 ? kWordBits + BITNUM64(high) : BITNUM64(static_cast<std::uint64_t>(value));
}

// A number cut at its point, with as much of the fraction as any rounding needs.
struct CutNumber {
    Uint128 whole;
    bool half;    // the first bit of the fraction
    bool sticky;  // any bit after that

    bool IsExact() const { return !half && !sticky; }
    bool RoundsUpToEven() const { return half && (sticky || whole % 2 != 0); }

    // The number divided by 2^count, for a count of 1 to 127.
    CutNumber ShiftedRight(int count) const {
        const Uint128 halfBit = Uint128{1} << (count - 1);
        return {whole >> count, (whole & halfBit) != 0, (whole & (halfBit - 1)) != 0 || !IsExact()};
    }
};

inline constexpr int kMaxScalingTens = 400;

// value * 2^twos * 10^tens, which must be below 2^127. `tens` lies within kMaxScalingTens of zero.
CutNumber ScaleExactly(Uint128 value, int twos, int tens);

}  // namespace Vantorell
