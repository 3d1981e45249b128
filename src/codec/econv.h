// Exact conversion between the server's decimal numbers, IEEE doubles, integers and digit strings.
// Each conversion rounds once, allocates nothing and does not depend on the locale.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <limits>
#include <string_view>
#include <type_traits>

namespace Vantorell {

// The value is mantissa * 10^-scale. List items and the functions below carry the exponent, which is -scale.
struct VNT_NUM_STRUCT {
    long long mantissa;
    short scale;
};

inline constexpr int kMantissaDigits = 19;  // at most
inline constexpr int kMinDecimalExponent = -128;
inline constexpr int kMaxDecimalExponent = 127;
inline constexpr double kLargestDecimal = 9.223372036854775e145;

// Where a result lies in relation to the exact value.
inline constexpr int kExact = 0;
inline constexpr int kBelowExact = 1;
inline constexpr int kAboveExact = -1;

// --- Digits ---

template <class T, std::size_t count>
constexpr std::array<T, count> PowersOf(T base) {
    std::array<T, count> powers{1};
    for (std::size_t i = 1; i < count; ++i) powers[i] = powers[i - 1] * base;
    return powers;
}

// 10^0 to 10^19.
inline constexpr auto POWQUAD = PowersOf<unsigned long long, 20>(10);

// The most digits that a 64-bit magnitude has.
inline constexpr int kMaxIntegerDigits = 20;

constexpr unsigned long long Magnitude(long long value) {
    const auto bits = static_cast<unsigned long long>(value);
    return value < 0 ? 0 - bits : bits;
}

// The length in bits; zero has none.
constexpr int BITNUM64(unsigned long long value) {
    return static_cast<int>(std::bit_width(value));
}

// Zero has one digit.
constexpr int DigitCount(unsigned long long value) {
    value |= 1;
    const int estimate = BITNUM64(value) * 1233 >> 12;  // 1233 / 2^12 is log10(2)
    return estimate + (value >= POWQUAD[estimate]);
}

// The digit in the given place of each number from 0 to 99.
constexpr std::array<char, 100> DigitsInPlace(std::size_t place) {
    std::array<char, 100> digits{};
    for (std::size_t i = 0; i < digits.size(); ++i) digits[i] = static_cast<char>('0' + i / place % 10);
    return digits;
}
inline constexpr auto onestab = DigitsInPlace(1);
inline constexpr auto tenstab = DigitsInPlace(10);

// The three writers add no terminator and return the end of what they wrote. Here `value` is below 100.
inline char* WriteTwoDigits(char* out, unsigned value) {
    out[0] = tenstab[value];
    out[1] = onestab[value];
    return out + 2;
}

// The last `count` digits of `value`, with leading zeros where it has fewer.
inline char* WriteDigits(char* out, unsigned long long value, int count) {
    char* const end = out + count;
    for (; count >= 2; value /= 100) WriteTwoDigits(out + (count -= 2), value % 100);
    if (count == 1) *out = static_cast<char>('0' + value % 10);
    return end;
}

// At most kMaxIntegerDigits characters, the sign included.
inline char* WriteInteger(char* out, long long value) {
    if (value < 0) *out++ = '-';
    return WriteDigits(out, Magnitude(value), DigitCount(Magnitude(value)));
}

// --- To an integer ---

// A number truncated toward zero, and what that cost.
struct WholeNumber {
    unsigned long long magnitude = 0;  // all ones when `overflow` is set, but zero for a NaN
    bool negative = false;             // also for -0.5, whose magnitude is zero
    bool fractionDropped = false;
    bool overflow = false;  // the magnitude needs more than 64 bits, or the number is a NaN

    // False when the number is out of the range of the integer type T.
    template <class T>
    constexpr bool Fits() const {
        constexpr auto highest = static_cast<unsigned long long>(std::numeric_limits<T>::max());
        constexpr auto lowest = std::is_signed_v<T> ? highest + 1 : 0;
        return !overflow && magnitude <= (negative ? lowest : highest);
    }

    // The number, or the limit of T that is nearest to it. A NaN gives zero.
    template <class T>
    constexpr T Saturated() const {
        if (Fits<T>() || magnitude == 0) return static_cast<T>(negative ? 0 - magnitude : magnitude);
        return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
};

WholeNumber WholePart(long long mantissa, int exponent);
WholeNumber WholePart(double value);

// --- Between decimals and doubles ---

// The double nearest to mantissa * 10^exponent, ties to even. Returns the direction.
int convert_DBL_to_FLOAT(long long mantissa, int exponent, double* out);

// The powers of ten that a double holds exactly.
inline constexpr int kMaxExactPowerOfTen = 22;
inline constexpr auto kExactPowersOfTen = PowersOf<double, kMaxExactPowerOfTen + 1>(10);

// Whether the mantissa and the power of ten are both exact doubles, so that one IEEE operation rounds right.
constexpr bool HasExactFactors(long long mantissa, int exponent) {
    return Magnitude(mantissa) <= 1ULL << std::numeric_limits<double>::digits &&
           exponent >= -kMaxExactPowerOfTen && exponent <= kMaxExactPowerOfTen;
}

// The same double as convert_DBL_to_FLOAT gives, and cheaper for not finding the direction.
inline double DecimalToDouble(long long mantissa, int exponent) {
    auto value = static_cast<double>(mantissa);
    if (HasExactFactors(mantissa, exponent)) [[likely]]
        return exponent < 0 ? value / kExactPowersOfTen[-exponent] : value * kExactPowersOfTen[exponent];
    convert_DBL_to_FLOAT(mantissa, exponent, &value);
    return value;
}

inline constexpr int kClamped = 2;     // the largest decimal of that sign stands for the value
inline constexpr int kNotANumber = 3;  // nothing is stored

// An integer below 2^63 keeps exponent 0; any other value gets as many digits as the mantissa holds, rounded
// half away from zero. Returns the direction, kClamped or kNotANumber.
int convert_FLOAT_to_DBL(double value, long long* mantissa, int* exponent);

// --- To digit strings ---
//
// `out` receives the significant digits and a NUL: no sign, no point, no trailing zeros. The value is
// 0.digits * 10^decpt. `ndigits` counts the digits after the first. The result is the number of digits.

inline constexpr int kMaxSignificantDigits = 38;
inline constexpr std::size_t kDigitStringSize = kMaxSignificantDigits + 1;  // always enough for `out`

// Values of `roundMode`.
inline constexpr int kRoundHalfUp = 0;
inline constexpr int kRoundHalfEven = 1;

int convert_DBL_to_STR(long long mantissa, int exponent, int ndigits, int roundMode, char* out, int* decpt,
                       int* negative);

// Values of `mode`.
inline constexpr int kSignificantDigits = 0;  // rounded half to even
inline constexpr int kReroundableDigits = 1;  // cut; a last 0 or 5 is raised to show that something followed
inline constexpr int kFixedDigits = 2;        // `ndigits` counts from the point; rounded half to even

// Results in place of a number of digits.
inline constexpr int kInfiniteDigits = -1;  // "INF"
inline constexpr int kNanDigits = -2;       // "NaN"

int convert_FLOAT_to_STR(double value, int ndigits, int mode, char* out, int* decpt, int* negative);

// --- From text ---
//
// Each reads the number with which the text begins, and zero when there is none. The point is always '.'.

// Takes any run of signs, then "INF", "NAN", "SNAN" or a number, of which kMaxSignificantDigits digits count.
// Returns the direction.
int convert_STR_to_FLOAT(std::string_view text, double* out);

// These three skip leading white space and take one sign.
WholeNumber ParseInteger(std::string_view text);  // stops at a point, as strtol does
double ParseDouble(std::string_view text);        // as strtod does
// Keeps the scale as written. Digits that the mantissa cannot hold are rounded as by convert_FLOAT_to_DBL.
VNT_NUM_STRUCT ParseDecimal(std::string_view text);

}  // namespace Vantorell
