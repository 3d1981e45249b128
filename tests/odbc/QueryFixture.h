// Steps that the tests of plain queries and updates share.
#pragma once

#include <string>
#include <vector>

#include "support/Odbc.h"

namespace support {

inline const std::string kQuery = "SELECT a FROM t";
inline const std::string kQueryDescription = ColumnBlock({{"a"}}) + ParameterBlock();

// The parts of execution requests.
inline const std::string kNoMarkers = List(0);
inline const std::string kNoValues = List(1, 0);
inline const std::string kNoLimits = List(0, 0);
inline const std::string kUpdateHead = List(Null, 0);

// The native errors that the driver itself reports.
namespace error {
inline constexpr int kOutOfStep = 452, kGeneral = 460, kLinkFailure = 461, kInvalidColumn = 463,
                     kSequence = 464, kMismatch = 478, kErrorInRow = 1001, kConnectionReset = 12104,
                     kOutOfRange = 22003, kCursorState = 24000;
}

template <class Char>
class QueryFixture : public PeerTest<Char> {
protected:
    using Statement = OdbcStatement<Char>;

    // So that a commit reaches the server.
    QueryFixture() { this->connection.Must(this->connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF)); }

    // Executes a query that is new to the connection. With kOk the driver goes on to ask for a block.
    void Open(Statement& statement, int rowsStatus, const std::string& rows,
              const std::vector<ColumnInfo>& columns = {{"a"}}) {
        this->peer.Expect("DQ")
            .Reply(status::kOk, ColumnBlock(columns) + ParameterBlock())
            .Reply(rowsStatus, rows);
        statement.Must(statement.Execute("SELECT a FROM t" + std::to_string(++queries_)));
    }

    // Prepares a text that the server is to be asked about under the number `cursor`.
    void Prepare(Statement& statement, const std::string& sql, uint32_t cursor,
                 const std::string& description = kQueryDescription) {
        this->peer.Expect("PP").StatementId(cursor).Reply(status::kOk, description);
        statement.Must(statement.Prepare(sql));
    }

    // The first column of the next row.
    static std::string Next(Statement& statement) {
        statement.Must(statement.Fetch());
        return statement.Get(1);
    }

    // Fails unless the link is open and the next reply on it is that of the next request.
    void ExpectInStep() {
        this->peer.Expect("TC").Reply();
        EXPECT_TRUE(this->connection.Ok(this->connection.Commit()));
    }

    void Reconnect(const LogonOptions& options = {}) {
        SQLDisconnect(this->connection);
        this->Connect(options);
    }

private:
    int queries_ = 0;
};

template <class Char>
testing::AssertionResult Fails(const OdbcStatement<Char>& statement, SQLRETURN code, SQLINTEGER native) {
    if (code == SQL_ERROR && statement.Native() == native) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "returned " << code << ": " << statement.Error();
}

// Which of these it is depends on who notices first that the link has ended.
inline bool IsLinkFailure(const Diagnostic& diagnostic) {
    constexpr int kBrokenPipe = 12032;
    return diagnostic.native == error::kConnectionReset || diagnostic.native == kBrokenPipe ||
           diagnostic.native == error::kLinkFailure;
}

inline void BindInput(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType,
                      void* data, SQLLEN size = 0, SQLLEN* indicator = nullptr) {
    EXPECT_EQ(
        SQLBindParameter(statement, number, SQL_PARAM_INPUT, cType, sqlType, 0, 0, data, size, indicator),
        SQL_SUCCESS);
}

}  // namespace support
