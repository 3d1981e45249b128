#include "engine/sql/LiteralWalk.h"

#include <cwctype>

namespace Vantorell {
namespace {

bool IsLetter(wchar_t ch) {
    return std::iswalpha(static_cast<std::wint_t>(ch)) != 0;
}

// Whether `right` follows `left` without a blank, and a letter of one touches a literal that is the other.
bool AreGlued(const CToken& left, const CToken& right) {
    if (left.text.empty() || left.text.data() + left.text.size() != right.text.data()) return false;
    return (left.kind == TOKEN::Literal && IsLetter(right.text.front())) ||
           (right.kind == TOKEN::Literal && IsLetter(left.text.back()));
}

bool IsConstant(const CToken& token) {
    return token.kind == TOKEN::Literal || token.kind == TOKEN::Null;
}

bool IsComparison(const CToken& token) {
    return token.IsAnyOf({L"=", L">", L"<", L"<>", L"!=", L">=", L"<="});
}

// After these words a literal in parentheses is how an application asks for a plan made for that value.
bool IntroducesFixedLiteral(const CToken& token) {
    return token.IsAnyOf({L"TOP", L"SELECT", L"ON", L"CASE", L"WHERE", L"BETWEEN", L"%STARTSWITH", L"AND",
                          L"NOT", L"OR", L"WHEN", L"THEN", L"ELSE"});
}

// Every step takes the index of a token and returns the index at which the walk goes on.
class LiteralWalk {
public:
    LiteralWalk(TokenList& tokens, bool isSelect)
        : tokens_(tokens), isSelect_(isSelect), inSelectList_(isSelect) {}

    void Run() {
        for (std::size_t at = 1; at < tokens_.size();) at = Visit(at);
    }

private:
    const CToken& Token(std::size_t at) const { return TokenAt(tokens_, at); }
    TOKEN Kind(std::size_t at) const { return Token(at).kind; }

    // The token before, comments apart: one between ORDER and BY, or IS and NULL, changes nothing.
    const CToken& Preceding(std::size_t at) const {
        while (Kind(at - 1) == TOKEN::Comment) --at;
        return Token(at - 1);
    }

    bool CompletesOrderBy(std::size_t at) const { return Token(at).Is(L"BY") && Preceding(at).Is(L"ORDER"); }
    bool CompletesGroupBy(std::size_t at) const { return Token(at).Is(L"BY") && Preceding(at).Is(L"GROUP"); }

    std::size_t Visit(std::size_t at) {
        const std::size_t next = at + 1;
        const bool opens = Kind(next) == TOKEN::Open;
        switch (Kind(at)) {
            case TOKEN::Word: return VisitWord(at);
            case TOKEN::Open:
            case TOKEN::Close:
            case TOKEN::Comma: return FollowRoundArguments(at);
            case TOKEN::TypeName:
            case TOKEN::JsonFunction: return opens ? SkipPastClose(next + 1) : next;
            case TOKEN::DatePart:
            case TOKEN::TimestampAdd:
            case TOKEN::TimestampDiff: return opens ? next + 2 : next;
            case TOKEN::Rows: return SkipPastClose(next);
            case TOKEN::Collation: return ScanCollation(next);
            case TOKEN::Null: return isSelect_ ? next : VisitConstant(at);
            case TOKEN::Literal: return VisitConstant(at);
            default: return next;
        }
    }

    std::size_t VisitWord(std::size_t at) {
        if (CompletesOrderBy(at)) return SkipOrderBy(at);
        if (CompletesGroupBy(at)) return SkipGroupBy(at);
        if (Token(at).Is(L"FROM")) inSelectList_ = false;
        if (inSelectList_ && Token(at).IsAnyOf({L"ROUND", L"TRUNCATE"})) inRound_ = true;
        return at + 1;
    }

    // The scale argument of ROUND or TRUNCATE decides the type of a result column, so it stays.
    std::size_t FollowRoundArguments(std::size_t at) {
        if (!inRound_) return at + 1;
        if (Kind(at) == TOKEN::Open) {
            ++depth_;
        } else if (Kind(at) == TOKEN::Close) {
            keepNext_ = false;
            inRound_ = --depth_ != 0;
        } else if (depth_ == 1) {
            keepNext_ = true;
        }
        return at + 1;
    }

    // Skips to the end of the parentheses that hold the token at `at`, or else to the first of `stopWords`.
    std::size_t SkipPastClose(std::size_t at, std::initializer_list<std::wstring_view> stopWords = {}) const {
        for (std::size_t depth = 1; at < tokens_.size() && depth != 0 && !Token(at).IsAnyOf(stopWords);
             ++at) {
            if (Kind(at) == TOKEN::Open) ++depth;
            if (Kind(at) == TOKEN::Close) --depth;
        }
        return at;
    }

    // Sort and group positions are columns of the query, which a parameter would make a constant.
    std::size_t SkipOrderBy(std::size_t at) const { return SkipPastClose(at, {L"UNION"}); }
    std::size_t SkipGroupBy(std::size_t at) const { return SkipPastClose(at, {L"UNION", L"HAVING"}); }

    // A collation function's value becomes a parameter; the length that follows it stays.
    std::size_t ScanCollation(std::size_t at) {
        std::ptrdiff_t depth = 0;
        bool inOrderBy = false;
        bool inLength = false;
        do {
            if (Kind(at) == TOKEN::Open) {
                ++depth;
            } else if (Kind(at) == TOKEN::Close) {
                if (--depth == 1) inLength = false;
            } else if (Kind(at) == TOKEN::Comma) {
                if (depth == 1) inLength = true;
            } else if (Kind(at) == TOKEN::Literal) {
                if (!inLength && !inOrderBy) Convert(at);
                if (depth == 1) inLength = false;
            } else if (CompletesOrderBy(at)) {
                inOrderBy = true;
            }
        } while (++at < tokens_.size() && depth != 0);
        return at;
    }

    std::size_t VisitConstant(std::size_t at) {
        if (keepNext_) return at + 1;

        std::size_t next = at + 1;
        if (Kind(next) == TOKEN::Is) {
            next += Kind(next + 1) == TOKEN::Not ? 2 : 1;
            if (IsConstant(Token(next))) return next + 1;
        }
        if (const auto resume = Kind(next) == TOKEN::Close ? KeepInParentheses(at, next) : KeepWithList(next))
            return *resume;
        Convert(at);
        return at + 1;
    }

    // A constant that is looked for in a list of literals stays, and so does the list.
    std::optional<std::size_t> KeepWithList(std::size_t at) const {
        if (Kind(at) == TOKEN::Not) ++at;
        if (!Token(at).Is(L"IN") || Kind(at + 1) != TOKEN::Open) return std::nullopt;
        at += 2;
        while (Kind(at) == TOKEN::Literal || Kind(at) == TOKEN::Comma) ++at;
        if (Kind(at) != TOKEN::Close) return std::nullopt;
        return at + 1;
    }

    // A constant that is alone in parentheses stays, unless it is a function's argument.
    std::optional<std::size_t> KeepInParentheses(std::size_t at, std::size_t close) const {
        const std::size_t open = Token(at - 1).text.starts_with(L'-') ? at - 2 : at - 1;
        if (Kind(open) != TOKEN::Open) return std::nullopt;

        const CToken& introducer = Token(open - 1);
        const std::size_t next = close + 1;
        if (IntroducesFixedLiteral(introducer)) return next;
        if (introducer.kind == TOKEN::Word) return std::nullopt;
        return IsComparison(Token(next)) && Kind(next + 1) == TOKEN::Literal ? next + 2 : next;
    }

    void Convert(std::size_t at) {
        const TOKEN before = Preceding(at).kind;
        const bool isNullTest = Kind(at) == TOKEN::Null && (before == TOKEN::Is || before == TOKEN::Not);
        tokens_[at].madeMarker = !isNullTest;
    }

    TokenList& tokens_;
    const bool isSelect_;
    bool inSelectList_;
    bool inRound_ = false;
    std::ptrdiff_t depth_ = 0;  // of parentheses, while in ROUND or TRUNCATE
    bool keepNext_ = false;
};

}  // namespace

void MergeGluedLiterals(TokenList& tokens) {
    std::size_t kept = 0;
    CToken previous;
    for (const CToken token : tokens) {
        if (AreGlued(previous, token))
            tokens[kept - 1] = {TextSpanning(tokens[kept - 1], token), TOKEN::Word};
        else
            tokens[kept++] = token;
        previous = token;
    }
    tokens.resize(kept);
}

void MergeNegativeNumbers(TokenList& tokens) {
    std::size_t kept = 0;
    for (const CToken token : tokens) {
        const CToken& sign = TokenAt(tokens, kept - 1);
        const bool isNegated = token.kind == TOKEN::Literal && IsDigit(token.text.front()) && sign.Is(L"-") &&
                               sign.text.data() + 1 == token.text.data() &&
                               TokenAt(tokens, kept - 2).kind == TOKEN::Operator;
        if (isNegated)
            tokens[kept - 1] = {TextSpanning(sign, token), TOKEN::Literal};
        else
            tokens[kept++] = token;
    }
    tokens.resize(kept);
}

void WalkLiterals(TokenList& tokens, bool isSelect) {
    LiteralWalk(tokens, isSelect).Run();
}

}  // namespace Vantorell
