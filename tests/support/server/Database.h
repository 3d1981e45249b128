// One connection to the SQLite database, with its failures turned into the server's error numbers.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

enum ErrorNumber {
    kBadSql = 1,
    kUnknownTable = 30,
    kUnknownColumn = 31,
    kValueCountMismatch = 62,
    kInvalidValue = 104,
    kConstraintViolated = 108,
    kGeneralError = 400,
};

// The number becomes the reply's status, and the text the answer to "OE".
struct Error : std::runtime_error {
    Error(int errorNumber, const std::string& text) : std::runtime_error(text), number(errorNumber) {}
    int number;
};

struct CloseSqlite {
    void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqliteStatement = std::unique_ptr<sqlite3_stmt, CloseSqlite>;

struct TableColumn {
    std::string name;
    std::string declaredType;
    bool nullable;
};

class Database {
public:
    // SQLite would round exact numbers to doubles, so they are kept as text that sorts by this collation.
    static constexpr const char* kDecimalCollation = "by_value";
    static constexpr const char* kSchema = "main";

    explicit Database(const std::string& path);

    SqliteStatement Prepare(const std::string& sql);
    // True when there is a row.
    bool Step(sqlite3_stmt* statement);
    // Runs a statement to its end and gives the number of rows it changed.
    int64_t Change(sqlite3_stmt* statement);
    // All rows as text, for one statement with text arguments.
    std::vector<std::vector<std::string>> Run(const std::string& sql,
                                              const std::vector<std::string>& arguments = {});

    std::vector<TableColumn> Columns(const std::string& table);
    // Catches up with the schema, and gives a number that changes with it.
    int SchemaGeneration();

    // False when a transaction is open already.
    bool Begin();
    void End(bool commit);

private:
    Error LastError() const;

    std::unique_ptr<sqlite3, CloseSqlite> connection_;
    SqliteStatement schemaProbe_;
};

// Empty for NULL.
std::string_view ColumnText(sqlite3_stmt* statement, int column);

}  // namespace server
