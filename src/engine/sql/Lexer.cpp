#include "engine/sql/Lexer.h"

#include <array>
#include <cwctype>

namespace Vantorell {
namespace {

// A set of ASCII characters, called like a predicate.
class CharacterSet {
public:
    constexpr explicit CharacterSet(std::string_view members) {
        for (const unsigned char member : members) isMember_[member] = true;
    }

    constexpr bool operator()(wchar_t ch) const { return IsAscii(ch) && isMember_[ch]; }

private:
    std::array<bool, kLastAscii + 1> isMember_{};
};

constexpr CharacterSet WSP("\t\n\r ");
constexpr CharacterSet DELIMITER(" ,.()\"'^`~:;?<>[]=+-*/\\!&{}|\n\t\r");
constexpr CharacterSet kSigns("+-");
constexpr CharacterSet kOperators("<>[]=+-*/\\!#&");
constexpr CharacterSet kNegatableOperators("][><=");
constexpr CharacterSet kKeywordFollowUps("<>[]!&=");

constexpr std::wstring_view kOperatorPairs[] = {L"<>", L"!=", L">=", L"<=", L"->", L"=*", L"*=", L"||"};

struct Keyword {
    std::wstring_view word;
    TOKEN kind;
};

// The words that have a token kind of their own.
constexpr Keyword pda[] = {
    {L"NOT", TOKEN::Not},
    {L"IS", TOKEN::Is},
    {L"LIKE", TOKEN::Operator},
    {L"BETWEEN", TOKEN::Operator},
    {L"AND", TOKEN::Operator},
    {L"%STARTSWITH", TOKEN::Operator},
    {L"NULL", TOKEN::Null},
    {L"_", TOKEN::Operator},
    {L"VARYING", TOKEN::TypeName},
    {L"CHAR", TOKEN::TypeName},
    {L"CHARACTER", TOKEN::TypeName},
    {L"DEC", TOKEN::TypeName},
    {L"DECIMAL", TOKEN::TypeName},
    {L"FLOAT", TOKEN::TypeName},
    {L"LONGVARBINARY", TOKEN::TypeName},
    {L"LONGVARCHAR", TOKEN::TypeName},
    {L"NCHAR", TOKEN::TypeName},
    {L"NUMBER", TOKEN::TypeName},
    {L"NVARCHAR", TOKEN::TypeName},
    {L"NUMERIC", TOKEN::TypeName},
    {L"VARBINARY", TOKEN::TypeName},
    {L"VARCHAR", TOKEN::TypeName},
    {L"DATEPART", TOKEN::DatePart},
    {L"TIMESTAMPADD", TOKEN::TimestampAdd},
    {L"TIMESTAMPDIFF", TOKEN::TimestampDiff},
    {L"%SQLUPPER", TOKEN::Collation},
    {L"%STRING", TOKEN::Collation},
    {L"%SQLSTRING", TOKEN::Collation},
    {L"%TRUNCATE", TOKEN::Collation},
    {L"%COLLATE", TOKEN::Collation},
    {L"COLLATE", TOKEN::Collation},
    {L"RAW", TOKEN::TypeName},
    {L"VARCHAR2", TOKEN::TypeName},
};

// Each scanner below is given the text from its token's first character on.

// NUL beyond the end, which no rule looks for.
wchar_t At(std::wstring_view text, std::size_t pos) {
    return pos < text.size() ? text[pos] : L'\0';
}

template <class Predicate>
std::size_t SkipWhile(std::wstring_view text, std::size_t pos, const Predicate& skipped) {
    while (pos < text.size() && skipped(text[pos])) ++pos;
    return pos;
}

std::size_t SkipBlanksAndLineComments(std::wstring_view text, std::size_t pos) {
    pos = SkipWhile(text, pos, WSP);
    while (text.substr(pos).starts_with(L"--")) {
        pos = SkipWhile(text, pos, [](wchar_t ch) { return ch != L'\n'; });
        pos = SkipWhile(text, pos, WSP);
    }
    return pos;
}

CToken Take(std::wstring_view text, std::size_t length, TOKEN kind) {
    return {text.substr(0, length), kind};
}

CToken digit(std::wstring_view text) {
    std::size_t end = SkipWhile(text, 0, IsDigit);
    if (At(text, end) == L'.') end = SkipWhile(text, end + 1, IsDigit);
    if (UpperAscii(At(text, end)) == L'E') end = SkipWhile(text, SkipWhile(text, end + 1, kSigns), IsDigit);
    return Take(text, end, TOKEN::Literal);
}

CToken ScanQuoted(std::wstring_view text, bool quotedIdentifiers) {
    const wchar_t quote = text.front();
    std::size_t end = 0;
    // A doubled quote closes the string and opens it again.
    while (At(text, end) == quote) {
        const std::size_t closing = text.find(quote, end + 1);
        if (closing == text.npos) return {text, TOKEN::Word};
        end = closing + 1;
    }
    return Take(text, end, quote == L'"' && quotedIdentifiers ? TOKEN::Word : TOKEN::Literal);
}

// Whether `word` is the letter, in either case, and then one string in apostrophes.
bool IsPrefixedString(std::wstring_view word, wchar_t letter) {
    if (word.size() < 3 || UpperAscii(word[0]) != letter || word[1] != L'\'') return false;
    const CToken string = ScanQuoted(word.substr(1), false);
    return string.kind == TOKEN::Literal && string.text.size() == word.size() - 1;
}

CToken ScanBlockComment(std::wstring_view text) {
    // The opening asterisk may also be the closing one.
    constexpr std::wstring_view kCloser = L"*/";
    const std::size_t closer = text.find(kCloser);
    return Take(text, closer == text.npos ? text.size() : closer + kCloser.size(), TOKEN::Comment);
}

CToken ScanBrace(std::wstring_view text) {
    const std::size_t letter = SkipWhile(text, 1, WSP);
    if (At(text, letter) == L'd' || At(text, letter) == L't') {
        const std::size_t end = letter + (At(text, letter + 1) == L's' ? 2 : 1);
        if (WSP(At(text, end))) return Take(text, end, TOKEN::DateEscape);
    }
    return Take(text, 1, TOKEN::Other);
}

CToken ScanHostVariable(std::wstring_view text) {
    const auto inName = [](wchar_t ch) { return ch == L'_' || std::iswalnum(ch) != 0; };
    return Take(text, SkipWhile(text, 1, inName), TOKEN::HostVariable);
}

CToken ScanWord(std::wstring_view text) {
    constexpr std::wstring_view kJson = L"JSON";
    const std::size_t end = SkipWhile(text, 1, [](wchar_t ch) { return !DELIMITER(ch); });
    const std::wstring_view word = text.substr(0, end);
    const wchar_t next = At(text, end);

    if (kNegatableOperators(next) && UpperAndCompare(word, L"NOT"))
        return Take(text, end + 1, TOKEN::Operator);
    if (next == L'(' && end > kJson.size() && UpperAndCompare(word.substr(0, kJson.size()), kJson))
        return {word, TOKEN::JsonFunction};
    if (end < text.size() && UpperAndCompare(word, L"ROWS")) return {word, TOKEN::Rows};

    for (const Keyword& keyword : pda) {
        if (!UpperAndCompare(word, keyword.word)) continue;
        const bool takesLastCharacter = end + 1 == text.size() && kKeywordFollowUps(next);
        return {takesLastCharacter ? text : word, keyword.kind};
    }
    return {word, TOKEN::Word};
}

CToken ScanSymbol(std::wstring_view text) {
    for (const std::wstring_view pair : kOperatorPairs)
        if (text.starts_with(pair)) return Take(text, pair.size(), TOKEN::Operator);
    return Take(text, 1, kOperators(text.front()) ? TOKEN::Operator : TOKEN::Other);
}

CToken Scan(std::wstring_view text, bool quotedIdentifiers) {
    const wchar_t first = text.front();
    switch (first) {
        case L'?': return Take(text, 1, TOKEN::Marker);
        case L'(': return Take(text, 1, TOKEN::Open);
        case L')': return Take(text, 1, TOKEN::Close);
        case L',': return Take(text, 1, TOKEN::Comma);
        case L'{': return ScanBrace(text);
        case L':': return ScanHostVariable(text);
        default: break;
    }
    if (IsWordStart(first)) return ScanWord(text);
    if (IsQuote(first)) return ScanQuoted(text, quotedIdentifiers);
    if (IsDigit(first) || (first == L'.' && IsDigit(At(text, 1)))) return digit(text);
    if (text.starts_with(L"/*")) return ScanBlockComment(text);
    return ScanSymbol(text);
}

}  // namespace

bool IsWordStart(wchar_t ch) {
    const wchar_t upper = UpperAscii(ch);
    return (upper >= L'A' && upper <= L'Z') || !IsAscii(ch) || ch == L'$' || ch == L'%' || ch == L'_';
}

std::optional<CToken> lext(std::wstring_view text, std::size_t& pos, bool quotedIdentifiers) {
    pos = SkipBlanksAndLineComments(text, pos);
    if (pos == text.size()) return std::nullopt;
    const CToken token = Scan(text.substr(pos), quotedIdentifiers);
    pos += token.text.size();
    return token;
}

TokenList Tokenize(std::wstring_view text, bool quotedIdentifiers) {
    TokenList tokens;
    std::size_t pos = 0;
    while (const auto token = lext(text, pos, quotedIdentifiers)) tokens.push_back(*token);
    return tokens;
}

std::optional<std::wstring_view> NationalString(std::wstring_view word) {
    if (!IsPrefixedString(word, L'N')) return std::nullopt;
    return word.substr(1);
}

bool IsHexadecimalLiteral(std::wstring_view word) {
    if (IsPrefixedString(word, L'X')) return true;
    const auto isHexDigit = [](wchar_t ch) {
        return IsDigit(ch) || (UpperAscii(ch) >= L'A' && UpperAscii(ch) <= L'F');
    };
    return word.size() >= 2 && word[0] == L'0' && UpperAscii(word[1]) == L'X' &&
           std::all_of(word.begin() + 2, word.end(), isHexDigit);
}

}  // namespace Vantorell
