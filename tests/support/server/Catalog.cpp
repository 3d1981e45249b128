/*
 * Answers a client's catalog requests by building each result whole in memory: a heading of
 * columns, and rows that are strings of encoded values. The values of a row carry no names, so
 * they must stand in the order of the heading. QueryCatalog picks the builder by the request code
 * and passes on the name arguments in the order received. Types come from kTypes, the rest from
 * SQLite's own tables, with the client's names used as LIKE patterns. Nothing is kept between
 * calls.
 */
#include "support/server/Catalog.h"

namespace server {
namespace {

using Names = std::vector<std::string>;

constexpr const char* kSchema = Database::kSchema;

// A name that ends in '#' is that of a number.
std::vector<ColumnInfo> Heading(std::initializer_list<std::string_view> names) {
    constexpr int kNameSize = 128;
    std::vector<ColumnInfo> columns;
    for (const std::string_view name : names) {
        // "DATA_TYPE#" becomes the integer column DATA_TYPE, and "TYPE_NAME" a text column of 128.
        columns.push_back(name.ends_with('#')
                              ? ColumnInfo{std::string(name.substr(0, name.size() - 1)), SQL_INTEGER, 10}
                              : ColumnInfo{std::string(name), SQL_VARCHAR, kNameSize});
    }
    return columns;
}

// The pattern comes first. sqlite3_strlike returns 0 for a match and ignores the case of ASCII
// letters; T\_1 matches t_1 but not TA1. An empty pattern matches only an empty name.
bool Matches(const std::string& pattern, const std::string& name) {
    return sqlite3_strlike(pattern.c_str(), name.c_str(), '\\') == 0;
}

// Temporal codes are shifted by their distance from kServerDate. A code two past it becomes 93 for
// ODBC 3 and 11 for ODBC 2, the timestamp codes of the two versions.
int OdbcType(const SqlType& type, bool odbc3) {
    return type.IsTemporal() ? type.code - kServerDate + (odbc3 ? SQL_TYPE_DATE : SQL_DATE) : type.code;
}

// SQL_DATA_TYPE and SQL_DATETIME_SUB
std::string VerboseType(const SqlType& type) {
    // Both branches give two values in one string, so a row that embeds it has one argument fewer
    // than its heading has columns.
    return type.IsTemporal() ? List(SQL_DATETIME, type.code - kServerDate + SQL_CODE_DATE)
                             : List(type.code, Null);
}

template <class Value>
Raw ItemIf(bool applies, const Value& value) {
    // The result is already encoded, so that List can take either a value or Null from one
    // expression.
    return applies ? ToItem(value) : Null;
}

// The name and the kind of each.
std::vector<Names> FindTables(Database& database, const std::string& table, const std::string& schema) {
    // The schema is a pattern too; if it misses the only schema, the database is not asked.
    if (!Matches(schema, kSchema)) return {};
    // GLOB takes the underscore literally, where LIKE would take it for a wildcard. The order by
    // kind puts tables before views.
    return database.Run(
        "SELECT name, upper(type) FROM sqlite_master WHERE type IN ('table', 'view')"
        " AND name NOT GLOB 'sqlite_*' AND name LIKE ? ESCAPE '\\' ORDER BY 2, 1",
        {table});
}

CatalogResult TypeInformation(const std::string& wanted, bool odbc3) {
    CatalogResult result{Heading(
        {"TYPE_NAME", "DATA_TYPE#", "COLUMN_SIZE#", "LITERAL_PREFIX", "LITERAL_SUFFIX", "CREATE_PARAMS",
         "NULLABLE#", "CASE_SENSITIVE#", "SEARCHABLE#", "UNSIGNED_ATTRIBUTE#", "FIXED_PREC_SCALE#",
         "AUTO_UNIQUE_VALUE#", "LOCAL_TYPE_NAME", "MINIMUM_SCALE#", "MAXIMUM_SCALE#", "SQL_DATA_TYPE#",
         "SQL_DATETIME_SUB#", "NUM_PREC_RADIX#", "INTERVAL_PRECISION#"})};
    for (const SqlType& type : kTypes) {
        // The wanted type is matched as text after the version's mapping: "%" lists all types,
        // "12" just those with code 12, and an ODBC 2 client finds dates under 9.
        if (!Matches(wanted, std::to_string(OdbcType(type, odbc3)))) continue;
        const bool number = type.IsNumber(), exact = type.code == SQL_NUMERIC;
        const Raw quote = ItemIf(type.IsText() || type.IsTemporal(), "'");
        // Only an exact number has a largest scale equal to its precision; the others report their
        // one fixed scale.
        result.rows.push_back(List(type.name, OdbcType(type, odbc3), type.precision, quote, quote,
                                   ItemIf(type.TakesSize(), exact ? "precision,scale" : "max length"),
                                   SQL_NULLABLE, type.IsText(), SQL_SEARCHABLE, ItemIf(number, false), false,
                                   ItemIf(number, false), type.name, 0, exact ? type.precision : type.scale,
                                   Raw{VerboseType(type)}, ItemIf(number, 10), Null));
    }
    return result;
}

CatalogResult Tables(Database& database, const std::string& code, const Names& names) {
    CatalogResult result{Heading({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "TABLE_TYPE", "REMARKS"})};
    if (code == "sc") {
        result.rows = {List(Null, kSchema, Null, Null, Null)};
    } else if (code == "tt") {
        result.rows = {List(Null, Null, Null, "TABLE", Null), List(Null, Null, Null, "VIEW", Null)};
    } else {
        // The arguments are the table, the kinds and the schema. A missing one makes at() throw,
        // which the client gets as a malformed request.
        const std::string& kinds = names.at(1);
        for (const Names& table : FindTables(database, names.at(0), names.at(2))) {
            // The roles are swapped here: the table's kind makes the pattern and the client's list
            // is the text searched, so %VIEW% is found in 'TABLE','VIEW'.
            if (kinds.empty() || kinds == "%" || Matches("%" + table[1] + "%", kinds))
                result.rows.push_back(List(Null, kSchema, Text(table[0]), table[1], Null));
        }
    }
    return result;
}

CatalogResult Columns(Database& database, const Names& names, bool odbc3) {
    CatalogResult result{Heading(
        {"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE#", "TYPE_NAME", "COLUMN_SIZE#",
         "BUFFER_LENGTH#", "DECIMAL_DIGITS#", "NUM_PREC_RADIX#", "NULLABLE#", "REMARKS", "COLUMN_DEF",
         "SQL_DATA_TYPE#", "SQL_DATETIME_SUB#", "CHAR_OCTET_LENGTH#", "ORDINAL_POSITION#", "IS_NULLABLE"})};
    for (const Names& table : FindTables(database, names.at(0), names.at(2))) {
        int position = 0;
        for (const TableColumn& column : database.Columns(table[0])) {
            // Counted before the filter, so that a column keeps its place in the table: asking for
            // B of (A, B) reports position 2.
            ++position;
            if (!Matches(names.at(1), column.name)) continue;
            const SqlType type = ParseType(column.declaredType);
            const bool string = type.IsText() || type.IsBinary();
            result.rows.push_back(
                List(Null, kSchema, Text(table[0]), Text(column.name), OdbcType(type, odbc3), type.name,
                     type.precision, type.precision, ItemIf(!string, type.scale), ItemIf(type.IsNumber(), 10),
                     column.nullable, Null, Null, Raw{VerboseType(type)}, ItemIf(string, type.precision),
                     position, column.nullable ? "YES" : "NO"));
        }
    }
    return result;
}

CatalogResult PrimaryKeys(Database& database, const Names& names) {
    CatalogResult result{
        Heading({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "KEY_SEQ#", "PK_NAME"})};
    for (const Names& table : FindTables(database, names.at(0), names.at(1))) {
        for (const Names& key :
             database.Run("SELECT name, pk FROM pragma_table_info(?) WHERE pk ORDER BY pk", {table[0]}))
            result.rows.push_back(List(Null, kSchema, Text(table[0]), Text(key[0]), std::stoi(key[1]), Null));
    }
    return result;
}

}  // namespace

// The codes t3 and c3 differ from ti and co only in asking for the ODBC 3 numbers of temporal
// types.
CatalogResult QueryCatalog(Database& database, const std::string& code, const Names& names) {
    if (code == "ti" || code == "t3") return TypeInformation(names.at(0), code == "t3");
    if (code == "ta" || code == "sc" || code == "tt") return Tables(database, code, names);
    if (code == "co" || code == "c3") return Columns(database, names, code == "c3");
    if (code == "pk") return PrimaryKeys(database, names);
    throw Error(kGeneralError, "the test server does not serve the catalog request " + code);
}

}  // namespace server
