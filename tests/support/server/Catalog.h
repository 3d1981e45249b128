// The catalog requests that everyday clients make: types, schemas, tables, columns and primary keys.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "support/server/Database.h"
#include "support/server/Types.h"

namespace server {

struct CatalogResult {
    std::vector<ColumnInfo> columns;
    std::deque<std::string> rows = {};
};

CatalogResult QueryCatalog(Database& database, const std::string& code,
                           const std::vector<std::string>& names);

}  // namespace server
