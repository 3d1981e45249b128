// The ODBC functions with text, as the Unicode library exports them.
#include "odbc/TextFunctions.h"

using namespace Vantorell;

extern "C" {

SQLRETURN SQLConnectW(SQLHDBC handle, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* user,
                      SQLSMALLINT userLength, SQLWCHAR* password, SQLSMALLINT passwordLength) {
    return Connect(handle, {dsn, dsnLength}, {user, userLength}, {password, passwordLength});
}

SQLRETURN SQLDriverConnectW(SQLHDBC handle, SQLHWND /*window*/, SQLWCHAR* in, SQLSMALLINT inLength,
                            SQLWCHAR* out, SQLSMALLINT outSize, SQLSMALLINT* outLength,
                            SQLUSMALLINT completion) {
    return DriverConnect(handle, {in, inLength}, out, outSize, outLength, completion);
}

SQLRETURN SQLGetConnectOptionW(SQLHDBC handle, SQLUSMALLINT option, SQLPOINTER value) {
    return GetConnectOption(handle, option, value);
}

SQLRETURN SQLSetConnectOptionW(SQLHDBC handle, SQLUSMALLINT option, SQLULEN value) {
    return SetConnectOption(handle, option, value);
}

SQLRETURN SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                             SQLINTEGER* length) {
    return GetConnectAttr(handle, attribute, value, size, length);
}

SQLRETURN SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return SetConnectAttr(handle, attribute, value, length);
}

SQLRETURN SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                          SQLINTEGER* length) {
    return GetStmtAttr(handle, attribute, value, size, length);
}

SQLRETURN SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return SetStmtAttr(handle, attribute, value, length);
}

SQLRETURN SQLGetCursorNameW(SQLHSTMT handle, SQLWCHAR* name, SQLSMALLINT size, SQLSMALLINT* length) {
    return GetCursorName(handle, name, size, length);
}

SQLRETURN SQLSetCursorNameW(SQLHSTMT handle, SQLWCHAR* name, SQLSMALLINT length) {
    return SetCursorName(handle, {name, length});
}

SQLRETURN SQLPrepareW(SQLHSTMT handle, SQLWCHAR* sql, SQLINTEGER length) {
    return Prepare(handle, {sql, length});
}

SQLRETURN SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* sql, SQLINTEGER length) {
    return ExecDirect(handle, {sql, length});
}

SQLRETURN SQLNativeSqlW(SQLHDBC handle, SQLWCHAR* in, SQLINTEGER inLength, SQLWCHAR* out, SQLINTEGER outSize,
                        SQLINTEGER* outLength) {
    return NativeSql(handle, {in, inLength}, out, outSize, outLength);
}

SQLRETURN SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT number, SQLWCHAR* name, SQLSMALLINT nameSize,
                          SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                          SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    return DescribeCol(handle, number, name, nameSize, nameLength, sqlType, columnSize, digits, nullable);
}

SQLRETURN SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                           SQLSMALLINT size, SQLSMALLINT* length, SQLLEN* numeric) {
    return Internal_SQLColAttribute(handle, number, field, text, size, length, numeric);
}

SQLRETURN SQLErrorW(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SQLWCHAR* state,
                    SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    return NextError(environment, connection, statement, state, native, message, size, length);
}

SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLWCHAR* state,
                         SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    return GetDiagRec(handleType, handle, number, state, native, message, size, length);
}

SQLRETURN SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                           SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    return GetDiagField(handleType, handle, number, field, value, size, length);
}

SQLRETURN SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                      SQLSMALLINT* length) {
    return GetInfo(handle, type, value, size, length);
}

SQLRETURN SQLGetTypeInfoW(SQLHSTMT handle, SQLSMALLINT sqlType) {
    return GetTypeInfo(handle, sqlType);
}

SQLRETURN SQLTablesW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                     SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* type,
                     SQLSMALLINT typeLength) {
    return Tables(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength},
                  {type, typeLength});
}

SQLRETURN SQLColumnsW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                      SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                      SQLSMALLINT columnLength) {
    return Columns(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength},
                   {column, columnLength});
}

SQLRETURN SQLStatisticsW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                         SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength,
                         SQLUSMALLINT unique, SQLUSMALLINT /*accuracy*/) {
    return Statistics(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength}, unique);
}

SQLRETURN SQLSpecialColumnsW(SQLHSTMT handle, SQLUSMALLINT kind, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                             SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                             SQLSMALLINT tableLength, SQLUSMALLINT /*scope*/, SQLUSMALLINT /*nullable*/) {
    return SpecialColumns(handle, kind, {catalog, catalogLength}, {schema, schemaLength},
                          {table, tableLength});
}

SQLRETURN SQLPrimaryKeysW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                          SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength) {
    return PrimaryKeys(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength});
}

SQLRETURN SQLForeignKeysW(SQLHSTMT handle, SQLWCHAR* pkCatalog, SQLSMALLINT pkCatalogLength,
                          SQLWCHAR* pkSchema, SQLSMALLINT pkSchemaLength, SQLWCHAR* pkTable,
                          SQLSMALLINT pkTableLength, SQLWCHAR* fkCatalog, SQLSMALLINT fkCatalogLength,
                          SQLWCHAR* fkSchema, SQLSMALLINT fkSchemaLength, SQLWCHAR* fkTable,
                          SQLSMALLINT fkTableLength) {
    return ForeignKeys(handle, {pkCatalog, pkCatalogLength}, {pkSchema, pkSchemaLength},
                       {pkTable, pkTableLength}, {fkCatalog, fkCatalogLength}, {fkSchema, fkSchemaLength},
                       {fkTable, fkTableLength});
}

SQLRETURN SQLProceduresW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                         SQLSMALLINT schemaLength, SQLWCHAR* procedure, SQLSMALLINT procedureLength) {
    return Procedures(handle, {catalog, catalogLength}, {schema, schemaLength}, {procedure, procedureLength});
}

SQLRETURN SQLProcedureColumnsW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                               SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* procedure,
                               SQLSMALLINT procedureLength, SQLWCHAR* column, SQLSMALLINT columnLength) {
    return ProcedureColumns(handle, {catalog, catalogLength}, {schema, schemaLength},
                            {procedure, procedureLength}, {column, columnLength});
}

SQLRETURN SQLTablePrivilegesW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                              SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength) {
    return TablePrivileges(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength});
}

SQLRETURN SQLColumnPrivilegesW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                               SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                               SQLSMALLINT tableLength, SQLWCHAR* column, SQLSMALLINT columnLength) {
    return ColumnPrivileges(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength},
                            {column, columnLength});
}

}  // extern "C"
