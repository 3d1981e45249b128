// Real SQL from end to end, through the Unicode driver and the test server.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <sys/resource.h>

#include <cwchar>
#include <tuple>

#include "support/Odbc.h"
#include "support/TestServer.h"

namespace {

using namespace support;
using testing::HasSubstr;
using Connection = OdbcConnection<wchar_t>;
using Statement = OdbcStatement<wchar_t>;

constexpr long kMegabyte = 1 << 20;

// Fails the test if the process's peak memory grows by more than a few blocks' worth while it lives.
class BoundedMemory {
public:
    // The check runs when the object leaves scope, so its place among the locals decides what is
    // measured. It uses EXPECT because gtest's ASSERT macros return from the function and cannot
    // be used in a destructor.
    ~BoundedMemory() {
        // A sanitizer holds on to freed memory.
        if (dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes")) return;
        // The peak never falls, so the difference is how far this scope pushed it up, and memory
        // freed before the end still counts.
        EXPECT_LT(Peak() - start_, 4 * kMegabyte);
    }

private:
    static long Peak() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // Linux gives ru_maxrss in kilobytes, while the limit is in bytes.
        return usage.ru_maxrss * 1024;
    }

    long start_ = Peak();
};

// Rows of a number, counting from `first`, and a hundred characters.
std::string Numbers(int first, int last) {
    // The recursion stops once i reaches `last`, so Numbers(1, 3) gives 1, 2 and 3. The first row
    // comes before the comparison, so there is one row even when `last` is not above `first`. The
    // padding makes each row at least a hundred bytes, which the memory and lost link tests use to
    // get a large result.
    return "SELECT i, printf('%100d', i) FROM (WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) +
           " UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(last) + ") SELECT i FROM n)";
}

// Every test gets its own server and an open connection to it, so tables made by one test are not
// there for the next and names such as t can be reused.
class MainRoad : public testing::Test {
protected:
    explicit MainRoad(bool fast = false)
        : server(fast ? std::vector<std::string>{"--fast-insert", "--fast-select"}
                      : std::vector<std::string>{}) {
        connection.Must(connection.Connect(server.ConnectionString("STATIC CURSORS=1")));
    }

    // The statement is new for each call, so a result that another statement is still reading is
    // left alone.
    void Do(std::string_view sql) {
        Statement statement(connection);
        statement.Must(statement.Execute(sql));
    }

    Rows Query(std::string_view sql) { return Statement(connection).Query(sql); }

    // The order of these members matters: the connection needs the environment and the constructor
    // needs the server's connection string. Destruction goes the other way, so the connection goes
    // first and the server last.
    TestServer server;
    OdbcEnvironment<wchar_t> environment;
    Connection connection{environment};
};

// With and without fast insert and fast select.
class EitherRoad : public MainRoad, public testing::WithParamInterface<bool> {
protected:
    // GetParam() can be called while the base is still being built because gtest keeps the
    // parameter in a static that it sets before creating the fixture.
    EitherRoad() : MainRoad(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(, EitherRoad, testing::Bool(),
                         [](const auto& test) { return test.param ? "Fast" : "Plain"; });

// Each value goes in as wide text through one prepared insert and is read back as text, so both
// conversions must agree for the rows to match.
TEST_P(EitherRoad, ValuesOfEveryTypeComeBackAsTheyWent) {
    // The values sit at edges where a conversion would slip. 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so it would come back changed if it passed through one. One timestamp
    // lies a second before the Unix epoch, and the emoji need a surrogate pair in UTF-16.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"INTEGER", {"0", "-1", "2147483647"}},
        {"BIGINT", {"-9223372036854775807", "9007199254740993"}},
        {"NUMERIC(18,4)", {"-12345678901234.5678", "1.0001"}},
        {"DOUBLE", {"1.5", "-1024.25"}},
        {"VARCHAR(20)", {"", "it's", "Grüße", "Привет", "a😀b"}},
        {"LONGVARCHAR", {"", "Grüße 😀", std::string(70000, 'x') + "€"}},
        {"DATE", {"0001-01-01", "1840-12-31", "2024-02-29", "9999-12-31"}},
        {"TIME", {"00:00:00", "23:59:59"}},
        {"TIMESTAMP", {"1969-12-31 23:59:59", "2024-03-09 10:20:30.123456"}},
    };
    for (const auto& [type, values] : cases) {
        SCOPED_TRACE(type);
        // The table is named after the type without its size: NUMERIC(18,4) gives of_NUMERIC.
        // Without a parenthesis find() returns npos and substr() keeps the whole name.
        const std::string table = "of_" + type.substr(0, type.find('('));
        Do(std::string("CREATE TABLE ").append(table).append(" (id INTEGER PRIMARY KEY, v " + type + ")"));
        Statement insert(connection);
        // A NULL id lets the server number the rows 1, 2, 3 in order of insertion, which is what
        // `expected` counts on.
        insert.Must(insert.Prepare("INSERT INTO " + table + " (id, v) VALUES (NULL, ?)"));
        Rows expected;
        // Binding stores addresses, not values. `text` and `length` are the lambda's own copies
        // and live until it returns, so they are still there when Execute reads them, and each
        // call must bind again.
        const auto add = [&](std::wstring text, SQLLEN length, const std::string& shown) {
            insert.Must(SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 0, 0,
                                         text.data(), 0, &length));
            insert.Must(insert.Execute());
            EXPECT_EQ(insert.RowCount(), 1);
            expected.push_back({std::to_string(expected.size() + 1), shown});
        };
        for (const std::string& value : values) add(ToWide(value), SQL_NTS, value);
        // The indicator alone makes this a NULL. The text is as empty as the first VARCHAR value,
        // and the two must come back different.
        add({}, SQL_NULL_DATA, "NULL");
        EXPECT_EQ(Query("SELECT id, v FROM " + table + " ORDER BY id"), expected);
    }
}

// Read as a value, blank text would be stored as 0, midnight or the first day, which nobody gave.
TEST_P(EitherRoad, BlankTextIsNoNumberDateOrTime) {
    for (const std::string type : {"INTEGER", "BIGINT", "NUMERIC(10,2)", "DATE", "TIME", "TIMESTAMP"}) {
        const std::string table = "of_" + type.substr(0, type.find('('));
        Do("CREATE TABLE " + table + " (v " + type + ")");
        Statement insert(connection);
        insert.Must(insert.Prepare("INSERT INTO " + table + " VALUES (?)"));
        // Each blank is sent both as narrow and as wide text, so one prepared insert fails six
        // times per type and must stay usable after each failure.
        for (const std::wstring blank : {L"", L" ", L"\t"}) {
            std::string narrow = ToUtf8(blank);
            SQLLEN length = SQL_NTS;
            for (const auto& [cType, data] : {std::pair<SQLSMALLINT, void*>{SQL_C_CHAR, narrow.data()},
                                              {SQL_C_WCHAR, const_cast<wchar_t*>(blank.data())}}) {
                insert.Must(SQLBindParameter(insert, 1, SQL_PARAM_INPUT, cType, SQL_VARCHAR, 10, 0, data, 0,
                                             &length));
                EXPECT_EQ(insert.Execute(), SQL_ERROR) << type << " " << cType << " '" << narrow << "'";
                // 22018 is the ODBC state for text that is not a valid value of the target type.
                EXPECT_EQ(insert.State(), "22018");
            }
        }
        EXPECT_EQ(Query("SELECT COUNT(*) FROM " + table), (Rows{{"0"}}));
    }
}

// Several of these queries differ only in a literal or have a number that is not a plain value.
// Each must give its own result even when the driver has seen a similar text before.
TEST_P(EitherRoad, LiteralsMeanTheSameWhenTheCachedQueryIsReused) {
    Do("CREATE TABLE t (name VARCHAR(9), day DATE, price NUMERIC(6,2))");
    Do("INSERT INTO t VALUES ('Zoë', '2024-01-05', 9.75)");
    Do("INSERT INTO t VALUES ('Иван', '2024-01-06', 10.25)");
    Do("INSERT INTO t VALUES ('none', NULL, NULL)");
    EXPECT_EQ(Query("SELECT name, price FROM t WHERE day = {d '2024-01-05'}"), (Rows{{"Zoë", "9.75"}}));
    // This differs from the query before only in the date, so a reused query that kept the old
    // literal would return Zoë again.
    EXPECT_EQ(Query("SELECT name, price FROM t WHERE day = {d '2024-01-06'}"), (Rows{{"Иван", "10.25"}}));
    EXPECT_EQ(Query("SELECT day FROM t WHERE price > 9.8"), (Rows{{"2024-01-06"}}));
    // COUNT(*) counts all three rows and COUNT(day) skips the NULL, so the second column is 2 +
    // 40.
    EXPECT_EQ(Query("SELECT COUNT(*), COUNT(day) + 40 FROM t"), (Rows{{"3", "42"}}));
    EXPECT_EQ(Query("WITH x(n) AS (SELECT name FROM t WHERE price > 10) SELECT n FROM x"), (Rows{{"Иван"}}));
    // The hexadecimal literal has to be taken whole: 0x1F is 31, not a 0 followed by a name.
    EXPECT_EQ(Query("SELECT 0x1F, 7"), (Rows{{"31", "7"}}));
    // Here 1 is the position of a column. Passed as a parameter it would be a mere constant, and
    // the rows would no longer be grouped by the first column.
    EXPECT_EQ(Query("SELECT day IS NULL, COUNT(*) FROM t GROUP BY 1 ORDER BY 1"),
              (Rows{{"0", "2"}, {"1", "1"}}));
    // This and the next text open with a parenthesis instead of SELECT or WITH, and must still be
    // treated as queries that return rows.
    EXPECT_EQ(Query("((SELECT name FROM t WHERE price > 10))"), (Rows{{"Иван"}}));
    EXPECT_EQ(Query("(WITH x(n) AS (SELECT name FROM t WHERE price > 10) SELECT n FROM x)"),
              (Rows{{"Иван"}}));
}

// Half a million rows of over a hundred bytes are more than 50 MB, against an allowed growth of 4
// MB, so the test fails if the process holds the whole result.
TEST_P(EitherRoad, AResultOfAnySizeTakesTheMemoryOfAFewBlocks) {
    constexpr int kRows = 500000;
    Statement statement(connection);
    SQLINTEGER number = 0, count = 0;
    const BoundedMemory bounded;
    statement.Must(statement.Execute(Numbers(1, kRows)));
    statement.Must(SQLBindCol(statement, 1, SQL_C_SLONG, &number, 0, nullptr));
    for (SQLRETURN code; (code = statement.Fetch()) != SQL_NO_DATA;) {
        statement.Must(code);
        // Comparing with a running count makes a lost, repeated or misplaced row fail at once.
        ASSERT_EQ(number, ++count);
    }
    EXPECT_EQ(count, kRows);
}

// Two results are read by turns on one connection, at different speeds and with inserts and
// commits in between, so rows held for one statement must never reach the other.
TEST_P(EitherRoad, InterleavedStatementsEachGetAllTheirRowsInOrder) {
    constexpr int kRows = 3000;
    Do("CREATE TABLE t (n INTEGER)");
    Statement slow(connection), quick(connection);
    slow.Must(slow.Execute(Numbers(1, kRows)));
    quick.Must(quick.Execute(Numbers(1, 3 * kRows)));
    const auto next = [](Statement& statement) {
        statement.Must(statement.Fetch());
        return std::stoi(statement.Get(1));
    };
    for (int row = 1; row <= kRows; ++row) {
        ASSERT_EQ(next(slow), row);
        // Three rows are read here for each row of `slow`: at row 2 they are 4, 5 and 6. Both
        // results therefore end together, after 9000 and 3000 rows.
        for (const int step : {2, 1, 0}) ASSERT_EQ(next(quick), 3 * row - step);
        // 3000 / 250 gives the 12 inserts counted at the end. The commits come at rows 700, 1400,
        // 2100 and 2800, when both results are only partly read.
        if (row % 250 == 0) Do("INSERT INTO t VALUES (1)");
        if (row % 700 == 0) connection.Must(connection.Commit());
    }
    EXPECT_EQ(slow.Fetch(), SQL_NO_DATA);
    EXPECT_EQ(quick.Fetch(), SQL_NO_DATA);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM t"), (Rows{{"12"}}));
}

TEST_P(EitherRoad, AStaticCursorScrolls) {
    Statement statement(connection);
    // ODBC does not let the cursor type change while a cursor is open, so it is set before
    // Execute.
    statement.Must(statement.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    statement.Must(statement.Execute(Numbers(1, 50)));
    // Each move starts from where the last one ended. A negative absolute offset counts from the
    // end, so -10 in 50 rows is row 41, and 5 further on is row 46.
    const std::tuple<SQLSMALLINT, SQLLEN, const char*> moves[] = {
        {SQL_FETCH_NEXT, 0, "1"},        {SQL_FETCH_LAST, 0, "50"},     {SQL_FETCH_PRIOR, 0, "49"},
        {SQL_FETCH_ABSOLUTE, -10, "41"}, {SQL_FETCH_RELATIVE, 5, "46"}, {SQL_FETCH_FIRST, 0, "1"},
    };
    for (const auto& [orientation, offset, row] : moves) {
        statement.Must(SQLFetchScroll(statement, orientation, offset));
        EXPECT_EQ(statement.Get(1), row);
    }
    EXPECT_EQ(SQLFetchScroll(statement, SQL_FETCH_ABSOLUTE, 51), SQL_NO_DATA);
}

// From after the end, PRIOR gives the last whole rowset, or the whole result when it is shorter.
TEST_F(MainRoad, PriorFromAfterTheEndGivesTheLastRowset) {
    constexpr SQLULEN kRowset = 3;
    // With ten rows, ABSOLUTE 9 shows only rows 9 and 10, and NEXT then passes the end. PRIOR must
    // give 8, 9 and 10, counted back from the end and not from the short rowset at 9. The second
    // case jumps past the end directly.
    const struct {
        int rows;
        std::vector<std::pair<SQLSMALLINT, SQLLEN>> moves;  // the last finds no row
        std::vector<SQLINTEGER> expected;
    } cases[] = {
        {10, {{SQL_FETCH_ABSOLUTE, 9}, {SQL_FETCH_NEXT, 0}}, {8, 9, 10}},
        {10, {{SQL_FETCH_ABSOLUTE, 11}}, {8, 9, 10}},
        {2, {{SQL_FETCH_NEXT, 0}, {SQL_FETCH_NEXT, 0}}, {1, 2}},
    };
    for (const auto& [rows, moves, expected] : cases) {
        SCOPED_TRACE(rows);
        Statement statement(connection);
        std::vector<SQLINTEGER> numbers(kRowset);
        SQLULEN fetched = 0;
        statement.Must(statement.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
        statement.Must(statement.Set(SQL_ATTR_ROW_ARRAY_SIZE, kRowset));
        statement.Must(statement.SetPointer(SQL_ATTR_ROWS_FETCHED_PTR, &fetched));
        statement.Must(SQLBindCol(statement, 1, SQL_C_SLONG, numbers.data(), 0, nullptr));
        statement.Must(statement.Execute(Numbers(1, rows)));
        // The return codes differ from move to move and are not looked at. The row count checked
        // next shows that the last move found nothing.
        for (const auto& [orientation, offset] : moves) SQLFetchScroll(statement, orientation, offset);
        ASSERT_EQ(fetched, 0U);
        // A result shorter than a rowset gives it from row 1, as for any PRIOR that would begin before it.
        EXPECT_EQ(SQLFetchScroll(statement, SQL_FETCH_PRIOR, 0),
                  expected.size() < kRowset ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
        // A short result leaves the tail of the array unwritten, so only the rows fetched are
        // compared.
        numbers.resize(fetched);
        EXPECT_EQ(numbers, expected);
    }
}

// The largest parameter array, in which a few sets repeat a key.
class LargestArray : public EitherRoad {
protected:
    static constexpr int kSets = 65535;
    static constexpr int kNameSize = 12;
    using Name = wchar_t[kNameSize];

    // Set 0 stores key 0 first, and these three then try to use it again: near the start, far into
    // the array and in the very last set.
    static bool Repeats(int set) { return set == 1 || set == 40000 || set == kSets - 1; }

    static void Fill(int set, SQLINTEGER& id, Name& name, SQLLEN& nameLength) {
        id = Repeats(set) ? 0 : set;
        std::swprintf(name, kNameSize, L"né %d", set);
        // Every tenth name is NULL by its indicator, though its buffer still holds text that must
        // not be stored.
        nameLength = set % 10 == 0 ? SQL_NULL_DATA : SQL_NTS;
    }

    // The arrays must hold kSets entries. `bindType` says how the driver steps through them: by
    // the size of each element when bound by column, or by that many bytes for every pointer when
    // bound by row.
    void Insert(SQLULEN bindType, SQLINTEGER* ids, wchar_t* names, SQLLEN* nameLengths) {
        Do("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(11))");
        // The statuses start as a value that neither outcome uses, so an entry that the driver
        // leaves unwritten is caught.
        std::vector<SQLUSMALLINT> statuses(kSets, SQL_PARAM_UNUSED);
        SQLULEN processed = 0;
        Statement s(connection);
        s.Must(s.Prepare("INSERT INTO t VALUES (?, ?)"));
        s.Must(s.Set(SQL_ATTR_PARAM_BIND_TYPE, bindType));
        s.Must(s.Set(SQL_ATTR_PARAMSET_SIZE, kSets));
        s.Must(s.SetPointer(SQL_ATTR_PARAM_STATUS_PTR, statuses.data()));
        s.Must(s.SetPointer(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed));
        s.Must(SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, ids, 0, nullptr));
        s.Must(SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, kNameSize - 1, 0, names,
                                sizeof(Name), nameLengths));

        // Failed sets do not stop the rest: the call succeeds with a warning, all 65535 sets count
        // as processed, and 65532 rows are stored.
        ASSERT_EQ(s.Execute(), SQL_SUCCESS_WITH_INFO) << s.Error();
        EXPECT_EQ(s.State(), "23000");
        EXPECT_EQ(processed, SQLULEN{kSets});
        EXPECT_EQ(s.RowCount(), kSets - 3);
        for (int set = 0; set < kSets; ++set)
            ASSERT_EQ(statuses[set], Repeats(set) ? SQL_PARAM_ERROR : SQL_PARAM_SUCCESS) << "set " << set;
        // This counts the rows whose name fits their id: 7 needs 'né 7', while 20 needs NULL
        // because the CASE has no ELSE. IS is used since = would never match a NULL. A repeated
        // set that replaced row 0 would spoil the count.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM t WHERE name IS CASE WHEN id % 10 THEN 'né ' || id END"),
                  (Rows{{std::to_string(kSets - 3)}}));
    }
};
// gtest instantiates by fixture class, so this one needs its own line although its base already
// has one.
INSTANTIATE_TEST_SUITE_P(, LargestArray, testing::Bool(),
                         [](const auto& test) { return test.param ? "Fast" : "Plain"; });

TEST_P(LargestArray, BoundByColumn) {
    struct Columns {
        SQLINTEGER id[kSets];
        Name name[kSets];
        SQLLEN nameLength[kSets];
    };
    // The struct takes several megabytes, too much to put on the stack without care.
    const auto c = std::make_unique<Columns>();
    for (int set = 0; set < kSets; ++set) Fill(set, c->id[set], c->name[set], c->nameLength[set]);
    Insert(SQL_PARAM_BIND_BY_COLUMN, c->id, c->name[0], c->nameLength);
}

TEST_P(LargestArray, BoundByRow) {
    struct Set {
        SQLINTEGER id;
        Name name;
        SQLLEN nameLength;
    };
    std::vector<Set> sets(kSets);
    for (int set = 0; set < kSets; ++set) Fill(set, sets[set].id, sets[set].name, sets[set].nameLength);
    // Only the addresses in the first struct are passed. The driver reaches set n by adding n
    // times sizeof(Set), padding included.
    Insert(sizeof(Set), &sets[0].id, sets[0].name, &sets[0].nameLength);
}

// A value of `pieces` pieces goes in through SQLPutData and comes back in pieces of another size.
template <class Char>
void ExpectStreamComesBack(Connection& connection, SQLSMALLINT cType, SQLSMALLINT sqlType,
                           const std::basic_string<Char>& pattern, size_t pieces) {
    // The sizes have no common factor, so the borders of the pieces read keep shifting against
    // those of the pieces written.
    constexpr size_t kPieceIn = 100000, kPieceOut = 65521;
    // The pattern is repeated just far enough that a full piece can start at any offset within it.
    // The whole value is thus never held here, which would break the memory limit.
    std::basic_string<Char> endless, buffer(kPieceOut + 1, 0);
    while (endless.size() < kPieceIn + pattern.size()) endless += pattern;
    // Measuring starts after the test's own buffers exist, and ends after the statement declared
    // below is destroyed.
    const BoundedMemory bounded;

    Statement s(connection);
    SQLLEN length = SQL_DATA_AT_EXEC;
    SQLPOINTER token = nullptr;
    s.Must(s.Prepare("INSERT INTO t VALUES (?)"));
    s.Must(SQLBindParameter(s, 1, SQL_PARAM_INPUT, cType, sqlType, 0, 0, &token, 0, &length));
    // Execute only reports that data is wanted. The first SQLParamData chooses the parameter, the
    // pieces follow, and the second SQLParamData ends the value and completes the insert.
    ASSERT_EQ(s.Execute(), SQL_NEED_DATA);
    ASSERT_EQ(SQLParamData(s, &token), SQL_NEED_DATA);
    // Each piece starts where the last one left off in the pattern. With 7 characters, piece 1
    // starts at 100000 % 7 = 5.
    for (size_t piece = 0; piece < pieces; ++piece)
        s.Must(SQLPutData(s, &endless[piece * kPieceIn % pattern.size()], kPieceIn * sizeof(Char)));
    s.Must(SQLParamData(s, &token));

    s.Must(s.Execute("SELECT v FROM t"));
    s.Must(s.Fetch());
    // Text needs room for a terminator and binary data does not, so a full piece is kPieceOut
    // units in both cases.
    const size_t room = (cType == SQL_C_BINARY ? kPieceOut : kPieceOut + 1) * sizeof(Char);
    size_t position = 0;
    for (SQLRETURN code = SQL_SUCCESS_WITH_INFO; code == SQL_SUCCESS_WITH_INFO;) {
        code = SQLGetData(s, 1, cType, buffer.data(), static_cast<SQLLEN>(room), &length);
        ASSERT_TRUE(SQL_SUCCEEDED(code)) << s.Error();
        // Only on the last piece is `length` the size of what was delivered. Before that it tells
        // what was still to come, and the piece fills the buffer.
        const size_t size = code == SQL_SUCCESS ? length / sizeof(Char) : kPieceOut;
        ASSERT_EQ(buffer.compare(0, size, endless, position % pattern.size(), size), 0) << "at " << position;
        position += size;
    }
    EXPECT_EQ(position, pieces * kPieceIn);
}

TEST_F(MainRoad, AHundredMegabytesOfBinaryDataGoInAndComeBackInPieces) {
    Do("CREATE TABLE t (v LONGVARBINARY)");
    // All byte values occur, 0 twice. A length of 256 would hide data displaced by a multiple of
    // 256 bytes.
    std::string bytes(257, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    ExpectStreamComesBack(connection, SQL_C_BINARY, SQL_LONGVARBINARY, bytes, 1000);
}

// 280 pieces of 100000 characters are 28 million characters, which make 100 million bytes in
// UTF-8.
TEST_F(MainRoad, AHundredMegabytesOfTextGoInAndComeBackInPieces) {
    Do("CREATE TABLE t (v LONGVARCHAR)");
    // 25 bytes of UTF-8 for 7 characters.
    ExpectStreamComesBack(connection, SQL_C_WCHAR, SQL_WLONGVARCHAR, std::wstring(L"a😀😁😂😃😄😅"), 280);
}

TEST_F(MainRoad, OthersSeeATransactionOnlyWhenItIsCommitted) {
    Do("CREATE TABLE t (n INTEGER)");
    Connection other(environment);
    other.Must(other.Connect(server.ConnectionString()));
    const auto seen = [&] { return Statement(other).Query("SELECT n FROM t"); };

    // The table was created with autocommit still on, ODBC's default, so the other connection can
    // already see it.
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    Do("INSERT INTO t VALUES (1)");
    connection.Must(connection.Rollback());
    Do("INSERT INTO t VALUES (2)");
    // Row 1 has been rolled back and row 2 is pending, so neither may show yet.
    EXPECT_EQ(seen(), Rows());
    connection.Must(connection.Commit());
    EXPECT_EQ(seen(), (Rows{{"2"}}));
}

// Both rounds prepare the same text against a table of the same name. If the second used what was
// learnt about the BIGINT column, 12.5 would be stored as 12.
TEST_F(MainRoad, AValueIsNotConvertedForAColumnThatHasSinceChangedItsType) {
    char value[] = "12.5";
    for (const auto& [type, stored] : {std::pair("BIGINT", "12"), std::pair("NUMERIC(18,1)", "12.5")}) {
        Do(std::string("CREATE TABLE t (v ") + type + ")");
        Statement insert(connection);
        insert.Must(insert.Prepare("INSERT INTO t (v) VALUES (?)"));
        SQLBindParameter(insert, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 0, 0, value, 0, nullptr);
        insert.Must(insert.Execute());
        EXPECT_EQ(Query("SELECT v FROM t"), Rows{{stored}});
        Do("DROP TABLE t");
    }
}

TEST_F(MainRoad, TheCatalogDescribesATable) {
    Do("CREATE TABLE t (id INTEGER PRIMARY KEY, stamp TIMESTAMP)");
    Statement s(connection);
    // `number` counts columns from 1, as the ODBC documentation does, while the row is indexed
    // from 0.
    const auto column = [&](SQLRETURN code, size_t number) {
        s.Must(code);
        Row values;
        for (const Row& row : s.FetchAll()) values.push_back(row.at(number - 1));
        return values;
    };
    Argument<wchar_t> table("t");
    EXPECT_EQ(column(SQLTablesW(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), 3), Row{"t"});
    // Column 5 is the data type: 4 is SQL_INTEGER and 93 is SQL_TYPE_TIMESTAMP.
    EXPECT_EQ(column(SQLColumnsW(s, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0), 5),
              (Row{"4", "93"}));
    EXPECT_EQ(column(SQLPrimaryKeysW(s, nullptr, 0, nullptr, 0, table, SQL_NTS), 4), Row{"id"});
    // Column 3 is the column size: 19 characters up to the seconds, a point and 6 decimals make
    // 26.
    EXPECT_EQ(column(SQLGetTypeInfoW(s, SQL_TYPE_TIMESTAMP), 3), Row{"26"});
}

TEST_F(MainRoad, AFailedConnectSaysWhy) {
    Connection other(environment);
    // The handle is used again below, so a refused logon must leave it fit for another attempt.
    EXPECT_EQ(other.Connect(server.ConnectionString("PWD=wrong")), SQL_ERROR);
    EXPECT_EQ(other.State(), "28000");
    EXPECT_THAT(other.Message(), HasSubstr("Invalid Username/Password"));

    server.Stop();
    EXPECT_EQ(other.Connect(server.ConnectionString()), SQL_ERROR);
    EXPECT_EQ(other.State(), "08S01");
    EXPECT_THAT(other.Message(), HasSubstr("Communication link failure"));
}

TEST_F(MainRoad, BadSqlGivesTheServersTextAndLeavesTheStatementUsable) {
    Do("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    Do("INSERT INTO t VALUES (1)");
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"SELECT FROM WHERE", "42000", "syntax error"},
        {"SELECT id FROM größe", "42S02", "no such table: größe"},
        {"SELECT nothing_here FROM t", "42S22", "no such column: nothing_here"},
        {"INSERT INTO t VALUES (1)", "23000", "UNIQUE constraint failed"},
    };
    // One statement runs all the cases, so each also shows that the error before it was cleared.
    // The name größe must survive the way to the server and back in its message.
    Statement statement(connection);
    for (const auto& [sql, state, text] : cases) {
        EXPECT_EQ(statement.Execute(sql), SQL_ERROR) << sql;
        EXPECT_EQ(statement.State(), state);
        EXPECT_THAT(statement.Message(), HasSubstr(text));
    }
    EXPECT_EQ(statement.Query("SELECT id FROM t"), (Rows{{"1"}}));
}

// Rows that had already arrived may still be fetched after the stop. Then the fetch must fail,
// since SQL_NO_DATA would make a cut result look complete.
TEST_F(MainRoad, ALostLinkIsAnErrorAndNotTheEndOfTheResult) {
    Statement statement(connection);
    statement.Must(statement.Execute(Numbers(1, 100000)));
    server.Stop();
    SQLRETURN code = SQL_SUCCESS;
    while (code == SQL_SUCCESS) code = statement.Fetch();
    EXPECT_EQ(code, SQL_ERROR);
    EXPECT_EQ(statement.State(), "08S01");
    EXPECT_THAT(statement.Message(), testing::ContainsRegex("[Cc]onnection|link|pipe"));
    // A new statement on the same connection must fail as well.
    EXPECT_EQ(Statement(connection).Execute("SELECT 1"), SQL_ERROR);
}

}  // namespace
