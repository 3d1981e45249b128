// The catalog functions. Each settles its defaults and sends one request, whose result is read like that of a
// query. The server has no catalogs, so those arguments are only traced.
#include <array>
#include <string>
#include <tuple>

#include "odbc/TextFunctions.h"

namespace Vantorell {
namespace {

constexpr std::wstring_view kAll = L"%";

struct NameArgument {
    const char* label;
    TextIn text;
};

// The frame with names: `query` takes the statement and their texts.
template <std::size_t count, class OnEntry, class CatalogQuery>
SQLRETURN EnterCatalog(SQLHSTMT handle, EntryName name, OnEntry onEntry,
                       const NameArgument (&arguments)[count], CatalogQuery query) {
    const auto traceAll = [&](const char* tag) {
        onEntry(tag);
        for (const NameArgument& argument : arguments) argument.text.Trace(argument.label);
    };
    return Enter<Statement>(handle, name, traceAll, [&](Statement& statement) -> SQLRETURN {
        std::array<std::wstring, count> names;
        for (std::size_t i = 0; i < count; ++i) {
            if (!arguments[i].text.IsValid()) return statement.Fail(kInvalidLength);
            names[i] = arguments[i].text.Wide();
        }
        return std::apply([&](const auto&... texts) { return query(statement, texts...); }, names);
    });
}

template <std::size_t count, class CatalogQuery>
SQLRETURN EnterCatalog(SQLHSTMT handle, EntryName name, const NameArgument (&arguments)[count],
                       CatalogQuery query) {
    return EnterCatalog(handle, name, HandleOnly<Statement>(handle), arguments, query);
}

using Name = std::wstring_view;

Name OrAll(Name pattern) {
    return pattern.empty() ? kAll : pattern;
}

RequestCode ForVersion(const Statement& statement, RequestCode odbc2, RequestCode odbc3) {
    return statement.ownerConnection->ownerEnvironment->odbcVersion == SQL_OV_ODBC3 ? odbc3 : odbc2;
}

SQLRETURN RefuseWithoutTable(Statement& statement, const char* tag) {
    return statement.Fail(kGeneralError, tag, "Table name must be specified");
}

// Where the results that describe types have DATA_TYPE and TYPE_NAME, as ODBC lays them out.
constexpr TypeColumns kColumnsTypes{.dataType = 5, .typeName = 6};
constexpr TypeColumns kSpecialColumnsTypes{.dataType = 3, .typeName = 4};
constexpr TypeColumns kProcedureColumnsTypes{.dataType = 6, .typeName = 7};
constexpr TypeColumns kTypeInfoTypes{.dataType = 2, .typeName = 1};

// Whether the connection reports SQL_VARCHAR as SQL_WVARCHAR.
bool UsesUnicodeTypes(const Statement& statement) {
    if constexpr (!kUnicodeBuild) return false;
    Connection& connection = *statement.ownerConnection;
    const critical_section lock(connection.connMutex, "SetUnicodeColumnType");
    return connection.settings.unicodeSqlTypes.value_or(false);
}

// Makes a result that describes types say SQL_WVARCHAR for SQL_VARCHAR, if the connection asks for that.
SQLRETURN WithUnicodeTypes(Statement& statement, SQLRETURN code, TypeColumns columns) {
    if (!SQL_SUCCEEDED(code) || !UsesUnicodeTypes(statement)) return code;
    const critical_section lock(statement.ownerConnection->connMutex, "SetUnicodeColumnType");
    statement.currentReply->SetUnicodeColumnType(statement.result.columnCount, columns);
    statement.result.unicodeColumns = columns;
    return code;
}

// ---- The requests.

SQLRETURN QueryTables(Statement& statement, Name catalog, Name schema, Name table, Name type) {
    if (catalog == kAll && schema.empty() && table.empty())
        return statement.Fail(kNotCapable, "SQLTables", "Catalogs not supported");
    if (catalog.empty() && table.empty()) {
        if (schema == kAll && type.empty()) return statement.ProcessCatalogQuery(Request::Schemas, {});
        if (schema.empty() && type == kAll) return statement.ProcessCatalogQuery(Request::TableTypes, {});
    }
    return statement.ProcessCatalogQuery(Request::Tables, {OrAll(table), type, OrAll(schema)});
}

SQLRETURN QueryColumns(Statement& statement, Name /*catalog*/, Name schema, Name table, Name column) {
    const RequestCode request = ForVersion(statement, Request::Columns, Request::Columns3);
    return WithUnicodeTypes(
        statement, statement.ProcessCatalogQuery(request, {OrAll(table), OrAll(column), OrAll(schema)}),
        kColumnsTypes);
}

SQLRETURN QuerySpecialColumns(Statement& statement, SQLUSMALLINT kind, Name schema, Name table) {
    if (kind == SQL_ROWVER) return statement.ProcessCatalogQuery(Request::VersionColumns, {});
    if (kind != SQL_BEST_ROWID) {
        VEXA_TRACE(kTraceError, "SQLSpecialColumns", "Invalid fColType value: %d", kind);
        return statement.Fail(kColumnTypeOutOfRange);
    }
    if (table.empty()) return RefuseWithoutTable(statement, "SQLSpecialColumns");
    return statement.ProcessCatalogQuery(Request::BestRowId, {table, OrAll(schema)});
}

SQLRETURN QueryPrimaryKeys(Statement& statement, Name /*catalog*/, Name schema, Name table) {
    if (table.empty()) return RefuseWithoutTable(statement, "SQLPrimaryKeys");
    return statement.ProcessCatalogQuery(Request::PrimaryKeys, {table, OrAll(schema)});
}

SQLRETURN QueryForeignKeys(Statement& statement, Name /*primaryCatalog*/, Name primarySchema, Name primary,
                           Name /*foreignCatalog*/, Name foreignSchema, Name foreign) {
    if (primary.empty() && foreign.empty()) {
        return statement.Fail(kGeneralError, "SQLForeignKeys",
                              "Either primary or foreign key table name must be specified");
    }
    if (foreign.empty()) {
        const RequestCode request = ForVersion(statement, Request::ExportedKeys, Request::ExportedKeys3);
        return statement.ProcessCatalogQuery(request, {primary, OrAll(primarySchema)});
    }
    if (primary.empty()) {
        const RequestCode request = ForVersion(statement, Request::ImportedKeys, Request::ImportedKeys3);
        return statement.ProcessCatalogQuery(request, {foreign, OrAll(foreignSchema)});
    }
    const RequestCode request = ForVersion(statement, Request::CrossReference, Request::CrossReference3);
    return statement.ProcessCatalogQuery(request,
                                         {primary, foreign, OrAll(primarySchema), OrAll(foreignSchema)});
}

SQLRETURN QueryProcedures(Statement& statement, Name /*catalog*/, Name schema, Name procedure) {
    return statement.ProcessCatalogQuery(Request::Procedures, {OrAll(procedure), OrAll(schema)});
}

SQLRETURN QueryProcedureColumns(Statement& statement, Name /*catalog*/, Name schema, Name procedure,
                                Name column) {
    const RequestCode request = ForVersion(statement, Request::ProcedureColumns, Request::ProcedureColumns3);
    return WithUnicodeTypes(
        statement, statement.ProcessCatalogQuery(request, {OrAll(procedure), OrAll(column), OrAll(schema)}),
        kProcedureColumnsTypes);
}

// Where SQL_VARCHAR is reported as SQL_WVARCHAR, the server's VARCHAR is found, and stands, as the latter.
SQLRETURN QueryTypeInfo(Statement& statement, SQLSMALLINT sqlType) {
    const bool widened = UsesUnicodeTypes(statement);
    const SQLSMALLINT asked = widened && sqlType == SQL_WVARCHAR ? SQLSMALLINT{SQL_VARCHAR} : sqlType;
    const std::wstring type = asked == SQL_ALL_TYPES ? std::wstring(kAll) : std::to_wstring(asked);
    const RequestCode request = ForVersion(statement, Request::TypeInfo, Request::TypeInfo3);
    const SQLRETURN code =
        WithUnicodeTypes(statement, statement.ProcessCatalogQuery(request, {type}), kTypeInfoTypes);
    if (!widened || !SQL_SUCCEEDED(code)) return code;
    if (sqlType == SQL_VARCHAR) statement.SetState(kEndOfData);  // its rows now say SQL_WVARCHAR
    if (sqlType == SQL_ALL_TYPES) {
        // A widened row may belong before rows of an earlier block.
        if (statement.ReadRemainingBlocks() != SQL_SUCCESS) return SQL_ERROR;
        const critical_section lock(statement.ownerConnection->connMutex, "SQLGetTypeInfo");
        statement.currentReply->SortRowsByType(statement.result.columnCount, kTypeInfoTypes);
    }
    return code;
}

SQLRETURN QueryTablePrivileges(Statement& statement, Name /*catalog*/, Name schema, Name table) {
    return statement.ProcessCatalogQuery(Request::TablePrivileges, {OrAll(table), OrAll(schema)});
}

SQLRETURN QueryColumnPrivileges(Statement& statement, Name /*catalog*/, Name schema, Name table,
                                Name column) {
    if (table.empty()) return RefuseWithoutTable(statement, "SQLColumnPrivileges");
    return statement.ProcessCatalogQuery(Request::ColumnPrivileges, {table, OrAll(column), OrAll(schema)});
}

}  // namespace

SQLRETURN GetTypeInfo(SQLHSTMT handle, SQLSMALLINT sqlType) {
    const auto onEntry = VEXA_ON_ENTRY("hstmt = %#.8lx fSqlType = %d", Address(handle), sqlType);
    return Enter<Statement>(handle, {"SQLGetTypeInfo", "SQLGetTypeInfoW"}, onEntry,
                            [&](Statement& statement) { return QueryTypeInfo(statement, sqlType); });
}

SQLRETURN Tables(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table, TextIn tableType) {
    return EnterCatalog(
        handle, {"SQLTables", "SQLTablesW"},
        {{"TableQualifier", catalog}, {"TableOwner", schema}, {"TableName", table}, {"TableType", tableType}},
        QueryTables);
}

SQLRETURN Columns(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table, TextIn column) {
    return EnterCatalog(
        handle, {"SQLColumns", "SQLColumnsW"},
        {{"TableQualifier", catalog}, {"TableOwner", schema}, {"TableName", table}, {"ColumnName", column}},
        QueryColumns);
}

SQLRETURN Statistics(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table, SQLUSMALLINT unique) {
    const auto query = [&](Statement& statement, Name /*catalog*/, Name schemaName, Name tableName) {
        if (tableName.empty()) return RefuseWithoutTable(statement, "SQLStatistics");
        const Name allIndexes = unique == SQL_INDEX_UNIQUE ? L"0" : L"1";
        return statement.ProcessCatalogQuery(Request::Statistics, {tableName, OrAll(schemaName), allIndexes});
    };
    return EnterCatalog(handle, {"SQLStatistics", "SQLStatisticsW"},
                        {{"TableQualifier", catalog}, {"TableOwner", schema}, {"TableName", table}}, query);
}

SQLRETURN SpecialColumns(SQLHSTMT handle, SQLUSMALLINT kind, TextIn catalog, TextIn schema, TextIn table) {
    const auto query = [&](Statement& statement, Name /*catalog*/, Name schemaName, Name tableName) {
        return WithUnicodeTypes(statement, QuerySpecialColumns(statement, kind, schemaName, tableName),
                                kSpecialColumnsTypes);
    };
    return EnterCatalog(handle, {"SQLSpecialColumns", "SQLSpecialColumnsW"},
                        VEXA_ON_ENTRY("hstmt = %#.8lx fColType = %u", Address(handle), kind),
                        {{"TableQualifier", catalog}, {"TableOwner", schema}, {"TableName", table}}, query);
}

SQLRETURN PrimaryKeys(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table) {
    return EnterCatalog(handle, {"SQLPrimaryKeys", "SQLPrimaryKeysW"},
                        {{"TableQualifier", catalog}, {"TableOwner", schema}, {"TableName", table}},
                        QueryPrimaryKeys);
}

SQLRETURN ForeignKeys(SQLHSTMT handle, TextIn primaryCatalog, TextIn primarySchema, TextIn primaryTable,
                      TextIn foreignCatalog, TextIn foreignSchema, TextIn foreignTable) {
    return EnterCatalog(handle, {"SQLForeignKeys", "SQLForeignKeysW"},
                        {{"PkTableQualifier", primaryCatalog},
                         {"PkTableOwner", primarySchema},
                         {"PkTableName", primaryTable},
                         {"FkTableQualifier", foreignCatalog},
                         {"FkTableOwner", foreignSchema},
                         {"FkTableName", foreignTable}},
                        QueryForeignKeys);
}

SQLRETURN Procedures(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn procedure) {
    return EnterCatalog(handle, {"SQLProcedures", "SQLProceduresW"},
                        {{"ProcQualifier", catalog}, {"ProcOwner", schema}, {"ProcName", procedure}},
                        QueryProcedures);
}

SQLRETURN ProcedureColumns(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn procedure, TextIn column) {
    return EnterCatalog(
        handle, {"SQLProcedureColumns", "SQLProcedureColumnsW"},
        {{"ProcQualifier", catalog}, {"ProcOwner", schema}, {"ProcName", procedure}, {"ColumnName", column}},
        QueryProcedureColumns);
}

SQLRETURN TablePrivileges(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table) {
    return EnterCatalog(handle, {"SQLTablePrivileges", "SQLTablePrivilegesW"},
                        {{"TableQualifier", catalog}, {"TableOwner", schema}, {"TableName", table}},
                        QueryTablePrivileges);
}

SQLRETURN ColumnPrivileges(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table, TextIn column) {
    return EnterCatalog(
        handle, {"SQLColumnPrivileges", "SQLColumnPrivilegesW"},
        {{"TableQualifier", catalog}, {"TableOwner", schema}, {"TableName", table}, {"ColumnName", column}},
        QueryColumnPrivileges);
}

}  // namespace Vantorell
