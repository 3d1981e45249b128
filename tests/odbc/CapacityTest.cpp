// Many connections, many statements, and a long life that leaves nothing behind.
#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>

#include <deque>
#include <filesystem>

#include "support/Odbc.h"
#include "support/TestServer.h"

namespace {

using namespace support;
using Connection = OdbcConnection<wchar_t>;
using Statement = OdbcStatement<wchar_t>;

long OpenDescriptors() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
}

// Unlike a leak checker, this also sees what a handle hoards until it is freed.
long AllocatedBytes() {
    if (void* sanitizers = dlsym(RTLD_DEFAULT, "__sanitizer_get_current_allocated_bytes"))
        return static_cast<long>(reinterpret_cast<size_t (*)()>(sanitizers)());
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>(heap.uordblks + heap.hblkhd);
}

class Capacity : public testing::Test {
protected:
    static std::string Echo(size_t number) { return "SELECT 0 + " + std::to_string(number); }
    static Rows Echoed(size_t number) { return {{std::to_string(number)}}; }

    // A refused logon, then a good one with a query, a failure, and a result that is left open.
    void Visit(Connection& connection, size_t number) const {
        EXPECT_EQ(connection.Connect(server.ConnectionString("PWD=wrong")), SQL_ERROR);
        connection.Must(connection.Connect(server.ConnectionString()));
        Statement statement(connection);
        EXPECT_EQ(statement.Query(Echo(number)), Echoed(number));
        EXPECT_EQ(statement.Execute("SELECT a FROM nowhere"), SQL_ERROR);
        EXPECT_NE(statement.Message(), "");
        statement.Must(statement.Execute(Echo(number) + " AS left_open"));
        connection.Must(SQLDisconnect(connection));
    }

    TestServer server;
    OdbcEnvironment<wchar_t> environment;
};

TEST_F(Capacity, TwoThousandConnectionsAreOpenAtOnce) {
    constexpr size_t kConnections = 2000, kSpareDescriptors = 500;
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_max < kConnections + kSpareDescriptors) GTEST_SKIP() << "too few descriptors are allowed";
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);

    const long before = OpenDescriptors();
    std::deque<Connection> connections;
    while (connections.size() < kConnections) {
        Connection& connection = connections.emplace_back(environment);
        connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
        connection.Must(connection.Connect(server.ConnectionString()));
    }
    EXPECT_EQ(OpenDescriptors() - before, kConnections);
    EXPECT_TRUE(environment.Ok(SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT)));
    // Not on all of them, since each query costs the server descriptors of its own.
    for (size_t i = 0; i < kConnections; i += 50)
        EXPECT_EQ(Statement(connections[i]).Query(Echo(i)), Echoed(i));
    connections.clear();
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(Capacity, EveryStatementThatAConnectionCanHoldHasAResultOpen) {
    constexpr size_t kStatements = 8192;
    Connection connection(environment);
    connection.Must(connection.Connect(server.ConnectionString("STATIC CURSORS=1")));
    std::deque<Statement> statements;
    for (size_t i = 0; i < kStatements; ++i) {
        Statement& statement = statements.emplace_back(connection);
        // The rows of a static cursor stay on the server, under a number that no other may get.
        if (i % 2 != 0) statement.Must(statement.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
        statement.Must(statement.Execute(Echo(i)));
    }
    for (size_t i = 0; i < kStatements; ++i) ASSERT_EQ(statements[i].FetchAll(), Echoed(i));
    statements.clear();
    EXPECT_EQ(Statement(connection).Query(Echo(1)), Echoed(1));
}

TEST_F(Capacity, ALongRunOfConnectionsLeaksNeitherMemoryNorDescriptors) {
    constexpr long kWarmUpRounds = 50, kRounds = 500, kSmallestBlock = 16;
    Connection reused(environment);
    const auto run = [&](long rounds) {
        for (long round = 0; round < rounds; ++round) {
            Visit(reused, round);
            const OdbcEnvironment<wchar_t> ownEnvironment;
            Connection fresh(ownEnvironment);
            Visit(fresh, round);
        }
    };
    run(kWarmUpRounds);
    const long descriptors = OpenDescriptors(), bytes = AllocatedBytes();
    run(kRounds);
    EXPECT_LT(AllocatedBytes() - bytes, kRounds * kSmallestBlock);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
