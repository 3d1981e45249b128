/*
 * Turns text into decimals, integers and a verdict on the shape of a double. A decimal is a long
 * long mantissa with a power of ten, so the cases gather where digits, exponent or range run out.
 * HasTooManyDigits tells a refusal for lack of room from one for malformed text.
 */
#include "conv/DecimalText.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace Vantorell;

TEST(DecimalText, DecimalsAreRoundedToTheScale) {
    // Scale 2 rounds halves away from zero, so -0.125 becomes -0.13, whereas scale 0 leaves 12.345
    // as it is. Trailing zeros move into the exponent only up to 127, which is why 1000e126 keeps
    // a mantissa of 100.
    const struct {
        std::string_view text;
        int scale;
        long long mantissa;
        int exponent;
    } cases[] = {
        {" \t", 2, 0, 0},
        {"12.345\r\n", 2, 1235, -2},
        {"12.345", 0, 12345, -3},
        {"1.995", 2, 20, -1},
        {"-0.125", 2, -13, -2},
        {"0.005", 2, 1, -2},
        {"+1000", 0, 10, 2},
        {"1.23456e3", 2, 123456, -2},
        {"0e999", 0, 0, 0},
        {"0001234567890123456789000", 0, 1234567890123456789, 3},
        {"9223372036854775807", 0, LLONG_MAX, 0},
        {"0.12345678901234567890123", 0, 1234567890123456789, -19},
        {"9999999999999999999.95", 1, 10, 18},
        {"-9223372036854775808", 0, LLONG_MIN, 0},
        {"1000e126", 0, 100, 127},
    };
    for (const auto& [text, scale, mantissa, exponent] : cases) {
        const auto number = ExtractDecimalFromString(text, scale);
        ASSERT_TRUE(number) << text;
        // The item stores decimal places, so its sign is turned to give the power of ten in the
        // table.
        EXPECT_EQ(std::pair(number->mantissa, -number->scale), std::pair(mantissa, exponent)) << text;
    }
    for (const char* text :
         {"abc", " 1", "-", ".", "1.2.3", "1e1.5", "1.234x", "1e128", "1e-99999999999999999999"}) {
        EXPECT_FALSE(ExtractDecimalFromString(text, 2)) << text;
        EXPECT_FALSE(HasTooManyDigits(text)) << text;
    }
}

// The digits that a decimal item cannot carry may go only where they are zeros or lie in the fraction.
TEST(DecimalText, WholeDigitsBeyondWhatAnItemCarriesAreRefused) {
    // Nineteen digits can be too many as well: 9999999999999999999 exceeds LLONG_MAX and has no
    // final zero to give up.
    for (const char* text :
         {"99999999999999999999", "0001234567890123456789999", "9999999999999999999", "-9223372036854775809",
          "1.23456789012345678901e20", "123456789012345678901.5"}) {
        EXPECT_FALSE(ExtractDecimalFromString(text, 0)) << text;
        EXPECT_TRUE(HasTooManyDigits(text)) << text;
    }
}

TEST(DecimalText, IntegersAreExactOrRefused) {
    // The fraction is cut before the range is checked, so 9223372036854775807.9 still fits.
    const std::pair<std::string_view, std::optional<long long>> cases[] = {
        {"1e3", 1000},
        {"-1.9", -1},
        {"7e+", 7},
        {"1e-9999", 0},
        {"9223372036854775807.9", LLONG_MAX},
        {"-9223372036854775808", LLONG_MIN},
        {"9223372036854775808", std::nullopt},
        {"9223372036854775810", std::nullopt},
        {"1e9999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ExtractIntFromString(text, 0), expected) << text;
}

TEST(DecimalText, TheShapeOfADouble) {
    // Empty text and an exponent without digits both count as well formed.
    for (const char* text : {"", "-1.5e+3", ".5", "1E", "+inf", "Infinity", "NaN"})
        EXPECT_TRUE(IsValidDouble(text)) << text;
    for (const char* text : {"1.2.3", "1e5x", "infx", "1 ", "--1"}) EXPECT_FALSE(IsValidDouble(text)) << text;
}

}  // namespace
