// Procedure calls and statements in another dialect: what is sent, and what becomes of the answers.
#include <functional>

#include "odbc/vexaodbc.h"
#include "support/Odbc.h"
#include "support/Process.h"

namespace {

using namespace support;
using namespace support::status;

// What the server says of a procedure.
enum CallKind { kPlain = 0, kRows = 1, kReturns = 2, kSeveral = -1, kSeveralAndReturns = -2 };
// What it says of each of several results, unless that is a row count.
enum ResultKind { kResultSet = -1, kNoFurtherResult = -2 };

// The name and the direction go into the last member as they appear in the server's answer. The
// tests vary the name, type and direction; the other numbers stay the same.
ParameterInfo Formal(const char* name, int type = SQL_INTEGER, int direction = SQL_PARAM_INPUT) {
    return {type, 50, 0, 1, List(name, direction)};
}

const ParameterInfo kReturnValue = Formal("_vnt_sp_ret_val", SQL_INTEGER, SQL_RETURN_VALUE);
// One set of parameters with no argument in it. A list of arguments begins with the number of sets
// and then the number of arguments in a set.
const std::string kNoArguments = List(1, 0);
const std::string kOneColumn = ColumnBlock({{"a"}});

// A direct call with a forward-only cursor and no limits.
std::string DirectCall(const char* name, const std::string& arguments) {
    // After the name come the cursor type, the query timeout and the row limit, all zero here.
    // With a timeout of 30 and a limit of 99 the same places hold 0, 30, 99.
    return List(name, 0, 0, 0) + arguments;
}

class Calls : public PeerTest<wchar_t> {
protected:
    void Open(const LogonOptions& options = {}, const std::string& keys = {}) {
        Connect(options, keys);
        // Numbers are closed when statements end or are prepared again. The tests of this file do
        // not check that, so CU is accepted at any time.
        peer.Always("CU");
    }

    static void Bind(Statement& statement, int number, int direction, SQLINTEGER* value,
                     SQLLEN* indicator = nullptr) {
        statement.Must(SQLBindParameter(statement, number, direction, SQL_C_SLONG, SQL_INTEGER, 0, 0, value,
                                        0, indicator));
    }

    // The size of the array goes along as the buffer length. An output into a char[4] is therefore
    // cut to three characters and the terminating zero.
    template <size_t kSize>
    static void Bind(Statement& statement, int number, int direction, char (&text)[kSize],
                     SQLLEN* indicator = nullptr) {
        statement.Must(SQLBindParameter(statement, number, direction, SQL_C_CHAR, SQL_VARCHAR, 50, 0, text,
                                        kSize, indicator));
    }

    // The rows that remain, without closing the cursor.
    static Rows Remaining(Statement& statement) {
        // A row is added in the loop's last clause, after Must has passed its fetch. The cursor is
        // left open because closing it would drop the results that follow.
        Rows rows;
        for (SQLRETURN code; (code = statement.Fetch()) != SQL_NO_DATA; rows.push_back(statement.GetRow()))
            statement.Must(code);
        return rows;
    }

    static int ColumnCount(Statement& statement) {
        SQLSMALLINT count = 0;
        statement.Must(SQLNumResultCols(statement, &count));
        return count;
    }

private:
    // The one client that may use an old server. The driver reads the name once, at the first logon.
    ScopedVariable client_{"VEXAODBCEXENAME", "CPlexor.exe"};
};

TEST_F(Calls, EveryKindOfArgumentTravelsAsAParameter) {
    Open();
    Statement statement(connection);
    SQLINTEGER returned = 0, in = 7, inOut = 8, out = 0;
    SQLLEN returnedLength = 0, useDefault = SQL_DEFAULT_PARAM;
    Bind(statement, 1, SQL_PARAM_OUTPUT, &returned, &returnedLength);
    Bind(statement, 2, SQL_PARAM_INPUT, &in);
    Bind(statement, 3, SQL_PARAM_INPUT_OUTPUT, &inOut);
    Bind(statement, 4, SQL_PARAM_OUTPUT, &out);
    Bind(statement, 5, SQL_PARAM_INPUT, &in, &useDefault);
    statement.Must(statement.Set(SQL_ATTR_QUERY_TIMEOUT, 30));
    statement.Must(statement.Set(SQL_ATTR_MAX_ROWS, 99));

    // The description has ten entries: the return value and the nine arguments of the call.
    std::vector<ParameterInfo> formals(10, Formal("x"));
    formals.front() = kReturnValue;
    const std::string arguments =
        List(1, 9, 7, "-5", "it's", Null, Undefined, Undefined, 8, Undefined, Undefined);
    // One item for each of the ten entries. The seventh and eighth arguments are the markers of
    // inOut and out, so a base of 10 gives returned 10, inOut 11 and out 12. The zeros for the
    // other arguments are ignored, and in keeps its 7.
    const auto outputs = [](int base) { return List(base, 0, 0, 0, 0, 0, 0, base + 1, base + 2, 0); };
    const char* call = "{? = call s.p(?, -5, 'it''s', NULL, , DEFAULT, ?, ?, ?)}";
    peer.Expect("DS")
        .MessageId(3)
        .StatementId(1)
        .Body(List("s.p", 0, 30, 99) + arguments)
        .Reply(kOk, List(kReturns) + CallParameterBlock(formals) + outputs(10) + List(3));
    statement.Must(statement.Execute(call));
    EXPECT_EQ(std::tuple(returned, returnedLength, in, inOut, out), std::tuple(10, 4, 7, 11, 12));
    EXPECT_EQ(statement.RowCount(), 3);
    EXPECT_EQ(SQLMoreResults(statement), SQL_NO_DATA);

    // The second time the server has the call prepared.
    inOut = 8;
    peer.Expect("SU")
        .MessageId(4)
        .StatementId(1)
        .Body(List(0, 0, 99) + arguments)
        .Reply(kOk, outputs(20) + List(1));
    statement.Must(statement.Execute(call));
    EXPECT_EQ(std::tuple(returned, inOut, out), std::tuple(20, 21, 22));
}

// A literal argument is its value. A hexadecimal one would go as text, and so it does not go at all.
TEST_F(Calls, ALiteralArgumentTravelsAsItsValue) {
    Open();
    Statement statement(connection);
    peer.Expect("DS")
        .Body(DirectCall("p", List(1, 2, "it's", "a")))
        .Reply(kOk, List(kPlain) + CallParameterBlock({Formal("a"), Formal("b")}) + List(0, 0, 1));
    statement.Must(statement.Execute("{call p(N'it''s', 'a')}"));

    // The literal is refused as the only argument, after a valid one and as a named one. No
    // request is expected from the peer, so each call is turned down before anything is sent.
    for (const char* call : {"{call p(0x1F)}", "{call p(N'a', X'1F')}", "EXEC p @a = 0x1F"}) {
        EXPECT_EQ(statement.Execute(call), SQL_ERROR) << call;
        EXPECT_EQ(statement.State(), "HYC00");
        EXPECT_NE(statement.Message().find("hexadecimal literal"), std::string::npos);
        EXPECT_EQ(statement.Prepare(call), SQL_ERROR) << call;
        EXPECT_EQ(statement.State(), "HYC00");
        // The failed Prepare leaves nothing to execute, hence a sequence error and not the earlier
        // one.
        EXPECT_EQ(statement.Execute(), SQL_ERROR);
        EXPECT_EQ(statement.State(), "HY010");
    }
}

TEST_F(Calls, AnOldServerGetsTheArgumentCountWithEverySet) {
    // Both lists start with two sets of two arguments. For version 52 the count 2 stands again
    // before the second set, 6 and "x"; for version 53 it is given once.
    const std::pair<int, std::string> cases[] = {{52, List(2, 2, 5, "x", 2, 6, "x")},
                                                 {53, List(2, 2, 5, "x", 6, "x")}};
    for (const auto& [version, arguments] : cases) {
        Open({.protocolVersion = version});
        {
            // The inner block ends the statement before its connection is closed and the next
            // version logs on.
            Statement statement(connection);
            // The array holds one value per set, so the marker is 5 in the first set and 6 in the
            // second, while the literal 'x' is repeated in both.
            SQLINTEGER values[] = {5, 6};
            Bind(statement, 1, SQL_PARAM_INPUT, values);
            statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, 2));
            peer.Expect("DS")
                .Body(DirectCall("p", arguments))
                .Reply(kOk, List(kPlain) + CallParameterBlock({Formal("a"), Formal("b")}) + List(0, 0, 1, 1));
            statement.Must(statement.Execute("CALL p(?, 'x')"));
            EXPECT_EQ(statement.RowCount(), 2);
        }
        connection.Must(SQLDisconnect(connection));
    }
}

TEST_F(Calls, EmptyParenthesesAreNoArgumentOnceTheServerHasSaidSo) {
    Open();
    Statement statement(connection);
    SQLINTEGER returned = 0;
    SQLLEN length = 0;
    Bind(statement, 1, SQL_PARAM_OUTPUT, &returned, &length);
    // The parentheses could also stand for one argument left at its default. The driver asks for
    // the description first and sends an argument list only when it knows that there are no
    // formals.
    peer.Expect("SP").Body(List("p")).Reply(kOk, List(kPlain) + CallParameterBlock());
    peer.Expect("SU").Body(List(0, 0, 0) + kNoArguments).Reply(kOk, List(0));
    statement.Must(statement.Prepare("{? = call p()}"));
    statement.Must(statement.Execute());
    EXPECT_EQ(length, SQL_NULL_DATA) << "the procedure returns nothing";
}

// Whatever the set count: the sets that a call without arguments does not have did not fail.
TEST_F(Calls, ACallWithoutArgumentsGoesAsOneSet) {
    Open();
    Statement statement(connection);
    statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, 3));
    peer.Expect("SP").Reply(kOk, List(kPlain) + CallParameterBlock());
    // The statement asks for three sets, but the body says one set with no arguments. The single
    // count in the answer is then complete, and no set is left to be reported as failed.
    peer.Expect("SU").Body(List(0, 0, 0) + kNoArguments).Reply(kOk, List(0));
    statement.Must(statement.Prepare("{call p}"));
    EXPECT_EQ(statement.Execute(), SQL_SUCCESS);
    EXPECT_EQ(statement.RecordRows(), std::vector<SQLLEN>{});
}

TEST_F(Calls, AReturnValueThatIsNotAskedForShiftsNeitherTypesNorOutputs) {
    Open();
    Statement statement(connection);
    char text[20] = "2024-01-05";
    Bind(statement, 1, SQL_PARAM_INPUT_OUTPUT, text);
    peer.Expect("SP").Reply(
        kOk, List(kReturns) +
                 CallParameterBlock({Formal("", kServerDate, SQL_RETURN_VALUE), Formal("a", SQL_VARCHAR)}));
    // The text must go out by the type of argument a and not as a date, the type of the return
    // value. In the answer the first item belongs to that return value and is passed over,
    // "changed" goes to the marker, and 0 is the row count.
    peer.Expect("SU").Body(List(0, 0, 0, 1, 1, "2024-01-05")).Reply(kOk, List(66844, "changed", 0));
    statement.Must(statement.Prepare("{call f(?)}"));
    statement.Must(statement.Execute());
    EXPECT_STREQ(text, "changed");
}

TEST_F(Calls, NamedArgumentsGoInTheOrderOfTheProcedure) {
    Open();
    Statement statement(connection);
    SQLINTEGER returned = 0, c = 3;
    Bind(statement, 1, SQL_PARAM_OUTPUT, &returned);
    Bind(statement, 2, SQL_PARAM_INPUT_OUTPUT, &c);
    // Even a direct Execute asks for the description first, because the names can be put in order
    // only when the formals are known.
    peer.Expect("SP")
        .Body(List("dbo.p"))
        .Reply(kOk,
               List(kReturns) + CallParameterBlock({kReturnValue, Formal("a"), Formal("b"), Formal("c")}));
    // The formals are a, b and c. So "1" comes first, b is not given and goes as Undefined, and
    // the marker's 3 comes last. The answer lists the return value 42, then a, b and c, so marker
    // 2 takes the fourth item, 30.
    peer.Expect("SU").Body(List(0, 0, 0, 1, 3, "1", Undefined, 3)).Reply(kOk, List(42, Null, Null, 30, 0));
    statement.Must(statement.Execute("EXEC @rc = dbo.p @c = ? OUTPUT, @a = 1 WITH RECOMPILE"));
    EXPECT_EQ(std::tuple(returned, c), std::tuple(42, 30));

    peer.Expect("SP").Reply(kOk, List(kPlain) + CallParameterBlock({Formal("a")}));
    // The formal is called a. The name @A does not match it, since case counts, and the call is
    // refused while it is being prepared.
    EXPECT_EQ(statement.Prepare("EXEC q @A = 1"), SQL_ERROR);
    EXPECT_EQ(statement.Native(), 7001);
}

TEST_F(Calls, NamedArgumentsKeepTheirNumbersAfterAFailure) {
    Open();
    Statement statement(connection);
    peer.Expect("SP").Reply(kOk, List(kPlain) + CallParameterBlock({Formal("a"), Formal("b"), Formal("c")}));
    statement.Must(statement.Prepare("EXEC p @c = ?, @a = ?"));
    SQLSMALLINT markers = 0;
    statement.Must(SQLNumParams(statement, &markers));
    // The call has two markers, although the procedure has three formals.
    EXPECT_EQ(markers, 2);

    SQLINTEGER a = 1, c = 3, other = 9;
    // The first round fails and the second succeeds, with the same body expected in both. Marker 1
    // has to stay with c, the third argument, and marker 2 with a, the first, whatever the
    // outcome.
    for (const int outcome : {kServerError, kOk}) {
        statement.Must(SQLFreeStmt(statement, SQL_RESET_PARAMS));
        Bind(statement, 1, SQL_PARAM_INPUT, &c);
        Bind(statement, 2, SQL_PARAM_INPUT, &a);
        peer.Expect("SU")
            .Body(List(0, 0, 0, 1, 3, 1, Undefined, 3))
            .Reply(outcome, outcome == kOk ? List(0, 0, 0, 1) : "");
        EXPECT_EQ(statement.Execute(), outcome == kOk ? SQL_SUCCESS : SQL_ERROR);
    }

    // A binding that this call has no use for is there for the next text.
    Bind(statement, 3, SQL_PARAM_INPUT, &other);
    // This call has no names, so the values go in the order of their markers: c's 3, a's 1 and
    // then 9 from the third binding.
    peer.Expect("DS").Body(DirectCall("q", List(1, 3, 3, 1, 9))).Reply(kServerError);
    EXPECT_EQ(statement.Execute("CALL q(?, ?, ?)"), SQL_ERROR);
}

TEST_F(Calls, ALaterOutputDoesNotHideWhatHappenedToAnEarlierOne) {
    // The cases are a clean row, a text cut to fit, a fraction lost in an integer, a number beyond
    // 32 bits, and a cut text together with such a number. In the last one the error outranks the
    // warning.
    const struct {
        std::string outputs;
        SQLRETURN code;
        SQLINTEGER native;
    } cases[] = {
        {List("abc", 1, 2), SQL_SUCCESS, 0},
        {List("abcdefgh", 1, 2), SQL_SUCCESS_WITH_INFO, 1004},
        {List("abc", Decimal(15, -1), 2), SQL_SUCCESS_WITH_INFO, 1007},
        {List("abc", 1LL << 40, 2), SQL_ERROR, 460},
        {List("abcdefgh", 1LL << 40, 2), SQL_ERROR, 460},
    };
    Open();
    Statement statement(connection);
    peer.Expect("SP").Reply(
        kOk,
        List(kRows) + kOneColumn + CallParameterBlock({Formal("a", SQL_VARCHAR), Formal("b"), Formal("c")}));
    statement.Must(statement.Prepare("{call p(?, ?, ?)}"));
    for (const auto& [outputs, code, native] : cases) {
        SCOPED_TRACE(ToHex(outputs));
        char text[4] = {};
        SQLINTEGER second = 0, third = 0;
        Bind(statement, 1, SQL_PARAM_OUTPUT, text);
        Bind(statement, 2, SQL_PARAM_OUTPUT, &second);
        Bind(statement, 3, SQL_PARAM_OUTPUT, &third);
        peer.Expect("SQ").Reply(kOk, outputs).Reply(kNoMoreData, List("row"));
        EXPECT_EQ(statement.Execute(), code);
        EXPECT_EQ(statement.Native(), native);
        EXPECT_STREQ(text, "abc");
        // The third output is stored even when the second fails. Its own success must not replace
        // the code or the message of the earlier one.
        EXPECT_EQ(third, 2);
        // A failed execution leaves no cursor to fetch from, although the peer has sent the row.
        if (code == SQL_ERROR) continue;
        EXPECT_EQ(statement.FetchAll(), Rows{{"row"}});
    }

    // The rows of the failed executions are off the wire.
    peer.Expect("DS").Reply(kOk, List(kPlain) + CallParameterBlock() + List(0));
    Statement other(connection);
    other.Must(other.Execute("CALL q"));
}

TEST_F(Calls, AReturnValueMustBeBoundForOutput) {
    Open();
    Statement statement(connection);
    SQLINTEGER value = 0;
    Bind(statement, 1, SQL_PARAM_INPUT, &value);
    // The request does go out. The binding is refused once the description shows a return value
    // that the marker, bound for input, cannot take.
    peer.Expect("DS").Reply(kOk, List(kReturns) + CallParameterBlock({kReturnValue}) + List(5, 0));
    EXPECT_EQ(statement.Execute("{? = call p}"), SQL_ERROR);
    EXPECT_EQ(statement.Native(), 7001);
}

TEST_F(Calls, RowsFollowInAReplyOfTheirOwn) {
    Open();
    Statement statement(connection);
    peer.Expect("DS")
        .Body(DirectCall("p", List(1, 1, "1")))
        .Reply(kOk, List(kRows) + kOneColumn + CallParameterBlock({Formal("a")}) + List(Undefined))
        .Reply(kOk, List("one"));
    peer.Expect("SF").MessageId(4).StatementId(1).Body("").Reply(kOk, List("two"));
    peer.Expect("SF").MessageId(5).Reply(kNoMoreData, List("three"));
    EXPECT_EQ(statement.Query("CALL p(1)"), (Rows{{"one"}, {"two"}, {"three"}}));

    // With this status no second reply comes, and the argument's item is no row.
    peer.Expect("SQ").StatementId(1).Body(List(0, 0, 0, 1, 1, "2")).Reply(kNoMoreData, List(Undefined));
    EXPECT_EQ(statement.Query("CALL p(2)"), Rows{});
}

TEST_F(Calls, SeveralResultsComeOneAfterTheOther) {
    Open();
    Statement statement(connection);
    SQLINTEGER returned = 0;
    Bind(statement, 1, SQL_PARAM_OUTPUT, &returned);
    // For a procedure with several results DS brings the description and nothing else. The return
    // value and the first result come with MS.
    peer.Expect("DS").MessageId(3).Reply(kOk, List(kSeveralAndReturns) + CallParameterBlock({kReturnValue}));
    peer.Expect("MS")
        .MessageId(4)
        .StatementId(1)
        .Body(List(0, 0) + kNoArguments)
        .Reply(kOk, List(9, kResultSet) + kOneColumn + List("one"));
    peer.Expect("MD").Body("").Reply(kNoMoreData, List("two"));
    statement.Must(statement.Execute("{? = call p}"));
    EXPECT_EQ(returned, 9);
    EXPECT_EQ(Remaining(statement), (Rows{{"one"}, {"two"}}));

    // A positive item is a row count. This one does not fit into 16 bits, and the result that it
    // stands for has no columns.
    peer.Expect("MR").StatementId(1).Body(List(1)).Reply(kOk, List(70000));
    statement.Must(SQLMoreResults(statement));
    EXPECT_EQ(statement.RowCount(), 70000);
    EXPECT_EQ(ColumnCount(statement), 0);

    // This one is left while a block of it is on its way.
    peer.Expect("MR").Reply(kOk, List(kResultSet) + ColumnBlock({{"x"}, {"y"}}) + List(1));
    // The row is split between two answers: the value 1 came with MR and 2 comes here. Together
    // they make the one row that is fetched.
    peer.Expect("MD").Reply(kOk, List(2));
    peer.Expect("MD").Reply(kOk, List("never", "seen"));
    statement.Must(SQLMoreResults(statement));
    statement.Must(statement.Fetch());
    EXPECT_EQ(statement.GetRow(), (Row{"1", "2"}));

    // The block "never", "seen" is still unread when the next result is asked for. It has to be
    // discarded, or its values would be taken for the answer to this MR.
    peer.Expect("MR").Reply(kNoMoreData, List(kResultSet) + kOneColumn + List("last"));
    statement.Must(SQLMoreResults(statement));
    EXPECT_EQ(Remaining(statement), Rows{{"last"}});

    // Executed again, it begins with a count and has no columns.
    peer.Expect("MS").Reply(kOk, List(9, 2));
    statement.Must(statement.Execute());
    EXPECT_EQ(ColumnCount(statement), 0);

    // A negative number that is not one of the known kinds is an error. The sequence is not over
    // with it: the next call asks the server again.
    peer.Expect("MR").Reply(kOk, List(-3));
    EXPECT_EQ(SQLMoreResults(statement), SQL_ERROR);
    peer.Expect("MR").Reply(kNoMoreData, List(kNoFurtherResult));
    EXPECT_EQ(SQLMoreResults(statement), SQL_NO_DATA);
}

TEST_F(Calls, ACountOfNoRowsIsACount) {
    Open();
    Statement statement(connection);
    peer.Expect("DS").Reply(kOk, List(kSeveral) + CallParameterBlock());
    // A zero here must not be read as an absent count or as the end of the results.
    peer.Expect("MS").Reply(kOk, List(0));
    statement.Must(statement.Execute("CALL p"));
    EXPECT_EQ(statement.RowCount(), 0);

    const std::pair<std::string, SQLLEN> results[] = {
        {List(7), 7},
        {List(0), 0},
        {List(kResultSet) + kOneColumn, -1},
    };
    for (const auto& [body, count] : results) {
        // The status kNoMoreData ends this one result. The next round still asks the server for
        // another.
        peer.Expect("MR").Reply(kNoMoreData, body);
        statement.Must(SQLMoreResults(statement));
        EXPECT_EQ(statement.RowCount(), count) << ToHex(body);
    }
}

// A binding lasts until the application changes it, however many results come and go.
TEST_F(Calls, EachResultFillsTheColumnsThatAreBound) {
    Open();
    Statement statement(connection);
    SQLINTEGER value = -1;
    statement.Must(SQLBindCol(statement, 1, SQL_C_SLONG, &value, 0, nullptr));
    const auto result = [](int first, int second) {
        return List(kResultSet) + ColumnBlock({{"n", SQL_INTEGER, 10}}) + List(first, second);
    };
    const auto fetched = [&] {
        std::vector<SQLINTEGER> values;
        for (SQLRETURN code; (code = statement.Fetch()) != SQL_NO_DATA; values.push_back(value))
            statement.Must(code);
        return values;
    };
    peer.Expect("DS").Reply(kOk, List(kSeveral) + CallParameterBlock());
    peer.Expect("MS").Reply(kNoMoreData, result(1, 2));
    statement.Must(statement.Execute("{call p}"));
    EXPECT_EQ(fetched(), (std::vector<SQLINTEGER>{1, 2}));

    peer.Expect("MR").Reply(kNoMoreData, result(30, 40));
    statement.Must(SQLMoreResults(statement));
    EXPECT_EQ(fetched(), (std::vector<SQLINTEGER>{30, 40}));
    peer.Expect("MR").Reply(kNoMoreData, List(kNoFurtherResult));
    EXPECT_EQ(SQLMoreResults(statement), SQL_NO_DATA);

    peer.Expect("MS").Reply(kNoMoreData, result(5, 6));
    statement.Must(statement.Execute());
    EXPECT_EQ(fetched(), (std::vector<SQLINTEGER>{5, 6}));
    // Here the bound column is text and has a neighbour. The two values are one row, "7" is
    // converted for the integer buffer, and "x" has no binding.
    peer.Expect("MR").Reply(kNoMoreData, List(kResultSet) + ColumnBlock({{"a"}, {"b"}}) + List("7", "x"));
    statement.Must(SQLMoreResults(statement));
    EXPECT_EQ(fetched(), std::vector<SQLINTEGER>{7});
}

// Closing the cursor gives up every result still to come; the next execution has its own.
TEST_F(Calls, ClosingTheCursorDropsTheResultsStillToCome) {
    Open();
    const std::function<SQLRETURN(SQLHSTMT)> closes[] = {
        SQLCloseCursor,
        [](SQLHSTMT handle) { return SQLFreeStmt(handle, SQL_CLOSE); },
    };
    Statement statement(connection);
    peer.Always("DS").Reply(kOk, List(kSeveral) + CallParameterBlock());
    for (const auto& close : closes) {
        peer.Expect("MS").Reply(kNoMoreData, List(kResultSet) + kOneColumn + List("one"));
        statement.Must(statement.Execute("CALL p"));
        statement.Must(close(statement));
        // No MR is expected, so the answer comes from the driver alone, which has given up the
        // remaining results.
        EXPECT_EQ(SQLMoreResults(statement), SQL_NO_DATA);
    }
    peer.Expect("MS").Reply(kOk, List(1));
    peer.Expect("MR").Reply(kOk, List(2));
    statement.Must(statement.Execute("CALL p"));
    statement.Must(SQLMoreResults(statement));
    EXPECT_EQ(statement.RowCount(), 2);
}

TEST_F(Calls, APreparedCallWithSeveralResultsIsSentOnceMoreBeforeItRuns) {
    Open();
    Statement statement(connection);
    const std::string description = List(kSeveral) + CallParameterBlock();
    peer.Expect("SP").MessageId(3).StatementId(1).Reply(kOk, description);
    // Message 4 is not named here, and CU is the request that Open accepts at any time. The call
    // is then sent under the new number 2, which MS uses as well.
    peer.Expect("DS").MessageId(5).StatementId(2).Reply(kOk, description);
    peer.Expect("MS").MessageId(6).StatementId(2).Reply(kOk, List(4));
    statement.Must(statement.Prepare("CALL p"));
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.RowCount(), 4);

    // A server that keeps forgetting the call is asked twice, not for ever.
    peer.Expect("MS").Reply(kQueryUnknown);
    peer.Expect("DS").Reply(kOk, description);
    // After the second refusal there is no further DS, and the execution fails.
    peer.Expect("MS").Reply(kQueryUnknown);
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
}

TEST_F(Calls, AForgottenCallIsSentAgainAndTellsOnceOfOtherColumns) {
    Open();
    Statement statement(connection);
    const std::string description = List(kRows) + kOneColumn + CallParameterBlock();
    peer.Expect("SP").Reply(kOk, description);
    statement.Must(statement.Prepare("CALL p"));

    peer.Expect("SQ").StatementId(1).Reply(kQueryUnknown);
    // The description equals the one from Prepare, so the application hears nothing and receives
    // the rows of this answer.
    peer.Expect("DS")
        .StatementId(2)
        .Body(DirectCall("p", kNoArguments))
        .Reply(kOk, description)
        .Reply(kNoMoreData, List("row"));
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.FetchAll(), Rows{{"row"}});

    // As for a direct call, this status ends the execution: no rows follow.
    peer.Expect("SQ").StatementId(2).Reply(kQueryUnknown);
    peer.Expect("DS").StatementId(3).Reply(kNoMoreData, description);
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.Fetch(), SQL_NO_DATA);
    statement.Must(statement.Close());

    peer.Expect("SQ").Reply(kQueryUnknown);
    // The column is now called b. The execution fails once to say so, and the row that came with
    // it must not reach the application or the next request.
    peer.Expect("DS")
        .StatementId(4)
        .Reply(kOk, List(kRows) + ColumnBlock({{"b"}}) + CallParameterBlock())
        .Reply(kNoMoreData, List("row"));
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_EQ(statement.Native(), 478);

    // From then on the call is prepared with its new column.
    peer.Expect("SQ").StatementId(4).Reply(kOk).Reply(kNoMoreData, List("new"));
    statement.Must(statement.Execute());
    SQLWCHAR name[8] = {};
    statement.Must(SQLDescribeColW(statement, 1, name, 8, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(name[0], L'b');
    EXPECT_EQ(statement.FetchAll(), Rows{{"new"}});
}

TEST_F(Calls, TextInADialectIsSentAsItIs) {
    Open({}, "SQLDIALECT=2");
    Statement statement(connection);
    statement.Must(statement.Set(SQL_ATTR_MAX_ROWS, 50));
    peer.Expect("DD")
        .Body(List(2, "select a from t where b = 5;", 0, 0, 50))
        .Reply(kOk, CallParameterBlock() + List(kRows) + kOneColumn)
        .Reply(kOk, List("one"));
    peer.Expect("FD").Reply(kNoMoreData, List("two"));
    EXPECT_EQ(statement.Query("select a from t where b = 5;"), (Rows{{"one"}, {"two"}}));

    // The item "returned" is a return value for which there is no marker. It is skipped, so that 6
    // is read as the row count.
    peer.Expect("DD").Reply(kOk, CallParameterBlock() + List(kReturns, "returned", 6));
    statement.Must(statement.Execute("update t set a = 1"));
    EXPECT_EQ(statement.RowCount(), 6);
    EXPECT_EQ(SQLMoreResults(statement), SQL_NO_DATA);

    // The body of a failed answer is not a description. It must not be read as one, and the
    // server's own code reaches the application.
    peer.Expect("DD").Reply(kServerError, List("not a description"));
    EXPECT_EQ(statement.Execute("nonsense"), SQL_ERROR);
    EXPECT_EQ(statement.Native(), kServerError);
}

TEST_F(Calls, ABatchInADialectHasSeveralResults) {
    Open();
    connection.Must(connection.Set(SQL_ATTR_SQL_DIALECT, 1));
    Statement statement(connection);
    peer.Expect("DD")
        .Reply(kOk, CallParameterBlock() + List(kSeveral) + kOneColumn)
        .Reply(kNoMoreData, List("first"));
    // The next result is announced with its columns and no rows. They are fetched with FD, as for
    // a query, and not with MD as for a call.
    peer.Expect("MR").Reply(kOk, List(kResultSet) + kOneColumn);
    peer.Expect("FD").Reply(kNoMoreData, List("second"));
    peer.Expect("MR").Reply(kOk, List(kNoFurtherResult));
    statement.Must(statement.Execute("begin select 1 select 2 end"));
    EXPECT_EQ(Remaining(statement), Rows{{"first"}});
    statement.Must(SQLMoreResults(statement));
    EXPECT_EQ(Remaining(statement), Rows{{"second"}});
    EXPECT_EQ(SQLMoreResults(statement), SQL_NO_DATA);
}

// Executed as an update, the query's rows would be lost.
TEST_F(Calls, AQueryPreparedInADialectIsAQueryAfterBlanksAndComments) {
    Open({}, "SQLDIALECT=1");
    for (const char* text :
         {"\n  select a from t", "/* hint */ select a from t", "-- note\nselect a from t"}) {
        Statement statement(connection);
        // The answer holds a parameter block and no columns, so nothing in it tells a query from
        // an update. The driver has to find the first word behind the line break or the comment.
        peer.Expect("PD").Body(List(1, text)).Reply(kOk, CallParameterBlock());
        peer.Expect("PQ").Reply(kNoMoreData, List("row"));
        statement.Must(statement.Prepare(text));
        statement.Must(statement.Execute());
    }
}

TEST_F(Calls, AStatementPreparedInADialectIsSentDirectlyOnceForgotten) {
    Open({}, "SQLDIALECT=1");
    Statement statement(connection);
    peer.Expect("PD").StatementId(1).Body(List(1, "delete t")).Reply(kOk, CallParameterBlock());
    // The list ends in 1 and 0, one set without arguments.
    peer.Expect("PU").StatementId(1).Body(List(Null, 0, 1, 0)).Reply(kOk, List(2));
    statement.Must(statement.Prepare("delete t"));
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.RowCount(), 2);

    peer.Expect("PU").Reply(kQueryUnknown);
    peer.Expect("DD")
        .StatementId(2)
        .Body(List(1, "delete t", 0, 0, 0))
        .Reply(kOk, CallParameterBlock() + List(kPlain, 3));
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.RowCount(), 3);
}

}  // namespace
