// Splits SQL text into typed tokens. Any text can be split, and a token is a view of that text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/Ascii.h"

namespace Vantorell {

enum class TOKEN {
    Literal = 0,  // a number, or a string that its quote closes
    Word = 1,     // also a quoted identifier, and a string that is never closed
    Operator = 2,
    Other = 3,
    HostVariable = 4,
    Marker = 5,
    DateEscape = 6,  // the opening "{d", "{t" or "{ts"
    Open = 7,
    Close = 8,
    Comma = 9,
    Null = 10,
    Not = 11,
    Is = 12,
    TypeName = 13,
    DatePart = 14,
    Collation = 15,
    TimestampAdd = 16,
    TimestampDiff = 17,
    JsonFunction = 18,
    Rows = 19,
    Comment = 20,  // a block comment; line comments yield no token
};

// Whether `text` is the upper-case `word`, written in any case.
inline bool UpperAndCompare(std::wstring_view text, std::wstring_view word) {
    return EqualsIgnoringCase(text, word);
}

constexpr bool IsQuote(wchar_t ch) {
    return ch == L'\'' || ch == L'"';
}

bool IsWordStart(wchar_t ch);

struct CToken {
    bool Is(std::wstring_view word) const { return UpperAndCompare(text, word); }

    bool IsAnyOf(std::initializer_list<std::wstring_view> words) const {
        return std::ranges::any_of(words, [this](std::wstring_view word) { return Is(word); });
    }

    std::wstring_view text;
    TOKEN kind = TOKEN::Other;
    bool madeMarker = false;  // a literal or NULL that is to travel as a parameter
};

using TokenList = std::vector<CToken>;

inline constexpr CToken kNoToken;

// Lets a rule look ahead or behind freely: outside the list it sees a token that matches nothing.
inline const CToken& TokenAt(const TokenList& tokens, std::size_t index) {
    return index < tokens.size() ? tokens[index] : kNoToken;
}

// The text from the start of one token to the end of a later one.
inline std::wstring_view TextSpanning(const CToken& first, const CToken& last) {
    return {first.text.data(), last.text.data() + last.text.size()};
}

// The next token at or after `pos`, which moves past it. With `quotedIdentifiers`, text in double quotes is
// a name and not a string.
std::optional<CToken> lext(std::wstring_view text, std::size_t& pos, bool quotedIdentifiers);

TokenList Tokenize(std::wstring_view text, bool quotedIdentifiers);

// Literals that begin with a letter, which the lexer gives as words. The string in quotes of N'…', or
// nothing.
std::optional<std::wstring_view> NationalString(std::wstring_view word);
// 0x1F or X'1F', with any count of digits.
bool IsHexadecimalLiteral(std::wstring_view word);

}  // namespace Vantorell
