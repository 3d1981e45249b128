// Preparing and executing: the bytes of each request, the bindings they come from, and what is made of
// replies.
#include <array>
#include <cstddef>

#include "odbc/CountedSql.h"
#include "odbc/QueryFixture.h"
#include "odbc/Surface.h"

namespace {

using namespace support;
using Statuses = std::vector<SQLUSMALLINT>;

// What the parameter info says of each marker: where it came from, and its format.
const Raw kMarker{List(63, 0)}, kIntegerLiteral{List(99, 10)}, kShortText{List(99, 1)}, kNull{List(99, 0)};

// Both columns are markers and there is no literal, so the values in a request are exactly those
// bound, two to a set.
const std::string kInsert = "INSERT INTO t VALUES (?, ?)";
// The entries follow the markers of kInsert in order: an integer, then a text of 8. Tests that
// need a date or a wider text there hand Prepare a block of their own for the same insert.
const std::string kInsertDescription = ParameterBlock({{SQL_INTEGER, 10}, {SQL_VARCHAR, 8}});
constexpr int kUniqueViolation = 119;

// Gives each test an open connection and one statement on it, plus buffers for the bindings. A
// test states with peer.Expect which request must come and how it is answered, then makes the ODBC
// call and compares return code, statuses, counts and diagnostics.
class Execute : public QueryFixture<wchar_t> {
protected:
    Execute() { Connect(); }

    // Binds one integer for each set, and a status array.
    void BindArray(size_t sets) {
        // Resizing may move the storage, so it has to come before data() is bound below. A test
        // that wants another number of sets must call this function again instead of resizing
        // numbers itself. Values already there are kept, and added ones are 0.
        numbers.resize(sets);
        // Starting from SQL_PARAM_UNUSED clears what an earlier execution left, so a test with
        // several cases compares the statuses of its own case.
        statuses.assign(sets, SQL_PARAM_UNUSED);
        BindInput(statement, 1, SQL_C_SLONG, SQL_INTEGER, numbers.data());
        statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, sets));
        statement.Must(statement.SetPointer(SQL_ATTR_PARAM_STATUS_PTR, statuses.data()));
    }

    std::vector<SQLINTEGER> numbers;
    Statuses statuses;
    // Declared after the two vectors, so it is destroyed first, while the buffers whose addresses
    // it was given still exist. As a member initializer it also runs before the Connect() in the
    // constructor body.
    Statement statement{connection};
};

// The text that leaves differs from the text given: keywords go in capitals, the final semicolon
// is dropped, and literals and markers alike become numbered parameters. For 5, ? and 'it''s €'
// their kinds are sent in that order, then one set of three values: "5", -300 and the text with
// its doubled quote reduced to one.
TEST_F(Execute, ADirectQueryCarriesTextValuesAndLimits) {
    SQLINTEGER id = -300;
    BindInput(statement, 1, SQL_C_SLONG, SQL_INTEGER, &id);
    // The timeout and the row limit set here close the body, as List(30, 1000).
    statement.Must(statement.Set(SQL_ATTR_QUERY_TIMEOUT, 30));
    statement.Must(statement.Set(SQL_ATTR_MAX_ROWS, 1000));
    statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, 5));  // a query has one set all the same
    // The five entries start as errors, so success in the first and unused in the other four can
    // come only from the driver.
    statuses.assign(5, SQL_PARAM_ERROR);
    statement.Must(statement.SetPointer(SQL_ATTR_PARAM_STATUS_PTR, statuses.data()));
    peer.Expect("DQ")
        .MessageId(3)
        .StatementId(1)
        .Body(SqlChunks("SELECT a FROM t WHERE b = :%qpar(1) AND c = :%qpar(2) AND d = :%qpar(3)") +
              List(3, kIntegerLiteral, kMarker, kShortText) + List(1, 3, "5", -300, u"it's €") +
              List(30, 1000))
        .Reply(status::kOk, ColumnBlock({{"a"}}) + ParameterBlock({{}, {}, {}}))
        .Reply(status::kNoMoreData, List("x"));
    statement.Must(statement.Execute("select a from t where b = 5 AND c = ? AND d = 'it''s €';"));
    EXPECT_EQ(statuses, (Statuses{SQL_PARAM_SUCCESS, SQL_PARAM_UNUSED, SQL_PARAM_UNUSED, SQL_PARAM_UNUSED,
                                  SQL_PARAM_UNUSED}));
    // A query has no count of changed rows, and -1 says so. The row itself comes with the second
    // reply, whose status also ends the fetch.
    EXPECT_EQ(statement.RowCount(), -1);
    EXPECT_EQ(statement.FetchAll(), Rows{{"x"}});
}

using CountedSqlTest = CountedSql<wchar_t>;

TEST_F(CountedSqlTest, EndsOnlyWhereTheApplicationCounted) {
    ReadAsCounted();
}

TEST_F(Execute, ADirectUpdateReportsItsRowCount) {
    // The literal NULL is taken out of the text like other literals: it becomes parameter 1, and
    // its value travels as Null in the one set.
    peer.Expect("DU")
        .Body(SqlChunks("UPDATE t SET a = :%qpar(1)") + List(1, kNull) + kUpdateHead + List(1, 1, Null))
        .Reply(status::kOk, ParameterBlock({{}}) + List(5000000000));
    statement.Must(statement.Execute("UPDATE t SET a = NULL"));
    // 5000000000 does not fit in 32 bits, so a count narrowed anywhere between the reply and
    // SQLRowCount would show here.
    EXPECT_EQ(statement.RowCount(), 5000000000);

    // The direct execution left the statement prepared, so running it again sends PU with the
    // values and without the text.
    peer.Expect("PU").Body(kUpdateHead + List(1, 1, Null)).Reply(status::kNoMoreData, List(0));
    EXPECT_EQ(statement.Execute(), SQL_NO_DATA);
    EXPECT_EQ(statement.RowCount(), 0);
}

// ODBC 3 has a searched UPDATE or DELETE that changed no row say so; SQLRowCount still reads the count.
TEST_F(Execute, ASearchedChangeOfNoRowHasNoDataUnderOdbc3) {
    // The form of the statement decides as well as the count. A comment in front and small letters
    // must not hide a DELETE, while an INSERT from a query and a change WHERE CURRENT OF a cursor
    // stay plain successes with 0 rows under both versions.
    const struct {
        const char* sql;
        int rows;
        SQLRETURN odbc3, odbc2;
    } cases[] = {
        {"UPDATE t SET n = 2 WHERE n = 5", 0, SQL_NO_DATA, SQL_SUCCESS},
        {"/* why */ delete from t where n = 5", 0, SQL_NO_DATA, SQL_SUCCESS},
        {"UPDATE t SET n = 2", 3, SQL_SUCCESS, SQL_SUCCESS},
        {"INSERT INTO t SELECT n FROM u WHERE n = 5", 0, SQL_SUCCESS, SQL_SUCCESS},
        {"UPDATE t SET n = 2 WHERE CURRENT OF c", 0, SQL_SUCCESS, SQL_SUCCESS},
    };
    peer.Always("CU");
    int table = 0;
    // The version changes on the environment while the same connection stays open, so the driver
    // has to consult it when it executes and cannot settle it when it connects.
    for (const SQLULEN version : {SQL_OV_ODBC3, SQL_OV_ODBC2}) {
        environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(version), 0));
        for (const auto& [text, rows, odbc3, odbc2] : cases) {
            const SQLRETURN expected = version == SQL_OV_ODBC3 ? odbc3 : odbc2;
            // Each on a table of its own, so that no text is found among those prepared already.
            std::string sql = text;
            // find gives the blank before the name, so one character further is the t to replace:
            // the third text becomes "UPDATE t3 SET n = 2". The numbers run on through the second
            // version, up to t10. A text added to the cases must contain " t ", or find returns
            // npos and npos + 1 is 0, the first character.
            sql.replace(sql.find(" t ") + 1, 1, "t" + std::to_string(++table));
            Statement change(connection);
            peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(rows));
            EXPECT_EQ(change.Execute(sql), expected) << sql << " " << version;
            EXPECT_EQ(change.RowCount(), rows);
            // The reply status is kOk even with 0 rows, so SQL_NO_DATA has to be derived from the
            // count, on the prepared way as on the direct one.
            peer.Expect("PU").Reply(status::kOk, List(rows));
            EXPECT_EQ(change.Execute(), expected) << sql << " " << version;
            EXPECT_EQ(change.RowCount(), rows);
        }
    }

    // Also for an array none of whose sets changed a row, and when the execution ends with the last value
    // supplied at execution.
    environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(SQL_OV_ODBC3), 0));
    {
        Statement sets(connection);
        SQLINTEGER keys[2] = {5, 6};
        BindInput(sets, 1, SQL_C_SLONG, SQL_INTEGER, keys);
        sets.Must(sets.Set(SQL_ATTR_PARAMSET_SIZE, 2));
        // Two counts of 0 make SQL_NO_DATA. The next request answers 0 and 1, which is a success
        // because one set did change a row.
        peer.Expect("DU").Reply(status::kOk, ParameterBlock({{SQL_INTEGER, 10}}) + List(0, 0));
        EXPECT_EQ(sets.Execute("DELETE FROM t WHERE n = ?"), SQL_NO_DATA);
        peer.Expect("PU").Reply(status::kOk, List(0, 1));
        EXPECT_EQ(sets.Execute(), SQL_SUCCESS);
    }
    SQLLEN atExecution = SQL_DATA_AT_EXEC;
    SQLPOINTER token = nullptr;
    // The address of atExecution serves twice: as the value pointer, which ODBC hands back as the
    // token, and as the indicator that defers the value.
    BindInput(statement, 1, SQL_C_CHAR, SQL_VARCHAR, &atExecution, 0, &atExecution);
    peer.Expect("PP").Reply(status::kOk, ParameterBlock({{SQL_VARCHAR, 8}}));
    // With its value still missing the statement cannot go out as DU. PP prepares it first, and PU
    // leaves from the SQLParamData call that follows the last piece, so that call returns the
    // result of the execution.
    ASSERT_EQ(statement.Execute("UPDATE t SET a = ? WHERE n = 5"), SQL_NEED_DATA);
    ASSERT_EQ(SQLParamData(statement, &token), SQL_NEED_DATA);
    statement.Must(SQLPutData(statement, Argument<char>("x"), SQL_NTS));
    peer.Expect("PU").Reply(status::kOk, List(0));
    EXPECT_EQ(SQLParamData(statement, &token), SQL_NO_DATA);
    EXPECT_EQ(statement.RowCount(), 0);
}

TEST_F(Execute, APreparedQueryIsDescribedOnceAndGetsItsRowsWithEachExecution) {
    peer.Expect("PP")
        .MessageId(3)
        .StatementId(1)
        .Body(SqlChunks("SELECT a FROM t WHERE b = :%qpar(1) AND c = :%qpar(2)") +
              List(2, kIntegerLiteral, kMarker))
        .Reply(status::kOk, ColumnBlock({{"a"}}) + ParameterBlock({{SQL_INTEGER, 10}, {kServerDate, 10}}));
    statement.Must(statement.Prepare("SELECT a FROM t WHERE b = 7 AND c = ?"));

    SQLSMALLINT markers = 0, type = 0;
    // The literal 7 is the server's parameter 1 and the application's marker its parameter 2, but
    // the application must see its own marker alone. One parameter is counted, and describing
    // number 1 has to reach the server's second entry, the date.
    statement.Must(SQLNumParams(statement, &markers));
    statement.Must(SQLDescribeParam(statement, 1, &type, nullptr, nullptr, nullptr));
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(type, SQL_TYPE_DATE);
    // The description stays as it is; what depends on the version is the code reported for it.
    // Going back to ODBC 3 afterwards matches the type codes that the bindings below use.
    environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(SQL_OV_ODBC2), 0));
    statement.Must(SQLDescribeParam(statement, 1, &type, nullptr, nullptr, nullptr));
    EXPECT_EQ(type, SQL_DATE);  // as ODBC 2 has it
    environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(SQL_OV_ODBC3), 0));

    // The server's date form stays in force when the parameter is unbound and bound again.
    DATE_STRUCT date{1970, 1, 1};
    // The PP was message 3, so ids 4 and 5 show that counting and describing parameters sent
    // nothing and that an execution with its fetch takes a single PQ. Its values are the literal
    // as the text "7" and 1970-01-01 as day number 47117.
    for (const uint32_t messageId : {4, 5}) {
        BindInput(statement, 1, SQL_C_TYPE_DATE, SQL_TYPE_DATE, &date);
        peer.Expect("PQ")
            .MessageId(messageId)
            .StatementId(1)
            .Body(List(1, 2, "7", 47117) + kNoLimits)
            .Reply(status::kNoMoreData, List("x"));
        statement.Must(statement.Execute());
        EXPECT_EQ(statement.FetchAll(), Rows{{"x"}});
        statement.Must(SQLFreeStmt(statement, SQL_RESET_PARAMS));
    }
}

TEST_F(Execute, ALongTextGoesInChunksOfCharacters) {
    peer.Always("CU");
    // A chunk holds up to 7999 characters. An empty text still makes one chunk, 8000 characters
    // need a second, and 23997 fill three exactly.
    const std::pair<size_t, int> cases[] = {{0, 1}, {7999, 1}, {8000, 2}, {3 * 7999, 3}};
    for (const auto& [length, chunks] : cases) {
        std::wstring text = L"GRANT €";
        // The sample has 7 characters and é fills the rest, while length 0 cuts the sample away.
        // At 7999 characters the UTF-8 text has 6 + 3 + 2 * 7992 = 15993 bytes and is still one
        // chunk, so the limit must be counted in characters and not in bytes.
        text.resize(length, L'é');
        peer.Expect("PP").Body(SqlChunks(ToUtf8(text)) + kNoMarkers).Reply(status::kOk, ParameterBlock());
        statement.Must(statement.Prepare(ToUtf8(text)));
        // The number of chunks is the first item of the body. It is read on its own here, so that
        // the expected number does not rest on SqlChunks.
        EXPECT_EQ(ListReader(peer.Last("PP").body).NextInteger(), chunks);
    }
}

TEST_F(Execute, BoundValuesLineUpWithTheirMarkersAmongLiterals) {
    SQLINTEGER first = 11, second = 22;
    BindInput(statement, 1, SQL_C_SLONG, SQL_INTEGER, &first);
    BindInput(statement, 2, SQL_C_SLONG, SQL_INTEGER, &second);
    // Literals leave as text and the bound integers as numbers, in the order of the statement: 1,
    // first, 2, second gives "1", 11, "2", 22. A marker in the length of a type or as the first
    // argument of a function takes its turn too. The last text has one marker, so the binding of
    // second goes unused.
    const std::pair<std::string, std::string> cases[] = {
        {"UPDATE t SET a = 1, b = ?, c = 2, d = ?", List(1, 4, "1", 11, "2", 22)},
        {"UPDATE t SET a = CAST(b AS CHAR(?)), c = 3, d = ?", List(1, 3, 11, "3", 22)},
        {"UPDATE t SET a = DATEPART(?, b), c = 4, d = ?", List(1, 3, 11, "4", 22)},
        {"UPDATE t SET a = ?, c = 5", List(1, 2, 11, "5")},
    };
    for (const auto& [sql, values] : cases) {
        peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1));
        statement.Must(statement.Execute(sql));
        // The comparison covers the tail of the body, from the head of the update on, because the
        // order of the values is at stake and not the text before them.
        EXPECT_TRUE(peer.Last("DU").body.ends_with(kUpdateHead + values)) << sql;
    }
}

TEST_F(Execute, ANewTextKeepsTheBindingsAtTheirNumbersButNotTheOldTypes) {
    Prepare(statement, kInsert, 1, ParameterBlock({{SQL_INTEGER, 10}, {kServerDate, 10}}));
    char text[] = "1970-01-01";
    BindInput(statement, 2, SQL_C_CHAR, SQL_VARCHAR, text);
    // Parameter 2 is bound but parameter 1 is not, and that is enough to refuse the execution.
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_EQ(statement.State(), "07001");
    // One marker is needed and one binding exists, yet that binding has number 2 and does not move
    // down to fill number 1.
    EXPECT_EQ(statement.Execute("UPDATE t SET a = ?"), SQL_ERROR);
    EXPECT_EQ(statement.State(), "07001");

    SQLINTEGER number = 1;
    BindInput(statement, 1, SQL_C_SLONG, SQL_INTEGER, &number);
    peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1));
    statement.Must(statement.Execute("UPDATE t SET a = ?, b = ?"));
    // The characters go as they were written. Under the first text parameter 2 was a server date;
    // had that type outlived its text, the value would have been turned into a day number.
    EXPECT_TRUE(peer.Last("DU").body.ends_with(List(1, 2, 1, "1970-01-01")));
}

// SQL_C_DEFAULT stands for the C type that ODBC names for the SQL type given with it.
TEST_F(Execute, AValueOfTheDefaultCTypeIsReadAsThatOfItsSqlType) {
    SQLWCHAR city[] = L"Zürich";
    SQLLEN length = SQL_NTS;
    // Read as a 32-bit integer on a little-endian machine this would be 705032704, so the request
    // shows whether SQL_BIGINT led to a 64-bit C type.
    SQLBIGINT big = 5000000000;
    SQLDOUBLE real = 2.5;
    BindInput(statement, 1, SQL_C_DEFAULT, SQL_WVARCHAR, city, sizeof city, &length);
    BindInput(statement, 2, SQL_C_DEFAULT, SQL_BIGINT, &big);
    BindInput(statement, 3, SQL_C_DEFAULT, SQL_DOUBLE, &real);
    peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1));
    statement.Must(statement.Execute("UPDATE t SET a = ?, b = ?, c = ?"));
    EXPECT_TRUE(peer.Last("DU").body.ends_with(kUpdateHead + List(1, 3, Text("Zürich"), 5000000000, 2.5)))
        << ToHex(peer.Last("DU").body);
}

// Only the arguments of a procedure call have defaults to take.
TEST_F(Execute, ADefaultValueOutsideACallIsRefusedBeforeAnythingIsSent) {
    Prepare(statement, kInsert, 1, kInsertDescription);
    SQLINTEGER number = 1;
    // The size is that of the largest C type tried below. The zeros in it do not matter, because
    // the indicator makes the value a default whatever its C type.
    char buffer[sizeof(SQL_TIMESTAMP_STRUCT)] = {};
    SQLLEN indicator = SQL_DEFAULT_PARAM;
    BindInput(statement, 1, SQL_C_SLONG, SQL_INTEGER, &number);
    for (const SQLSMALLINT cType :
         {SQL_C_SLONG, SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY, SQL_C_DOUBLE, SQL_C_TYPE_TIMESTAMP}) {
        SCOPED_TRACE(cType);
        BindInput(statement, 2, cType, SQL_VARCHAR, buffer, sizeof buffer, &indicator);
        EXPECT_EQ(statement.Execute(), SQL_ERROR);
        EXPECT_EQ(statement.State(), "07S01");
        EXPECT_TRUE(statement.Message().ends_with("Invalid use of default parameter")) << statement.Error();
        EXPECT_EQ(statement.Execute(kInsert), SQL_ERROR);
        EXPECT_EQ(statement.State(), "07S01");
    }
    // Also in a text with named parameters that is not a call, which goes straight to the server.
    EXPECT_EQ(statement.Execute("UPDATE t SET a = ?, b = ? WHERE c = @c"), SQL_ERROR);
    EXPECT_EQ(statement.State(), "07S01");
    // In any set of an array.
    std::array<SQLLEN, 2> indicators = {SQL_NTS, SQL_DEFAULT_PARAM};
    // With an element width of 1, set 1 reads a lone terminator, which is a valid empty text. The
    // default stands in set 2, and that one set refuses the whole array.
    BindInput(statement, 2, SQL_C_CHAR, SQL_VARCHAR, buffer, 1, indicators.data());
    statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, indicators.size()));
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_EQ(statement.State(), "07S01");
    ExpectInStep();
}

TEST_F(Execute, AnArrayBoundByColumn) {
    Prepare(statement, kInsert, 1, kInsertDescription);
    char names[3][10] = {"one", "none", "threefold"};
    // Three ways to give a length: up to the terminator, null whatever the buffer holds, and a
    // byte count that cuts "threefold" to "three".
    SQLLEN lengths[] = {SQL_NTS, SQL_NULL_DATA, 5};
    SQLULEN processed = 0;
    BindArray(3);
    std::ranges::copy(std::array{1, 2, 3}, numbers.begin());
    BindInput(statement, 2, SQL_C_CHAR, SQL_VARCHAR, names, sizeof names[0], lengths);
    statement.Must(statement.SetPointer(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed));

    peer.Expect("PU")
        .Body(kUpdateHead + List(3, 2, 1, "one", 2, Null, 3, "three"))
        .Reply(status::kOk, List(1, 0, 4));
    statement.Must(statement.Execute());
    // The counts of the sets are added: 1 + 0 + 4. A set with a count of 0 has still succeeded, as
    // the statuses below confirm.
    EXPECT_EQ(statement.RowCount(), 5);
    EXPECT_EQ(processed, 3U);
    EXPECT_EQ(statuses, Statuses(3, SQL_PARAM_SUCCESS));
}

TEST_F(Execute, AnArrayBoundByRowWithAnOffset) {
    struct Record {
        SQLINTEGER id;
        char name[9];
        SQLLEN length;
    } records[] = {{1, "skipped", SQL_DATA_AT_EXEC}, {2, "two", SQL_NTS}, {3, "", SQL_NULL_DATA}};
    // At execution the offset is added to value and length pointers alike. Bound to records[0] and
    // shifted by one Record, set 1 is records[1] and set 2 is records[2]. Reading records[0] by
    // mistake would show, since its length asks for data at execution.
    SQLLEN offset = sizeof(Record);
    Prepare(statement, kInsert, 1, kInsertDescription);
    BindInput(statement, 1, SQL_C_SLONG, SQL_INTEGER, &records[0].id);
    BindInput(statement, 2, SQL_C_CHAR, SQL_VARCHAR, records[0].name, 9, &records[0].length);
    statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, 2));
    statement.Must(statement.Set(SQL_ATTR_PARAM_BIND_TYPE, sizeof(Record)));
    statement.Must(statement.SetPointer(SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset));

    peer.Expect("PU").Body(kUpdateHead + List(2, 2, 2, "two", 3, Null)).Reply(status::kOk, List(1, 1));
    EXPECT_TRUE(statement.Ok(statement.Execute()));
}

// As pyodbc binds for fast_executemany: offsets into rows that it allocates, and the bind offset after the
// bindings. The trace reads nothing behind them until the execution.
TEST_F(Execute, BuffersBoundAsOffsetsAreReadOnlyAtTheExecution) {
    // The unused member keeps id and length away from offset 0, which would be passed as a null
    // pointer and so mean no buffer or no indicator.
    struct Record {
        SQLLEN unused;
        SQLINTEGER id;
        SQLLEN length;
    };
    // Tracing is switched on before the bindings, because a trace that followed their pointers
    // would read at small offsets that are not yet addresses.
    const ScopedTrace trace;
    Prepare(statement, "INSERT INTO t VALUES (?)", 1, ParameterBlock({{SQL_INTEGER, 10}}));
    statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                    reinterpret_cast<SQLPOINTER>(offsetof(Record, id)), 0,
                                    reinterpret_cast<SQLLEN*>(offsetof(Record, length))));
    statement.Must(SQLBindCol(statement, 1, SQL_C_SLONG, reinterpret_cast<SQLPOINTER>(offsetof(Record, id)),
                              0, reinterpret_cast<SQLLEN*>(offsetof(Record, length))));
    Record records[] = {{0, 1, 0}, {0, 2, 0}};
    // The offset is the address of the array itself. Added to a bound member offset it gives a
    // real address in the first record, and the next set lies sizeof(Record) further.
    SQLLEN offset = reinterpret_cast<SQLLEN>(records);
    statement.Must(statement.Set(SQL_ATTR_PARAM_BIND_TYPE, sizeof(Record)));
    statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, 2));
    statement.Must(statement.SetPointer(SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset));
    statement.Must(statement.SetPointer(SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset));

    peer.Expect("PU").Body(kUpdateHead + List(2, 1, 1, 2)).Reply(status::kOk, List(1, 1));
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.RowCount(), 2);
    // Shows that the binding did pass through the trace; otherwise the test would prove nothing
    // about it.
    EXPECT_THAT(trace.Text(), testing::HasSubstr("SQLBindParameter"));
}

TEST_F(Execute, EachSetGetsTheStatusOfItsRowCount) {
    constexpr SQLUSMALLINT kGood = SQL_PARAM_SUCCESS, kBad = SQL_PARAM_ERROR;
    // A positive count is the number of rows of its set and a negative one its error code. In the
    // first case 1, -119, 2 give success, error, success, 3 rows in all and one record for set 2.
    // Where the list breaks off, as List(1) for three sets, the sets without a count are taken as
    // failed.
    const struct {
        int status;
        std::string counts;
        Statuses statuses;
        SQLRETURN code;
        int native;
        SQLLEN rows;
        std::vector<SQLLEN> recordRows;  // a record for each set that failed, which names it
    } cases[] = {
        {kUniqueViolation,
         List(1, -119, 2),
         {kGood, kBad, kGood},
         SQL_SUCCESS_WITH_INFO,
         kUniqueViolation,
         3,
         {2}},
        {status::kOk, List(1), {kGood, kBad, kBad}, SQL_SUCCESS_WITH_INFO, error::kErrorInRow, 1, {2, 3}},
        {kUniqueViolation, List(-119), {kBad}, SQL_ERROR, kUniqueViolation, 0, {SQL_NO_ROW_NUMBER}},
        // An array in which no set succeeded failed.
        {kUniqueViolation, List(-119, -119), {kBad, kBad}, SQL_ERROR, kUniqueViolation, 0, {1, 2}},
        {status::kOk, List(-119, -119), {kBad, kBad}, SQL_ERROR, error::kErrorInRow, 0, {1, 2}},
        {kUniqueViolation,
         "",
         Statuses(2, SQL_PARAM_DIAG_UNAVAILABLE),
         SQL_ERROR,
         kUniqueViolation,
         0,
         {SQL_NO_ROW_NUMBER}},
        // The server gave up on the request: nothing is known of any set.
        {status::kTimedOut,
         "",
         Statuses(2, SQL_PARAM_DIAG_UNAVAILABLE),
         SQL_ERROR,
         status::kTimedOut,
         0,
         {SQL_NO_ROW_NUMBER}},
    };
    // The code is passed as an argument, so Execute has finished before the body reads statuses
    // and diagnostics.
    const auto check = [&](const auto& test, SQLRETURN code) {
        EXPECT_EQ(code, test.code);
        EXPECT_EQ(statement.Native(), test.native);
        EXPECT_EQ(statuses, test.statuses);
        // Records name their sets from 1 on. A lone set that failed, or a request answered without
        // counts, has a record with SQL_NO_ROW_NUMBER instead.
        EXPECT_EQ(statement.RecordRows(), test.recordRows);
        EXPECT_EQ(statement.RowCount(), test.rows);
    };
    const std::string description = ParameterBlock({{SQL_INTEGER, 10}});
    Prepare(statement, "INSERT INTO t VALUES (?)", 1, description);
    for (const auto& test : cases) {
        SCOPED_TRACE("prepared " + ToHex(test.counts));
        // The number of sets is taken from the statuses expected, so the two cannot differ in
        // length, and the call clears the statuses of the case before.
        BindArray(test.statuses.size());
        peer.Expect("PU").Reply(test.status, test.counts);
        check(test, statement.Execute());
    }
    // Each text of its own, so that none is found among those prepared already. A request refused outright
    // comes back without the description.
    peer.Always("CU");
    int table = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE("direct " + ToHex(test.counts));
        BindArray(test.statuses.size());
        peer.Expect("DU").Reply(test.status, test.counts.empty() ? "" : description + test.counts);
        check(test, statement.Execute("INSERT INTO t" + std::to_string(++table) + " VALUES (?)"));
    }
}

// A statement without parameters goes once, with one set, whatever the set count, and is answered with one
// count: the sets that it does not have did not fail.
TEST_F(Execute, AStatementWithoutParametersHasOneSetAndOneCount) {
    const std::string noParameters = ParameterBlock({});
    Prepare(statement, "DELETE FROM t", 1, noParameters);
    // Three sets and a bound integer are offered to a text without markers. A single set with no
    // values leaves, as List(1, 0), and its outcome fills the first status while the other two
    // stay unused.
    BindArray(3);
    peer.Expect("PU").Body(kUpdateHead + List(1, 0)).Reply(status::kOk, List(2));
    EXPECT_EQ(statement.Execute(), SQL_SUCCESS);
    EXPECT_EQ(statement.RecordRows(), std::vector<SQLLEN>{});
    EXPECT_EQ(statement.RowCount(), 2);
    EXPECT_EQ(statuses, (Statuses{SQL_PARAM_SUCCESS, SQL_PARAM_UNUSED, SQL_PARAM_UNUSED}));

    // Binding again clears the success of the first execution. The failure that follows names no
    // set in its record, because the statement has just the one.
    BindArray(3);
    peer.Expect("PU").Reply(kUniqueViolation, List(-119));
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_EQ(statement.RecordRows(), std::vector<SQLLEN>{SQL_NO_ROW_NUMBER});
    EXPECT_EQ(statuses, (Statuses{SQL_PARAM_ERROR, SQL_PARAM_UNUSED, SQL_PARAM_UNUSED}));

    peer.Always("CU");
    peer.Expect("DU").Reply(status::kOk, noParameters + List(4));
    EXPECT_EQ(statement.Execute("DELETE FROM t2"), SQL_SUCCESS);
    EXPECT_EQ(statement.RecordRows(), std::vector<SQLLEN>{});
    EXPECT_EQ(statement.RowCount(), 4);
}

// Nothing is sent. The refused set is the one that its status and its record name; it counts as processed,
// and no set reads as done.
TEST_F(Execute, ASetRefusedBeforeSendingIsNamedAndNoSetReadsAsDone) {
    constexpr SQLUSMALLINT kUnused = SQL_PARAM_UNUSED, kBad = SQL_PARAM_ERROR;
    const struct {
        const char* what;
        std::array<SQLLEN, 3> indicators;
        std::string state;
        Statuses statuses;
    } cases[] = {
        {"a day that does not exist", {0, 0, 0}, "22007", {kUnused, kBad, kUnused}},
        {"a value at execution in set 2", {0, SQL_DATA_AT_EXEC, 0}, "HYC00", {kUnused, kBad, kUnused}},
        {"a value at execution in set 1", {SQL_DATA_AT_EXEC, 0, 0}, "HYC00", {kBad, kUnused, kUnused}},
        {"a default in set 2", {0, SQL_DEFAULT_PARAM, 0}, "07S01", {kUnused, kBad, kUnused}},
    };
    const std::string insert = "INSERT INTO t VALUES (?)";
    Prepare(statement, insert, 1, ParameterBlock({{kServerDate, 10}}));
    // The bad month stands in set 2 in every case. Where the indicator of set 2 is refused, the
    // state expected is that of the indicator, so it has to be judged before the value.
    DATE_STRUCT days[] = {{2024, 1, 1}, {2024, 13, 2}, {2024, 1, 3}};
    SQLULEN processed = 0;
    statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, 3));
    statement.Must(statement.SetPointer(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed));
    for (const auto& [what, indicators, state, expected] : cases) {
        SCOPED_TRACE(what);
        std::array<SQLLEN, 3> lengths = indicators;
        BindInput(statement, 1, SQL_C_TYPE_DATE, SQL_TYPE_DATE, days, 0, lengths.data());
        for (const bool direct : {false, true}) {
            // Success is written beforehand, so that a status which the driver leaves alone cannot
            // pass for SQL_PARAM_UNUSED.
            statuses.assign(3, SQL_PARAM_SUCCESS);
            statement.Must(statement.SetPointer(SQL_ATTR_PARAM_STATUS_PTR, statuses.data()));
            EXPECT_EQ(direct ? statement.Execute(insert) : statement.Execute(), SQL_ERROR);
            EXPECT_EQ(statement.State(), state);
            EXPECT_EQ(statuses, expected);
            // Sets count from 1: with the error at index 1 the refused set is 2, the processed
            // count is 2 as well, and set 3 is not included.
            const auto refused = std::ranges::find(expected, kBad) - expected.begin() + 1;
            EXPECT_EQ(processed, static_cast<SQLULEN>(refused));
            EXPECT_EQ(statement.RecordRows(), std::vector<SQLLEN>{refused});
        }
    }
    ExpectInStep();
}

TEST_F(Execute, ADirectArrayThatFailsInPartIsDescribedBeforeItsCounts) {
    BindArray(2);
    peer.Always("CU");
    // The failing status does not change the order of the reply: the description first, then -119
    // and 1. A driver that looked for counts at once would take the description for them.
    peer.Expect("DU").Reply(kUniqueViolation, ParameterBlock({{SQL_INTEGER, 10}}) + List(-119, 1));
    EXPECT_EQ(statement.Execute("INSERT INTO t VALUES (?)"), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.Native(), kUniqueViolation);
    EXPECT_EQ(statuses, (Statuses{SQL_PARAM_ERROR, SQL_PARAM_SUCCESS}));
}

TEST_F(Execute, AValueCutToItsColumnIsSentWithAWarning) {
    wchar_t text[] = L"abcdef";
    // The column size of 4 comes from the binding, and with no length pointer the text ends at its
    // terminator. So "abcdef" leaves as "abcd", and 01004 reports the cut.
    statement.Must(
        SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 4, 0, text, 0, nullptr));
    peer.Expect("DU").Reply(status::kOk, ParameterBlock({{SQL_VARCHAR, 4}}) + List(1));
    EXPECT_EQ(statement.Execute("INSERT INTO t VALUES (?)"), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.State(), "01004");
    EXPECT_TRUE(peer.Last("DU").body.ends_with(List(1, 1, "abcd")));

    // The terminator now follows the fourth character, so the text fits and the same "abcd" goes
    // out with nothing cut.
    text[4] = L'\0';
    peer.Expect("PU").Body(kUpdateHead + List(1, 1, "abcd")).Reply(status::kOk, List(1));
    EXPECT_TRUE(statement.Ok(statement.Execute()));
}

// The array is longer than what the driver holds in memory.
TEST_F(Execute, NothingOfALongArrayLeavesUnlessItsLastValueConverts) {
    constexpr size_t kSets = 3000, kWidth = 1000;
    std::string texts, expected = kUpdateHead + List(kSets, 2);
    for (size_t set = 0; set < kSets; ++set) {
        // Letters and terminator make exactly kWidth bytes, the step from set to set in the
        // binding. The letter changes with the set, so neighbouring sets sent in the wrong order
        // would alter the body.
        const std::string text(kWidth - 1, static_cast<char>('a' + set % 26));
        texts += text + '\0';
        expected += List(text, 47117);
    }
    std::vector<DATE_STRUCT> dates(kSets, {1970, 1, 1});
    Prepare(statement, kInsert, 1, ParameterBlock({{SQL_VARCHAR, kWidth}, {kServerDate, 10}}));
    BindInput(statement, 1, SQL_C_CHAR, SQL_VARCHAR, texts.data(), kWidth);
    BindInput(statement, 2, SQL_C_TYPE_DATE, SQL_TYPE_DATE, dates.data());
    statement.Must(statement.Set(SQL_ATTR_PARAMSET_SIZE, kSets));

    // 2999 sets convert before the bad one is met. A driver that sent its buffer whenever it was
    // full would by then have put part of the request on the wire.
    dates.back().month = 13;
    EXPECT_EQ(statement.Execute(), SQL_ERROR);
    EXPECT_EQ(statement.State(), "22007");
    ExpectInStep();

    dates.back().month = 1;
    std::string counts;
    for (size_t set = 0; set < kSets; ++set) counts += List(1);
    peer.Expect("PU").Body(expected).Reply(status::kOk, counts);
    statement.Must(statement.Execute());
    EXPECT_EQ(statement.RowCount(), kSets);
}

// Nothing is sent, and the reason is the value's, in a call too and whether prepared or not.
TEST_F(Execute, AValueThatDoesNotConvertIsRefusedForItsCause) {
    char oddBytes[] = "\x41\xFF\x42", noDate[] = "abc", noSuchDate[] = "2024-02-30";
    wchar_t wideNoDate[] = L"abc";
    DATE_STRUCT noDay{2024, 13, 1}, day{2024, 1, 5};
    TIME_STRUCT time{10, 20, 30};
    SQLLEN length = 0;
    // Three bytes are no whole number of wide characters. "abc" is not written as a date (22018),
    // while 2024-02-30 is, but does not exist (22007). A date for an integer and a time for a date
    // are pairs with no conversion (07006).
    const std::tuple<SQLSMALLINT, SQLSMALLINT, void*, SQLLEN, std::string> cases[] = {
        {SQL_C_BINARY, SQL_WVARCHAR, oddBytes, 3, "22018"},
        {SQL_C_TYPE_DATE, SQL_TYPE_DATE, &noDay, 0, "22007"},
        {SQL_C_CHAR, kServerDate, noDate, SQL_NTS, "22018"},
        {SQL_C_WCHAR, kServerDate, wideNoDate, SQL_NTS, "22018"},
        {SQL_C_CHAR, kServerDate, noSuchDate, SQL_NTS, "22007"},
        {SQL_C_TYPE_DATE, SQL_INTEGER, &day, 0, "07006"},
        {SQL_C_TYPE_TIME, kServerDate, &time, 0, "07006"},
    };
    peer.Always("CU");
    int number = 0;
    for (const auto& [cType, sqlType, data, size, state] : cases) {
        SCOPED_TRACE(state);
        statement.Must(SQLFreeStmt(statement, SQL_RESET_PARAMS));
        length = size;
        BindInput(statement, 1, cType, sqlType, data, 32, &length);
        const std::string table = "t" + std::to_string(++number),
                          parameters = ParameterBlock({{sqlType, 10}});
        const ParameterInfo argument{sqlType, 10, 0, 1, List("a", SQL_PARAM_INPUT)};
        const std::tuple<std::string, const char*, std::string> texts[] = {
            {"INSERT INTO " + table + " VALUES (?)", "PP", parameters},
            {"SELECT a FROM " + table + " WHERE b = ?", "PP", ColumnBlock({{"a"}}) + parameters},
            {"CALL p" + std::to_string(number) + "(?)", "SP", List(0) + CallParameterBlock({argument})},
        };
        for (const auto& [sql, prepare, description] : texts) {
            // The direct execution comes first, with no reply arranged, so the SQL type given with
            // the binding must be enough to find the cause. After the Prepare below the server's
            // description is known too, and the state has to be the same.
            EXPECT_EQ(statement.Execute(sql), SQL_ERROR);
            EXPECT_EQ(statement.State(), state);
            peer.Expect(prepare).Reply(status::kOk, description);
            statement.Must(statement.Prepare(sql));
            EXPECT_EQ(statement.Execute(), SQL_ERROR);
            EXPECT_EQ(statement.State(), state);
        }
    }
    ExpectInStep();
}

TEST_F(Execute, ARefusalIsExplainedByTheServerAndNoRowsAreAwaited) {
    const std::pair<int, std::string> cases[] = {{30, "42S02"}, {400, "HY000"}, {450, "HYT00"}};
    for (const auto& [refusal, state] : cases) {
        // More requests follow each refusal on the same statement. If the driver still waited for
        // rows after the refused DQ, the PP of the next case would be out of step.
        peer.Expect("PP").Reply(refusal);
        EXPECT_TRUE(Fails(statement, statement.Prepare(kQuery), refusal));
        peer.Expect("DQ").Reply(refusal);
        EXPECT_TRUE(Fails(statement, statement.Execute(kQuery), refusal));
        EXPECT_EQ(statement.State(), state);
        EXPECT_TRUE(statement.Message().ends_with("server error " + std::to_string(refusal)));
    }
}

TEST_F(Execute, LocalOptionsNeverReachTheServer) {
    peer.Always("CU");
    statement.Must(statement.Execute("SET OPTION SYNCHRONOUS_COMMIT = 1"));
    statement.Must(statement.Prepare("set option blob_support = 0"));
    statement.Must(statement.Execute());
    // One option was set directly and the other through a prepared statement, one in capitals and
    // one in small letters, yet nothing follows the two requests of connecting.
    EXPECT_EQ(peer.Codes(), "HS CN");

    // The server, never told, still sends long values as streams.
    Statement other(connection);
    Open(other, status::kNoMoreData, List("17"), {{"a", SQL_LONGVARCHAR}});
    // The row holds "17" in a long column. That value goes back in the request to read the stream,
    // and the reply gives the length 6 before the bytes of "stream".
    peer.Expect("AS").Body(List("17", 1023, 1)).Reply(status::kLastPiece, List(6) + "stream");
    EXPECT_EQ(Next(other), "stream");
}

TEST_F(Execute, WithoutATextThereIsNothingToExecute) {
    // No reply is arranged for this, so the driver has to refuse the call by itself as a sequence
    // error.
    EXPECT_TRUE(Fails(statement, statement.Execute(), error::kSequence));
}

}  // namespace
