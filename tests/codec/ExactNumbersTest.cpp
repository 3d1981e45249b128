// The exact conversions against the C library, which prints and parses doubles exactly.
#include <gtest/gtest.h>

#include <cfenv>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <tuple>

#include "codec/econv.h"
#include "support/Process.h"

namespace Vantorell {
namespace {

// Holds the exact conversions against strtod and to_chars. Tables pin the edge cases, and loops
// over random values look for disagreement elsewhere. The helpers bring both sides to one form:
// ExpectNearest works out value and rounding direction from the text, while ToChars and ToDigits
// both return digits with a decimal point position. The fixture draws its values from an engine
// with a fixed seed, and each test gets a new fixture, so the tests do not depend on their order.
constexpr int kRounds = 30000;
constexpr double kInf = std::numeric_limits<double>::infinity();

using Digits = std::pair<std::string, int>;  // 0.digits * 10^decpt

double Strtod(const std::string& text, int rounding = FE_TONEAREST) {
    std::fesetround(rounding);
    const double value = std::strtod(text.c_str(), nullptr);
    // The rounding mode stays set for the thread, so without this reset later conversions and
    // arithmetic would round the wrong way.
    std::fesetround(FE_TONEAREST);
    return value;
}

void ExpectNearest(const std::string& text, double value, int direction) {
    // Rounding down and up brackets the exact number; where both agree, the text is itself a
    // double. For 9007199254740993 the bracket is ...992 and ...994, and the nearest, even one is
    // ...992, so kBelowExact is expected. Below and above go by signed value, not by magnitude.
    const double below = Strtod(text, FE_DOWNWARD);
    const int expected = below == Strtod(text, FE_UPWARD) ? kExact
                         : value == below                 ? kBelowExact
                                                          : kAboveExact;
    ASSERT_EQ(value, Strtod(text)) << text;
    ASSERT_EQ(direction, expected) << text;
}

Digits ToChars(double value, int precision) {
    char text[1000] = {};
    // The precision counts digits after the first one, so 2.5 with precision 3 prints as 2.500e+00
    // and comes back as digits 25 with point position 1. The zeroed last byte of the buffer ends
    // the text for strchr.
    std::to_chars(text, std::end(text) - 1, std::fabs(value), std::chars_format::scientific, precision);
    std::string digits(text, std::strchr(text, 'e'));
    std::erase(digits, '.');
    digits.erase(digits.find_last_not_of('0') + 1);
    return {digits, std::atoi(std::strchr(text, 'e') + 1) + 1};
}

Digits ToDigits(double value, int ndigits, int mode) {
    char out[kDigitStringSize];
    int decpt = 0;
    int negative = 0;
    const int count = convert_FLOAT_to_STR(value, ndigits, mode, out, &decpt, &negative);
    // For NaN and the infinities the count is a special code, not the length of the word written.
    EXPECT_EQ(count, std::isnan(value) ? kNanDigits : std::isinf(value) ? kInfiniteDigits : int(strlen(out)));
    EXPECT_EQ(negative, value < 0);
    return {out, decpt};
}

class ExactNumbers : public testing::Test {
protected:
    int Between(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
    // The random shift spreads the values over all bit lengths, where plain random numbers would
    // nearly all be huge.
    long long Mantissa() { return static_cast<long long>(random_()) >> Between(0, 63); }
    double Double(int lowTwos, int highTwos) {
        // The lowest bit is set so that the value is never zero, for which ToChars would return no
        // digits at all.
        const double value = std::ldexp(static_cast<double>(Mantissa() | 1), Between(lowTwos, highTwos));
        return std::isfinite(value) ? value : 1;
    }

    std::mt19937_64 random_{1};
};

TEST_F(ExactNumbers, DecimalsBecomeTheNearestDouble) {
    const auto check = [](long long mantissa, int exponent) {
        double value = 0;
        const int direction = convert_DBL_to_FLOAT(mantissa, exponent, &value);
        ExpectNearest(std::to_string(mantissa) + "e" + std::to_string(exponent), value, direction);
        ASSERT_EQ(DecimalToDouble(mantissa, exponent), value);
    };
    // Both 2^53 + 1 and 2^53 + 3 lie midway between two doubles: the first goes down to 2^53, the
    // second up to 2^53 + 4, so a conversion that breaks ties in one fixed direction fails.
    for (const long long mantissa : {0LL, 5LL, (1LL << 53) + 1, (1LL << 53) + 3, LLONG_MAX, LLONG_MIN})
        for (int exponent = -128; exponent <= 127; ++exponent) check(mantissa, exponent);
    // A failed ASSERT leaves only the helper it stands in, so the loop has to look for the failure
    // itself.
    for (int i = 0; i < kRounds && !HasFailure(); ++i)
        check(Mantissa(), i % 2 ? Between(-128, 127) : Between(-25, 25));
}

TEST_F(ExactNumbers, TextBecomesTheNearestDouble) {
    const auto check = [](const std::string& text) {
        double value = 0;
        const int direction = convert_STR_to_FLOAT(text, &value);
        ExpectNearest(text, value, direction);
    };
    // The pairs straddle a limit: ...158e308 still rounds to the largest double and ...159e308 to
    // infinity, 2.47e-324 to zero and 2.48e-324 to the smallest subnormal. Malformed text must
    // give what strtod reads before it stops, as 1.5 for 1.5.5.
    for (const char* text :
         {"1e309", "-1e309", "1.7976931348623158e308", "1.7976931348623159e308", "2.47e-324", "2.48e-324",
          "2.2250738585072012e-308", "-1e-400", "0e999", "1e99999999999999999999", ".000125", "1.5.5", "1e",
          "e5", "", "abc", "9007199254740993"})
        check(text);
    for (int i = 0; i < kRounds && !HasFailure(); ++i)
        check(std::to_string(Mantissa()) + "." + std::to_string(Magnitude(Mantissa())) + "E" +
              std::to_string(Between(-370, 320)));
}

TEST_F(ExactNumbers, TextHasSignRunsWordsAndThirtyEightDigits) {
    // These expectations are written out because strtod differs: it reads --5 as 0. In the last
    // row the final 1 is dropped, which leaves a tie that goes to the even ...992; with that 1 the
    // nearest double would be ...994.
    const std::pair<const char*, double> cases[] = {
        {"--5", 5},
        {"+-5", -5},
        {"INF", kInf},
        {"-inf", -kInf},
        {"9007199254740993.000000000000000000000001", 9007199254740992.0}};
    double value = 0;
    for (const auto& [text, expected] : cases) {
        convert_STR_to_FLOAT(text, &value);
        EXPECT_EQ(value, expected) << text;
    }
    convert_STR_to_FLOAT("-sNaN", &value);
    EXPECT_TRUE(std::isnan(value) && std::signbit(value));
}

TEST_F(ExactNumbers, DoublesBecomeDecimals) {
    using Result = std::tuple<long long, int, int>;
    const auto convert = [](double value) {
        // The sevens show that a NaN leaves both outputs untouched.
        Result result{7, 7, 0};
        get<2>(result) = convert_FLOAT_to_DBL(value, &get<0>(result), &get<1>(result));
        return result;
    };
    // The mantissa takes as many digits as a long long holds: 2.5 gets 19, but 9.5 only 18, since
    // 9500000000000000000 exceeds LLONG_MAX. Near the lowest exponent digits are given up instead,
    // so 1.26e-127 becomes 13 with exponent -128.
    const std::pair<double, Result> cases[] = {
        {1.0, {1, 0, kExact}},
        {-0.0, {0, 0, kExact}},
        {2.5, {2500000000000000000, -18, kExact}},
        {9.5, {950000000000000000, -17, kExact}},
        {0.1, {1000000000000000056, -19, kAboveExact}},
        {-0.1, {-1000000000000000056, -19, kBelowExact}},
        {0x1p-28, {3725290298461914063, -27, kAboveExact}},  // a tie
        {0x1p63, {922337203685477581, 1, kAboveExact}},
        {-0x1p63, {LLONG_MIN, 0, kExact}},
        {1.26e-127, {13, -128, kAboveExact}},
        {1e-200, {0, 0, kBelowExact}},
        {1e300, {LLONG_MAX, 127, kClamped}},
        {-kInf, {LLONG_MIN, 127, kClamped}},
        {std::nan(""), {7, 7, kNotANumber}},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(convert(value), expected) << value;

    for (int i = 0; i < kRounds; ++i) {
        // With these powers of two the exponent stays between -128 and 127, so no value is clamped
        // or loses digits at the low end.
        const double value = Double(-350, 400);
        const auto [mantissa, exponent, direction] = convert(value);
        if (exponent == 0) continue;
        auto [digits, decpt] = ToChars(value, 800);
        // For 0.1 the point position 0 less the exponent -19 keeps 19 digits, 1000000000000000055;
        // the next digit is 5, so the mantissa ends in 56.
        const int kept = decpt - exponent;
        ASSERT_EQ(direction == kExact, std::ssize(digits) <= kept) << value;
        digits.resize(30, '0');
        ASSERT_EQ(Magnitude(mantissa), std::stoull(digits.substr(0, kept)) + (digits[kept] >= '5')) << value;
        ASSERT_GE(Magnitude(mantissa), LLONG_MAX / 10) << value;
    }
}

TEST_F(ExactNumbers, DecimalsBecomeDigits) {
    // The third column counts digits after the first, so 3 turns 123456 into 1235. A carry may
    // shorten the result and move the point: 9996 to three digits becomes 1 with position 5.
    const std::tuple<long long, int, int, int, Digits> cases[] = {
        {0, 5, 19, kRoundHalfEven, {"0", 1}},
        {1234, -2, 19, kRoundHalfEven, {"1234", 2}},
        {1200, 0, 19, kRoundHalfEven, {"12", 4}},
        {123456, 0, 3, kRoundHalfEven, {"1235", 6}},
        {125, 0, 1, kRoundHalfEven, {"12", 3}},
        {-125, 0, 1, kRoundHalfUp, {"13", 3}},
        {9996, 0, 2, kRoundHalfUp, {"1", 5}},
        {LLONG_MIN, 1, 18, kRoundHalfUp, {"9223372036854775808", 20}},
    };
    for (const auto& [mantissa, exponent, ndigits, mode, expected] : cases) {
        char out[kDigitStringSize];
        int decpt = 0;
        int negative = 0;
        EXPECT_EQ(convert_DBL_to_STR(mantissa, exponent, ndigits, mode, out, &decpt, &negative),
                  std::ssize(expected.first));
        EXPECT_EQ(Digits(out, decpt), expected);
        EXPECT_EQ(negative, mantissa < 0);
    }
}

TEST_F(ExactNumbers, DoublesBecomeDigits) {
    // A reroundable last digit is cut rather than rounded, as 1.29 gives 12, but a rest behind a 0
    // or 5 lifts it, as 1.01 gives 11; an exact half in 10.5 leaves 10. For fixed digits the
    // second column counts decimal places, and even 500 of them yield only 38 digits.
    const std::tuple<double, int, int, Digits> cases[] = {
        {0.1, 19, kReroundableDigits, {"10000000000000000556", 0}},
        {2.25, 19, kReroundableDigits, {"225", 1}},
        {1.29, 1, kReroundableDigits, {"12", 1}},
        {1.01, 1, kReroundableDigits, {"11", 1}},
        {10.5, 1, kReroundableDigits, {"1", 2}},
        {15.5, 1, kReroundableDigits, {"16", 2}},
        {99.996, 2, kFixedDigits, {"1", 3}},
        {12345, 2, kFixedDigits, {"12345", 5}},
        {0.006, 2, kFixedDigits, {"1", -1}},
        {0.004, 2, kFixedDigits, {"0", 1}},
        {1e-9, 2, kFixedDigits, {"0", 1}},
        {0.1, 500, kFixedDigits, {"10000000000000000555111512312578270212", 0}},
        {std::nan(""), 19, kReroundableDigits, {"NaN", 3}},
        {-kInf, 19, kReroundableDigits, {"INF", 3}},
    };
    for (const auto& [value, ndigits, mode, expected] : cases)
        EXPECT_EQ(ToDigits(value, ndigits, mode), expected) << value;

    for (int i = 0; i < kRounds; ++i) {
        const double value = i % 2 ? Double(-1074, 1023) : Double(-70, 10);
        const int ndigits = Between(0, kMaxSignificantDigits - 1);
        ASSERT_EQ(ToDigits(value, ndigits, kSignificantDigits), ToChars(value, ndigits)) << value;
    }
}

TEST_F(ExactNumbers, IntegersAreWritten) {
    const auto check = [](long long value) {
        char text[kMaxIntegerDigits];
        EXPECT_EQ(std::string(text, WriteInteger(text, value)), std::to_string(value));
    };
    // LLONG_MIN has no positive counterpart, so a plain negation would overflow.
    check(LLONG_MIN);
    for (int i = 0; i < 19; ++i) {
        check(static_cast<long long>(POWQUAD[i]) - 1);
        check(-static_cast<long long>(POWQUAD[i]));
    }
}

TEST_F(ExactNumbers, WholePartsKnowTheirRange) {
    // The fraction goes before the range is judged: -128.9 becomes -128 and fits, and -0.5 becomes
    // 0, which even an unsigned type can hold.
    EXPECT_TRUE(WholePart(-1289, -1).Fits<signed char>());
    EXPECT_FALSE(WholePart(128, 0).Fits<signed char>());
    EXPECT_TRUE(WholePart(-0.5).Fits<unsigned>());
    EXPECT_FALSE(WholePart(-1.0).Fits<unsigned>());
    EXPECT_EQ(WholePart(1, 19).Saturated<unsigned long long>(), 10000000000000000000ULL);
    EXPECT_FALSE(WholePart(2, 19).Fits<unsigned long long>());
    EXPECT_FALSE(WholePart(0x1p64).Fits<unsigned long long>());
    EXPECT_FALSE(WholePart(std::nan("")).Fits<int>());
    EXPECT_TRUE(WholePart(0, 127).Fits<int>());
    EXPECT_TRUE(WholePart(1, -128).fractionDropped && WholePart(2.5).fractionDropped);
    EXPECT_FALSE(WholePart(1200, -2).fractionDropped || WholePart(2.0).fractionDropped);
}

TEST_F(ExactNumbers, TheLocaleDoesNotChangeThePoint) {
    const support::ScopedLocale locale(support::kDecimalCommaLocale);
    EXPECT_EQ(ParseDouble("1.5"), 1.5);
    EXPECT_EQ(ParseDouble(" +1.5 kg"), 1.5);
    // Under this locale strtod would take the comma for the point and return 1.5.
    EXPECT_EQ(ParseDouble("1,5"), 1);
}

}  // namespace
}  // namespace Vantorell
