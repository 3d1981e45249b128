// Changes a script by whole words and lines, which libFuzzer's own changes of bytes seldom leave intact.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

// libFuzzer's own mutation. It changes the bytes in place, may grow them up to maxSize, and
// returns the new size.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

// Types, statuses, and the values at which something changes.
constexpr std::string_view kWords =
    "-11 -10 -9 -8 -7 -6 -5 -4 -3 -2 -1 0 1 2 3 4 5 6 7 8 9 10 11 12 19 38 91 92 93 1091 1092 1093 "
    "100 400 403 404 417 418 450 452 1004 raw + | _ ? "
    "127 128 -128 255 256 32767 -32768 65535 65536 86399 86400 2980013 -672045 2147483647 -2147483648 "
    "4294967295 1152921504606846976 9223372036854775807 -9223372036854775808 "
    "1e127 -1e-128 15e-1 9223372036854775807e-19 0.5 -0.0 1.e308 4.9e-324 nan. -inf. "
    "' '%00 '%20 '- '1e400 '-.5 '9*40 'a*300 'a*33000 '%E9%FF \"12.5 \"%C3%A9%F0%9F%98%80 @%02%00%D8 @%09%F0 "
    "'2024-02-29 '23:59:59.9999999 '9999-12-31%2023:59:59.999999999 ['0,'text] [_,?,1] =%00%00%00 =%FF";

class Mutator {
public:
    explicit Mutator(unsigned seed) : random_(seed) {}

    std::size_t Below(std::size_t limit) { return random_() % limit; }

    // A word or a line of the text, without what separates it from the next.
    std::string_view PartOf(std::string_view text, const char* separators) {
        // Picks a position, not a part, so long parts are picked more often. In "ab cd" position 4
        // looks back from 3, finds the space at 2 and yields "cd"; position 2 finds none, and npos
        // + 1 wraps to 0 for "ab". Position 0 is apart because at - 1 would wrap and search the
        // whole text.
        const std::size_t at = Below(text.size() + 1);
        const std::size_t start = at == 0 ? 0 : text.find_last_of(separators, at - 1) + 1;
        return text.substr(start, text.find_first_of(separators, start) - start);
    }

private:
    std::minstd_rand random_;
};

// `part` must be a view into `text` itself, since its place is found by subtracting pointers. An
// empty part makes this an insertion at that place.
std::string Replaced(std::string_view text, std::string_view part, std::string_view replacement) {
    return std::string(text).replace(part.data() - text.data(), part.size(), replacement);
}

std::string WithBytesChanged(std::string_view part) {
    constexpr std::size_t kMostGrowth = 16;
    std::string bytes(part);
    // The spare bytes are only room to grow: the mutation is told the old size, and the second
    // resize cuts to what it returns.
    bytes.resize(part.size() + kMostGrowth);
    bytes.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(bytes.data()), part.size(), bytes.size()));
    return bytes;
}

std::string_view View(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
    Mutator mutator(seed);
    const std::string_view text = View(data, size);
    const std::string_view word = mutator.PartOf(text, " \n"), line = mutator.PartOf(text, "\n");
    const std::string known(mutator.PartOf(kWords, " "));
    // The result is a string of its own because text, word and line all point into `data`, which
    // is overwritten only at the end.
    const std::string changed = [&] {
        switch (mutator.Below(10)) {
            // The newline stays, so an empty line is left where the line was.
            case 0: return Replaced(text, line, "");
            case 1: return Replaced(text, line.substr(0, 0), std::string(mutator.PartOf(text, "\n")) + '\n');
            case 2: return Replaced(text, word.substr(0, 0), known + ' ');
            case 3: return Replaced(text, word, mutator.PartOf(text, " \n"));
            case 4:
            case 5: return Replaced(text, word, known);
            // Drops the mark of a text item, so that "'23:59:59.9999999" can also go in as a bare
            // word.
            case 6: return Replaced(text, word, known.substr(known.starts_with('\'')));
            // Takes 7, 8 and 9, so three changes in ten are of bytes within a word.
            default: return Replaced(text, word, WithBytesChanged(word));
        }
    }();
    // What goes beyond maxSize is cut off, perhaps in the middle of a word, which the script's
    // readers accept.
    return changed.copy(reinterpret_cast<char*>(data), maxSize);
}

// Puts a line of the second script into the first.
extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t firstSize,
                                                 const std::uint8_t* second, std::size_t secondSize,
                                                 std::uint8_t* out, std::size_t maxSize, unsigned seed) {
    Mutator mutator(seed);
    const std::string_view text = View(first, firstSize);
    const std::string line(mutator.PartOf(View(second, secondSize), "\n"));
    // The empty view at the start of a line makes this an insertion, so the first script loses no
    // line unless maxSize cuts its end.
    return Replaced(text, mutator.PartOf(text, "\n").substr(0, 0), line + '\n')
        .copy(reinterpret_cast<char*>(out), maxSize);
}
