#include "codec/ExactScaling.h"

#include <algorithm>
#include <array>
#include <span>

namespace Vantorell {
namespace {

using Word = std::uint64_t;

// A power of ten is applied as a power of five and a shift, because a word holds more fives than tens.
constexpr int kFivesPerWord = 27;
constexpr auto kPowersOfFive = PowersOf<Word, kFivesPerWord + 1>(5);

// The high word of a product.
Word UMULH(Word a, Word b) {
    return static_cast<Word>(Uint128{a} * b >> kWordBits);
}

// These two work in place on a number whose highest word comes first. This one returns the word carried out.
Word MPMUL_long(std::span<Word> number, Word factor) {
    Word carry = 0;
    for (std::size_t i = number.size(); i-- > 0;) {
        const Word high = UMULH(number[i], factor);
        number[i] = number[i] * factor + carry;
        carry = high + (number[i] < carry);
    }
    return carry;
}

// Returns the remainder.
Word MPDIVIDE(std::span<Word> number, Word divisor) {
    Word remainder = 0;
    for (Word& word : number) {
        const Uint128 dividend = Uint128{remainder} << kWordBits | word;
        word = static_cast<Word>(dividend / divisor);
        remainder = static_cast<Word>(dividend) - word * divisor;
    }
    return remainder;
}

// An unsigned integer that remembers whether a division has dropped anything.
class MultiWord {
public:
    explicit MultiWord(Uint128 value) {
        Prepend(static_cast<Word>(value));
        if (value >> kWordBits) Prepend(static_cast<Word>(value >> kWordBits));
    }

    void MultiplyBy(Word factor) {
        if (const Word carry = MPMUL_long(Words(), factor)) Prepend(carry);
    }

    void DivideBy(Word divisor) {
        inexact_ |= MPDIVIDE(Words(), divisor) != 0;
        if (size_ > 1 && Words().front() == 0) --size_;
    }

    void ShiftLeft(int bits) {
        MultiplyBy(Word{1} << bits % kWordBits);
        const int count = bits / kWordBits;
        if (count == 0) return;
        const std::span<Word> before = Words();
        size_ += count;
        std::fill_n(std::copy(before.begin(), before.end(), Words().begin()), count, 0);
    }

    // The number divided by 2^bits, for `bits` of at least 1.
    CutNumber CutAt(int bits) const {
        const int halfWord = (bits - 1) / kWordBits;
        const int halfBit = (bits - 1) % kWordBits;
        bool sticky = inexact_ || (At(halfWord) & ((Word{1} << halfBit) - 1)) != 0;
        for (int i = 0; i < std::min(halfWord, size_); ++i) sticky |= At(i) != 0;

        const Uint128 upper = Uint128{At(halfWord + 2)} << kWordBits | At(halfWord + 1);
        const Uint128 doubled = upper << (kWordBits - halfBit) | At(halfWord) >> halfBit;
        return {doubled >> 1, doubled % 2 != 0, sticky};
    }

private:
    // The number lies at the end of its array and grows toward the front.
    std::span<Word> Words() { return std::span(words_).last(size_); }
    void Prepend(Word word) { words_[kMaxWords - ++size_] = word; }
    Word At(int fromLowest) const { return fromLowest < size_ ? words_[kMaxWords - 1 - fromLowest] : 0; }

    // No step holds more than 128 bits times 5^kMaxScalingTens, and 5 is below 2^(7/3).
    static constexpr int kMaxWords = (128 + kMaxScalingTens * 7 / 3) / kWordBits + 2;

    std::array<Word, kMaxWords> words_;
    int size_ = 0;
    bool inexact_ = false;
};

}  // namespace

CutNumber ScaleExactly(Uint128 value, int twos, int tens) {
    MultiWord number(value);
    for (int left = tens; left > 0; left -= kFivesPerWord)
        number.MultiplyBy(kPowersOfFive[std::min(left, kFivesPerWord)]);

    // The division needs at least one bit behind the point, to yield the half.
    const int shift = twos + tens;
    if (shift >= 0) number.ShiftLeft(shift + 1);
    for (int left = -tens; left > 0; left -= kFivesPerWord)
        number.DivideBy(kPowersOfFive[std::min(left, kFivesPerWord)]);
    return number.CutAt(std::max(1, -shift));
}

}  // namespace Vantorell
