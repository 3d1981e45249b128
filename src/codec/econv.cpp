/*
 * Converts decimals, doubles, integers and text into one another with a single rounding. The
 * general path builds an ExactNumber, by Decompose from a double or by ScanNumber from text, lets
 * ScaleExactly cut it at the wanted place, and rounds by what the cut tells of the remainder.
 * Values that fit simpler arithmetic leave that path early. The checks for NaN, infinity, zero and
 * range come before the casts and table lookups that depend on them.
 */
#include "codec/econv.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/ExactScaling.h"
#include "codec/TextScan.h"

namespace Vantorell {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTwoTo63 = 0x1p63;
constexpr double kTwoTo64 = 0x1p64;
constexpr unsigned long long kMaxMagnitude = std::numeric_limits<unsigned long long>::max();

// A finite double is an integer of up to 53 bits times a power of two.
constexpr int kDoubleBits = 53;
constexpr int kFractionBits = kDoubleBits - 1;
// 2^-1074 is the smallest positive double, so no double has a bit below it.
constexpr int kMinTwos = -1074;

// With these exponents any non-zero run of digits is beyond the doubles, or rounds to zero.
constexpr int kOverflowTens = 309;
// At most 38 digits times 10^-363 stay below 10^-325, which is under half of the smallest double,
// about 4.9e-324.
constexpr int kUnderflowTens = -363;

// digits * 2^twos * 10^tens, with a sign.
struct ExactNumber {
    Uint128 digits = 0;
    int twos = 0;
    int tens = 0;
    bool negative = false;

    // The magnitude divided by 10^exponent.
    CutNumber InUnitsOfTenTo(int exponent) const { return ScaleExactly(digits, twos, tens - exponent); }

    // The d for which the magnitude lies from 10^(d-1) up to 10^d, or one less. 78913 / 2^18 is log10(2).
    int EstimateDecade() const { return ((BitLength(digits) - 1 + twos) * 78913 >> 18) + 1 + tens; }

    // Corrects the estimate where it is one short. For 12.5 it is 1, and 12.5 / 10 has the whole
    // part 1, so the decade is 2; for 9.5 it stays 1. The number must not be zero.
    int Decade() const {
        const int estimate = EstimateDecade();
        return estimate + (InUnitsOfTenTo(estimate).whole != 0);
    }

    // Raising the magnitude of a negative number lowers its value: -2.5 stored as -3 lies below
    // the exact value.
    int Direction(bool magnitudeRaised) const {
        return magnitudeRaised != negative ? kAboveExact : kBelowExact;
    }
};

ExactNumber Decompose(double finite) {
    constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
    const auto bits = std::bit_cast<std::uint64_t>(std::fabs(finite));
    const auto biased = static_cast<int>(bits >> kFractionBits);
    // Zero and the subnormals have no hidden bit and share the exponent of biased 1. By the line
    // after this, 1.0, with biased 1023, becomes 2^52 * 2^-52.
    if (biased == 0) return {bits, kMinTwos, 0, std::signbit(finite)};
    return {bits % kHiddenBit + kHiddenBit, kMinTwos + biased - 1, 0, std::signbit(finite)};
}

// The range is tested first, since casting a NaN or a double out of range to an integer is
// undefined. A NaN fails the comparison.
bool IsInt64(double value) {
    return std::fabs(value) < kTwoTo63 && static_cast<double>(static_cast<long long>(value)) == value;
}

// For a number without twos. Returns the direction.
int RoundToDouble(const ExactNumber& number, double* out) {
    const auto finish = [&](double magnitude, int direction) {
        *out = number.negative ? -magnitude : magnitude;
        return direction;
    };
    // Zero must leave first, or "0e400" would come out as infinity.
    if (number.digits == 0) return finish(0, kExact);
    if (number.tens >= kOverflowTens) return finish(kInfinity, number.Direction(true));
    if (number.tens <= kUnderflowTens) return finish(0, number.Direction(false));

    // Take a few bits more than a double has, since their count is estimated. 217706 / 2^16 is log2(10).
    constexpr int kBitsTaken = kDoubleBits + 4;
    // The value is taken in units of 2^twosTaken, which leaves about 57 bits in the whole part.
    const int twosTaken = BitLength(number.digits) + (number.tens * 217706 >> 16) - kBitsTaken;
    const CutNumber taken = ScaleExactly(number.digits, -twosTaken, number.tens);
    // The true bit count now replaces the estimate. The lower limit makes a subnormal keep fewer
    // than 53 bits, so that it too is rounded just once.
    const int twos = std::max(twosTaken + BitLength(taken.whole) - kDoubleBits, kMinTwos);
    // A shift by 114 already moves all the bits taken out of the whole part, and stays below the
    // width of a Uint128.
    const CutNumber cut = taken.ShiftedRight(std::min(twos - twosTaken, 2 * kBitsTaken));

    // The hidden bit, and a carry out of the rounding, add themselves to the exponent field.
    const bool raised = cut.RoundsUpToEven();
    // For 1.0, twos is -52 and gives the field 1022; the whole part 2^52 adds one, which makes
    // 1023. A subnormal adds nothing and keeps the field 0.
    const std::uint64_t bits = (static_cast<std::uint64_t>(twos - kMinTwos) << kFractionBits) +
                               static_cast<std::uint64_t>(cut.whole) + raised;
    // The pattern of infinity follows that of the largest finite double, so this catches a carry
    // out of that double as well as larger exponents.
    if (bits >= std::bit_cast<std::uint64_t>(kInfinity)) return finish(kInfinity, number.Direction(true));
    return finish(std::bit_cast<double>(bits), cut.IsExact() ? kExact : number.Direction(raised));
}

int ClampDecimal(bool negative, long long* mantissa, int* exponent) {
    *mantissa = negative ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    *exponent = kMaxDecimalExponent;
    return kClamped;
}

// Uses the lowest exponent from `lowestExponent` on at which the mantissa fits.
int RoundToDecimal(const ExactNumber& number, int lowestExponent, long long* mantissa, int* exponent) {
    // A negative mantissa reaches 2^63, one further than a positive one.
    const Uint128 limit = Uint128{std::numeric_limits<long long>::max()} + number.negative;
    const int first = std::max(lowestExponent, number.EstimateDecade() - kMantissaDigits);
    for (int tried = first; tried <= kMaxDecimalExponent; ++tried) {
        const CutNumber cut = number.InUnitsOfTenTo(tried);
        const Uint128 rounded = cut.whole + cut.half;
        // Each try cuts the exact number anew, so roundings do not add up. For 9.5, exponent -18
        // would need 9.5e18, which is over the limit, and -17 gives 950000000000000000.
        if (rounded > limit) continue;
        *mantissa = static_cast<long long>(number.negative ? 0 - rounded : rounded);
        *exponent = tried;
        return cut.IsExact() ? kExact : number.Direction(cut.half);
    }
    return ClampDecimal(number.negative, mantissa, exponent);
}

// Stores digits * 10^exponent as a digit string.
int StoreDigits(Uint128 digits, int exponent, char* out, int* decpt) {
    // For 1500 * 10^-2 this writes "1500", sets decpt to 4 - 2 = 2 and then trims to "15", which
    // is 0.15 * 10^2. decpt must be set before the trim, as it counts the zeros too. Zero keeps
    // its one digit.
    char* end = out;
    if (digits <= kMaxMagnitude) {
        const auto word = static_cast<unsigned long long>(digits);
        end = WriteDigits(end, word, DigitCount(word));
    } else {
        // A carry through all the nines gives one digit too many: a zero, which makes way for the NUL.
        constexpr unsigned long long kGroup = POWQUAD[kMantissaDigits];
        const auto high = static_cast<unsigned long long>(digits / kGroup);
        end = WriteDigits(end, high, DigitCount(high));
        // The subtraction works modulo 2^64, and the remainder is below 10^19, so it comes out
        // exact. The fixed count keeps its leading zeros.
        end = WriteDigits(end, static_cast<unsigned long long>(digits) - high * kGroup, kMantissaDigits);
    }
    *decpt = digits == 0 ? 1 : exponent + static_cast<int>(end - out);
    while (end - out > 1 && end[-1] == '0') --end;
    *end = '\0';
    return static_cast<int>(end - out);
}

bool RaisesLastDigit(const CutNumber& cut, int mode) {
    if (mode != kReroundableDigits) return cut.RoundsUpToEven();
    // A cut that ends in 0 or 5 could pass for an exact value or a tie when it is rounded again.
    // So 1.2501 cut to three digits becomes 1.26, which rounds on to 1.3, where 1.25 would give
    // 1.2 as an even tie.
    const auto last = static_cast<int>(cut.whole % 10);
    if (last == 0) return cut.sticky;  // exactly one half leaves it
    return last == 5 && !cut.IsExact();
}

// --- Scanning text ---

// These two return whether the sign is a minus.
bool TakeSign(std::string_view& text) {
    // Takes one sign at most: in "+-5" the minus stays in the text.
    return !TakeOneOf(text, "+") && TakeOneOf(text, "-");
}

bool TakeSpaceAndSign(std::string_view& text) {
    while (!text.empty() && (text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r'))) text.remove_prefix(1);
    return TakeSign(text);
}

WholeNumber ScanInteger(std::string_view text, bool negative) {
    WholeNumber number{.negative = negative};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number.magnitude);
    // from_chars leaves the magnitude as it was when the digits overflow, so the limit is set
    // here. Text without digits keeps the initial zero.
    if (result.ec == std::errc::result_out_of_range) return {kMaxMagnitude, negative, false, true};
    return number;
}

// Digits, a point, digits and an exponent, each of them optional.
ExactNumber ScanNumber(std::string_view text, bool negative) {
    Uint128 digits = 0;
    int significant = 0;
    long long tens = 0;
    bool inFraction = false;
    for (; !text.empty(); text.remove_prefix(1)) {
        if (text[0] == '.' && !inFraction) {
            inFraction = true;
        } else if (!IsDigit(text[0])) {
            break;
        } else if (significant < kMaxSignificantDigits) {
            // Leading zeros do not count as significant. 38 digits still fit 128 bits.
            digits = digits * 10 + (text[0] - '0');
            significant += digits != 0;
            // For "12.50e3" the digits are 1250 and tens is -2, which the exponent then makes 1.
            tens -= inFraction;
        } else {
            // Digits past the 38th are dropped; one before the point must still raise the power of
            // ten.
            tens += !inFraction;
        }
    }
    if (TakeOneOf(text, "Ee")) {
        const bool minus = TakeSign(text);
        // Saturating keeps a huge exponent such as 1e99999999999 from wrapping around, and the sum
        // has room in a long long.
        tens += ScanInteger(text, minus).Saturated<int>();
    }
    return {digits, 0, static_cast<int>(std::clamp<long long>(tens, kUnderflowTens, kOverflowTens)),
            negative};
}

}  // namespace

WholeNumber WholePart(long long mantissa, int exponent) {
    WholeNumber number{.magnitude = Magnitude(mantissa), .negative = mantissa < 0};
    if (exponent == 0 || mantissa == 0) return number;
    // 10^20 exceeds any 64-bit magnitude, so nothing whole is left, and the table ends at 10^19.
    // Above that, 1234 * 10^-2 gives 12 with a dropped fraction.
    if (exponent <= -kMaxIntegerDigits) return {.negative = number.negative, .fractionDropped = true};
    if (exponent < 0) {
        number.fractionDropped = number.magnitude % POWQUAD[-exponent] != 0;
        number.magnitude /= POWQUAD[-exponent];
    } else if (exponent >= kMaxIntegerDigits ||
               __builtin_mul_overflow(number.magnitude, POWQUAD[exponent], &number.magnitude)) {
        // The builtin has stored the wrapped product by now, so it must be overwritten.
        number.magnitude = kMaxMagnitude;
        number.overflow = true;
    }
    return number;
}

WholeNumber WholePart(double value) {
    // Must come first, since a NaN would fail the range test below and reach the cast.
    if (std::isnan(value)) return {.overflow = true};
    const double size = std::fabs(value);
    if (size >= kTwoTo64) return {.magnitude = kMaxMagnitude, .negative = value < 0, .overflow = true};
    const auto magnitude = static_cast<unsigned long long>(size);
    // The truncated value converts back exactly, so a difference can come only from a fraction.
    return {magnitude, value < 0, static_cast<double>(magnitude) != size};
}

int convert_DBL_to_FLOAT(long long mantissa, int exponent, double* out) {
    if (!HasExactFactors(mantissa, exponent))
        return RoundToDouble({Magnitude(mantissa), 0, exponent, mantissa < 0}, out);

    // A fused multiply-add gives the exact error of one multiplication, or the remainder of one division.
    const auto factor = static_cast<double>(mantissa);
    const double power = kExactPowersOfTen[std::abs(exponent)];
    *out = exponent < 0 ? factor / power : factor * power;
    const double missing = exponent < 0 ? std::fma(-*out, power, factor) : std::fma(factor, power, -*out);
    // `missing` has the sign of the exact value minus the result. For 1 / 10 the nearest double
    // lies slightly above 0.1, so it is negative and the answer is kAboveExact.
    if (missing == 0) return kExact;
    return missing > 0 ? kBelowExact : kAboveExact;
}

int convert_FLOAT_to_DBL(double value, long long* mantissa, int* exponent) {
    constexpr double kHalfSmallestDecimal = 5e-129;

    if (std::isnan(value)) return kNotANumber;
    if (std::fabs(value) > kLargestDecimal) return ClampDecimal(value < 0, mantissa, exponent);
    // Integers leave here so that 100.0 stays 100 * 10^0 and is not spread over the whole
    // mantissa.
    if (IsInt64(value)) {
        *mantissa = static_cast<long long>(value);
        *exponent = 0;
        return kExact;
    }
    // Anything below half of 10^-128 rounds to zero. Zero itself has returned as an integer, so
    // the sign alone gives the direction.
    if (std::fabs(value) < kHalfSmallestDecimal) {
        *mantissa = 0;
        *exponent = 0;
        return value > 0 ? kBelowExact : kAboveExact;
    }
    return RoundToDecimal(Decompose(value), kMinDecimalExponent, mantissa, exponent);
}

int convert_DBL_to_STR(long long mantissa, int exponent, int ndigits, int roundMode, char* out, int* decpt,
                       int* negative) {
    *negative = mantissa < 0;
    const unsigned long long magnitude = Magnitude(mantissa);
    // For 12345 with `ndigits` 2 this is 5 - 1 - 2 = 2: the cut leaves 123, and the exponent grows
    // by 2 to make up for it.
    const int dropped = DigitCount(magnitude) - 1 - std::max(ndigits, 0);
    if (dropped <= 0) return StoreDigits(magnitude, exponent, out, decpt);

    const CutNumber cut = ScaleExactly(magnitude, 0, -dropped);
    const bool raised = roundMode == kRoundHalfEven ? cut.RoundsUpToEven() : cut.half;
    return StoreDigits(cut.whole + raised, exponent + dropped, out, decpt);
}

int convert_FLOAT_to_STR(double value, int ndigits, int mode, char* out, int* decpt, int* negative) {
    // Zero must go this way in each mode, because it has no decade. Minus zero passes the test too
    // and comes out without its sign.
    if (value >= 0 && IsInt64(value) && (mode != kFixedDigits || value == 0))
        return convert_DBL_to_STR(static_cast<long long>(value), 0, ndigits, kRoundHalfEven, out, decpt,
                                  negative);

    const bool nan = std::isnan(value);
    *negative = std::signbit(value) && !nan;
    if (!std::isfinite(value)) {
        // Both words have three letters, so one size, NUL included, serves for either.
        std::memcpy(out, nan ? "NaN" : "INF", sizeof "NaN");
        *decpt = sizeof "NaN" - 1;
        return nan ? kNanDigits : kInfiniteDigits;
    }

    const ExactNumber number = Decompose(value);
    const int decade = number.Decade();
    // For 123.456 with two fixed digits the decade 3 gives 5 wanted digits; the cut at 10^-2
    // leaves 12345 and rounds to "12346" with decpt 3. The long long terms keep a large `ndigits`
    // from overflowing.
    const long long wanted = mode == kFixedDigits ? 0LL + decade + ndigits : 1LL + std::max(ndigits, 0);
    // With none wanted the value may still round up: 0.06 to one fixed digit gives 0.1. Below
    // that, as for 0.001, it is under a tenth of the last place and gives zero.
    if (wanted < 0) return StoreDigits(0, 0, out, decpt);

    const int exponent = decade - static_cast<int>(std::min<long long>(wanted, kMaxSignificantDigits));
    const CutNumber cut = number.InUnitsOfTenTo(exponent);
    return StoreDigits(cut.whole + RaisesLastDigit(cut, mode), exponent, out, decpt);
}

int convert_STR_to_FLOAT(std::string_view text, double* out) {
    // Each minus flips the sign, so "--5" reads as 5.
    bool negative = false;
    while (text.starts_with('-') || text.starts_with('+')) negative ^= TakeSign(text);

    const bool infinite = StartsWithIgnoringCase(text, "inf");
    if (infinite || StartsWithIgnoringCase(text, "nan") || StartsWithIgnoringCase(text, "snan")) {
        const double magnitude = infinite ? kInfinity : std::numeric_limits<double>::quiet_NaN();
        *out = std::copysign(magnitude, negative ? -1 : 1);
        return kExact;
    }
    return RoundToDouble(ScanNumber(text, negative), out);
}

WholeNumber ParseInteger(std::string_view text) {
    const bool negative = TakeSpaceAndSign(text);
    return ScanInteger(text, negative);
}

double ParseDouble(std::string_view text) {
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Text such as " 1.5", "+1.5" or "1.5x", and numbers out of range, fail this test and go to
    // strtod_l.
    if (result.ec == std::errc{} && result.ptr == end) return value;

    // Anything but a plain number is rare, and worth a terminated copy. The C library hands out its one
    // built-in "C" locale here, which cannot fail and needs no freeing.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(std::string(text).c_str(), nullptr, cLocale);
}

VNT_NUM_STRUCT ParseDecimal(std::string_view text) {
    const bool negative = TakeSpaceAndSign(text);
    const ExactNumber number = ScanNumber(text, negative);
    // Zero keeps its written scale: "0.00" gives scale 2, while "0e5" gives 0.
    if (number.digits == 0) return {0, static_cast<short>(-std::clamp(number.tens, kMinDecimalExponent, 0))};

    long long mantissa = 0;
    int exponent = 0;
    // Starting at the written exponent makes "1.50" the mantissa 150 with scale 2. 5e130 starts at
    // the highest exponent and becomes 5000 * 10^127.
    RoundToDecimal(number, std::clamp(number.tens, kMinDecimalExponent, kMaxDecimalExponent), &mantissa,
                   &exponent);
    return {mantissa, static_cast<short>(-exponent)};
}

}  // namespace Vantorell
