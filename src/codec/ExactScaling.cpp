#include "codec/ExactScaling.h"

#include <algorithm>
#include <array>

#include "codec/econv.h"

namespace Vantorell {
namespace {

using Word = std::uint64_t;
constexpr int kWordBits = 64;

// A power of ten is applied as a power of five and a shift, because a word holds more fives than tens.
constexpr int kFivesPerWord = 27;
constexpr auto kPowersOfFive = PowersOf<Word, kFivesPerWord + 1>(5);

// An unsigned integer, lowest word first, that remembers whether a division has dropped anything.
class MultiWord {
public:
    explicit MultiWord(Uint128 value) : size_(value >> kWordBits ? 2 : 1) {
        words_[0] = static_cast<Word>(value);
        words_[1] = static_cast<Word>(value >> kWordBits);
    }

    void MultiplyBy(Word factor) {
        Word carry = 0;
        for (int i = 0; i < size_; ++i) {
            const Uint128 product = Uint128{words_[i]} * factor + carry;
            words_[i] = static_cast<Word>(product);
            carry = static_cast<Word>(product >> kWordBits);
        }
        if (carry != 0) words_[size_++] = carry;
    }

    void DivideBy(Word divisor) {
        Word remainder = 0;
        for (int i = size_ - 1; i >= 0; --i) {
            const Uint128 dividend = Uint128{remainder} << kWordBits | words_[i];
            words_[i] = static_cast<Word>(dividend / divisor);
            remainder = static_cast<Word>(dividend) - words_[i] * divisor;
        }
        if (size_ > 1 && words_[size_ - 1] == 0) --size_;
        inexact_ |= remainder != 0;
    }

    void ShiftLeft(int bits) {
        MultiplyBy(Word{1} << bits % kWordBits);
        const int count = bits / kWordBits;
        if (count == 0) return;
        std::copy_backward(words_.begin(), words_.begin() + size_, words_.begin() + size_ + count);
        std::fill_n(words_.begin(), count, 0);
        size_ += count;
    }

    // The number divided by 2^bits, for `bits` of at least 1.
    CutNumber CutAt(int bits) const {
        const int halfWord = (bits - 1) / kWordBits;
        const int halfBit = (bits - 1) % kWordBits;
        bool sticky = inexact_ || (At(halfWord) & ((Word{1} << halfBit) - 1)) != 0;
        for (int i = 0; i < std::min(halfWord, size_); ++i) sticky |= words_[i] != 0;

        const Uint128 upper = Uint128{At(halfWord + 2)} << kWordBits | At(halfWord + 1);
        const Uint128 doubled = upper << (kWordBits - halfBit) | At(halfWord) >> halfBit;
        return {doubled >> 1, doubled % 2 != 0, sticky};
    }

private:
    Word At(int index) const { return index < size_ ? words_[index] : 0; }

    // No step holds more than 128 bits times 5^kMaxScalingTens, and 5 is below 2^(7/3).
    static constexpr int kMaxWords = (128 + kMaxScalingTens * 7 / 3) / kWordBits + 2;

    std::array<Word, kMaxWords> words_;
    int size_;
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
