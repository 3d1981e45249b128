// The ODBC functions with text, as the 8-bit libraries export them.
#include "odbc/TextFunctions.h"

using namespace Vantorell;

extern "C" {

// Braces tie a text pointer to its own length, so three pairs become three texts in the order data
// source, user, password. Swapping two pairs would still compile. Nothing here tests for null or
// for a negative length; both go on as they came.
SQLRETURN SQLConnect(SQLHDBC handle, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* user,
                     SQLSMALLINT userLength, SQLCHAR* password, SQLSMALLINT passwordLength) {
    return Connect(handle, {dsn, dsnLength}, {user, userLength}, {password, passwordLength});
}

// The window handle is dropped, so DriverConnect has no parent for a dialog, whatever `completion`
// asks for. The output stays a bare pointer with its size, because it is written to, not read.
SQLRETURN SQLDriverConnect(SQLHDBC handle, SQLHWND /*window*/, SQLCHAR* in, SQLSMALLINT inLength,
                           SQLCHAR* out, SQLSMALLINT outSize, SQLSMALLINT* outLength,
                           SQLUSMALLINT completion) {
    return DriverConnect(handle, {in, inLength}, out, outSize, outLength, completion);
}

// This ODBC 2 form carries no buffer size, so GetConnectOption is not told how much room `value`
// has.
SQLRETURN SQLGetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLPOINTER value) {
    return GetConnectOption(handle, option, value);
}

// `value` is an integer that can also carry the address of a text, depending on the option. No
// length comes with it.
SQLRETURN SQLSetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLULEN value) {
    return SetConnectOption(handle, option, value);
}

// `value` is untyped because the attribute decides whether a number or a text is stored there.
SQLRETURN SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                            SQLINTEGER* length) {
    return GetConnectAttr(handle, attribute, value, size, length);
}

// `value` may be a number in the guise of a pointer, so it must not be read or tested for null
// here. SQL_ATTR_DRIVER_LOG set to 0 arrives as a null pointer and means that the log stops.
SQLRETURN SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return SetConnectAttr(handle, attribute, value, length);
}

// Same contract as SQLGetConnectAttr, on a statement handle.
SQLRETURN SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                         SQLINTEGER* length) {
    return GetStmtAttr(handle, attribute, value, size, length);
}

// Here too a number may travel in the pointer itself, so 0 and null look the same and go on
// untouched.
SQLRETURN SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return SetStmtAttr(handle, attribute, value, length);
}

// The name is an output, so it is not braced into a text; `size` is the room in the caller's
// buffer.
SQLRETURN SQLGetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT size, SQLSMALLINT* length) {
    return GetCursorName(handle, name, size, length);
}

// Here the name is an input and travels as a text with its length.
SQLRETURN SQLSetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT length) {
    return SetCursorName(handle, {name, length});
}

// The length is an SQLINTEGER, not the SQLSMALLINT used for names, so a statement may exceed 32767
// bytes.
SQLRETURN SQLPrepare(SQLHSTMT handle, SQLCHAR* sql, SQLINTEGER length) {
    return Prepare(handle, {sql, length});
}

// Goes straight to ExecDirect, not through the exported SQLPrepare. A driver manager exports the
// same names, and a call to one of them from inside the library could land there.
SQLRETURN SQLExecDirect(SQLHSTMT handle, SQLCHAR* sql, SQLINTEGER length) {
    return ExecDirect(handle, {sql, length});
}

// Works on a connection, so no statement has to exist. Room and output length are SQLINTEGER, as
// for the input.
SQLRETURN SQLNativeSql(SQLHDBC handle, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER outSize,
                       SQLINTEGER* outLength) {
    return NativeSql(handle, {in, inLength}, out, outSize, outLength);
}

// `nameLength` and `sqlType` have the same pointer type, as do `digits` and `nullable`. A swap
// within either pair would compile and put results in the wrong variables.
SQLRETURN SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SQLCHAR* name, SQLSMALLINT nameSize,
                         SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize,
                         SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    return DescribeCol(handle, number, name, nameSize, nameLength, sqlType, columnSize, digits, nullable);
}

// A text result and a numeric one have separate destinations, and `field` decides which applies.
SQLRETURN SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                          SQLSMALLINT size, SQLSMALLINT* length, SQLLEN* numeric) {
    return Internal_SQLColAttribute(handle, number, field, text, size, length, numeric);
}

// No record number comes in, unlike SQLGetDiagRec, so the caller cannot choose a record. `state`
// has no size either: ODBC expects room for five characters and a NUL.
SQLRETURN SQLError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SQLCHAR* state,
                   SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    return NextError(environment, connection, statement, state, native, message, size, length);
}

// The caller picks the record by `number`, counted from 1. `size` covers the message, not `state`.
SQLRETURN SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLCHAR* state,
                        SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
    return GetDiagRec(handleType, handle, number, state, native, message, size, length);
}

// `field` decides what `value` points to. ODBC uses record number 0 for the header fields.
SQLRETURN SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                          SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length) {
    return GetDiagField(handleType, handle, number, field, value, size, length);
}

// `value` receives a number or a text according to `type`, hence the untyped pointer.
SQLRETURN SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size,
                     SQLSMALLINT* length) {
    return GetInfo(handle, type, value, size, length);
}

// No text goes in, but ODBC gives this function a separate wide form, so it belongs with the text
// functions.
SQLRETURN SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT sqlType) {
    return GetTypeInfo(handle, sqlType);
}

// A null pointer is not replaced by an empty text, because ODBC catalog functions tell the two
// apart: null leaves the argument out, while empty can ask for objects without a catalog or
// schema.
SQLRETURN SQLTables(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                    SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* type,
                    SQLSMALLINT typeLength) {
    return Tables(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength},
                  {type, typeLength});
}

// Differs from SQLTables in the fourth text, which names columns instead of table types.
SQLRETURN SQLColumns(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                     SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                     SQLSMALLINT columnLength) {
    return Columns(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength},
                   {column, columnLength});
}

// `accuracy` is dropped, so quick and exact statistics lead to the same call.
SQLRETURN SQLStatistics(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                        SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength,
                        SQLUSMALLINT unique, SQLUSMALLINT /*accuracy*/) {
    return Statistics(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength}, unique);
}

// `scope` and `nullable` are dropped, so the result cannot depend on them; `kind` still does its
// part.
SQLRETURN SQLSpecialColumns(SQLHSTMT handle, SQLUSMALLINT kind, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                            SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                            SQLSMALLINT tableLength, SQLUSMALLINT /*scope*/, SQLUSMALLINT /*nullable*/) {
    return SpecialColumns(handle, kind, {catalog, catalogLength}, {schema, schemaLength},
                          {table, tableLength});
}

SQLRETURN SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                         SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength) {
    return PrimaryKeys(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength});
}

// The primary key's table comes first, then the foreign key's. Exchanging the two groups would
// compile and reverse the direction of the search.
SQLRETURN SQLForeignKeys(SQLHSTMT handle, SQLCHAR* pkCatalog, SQLSMALLINT pkCatalogLength, SQLCHAR* pkSchema,
                         SQLSMALLINT pkSchemaLength, SQLCHAR* pkTable, SQLSMALLINT pkTableLength,
                         SQLCHAR* fkCatalog, SQLSMALLINT fkCatalogLength, SQLCHAR* fkSchema,
                         SQLSMALLINT fkSchemaLength, SQLCHAR* fkTable, SQLSMALLINT fkTableLength) {
    return ForeignKeys(handle, {pkCatalog, pkCatalogLength}, {pkSchema, pkSchemaLength},
                       {pkTable, pkTableLength}, {fkCatalog, fkCatalogLength}, {fkSchema, fkSchemaLength},
                       {fkTable, fkTableLength});
}

SQLRETURN SQLProcedures(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                        SQLSMALLINT schemaLength, SQLCHAR* procedure, SQLSMALLINT procedureLength) {
    return Procedures(handle, {catalog, catalogLength}, {schema, schemaLength}, {procedure, procedureLength});
}

// The column is a fourth text, after the procedure that owns it.
SQLRETURN SQLProcedureColumns(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                              SQLSMALLINT schemaLength, SQLCHAR* procedure, SQLSMALLINT procedureLength,
                              SQLCHAR* column, SQLSMALLINT columnLength) {
    return ProcedureColumns(handle, {catalog, catalogLength}, {schema, schemaLength},
                            {procedure, procedureLength}, {column, columnLength});
}

SQLRETURN SQLTablePrivileges(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                             SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength) {
    return TablePrivileges(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength});
}

// Takes one text more than SQLTablePrivileges, the column.
SQLRETURN SQLColumnPrivileges(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                              SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength,
                              SQLCHAR* column, SQLSMALLINT columnLength) {
    return ColumnPrivileges(handle, {catalog, catalogLength}, {schema, schemaLength}, {table, tableLength},
                            {column, columnLength});
}

}  // extern "C"
