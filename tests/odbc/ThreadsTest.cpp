// Threads that share a connection or an environment. Each checks its own results, and ThreadSanitizer, under
// which these tests also run, tells of races and of locks taken in two orders.
#include <atomic>
#include <barrier>
#include <latch>
#include <list>

#include "odbc/QueryFixture.h"
#include "odbc/Surface.h"
#include "odbc/vexaodbc.h"
#include "support/TestServer.h"

extern "C" unsigned short debugthreadsflag;

namespace {

using namespace support;
using Connection = OdbcConnection<wchar_t>;
using Statement = OdbcStatement<wchar_t>;

constexpr int kThreads = 4, kRounds = 6;

// Sixteen rows fill a block.
constexpr int kRowWidth = 2000, kRows = 50;

// Runs `work` in several threads at once, each with its number.
void InThreads(const std::function<void(int)>& work) {
    std::latch start(kThreads);
    std::list<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            start.arrive_and_wait();
            EXPECT_NO_THROW(work(thread)) << "in thread " << thread;
        });
    }
}

// Repeats `work` in a thread of its own for as long as the result lives.
std::jthread Meanwhile(std::function<void(int)> work) {
    return std::jthread([work = std::move(work)](const std::stop_token& stop) {
        for (int round = 0; !stop.stop_requested(); ++round) {
            ASSERT_NO_THROW(work(round));
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // locks are not fair
        }
    });
}

// A query of several blocks. All have the same text, so they compete for the connection's cached queries.
class Counting : public Statement {
public:
    explicit Counting(SQLHDBC connection) : Statement(connection) {
        Must(SQLBindParameter(*this, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &next_, 0, nullptr));
    }

    SQLRETURN From(int first) {
        next_ = first;
        end_ = first + kRows;
        return Execute("SELECT n + ?, filler FROM numbers ORDER BY n");
    }

    // Fetches up to `count` rows and checks them. Returns the code of the last fetch.
    SQLRETURN Read(int count = kRows + 1) {
        SQLRETURN code = SQL_SUCCESS;
        while (count-- > 0 && (code = Fetch()) == SQL_SUCCESS) EXPECT_EQ(Get(1), std::to_string(next_++));
        EXPECT_TRUE(code != SQL_NO_DATA || next_ == end_) << end_ - next_ << " rows are missing";
        return code;
    }

    void ReadToTheEnd() {
        EXPECT_EQ(Read(), SQL_NO_DATA) << Error();
        Must(Close());
    }

private:
    SQLINTEGER next_ = 0, end_ = 0;
};

enum class Trace { Off, On, Switched };

class Threads : public testing::TestWithParam<Trace> {
protected:
    Threads() {
        connection.Must(connection.Connect(server.ConnectionString("STATIC CURSORS=1")));
        Do(connection, "CREATE TABLE notes (id INTEGER, note LONGVARCHAR)");
        Do(connection, "CREATE TABLE numbers (n INTEGER, filler VARCHAR(4000))");
        for (int n = 0; n < kRows; ++n)
            Do(connection, "INSERT INTO numbers VALUES (" + std::to_string(n) + ", '" +
                               std::string(kRowWidth, 'x') + "')");

        debugthreadsflag = GetParam() == Trace::Switched;
        if (GetParam() != Trace::Off) trace_.emplace();
        if (GetParam() == Trace::Switched)
            switcher_ = Meanwhile([&](int round) { idle_.Must(idle_.Set(SQL_ATTR_DRIVER_LOG, round % 2)); });
    }

    static void Do(SQLHDBC on, const std::string& sql) {
        Statement statement(on);
        statement.Must(statement.Execute(sql));
    }

    // A long value goes to the server and comes back, both in several requests.
    static void StoreAndReadNote(SQLHDBC on, int id) {
        std::string note(1500, static_cast<char>('a' + id % 26));
        Statement statement(on);
        SQLLEN length = SQL_NTS;
        statement.Must(statement.Prepare("INSERT INTO notes VALUES (" + std::to_string(id) + ", ?)"));
        statement.Must(SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0,
                                        note.data(), 0, &length));
        statement.Must(statement.Execute());
        EXPECT_EQ(Statement(on).Query("SELECT note FROM notes WHERE id = " + std::to_string(id)),
                  Rows{{note}});
    }

    // The text of the error has to be asked of the server.
    static void FailAndExplain(SQLHDBC on) {
        Statement statement(on);
        EXPECT_EQ(statement.Execute("SELECT a FROM nowhere"), SQL_ERROR);
        EXPECT_THAT(statement.Message(), testing::HasSubstr("nowhere"));
    }

    // Each thread has a result open when `end` is called, and reads on until something fails.
    void EndLinkUnderReaders(const std::function<void()>& end) {
        std::barrier opened(kThreads);
        InThreads([&](int thread) {
            Counting query(connection);
            EXPECT_TRUE(query.Ok(query.From(thread * 1000)));
            opened.arrive_and_wait();
            if (thread == 0) end();
            while (query.Read() == SQL_NO_DATA && query.From(thread * 1000) == SQL_SUCCESS) continue;
            EXPECT_TRUE(IsLinkFailure(query.Error())) << query.Error();
            EXPECT_EQ(query.Free(), SQL_SUCCESS);
        });
    }

    TestServer server{"--fast-insert", "--fast-select"};
    OdbcEnvironment<wchar_t> environment;
    Connection connection{environment};

private:
    Connection idle_{environment};
    std::optional<ScopedTrace> trace_;
    std::jthread switcher_;
};

std::string NameOf(const testing::TestParamInfo<Trace>& test) {
    return std::array{"TraceOff", "TraceOn", "TraceSwitched"}[test.index];
}
INSTANTIATE_TEST_SUITE_P(, Threads, testing::Values(Trace::Off, Trace::On, Trace::Switched), NameOf);

TEST_P(Threads, StatementsOfOneConnectionEachGetTheirOwnRows) {
    connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    const auto committer = Meanwhile([&](int) { connection.Must(connection.Commit()); });
    InThreads([&](int thread) {
        Counting kept(connection);
        for (int round = 0; round < kRounds; ++round) {
            const int id = thread * kRounds + round;
            kept.Must(kept.From(id * 1000));
            kept.Must(kept.Read(round * kRows / kRounds));
            StoreAndReadNote(connection, id);
            FailAndExplain(connection);
            Counting abandoned(connection);  // freed while the server owes it a block
            abandoned.Must(abandoned.From(-id));
            kept.ReadToTheEnd();
        }
    });
}

TEST_P(Threads, ConnectionsOfOneEnvironmentComeAndGo) {
    const auto bystander = Meanwhile([&](int) {
        EXPECT_EQ(SQLSetEnvAttr(environment, SQL_ATTR_OUTPUT_NTS, AsPointer(SQL_FALSE), 0), SQL_ERROR);
        environment.Error();
        environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(SQL_OV_ODBC3), 0));
    });
    const ScopedDataSources sources("[shop]\nHost=localhost\nPort=" + std::to_string(server.Port()) +
                                    "\nNamespace=USER\nUID=demo\nPassword=demo\n");
    InThreads([&](int thread) {
        for (int round = 0; round < kRounds; ++round) {
            Connection own(environment);
            own.Must(own.Connect("DSN=shop"));
            StoreAndReadNote(own, thread * kRounds + round);
            own.Must(own.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
            Counting query(own);
            query.Must(query.From(thread));
            environment.Must(SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT));
            FailAndExplain(own);
            query.ReadToTheEnd();
            own.Must(own.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON));  // nothing to commit once disconnected

            SQLHSTMT leftToItsConnection = nullptr;
            own.Must(SQLAllocStmt(own, &leftToItsConnection));
        }
    });
}

TEST_P(Threads, WhatIsSetForTheWholeConnectionSpoilsNoOpenResult) {
    const auto setter = Meanwhile([&](int round) {
        const bool odd = round % 2 != 0;
        connection.Must(connection.Set(SQL_CURSOR_TYPE, odd ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY));
        connection.Must(connection.Set(SQL_QUERY_TIMEOUT, 100 + round));
        connection.Must(connection.Set(SQL_MAX_ROWS, odd ? kRows : 0));
        connection.Must(connection.Set(SQL_CONCURRENCY, odd ? SQL_CONCUR_READ_ONLY : SQL_CONCUR_LOCK));
        connection.Must(
            connection.Set(SQL_ATTR_TXN_ISOLATION, odd ? SQL_TXN_READ_COMMITTED : SQL_TXN_READ_UNCOMMITTED));
        Do(connection, odd ? "SET OPTION BLOB_SUPPORT = 0" : "SET OPTION BLOB_SUPPORT = 1");
    });
    InThreads([&](int thread) {
        Counting query(connection);
        for (int round = 0; round < kRounds; ++round) {
            query.Must(query.From(thread * 1000 + round));
            SQLULEN timeout = 0;
            query.Must(SQLGetStmtAttrW(query, SQL_ATTR_QUERY_TIMEOUT, &timeout, 0, nullptr));
            query.ReadToTheEnd();
        }
    });
}

TEST_P(Threads, OnlyOneStatementGetsACursorName) {
    std::atomic<int> winners = 0;
    std::barrier allHaveTried(kThreads);
    InThreads([&](int) {
        for (int round = 0; round < kRounds; ++round) {
            Statement statement(connection);
            wchar_t made[16];
            EXPECT_TRUE(statement.Ok(SQLGetCursorNameW(statement, made, std::size(made), nullptr)));
            const std::string wanted = "round" + std::to_string(round);
            if (SQLSetCursorNameW(statement, Argument<wchar_t>(wanted), SQL_NTS) == SQL_SUCCESS) ++winners;
            allHaveTried.arrive_and_wait();
        }
    });
    EXPECT_EQ(winners, kRounds);
}

TEST_P(Threads, AStatementMayBeWatchedAndCancelledFromAnotherThread) {
    Statement shared(connection);
    InThreads([&](int thread) {
        for (int round = 0; round < kRounds; ++round) {
            if (thread == 0) shared.Must(shared.Execute("SELECT n FROM numbers"));
            if (thread == 1) shared.Must(SQLCancel(shared));
            // Whatever these find, rows or a closed cursor, they must leave the statement whole.
            for (int row = 0; row < kRows; ++row) shared.Fetch();
            shared.Error();
        }
    });
    EXPECT_EQ(shared.Query("SELECT max(n) FROM numbers"), Rows{{std::to_string(kRows - 1)}});
}

TEST_P(Threads, AllLearnThatTheServerHasGone) {
    EndLinkUnderReaders([&] { server.Stop(); });
}

// Ending the environment's transactions meets a link that goes down under other threads' work, and one that
// is idle.
TEST_P(Threads, TheEnvironmentsCommitHearsOfEveryLinkThatGoes) {
    Connection second(environment);
    second.Must(second.Connect(server.ConnectionString()));
    for (Connection* each : {&connection, &second})
        each->Must(each->Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    std::barrier working(kThreads);
    InThreads([&](int thread) {
        Statement statement(connection);  // the stand-in would hold one connection's work for the other's
        for (int round = 0; round < kRounds; ++round) {
            if (thread == 0 && round == kRounds / 2) server.Stop();
            const SQLRETURN inserted = statement.Execute("INSERT INTO numbers VALUES (" +
                                                         std::to_string(thread * 100 + round) + ", 'x')");
            if (!SQL_SUCCEEDED(inserted)) {
                EXPECT_TRUE(IsLinkFailure(statement.Error())) << statement.Error();
            }
            SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT);  // its record is any thread's
            if (round == 0) working.arrive_and_wait();
        }
    });
    // Whatever the links took with them is lost, and the environment says so; nothing else fails.
    if (SQLEndTran(SQL_HANDLE_ENV, environment, SQL_COMMIT) != SQL_SUCCESS) {
        EXPECT_EQ(environment.State(), "08S01") << environment.Error();
    }
    for (Connection* each : {&connection, &second}) EXPECT_EQ(each->Commit(), SQL_ERROR);
}

TEST_P(Threads, AllLearnThatOneHasDisconnected) {
    EndLinkUnderReaders([&] { EXPECT_EQ(SQLDisconnect(connection), SQL_SUCCESS); });
    connection.Must(connection.Connect(server.ConnectionString()));
    StoreAndReadNote(connection, 1);
}

}  // namespace
