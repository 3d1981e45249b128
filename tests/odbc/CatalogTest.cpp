// The request that each catalog function sends, and what it refuses.
#include <functional>

#include "odbc/Surface.h"

namespace {

using namespace support;

// The names of a call, in the order of its arguments. A missing or empty one is a null pointer.
using Names = std::vector<std::string>;
using Function = std::function<SQLRETURN(SQLHSTMT, SQLWCHAR* const*)>;

// Expands to two arguments, the pointer and its length, so one NAME fills one name parameter of an
// ODBC call. It refers to a variable called names, which the lambda made by CALL supplies as its
// parameter.
#define NAME(index) names[index], SQL_NTS
// The arguments are pasted into the lambda's body, so every NAME in them is read anew at each call
// and nothing is captured. Renaming the parameter names would break NAME.
#define CALL(function, ...) \
    [](SQLHSTMT handle, SQLWCHAR* const* names) { return function(handle, __VA_ARGS__); }

const Function tables = CALL(SQLTablesW, NAME(0), NAME(1), NAME(2), NAME(3));
const Function columns = CALL(SQLColumnsW, NAME(0), NAME(1), NAME(2), NAME(3));
const Function allIndexes = CALL(SQLStatisticsW, NAME(0), NAME(1), NAME(2), SQL_INDEX_ALL, 0);
const Function uniqueIndexes = CALL(SQLStatisticsW, NAME(0), NAME(1), NAME(2), SQL_INDEX_UNIQUE, 0);
const Function bestRowId = CALL(SQLSpecialColumnsW, SQL_BEST_ROWID, NAME(0), NAME(1), NAME(2), 0, 0);
const Function rowVersion = CALL(SQLSpecialColumnsW, SQL_ROWVER, NAME(0), NAME(1), NAME(2), 0, 0);
// The 3 is neither SQL_BEST_ROWID, which is 1, nor SQL_ROWVER, which is 2, so the call asks for a
// kind of special column that ODBC does not define.
const Function unknownSpecial = CALL(SQLSpecialColumnsW, 3, NAME(0), NAME(1), NAME(2), 0, 0);
const Function primaryKeys = CALL(SQLPrimaryKeysW, NAME(0), NAME(1), NAME(2));
const Function foreignKeys = CALL(SQLForeignKeysW, NAME(0), NAME(1), NAME(2), NAME(3), NAME(4), NAME(5));
const Function procedures = CALL(SQLProceduresW, NAME(0), NAME(1), NAME(2));
const Function procedureColumns = CALL(SQLProcedureColumnsW, NAME(0), NAME(1), NAME(2), NAME(3));
const Function tablePrivileges = CALL(SQLTablePrivilegesW, NAME(0), NAME(1), NAME(2));
const Function columnPrivileges = CALL(SQLColumnPrivilegesW, NAME(0), NAME(1), NAME(2), NAME(3));
// SQL_NTS is -3, so a length of -1 is a plain negative length and not the mark of a terminated
// string.
const Function negativeLength = CALL(SQLPrimaryKeysW, NAME(0), NAME(1), names[2], -1);
// Takes the names only to fit Function. Type information is asked for by type code, so the
// pointers go unused.
const Function allTypes = [](SQLHSTMT handle, auto) { return SQLGetTypeInfoW(handle, SQL_ALL_TYPES); };
const Function bigintType = [](SQLHSTMT handle, auto) { return SQLGetTypeInfoW(handle, SQL_BIGINT); };

// The results that describe types, as far as the column that names the type.
std::vector<ColumnInfo> Result(std::initializer_list<const char*> names) {
    // Each ColumnInfo is built from its name alone, since the tests that use these results compare
    // rows and not the other properties of a column.
    return {names.begin(), names.end()};
}
const auto kColumnsResult =
    Result({"TABLE_CAT", "TABLE_SCHEM", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME"});
const auto kSpecialColumnsResult = Result({"SCOPE", "COLUMN_NAME", "DATA_TYPE", "TYPE_NAME"});
const auto kProcedureColumnsResult = Result({"PROCEDURE_CAT", "PROCEDURE_SCHEM", "PROCEDURE_NAME",
                                             "COLUMN_NAME", "COLUMN_TYPE", "DATA_TYPE", "TYPE_NAME"});
// Here the type's name comes before its code, while in the three results above DATA_TYPE stands
// just before TYPE_NAME. A rewrite of the type therefore cannot count on one fixed position.
const auto kTypeInfoResult = Result({"TYPE_NAME", "DATA_TYPE", "COLUMN_SIZE"});

class Catalog : public PeerTest<wchar_t> {
protected:
    // Calls the function with six pointers, of which those without a name stay null. For {"", "s"}
    // the function gets null, "s" and four nulls. There may be at most six names, as many as
    // SQLForeignKeysW takes, because both arrays have that size.
    SQLRETURN Call(const Function& function, const Names& names = {}) {
        // Owns the characters that the pointers refer to, so it has to live until the function has
        // returned.
        std::wstring texts[6];
        SQLWCHAR* pointers[6] = {};
        for (size_t i = 0; i < names.size(); ++i) {
            texts[i] = ToWide(names[i]);
            if (!texts[i].empty()) pointers[i] = texts[i].data();
        }
        return function(statement, pointers);
    }

    // A member of the derived class is destroyed before its base, so the statement is freed while
    // the connection it belongs to still exists.
    Statement statement{connection};
};

// The cases show when a "%" turns SQLTables into a list of schemas or of table types: only when
// the other names are empty. {"", "%"} sends "sc", but {"cat", "%"} is an ordinary "ta". Which
// tables are named decides between the three codes for foreign keys: both, only the first, or only
// the second.
TEST_F(Catalog, EachFunctionSendsItsCodeAndNames) {
    const struct {
        Function function;
        Names names;
        // The code expected under each ODBC version. They differ where a function has a second
        // form for ODBC 3, as "co" and "c3" do, and are equal for the rest.
        const char *odbc2, *odbc3;
        // The number of names and then the names, in the order of the request and not of the call.
        // SQLTables takes catalog, schema, table and type, but {"cat", "s", "t", "VIEW"} is sent
        // as 3, "t", "VIEW", "s": the catalog is left out and the schema comes last.
        std::string sent;
    } cases[] = {
        {tables, {"cat", "s", "t", "VIEW"}, "ta", "ta", List(3, "t", "VIEW", "s")},
        {tables, {}, "ta", "ta", List(3, "%", "", "%")},
        {tables, {"", "%"}, "sc", "sc", List(0)},
        {tables, {"", "", "", "%"}, "tt", "tt", List(0)},
        {tables, {"", "", "t", "%"}, "ta", "ta", List(3, "t", "%", "%")},
        {tables, {"cat", "%"}, "ta", "ta", List(3, "%", "", "%")},
        {columns, {"", "s", "Ω", "c"}, "co", "c3", List(3, u"Ω", "c", "s")},
        {columns, {}, "co", "c3", List(3, "%", "%", "%")},
        {allIndexes, {"", "s", "t"}, "st", "st", List(3, "t", "s", "1")},
        {uniqueIndexes, {"", "", "t"}, "st", "st", List(3, "t", "%", "0")},
        {bestRowId, {"", "", "t"}, "br", "br", List(2, "t", "%")},
        {rowVersion, {}, "vc", "vc", List(0)},
        {primaryKeys, {"", "s", "t"}, "pk", "pk", List(2, "t", "s")},
        {foreignKeys, {"", "ps", "pt", "", "fs", "ft"}, "cr", "r3", List(4, "pt", "ft", "ps", "fs")},
        {foreignKeys, {"", "", "pt", "", "fs"}, "ek", "e3", List(2, "pt", "%")},
        {foreignKeys, {"", "ps", "", "", "", "ft"}, "ik", "i3", List(2, "ft", "%")},
        {procedures, {"", "s"}, "pr", "pr", List(2, "%", "s")},
        {procedureColumns, {"", "s", "p"}, "pc", "p3", List(3, "p", "%", "s")},
        {tablePrivileges, {"", "s"}, "tp", "tp", List(2, "%", "s")},
        {columnPrivileges, {"", "s", "t"}, "cp", "cp", List(3, "t", "%", "s")},
        {allTypes, {}, "ti", "t3", List(1, "%")},
        {bigintType, {}, "ti", "t3", List(1, "-5")},
    };
    Connect();
    // Reusing the statement closes cursors between the cases, so "CU" is arranged once here and no
    // case has to script it.
    peer.Always("CU");
    // The version changes on the environment while the connection is open and the statement
    // exists. The code sent must therefore follow the version at the time of the call, not the one
    // at the time of the connect.
    for (const SQLULEN version : {SQL_OV_ODBC2, SQL_OV_ODBC3}) {
        environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(version), 0));
        for (const auto& c : cases) {
            // The step has to be in place before the call, because the driver sends its request
            // during the call. Every request has a 1 in front of what the case lists.
            ExpectCatalog(peer, version == SQL_OV_ODBC3 ? c.odbc3 : c.odbc2, List(1) + c.sent, {{"name"}},
                          List("row"));
            // An assertion that ends the test, since without a result there is nothing to fetch.
            // The message names the ODBC 2 code under both versions.
            ASSERT_TRUE(statement.Ok(Call(c.function, c.names))) << c.odbc2;
            EXPECT_EQ(statement.FetchAll(), Rows{{"row"}});
        }
    }
}

// There is no Connect() here, so these refusals must come from checks of the arguments that need
// no server.
TEST_F(Catalog, WhatCannotBeAnsweredIsRefusedWithoutARequest) {
    // The cases with 460 are those that lack a needed table; for foreign keys, either table would
    // do. SQL_ROWVER is not among them, since the test above sends it without a table. The cases
    // for 467 and 465 do name a table, so that only the unknown kind or the negative length can be
    // the cause.
    const std::tuple<Function, Names, int> cases[] = {
        {tables, {"%", "", "", "TABLE"}, 469},
        {allIndexes, {"", "s"}, 460},
        {bestRowId, {}, 460},
        {unknownSpecial, {"", "", "t"}, 467},
        {primaryKeys, {}, 460},
        {foreignKeys, {"", "s"}, 460},
        {columnPrivileges, {}, 460},
        {negativeLength, {"", "", "t"}, 465},
    };
    for (const auto& [function, names, native] : cases) {
        EXPECT_EQ(Call(function, names), SQL_ERROR);
        EXPECT_EQ(statement.Native(), native);
    }
}

// A type changes from 12, SQL_VARCHAR, to -9, SQL_WVARCHAR, only if the row also names it VARCHAR:
// the CHAR row with a 12 keeps it. The last case has the same two values in a result without the
// type columns, and they stay as they are.
TEST_F(Catalog, UnicodeSqlTypesTurnTheTypeOfAVarcharRowIntoItsWideType) {
    const struct {
        Function function;
        Names names;
        const char* code;
        std::vector<ColumnInfo> columns;
        // The first block is part of the answer to the call, and the later one is fetched by "SF".
        // An empty string is a block without rows.
        std::string first, later;  // the two blocks of rows
        Rows rows;
    } cases[] = {
        // Names that look like a type stay as they are.
        {columns,
         {},
         "c3",
         kColumnsResult,
         List(Null, "s", "12", "VARCHAR", 12, "VARCHAR"),
         List(Null, "s", "t", "c", "12", "VARCHAR") + List(Null, "s", "t", "d", 12, "CHAR"),
         {{"NULL", "s", "12", "VARCHAR", "-9", "VARCHAR"},
          {"NULL", "s", "t", "c", "-9", "VARCHAR"},
          {"NULL", "s", "t", "d", "12", "CHAR"}}},
        {bestRowId,
         {"", "", "t"},
         "br",
         kSpecialColumnsResult,
         List(2, "12", 12, u"VARCHAR"),
         {},
         {{"2", "12", "-9", "VARCHAR"}}},
        {rowVersion,
         {},
         "vc",
         kSpecialColumnsResult,
         List(2, "c", 12, "VARCHAR"),
         {},
         {{"2", "c", "-9", "VARCHAR"}}},
        {procedureColumns,
         {},
         "p3",
         kProcedureColumnsResult,
         List(Null, "s", "12", "VARCHAR", 1, 12, "VARCHAR"),
         {},
         {{"NULL", "s", "12", "VARCHAR", "1", "-9", "VARCHAR"}}},
        // Every row of every block, and the type information in the order of the types it gives.
        {allTypes,
         {},
         "t3",
         kTypeInfoResult,
         List("CHAR", 1, 12) + List("VARCHAR", 12, 12),
         List("VARCHAR", "12", 50) + List("DATE", 91, 10),
         {{"VARCHAR", "-9", "12"}, {"VARCHAR", "-9", "50"}, {"CHAR", "1", "12"}, {"DATE", "91", "10"}}},
        {procedures, {}, "pr", {{"first"}, {"second"}}, List(12, "VARCHAR"), {}, {{"12", "VARCHAR"}}},
    };
    Connect({}, "UNICODE SQLTYPES=1");
    peer.Always("CU");
    for (const auto& c : cases) {
        // The answer is two replies, the description of the columns and then the first rows, so
        // rows arrive before the application has fetched any.
        peer.Expect(c.code).Reply(status::kOk, List(1) + ColumnBlock(c.columns)).Reply(status::kOk, c.first);
        // The reply that ends the result may still carry rows, and these count. In the type
        // information its VARCHAR of size 50 even comes before the CHAR of the first block, so all
        // blocks have to be read before the first row is given out.
        peer.Expect("SF").Reply(status::kNoMoreData, c.later);
        statement.Must(Call(c.function, c.names));
        EXPECT_EQ(statement.FetchAll(), c.rows) << c.code;
    }
}

// With Unicode SQL types, SQL_VARCHAR is reported as SQL_WVARCHAR: so the type information finds it as that,
// and gives it where that type stands in ODBC's order.
TEST_F(Catalog, TheTypeOfAVarcharColumnIsFoundAsItIsReported) {
    const std::string varchar = List("VARCHAR", 12, 50);
    const struct {
        // What the application asks for, while asked is what the request says. SQL_WVARCHAR is
        // sent as "12" and the row that comes back is given as -9. SQL_VARCHAR sends the same "12"
        // but finds nothing, since the row no longer has that type.
        SQLSMALLINT type;
        const char* asked;
        std::string rows;
        // In ascending order of the reported type. The server sends VARCHAR fourth, as 12, but as
        // -9 it moves ahead of BIT with -7.
        Rows found;
    } cases[] = {
        {SQL_WVARCHAR, "12", varchar, {{"VARCHAR", "-9", "50"}}},
        {SQL_VARCHAR, "12", varchar, {}},
        {SQL_ALL_TYPES,
         "%",
         List("BIT", "-7", 1) + List("CHAR", 1, 50) + List("INTEGER", 4, 10) + varchar + List("DATE", 91, 10),
         {{"VARCHAR", "-9", "50"},
          {"BIT", "-7", "1"},
          {"CHAR", "1", "50"},
          {"INTEGER", "4", "10"},
          {"DATE", "91", "10"}}},
        {SQL_BIGINT, "-5", List("BIGINT", -5, 19), {{"BIGINT", "-5", "19"}}},
    };
    Connect({}, "UNICODE SQLTYPES=1");
    peer.Always("CU");
    for (const auto& c : cases) {
        ExpectCatalog(peer, "t3", List(1, 1, c.asked), kTypeInfoResult, c.rows);
        statement.Must(SQLGetTypeInfoW(statement, c.type));
        EXPECT_EQ(statement.FetchAll(), c.found) << c.type;
    }
}

// The first block comes with the answer, and a static cursor's "FX" would skip it. So a static cursor that
// was asked for gives way to a forward-only one, which the statement then has until it is set again. Each
// request takes a cursor number of its own.
TEST_F(Catalog, AResultIsReadForwardWhateverTheCursorType) {
    Connect({}, "STATIC CURSORS=1;UNICODE SQLTYPES=1");
    peer.Always("CU");
    const std::string row = List(Null, "s", "t", "c", 12, "VARCHAR");
    const Row wide = {"NULL", "s", "t", "c", "-9", "VARCHAR"};

    // Counts the rounds and is also the cursor number that each must use. Round 2 does not set the
    // type again, so it shows that the forward-only type of round 1 has stayed, and it brings no
    // warning.
    for (const uint32_t cursor : {1, 2, 3}) {
        const bool asStatic = cursor != 2;
        if (asStatic) statement.Must(statement.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
        peer.Expect("c3")
            .StatementId(cursor)
            .Reply(status::kOk, List(1) + ColumnBlock(kColumnsResult))
            .Reply(status::kOk, row);
        // The same row once more, under the number of the request that opened the result. Both
        // copies must arrive, which shows that the block sent with the answer was not skipped.
        peer.Expect("SF").StatementId(cursor).Reply(status::kNoMoreData, row);
        EXPECT_EQ(Call(columns), asStatic ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS) << cursor;
        EXPECT_EQ(statement.State(), asStatic ? "01S02" : "");
        // Starts as the value that must not come back, so a call that wrote nothing would fail the
        // check.
        SQLULEN type = SQL_CURSOR_STATIC;
        statement.Must(SQLGetStmtAttrW(statement, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr));
        EXPECT_EQ(type, SQLULEN{SQL_CURSOR_FORWARD_ONLY});
        EXPECT_EQ(statement.FetchAll(), (Rows{wide, wide})) << cursor;
    }

    // Type information follows the same rule although it is asked for by another function.
    statement.Must(statement.Set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC));
    ExpectCatalog(peer, "t3", List(1, 1, "%"), kTypeInfoResult);
    EXPECT_EQ(Call(allTypes), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(statement.State(), "01S02");
}

}  // namespace
