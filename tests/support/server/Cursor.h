// The rows of an open result. They are made as the client asks for them, unless the cursor is detached.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "support/server/Query.h"

namespace server {

class Cursor {
public:
    // On an open query, which must outlive it. A limit of 0 is none.
    Cursor(Query& query, int64_t rowLimit) : query_(&query), rowsLeft_(rowLimit > 0 ? rowLimit : INT64_MAX) {}
    explicit Cursor(std::deque<std::string> rows) : rows_(std::move(rows)) {}
    Cursor(const Cursor&) = delete;
    ~Cursor();

    // Reads the remaining rows ahead, so that SQLite is free for another statement.
    void Detach();

    Reply NextBlock();
    // Rows of a static cursor, from 1; `first` 0 means the last rowset.
    Reply Rowset(int64_t first, int64_t size);

private:
    bool ReadRow();

    Query* query_ = nullptr;
    int64_t rowsLeft_ = 0;
    std::deque<std::string> rows_;
    std::optional<Error> failure_;  // comes after the rows
};

}  // namespace server
