// Values between list items and SQLite, which holds dates, times and exact numbers as text.
#pragma once

#include "support/server/Database.h"
#include "support/server/Streams.h"
#include "support/server/Types.h"

namespace server {

struct Parameter {
    SqlType type;
    std::string column = {};  // empty when the type is only a default
    bool nullable = true;
    bool stored = false;         // the value goes into the column, so it must fit
    bool numberLiteral = false;  // it stood in the SQL text as a number, though it arrives as text
};

// Throws kInvalidValue for a value that the column cannot hold.
void BindValue(sqlite3_stmt* statement, int position, const ListItem& item, const Parameter& parameter,
               Streams& streams);

Raw ColumnItem(sqlite3_stmt* statement, int column, const SqlType& type, Streams& streams);

}  // namespace server
