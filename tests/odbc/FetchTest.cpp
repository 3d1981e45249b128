// From blocks of rows to the application's buffers: read-ahead, rowsets, and results that fail.
#include <gmock/gmock.h>

#include <functional>
#include <memory>

#include "odbc/QueryFixture.h"
#include "odbc/Surface.h"

namespace {

using namespace support;
using testing::ElementsAre;

// The second column names no type or size, so ColumnInfo's defaults apply. Replies built on this
// description are flat lists read two values to a row: List(1, "a", 2, Null) is two rows.
const std::vector<ColumnInfo> kIdAndName = {{"id", SQL_INTEGER, 10}, {"name"}};

class Fetch : public QueryFixture<wchar_t> {
protected:
    Fetch() { Connect({}, "STATIC CURSORS=1"); }

    // A direct query whose rows come whole: with the execution, or upon the first static fetch of `size`.
    void ExpectRows(bool scrolls, const std::string& description, int size, const std::string& rows) {
        // A forward-only query gets both replies to its one request: the description, then the
        // rows under kNoMoreData. No FD is scripted, because nothing is left to ask for.
        if (!scrolls) {
            peer.Expect("DQ").Reply(status::kOk, description).Reply(status::kNoMoreData, rows);
            return;
        }
        // A static cursor gets no rows with its execution. The FX request carries 1 and the rowset
        // size, and the reply repeats that pair ahead of the rows, so `size` must equal the
        // statement's SQL_ATTR_ROW_ARRAY_SIZE.
        peer.Expect("DX").Reply(status::kOk, description);
        peer.Expect("FX").Body(List(1, size)).Reply(status::kNoMoreData, List(1, size) + rows);
    }

    // Members are initialized before the constructor's body, so the statement is built before the
    // Connect above runs and must not need the link that early.
    Statement statement{connection};
};

// ---- Blocks.

TEST_F(Fetch, TheNextBlockIsAskedForBeforeItIsNeeded) {
    // Status kOk says that more blocks follow. The FD is scripted and finished before the first
    // Next, so the request has to go out with the execution and not when row 1 runs out.
    Open(statement, status::kOk, List("1"));
    peer.Expect("FD").MessageId(4).StatementId(1).Body({}).Reply(status::kOk, List("2"));
    peer.Finish();
    EXPECT_EQ(Next(statement), "1");

    // Moving on to the second block is what sends the next request, so its expectation must stand
    // before "2" is fetched.
    peer.Expect("FD").MessageId(5).Reply(status::kNoMoreData, List("3"));
    EXPECT_EQ(Next(statement), "2");
    peer.Finish();
    EXPECT_EQ(Next(statement), "3");
    // The end is lasting: kNoMoreData arrived with "3", so neither of these fetches may send
    // another FD.
    EXPECT_EQ(statement.Fetch(), SQL_NO_DATA);
    EXPECT_EQ(statement.Fetch(), SQL_NO_DATA);
    EXPECT_EQ(statement.RowCount(), 3);
}

TEST_F(Fetch, OnlyTheLastBlocksStatusEndsAResult) {
    // Five blocks arrive here, and the first, the third and the last hold no rows. A fetch that
    // meets an empty block under kOk must go on to the next one instead of reporting SQL_NO_DATA.
    Open(statement, status::kOk, {});
    for (const std::string& rows : {List("1"), List(), List("2")}) peer.Expect("FD").Reply(status::kOk, rows);
    peer.Expect("FD").Reply(status::kNoMoreData);
    EXPECT_EQ(statement.FetchAll(), (Rows{{"1"}, {"2"}}));
}

TEST_F(Fetch, ARowMaySpanBlocksAlsoWhenAnotherRequestTakesThemOffTheWire) {
    // In the second pass ExpectInStep puts another request on the link while a block is
    // outstanding. The block must then be kept for the statement with its partial row intact.
    for (const bool interrupted : {false, true}) {
        Open(statement, status::kOk, List("a1", "b1", "c1", "a2"), {{"a"}, {"b"}, {"c"}});
        peer.Expect("FD").Reply(status::kOk, List("b2"));
        if (interrupted) ExpectInStep();
        // Row 2 is put together from three replies: a2 from the execution, b2 from the first FD
        // and c2 from this one. Row 3 is cut after a3, between two blocks of a single reply.
        peer.Expect("FD").ReplyInBlocks(status::kNoMoreData, {List("c2", "a3"), List("b3", "c3")});
        EXPECT_EQ(statement.FetchAll(), (Rows{{"a1", "b1", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}}));
    }
}

TEST_F(Fetch, InterleavedStatementsGetTheirOwnBlocks) {
    Statement other(connection);
    Open(statement, status::kOk, List("a1"));
    peer.Expect("FD").StatementId(1).Reply(status::kOk, List("a2"));
    // The first statement's FD is still unanswered on the client's side when the second one
    // executes on the same link. Its block "a2" has to be set aside for statement 1, not taken for
    // part of this reply.
    Open(other, status::kOk, List("b1"));
    peer.Expect("FD").StatementId(2).Reply(status::kOk, List("b2"));
    peer.Expect("FD").StatementId(1).Reply(status::kNoMoreData, List("a3"));
    peer.Expect("FD").StatementId(2).Reply(status::kNoMoreData, List("b3"));
    for (const std::string row : {"1", "2", "3"}) {
        // The first statement's value is read after the other one has fetched, so its current row
        // must survive blocks arriving for its neighbour.
        statement.Must(statement.Fetch());
        EXPECT_EQ(Next(other), "b" + row);
        EXPECT_EQ(statement.Get(1), "a" + row);
    }
    EXPECT_EQ(statement.Fetch(), SQL_NO_DATA);
    EXPECT_EQ(other.Fetch(), SQL_NO_DATA);
}

TEST_F(Fetch, UnbindingKeepsTheBlockThatWasReadAhead) {
    Open(statement, status::kOk, List("1"));
    peer.Expect("FD").Reply(status::kNoMoreData, List("2"));
    // Neither unbinding nor resetting parameters closes the cursor. Both must leave "2" alone,
    // whether it is still on the wire or was taken in by the request between them.
    statement.Must(SQLFreeStmt(statement, SQL_UNBIND));
    ExpectInStep();
    statement.Must(SQLFreeStmt(statement, SQL_RESET_PARAMS));
    EXPECT_EQ(statement.FetchAll(), (Rows{{"1"}, {"2"}}));
}

TEST_F(Fetch, ABlockOfAnEarlierExecutionIsNeverDelivered) {
    for (const bool closed : {false, true}) {
        // Both the delivered block and the one read ahead say "old", so a leftover of either would
        // show up in the final comparison.
        Open(statement, status::kOk, List("old"));
        peer.Expect("FD").Reply(status::kOk, List("old"));
        // In the pass without a close, the statement is executed again over its open result and no
        // CC is scripted. With a close, the CC names the statement by the id of its latest DQ, and
        // fetching fails until the next execution.
        if (closed) {
            peer.Expect("CC").StatementId(peer.Last("DQ").statementId).Body({});
            statement.Must(statement.Close());
            EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kCursorState));
        }
        peer.Expect("PQ").Reply(status::kOk, List("1"));
        peer.Expect("FD").Reply(status::kNoMoreData, List("2"));
        statement.Must(statement.Execute());
        EXPECT_EQ(statement.FetchAll(), (Rows{{"1"}, {"2"}}));
    }
}

TEST_F(Fetch, FreeingAStatementSettlesItsReadAhead) {
    Open(statement, status::kOk, List("1"));
    peer.Expect("FD").Reply(status::kOk, List("2"));
    // The reply to the FD is still due when the statement goes. It has to be taken off the link,
    // or the next request would read it as its own answer.
    statement.Free();
    ExpectInStep();
}

TEST_F(Fetch, TheRowLimitHoldsWhateverTheServerSends) {
    statement.Must(statement.Set(SQL_ATTR_MAX_ROWS, 2));
    // All three rows come in one final block, so it is the client that must stop after the second.
    Open(statement, status::kNoMoreData, List("1", "2", "3"));
    EXPECT_EQ(statement.FetchAll(), (Rows{{"1"}, {"2"}}));
}

// A forward-only cursor counts the rows it has delivered: the row number is that of the rowset's first row.
TEST_F(Fetch, TheRowNumberCountsTheRowsDelivered) {
    // With five rows and a rowset of three, the first fetch covers rows 1 to 3 and reports 1, the
    // second covers rows 4 and 5 and reports 4, and the third finds nothing and reports 0.
    const struct {
        SQLULEN rowsetSize;
        std::vector<SQLULEN> rows;  // after each fetch, the last of which finds no row
    } cases[] = {{1, {1, 2, 3, 4, 5, 0}}, {3, {1, 4, 0}}};
    for (const auto& [rowsetSize, rows] : cases) {
        SCOPED_TRACE(rowsetSize);
        statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, rowsetSize));
        Open(statement, status::kOk, List("1", "2", "3"));
        peer.Expect("FD").Reply(status::kNoMoreData, List("4", "5"));
        EXPECT_EQ(statement.Attribute(SQL_ATTR_ROW_NUMBER), 0U);
        for (const SQLULEN row : rows) {
            // The return code is left unchecked because the last fetch of each case finds no row.
            SQLFetch(statement);
            EXPECT_EQ(statement.Attribute(SQL_ATTR_ROW_NUMBER), row);
        }
        statement.Must(statement.Close());
    }
}

TEST_F(Fetch, TheTraceShowsEveryBoundColumnAndReadsNoFurtherThanItsBuffer) {
    SQLINTEGER id = 0;
    const auto name = std::make_unique<char[]>(1);  // unterminated: a sanitizer sees any read past it
    // The 'x' is there to be seen: if the trace printed the buffer despite its stated length of 0,
    // the expected empty name would not match.
    name[0] = 'x';
    statement.Must(SQLBindCol(statement, 1, SQL_C_SLONG, &id, 0, nullptr));
    statement.Must(SQLBindCol(statement, 2, SQL_C_CHAR, name.get(), 0, nullptr));
    Open(statement, status::kNoMoreData, List(7, "seven"), kIdAndName);
    const ScopedTrace trace;
    // "seven" cannot fit into a buffer of length 0, so success with a warning has to be accepted
    // as well.
    EXPECT_TRUE(SQL_SUCCEEDED(statement.Fetch()));
    EXPECT_THAT(trace.Text(), testing::HasSubstr("\nid = 7\nname = \n"));
}

// ---- Failures.

TEST_F(Fetch, AResultThatEndsInsideARowIsAnError) {
    // The result ends after the first value of row 2 in one case, and six bytes into that row in
    // the other. As the status is kNoMoreData, no later block can complete it.
    for (const std::string& rest : {List(2), List(2, "two").substr(0, 6)}) {
        Open(statement, status::kNoMoreData, List(1, "one") + rest, kIdAndName);
        EXPECT_EQ(Next(statement), "1");
        EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kGeneral));
        // The error repeats, so an application that ignores it once does not mistake the broken
        // result for a finished one. ExpectInStep then shows that the link itself is still usable.
        EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kGeneral));
        ExpectInStep();
    }
}

TEST_F(Fetch, AfterAFailedBlockEveryFetchFails) {
    for (const bool interrupted : {false, true}) {
        Open(statement, status::kOk, List("1"));
        peer.Expect("FD").Reply(status::kTimedOut, List("not a row"));
        // Here another request receives the failed reply. The failure belongs to the statement
        // that asked for the block, so it must be stored and reported by that statement's own
        // fetch, after the good row "1".
        if (interrupted) ExpectInStep();
        EXPECT_EQ(Next(statement), "1");
        EXPECT_TRUE(Fails(statement, statement.Fetch(), status::kTimedOut));
        EXPECT_TRUE(Fails(statement, statement.Fetch(), status::kTimedOut));
    }
}

TEST_F(Fetch, ALostLinkIsNotTheEndOfTheResult) {
    Open(statement, status::kOk, List("1"));
    peer.Expect("FD").HangUp();
    EXPECT_EQ(Next(statement), "1");
    // The fetch that needs the lost block reports the reset. Later ones find the link already gone
    // and report that instead.
    EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kConnectionReset));
    EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kLinkFailure));

    // The server's cursor went with the link, so the close succeeds.
    EXPECT_TRUE(statement.Ok(statement.Close()));
    EXPECT_TRUE(statement.Ok(statement.Close()));
}

TEST_F(Fetch, AResultEndsWithItsLink) {
    Open(statement, status::kOk, List("old"));
    peer.Expect("FD").Reply(status::kOk, List("old"));
    // This request reads the pending block off the old link. Even a block already held by the
    // client must not be delivered once the connection has been made anew.
    ExpectInStep();
    Reconnect();
    EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kLinkFailure));
    statement.Must(statement.Close());
    Open(statement, status::kNoMoreData, List("new"));
    EXPECT_EQ(statement.FetchAll(), Rows{{"new"}});
}

TEST_F(Fetch, OnlyAnExecutedQueryHasRows) {
    EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kCursorState));
    // Preparing gives the statement a description but opens no cursor, so the error stays the
    // same.
    Prepare(statement, kQuery, 1);
    EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kCursorState));
}

// Without a result there is no cursor to fetch from, and a statement that is no query has no columns.
TEST_F(Fetch, WithoutAResultTheFetchesFindNoCursorAndTheDescriptionsNoQuery) {
    SQLINTEGER value = 0;
    SQLULEN count = 0;
    SQLUSMALLINT rowStatus = 0;
    SQLSMALLINT type = 0;
    const std::function<SQLRETURN()> fetches[] = {
        [&] { return SQLFetch(statement); },
        [&] { return SQLFetchScroll(statement, SQL_FETCH_NEXT, 0); },
        [&] { return SQLExtendedFetch(statement, SQL_FETCH_NEXT, 0, &count, &rowStatus); },
        [&] { return SQLGetData(statement, 1, SQL_C_SLONG, &value, 0, nullptr); },
    };
    const std::function<SQLRETURN()> descriptions[] = {
        [&] { return SQLDescribeColW(statement, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr); },
        [&] { return SQLColAttributeW(statement, 1, SQL_DESC_TYPE, nullptr, 0, nullptr, nullptr); },
    };
    // The call must run before State is read, since it is what sets the diagnostic. An unexpected
    // success is turned into "no error" and cannot pass on a state left by an earlier call.
    const auto states = [](const std::function<SQLRETURN()>& call, const Statement& of) {
        return call() == SQL_ERROR ? of.State() : "no error";
    };

    peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1));
    statement.Must(statement.Execute("UPDATE t SET a = 1"));
    // The fetches give 24000 under both versions. The descriptions give 07005 to an ODBC 3
    // application and 24000 to an ODBC 2 one.
    for (const SQLULEN version : {SQL_OV_ODBC3, SQL_OV_ODBC2}) {
        environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(version), 0));
        for (const auto& fetch : fetches) EXPECT_EQ(states(fetch, statement), "24000") << version;
        for (const auto& describe : descriptions)
            EXPECT_EQ(states(describe, statement), version == SQL_OV_ODBC3 ? "07005" : "24000");
    }

    // The loop ends with ODBC 2 behaviour, so version 3 is set again before the closed cursor is
    // tried.
    environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(SQL_OV_ODBC3), 0));
    statement.Must(SQLBindCol(statement, 1, SQL_C_SLONG, &value, 0, nullptr));
    Open(statement, status::kNoMoreData, List("1"));
    statement.Must(SQLCloseCursor(statement));
    for (const auto& fetch : fetches) EXPECT_EQ(states(fetch, statement), "24000");
}

// ---- Fast select.

class FastSelect : public QueryFixture<wchar_t> {
protected:
    FastSelect() { Connect({.features = kFastSelect}); }

    // Rows have three slots.
    static std::string Description(int slotOfA, int slotOfB) {
        // The leading pair announces the feature and the number of slots in a row. Slots count
        // from 1: Description(3, 1) takes column a from the third slot and b from the first.
        return List(kFastSelect, 3) +
               ColumnBlock({{.name = "a", .slot = slotOfA}, {.name = "b", .slot = slotOfB}}) +
               ParameterBlock();
    }

    Statement statement{connection};
};

TEST_F(FastSelect, ColumnsAreReadFromTheirSlotsWhereverTheLatestDescriptionPutsThem) {
    // Each row is a nested list, so it can end early: "short" fills slot 1, and its slots 2 and 3
    // read as NULL.
    const std::string rows = List(List("1", "2", "3"), List("short"));
    peer.Expect("DQ").Reply(status::kOk, Description(3, 1)).Reply(status::kNoMoreData, rows);
    EXPECT_EQ(statement.Query(kQuery), (Rows{{"3", "1"}, {"NULL", "short"}}));

    // A repeated execution brings rows without a description, so the slots learned from the DQ
    // must be remembered.
    peer.Expect("PQ").Reply(status::kNoMoreData, rows);
    EXPECT_EQ(statement.Query(kQuery), (Rows{{"3", "1"}, {"NULL", "short"}}));

    // When the server no longer knows the query, the client sends it again as a DQ. The new
    // description moves a to slot 1 and b to slot 2, and the same bytes now give {"1", "2"} and
    // {"short", "NULL"}.
    peer.Expect("PQ").Reply(status::kQueryUnknown);
    peer.Expect("DQ").Reply(status::kOk, Description(1, 2)).Reply(status::kNoMoreData, rows);
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.FetchAll(), (Rows{{"1", "2"}, {"short", "NULL"}}));
}

TEST_F(FastSelect, TheServerMayDeclineItForAQuery) {
    // The connection has the feature, but this description starts with 0 in place of kFastSelect,
    // so the rows must be read as plain values rather than nested lists.
    Prepare(statement, kQuery, 1, List(0) + kQueryDescription);
    peer.Expect("PQ").Reply(status::kNoMoreData, List("plain"));
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.FetchAll(), Rows{{"plain"}});
}

TEST_F(FastSelect, ImpossibleSlotsAreRefused) {
    // With three slots, 4 lies past the end and -1 before the start. The last case claims two
    // billion slots per row. All are refused at Prepare, before any row is read by them.
    for (const std::string& description :
         {Description(1, 4), Description(-1, 1), List(kFastSelect, 2000000000) + kQueryDescription}) {
        peer.Expect("PP").Reply(status::kOk, description);
        EXPECT_TRUE(Fails(statement, statement.Prepare(kQuery), error::kGeneral));
        EXPECT_THAT(statement.Message(), testing::HasSubstr("Invalid MetaData Returned"));
    }
}

// ---- Rowsets.

class Rowset : public Fetch {
protected:
    // Fills `ids` beforehand. The rows in these tests hold positive ids, so an element that is
    // still -1 was not written.
    static constexpr SQLSMALLINT kUntouched = -1;

    // Binds by column: row i of a rowset goes to element i of each array. The arrays are members
    // of the derived class and are destroyed before the statement, so nothing may write to them
    // after the test body.
    Rowset() {
        statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, 3));
        statement.Must(statement.SetPointer(SQL_ATTR_ROWS_FETCHED_PTR, &count));
        statement.Must(statement.SetPointer(SQL_ATTR_ROW_STATUS_PTR, statuses));
        statement.Must(SQLBindCol(statement, 1, SQL_C_SSHORT, ids, 0, nullptr));
        statement.Must(SQLBindCol(statement, 2, SQL_C_CHAR, names, sizeof names[0], lengths));
    }

    // Each diagnostic record's native error, row and column.
    std::vector<std::array<SQLLEN, 3>> Records() {
        std::vector<std::array<SQLLEN, 3>> records;
        // Records are numbered from 1, and the first number without a state marks the end.
        for (SQLSMALLINT number = 1; !statement.Error(number).state.empty(); ++number) {
            auto& [native, row, column] = records.emplace_back();
            // The column number is a SQLINTEGER while the row number is a SQLLEN. Writing it
            // straight into the wider array element could leave part of that element unset.
            SQLINTEGER columnNumber = 0;
            native = statement.Error(number).native;
            SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, number, SQL_DIAG_ROW_NUMBER, &row, 0, nullptr);
            SQLGetDiagFieldW(SQL_HANDLE_STMT, statement, number, SQL_DIAG_COLUMN_NUMBER, &columnNumber, 0,
                             nullptr);
            column = columnNumber;
        }
        return records;
    }

    SQLSMALLINT ids[3] = {kUntouched, kUntouched, kUntouched};
    // Room for three characters and the terminator, so "ccc" just fits and "too long" is cut to
    // "too".
    char names[3][4] = {};
    SQLLEN lengths[3] = {};
    SQLUSMALLINT statuses[3] = {};
    SQLULEN count = 0;
};

TEST_F(Rowset, ArraysAreFilledAcrossBlocksAndEachRowsetStartsAtTheirBeginning) {
    // The first block ends after two rows, so a rowset of three must take its last row from the
    // next block within the same fetch.
    Open(statement, status::kOk, List(1, "a", 2, Null), kIdAndName);
    peer.Expect("FD").Reply(status::kNoMoreData, List(3, "ccc", 4, "dd"));
    statement.Must(statement.Fetch());
    EXPECT_THAT(ids, ElementsAre(1, 2, 3));
    EXPECT_THAT(lengths, ElementsAre(1, SQL_NULL_DATA, 3));
    EXPECT_STREQ(names[2], "ccc");

    statement.Must(SQLFetchScroll(statement, SQL_FETCH_NEXT, 0));
    EXPECT_EQ(count, 1U);
    // Just one row is left. It goes to element 0, and the elements without a row keep the values
    // of the previous rowset; the statuses are what tell them apart.
    EXPECT_THAT(ids, ElementsAre(4, 2, 3));
    EXPECT_THAT(statuses, ElementsAre(SQL_ROW_SUCCESS, SQL_ROW_NOROW, SQL_ROW_NOROW));

    // A forward-only cursor refuses to go back, but the refusal leaves it usable: the next fetch
    // still reports the ordinary end.
    EXPECT_EQ(SQLFetchScroll(statement, SQL_FETCH_PRIOR, 0), SQL_ERROR);
    EXPECT_EQ(statement.State(), "HY106");
    EXPECT_EQ(statement.Fetch(), SQL_NO_DATA);
    EXPECT_EQ(count, 0U);
}

TEST_F(Rowset, RowsGoToTheBoundAddressesPlusTheOffset) {
    struct Record {
        char name[5];
        SQLLEN length;
    } records[4] = {};
    // Row i lands at the bound address plus the offset plus i times sizeof(Record). With an offset
    // of one record, rows 1 to 3 fill records[1] to records[3], and records[0] stays empty.
    SQLLEN offset = sizeof(Record);
    Open(statement, status::kNoMoreData, List(1, "a", 2, "bb", 3, "ccc", 4, "d", 5, "e"), kIdAndName);
    // A null address unbinds the column. The array `ids` has no room for steps of sizeof(Record),
    // so it must not stay bound while rows are bound by record.
    statement.Must(SQLBindCol(statement, 1, SQL_C_SSHORT, nullptr, 0, nullptr));
    statement.Must(SQLBindCol(statement, 2, SQL_C_CHAR, records[0].name, 5, &records[0].length));
    statement.Must(statement.Set(SQL_ATTR_ROW_BIND_TYPE, sizeof(Record)));
    statement.Must(statement.SetPointer(SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset));
    statement.Must(statement.Fetch());
    for (size_t i = 0; i < std::size(records); ++i) {
        EXPECT_EQ(records[i].name, std::string(i, static_cast<char>('a' + i - 1)));
        EXPECT_EQ(records[i].length, i);
    }

    // The offset is read at each fetch, and binding by column can be chosen again.
    offset = 0;
    statement.Must(statement.Set(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN));
    statement.Must(SQLBindCol(statement, 2, SQL_C_CHAR, names, sizeof names[0], lengths));
    statement.Must(statement.Fetch());
    EXPECT_STREQ(names[1], "e");
    EXPECT_THAT(ids, testing::Each(kUntouched));
}

TEST_F(Rowset, ABadValueSpoilsOnlyItself) {
    // 70000 exceeds a SQLSMALLINT, so ids[0] keeps its old value while "a" beside it is still
    // delivered. "too long" is cut but reports its full length of 8. Decimal(35, -1) is 3.5 and
    // loses its fraction.
    Open(statement, status::kNoMoreData, List(70000, "a", 2, "too long", Decimal(35, -1), "c"), kIdAndName);
    EXPECT_EQ(statement.Fetch(), SQL_SUCCESS_WITH_INFO);
    EXPECT_THAT(ids, ElementsAre(kUntouched, 2, 3));
    EXPECT_THAT(lengths, ElementsAre(1, 8, 1));
    EXPECT_STREQ(names[1], "too");
    EXPECT_THAT(statuses, ElementsAre(SQL_ROW_ERROR, SQL_ROW_SUCCESS_WITH_INFO, SQL_ROW_SUCCESS_WITH_INFO));
    EXPECT_THAT(Records(), ElementsAre(ElementsAre(error::kOutOfRange, 1, 1), ElementsAre(1004, 2, 2),
                                       ElementsAre(1007, 3, 1)));
}

// A row whose buffer does not hold its value is in error, on either kind of cursor and with any rowset size.
TEST_F(Fetch, ARowWhoseValueCannotBeConvertedIsInError) {
    // "abc" is no number, and 99999999999 is beyond a 32-bit integer. Rows 2 and 4 therefore fail
    // with different states, 22018 and 22003, and their neighbours are unaffected.
    const char* values[] = {"1", "abc", "3", "99999999999"};
    peer.Always("CU");
    for (const bool scrolls : {false, true}) {
        Statement rows(connection);
        SQLINTEGER numbers[4] = {-1, -1, -1, -1};
        SQLUSMALLINT rowStatus[4] = {};
        rows.Must(rows.Set(SQL_ATTR_CURSOR_TYPE, scrolls ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY));
        rows.Must(rows.Set(SQL_ATTR_ROW_ARRAY_SIZE, 4));
        rows.Must(rows.SetPointer(SQL_ATTR_ROW_STATUS_PTR, rowStatus));
        rows.Must(SQLBindCol(rows, 1, SQL_C_SLONG, numbers, 0, nullptr));
        const std::string rowsBlock = List(values[0], values[1], values[2], values[3]);
        ExpectRows(scrolls, kQueryDescription, 4, rowsBlock);
        rows.Must(rows.Execute(kQuery));

        EXPECT_EQ(rows.Fetch(), SQL_SUCCESS_WITH_INFO) << scrolls;
        EXPECT_THAT(rowStatus, ElementsAre(SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_SUCCESS, SQL_ROW_ERROR));
        EXPECT_EQ(numbers[0], 1);
        EXPECT_EQ(numbers[2], 3);
        EXPECT_EQ(rows.RecordRows(), (std::vector<SQLLEN>{2, 4}));
        EXPECT_EQ(rows.State(), "22018");
        EXPECT_EQ(rows.Error(2).state, "22003");
    }
}

TEST_F(Fetch, ARowOfItsOwnIsNamedInTheRecordOfItsFailure) {
    peer.Always("CU");
    for (const bool scrolls : {false, true}) {
        Statement rows(connection);
        SQLINTEGER id = 0;
        SQLINTEGER number = 0;
        rows.Must(rows.Set(SQL_ATTR_CURSOR_TYPE, scrolls ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY));
        rows.Must(SQLBindCol(rows, 1, SQL_C_SLONG, &id, 0, nullptr));
        rows.Must(SQLBindCol(rows, 2, SQL_C_SLONG, &number, 0, nullptr));
        const std::string row = List(7, "abc");
        ExpectRows(scrolls, ColumnBlock(kIdAndName) + ParameterBlock(), 1, row);
        rows.Must(rows.Execute(kQuery));

        // With a rowset of one, the failed row is the whole rowset, so the fetch returns SQL_ERROR
        // and not SQL_SUCCESS_WITH_INFO. Column 1 was converted before the failure and keeps its
        // 7.
        EXPECT_EQ(rows.Fetch(), SQL_ERROR) << scrolls;
        EXPECT_EQ(id, 7);
        EXPECT_EQ(rows.State(), "22018");
        SQLINTEGER column = 0;
        SQLGetDiagFieldW(SQL_HANDLE_STMT, rows, 1, SQL_DIAG_COLUMN_NUMBER, &column, 0, nullptr);
        EXPECT_EQ(rows.RecordRows(), std::vector<SQLLEN>{1});
        EXPECT_EQ(column, 2);
    }
}

TEST_F(Rowset, ARowAfterOneThatFailedLandsInItsOwnElement) {
    SQLGUID unsupported[3];
    statement.Must(SQLBindCol(statement, 1, SQL_C_GUID, unsupported, sizeof unsupported[0], nullptr));
    // An integer cannot be converted to a GUID, which fails rows 1 and 4. The Null ids between
    // them need no conversion, so those rows succeed.
    Open(statement, status::kNoMoreData, List(1, "a", Null, "b", Null, "c", 4, "d"), kIdAndName);
    EXPECT_EQ(statement.Fetch(), SQL_SUCCESS_WITH_INFO);
    EXPECT_THAT(statuses, ElementsAre(SQL_ROW_ERROR, SQL_ROW_SUCCESS, SQL_ROW_SUCCESS));
    // Unlike a bad value, an unsupported conversion ends its row: column 2 of row 1 is not filled
    // and its length stays 0. The following rows must still use elements 1 and 2.
    EXPECT_THAT(lengths, ElementsAre(0, 1, 1));
    EXPECT_STREQ(names[1], "b");
    EXPECT_STREQ(names[2], "c");

    EXPECT_EQ(statement.Fetch(), SQL_ERROR);
    EXPECT_THAT(Records(), ElementsAre(ElementsAre(7006, 1, 1))) << "the first row of the second rowset";
}

TEST_F(Rowset, AFailedFirstRowIsNotFetchedAgain) {
    statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, 1));
    Open(statement, status::kNoMoreData, List(70000, "a", 2, "b"), kIdAndName);
    EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kOutOfRange));
    EXPECT_EQ(statuses[0], SQL_ROW_ERROR);
    // The error counts as delivering the row, so the cursor has moved on and the next fetch
    // returns id 2 instead of failing on 70000 again.
    statement.Must(statement.Fetch());
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(statuses[0], SQL_ROW_SUCCESS);
}

TEST_F(Rowset, TheOdbc2FetchAnnouncesATruncationWithARecordOfItsOwn) {
    Open(statement, status::kNoMoreData, List(1, "too long"), kIdAndName);
    EXPECT_EQ(SQLExtendedFetch(statement, SQL_FETCH_NEXT, 0, &count, statuses), SQL_SUCCESS_WITH_INFO);
    // The extra record comes first and belongs to no particular row or column, hence -1 for both.
    // The truncation itself follows with its place, row 1 and column 2.
    EXPECT_THAT(Records(), ElementsAre(ElementsAre(error::kErrorInRow, -1, -1), ElementsAre(1004, 1, 2)));
}

TEST_F(Rowset, AFailedBlockIsReportedBeforeTheWarningsOfEarlierRows) {
    Open(statement, status::kOk, List(1, "too long"), kIdAndName);
    peer.Expect("FD").Reply(status::kServerError);
    // Row 1 has already been cut short when the rowset asks for more rows and the block fails. The
    // failure must still be the first record, while row 1 keeps its own status.
    EXPECT_TRUE(Fails(statement, statement.Fetch(), status::kServerError));
    EXPECT_THAT(statuses, ElementsAre(SQL_ROW_SUCCESS_WITH_INFO, SQL_ROW_NOROW, SQL_ROW_NOROW));
}

}  // namespace
