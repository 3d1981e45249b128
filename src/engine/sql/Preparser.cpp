#include "engine/sql/Preparser.h"

#include <utility>

#include "codec/DBList.h"
#include "engine/sql/CallSyntax.h"
#include "engine/sql/Keywords.h"
#include "engine/sql/Lexer.h"
#include "engine/sql/LiteralWalk.h"
#include "engine/sql/Records.h"

namespace Vantorell {
namespace {

// The two codes that describe a marker in the parameter-info string.
enum MarkerOrigin { kWrittenMarker = 63, kMadeMarker = 99 };
enum LiteralFormat {
    kNoFormat = 0,
    kShortString = 1,
    kMediumString = 2,
    kLongString = 3,
    kHugeString = 4,
    kInteger = 10,
    kFraction = 11,
};

LiteralFormat GetTokenStrFormat(const CToken& token) {
    constexpr std::pair<std::size_t, LiteralFormat> kLengthLimits[] = {
        {32, kShortString}, {128, kMediumString}, {512, kLongString}};
    for (const auto& [limit, format] : kLengthLimits)
        if (token.text.size() < limit) return format;
    return kHugeString;
}

LiteralFormat FormatOf(const CToken& token) {
    constexpr std::size_t kLongestInteger = 20;
    if (token.kind != TOKEN::Literal) return kNoFormat;
    if (IsQuote(token.text.front())) return GetTokenStrFormat(token);
    if (token.text.find_first_of(L"Ee.") != token.text.npos) return kFraction;
    const std::size_t digits = token.text.size() - (token.text.starts_with(L'-') ? 1 : 0);
    return digits <= kLongestInteger ? kInteger : GetTokenStrFormat(token);
}

bool IsMarker(const CToken& token) {
    return token.kind == TOKEN::Marker || token.madeMarker;
}

void AppendInteger(std::string& list, long long value) {
    std::uint8_t item[DBList::kMaxNumberItemSize];
    std::size_t offset = 0;
    list += AsText({item, DBList::Set(value, item, offset)});
}

std::string ParameterInfo(const TokenList& markers) {
    std::string info;
    AppendInteger(info, std::ssize(markers));
    for (const CToken& marker : markers) {
        AppendInteger(info, marker.madeMarker ? kMadeMarker : kWrittenMarker);
        AppendInteger(info, FormatOf(marker));
    }
    return info;
}

ParameterList RecordsFor(const TokenList& markers) {
    ParameterList records;
    records.reserve(markers.size());
    for (const CToken& marker : markers) {
        if (marker.kind == TOKEN::Literal)
            records.push_back(dynavar(marker.text));
        else
            records.push_back(marker.kind == TOKEN::Null ? repNull() : Parameter());
    }
    return records;
}

void RemoveTrailingSemicolon(std::wstring& text) {
    const std::size_t last = text.find_last_not_of(L" \t");
    if (last != text.npos && last != 0 && text[last] == L';') text.erase(last, 1);
}

// Removes the comments before the first word, and returns them run together.
std::wstring TakeLeadingComments(TokenList& tokens) {
    std::wstring comments;
    auto first = tokens.begin();
    for (; first != tokens.end() && first->kind == TOKEN::Comment; ++first) comments += first->text;
    tokens.erase(tokens.begin(), first);
    return comments;
}

// The type of a statement that is sent as the application wrote it; nothing for any other.
std::optional<STMT_TYPE> UnchangedType(const CToken& first) {
    if (first.IsAnyOf({L"CREATE", L"UNLOCK", L"REVOKE", L"FREEZE", L"LOCK", L"LOAD", L"%CHECKPRIV",
                       L"SAVEPOINT", L"GRANT", L"PURGE", L"BUILD", L"UNFREEZE"}))
        return STMT_TYPE::Verbatim;
    if (first.IsAnyOf({L"DROP", L"TUNE", L"ALTER", L"TRAIN", L"VALIDATE"})) return STMT_TYPE::Definition;
    if (first.Is(L"USE")) return STMT_TYPE::Use;
    return std::nullopt;
}

// The statements that the driver carries out itself, as SpellSetStatement spells them.
constexpr std::pair<std::wstring_view, STMT_TYPE> kLocalOptions[] = {
    {L"SET OPTION BLOB_SUPPORT = 0 ", STMT_TYPE::BlobSupportOff},
    {L"SET OPTION BLOB_SUPPORT = 1 ", STMT_TYPE::BlobSupportOn},
    {L"SET OPTION SYNCHRONOUS_COMMIT = 0 ", STMT_TYPE::SynchronousCommitOff},
    {L"SET OPTION SYNCHRONOUS_COMMIT = 1 ", STMT_TYPE::SynchronousCommitOn},
};

Preparsed WithoutMarkers(STMT_TYPE type, std::wstring text) {
    return {type, std::move(text), ParameterInfo({})};
}

Preparsed SpellSetStatement(const TokenList& tokens) {
    std::wstring text;
    for (const CToken& token : tokens) text.append(token.text).append(1, L' ');
    for (const auto& [spelling, type] : kLocalOptions)
        if (UpperAndCompare(text, spelling)) return WithoutMarkers(type, std::move(text));
    return WithoutMarkers(STMT_TYPE::Verbatim, std::move(text));
}

// An argument goes as text, which would carry the spelling of such a literal and not its bytes.
bool HasHexadecimalLiteral(const TokenList& tokens) {
    return std::ranges::any_of(tokens, [](const CToken& token) {
        return token.kind == TOKEN::Word && IsHexadecimalLiteral(token.text);
    });
}

std::optional<Preparsed> RewriteCall(const TokenList& tokens, bool named, ParameterList& parameters) {
    std::optional<ProcedureCall> call = named ? Exec(tokens) : Call(tokens);
    if (!call) return std::nullopt;
    if (IsCall(call->stmtType) && HasHexadecimalLiteral(tokens)) {
        Preparsed refused;
        refused.refused = true;
        return refused;
    }
    Preparsed result = WithoutMarkers(call->stmtType, std::move(call->name));
    result.markerCount = call->arguments.size();
    (named ? AdoptByOrdinal : AdoptInOrder)(std::move(call->arguments), parameters);
    return result;
}

void AppendMarker(std::size_t number, std::wstring& out) {
    const std::string digits = std::to_string(number);
    out.append(L":%qpar(").append(digits.begin(), digits.end()).append(L")");
}

void AppendToken(const CToken& token, std::wstring& out) {
    const std::size_t start = out.size();
    if (token.kind == TOKEN::Word || token.kind == TOKEN::TypeName || token.kind == TOKEN::Collation) {
        for (const wchar_t ch : token.text) out += UpperAscii(ch);
        const std::wstring_view upper = std::wstring_view(out).substr(start);
        if (upper == token.text || s_ReservedKeywords.contains(upper)) return;
        out.resize(start);
    }
    out += token.text;
}

// Appends the rewritten text to `out`, and returns the tokens that are written as markers.
TokenList Spell(const TokenList& tokens, std::wstring& out) {
    TokenList markers;
    for (const CToken& token : tokens) {
        if (&token != &tokens.front()) out += L' ';
        if (IsMarker(token)) {
            markers.push_back(token);
            AppendMarker(markers.size(), out);
        } else {
            AppendToken(token, out);
        }
    }
    return markers;
}

std::size_t SkipOpenings(const TokenList& tokens, std::size_t at) {
    while (TokenAt(tokens, at).kind == TOKEN::Open || TokenAt(tokens, at).kind == TOKEN::Comment) ++at;
    return at;
}

// The first token of the statement that common table expressions lead to. Each of them is a name, perhaps its
// columns in parentheses, AS and its query in parentheses, and a comma leads to the next: so the statement
// begins with the first token outside every parenthesis that follows a closing one, but for a comma or AS.
std::size_t MainStatement(const TokenList& tokens, std::size_t at) {
    std::size_t depth = 0;
    bool afterParentheses = false;
    for (; at < tokens.size(); ++at) {
        const CToken& token = tokens[at];
        if (token.kind == TOKEN::Comment) continue;
        if (afterParentheses && token.kind != TOKEN::Comma && !token.Is(L"AS")) return at;
        afterParentheses = false;
        if (token.kind == TOKEN::Open) ++depth;
        if (token.kind == TOKEN::Close && depth > 0) afterParentheses = --depth == 0;
    }
    return at;
}

// A query may stand in parentheses, and its common table expressions before them or inside.
bool IsQuery(const TokenList& tokens) {
    std::size_t at = SkipOpenings(tokens, 0);
    if (TokenAt(tokens, at).Is(L"WITH")) at = SkipOpenings(tokens, MainStatement(tokens, at));
    return TokenAt(tokens, at).Is(L"SELECT");
}

// The text from its first token on: blanks and comments before it do not make a statement of another kind.
std::wstring_view FromFirstWord(std::wstring_view text) {
    // A quoted name is one token whether or not the server takes double quotes for names.
    std::size_t pos = 0;
    while (const std::optional<CToken> token = lext(text, pos, true))
        if (token->kind != TOKEN::Comment) return text.substr(token->text.data() - text.data());
    return {};
}

Preparsed RewriteStatement(TokenList& tokens, std::wstring comments, ParameterList& parameters) {
    const bool isSelect = IsQuery(tokens);
    MergeNegativeNumbers(tokens);
    WalkLiterals(tokens, isSelect);

    Preparsed result;
    result.stmtType = isSelect ? STMT_TYPE::Select : STMT_TYPE::Other;
    result.sqlText = std::move(comments);
    const TokenList markers = Spell(tokens, result.sqlText);
    result.markerCount = markers.size();
    result.paramInfo = ParameterInfo(markers);
    AdoptInOrder(RecordsFor(markers), parameters);
    return result;
}

// The tokens are views of `text`.
Preparsed Rewrite(const std::wstring& text, TokenList& tokens, bool named, ParameterList& parameters) {
    if (tokens.size() < 2) return WithoutMarkers(STMT_TYPE::Other, text);
    std::wstring comments = TakeLeadingComments(tokens);
    if (tokens.empty()) return WithoutMarkers(STMT_TYPE::Other, text);

    if (const auto type = UnchangedType(tokens.front())) return WithoutMarkers(*type, text);
    if (tokens.front().Is(L"SET")) return SpellSetStatement(tokens);
    if (auto call = RewriteCall(tokens, named, parameters)) return std::move(*call);
    return RewriteStatement(tokens, std::move(comments), parameters);
}

}  // namespace

Preparsed Preparse(std::wstring text, bool quotedIdentifiers, ParameterList& parameters) {
    RemoveTrailingSemicolon(text);
    TokenList tokens = Tokenize(text, quotedIdentifiers);
    MergeGluedLiterals(tokens);
    const bool named = std::ranges::any_of(tokens, [](const CToken& token) { return token.Is(L"@"); });
    Preparsed result = Rewrite(text, tokens, named, parameters);
    result.namedParameters = named;
    return result;
}

STMT_TYPE preparseStmtType(std::wstring_view whole) {
    constexpr std::pair<std::wstring_view, STMT_TYPE> kBeginnings[] = {
        {L"SELECT", STMT_TYPE::Select}, {L"UPDATE", STMT_TYPE::Other}, {L"INSERT", STMT_TYPE::Other},
        {L"CALL", STMT_TYPE::Call},     {L"EXEC", STMT_TYPE::Call},
    };
    // No text at all is told apart from a text that merely begins with none of these words.
    if (whole.empty()) return STMT_TYPE::CallWithReturnValue;
    const std::wstring_view text = FromFirstWord(whole);
    for (const auto& [beginning, type] : kBeginnings)
        if (UpperAndCompare(text.substr(0, beginning.size()), beginning)) return type;
    // Only a text that may hold a query further on is split into tokens.
    constexpr std::wstring_view kWith = L"WITH";
    const bool mayHoldQuery = text.starts_with(L'(') || UpperAndCompare(text.substr(0, kWith.size()), kWith);
    if (mayHoldQuery && IsQuery(Tokenize(text, true))) return STMT_TYPE::Select;
    return STMT_TYPE::Verbatim;
}

}  // namespace Vantorell
