// Handles and fixtures for tests that call the ODBC functions of a linked driver, with no driver manager.
// `Char` chooses the exports: wchar_t the wide ones, char the narrow ones. Text here is always std::string:
// UTF-8 for the wide exports, the bytes as they are for the narrow ones.
//
//     using QueryTest = support::PeerTest<wchar_t>;
//     TEST_F(QueryTest, ...) {
//         Connect();
//         peer.Expect("DQ")...;
//         Statement statement(connection);
//         EXPECT_EQ(statement.Query("SELECT a FROM t"), (Rows{{"1"}, {"NULL"}}));
//     }
#pragma once

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/ScriptedPeer.h"
#include "support/Text.h"

namespace support {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// An integer attribute's value.
inline SQLPOINTER AsPointer(SQLULEN value) {
    return reinterpret_cast<SQLPOINTER>(value);
}

struct Diagnostic {
    std::string state;  // empty when there is no such record
    SQLINTEGER native = 0;
    std::string message;

    friend std::ostream& operator<<(std::ostream& out, const Diagnostic& diagnostic) {
        return out << diagnostic.state << " (" << diagnostic.native << ") " << diagnostic.message;
    }
};

// One width of the exports that take text.
template <class Char>
struct Exports;

template <>
struct Exports<wchar_t> {
    using SqlChar = SQLWCHAR;
    static constexpr SQLSMALLINT kCType = SQL_C_WCHAR;
    static constexpr auto DriverConnect = SQLDriverConnectW;
    static constexpr auto ExecDirect = SQLExecDirectW;
    static constexpr auto Prepare = SQLPrepareW;
    static constexpr auto NativeSql = SQLNativeSqlW;
    static constexpr auto GetDiagRec = SQLGetDiagRecW;
    static constexpr auto GetDiagField = SQLGetDiagFieldW;
    static constexpr auto SetConnectAttr = SQLSetConnectAttrW;
    static constexpr auto SetStmtAttr = SQLSetStmtAttrW;
    static constexpr auto GetStmtAttr = SQLGetStmtAttrW;
    static std::wstring In(std::string_view text) { return ToWide(text); }
    static std::string Out(std::wstring_view text) { return ToUtf8(text); }
};

template <>
struct Exports<char> {
    using SqlChar = SQLCHAR;
    static constexpr SQLSMALLINT kCType = SQL_C_CHAR;
    static constexpr auto DriverConnect = SQLDriverConnect;
    static constexpr auto ExecDirect = SQLExecDirect;
    static constexpr auto Prepare = SQLPrepare;
    static constexpr auto NativeSql = SQLNativeSql;
    static constexpr auto GetDiagRec = SQLGetDiagRec;
    static constexpr auto GetDiagField = SQLGetDiagField;
    static constexpr auto SetConnectAttr = SQLSetConnectAttr;
    static constexpr auto SetStmtAttr = SQLSetStmtAttr;
    static constexpr auto GetStmtAttr = SQLGetStmtAttr;
    static std::string In(std::string_view text) { return std::string(text); }
    static std::string Out(std::string_view text) { return std::string(text); }
};

// A text argument, good until the end of the statement: SQLTablesW(..., Argument<wchar_t>("t"), SQL_NTS, ...)
template <class Char>
class Argument {
public:
    using SqlChar = typename Exports<Char>::SqlChar;
    explicit Argument(std::string_view text) : text_(Exports<Char>::In(text)) {}
    operator SqlChar*() { return reinterpret_cast<SqlChar*>(text_.data()); }

private:
    std::basic_string<Char> text_;
};

template <class Char, SQLSMALLINT kType>
class OdbcHandle {
public:
    explicit OdbcHandle(SQLHANDLE parent) {
        if (SQLAllocHandle(kType, parent, &handle_) != SQL_SUCCESS) throw std::runtime_error("no handle");
    }
    OdbcHandle(const OdbcHandle&) = delete;
    ~OdbcHandle() { Free(); }

    operator SQLHANDLE() const { return handle_; }

    SQLRETURN Free() {
        const SQLHANDLE handle = std::exchange(handle_, nullptr);
        return handle ? SQLFreeHandle(kType, handle) : SQLRETURN{SQL_SUCCESS};
    }

    Diagnostic Error(SQLSMALLINT record = 1) const {
        using SqlChar = typename Exports<Char>::SqlChar;
        Char state[6] = {}, message[2048] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(
                Exports<Char>::GetDiagRec(kType, handle_, record, reinterpret_cast<SqlChar*>(state), &native,
                                          reinterpret_cast<SqlChar*>(message), std::size(message), &length)))
            return {};
        return {Exports<Char>::Out(state), native, Exports<Char>::Out(message)};
    }
    std::string State() const { return Error().state; }

    // The row or parameter set that each record names.
    std::vector<SQLLEN> RecordRows() const {
        SQLINTEGER count = 0;
        Exports<Char>::GetDiagField(kType, handle_, 0, SQL_DIAG_NUMBER, &count, 0, nullptr);
        std::vector<SQLLEN> rows(count);
        for (SQLINTEGER record = 1; record <= count; ++record)
            Exports<Char>::GetDiagField(kType, handle_, record, SQL_DIAG_ROW_NUMBER, &rows[record - 1], 0,
                                        nullptr);
        return rows;
    }
    SQLINTEGER Native() const { return Error().native; }
    std::string Message() const { return Error().message; }

    // EXPECT_TRUE(statement.Ok(SQLFetch(statement))) shows the diagnostic when the code is not SQL_SUCCESS.
    testing::AssertionResult Ok(SQLRETURN code) const {
        if (code == SQL_SUCCESS) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "returned " << code << ": " << Error();
    }

    // Ends the test, by an exception, when the code is not SQL_SUCCESS.
    void Must(SQLRETURN code) const {
        if (code != SQL_SUCCESS) throw std::runtime_error(Ok(code).message());
    }

private:
    SQLHANDLE handle_ = nullptr;
};

template <class Char>
class OdbcEnvironment : public OdbcHandle<Char, SQL_HANDLE_ENV> {
public:
    explicit OdbcEnvironment(SQLULEN version = SQL_OV_ODBC3) : OdbcHandle<Char, SQL_HANDLE_ENV>(nullptr) {
        this->Must(SQLSetEnvAttr(*this, SQL_ATTR_ODBC_VERSION, AsPointer(version), 0));
    }
};

template <class Char>
class OdbcConnection : public OdbcHandle<Char, SQL_HANDLE_DBC> {
public:
    explicit OdbcConnection(SQLHENV environment) : OdbcHandle<Char, SQL_HANDLE_DBC>(environment) {}
    ~OdbcConnection() {
        if (static_cast<SQLHANDLE>(*this)) SQLDisconnect(*this);
    }

    SQLRETURN Connect(std::string_view connectionString) {
        return Exports<Char>::DriverConnect(*this, nullptr, Argument<Char>(connectionString), SQL_NTS,
                                            nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    }
    SQLRETURN Set(SQLINTEGER attribute, SQLULEN value) {
        return Exports<Char>::SetConnectAttr(*this, attribute, AsPointer(value), 0);
    }
    SQLRETURN Commit() { return SQLEndTran(SQL_HANDLE_DBC, *this, SQL_COMMIT); }
    SQLRETURN Rollback() { return SQLEndTran(SQL_HANDLE_DBC, *this, SQL_ROLLBACK); }
};

template <class Char>
class OdbcStatement : public OdbcHandle<Char, SQL_HANDLE_STMT> {
public:
    explicit OdbcStatement(SQLHDBC connection) : OdbcHandle<Char, SQL_HANDLE_STMT>(connection) {}

    SQLRETURN Execute(std::string_view sql) {
        return Exports<Char>::ExecDirect(*this, Argument<Char>(sql), SQL_NTS);
    }
    SQLRETURN Prepare(std::string_view sql) {
        return Exports<Char>::Prepare(*this, Argument<Char>(sql), SQL_NTS);
    }
    SQLRETURN Execute() { return SQLExecute(*this); }
    SQLRETURN Fetch() { return SQLFetch(*this); }
    SQLRETURN Close() { return SQLFreeStmt(*this, SQL_CLOSE); }

    SQLRETURN Set(SQLINTEGER attribute, SQLULEN value) { return SetPointer(attribute, AsPointer(value)); }
    SQLRETURN SetPointer(SQLINTEGER attribute, SQLPOINTER value) {
        return Exports<Char>::SetStmtAttr(*this, attribute, value, 0);
    }

    // What follows throws when a call fails.

    SQLULEN Attribute(SQLINTEGER attribute) {
        SQLULEN value = 0;
        this->Must(Exports<Char>::GetStmtAttr(*this, attribute, &value, 0, nullptr));
        return value;
    }

    SQLLEN RowCount() {
        SQLLEN count = 0;
        this->Must(SQLRowCount(*this, &count));
        return count;
    }

    // A column of the current row as text, or "NULL".
    std::string Get(SQLUSMALLINT column) {
        std::basic_string<Char> text;
        for (SQLRETURN code = SQL_SUCCESS_WITH_INFO; code == SQL_SUCCESS_WITH_INFO;) {
            Char piece[1024] = {};
            SQLLEN length = 0;
            code = SQLGetData(*this, column, Exports<Char>::kCType, piece, sizeof piece, &length);
            if (code != SQL_SUCCESS_WITH_INFO) this->Must(code);
            if (length == SQL_NULL_DATA) return "NULL";
            text += piece;
        }
        return Exports<Char>::Out(text);
    }

    Row GetRow() {
        SQLSMALLINT count = 0;
        this->Must(SQLNumResultCols(*this, &count));
        Row row;
        for (SQLSMALLINT column = 1; column <= count; ++column) row.push_back(Get(column));
        return row;
    }

    // The rows that remain; the cursor is closed after them.
    Rows FetchAll() {
        Rows rows;
        for (SQLRETURN code; (code = Fetch()) != SQL_NO_DATA;) {
            this->Must(code);
            rows.push_back(GetRow());
        }
        this->Must(Close());
        return rows;
    }

    Rows Query(std::string_view sql) {
        this->Must(Execute(sql));
        return FetchAll();
    }
};

// A connection, not yet connected, beside a scripted peer that outlives it.
template <class Char>
class PeerTest : public testing::Test {
protected:
    using Statement = OdbcStatement<Char>;

    // `keys` are further keys of the connection string: "STATIC CURSORS=1".
    void Connect(const LogonOptions& options = {}, const std::string& keys = {}) {
        peer.Logon(options);
        connection.Must(connection.Connect(peer.ConnectionString(keys)));
    }

    ScriptedPeer peer;
    OdbcEnvironment<Char> environment;
    OdbcConnection<Char> connection{environment};
};

}  // namespace support
