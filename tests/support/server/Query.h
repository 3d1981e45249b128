// A prepared statement: how it is described to the client, and its executions.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/server/SqlText.h"
#include "support/server/Values.h"

namespace server {

class Query {
public:
    // Reads the SQL chunks and the parameter-info string. `features` are those agreed at logon.
    Query(ListReader& request, Database& database, Streams& streams, int features);

    // A query that names its tables first, "WITH x AS (...) SELECT ...", or stands in parentheses is one too.
    bool IsSelect() const {
        return tokens_.Word(0) == "SELECT" || ((tokens_.Word(0) == "WITH" || tokens_.Word(0) == "(") &&
                                               sqlite3_column_count(statement_.get()) > 0 && !Writes());
    }
    bool Writes() const { return !sqlite3_stmt_readonly(statement_.get()); }
    bool IsFastInsert() const { return feature_ == kFastInsert; }
    size_t ParameterCount() const { return parameters_.size(); }

    // False when the schema has changed so that the client's description of the query no longer holds.
    bool IsCurrent();

    // The feature word if wanted, the column block of a SELECT, and the parameter block.
    std::string Describe(bool withFeatureWord) const;
    // Only values tell the types of expressions. This runs the query on made-up ones.
    void GuessExpressionTypes();

    // One row of a fast insert, in the order of the parameters.
    std::vector<ListItem> ReadFastRow(ListReader& request) const;

    // Gives the number of rows changed.
    int64_t Update(std::span<const ListItem> values);

    // A static cursor never takes the rows of fast select.
    void Open(std::span<const ListItem> values, bool scrollable);
    bool HasRow() const { return hasRow_; }
    std::string TakeRow();
    void Close();

private:
    struct Column {
        std::string name;
        std::string table;
        std::optional<SqlType> type;
        bool nullable;
    };

    void Compile();
    void ReadColumns();
    void Bind(std::span<const ListItem> values);
    std::string DescribeColumns() const;
    std::string DescribeParameters() const;

    Database& database_;
    Streams& streams_;
    const int features_;
    const Tokens tokens_;
    std::vector<int64_t> formats_;

    SqliteStatement statement_;
    int schemaGeneration_ = 0;
    int feature_ = 0;
    std::string insertTable_;
    std::vector<Column> columns_;
    std::vector<Parameter> parameters_;
    std::string declaredDescription_;

    bool hasRow_ = false;
    bool wrapRows_ = false;
};

}  // namespace server
