// The queries that the server keeps prepared, the numbers it keeps them under, and preparing them again.
#include "odbc/QueryFixture.h"

namespace {

using namespace support;

const std::string kDirectQueryBody = SqlChunks(kQuery) + kNoMarkers + kNoValues + kNoLimits;

class Cache : public QueryFixture<wchar_t> {
protected:
    // Logging on takes the messages HS and CN, numbers 1 and 2, so the first request that a test
    // makes is message 3.
    Cache() { Connect({}, "STATIC CURSORS=1"); }

    // A direct query gets two answers, its description and then its rows. With kNoMoreData as
    // rowsStatus the result ends there. With kOk the cursor stays open and the rest has to be
    // fetched with FD.
    void ExpectDirectQuery(uint32_t cursor, int rowsStatus, const std::string& rows) {
        peer.Expect("DQ").StatementId(cursor).Reply(status::kOk, kQueryDescription).Reply(rowsStatus, rows);
    }

    // Expects the text to go out as DU under the given number. A statement that the driver took
    // from its cache instead would fail here.
    void DirectUpdate(Statement& statement, const std::string& sql, uint32_t cursor) {
        peer.Expect("DU").StatementId(cursor).Reply(status::kOk, ParameterBlock() + List(1));
        statement.Must(statement.Execute(sql));
    }

    // Executes a prepared query and reads it to its end.
    void Run(Statement& statement, uint32_t cursor) {
        // The row and the end of the result come in one answer, so no FD follows and the query is
        // free for other statements afterwards.
        peer.Expect("PQ").StatementId(cursor).Reply(status::kNoMoreData, List("row"));
        statement.Must(statement.Execute());
        EXPECT_EQ(statement.FetchAll(), Rows{{"row"}});
    }

    Statement first{connection}, second{connection};
};

TEST_F(Cache, AQueryOutlivesItsStatementAndServesOtherLiterals) {
    peer.Expect("DQ")
        .StatementId(1)
        .Reply(status::kOk, ColumnBlock({{"a"}, {"b"}}) + ParameterBlock({{SQL_INTEGER, 10}}))
        .Reply(status::kNoMoreData);
    first.Must(first.Execute("SELECT a, b FROM t WHERE c = 1"));
    first.Free();

    // This text differs from the first in case, blanks and literal, yet it runs as query 1. The
    // literal is not part of the cached text: it travels as a value, here one set of one value,
    // "2".
    peer.Expect("PQ")
        .StatementId(1)
        .Body(List(1, 1, "2") + kNoLimits)
        .Reply(status::kNoMoreData, List("x", "y"));
    EXPECT_EQ(second.Query("select a,b from t where c=2"), (Rows{{"x", "y"}}));
    // No request is expected here. The literal 3 is a number like 1 and 2, so query 1 is found
    // again.
    second.Must(second.Prepare("SELECT a, b FROM t WHERE c = 3"));

    // A literal of another kind makes another query.
    Prepare(second, "SELECT a, b FROM t WHERE c = 'three'", 2);
    // A single PP, the one for 'three', shows that the Prepare with 3 sent nothing. There is no CU
    // either: freeing the first statement left its query on the server.
    EXPECT_EQ(peer.Codes(), "HS CN DQ PQ PP");
}

TEST_F(Cache, AQueryInUseIsNotSharedAndTheLowestFreeOneIsTaken) {
    Prepare(first, kQuery, 1);
    // The first statement has not executed its query yet, so query 1 is still reserved for it and
    // the equal text is prepared a second time.
    Prepare(second, kQuery, 2);
    Run(second, 2);
    Run(first, 1);
    Statement third(connection);
    // Both queries have been read to their end and are free. Query 2 was released first, but the
    // third statement gets 1, so the number decides and not the order of release.
    third.Must(third.Prepare(kQuery));
    Run(third, 1);
}

TEST_F(Cache, StatementsThatShareAQueryNeverShareItsCursor) {
    Prepare(first, kQuery, 1);
    Run(first, 1);
    // The answer kOk leaves the second statement's cursor open on query 1, which the first
    // statement still has as its prepared query.
    peer.Expect("PQ").StatementId(1).Reply(status::kOk, List("second 1"));
    second.Must(second.Execute(kQuery));

    // Query 1 is busy, so the first statement sends the text again under 2. Executing 1 once more
    // would disturb the rows that the second is still reading.
    ExpectDirectQuery(2, status::kNoMoreData, List("first 1"));
    first.Must(first.Execute());
    peer.Expect("FD").StatementId(1).Reply(status::kNoMoreData, List("second 2"));
    EXPECT_EQ(second.FetchAll(), (Rows{{"second 1"}, {"second 2"}}));
    EXPECT_EQ(first.FetchAll(), Rows{{"first 1"}});
}

TEST_F(Cache, AQueryThatAnotherStatementHasOnlyPreparedIsExecutedAsItIs) {
    Prepare(first, kQuery, 1);
    Run(first, 1);
    // The first statement has executed its query before, so this one may share it. As the second
    // opens no cursor yet, the first can go on using query 1.
    second.Must(second.Prepare(kQuery));
    Run(first, 1);
    Run(second, 1);
}

TEST_F(Cache, AQueryIsPreparedAgainOnlyOnceBesideAnEqualOne) {
    Prepare(first, kQuery, 1);
    Prepare(second, kQuery, 2);
    Run(first, 1);
    // Query 1 is equal and free at this point, but the second statement does not switch to it. It
    // sends its text again under 3 and keeps that number for its next execution.
    peer.Expect("PQ").StatementId(2).Reply(404);
    ExpectDirectQuery(3, status::kNoMoreData, List("row"));
    second.Must(second.Execute());
    second.FetchAll();
    Run(second, 3);
}

TEST_F(Cache, StaticAndForwardOnlyQueriesAreKeptApart) {
    first.Must(first.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    Prepare(first, kQuery, 1);
    // This leaves query 1 free, so the cursor type is the one thing that keeps the second
    // statement from taking it.
    first.Free();
    Prepare(second, kQuery, 2);
    peer.Always("CU");
}

TEST_F(Cache, AFullCacheDropsItsFirstHundredFreeQueries) {
    Prepare(first, kQuery, 1);
    const auto text = [](uint32_t number) { return "DELETE FROM t" + std::to_string(number); };
    Statement evicted(connection);
    // Unlike the first statement's query, which is reserved until it runs, this prepared update
    // does not protect its number from being dropped.
    Prepare(evicted, text(2), 2, ParameterBlock());
    // Numbers 1 and 2 are taken already, so the 498 updates from 3 to 500 fill the cache to its
    // limit of 500.
    for (uint32_t cursor = 3; cursor <= 500; ++cursor) DirectUpdate(second, text(cursor), cursor);

    // The body holds the count 100 and then the numbers. Query 1 is in use and is passed over, so
    // the free ones from 2 to 101 go.
    std::string dropped = List(100);
    for (int cursor = 2; cursor <= 101; ++cursor) dropped += List(cursor);
    peer.Expect("UC").StatementId(0).Body(dropped);
    DirectUpdate(second, text(501), 501);

    // Number 102 is the lowest that survived, so preparing its text sends nothing.
    second.Must(second.Prepare(text(102)));
    Run(first, 1);
    // Query 2 was dropped while this statement had it prepared. The statement sends its text again
    // under the next number, 502, and the application notices nothing.
    peer.Expect("DU").StatementId(502).Reply(status::kOk, ParameterBlock() + List(1));
    EXPECT_TRUE(evicted.Ok(evicted.Execute()));
}

TEST_F(Cache, TooFewFreeQueriesArePaddedWithZeros) {
    // A deque does not move its elements when it grows at the end, so the statements already made
    // stay where they are.
    std::deque<Statement> owners;
    for (uint32_t cursor = 1; cursor <= 499; ++cursor)
        Prepare(owners.emplace_back(connection), kQuery, cursor);
    // The 499 queries above were not executed and are all in use. This update is the 500th entry
    // and the only free one.
    DirectUpdate(first, "DELETE FROM t", 500);

    std::string dropped = List(100, 500);
    // The list has a fixed length of 100 numbers: 500 and then 99 zeros.
    for (int i = 1; i < 100; ++i) dropped += List(0);
    peer.Expect("UC").Body(dropped);
    Prepare(second, kQuery, 501);
    peer.Always("CU");
}

TEST_F(Cache, AChangeOfNamespaceForgetsEveryQueryEvenWhenItIsRefused) {
    DirectUpdate(first, "DELETE FROM t", 1);
    // The refused USE has taken number 2. The cache is emptied regardless of the answer, so the
    // first text goes out with DU again, under 3, although it was sent before as 1.
    peer.Expect("DU").StatementId(2).Reply(status::kServerError);
    EXPECT_EQ(first.Execute("USE other"), SQL_ERROR);
    DirectUpdate(first, "DELETE FROM t", 3);
}

TEST_F(Cache, AQueryOfAnEarlierLinkIsPreparedAgain) {
    Prepare(first, kQuery, 1);
    Prepare(second, "DROP TABLE t", 2, ParameterBlock());
    Reconnect();
    // Numbers 1 and 2 belong to the earlier link. The driver does not try them on the new one but
    // sends the text at once, and the numbering goes on with 3.
    ExpectDirectQuery(3, status::kNoMoreData, List("row"));
    first.Must(first.Execute());
    peer.Expect("DU").StatementId(4).Reply(status::kOk, ParameterBlock() + List(0));
    second.Must(second.Execute());
    // A definition is not cached, so its number is closed with its statement. Query 3 stays on the
    // server and needs no CU.
    peer.Expect("CU").StatementId(4);
}

// ---- Cursor numbers.

TEST_F(Cache, DefinitionsAreNotCachedAndGiveTheirNumberBack) {
    DirectUpdate(first, "DROP TABLE t", 1);
    // The same text is sent in full again, and under the same number, since the first execution
    // has given it back.
    DirectUpdate(first, "DROP TABLE t", 1);
    Prepare(first, "CREATE TABLE t (a INT)", 1, ParameterBlock());
    // A definition that is only prepared keeps its number until the statement is freed. After this
    // CU the second statement can have 1.
    peer.Expect("CU").StatementId(1).Body({});
    first.Free();
    Prepare(second, kQuery, 1);
}

TEST_F(Cache, ANumberThatWentToAnotherStatementIsNeitherClosedNorFreedNorHandedOut) {
    first.Must(first.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    DirectUpdate(first, "DROP TABLE t", 1);
    Prepare(second, "CREATE TABLE t (a INT)", 1, ParameterBlock());

    first.Must(first.Close());
    // This text causes no request at all. The two PP in the list of codes below belong to the
    // second and third statements.
    first.Must(first.Prepare("SET OPTION BLOB_SUPPORT = 1"));
    first.Free();
    Statement third(connection);
    // The second statement owns number 1 now. If the first had given it back once more on Close or
    // Free, the third would get 1 here instead of 2.
    Prepare(third, kQuery, 2);
    EXPECT_EQ(peer.Codes(), "HS CN DU PP PP");
    peer.Expect("CU").StatementId(1);
}

TEST_F(Cache, ClosingAFailedResultLeavesTheQuerysNextUserAlone) {
    ExpectDirectQuery(1, status::kOk, {});
    peer.Expect("FD").Reply(status::kServerError);
    first.Must(first.Execute(kQuery));
    ASSERT_EQ(first.Fetch(), SQL_ERROR);

    peer.Expect("PQ").StatementId(1).Reply(status::kOk, List("one"));
    second.Must(second.Execute(kQuery));
    // The failed fetch has already released query 1, and the second statement has an open cursor
    // on it. A request to close it, sent for the first statement, would end the second one's
    // result.
    first.Must(first.Close());
    peer.Expect("FD").StatementId(1).Reply(status::kNoMoreData, List("two"));
    EXPECT_EQ(second.FetchAll(), (Rows{{"one"}, {"two"}}));
}

TEST_F(Cache, ANumberThatIsHandedOutAgainNoLongerStandsForItsOldQuery) {
    first.Must(first.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    second.Must(second.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    Prepare(first, kQuery, 1);
    peer.Expect("PP").StatementId(1).Reply(status::kServerError);
    // The new text is tried under number 1, which stood for kQuery until now. The cache has to
    // forget that link even though the server refuses the text, so the second statement prepares
    // kQuery afresh as 2.
    EXPECT_EQ(first.Prepare("SELECT nonsense"), SQL_ERROR);
    Prepare(second, kQuery, 2);
    peer.Always("CU");
}

// ---- Queries that the server has forgotten.

TEST_F(Cache, AForgottenQueryIsSentAgainUnderANewNumber) {
    Prepare(first, kQuery, 1);
    Run(first, 1);
    // Prepare was message 3 and Run was message 4. The refused execution, the direct query and the
    // fetch follow as 5, 6 and 7.
    peer.Expect("PQ").MessageId(5).Reply(status::kQueryUnknown);
    peer.Expect("DQ")
        .MessageId(6)
        .StatementId(2)
        .Body(kDirectQueryBody)
        .Reply(status::kOk, kQueryDescription)
        .Reply(status::kOk, List("one"));
    first.Must(first.Execute());
    peer.Expect("FD").MessageId(7).StatementId(2).Reply(status::kNoMoreData, List("two"));
    EXPECT_EQ(first.FetchAll(), (Rows{{"one"}, {"two"}}));

    // Nothing is sent: the cache now lists the query under 2, so other statements do not run into
    // the forgotten number 1.
    second.Must(second.Prepare(kQuery));
    Run(second, 2);
}

TEST_F(Cache, AForgottenUpdateIsSentAgainOnlyOnce) {
    Prepare(first, "DELETE FROM t WHERE a = 5", 1, ParameterBlock({{}}));
    peer.Expect("PU").Reply(status::kQueryUnknown);
    peer.Expect("DU")
        .StatementId(2)
        .Body(peer.Last("PP").body + kUpdateHead + List(1, 1, "5"))
        .Reply(status::kOk, ParameterBlock({{}}) + List(4));
    first.Must(first.Execute());
    EXPECT_EQ(first.RowCount(), 4);

    peer.Expect("PU").StatementId(2).Reply(status::kQueryUnknown);
    // The text has now been sent again and is still unknown. The error goes to the application
    // instead of starting a third attempt.
    peer.Expect("DU").StatementId(3).Reply(status::kQueryUnknown);
    EXPECT_TRUE(Fails(first, first.Execute(), status::kQueryUnknown));
    peer.Always("CU");
}

TEST_F(Cache, OtherColumnsAreTakenOverWhileNobodyReliesOnTheOldOnes) {
    Prepare(first, kQuery, 1);
    peer.Expect("PQ").Reply(status::kQueryUnknown);
    peer.Expect("DQ")
        .Reply(status::kOk, ColumnBlock({{"a"}, {"b"}}) + ParameterBlock())
        .Reply(status::kNoMoreData, List("x", "y"));
    // The statement has not been executed before and has no column bound, so the two new columns
    // replace the old one without an error.
    first.Must(first.Execute());
    EXPECT_EQ(first.FetchAll(), (Rows{{"x", "y"}}));
}

TEST_F(Cache, NeitherUnbindingNorAnEarlierWiderResultMakesAMismatch) {
    Open(first, status::kNoMoreData, {}, {{"a"}, {"b"}});
    Prepare(first, kQuery, 2);
    char text[8];
    first.Must(SQLBindCol(first, 1, SQL_C_CHAR, text, sizeof text, nullptr));
    Run(first, 2);
    first.Must(SQLFreeStmt(first, SQL_UNBIND));
    peer.Expect("PQ").Reply(status::kQueryUnknown);
    // The description must be compared with that of kQuery, which has one column. Neither the two
    // columns of the earlier result nor the binding that is gone may count, or this execution
    // would fail.
    ExpectDirectQuery(3, status::kNoMoreData, {});
    EXPECT_TRUE(first.Ok(first.Execute()));
}

// The application hears once that the columns have changed. From then on the statement is prepared as the
// server now describes it, and its next execution runs that query and reports the new columns.
TEST_F(Cache, AfterAMismatchTheStatementRunsTheQueryAsTheServerNowDescribesIt) {
    // Each entry differs from the prepared column in one respect: the number of columns, the name,
    // the type, the precision, the table or the flags. Any one of them is a mismatch.
    const std::vector<ColumnInfo> changes[] = {
        {{"a"}, {"m"}},
        {{"renamed"}},
        {{"a", SQL_INTEGER}},
        {{.name = "a", .precision = 51}},
        {{.name = "a", .table = "other"}},
        {{.name = "a", .flags = Hex("01")}},
    };
    peer.Always("CU");
    uint32_t cursor = 1;
    for (const bool scrolls : {false, true}) {
        for (const auto& columns : changes) {
            Statement statement(connection);
            statement.Must(statement.Set(SQL_ATTR_CURSOR_TYPE, scrolls ? SQL_CURSOR_STATIC : 0));
            peer.Expect("PP").Reply(status::kOk, kQueryDescription);
            // The number makes the text new in each of the twelve rounds, so that PP is sent and
            // no cached query is found.
            statement.Must(statement.Prepare(kQuery + std::to_string(cursor)));
            const std::string ran = scrolls ? "EX" : "PQ";
            peer.Expect(ran).Reply(status::kNoMoreData, scrolls ? "" : List("row"));
            statement.Must(statement.Execute());
            if (scrolls) peer.Expect("CC");
            statement.Must(statement.Close());

            // Another connection has changed the table.
            const char* direct = scrolls ? "DX" : "DQ";
            peer.Expect(ran).Reply(status::kQueryUnknown);
            {
                auto preparedAgain = peer.Expect(direct);
                preparedAgain.Reply(status::kOk, ColumnBlock(columns) + ParameterBlock());
                // These rows come although the execution is going to fail. They must be read and
                // thrown away, or the next request would take them for its own answer.
                if (!scrolls) preparedAgain.Reply(status::kOk, List("stale", "stale"));
            }
            // The direct execution has opened a cursor under the new number. The application
            // cannot use it after the error, so the driver closes it itself.
            peer.Expect("CC");
            EXPECT_TRUE(Fails(statement, statement.Execute(), error::kMismatch));
            EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kCursorState));
            const uint32_t queryAgain = peer.Last(direct).statementId;
            EXPECT_EQ(peer.Last("CC").statementId, queryAgain);

            peer.Expect(ran)
                .StatementId(queryAgain)
                .Reply(status::kNoMoreData, scrolls ? "" : List("x", "y"));
            statement.Must(statement.Execute());
            SQLSMALLINT count = 0;
            statement.Must(SQLNumResultCols(statement, &count));
            EXPECT_EQ(count, std::ssize(columns));
            if (!scrolls) {
                // The answer holds two values, "x" and "y". They make one row when there are two
                // columns and two rows when there is one.
                EXPECT_EQ(statement.FetchAll().size(), columns.size() == 2 ? 1U : 2U);
            }
            ++cursor;
        }
    }
    ExpectInStep();
}

// A binding lasts until the application changes it, whatever becomes of the result that it was made for.
TEST_F(Cache, BindingsOutlastClosingExecutingAgainAndAChangedResult) {
    char value[8] = {};
    first.Must(SQLBindCol(first, 1, SQL_C_CHAR, value, sizeof value, nullptr));
    const auto fetched = [&] {
        first.Must(first.Fetch());
        return std::string(value);
    };
    Prepare(first, kQuery, 1);
    peer.Expect("PQ").Reply(status::kOk, List("one"));
    first.Must(first.Execute());
    EXPECT_EQ(fetched(), "one");
    peer.Expect("CC");
    first.Must(SQLCloseCursor(first));

    // The new text has a different column, and nothing is bound again before the value "two"
    // arrives in the same buffer.
    Prepare(first, "SELECT b FROM u", 2);
    peer.Expect("PQ").Reply(status::kNoMoreData, List("two"));
    first.Must(first.Execute());
    EXPECT_EQ(fetched(), "two");

    peer.Expect("PQ").Reply(status::kQueryUnknown);
    peer.Expect("DQ")
        .Reply(status::kOk, ColumnBlock({{"b"}, {"c"}}) + ParameterBlock())
        .Reply(status::kNoMoreData);
    EXPECT_TRUE(Fails(first, first.Execute(), error::kMismatch));
    // The two values are one row of the changed result. Column 1 still goes to the buffer, and
    // column 2 has no binding.
    peer.Expect("PQ").Reply(status::kNoMoreData, List("three", "x"));
    first.Must(first.Execute());
    EXPECT_EQ(fetched(), "three");
    peer.Always("CU");
}

}  // namespace
