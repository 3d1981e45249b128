// The one body of each ODBC function that has a wide and a narrow name. The exports of either width
// (WideExports.cpp, odbc8/NarrowExports.cpp) only call these.
#pragma once

#include <type_traits>

#include "odbc/TextEdge.h"

namespace Vantorell {

// The character type that the ODBC headers give this library's functions.
using SqlChar = std::conditional_t<kUnicodeBuild, SQLWCHAR, SQLCHAR>;

// In OdbcChars. A longer name is cut, with a warning.
inline constexpr std::size_t kMaxCursorName = 50;

// ---- Connect.cpp

SQLRETURN Connect(SQLHDBC handle, TextIn dsn, TextIn user, TextIn password);
SQLRETURN DriverConnect(SQLHDBC handle, TextIn in, SqlChar* out, SQLSMALLINT outSize, SQLSMALLINT* outLength,
                        SQLUSMALLINT completion);

// ---- ConnectionAttributes.cpp

SQLRETURN GetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLPOINTER value);
SQLRETURN SetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLULEN value);
SQLRETURN GetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                         SQLINTEGER* length);
SQLRETURN SetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);

// ---- StatementAttributes.cpp, CursorNames.cpp

SQLRETURN GetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                      SQLINTEGER* length);
SQLRETURN SetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length);
SQLRETURN GetCursorName(SQLHSTMT handle, SqlChar* name, SQLSMALLINT size, SQLSMALLINT* length);
SQLRETURN SetCursorName(SQLHSTMT handle, TextIn name);

// ---- Execution.cpp

SQLRETURN Prepare(SQLHSTMT handle, TextIn sql);
SQLRETURN ExecDirect(SQLHSTMT handle, TextIn sql);
SQLRETURN NativeSql(SQLHDBC handle, TextIn in, SqlChar* out, SQLINTEGER outSize, SQLINTEGER* outLength);

// ---- ColumnAttributes.cpp

SQLRETURN DescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SqlChar* name, SQLSMALLINT nameSize,
                      SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize, SQLSMALLINT* digits,
                      SQLSMALLINT* nullable);

// ---- Diagnostics.cpp

SQLRETURN NextError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SqlChar* state,
                    SQLINTEGER* native, SqlChar* message, SQLSMALLINT size, SQLSMALLINT* length);
SQLRETURN GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SqlChar* state,
                     SQLINTEGER* native, SqlChar* message, SQLSMALLINT size, SQLSMALLINT* length);
SQLRETURN GetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                       SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length);

// ---- Information.cpp

SQLRETURN GetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT size, SQLSMALLINT* length);

// ---- Catalog.cpp

SQLRETURN GetTypeInfo(SQLHSTMT handle, SQLSMALLINT sqlType);
SQLRETURN Tables(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table, TextIn tableType);
SQLRETURN Columns(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table, TextIn column);
SQLRETURN Statistics(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table, SQLUSMALLINT unique);
SQLRETURN SpecialColumns(SQLHSTMT handle, SQLUSMALLINT kind, TextIn catalog, TextIn schema, TextIn table);
SQLRETURN PrimaryKeys(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table);
SQLRETURN ForeignKeys(SQLHSTMT handle, TextIn primaryCatalog, TextIn primarySchema, TextIn primaryTable,
                      TextIn foreignCatalog, TextIn foreignSchema, TextIn foreignTable);
SQLRETURN Procedures(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn procedure);
SQLRETURN ProcedureColumns(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn procedure, TextIn column);
SQLRETURN TablePrivileges(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table);
SQLRETURN ColumnPrivileges(SQLHSTMT handle, TextIn catalog, TextIn schema, TextIn table, TextIn column);

// ---- The workers, which every library exports under the same name with its own width of text.

extern "C" {

SQLRETURN Internal_SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT size, SQLSMALLINT* length, SQLLEN* numeric);

// Reads a diagnostic record of the innermost handle given. With `consume`, it reads as empty afterwards.
SQLRETURN Internal_SQLError(SQLHENV environment, SQLHDBC connection, SQLHSTMT statement, SqlChar* state,
                            SQLINTEGER* native, SqlChar* message, SQLSMALLINT size, SQLSMALLINT* length,
                            unsigned char consume, SQLSMALLINT number);

// `size` and `length` count bytes. A size of SQL_NTS promises room for four bytes a character.
SQLRETURN copy_wstr(SqlChar* destination, SQLSMALLINT size, SQLSMALLINT* length, const wchar_t* source);

}  // extern "C"

}  // namespace Vantorell
