// What an ODBC driver costs its host process, whichever server is behind it.
//
//   odbc_cost "CONNECTION STRING" [ROWS]
//
// Prints one "name value" line per figure. Times are the client's own CPU time, so the server's
// speed does not enter. Every value read back is checked; a wrong one ends the run.
#include <sql.h>
#include <sqlext.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The insert array, the fetch rowset and the rounding of the row count in main all use this size,
// so a change affects all three.
constexpr int kBatch = 1000;
constexpr int kLookups = 5000;
constexpr int kRepeats = 5;
constexpr int kNameSize = 41;
constexpr char kSelect[] = "SELECT id, big, ratio, name, stamp FROM cost";

// One array per column of the table; length[n - 1] holds the lengths or NULL indicators of column
// n. The insert reads these arrays and the fetches write into them.
struct Batch {
    SQLINTEGER id[kBatch];
    SQLBIGINT big[kBatch];
    SQLDOUBLE ratio[kBatch];
    char name[kBatch][kNameSize];
    SQL_TIMESTAMP_STRUCT stamp[kBatch];
    SQLLEN length[5][kBatch];
};

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "odbc_cost: %s\n", why.c_str());
    std::exit(1);
}

// SQL_SUCCESS_WITH_INFO passes, but SQL_NO_DATA counts as a failure, so a caller that expects it
// must test for it first, as Statement::Fetch does.
void Check(SQLRETURN code, SQLSMALLINT kind, SQLHANDLE handle) {
    if (SQL_SUCCEEDED(code)) return;
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(kind, handle, 1, state, &native, text, sizeof text, &length);
    Fail(std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text));
}

SQLCHAR* Text(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}
SQLPOINTER Number(SQLULEN value) {
    return reinterpret_cast<SQLPOINTER>(value);
}

class Statement {
public:
    explicit Statement(SQLHDBC connection) {
        // A failed allocation leaves no statement to ask, so the diagnostic is read from the
        // connection.
        Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle_), SQL_HANDLE_DBC, connection);
    }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle_); }
    operator SQLHSTMT() const { return handle_; }
    void Ok(SQLRETURN code) const { Check(code, SQL_HANDLE_STMT, handle_); }
    bool Fetch() const {
        const SQLRETURN code = SQLFetch(handle_);
        if (code != SQL_NO_DATA) Ok(code);
        return code != SQL_NO_DATA;
    }

private:
    SQLHSTMT handle_ = nullptr;
};

// Counts the CPU time of all threads in the process, including any that the driver starts.
double CpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e9 + now.tv_nsec;
}

constexpr char kName[] = "customer name of about thirty-two";

// Derives the changing values from the id, so that Verify can recompute them from it alone. Id 27
// gives 27000081, 3.375, a name starting with 'b' and second 27. Eighths are exact in a double,
// which lets Verify compare ratios with !=.
void Fill(Batch& batch, int slot, int id) {
    batch.id[slot] = id;
    batch.big[slot] = id * 1000003LL;
    batch.ratio[slot] = id / 8.0;
    std::memcpy(batch.name[slot], kName, sizeof kName);
    batch.name[slot][0] = static_cast<char>('a' + id % 26);
    batch.stamp[slot] = {2024, 3, 9, 10, 20, static_cast<SQLUSMALLINT>(id % 60), 0};
    // Zero marks the fixed-size values as not NULL. Only the name, at index 3, needs a real
    // length: 33 bytes, without the terminator.
    for (auto& column : batch.length) column[slot] = 0;
    batch.length[3][slot] = sizeof kName - 1;
}

// Takes the id read back as the key to the other columns, so rows may come in any order. Whether
// the id was the one wanted is not tested here: LookUp compares it with its key, and Report
// compares the number of rows.
void Verify(const Batch& batch, int slot) {
    const int id = batch.id[slot];
    if (batch.big[slot] != id * 1000003LL || batch.ratio[slot] != id / 8.0 ||
        batch.name[slot][0] != 'a' + id % 26 || batch.length[3][slot] != sizeof kName - 1 ||
        batch.stamp[slot].year != 2024 || batch.stamp[slot].second != id % 60)
        Fail("row " + std::to_string(id) + " came back wrong");
}

// The statement's rowset size decides how much of each array a fetch fills: FetchArrays asks for
// kBatch slots, while LookUp keeps the default of one row and uses slot 0.
void BindColumns(const Statement& s, Batch& b) {
    s.Ok(SQLBindCol(s, 1, SQL_C_SLONG, b.id, sizeof b.id[0], b.length[0]));
    s.Ok(SQLBindCol(s, 2, SQL_C_SBIGINT, b.big, sizeof b.big[0], b.length[1]));
    s.Ok(SQLBindCol(s, 3, SQL_C_DOUBLE, b.ratio, sizeof b.ratio[0], b.length[2]));
    s.Ok(SQLBindCol(s, 4, SQL_C_CHAR, b.name, kNameSize, b.length[3]));
    s.Ok(SQLBindCol(s, 5, SQL_C_TYPE_TIMESTAMP, b.stamp, sizeof b.stamp[0], b.length[4]));
}

// Each workload returns the number of rows it moved.

int InsertArrays(SQLHDBC connection, Batch& b, int rows) {
    Statement s(connection);
    s.Ok(SQLPrepare(s, Text("INSERT INTO cost (id, big, ratio, name, stamp) VALUES (?, ?, ?, ?, ?)"),
                    SQL_NTS));
    s.Ok(SQLSetStmtAttr(s, SQL_ATTR_PARAMSET_SIZE, Number(kBatch), 0));
    const auto bind = [&](int n, SQLSMALLINT c, SQLSMALLINT sql, SQLULEN size, void* data, SQLLEN stride) {
        s.Ok(SQLBindParameter(s, n, SQL_PARAM_INPUT, c, sql, size, 0, data, stride, b.length[n - 1]));
    };
    bind(1, SQL_C_SLONG, SQL_INTEGER, 10, b.id, sizeof b.id[0]);
    bind(2, SQL_C_SBIGINT, SQL_BIGINT, 19, b.big, sizeof b.big[0]);
    bind(3, SQL_C_DOUBLE, SQL_DOUBLE, 15, b.ratio, sizeof b.ratio[0]);
    // For character data the buffer length is also the step from one array element to the next, so
    // it must be kNameSize and not the length of the text.
    bind(4, SQL_C_CHAR, SQL_VARCHAR, kNameSize - 1, b.name, kNameSize);
    bind(5, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, b.stamp, sizeof b.stamp[0]);
    // The driver reads the bound arrays anew at each SQLExecute, so refilling them is enough.
    // Every batch is sent whole, which matches the returned count only because rows is a multiple
    // of kBatch.
    for (int first = 0; first < rows; first += kBatch) {
        for (int slot = 0; slot < kBatch; ++slot) Fill(b, slot, first + slot);
        s.Ok(SQLExecute(s));
    }
    return rows;
}

int FetchArrays(SQLHDBC connection, Batch& b) {
    Statement s(connection);
    SQLULEN fetched = 0;
    s.Ok(SQLExecDirect(s, Text(kSelect), SQL_NTS));
    s.Ok(SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, Number(kBatch), 0));
    // Each fetch stores its number of rows here. Verify must stay below it, since a short last
    // rowset leaves earlier rows in the slots after it.
    s.Ok(SQLSetStmtAttr(s, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    BindColumns(s, b);
    int rows = 0;
    for (; s.Fetch(); rows += static_cast<int>(fetched))
        for (SQLULEN slot = 0; slot < fetched; ++slot) Verify(b, static_cast<int>(slot));
    return rows;
}

// Fetches one row at a time and copies each value into slot 0 with a call of its own. Columns are
// read in ascending order, since ODBC lets a driver refuse any other.
int FetchByValue(SQLHDBC connection, Batch& b) {
    Statement s(connection);
    s.Ok(SQLExecDirect(s, Text(kSelect), SQL_NTS));
    int rows = 0;
    for (; s.Fetch(); ++rows) {
        s.Ok(SQLGetData(s, 1, SQL_C_SLONG, b.id, sizeof b.id[0], b.length[0]));
        s.Ok(SQLGetData(s, 2, SQL_C_SBIGINT, b.big, sizeof b.big[0], b.length[1]));
        s.Ok(SQLGetData(s, 3, SQL_C_DOUBLE, b.ratio, sizeof b.ratio[0], b.length[2]));
        s.Ok(SQLGetData(s, 4, SQL_C_CHAR, b.name, kNameSize, b.length[3]));
        s.Ok(SQLGetData(s, 5, SQL_C_TYPE_TIMESTAMP, b.stamp, sizeof b.stamp[0], b.length[4]));
        Verify(b, 0);
    }
    return rows;
}

int LookUp(SQLHDBC connection, Batch& b, int rows) {
    Statement s(connection);
    SQLINTEGER key = 0;
    s.Ok(SQLPrepare(s, Text((std::string(kSelect) + " WHERE id = ?").c_str()), SQL_NTS));
    // Binds the address of key, not its value, so the loop only has to assign key before it
    // executes again.
    s.Ok(SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &key, 0, nullptr));
    BindColumns(s, b);
    for (int i = 0; i < kLookups; ++i) {
        // Spreads the lookups over the table: with 100000 rows the keys run 0, 7919, 15838, and at
        // i = 13 the product 102947 wraps to 2947. The largest product is below 40 million and
        // fits an int.
        key = i * 7919 % rows;
        s.Ok(SQLExecute(s));
        if (!s.Fetch() || b.id[0] != key) Fail("key " + std::to_string(key) + " not found");
        Verify(b, 0);
        // Closes the cursor but keeps the prepared statement and the bindings. With the cursor
        // still open, the next SQLExecute would fail.
        s.Ok(SQLFreeStmt(s, SQL_CLOSE));
    }
    return kLookups;
}

// Times whole workloads, including their allocation of a statement and their calls to Verify. It
// prints the median, index 2 of 5 or 1 of 3 after sorting, so one slow run does not move the
// figure.
template <class Workload>
void Report(const char* name, int repeats, int expectedRows, Workload workload) {
    std::vector<double> costs;
    for (int i = 0; i < repeats; ++i) {
        const double start = CpuNanoseconds();
        if (workload() != expectedRows) Fail(std::string(name) + " moved the wrong number of rows");
        costs.push_back((CpuNanoseconds() - start) / expectedRows);
    }
    std::sort(costs.begin(), costs.end());
    std::printf("%s %.0f\n", name, costs[costs.size() / 2]);
}

// On Linux ru_maxrss is in kilobytes. It is the peak since the process began, so main reads it
// after all the workloads.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Fail("usage: odbc_cost \"CONNECTION STRING\" [ROWS]");
    // Rounds down to whole batches, but to no fewer than one: 2500 gives 2000, while 500 or a word
    // that is not a number gives 1000.
    const int rows = std::max(1, (argc > 2 ? std::atoi(argv[2]) : 100000) / kBatch) * kBatch;

    SQLHENV environment = nullptr;
    SQLHDBC connection = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &environment);
    // The version has to be set before a connection can be allocated from the environment.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, Number(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    const auto ok = [&](SQLRETURN code) { Check(code, SQL_HANDLE_DBC, connection); };
    ok(SQLDriverConnect(connection, nullptr, Text(argv[1]), SQL_NTS, nullptr, 0, nullptr,
                        SQL_DRIVER_NOPROMPT));
    {
        Statement s(connection);
        // The result is ignored, because on a first run there is no table to drop.
        SQLExecDirect(s, Text("DROP TABLE cost"), SQL_NTS);
        s.Ok(SQLExecDirect(
            s,
            Text("CREATE TABLE cost (id INTEGER PRIMARY KEY, big BIGINT, ratio DOUBLE PRECISION,"
                 " name VARCHAR(40), stamp TIMESTAMP)"),
            SQL_NTS));
    }

    static Batch batch;
    ok(SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, Number(SQL_AUTOCOMMIT_OFF), 0));
    // Runs once, since a second run would insert the same primary keys. With autocommit off all
    // batches share one transaction, and its commit stays outside the measured time.
    Report("insert_array_ns_per_row", 1, rows, [&] { return InsertArrays(connection, batch, rows); });
    ok(SQLEndTran(SQL_HANDLE_DBC, connection, SQL_COMMIT));
    ok(SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, Number(SQL_AUTOCOMMIT_ON), 0));

    Report("fetch_array_ns_per_row", kRepeats, rows, [&] { return FetchArrays(connection, batch); });
    Report("fetch_getdata_ns_per_row", kRepeats, rows, [&] { return FetchByValue(connection, batch); });
    Report("lookup_ns_per_query", 3, kLookups, [&] { return LookUp(connection, batch, rows); });
    std::printf("peak_memory_kb %ld\n", PeakKilobytes());

    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
}
