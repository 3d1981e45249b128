// Numbers as decimal text: the text of a double, as both directions of conversion write it, and the parts of
// a number that arrives as text.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Vantorell {

// Holds the longest: a minus, a point, the 323 zeros of the smallest double and twenty digits.
using DoubleText = std::array<char, 352>;

// Up to twenty significant digits, with no exponent and no zero before the point: ".5", "100", "-2.25". What
// is not finite reads "infinity", "-infinity" or "Nan". The result lives as long as `scratch`, unterminated.
std::string_view StringFromDouble(double value, DoubleText& scratch);

// The fewest digits that read back as the same double, with an exponent: "1.5E+300", "-5E-324". Never more
// than 24 characters. `value` must be finite.
std::string_view ExponentFromDouble(double value, DoubleText& scratch);

// A REAL's value, which is a float: the fewest digits that read back as the same float, plain where that
// takes at most 13 characters (the display size of a REAL), else with an exponent, rounded to seven digits
// where the fewest take more: ".1", "3.4028235E+38", "-1.175494E-38". A value beyond a float's range, too
// large or too small, is written as a double. `value` must be finite.
std::string_view TextFromReal(double value, DoubleText& scratch);

// A sign, 7 digits, a point, the letter E, a sign and 2 digits.
inline constexpr std::size_t kRealDisplaySize = 13;

// The same layout for the digit string of a double, whose value is 0.digits * 10^point.
std::string_view PlacePoint(std::string_view digits, int point, bool negative, DoubleText& scratch);

// The digits of a number, seen in place.
struct NumberParts {
    std::string_view sign;  // "-", "+" or none
    std::string_view whole;
    std::string_view fraction;
    std::optional<long long> exponent;  // of ten; one too large to matter is capped

    bool IsNegative() const { return sign == "-"; }
};

// Nothing unless all of `text` is a sign, digits, a point, digits and an exponent, of which only one digit is
// required.
std::optional<NumberParts> SplitNumber(std::string_view text);

}  // namespace Vantorell
