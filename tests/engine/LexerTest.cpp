#include "engine/sql/Lexer.h"

#include <gmock/gmock.h>

#include "engine/sql/Keywords.h"

namespace Vantorell {
namespace {

using enum TOKEN;
using Tokens = std::vector<std::pair<std::wstring, TOKEN>>;

Tokens Split(std::wstring_view text, bool quotedIdentifiers = false) {
    Tokens tokens;
    for (const CToken& token : Tokenize(text, quotedIdentifiers)) tokens.emplace_back(token.text, token.kind);
    return tokens;
}

TEST(Lexer, SplitsText) {
    const std::pair<const wchar_t*, Tokens> cases[] = {
        {L" \t\r\n", {}},
        {L"-- only a note", {}},
        {L"-- one\n --two\nSELECT 1--", {{L"SELECT", Word}, {L"1", Literal}}},
        {L"/* x */a/*/b/* x",
         {{L"/* x */", Comment}, {L"a", Word}, {L"/*/", Comment}, {L"b", Word}, {L"/* x", Comment}}},
        {L"'It''s' ''x", {{L"'It''s'", Literal}, {L"''", Literal}, {L"x", Word}}},
        {L"'open''", {{L"'open''", Word}}},
        {L"'", {{L"'", Word}}},
        {L"1.5e-3 .5 12. 1e+-5",
         {{L"1.5e-3", Literal}, {L".5", Literal}, {L"12.", Literal}, {L"1e+-5", Literal}}},
        {L"1END 1.2.3", {{L"1E", Literal}, {L"ND", Word}, {L"1.2", Literal}, {L".3", Literal}}},
        {L"a-b->c.d",
         {{L"a", Word},
          {L"-", Operator},
          {L"b", Word},
          {L"->", Operator},
          {L"c", Word},
          {L".", Other},
          {L"d", Word}}},
        {L"|||#^", {{L"||", Operator}, {L"|", Other}, {L"#", Operator}, {L"^", Other}}},
        {L"(?,)", {{L"(", Open}, {L"?", Marker}, {L",", Comma}, {L")", Close}}},
        {L"{d { ts {D {t",
         {{L"{d", DateEscape},
          {L"{ ts", DateEscape},
          {L"{", Other},
          {L"D", Word},
          {L"{", Other},
          {L"t", Word}}},
        {L"not<NOT =", {{L"not<", Operator}, {L"NOT", Not}, {L"=", Operator}}},
        {L"json_x(JSON(JSON_X (",
         {{L"json_x", JsonFunction},
          {L"(", Open},
          {L"JSON", Word},
          {L"(", Open},
          {L"JSON_X", Word},
          {L"(", Open}}},
        {L"rows ROWS", {{L"rows", Rows}, {L"ROWS", Word}}},
        {L"_ %startswith % Varchar2",
         {{L"_", Operator}, {L"%startswith", Operator}, {L"%", Word}, {L"Varchar2", TypeName}}},
        {L"NULL=NULL=", {{L"NULL", Null}, {L"=", Operator}, {L"NULL=", Null}}},
        {L"@p a@b#$ :abc_1:",
         {{L"@", Other}, {L"p", Word}, {L"a@b#$", Word}, {L":abc_1", HostVariable}, {L":", HostVariable}}},
        {L"€uro ıs is", {{L"€uro", Word}, {L"ıs", Word}, {L"is", Is}}},
    };
    for (const auto& [text, tokens] : cases) EXPECT_EQ(Split(text), tokens) << testing::PrintToString(text);
}

TEST(Lexer, DoubleQuotesHoldANameOrAString) {
    EXPECT_EQ(Split(LR"("a""b")", true), (Tokens{{LR"("a""b")", Word}}));
    EXPECT_EQ(Split(LR"("a""b")", false), (Tokens{{LR"("a""b")", Literal}}));
}

TEST(Keywords, FillOnlyAnEmptySet) {
    KeywordSet set;
    InitReservedKeywords(set);
    EXPECT_EQ(set.size(), 278U);

    set = {L"MINE"};
    InitReservedKeywords(set);
    EXPECT_EQ(set.size(), 1U);
}

}  // namespace
}  // namespace Vantorell
