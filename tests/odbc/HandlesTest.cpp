// The frame of the entry points, and the life of the three kinds of handle.
#include <dlfcn.h>
#include <pthread.h>

#include <list>
#include <thread>

#include "odbc/Surface.h"

namespace {

using namespace support;
using testing::ContainsRegex;
using testing::HasSubstr;

using Handles = PeerTest<wchar_t>;
constexpr size_t kLimit = 8192;

TEST_F(Handles, AnOwnerHolds8192AndTakesAnotherWhenOneIsFreed) {
    // Fills the owner up to its limit, checks that one more is refused, then frees one and checks
    // that its place can be taken. The handles are not freed here but left to their owner.
    const auto fill = [](SQLSMALLINT type, const auto& owner, size_t room) {
        std::vector<SQLHANDLE> handles(room);
        for (SQLHANDLE& handle : handles) ASSERT_EQ(SQLAllocHandle(type, owner, &handle), SQL_SUCCESS);

        // Points to itself, so it is certainly not null, and a null afterwards was written by the
        // refused call.
        SQLHANDLE extra = &extra;
        EXPECT_EQ(SQLAllocHandle(type, owner, &extra), SQL_ERROR);
        EXPECT_EQ(extra, nullptr);
        EXPECT_EQ(owner.Native(), 460);

        EXPECT_EQ(SQLFreeHandle(type, handles[0]), SQL_SUCCESS);
        EXPECT_EQ(SQLAllocHandle(type, owner, &extra), SQL_SUCCESS);
        EXPECT_EQ(owner.State(), "") << "the next call clears the diagnostics";
    };
    fill(SQL_HANDLE_STMT, connection, kLimit);
    // The environment already holds the fixture's own connection, so there is room for 8191 more.
    fill(SQL_HANDLE_DBC, environment, kLimit - 1);
}

// The address sanitizer tells of anything that is freed twice or not at all.
TEST_F(Handles, AnEnvironmentFreesAllThatIsLeftInIt) {
    SQLHENV owner = nullptr;
    // An environment has no parent, so the odd input handle must not matter.
    ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, AsPointer(1), &owner), SQL_SUCCESS);
    SQLHDBC connections[3];
    SQLHSTMT statement = nullptr;
    for (SQLHDBC& each : connections) {
        ASSERT_EQ(SQLAllocConnect(owner, &each), SQL_SUCCESS);
        for (int i = 0; i < 2; ++i) ASSERT_EQ(SQLAllocStmt(each, &statement), SQL_SUCCESS);
    }
    // The statement belongs to the last connection, which is still alive. An unknown option is
    // accepted without effect on the handle.
    EXPECT_EQ(SQLFreeStmt(statement, 99), SQL_SUCCESS);
    EXPECT_EQ(SQLFreeConnect(connections[0]), SQL_SUCCESS);
    // One connection was freed together with its two statements. Two connections with four
    // statements are left, and they go with the environment.
    EXPECT_EQ(SQLFreeEnv(owner), SQL_SUCCESS);
}

TEST_F(Handles, MissingHandlesAndPointersAreRefused) {
    const ScopedTrace trace;
    SQLHANDLE out = nullptr;
    // The calls all run while the list is being built, before the first result is checked. The
    // last one passes a valid connection, but the handle type is not one that a transaction can be
    // ended on.
    for (const SQLRETURN code :
         {SQLAllocConnect(nullptr, &out), SQLAllocStmt(nullptr, &out), SQLFreeEnv(nullptr),
          SQLFreeConnect(nullptr), SQLFreeStmt(nullptr, SQL_DROP), SQLFetch(nullptr),
          SQLPrepareW(nullptr, nullptr, 0),
          SQLDriverConnectW(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0), SQLCloseCursor(nullptr),
          SQLTransact(nullptr, nullptr, SQL_COMMIT), SQLEndTran(SQL_HANDLE_STMT, connection, SQL_COMMIT)})
        EXPECT_EQ(code, SQL_INVALID_HANDLE);

    const Statement statement(connection);
    // Here the handles themselves are good, where there is one, and it is another argument that is
    // wrong, so the result is SQL_ERROR and no longer SQL_INVALID_HANDLE.
    for (const SQLRETURN code :
         {SQLAllocEnv(nullptr), SQLAllocConnect(environment, nullptr), SQLAllocStmt(connection, nullptr),
          SQLAllocHandle(SQL_HANDLE_DESC, connection, &out), SQLAllocHandle(9, connection, &out),
          SQLFreeHandle(SQL_HANDLE_DESC, connection), SQLRowCount(statement, nullptr)})
        EXPECT_EQ(code, SQL_ERROR);
    EXPECT_THAT(trace.Text(), HasSubstr("SQL_HANDLE_DESC not implemented"));

    // Not null beforehand, so the check below shows that a refused allocation clears the output.
    out = &out;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, connection, &out), SQL_ERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(connection.State(), "HYC00") << "descriptors are not supported";
}

TEST_F(Handles, AnExceptionBecomesAnErrorWithItsText) {
    Connect();
    const ScopedTrace trace;
    Statement statement(connection);
    // Two columns are described but only one value is sent, so the fetch runs out of data in the
    // middle of the row.
    ExpectQuery(peer, {{"a"}, {"b"}}, List("half a row"));
    statement.Must(statement.Execute("SELECT a, b FROM t"));
    EXPECT_EQ(statement.Fetch(), SQL_ERROR);
    EXPECT_EQ(statement.Native(), 460);
    EXPECT_THAT(statement.Message(), HasSubstr("ends inside a row"));
    EXPECT_THAT(trace.Text(), ContainsRegex("<-- SQLFetch: [^\n]* Exception raised!"));

    // Made from a second thread, because a lock still held after the exception might let its own
    // thread in again. If it were held, this call would never return.
    std::thread([&] { EXPECT_EQ(SQLFreeStmt(statement, SQL_UNBIND), SQL_SUCCESS); }).join();
}

TEST_F(Handles, AThreadThatWaitsForTheServerCanBeCancelled) {
    // The sanitizer's runtime is looked up among the loaded symbols, so the test decides when it
    // runs and not when it is compiled.
    if (dlsym(RTLD_DEFAULT, "__asan_init"))
        GTEST_SKIP() << "the address sanitizer cannot follow a cancellation";
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    Connect();
    // The request is expected but no answer is prepared, so the commit in the other thread stays
    // in its wait for the reply.
    peer.Expect("TC");
    std::thread waiting([&] { connection.Commit(); });
    peer.Finish();
    // Cancelled only after the peer is done with the request, so the thread has already sent it
    // and holds the connection.
    pthread_cancel(waiting.native_handle());
    waiting.join();
    // Two things could go wrong here: a lock left behind would block this call for ever, and a
    // link used again could take a late answer for its own. An error at once rules out both.
    EXPECT_EQ(connection.Commit(), SQL_ERROR) << "the lock is free, and the link not used out of step";
    EXPECT_EQ(connection.Native(), 461);
}

TEST_F(Handles, ACallIsTracedWithItsArgumentsAndItsResult) {
    // Created before the trace starts, so its allocation does not appear in it.
    Statement statement(connection);
    const ScopedTrace trace;
    SQLCloseCursor(statement);
    SQLMoreResults(statement);
    // The length 3 ends the owner before the "!", so the trace has to show "zoë" and not read on.
    // The null table name is what the traced error is about.
    SQLColumnPrivilegesW(statement, nullptr, SQL_NTS, Argument<wchar_t>("zoë!"), 3, nullptr, 0, nullptr, 0);
    statement.RowCount();
    connection.Set(SQL_ATTR_ACCESS_MODE, 1);

    // Times and handles differ from run to run, so they are matched by their form only.
    const std::string time = "\\([0-9/:-]+\\) ", handle = "0x[0-9a-f]{8,}";
    // Each pattern is looked for in the whole trace, so the order of the calls among themselves is
    // not checked. The first shows that closing a cursor goes through SQLFreeStmt with option 0,
    // which is traced as a nested call, four spaces further in.
    for (const std::string& lines : {
             "--> SQLCloseCursor: " + time + "hstmt = " + handle + "\n    --> SQLFreeStmt: " + time +
                 "hstmt = " + handle + " option = 0\n    <-- SQLFreeStmt: " + time +
                 "Returning 0\n<-- SQLCloseCursor: " + time + "Returning 0\n\n",
             time + "Multiple result sets only supported for stored procedures. Returning 100\n",
             std::string("    TableQualifier: \\(null\\)\n    TableOwner: zoë\n"),
             "ERROR: SQLColumnPrivileges: " + time +
                 "Table name must be specified\n<-- SQLColumnPrivilegesW: ",
             "<-- SQLRowCount: " + time + "Row count = 0 returning 0\n",
             "--> SQLSetConnectAttrW: " + time + "hdbc = " + handle +
                 ", Attribute=101, Value=1, StringLength=0\n",
             "\n<-- SQLSetConnectAttr: " + time + "Returning 0\n",
         })
        EXPECT_THAT(trace.Text(), ContainsRegex(lines));
}

// For the thread sanitizer: whatever threads do to the handles of one environment, the locks keep one order.
TEST_F(Handles, ThreadsShareAnEnvironmentAndAConnection) {
    // The threads are joined when the list is destroyed at the end of the test, while the
    // fixture's environment and connection, which they use by reference, still exist.
    std::list<std::jthread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 100; ++round) {
                OdbcConnection<wchar_t> own(environment);
                // Not freed by the thread, so it goes with its connection while other threads work
                // in the same environment.
                SQLHSTMT leftOver = nullptr;
                own.Must(SQLAllocStmt(own, &leftOver));

                Statement statement(connection);
                wchar_t name[16];
                statement.Must(SQLGetCursorNameW(statement, name, 16, nullptr));
                EXPECT_EQ(statement.Set(SQL_ATTR_MAX_LENGTH, 1), SQL_ERROR);
                // The statement is this thread's own, so its diagnostics cannot be overwritten by
                // another thread, though the connection is shared.
                EXPECT_EQ(statement.State(), "HYC00");
                connection.Must(connection.Set(SQL_MAX_ROWS, round));
                // Ending a transaction on the environment reaches its connections, among them
                // those that other threads are just creating and freeing. This is where locks
                // taken from the top down meet calls that start at a connection or a statement.
                environment.Must(SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT));
            }
        });
    }
}

}  // namespace
