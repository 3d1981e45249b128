// The fuzzers' inputs are text, so that a seed or a finding can be read and edited: lines of words. Reading
// never fails. A missing word is empty, what is no number is 0, and an unknown name stands for a known one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

namespace fuzz {

// Removes and returns what comes before the first `separator`.
std::string_view TakeUntil(std::string_view& text, char separator);

std::int64_t NumberOf(std::string_view word);

// "%20" is a byte in hexadecimal, and "ab*3" is "ababab".
std::string BytesOf(std::string_view word);

class Words {
public:
    explicit Words(std::string_view line) : rest_(line) {}

    bool AtEnd() const { return rest_.empty(); }
    std::string_view Rest() const { return rest_; }
    std::string_view Next() { return TakeUntil(rest_, ' '); }
    std::int64_t Number() { return NumberOf(Next()); }
    std::size_t Count(std::size_t most) { return std::min<std::size_t>(Number(), most); }

    // The row that the next word names.
    template <class Row, std::size_t size>
    const Row& Pick(const Row (&table)[size]) {
        const std::string_view word = Next();
        for (const Row& row : table)
            if (row.name == word) return row;
        return table[std::accumulate(word.begin(), word.end(), std::size_t{0}) % size];
    }

private:
    std::string_view rest_;
};

// The bytes that a word stands for in a reply:
//   -12  1234e-2  1.5  an integer, a decimal, a double      'text  "text  8-bit and UTF-16 text
//   _  ?               NULL and the undefined item          @%08%7F       an item of any type, here 8
//   [1,'a,_]           a list inside an item                =%41%00       bytes that are no item
std::string ItemOf(std::string_view word);

}  // namespace fuzz
