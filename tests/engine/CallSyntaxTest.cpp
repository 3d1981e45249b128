#include <gtest/gtest.h>

#include <span>

#include "PreparserFixture.h"

namespace Vantorell {
namespace {

using enum STMT_TYPE;
using testing::PrintToString;

struct CallCase {
    const wchar_t* text;
    const wchar_t* name;
    const wchar_t* records;
    STMT_TYPE type = Call;
};

void ExpectCalls(std::span<const CallCase> cases, bool named) {
    for (const auto& [text, name, records, type] : cases) {
        SCOPED_TRACE(PrintToString(text));
        const Outcome outcome = Preparsing(text);
        EXPECT_EQ(outcome.stmtType, type);
        EXPECT_EQ(outcome.sqlText, name);
        EXPECT_EQ(Records(outcome), records);
        EXPECT_EQ(outcome.markerCount, outcome.parameters.size());
        EXPECT_EQ(outcome.paramInfo, "\2\4");
        EXPECT_EQ(outcome.namedParameters, named);
    }
}

TEST(CallSyntax, ReadsTheOdbcForm) {
    const CallCase cases[] = {
        {L"{? = call s.p(?, 5, NULL, DEFAULT)}", L"s.p", L"? ? <5> null default", CallWithReturnValue},
        {L"CALL p", L"p", L""},
        {L"execute p -5, +6, 'a''b', word, {d '2020-01-02'}", L"p", L"<-5> <+6> <a'b> <word> <2020-01-02>"},
        {L"call p(1,,3)", L"p", L"<1> default <3>"},
        {L"call p(1,)", L"p", L"<1> default"},
        {L"call p()", L"p", L"default"},
        {L"call p(DEFAULT, )", L"p", L"default"},
        {L"call p(DEFAULT,,3)", L"p", L"default default <3>"},
        {L"call p(DEFAULT, -5)", L"p", L"default <-5>"},
        {L"call p(DEFAULT ?)", L"p", L"default ?"},
        {L"call c.s.Number(1)", L"c.s.Number", L"<1>"},
        {L"{call p(N'a''b', n'', N'd'e, Ni'h')}", L"p", L"<a'b> <> <N'd'e> <Ni'h'>"},
        {L"{call p(0x'1F', 0y1F)}", L"p", L"<0x'1F'> <0y1F>"},
        {L"/* a */ call /* b */ p(1, /* c */, 3)", L"p", L"<1> default <3>"},
    };
    ExpectCalls(cases, false);
}

TEST(CallSyntax, ReadsTheNamedForm) {
    const CallCase cases[] = {
        {L"EXEC @rc = dbo.p @a = 1, @b = ? OUTPUT WITH RECOMPILE", L"dbo.p",
         L"_vnt_sp_ret_val=?/4 a=<1> b=?/2", CallWithReturnValue},
        {L"EXEC @rc = a..b;1", L"a..b", L"_vnt_sp_ret_val=?/4", CallWithReturnValue},
        {L"exec p;2 'x', -5, @a = +6, @b = null", L"p", L"<x> <-5> a=<+6> b=null"},
        {L"{call p(@a = {d '2020-01-02'}, @b = {t '03:04:05'})}", L"p", L"a=<2020-01-02> b=<03:04:05>"},
        {L"EXEC p @a = 1 OUT DEFAULT, @b = DEFAULT, @c = 'DEFAULT'", L"p",
         L"a=default/2 b=default c=<DEFAULT>"},
        {L"EXEC p OUTPUT DEFAULT @a = 1", L"p", L"a=<1>"},
        {L"EXEC p DEFAULT, 2, @c = 3", L"p", L"default <2> c=<3>"},
        {L"EXEC p @a = 1 /* one */, @b = 2;\n", L"p", L"a=<1> b=<2>"},
        {L"EXEC p @a = N'x', @b = n'it''s'", L"p", L"a=<x> b=<it's>"},
        {L"{USE sales @", L"sales", L"", Use},
    };
    ExpectCalls(cases, true);
}

TEST(CallSyntax, LeavesWhatItCannotReadToTheServer) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"{call", L""},           {L"? call p", L"?"},
        {L"call p(-?)", L"?"},     {L"call p(? + 2)", L"? <2>"},
        {L"call p(f(1))", L"<1>"}, {L"EXEC p @a = 'x' || 'y'", L"<x> <y>"},
        {L"EXEC @rc", L""},        {L"EXEC @rc =", L""},
        {L"EXEC p ?, @a", L"?"},   {L"EXEC p @a = 1, @b =", L"<1>"},
        {L"EXEC p @", L""},        {L"EXEC p @a = @b", L""},
        {L"EXEC p @a = -?", L"?"},
    };
    for (const auto& [text, records] : cases) {
        const Outcome outcome = Preparsing(text);
        EXPECT_EQ(outcome.stmtType, Other) << PrintToString(text);
        EXPECT_EQ(Records(outcome), records) << PrintToString(text);
    }
}

// An argument travels as text, which would carry the literal's spelling and not its bytes.
TEST(CallSyntax, RefusesAHexadecimalArgument) {
    const std::wstring untouched = Records(Preparsing(L"", "bb"));
    for (const wchar_t* text : {L"{call p(0x1F)}", L"call p(1, 0X)", L"{? = call p(-0xab)}", L"call p(x'1F')",
                                L"call p(X'')", L"EXEC p @a = X'1F'", L"EXEC p @a = 1, @b = 0x1F OUTPUT"}) {
        SCOPED_TRACE(PrintToString(text));
        const Outcome outcome = Preparsing(text, "bb");
        EXPECT_TRUE(outcome.refused);
        EXPECT_EQ(Records(outcome), untouched);
    }
    EXPECT_FALSE(Preparsing(L"SELECT 0x1F, X'1F' FROM t").refused);
}

TEST(CallSyntax, TakesOverEarlierBindings) {
    const wchar_t* named = L"EXEC p @a = 1, @b = ?, @c = ? OUT";
    const struct {
        const wchar_t* text;
        const char* bindings;
        const wchar_t* records;
        std::size_t markers;
    } cases[] = {
        {L"{? = call p(1, ?, , ?)}", "bb", L"#1 <1> #2 default ?", 5},
        {L"{call p(?, 1)}", "bb", L"#1 <1> #2", 2},
        {L"EXEC @rc = p @a = ?", "bb", L"_vnt_sp_ret_val=#1/4 a=#2", 2},
        {named, "-bb", L"a=<1> b=#2 c=#3/2", 3},
        {named, "--b", L"a=<1> b=? c=#3/2", 3},
        {named, "bb", L"a=<1> b=#1 c=#2/2", 3},
        {named, "bbb", L"a=<1> b=#1 c=#2/2 #3", 3},
    };
    for (const auto& [text, bindings, records, markers] : cases) {
        const Outcome outcome = Preparsing(text, bindings);
        EXPECT_EQ(Records(outcome), records);
        EXPECT_EQ(outcome.markerCount, markers);
        if (!outcome.namedParameters) continue;
        int ordinal = 0;
        for (const Parameter& record : outcome.parameters) EXPECT_EQ(record.paramOrdinal, ++ordinal);
    }
}

}  // namespace
}  // namespace Vantorell
