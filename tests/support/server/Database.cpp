#include "support/server/Database.h"

#include <cstdlib>

namespace server {
namespace {

constexpr int kLockWaitMilliseconds = 60000;

// The texts come with a size and no closing zero, so each is copied for strtold. "1.50" equals
// "1.5", and "9" sorts before "10".
int CompareByValue(void*, int leftSize, const void* left, int rightSize, const void* right) {
    const auto value = [](const void* text, int size) {
        return std::strtold(std::string(static_cast<const char*>(text), size).c_str(), nullptr);
    };
    const long double a = value(left, leftSize), b = value(right, rightSize);
    return (a > b) - (a < b);
}

}  // namespace

Database::Database(const std::string& path) {
    sqlite3* connection = nullptr;
    const int result = sqlite3_open_v2(
        path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    connection_.reset(connection);
    if (result != SQLITE_OK) throw LastError();
    sqlite3_busy_timeout(connection, kLockWaitMilliseconds);
    sqlite3_create_collation(connection, kDecimalCollation, SQLITE_UTF8, nullptr, CompareByValue);
    // A client reaches no file but the scratch database.
    sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
    for (const char* setting : {"journal_mode = WAL", "synchronous = OFF", "foreign_keys = ON"})
        Run(std::string("PRAGMA ") + setting);
    schemaProbe_ = Prepare("SELECT 1 FROM sqlite_master WHERE 0");
}

SqliteStatement Database::Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection_.get(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw LastError();
    if (!statement) throw Error(kBadSql, "the statement is empty");
    return SqliteStatement(statement);
}

bool Database::Step(sqlite3_stmt* statement) {
    const int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) return true;
    // The reset repeats the error of a failed step, and after SQLITE_DONE makes the statement
    // ready to run again.
    if (sqlite3_reset(statement) != SQLITE_OK || result != SQLITE_DONE) throw LastError();
    return false;
}

int64_t Database::Change(sqlite3_stmt* statement) {
    const int64_t before = sqlite3_total_changes64(connection_.get());
    while (Step(statement)) continue;
    // SQLite keeps its last count through statements that change no rows: a CREATE TABLE after an
    // INSERT of 3 rows would still report 3. Only a grown total shows that the count is this
    // statement's own.
    return sqlite3_total_changes64(connection_.get()) == before ? 0 : sqlite3_changes64(connection_.get());
}

std::vector<std::vector<std::string>> Database::Run(const std::string& sql,
                                                    const std::vector<std::string>& arguments) {
    const SqliteStatement statement = Prepare(sql);
    int position = 0;
    for (const std::string& argument : arguments)
        sqlite3_bind_text(statement.get(), ++position, argument.c_str(), -1, SQLITE_STATIC);
    std::vector<std::vector<std::string>> rows;
    while (Step(statement.get())) {
        auto& row = rows.emplace_back();
        for (int column = 0; column < sqlite3_column_count(statement.get()); ++column)
            row.emplace_back(ColumnText(statement.get(), column));
    }
    return rows;
}

std::vector<TableColumn> Database::Columns(const std::string& table) {
    std::vector<TableColumn> columns;
    // pk is 0 outside the primary key, so a key column counts as not nullable even without NOT
    // NULL.
    for (const auto& row : Run("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)", {table}))
        columns.push_back({row[0], row[1], row[2] == "0" && row[3] == "0"});
    return columns;
}

int Database::SchemaGeneration() {
    // The probe has no rows, so Step resets it at once. After a schema change SQLite prepares it
    // again, which raises the counter read below; the 0 there keeps the counter running.
    Step(schemaProbe_.get());
    return sqlite3_stmt_status(schemaProbe_.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
}

bool Database::Begin() {
    if (!sqlite3_get_autocommit(connection_.get())) return false;
    // Taking the write lock at once lets a second writer wait for it instead of failing.
    Run("BEGIN IMMEDIATE");
    return true;
}

void Database::End(bool commit) {
    if (sqlite3_get_autocommit(connection_.get())) return;
    try {
        Run(commit ? "COMMIT" : "ROLLBACK");
    } catch (const Error&) {
        // A failed COMMIT can leave the transaction open. If it has ended already the inner call
        // returns at once, and the COMMIT's error is rethrown.
        if (commit) End(false);
        throw;
    }
}

Error Database::LastError() const {
    static constexpr std::pair<const char*, ErrorNumber> kPhrases[] = {
        {"no such table", kUnknownTable},        {"no such column", kUnknownColumn},
        {"has no column named", kUnknownColumn}, {"values were supplied", kValueCountMismatch},
        {" values for ", kValueCountMismatch},
    };
    const std::string text = sqlite3_errmsg(connection_.get());
    for (const auto& [phrase, number] : kPhrases)
        if (text.find(phrase) != std::string::npos) return {number, text};
    switch (sqlite3_errcode(connection_.get())) {
        case SQLITE_ERROR: return {kBadSql, text};
        case SQLITE_MISMATCH: return {kInvalidValue, text};
        case SQLITE_CONSTRAINT: return {kConstraintViolated, text};
        default: return {kGeneralError, text};
    }
}

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
    // The size is asked for after the bytes, since reading a number this way first turns it into
    // text. The view ends with the statement's next step or reset.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return {bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, column))};
}

}  // namespace server
