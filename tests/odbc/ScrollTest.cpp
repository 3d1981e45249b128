// Static cursors: the row that each orientation asks for, and answers that must not be believed.
#include <algorithm>
#include <limits>

#include "support/Odbc.h"

namespace {

using namespace support;
using namespace support::status;

// Checks a driver's scrolling against a scripted peer: which row a fetch asks for, what the bound
// buffers then hold and where the cursor stands. The fixture connects and binds its own arrays; a
// test opens or prepares a query and answers the fetches with AnswerFetch, which computes blocks
// of a 25-row result, or with hand-written blocks. A row's value is its number, so the values show
// which rows arrived. In the walks a step starts where the one before ended, so their order
// matters.
constexpr int kRows = 25;
// 10 does not divide 25: NEXT ends with a short rowset of 5 from row 21, while the last rowset is
// a full one from row 16. So PRIOR from after the end cannot be mistaken for a plain step back.
constexpr int kRowset = 10;
const std::string kDescription = ColumnBlock({{"n", SQL_INTEGER, 10}}) + ParameterBlock();

// Where no row is delivered, what a server writes as the position is its own choice.
enum class PastTheEnd { LastRow, RowAfterLast, RowAsked };

// A result whose rows hold their own numbers, as integers or as text.
std::string AnswerFetchFrom(PastTheEnd pastTheEnd, const Request& request, bool asText = false) {
    ListReader body(request.body);
    const int64_t row = body.NextInteger(), size = body.NextInteger();
    // Row 0 with size 0 asks just for the last row's number. This test must come first, since row
    // 0 with a size means the last rowset.
    if (size == 0) return ReplyBlock(request, kNoMoreData, List(kRows, 0));
    if (row > kRows) {
        const int64_t position = pastTheEnd == PastTheEnd::LastRow        ? kRows
                                 : pastTheEnd == PastTheEnd::RowAfterLast ? kRows + 1
                                                                          : row;
        return ReplyBlock(request, kNoMoreData, List(position, 0));
    }
    // Size 10 gives 25 - 10 + 1 = 16; size 30 would give -4, and the maximum makes it row 1.
    const int64_t first = row == 0 ? std::max<int64_t>(kRows - size + 1, 1) : row;
    const int64_t count = std::min(size, kRows - first + 1);
    std::string rows = List(first, count);
    for (int64_t i = 0; i < count; ++i) rows += asText ? List(std::to_string(first + i)) : List(first + i);
    return ReplyBlock(request, first + count > kRows ? kNoMoreData : kOk, rows);
}

std::string AnswerFetch(const Request& request) {
    return AnswerFetchFrom(PastTheEnd::LastRow, request);
}

struct Move {
    SQLSMALLINT orientation;
    SQLLEN offset = 0;
};

// The driver writes through pointers to values, statuses and fetched, so they are members and
// outlive the tests' local statements. A test that needs a larger rowset must resize both vectors
// before it binds, as resizing may move their storage.
class Scroll : public PeerTest<wchar_t> {
protected:
    Scroll() {
        Connect({}, "STATIC CURSORS=1");
        peer.Always("CU");
    }

    void BindRowset(Statement& statement) {
        statement.Must(statement.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
        statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, kRowset));
        statement.Must(statement.SetPointer(SQL_ATTR_ROW_STATUS_PTR, statuses.data()));
        statement.Must(statement.SetPointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched));
        // Row i of the rowset lands in values[i]. A fixed-size C type ignores the buffer length of
        // 0; with no indicator bound, a NULL would be an error.
        statement.Must(SQLBindCol(statement, 1, SQL_C_SLONG, values.data(), 0, nullptr));
    }

    // Each case executes it again.
    void PrepareRowset(Statement& statement) {
        BindRowset(statement);
        peer.Expect("PP").Reply(kOk, kDescription);
        statement.Must(statement.Prepare("SELECT n FROM t"));
        peer.Always("EX").Reply();
        peer.Always("CC");
    }

    void Open(Statement& statement) {
        BindRowset(statement);
        peer.Expect("DX").Body(SqlChunks("SELECT n FROM t") + List(0, 1, 0, 0, 0)).Reply(kOk, kDescription);
        statement.Must(statement.Execute("SELECT n FROM t"));
    }

    std::vector<SQLINTEGER> values = std::vector<SQLINTEGER>(kRowset);
    std::vector<SQLUSMALLINT> statuses = std::vector<SQLUSMALLINT>(kRowset);
    SQLULEN fetched = 0;
};

// Each step lists the exact requests it must cause; none means that the driver answers from the
// position it knows. A negative offset that counts from the end first asks for the last row's
// number: RELATIVE -2 from after the end learns 25, then asks for 25 + 1 - 2 = 24. ABSOLUTE -26
// comes to 0 and stops there.
TEST_F(Scroll, EachOrientationAsksForTheRightRow) {
    const std::string lastRowNumber = List(0, 0);
    const auto row = [](int number) { return List(number, kRowset); };
    // One walk: each step starts where the one before ended.
    const struct {
        SQLSMALLINT orientation;
        SQLLEN offset;
        std::vector<std::string> requests;
        int first, count;
    } steps[] = {
        {SQL_FETCH_PRIOR, 0, {}, 0, 0},
        {SQL_FETCH_NEXT, 0, {row(1)}, 1, 10},
        {SQL_FETCH_PRIOR, 0, {}, 0, 0},
        {SQL_FETCH_RELATIVE, 3, {row(3)}, 3, 10},
        {SQL_FETCH_RELATIVE, -15, {}, 0, 0},
        {SQL_FETCH_NEXT, 0, {row(1)}, 1, 10},
        {SQL_FETCH_NEXT, 0, {row(11)}, 11, 10},
        {SQL_FETCH_RELATIVE, 0, {row(11)}, 11, 10},
        {SQL_FETCH_NEXT, 0, {row(21)}, 21, 5},
        {SQL_FETCH_NEXT, 0, {row(31)}, 0, 0},
        {SQL_FETCH_NEXT, 0, {}, 0, 0},
        {SQL_FETCH_RELATIVE, 1, {}, 0, 0},
        {SQL_FETCH_PRIOR, 0, {row(0)}, 16, 10},
        {SQL_FETCH_ABSOLUTE, 26, {row(26)}, 0, 0},
        {SQL_FETCH_RELATIVE, -2, {lastRowNumber, row(24)}, 24, 2},
        {SQL_FETCH_FIRST, 0, {row(1)}, 1, 10},
        {SQL_FETCH_LAST, 0, {row(0)}, 16, 10},
        {SQL_FETCH_PRIOR, 0, {row(6)}, 6, 10},
        {SQL_FETCH_ABSOLUTE, 0, {}, 0, 0},
        {SQL_FETCH_ABSOLUTE, 7, {row(7)}, 7, 10},
        {SQL_FETCH_ABSOLUTE, -1, {lastRowNumber, row(25)}, 25, 1},
        {SQL_FETCH_ABSOLUTE, -26, {lastRowNumber}, 0, 0},
        {SQL_FETCH_RELATIVE, std::numeric_limits<SQLLEN>::min(), {}, 0, 0},
    };
    Statement statement(connection);
    Open(statement);
    // The last step's offset has no positive counterpart, so negating it would overflow. From
    // before the start it must simply find no row, without a request.
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        for (const std::string& body : step.requests)
            peer.Expect("FX").StatementId(1).Body(body).Answer(AnswerFetch);
        ASSERT_EQ(SQLFetchScroll(statement, step.orientation, step.offset),
                  step.count == 0 ? SQL_NO_DATA : SQL_SUCCESS);
        EXPECT_EQ(fetched, static_cast<SQLULEN>(step.count));
        for (int i = 0; i < step.count; ++i) EXPECT_EQ(values[i], step.first + i);
        // All ten statuses are checked: after the 5 rows from row 21, the other five must say
        // SQL_ROW_NOROW instead of keeping what an earlier fetch wrote.
        for (int i = 0; i < kRowset; ++i)
            EXPECT_EQ(statuses[i], i < step.count ? SQL_ROW_SUCCESS : SQL_ROW_NOROW);
    }
    peer.Expect("CC").StatementId(1).Body("");
    statement.Must(statement.Close());
}

// A move that finds no row leaves the cursor before the start or after the end, and the next move goes on
// from there: NEXT from before the start gives the first rowset, PRIOR from after the end the last.
TEST_F(Scroll, AMoveOutOfTheResultLeavesTheCursorJustOutside) {
    // ABSOLUTE 12 and RELATIVE -15 would begin at row -3, and 15 is more than a rowset, so the
    // cursor goes before the start. ABSOLUTE 20 and NEXT ask for row 30 and find none; PRIOR then
    // gives the last rowset, from row 16, and not row 20.
    const struct {
        std::vector<Move> moves;  // the last of them finds no row
        Move then;
        int first, count;
    } cases[] = {
        {{{SQL_FETCH_FIRST}, {SQL_FETCH_ABSOLUTE, 0}}, {SQL_FETCH_NEXT}, 1, 10},
        {{{SQL_FETCH_FIRST}, {SQL_FETCH_RELATIVE, -5}}, {SQL_FETCH_NEXT}, 1, 10},
        {{{SQL_FETCH_ABSOLUTE, 12}, {SQL_FETCH_RELATIVE, -15}}, {SQL_FETCH_NEXT}, 1, 10},
        {{{SQL_FETCH_LAST}, {SQL_FETCH_ABSOLUTE, -30}}, {SQL_FETCH_NEXT}, 1, 10},
        {{{SQL_FETCH_ABSOLUTE, 26}, {SQL_FETCH_ABSOLUTE, -30}}, {SQL_FETCH_NEXT}, 1, 10},
        {{{SQL_FETCH_ABSOLUTE, 26}, {SQL_FETCH_ABSOLUTE, -30}}, {SQL_FETCH_PRIOR}, 0, 0},
        {{{SQL_FETCH_ABSOLUTE, 26}, {SQL_FETCH_ABSOLUTE, 0}}, {SQL_FETCH_RELATIVE, 2}, 2, 10},
        {{{SQL_FETCH_NEXT}, {SQL_FETCH_NEXT}, {SQL_FETCH_NEXT}, {SQL_FETCH_NEXT}}, {SQL_FETCH_PRIOR}, 16, 10},
        {{{SQL_FETCH_ABSOLUTE, 20}, {SQL_FETCH_NEXT}}, {SQL_FETCH_PRIOR}, 16, 10},
        {{{SQL_FETCH_ABSOLUTE, 26}}, {SQL_FETCH_PRIOR}, 16, 10},
        {{{SQL_FETCH_ABSOLUTE, 40}}, {SQL_FETCH_RELATIVE, -1}, 25, 1},
        {{{SQL_FETCH_ABSOLUTE, 40}}, {SQL_FETCH_NEXT}, 0, 0},
    };
    Statement statement(connection);
    PrepareRowset(statement);
    // For ABSOLUTE 40 the three servers report position 25, 26 or 40. RELATIVE -1 must give row 25
    // each time; counting from the reported position would give 24, 25 or 39.
    for (const PastTheEnd pastTheEnd :
         {PastTheEnd::LastRow, PastTheEnd::RowAfterLast, PastTheEnd::RowAsked}) {
        peer.Always("FX").Answer(
            [=](const Request& request) { return AnswerFetchFrom(pastTheEnd, request); });
        for (const auto& each : cases) {
            SCOPED_TRACE(testing::Message()
                         << "case " << &each - cases << ", past the end " << static_cast<int>(pastTheEnd));
            statement.Must(statement.Execute());
            for (const Move& move : each.moves) SQLFetchScroll(statement, move.orientation, move.offset);
            EXPECT_EQ(fetched, 0U);
            ASSERT_EQ(SQLFetchScroll(statement, each.then.orientation, each.then.offset),
                      each.count == 0 ? SQL_NO_DATA : SQL_SUCCESS);
            EXPECT_EQ(fetched, static_cast<SQLULEN>(each.count));
            for (int i = 0; i < each.count; ++i) EXPECT_EQ(values[i], each.first + i);
            statement.Must(statement.Close());
        }
    }
}

// A move that would begin the rowset before the first row, by no more than a rowset, gives the first rowset
// and says so with 01S06; a longer one leaves the cursor before the start.
TEST_F(Scroll, AMoveJustBeforeTheStartGivesTheFirstRowsetWithAWarning) {
    // The size of the offset decides: from row 5 with a rowset of 10, -10 still gives row 1 with
    // the warning, -11 gives nothing. RELATIVE -4 lands on row 1 exactly and needs no warning.
    // From row 1 itself, a step back finds nothing.
    const struct {
        SQLULEN size;
        std::vector<Move> moves;
        Move then;
        int count;  // from row 1; 0 for none
        bool warned;
    } cases[] = {
        {10, {{SQL_FETCH_ABSOLUTE, 3}}, {SQL_FETCH_RELATIVE, -5}, 10, true},
        {10, {{SQL_FETCH_ABSOLUTE, 4}}, {SQL_FETCH_RELATIVE, -4}, 10, true},
        {10, {{SQL_FETCH_ABSOLUTE, 5}}, {SQL_FETCH_RELATIVE, -10}, 10, true},
        {10, {{SQL_FETCH_ABSOLUTE, 5}}, {SQL_FETCH_RELATIVE, -11}, 0, false},
        {10, {{SQL_FETCH_ABSOLUTE, 1}}, {SQL_FETCH_RELATIVE, -1}, 0, false},
        {10, {{SQL_FETCH_ABSOLUTE, 5}}, {SQL_FETCH_RELATIVE, -4}, 10, false},
        {10, {{SQL_FETCH_ABSOLUTE, 2}}, {SQL_FETCH_PRIOR}, 10, true},
        {10, {{SQL_FETCH_ABSOLUTE, 10}}, {SQL_FETCH_PRIOR}, 10, true},
        {10, {{SQL_FETCH_ABSOLUTE, 11}}, {SQL_FETCH_PRIOR}, 10, false},
        {10, {{SQL_FETCH_ABSOLUTE, 1}}, {SQL_FETCH_PRIOR}, 0, false},
        {10, {}, {SQL_FETCH_ABSOLUTE, -26}, 0, false},
        {30, {}, {SQL_FETCH_ABSOLUTE, -26}, 25, true},
        {30, {}, {SQL_FETCH_ABSOLUTE, -30}, 25, true},
        {30, {}, {SQL_FETCH_ABSOLUTE, -31}, 0, false},
        {30, {{SQL_FETCH_ABSOLUTE, 26}}, {SQL_FETCH_RELATIVE, -30}, 25, true},
        {30, {{SQL_FETCH_NEXT}, {SQL_FETCH_NEXT}}, {SQL_FETCH_PRIOR}, 25, true},
        {25, {{SQL_FETCH_NEXT}, {SQL_FETCH_NEXT}}, {SQL_FETCH_PRIOR}, 25, false},
        {30, {}, {SQL_FETCH_LAST}, 25, false},
    };
    values.resize(30);
    statuses.resize(30);
    Statement statement(connection);
    PrepareRowset(statement);
    peer.Always("FX").Answer(AnswerFetch);
    for (const auto& each : cases) {
        SCOPED_TRACE(&each - cases);
        // With a rowset of 30, ABSOLUTE -26 begins at 25 + 1 - 26 = 0 and is moved to row 1; with
        // 10 it finds nothing. PRIOR from after the end would begin at 25 - 30 + 1 = -4 and warns,
        // while LAST gives the same 25 rows without a warning.
        statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, each.size));
        statement.Must(statement.Execute());
        for (const Move& move : each.moves) SQLFetchScroll(statement, move.orientation, move.offset);
        const SQLRETURN code = SQLFetchScroll(statement, each.then.orientation, each.then.offset);
        EXPECT_EQ(code, each.count == 0 ? SQL_NO_DATA : each.warned ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
        EXPECT_EQ(statement.State(), each.warned ? "01S06" : "");
        EXPECT_EQ(fetched, static_cast<SQLULEN>(each.count));
        for (int i = 0; i < each.count; ++i) EXPECT_EQ(values[i], i + 1);
        statement.Must(statement.Close());
    }
}

// The warning stands beside the records of the rowset's rows, before them, as a record of no row does in
// ODBC.
TEST_F(Scroll, TheFirstRowsetsWarningIsKeptBesideTheRecordsOfItsRows) {
    // PRIOR from row 2 would begin at 2 - 10 = -8 and is moved to rows 1 to 10. Of these just the
    // tenth has two digits, so one row adds a record.
    const struct {
        short sqlType;
        const char* query;
        std::vector<std::string> states;
        std::vector<SQLLEN> rows;
    } cases[] = {
        // 10 does not fit a buffer for one character, and "10" is cut to fit it.
        {SQL_INTEGER, "SELECT n FROM t", {"01S06", "22003"}, {SQL_NO_ROW_NUMBER, 10}},
        {SQL_VARCHAR, "SELECT s FROM t", {"01S06", "01004"}, {SQL_NO_ROW_NUMBER, 10}},
    };
    bool asText = false;
    peer.Always("EX").Reply();
    peer.Always("CC");
    peer.Always("FX").Answer(
        [&](const Request& request) { return AnswerFetchFrom(PastTheEnd::LastRow, request, asText); });
    for (const auto& each : cases) {
        asText = each.sqlType == SQL_VARCHAR;
        Statement statement(connection);
        BindRowset(statement);
        std::vector<char> texts(kRowset * 2);
        // Replaces BindRowset's binding. Two bytes hold one character and its terminator, and are
        // also the distance between rows.
        statement.Must(SQLBindCol(statement, 1, SQL_C_CHAR, texts.data(), 2, nullptr));
        peer.Expect("PP").Reply(kOk, ColumnBlock({{"n", each.sqlType, 10}}) + ParameterBlock());
        statement.Must(statement.Prepare(each.query));
        statement.Must(statement.Execute());
        SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE, 2);

        // Even 22003 is no SQL_ERROR here, since the other nine rows were delivered.
        EXPECT_EQ(SQLFetchScroll(statement, SQL_FETCH_PRIOR, 0), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(statement.Error(1).state, each.states[0]);
        EXPECT_EQ(statement.Error(2).state, each.states[1]);
        EXPECT_EQ(statement.RecordRows(), each.rows);
    }
}

// The row number is that of the rowset's first row in the whole result, through either function.
TEST_F(Scroll, TheRowNumberIsThatOfTheCurrentRow) {
    // RELATIVE -5 from row 2 is moved to the first rowset and so reports 1, not -3. Outside the
    // result the number is 0, as after PRIOR from row 1.
    const struct {
        SQLSMALLINT orientation;
        SQLLEN offset;
        SQLULEN row;
    } steps[] = {
        {SQL_FETCH_NEXT, 0, 1},  {SQL_FETCH_NEXT, 0, 11},      {SQL_FETCH_LAST, 0, 16},
        {SQL_FETCH_PRIOR, 0, 6}, {SQL_FETCH_ABSOLUTE, 2, 2},   {SQL_FETCH_RELATIVE, -5, 1},
        {SQL_FETCH_PRIOR, 0, 0}, {SQL_FETCH_ABSOLUTE, -1, 25}, {SQL_FETCH_NEXT, 0, 0},
        {SQL_FETCH_FIRST, 0, 1},
    };
    Statement statement(connection);
    peer.Always("FX").Answer(AnswerFetch);
    Open(statement);
    EXPECT_EQ(statement.Attribute(SQL_ATTR_ROW_NUMBER), 0U);
    for (const auto& [orientation, offset, row] : steps) {
        SCOPED_TRACE(testing::Message() << "orientation " << orientation << " offset " << offset);
        SQLFetchScroll(statement, orientation, offset);
        EXPECT_EQ(statement.Attribute(SQL_ATTR_ROW_NUMBER), row);
        // 7 is no row in the table, so a call that succeeds without writing shows up.
        SQLUINTEGER option = 7;
        statement.Must(SQLGetStmtOption(statement, SQL_ROW_NUMBER, &option));
        EXPECT_EQ(option, row);
    }
}

// NEXT moves on by the rowset that the cursor stands on, PRIOR back by the new one, so that no row is
// skipped or given twice when the application changes the rowset size between fetches.
TEST_F(Scroll, AChangedRowsetSizeSkipsNoRows) {
    // 3 rows from row 1 lead NEXT to 4, though the size is 5 by then. PRIOR with size 4 from row 9
    // begins at 9 - 4 = 5 and ends at 8, right before the rowset it left. No size exceeds 10, the
    // length of the bound arrays.
    const struct {
        SQLULEN size;
        SQLSMALLINT orientation;
        int first, count;
    } steps[] = {
        {3, SQL_FETCH_NEXT, 1, 3},  {5, SQL_FETCH_NEXT, 4, 5},   {2, SQL_FETCH_NEXT, 9, 2},
        {4, SQL_FETCH_PRIOR, 5, 4}, {1, SQL_FETCH_NEXT, 9, 1},   {6, SQL_FETCH_NEXT, 10, 6},
        {1, SQL_FETCH_FIRST, 1, 1}, {10, SQL_FETCH_NEXT, 2, 10}, {1, SQL_FETCH_NEXT, 12, 1},
    };
    Statement statement(connection);
    peer.Always("FX").Answer(AnswerFetch);
    Open(statement);
    for (const auto& [size, orientation, first, count] : steps) {
        SCOPED_TRACE(testing::Message() << "rowset " << size << " from " << first);
        statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, size));
        statement.Must(SQLFetchScroll(statement, orientation, 0));
        ASSERT_EQ(fetched, static_cast<SQLULEN>(count));
        for (int i = 0; i < count; ++i) EXPECT_EQ(values[i], first + i);
    }
}

// The default rowset of one row applies, as none is set. The second execution must ask for row 1
// again, not go on with row 3, and the query is prepared once for both.
TEST_F(Scroll, AnExecutionStartsBeforeTheFirstRowAgain) {
    Statement statement(connection);
    statement.Must(statement.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    peer.Expect("PP").Reply(kOk, kDescription);
    statement.Must(statement.Prepare("SELECT n FROM t"));
    for (int execution = 0; execution < 2; ++execution) {
        peer.Expect("EX").StatementId(1).Body(List(1, 0, 0, 0)).Reply();
        statement.Must(statement.Execute());
        for (const int row : {1, 2}) {
            peer.Expect("FX").Body(List(row, 1)).Answer(AnswerFetch);
            statement.Must(statement.Fetch());
            EXPECT_EQ(statement.Get(1), std::to_string(row));
        }
        peer.Expect("CC");
        statement.Must(statement.Close());
    }
}

// A procedure's columns arrive in the reply to DS, behind a leading number and before the
// parameters; LAST must work on them as on a query's.
TEST_F(Scroll, TheResultOfACallScrollsToo) {
    Statement statement(connection);
    BindRowset(statement);
    peer.Expect("DS")
        .Body(List("p", 1, 0, 0, 1, 0))
        .Reply(kOk, List(1) + ColumnBlock({{"n", SQL_INTEGER, 10}}) + CallParameterBlock());
    peer.Expect("FX").Answer(AnswerFetch);
    statement.Must(statement.Execute("CALL p"));
    statement.Must(SQLFetchScroll(statement, SQL_FETCH_LAST, 0));
    EXPECT_EQ(values.back(), kRows);
}

TEST_F(Scroll, ARowsetMayGoOnInFurtherBlocks) {
    Statement statement(connection);
    Open(statement);
    // Three rows from row 1 are announced, but one value comes; the rest has to be asked for with
    // FD.
    peer.Expect("FX").Reply(kOk, List(1, 3, 1));
    // 1 << 40 does not fit a 32-bit SQLINTEGER, so the middle row fails alone: it counts as
    // fetched, and its neighbours keep their values.
    peer.Expect("FD").Reply(kOk, List(1LL << 40, 3));
    peer.Expect("FD").Reply(kOk, List(4));
    EXPECT_EQ(statement.Fetch(), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::tuple(fetched, values[0], values[2]), std::tuple(3U, 1, 3));
    EXPECT_NE(statuses[1], SQL_ROW_SUCCESS);

    // The block that was read ahead is no part of the next rowset.
    peer.Expect("FX").Reply(kOk, List(11, 2, 11));
    peer.Expect("FD").Reply(kNoMoreData, List(12));
    statement.Must(statement.Fetch());
    EXPECT_EQ(values[1], 12);
}

// The answers: 11 rows for a rowset of 10, which would overrun the bound arrays if believed; a
// negative count; no rows, with more promised; two rows announced and one sent, with nothing to
// follow; and a server's error.
TEST_F(Scroll, AnAnswerThatDoesNotAddUpIsAnError) {
    std::string tooMany = List(1, kRowset + 1);
    for (int i = 0; i <= kRowset; ++i) tooMany += List(i);
    const std::pair<int, std::string> answers[] = {
        {kOk, tooMany},     {kOk, List(1, -1, 1)}, {kOk, List(1, 0)}, {kNoMoreData, List(1, 2, 1)},
        {kServerError, ""},
    };
    Statement statement(connection);
    Open(statement);
    for (const auto& [status, body] : answers) {
        peer.Expect("FX").Reply(status, body);
        EXPECT_EQ(SQLFetchScroll(statement, SQL_FETCH_FIRST, 0), SQL_ERROR) << ToHex(body);
        EXPECT_NE(statement.Native(), 0);
    }
    // One good answer on the same open cursor shows that the errors did not spoil the statement.
    peer.Expect("FX").Answer(AnswerFetch);
    statement.Must(SQLFetchScroll(statement, SQL_FETCH_FIRST, 0));
}

// The second statement runs the first one's query under its number 1. When the first moves to
// another query, 1 is still in use, so it takes 2; the query after that gets 2 again, because the
// first alone had held it.
TEST_F(Scroll, ACursorNumberIsHandedOutAgainOnlyWhenNobodyUsesIt) {
    Statement first(connection), second(connection);
    for (Statement* statement : {&first, &second}) BindRowset(*statement);
    peer.Expect("PP").StatementId(1).Reply(kOk, kDescription);
    peer.Expect("EX").Reply();
    peer.Expect("CC");
    first.Must(first.Prepare("SELECT n FROM t"));
    first.Must(first.Execute());
    first.Must(first.Close());

    // The second statement takes the query over from the cache.
    peer.Expect("EX").StatementId(1).Reply();
    second.Must(second.Execute("SELECT n FROM t"));

    peer.Expect("DX").StatementId(2).Reply(kOk, kDescription);
    first.Must(first.Execute("SELECT n FROM u"));
    peer.Expect("DX").StatementId(2).Reply(kOk, kDescription);
    first.Must(first.Execute("SELECT n FROM v"));
}

}  // namespace
