#include <gmock/gmock.h>

#include <random>

#include "PreparserFixture.h"

namespace Vantorell {
namespace {

using namespace std::string_literals;
using testing::PrintToString;

const std::string kNoMarkers = "\2\4";

std::wstring Repeated(std::wstring_view piece, std::size_t times) {
    std::wstring text;
    while (times-- > 0) text += piece;
    return text;
}

// The text with a '$' for each marker, as long as they are numbered from 1 without a gap.
std::wstring Abridged(std::wstring text) {
    for (int number = 1;; ++number) {
        const std::wstring marker = L":%qpar(" + std::to_wstring(number) + L")";
        const std::size_t at = text.find(marker);
        if (at == text.npos) return text;
        text.replace(at, marker.size(), L"$");
    }
}

TEST(Preparser, NumbersMarkersAndDescribesThem) {
    const Outcome outcome =
        Preparsing(L"update t set a = 5, b = 'It''s', c = null where id = ? and d like 1.5;");
    EXPECT_EQ(outcome.sqlText,
              L"UPDATE t SET a = :%qpar(1) , b = :%qpar(2) , c = :%qpar(3) WHERE id = :%qpar(4) and d like "
              L":%qpar(5)");
    EXPECT_EQ(outcome.stmtType, STMT_TYPE::Other);
    EXPECT_EQ(outcome.markerCount, 5U);
    EXPECT_FALSE(outcome.namedParameters);
    EXPECT_EQ(Records(outcome), L"<5> <It's> null ? <1.5>");
    EXPECT_EQ(outcome.paramInfo,
              "\3\4\5"
              "\3\4\x63\3\4\x0a"
              "\3\4\x63\3\4\1"
              "\3\4\x63\2\4"
              "\3\4\x3f\2\4"
              "\3\4\x63\3\4\x0b");
}

TEST(Preparser, ClassifiesStatementsThatHaveNoMarkers) {
    using enum STMT_TYPE;
    const struct {
        const wchar_t* text;
        STMT_TYPE type;
        const wchar_t* sent = text;
    } cases[] = {
        {L"", Other},
        {L";", Other},
        {L" commit; \t", Other, L" commit \t"},
        {L"/* a */ /* b */", Other},
        {L"/* a */ /* b */ commit", Other, L"/* a *//* b */COMMIT"},
        {L"/* a */ create table t -- b\n(c int default 5)", Verbatim},
        {L"DROP TABLE t;;", Definition, L"DROP TABLE t;"},
        {L"use sales", Use},
        {L"select a;\n", Select, L"SELECT a ;"},
        {L"(select a)", Select, L"( SELECT a )"},
        {L"set option blob_support=0", BlobSupportOff, L"set option blob_support = 0 "},
        {L"SET OPTION BLOB_SUPPORT = 1;", BlobSupportOn, L"SET OPTION BLOB_SUPPORT = 1 "},
        {L"SET OPTION SYNCHRONOUS_COMMIT = 0", SynchronousCommitOff, L"SET OPTION SYNCHRONOUS_COMMIT = 0 "},
        {L"SET OPTION SYNCHRONOUS_COMMIT = 1", SynchronousCommitOn, L"SET OPTION SYNCHRONOUS_COMMIT = 1 "},
        {L"SET OPTION BLOB_SUPPORT = 10", Verbatim, L"SET OPTION BLOB_SUPPORT = 10 "},
        {L"SET a = N'x'", Verbatim, L"SET a = N'x' "},
    };
    for (const auto& [text, type, sent] : cases) {
        SCOPED_TRACE(PrintToString(text));
        const Outcome outcome = Preparsing(text);
        EXPECT_EQ(outcome.stmtType, type);
        EXPECT_EQ(outcome.sqlText, sent);
        EXPECT_EQ(outcome.paramInfo, kNoMarkers);
        EXPECT_EQ(outcome.markerCount, 0U);
    }
}

// The main statement follows any opening parentheses and the common table expressions, outside theirs.
TEST(Preparser, TellsAQueryInParenthesesOrAfterCommonTableExpressions) {
    using enum STMT_TYPE;
    const std::pair<const wchar_t*, STMT_TYPE> cases[] = {
        {L"WITH x(a) AS (SELECT 1) SELECT a FROM x", Select},
        {L"with x as (select (1)), y (b) as (select 2) /* c */ select * from x, y", Select},
        {L"WITH RECURSIVE x AS NOT MATERIALIZED (SELECT 1 UNION SELECT 2) SELECT * FROM x", Select},
        {L"WITH x AS (SELECT 1) INSERT INTO t SELECT * FROM x", Other},
        {L"WITH x AS (SELECT 1) UPDATE t SET a = (SELECT a FROM x)", Other},
        {L"WITH x AS (SELECT 1) DELETE FROM t", Other},
        {L"WITH x AS (SELECT 1)", Other},
        {L"WITH SELECT", Other},
        {L"((SELECT n FROM t))", Select},
        {L"( /* a */ (select 1) union (select @b))", Select},
        {L"(WITH a AS (SELECT 1) SELECT * FROM a)", Select},
        {L"WITH a AS (SELECT 1) (SELECT * FROM a)", Select},
        {L"(WITH a AS (SELECT 1) ((SELECT * FROM a)))", Select},
        {L"(VALUES (1))", Other},
        {L"((1), 2)", Other},
        {L"WITH a AS (SELECT 1) (DELETE FROM t)", Other},
    };
    for (const auto& [text, type] : cases) {
        EXPECT_EQ(Preparsing(text).stmtType, type) << PrintToString(text);
        EXPECT_EQ(preparseStmtType(text), type == Select ? Select : Verbatim) << PrintToString(text);
    }
}

TEST(Preparser, KeepsTheLiteralsThatShapeAQuery) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"/* hint */ SELECT 1 /* more */ -- gone", L"/* hint */SELECT $ /* more */"},
        {L"select name, char(1), %sqlupper x, mın, \"from\"",
         L"SELECT name , CHAR ( 1 ) , %SQLUPPER x , mın , \"from\""},
        // Signs
        {L"SELECT a = -5, a - 5, a -5, (-5 + 1), a = - 5",
         L"SELECT a = $ , a - $ , a - $ , ( - $ + $ ) , a = - $"},
        // Sort positions
        {L"SELECT TOP 5 * FROM t ORDER BY 2, f(3)", L"SELECT TOP $ * FROM t ORDER BY 2 , f ( 3 )"},
        {L"SELECT (SELECT a ORDER BY 1) + 2", L"SELECT ( SELECT a ORDER BY 1 ) + $"},
        {L"SELECT a ORDER BY 1 UNION SELECT 2", L"SELECT a ORDER BY 1 UNION SELECT $"},
        {L"SELECT a ORDER /**/ BY 1", L"SELECT a ORDER /**/ BY 1"},
        {L"SELECT n, COUNT(*) FROM t GROUP BY 1, ROLLUP(2) HAVING COUNT(*) > 3 ORDER BY 2",
         L"SELECT n , COUNT ( * ) FROM t GROUP BY 1 , ROLLUP ( 2 ) HAVING COUNT ( * ) > $ ORDER BY 2"},
        {L"SELECT (SELECT a GROUP BY 1) + 2 FROM t GROUP BY 3 UNION SELECT 4",
         L"SELECT ( SELECT a GROUP BY 1 ) + $ FROM t GROUP BY 3 UNION SELECT $"},
        // Scales and lengths
        {L"SELECT ROUND(f(1, 2), 3), 4 FROM t WHERE ROUND(a, 5)",
         L"SELECT ROUND ( f ( $ , $ ) , 3 ) , $ FROM t WHERE ROUND ( a , $ )"},
        {L"UPDATE t SET a = TRUNCATE(x, 2)", L"UPDATE t SET a = TRUNCATE ( x , $ )"},
        {L"SELECT CAST(1 AS DECIMAL(10, 2)), 3", L"SELECT CAST ( $ AS DECIMAL ( 10 , 2 ) ) , $"},
        {L"SELECT DATEPART('yy', '2020'), {d '2020-01-02'}", L"SELECT DATEPART ( 'yy' , $ ) , {d $ }"},
        {L"SELECT JSON_OBJECT('a', f(1), 2), 3", L"SELECT JSON_OBJECT ( 'a' , f ( 1 ) , 2 ) , $"},
        {L"SELECT f(ROWS g(1) 2), 3", L"SELECT f ( ROWS g ( 1 ) 2 ) , $"},
        {L"SELECT %SQLUPPER('a', 10), 3", L"SELECT %SQLUPPER ( $ , 10 ) , $"},
        {L"SELECT %STRING(a, f(1) || 2), %STRING(a, b), 3",
         L"SELECT %STRING ( a , f ( 1 ) || $ ) , %STRING ( a , b ) , $"},
        {L"SELECT %STRING((SELECT 1 ORDER BY 2)), 3", L"SELECT %STRING ( ( SELECT $ ORDER BY 2 ) ) , $"},
        // NULL
        {L"SELECT NULL", L"SELECT NULL"},
        {L"UPDATE t SET a = NULL WHERE b IS NULL OR c IS NOT /**/ NULL",
         L"UPDATE t SET a = $ WHERE b IS NULL OR c IS NOT /**/ NULL"},
        // Conditions on constants
        {L"SELECT 1 IS NULL, 2 IS NOT 3, 4 IS a, 5 IS", L"SELECT 1 IS NULL , 2 IS NOT 3 , $ IS a , $ IS"},
        {L"SELECT a IN (1, 2), 3 NOT IN (4, 5), 6 IN (7, a)",
         L"SELECT a IN ( $ , $ ) , 3 NOT IN ( 4 , 5 ) , $ IN ( $ , a )"},
        {L"SELECT TOP (1) f(2) WHERE (-3) = 4", L"SELECT TOP ( 1 ) f ( $ ) WHERE ( - 3 ) = $"},
        {L"SELECT a, ((1)), (2) >= 3, (4) + 5", L"SELECT a , ( ( 1 ) ) , ( 2 ) >= 3 , ( 4 ) + $"},
        // Glued to a letter, a literal is part of a word
        {L"SELECT 0x1F FROM t", L"SELECT 0x1F FROM t"},
        {L"SELECT X'1F', n'abc', 'a'b, 1END, x'0A'y'0B', a = -0x1F",
         L"SELECT X'1F' , n'abc' , 'a'b , 1END , x'0A'y'0B' , a = - 0x1F"},
        {L"SELECT N 'abc', 1 END, a='b'", L"SELECT N $ , $ END , a = $"},
    };
    for (const auto& [text, sent] : cases) EXPECT_EQ(Abridged(Preparsing(text).sqlText), sent);
}

TEST(Preparser, GivesEachLiteralItsFormat) {
    const auto quoted = [](std::size_t length) { return L"'" + std::wstring(length - 2, L'e') + L"'"; };
    const std::pair<std::wstring, int> cases[] = {
        {Repeated(L"9", 20), 10},
        {L"-" + Repeated(L"9", 20), 10},
        {Repeated(L"9", 21), 1},
        {L"1e3", 11},
        {L".5", 11},
        {quoted(31), 1},
        {quoted(32), 2},
        {quoted(127), 2},
        {quoted(128), 3},
        {quoted(511), 3},
        {quoted(512), 4},
    };
    for (const auto& [literal, format] : cases)
        EXPECT_EQ(Preparsing(L"SELECT a = " + literal).paramInfo.back(), format) << PrintToString(literal);
}

TEST(Preparser, UnquotesStrings) {
    EXPECT_EQ(Records(Preparsing(LR"(SELECT '', '''', 'a""b', "c""d''")", "", false)),
              LR"(<> <'> <a""b> <c"d''>)");
}

TEST(Preparser, LinesUpRecordsWithMarkers) {
    const struct {
        const wchar_t* text;
        const char* bindings;
        const wchar_t* records;
    } cases[] = {
        {L"SELECT 1, ?, 2, ?, 3", "", L"<1> ? <2> ? <3>"},
        {L"SELECT 1, ?, 2, ?, 3", "b", L"<1> #1 <2> ? <3>"},
        {L"SELECT 1, ?, 2, ?, 3", "-b", L"<1> ? <2> #2 <3>"},
        {L"SELECT 1, ?, 2, ?, 3", "bb-b", L"<1> #1 <2> #2 <3> ? #4"},
        {L"? + 1", "b", L"#1 <1>"},
        {L"SELECT CHAR(?), 1, DATEPART(?, 2), JSON_X(?), 3, f(ROWS ?), 4", "bbbb",
         L"#1 <1> #2 <2> #3 <3> #4 <4>"},
        {L"SELECT %STRING(?, ?, 9), 1, (SELECT a ORDER BY ?), 2", "bbb", L"#1 #2 <1> #3 <2>"},
    };
    for (const auto& [text, bindings, records] : cases)
        EXPECT_EQ(Records(Preparsing(text, bindings)), records) << PrintToString(text);
}

TEST(Preparser, MarkersCanBeFoundByOrdinalBesideANamedVariable) {
    const Outcome outcome = Preparsing(L"SELECT 1, @@version, ?");
    EXPECT_TRUE(outcome.namedParameters);
    EXPECT_THAT(outcome.parameters, testing::ElementsAre(testing::Field(&Parameter::paramOrdinal, 0),
                                                         testing::Field(&Parameter::paramOrdinal, 1)));
}

TEST(Preparser, LosesNoBindingInAnyText) {
    const std::wstring starts[] = {L"", L"SELECT ", L"{call p(", L"{?=call ", L"EXEC p @a=", L"EXEC @r="};
    const std::wstring pieces[] = {L"(",     L")",     L",",         L"?",        L"1",         L"'a'",
                                   L"'",     L"-",     L"=",         L"@",        L"{d ",       L"}",
                                   L".",     L";",     L" ",         L"/**/",     L"/*",        L"a ",
                                   L"NULL ", L"IS ",   L"NOT ",      L"IN ",      L"ORDER BY ", L"ROUND",
                                   L"CHAR",  L"ROWS ", L"JSON_X",    L"DATEPART", L"%STRING",   L"DEFAULT ",
                                   L"OUT ",  L"\0"s,   L"\xffffffff"};
    std::mt19937 random(1);
    for (int round = 0; round < 50'000; ++round) {
        std::wstring text = starts[random() % std::size(starts)];
        for (auto count = random() % 12; count > 0; --count) text += pieces[random() % std::size(pieces)];

        const Outcome outcome = Preparsing(text, "bb");
        std::vector<SQLLEN> bound;
        for (const Parameter& record : outcome.parameters)
            if (record.Has(kBound)) bound.push_back(record.bufferLength);
        ASSERT_THAT(bound, testing::ElementsAre(1, 2)) << PrintToString(text);
        ASSERT_GE(outcome.parameters.size(), outcome.markerCount) << PrintToString(text);
    }
}

// Quadratic work would take minutes for any of these, and recursion the whole stack.
TEST(Preparser, TakesLongTextsInItsStride) {
    constexpr std::size_t kTimes = 100'000;
    const struct {
        const wchar_t* start;
        const wchar_t* piece;
        std::size_t markers;
    } cases[] = {
        {L"SELECT ", L"a = -1, ", kTimes},   {L"SELECT ", L"1 IN (", kTimes},
        {L"SELECT ", L"CHAR(", 0},           {L"", L"/**/", 0},
        {L"call p(", L"1, ?, ", 2 * kTimes}, {L"EXEC p ", L"@a = 1, ", kTimes},
    };
    for (const auto& [start, piece, markers] : cases)
        EXPECT_EQ(Preparsing(start + Repeated(piece, kTimes), "bb").markerCount, markers)
            << PrintToString(piece);

    EXPECT_THAT(Preparsing(L"SELECT " + Repeated(L"?", kTimes)).paramInfo,
                testing::StartsWith("\5\4\xa0\x86\1"));
}

TEST(Preparser, ClassifiesDialectTextByItsFirstLetters) {
    using enum STMT_TYPE;
    const std::pair<const wchar_t*, STMT_TYPE> cases[] = {
        {L"select*", Select},
        {L"Update t", Other},
        {L"INSERT", Other},
        {L"call p", Call},
        {L"execute p", Call},
        {L"? = CALL p", Verbatim},
        {L"DELETE", Verbatim},
        {L"SEL", Verbatim},
        {L"", CallWithReturnValue},
        // The first word counts, past the blanks and comments before it.
        {L" \n\tselect 1", Select},
        {L"/* a */ /* b */SELECT 1", Select},
        {L"-- a\nSelect 1", Select},
        {L"\n call p", Call},
        {L"/* select */ update t", Other},
        {L" /* a */ with x as (select 1) select * from x", Select},
        {L" \n -- a", Verbatim},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(preparseStmtType(text), type) << PrintToString(text);
}

}  // namespace
}  // namespace Vantorell
