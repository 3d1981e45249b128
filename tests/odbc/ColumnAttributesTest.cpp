// Describing the columns of a result.
#include <cstdlib>
#include <tuple>

#include "odbc/Surface.h"

namespace {

using namespace support;

// Runs on one statement, which tests describe through Number and Text once Select has given it a
// result.
class ColumnAttributes : public PeerTest<wchar_t> {
protected:
    // Opens a result with these columns and fetches nothing, since describing needs no rows. It
    // also connects, and a connected handle refuses a second connect, so a test calls it at most
    // once.
    void Select(const std::vector<ColumnInfo>& columns) {
        Connect();
        ExpectQuery(peer, columns);
        statement.Must(statement.Execute("SELECT * FROM t"));
    }

    SQLLEN Number(SQLUSMALLINT column, SQLUSMALLINT field) {
        // No test expects -77, so a call that leaves the number unwritten cannot pass for a right
        // answer.
        SQLLEN number = -77;
        SQLSMALLINT length = 0;
        statement.Must(SQLColAttributeW(statement, column, field, nullptr, 0, &length, &number));
        // The driver also reports a length for a numeric field, and it is 4 whatever the field.
        EXPECT_EQ(length, 4);
        return number;
    }

    std::string Text(SQLUSMALLINT column, SQLUSMALLINT field) {
        wchar_t text[32];
        // SQLColAttributeW counts its buffer in bytes, hence sizeof and not the number of
        // characters.
        statement.Must(SQLColAttributeW(statement, column, field, text, sizeof text, nullptr, nullptr));
        return ToUtf8(text);
    }

    Statement statement{connection};
};

TEST_F(ColumnAttributes, WhatFollowsFromTheType) {
    // For a column of size 30: type, concise type, date and time code, octet length, display size, length,
    // unsigned, radix, searchable.
    const SQLLEN text = 30 * static_cast<SQLLEN>(MB_CUR_MAX);  // in the process locale
    // The type, its name, its literal prefix and the nine numbers. Types of a fixed size ignore
    // the 30: an INTEGER has 10 digits and is shown in 11 places, with room for a sign. NUMERIC
    // keeps it and adds a sign and a decimal point, which makes 32.
    const std::tuple<int, std::string, std::string, std::vector<SQLLEN>> cases[] = {
        {SQL_BIT, "BIT", "", {-7, -7, 0, 1, 1, 1, 1, 10, 3}},
        {SQL_TINYINT, "TINYINT", "", {-6, -6, 0, 1, 4, 3, 0, 10, 3}},
        {SQL_INTEGER, "INTEGER", "", {4, 4, 0, 4, 11, 10, 0, 10, 3}},
        {SQL_BIGINT, "BIGINT", "", {-5, -5, 0, 20, 20, 20, 0, 10, 3}},
        {SQL_NUMERIC, "NUMERIC", "", {2, 2, 0, 32, 32, 30, 0, 10, 3}},
        {SQL_REAL, "UNKNOWN TYPE", "", {7, 7, 0, 4, 13, 7, 0, 2, 3}},
        {SQL_DOUBLE, "DOUBLE", "", {8, 8, 0, 8, 24, 15, 0, 2, 3}},
        {SQL_DATE, "DATE", "", {9, 9, 1, 6, 10, 10, 1, 0, 3}},
        {SQL_TYPE_TIME, "TIME", "", {9, 92, 2, 6, 30, 30, 1, 0, 3}},
        {kServerTimestamp, "TIMESTAMP", "", {9, 93, 3, 30, 30, 30, 1, 0, 3}},
        {SQL_CHAR, "UNKNOWN TYPE", "", {1, 1, 0, text, 30, 30, 1, 0, 3}},
        {SQL_VARCHAR, "VARCHAR", "'", {12, 12, 0, text, 30, 30, 1, 0, 3}},
        {SQL_WVARCHAR, "VARCHAR", "'", {-9, -9, 0, 120, 30, 30, 1, 0, 3}},
        {SQL_LONGVARBINARY, "LONGVARBINARY", "", {-4, -4, 0, 30, 30, 30, 1, 0, 0}},
    };
    std::vector<ColumnInfo> columns;
    for (const auto& c : cases) columns.push_back({"c", std::get<int>(c), 30});
    Select(columns);

    // Columns are numbered from 1, so it is raised before its first use. From then on it keeps
    // step with the cases, which became columns in the same order.
    SQLUSMALLINT column = 0;
    for (const auto& [type, name, quote, expected] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Text(++column, SQL_DESC_TYPE_NAME), name);
        EXPECT_EQ(Text(column, SQL_DESC_LITERAL_PREFIX), quote);
        std::vector<SQLLEN> numbers;
        // The order must match that of the expected numbers, since the two lists are compared as a
        // whole.
        for (const int field : {SQL_DESC_TYPE, SQL_DESC_CONCISE_TYPE, SQL_DESC_DATETIME_INTERVAL_CODE,
                                SQL_DESC_OCTET_LENGTH, SQL_DESC_DISPLAY_SIZE, SQL_DESC_LENGTH,
                                SQL_DESC_UNSIGNED, SQL_DESC_NUM_PREC_RADIX, SQL_DESC_SEARCHABLE})
            numbers.push_back(Number(column, field));
        EXPECT_EQ(numbers, expected);
    }
}

// ODBC 2 has codes of its own for dates and times, which its applications are given.
TEST_F(ColumnAttributes, AnOdbc2ApplicationGetsItsOwnTypesOfDatesAndTimes) {
    Select(
        {{"d", kServerDate, 10}, {"t", SQL_TYPE_TIME, 8}, {"s", kServerTimestamp, 26}, {"i", SQL_INTEGER}});
    // Both versions describe the same open result, so the codes must be chosen when the
    // application asks and not when the result arrives. The INTEGER column is 4 under both.
    for (const SQLULEN version : {SQL_OV_ODBC2, SQL_OV_ODBC3}) {
        SCOPED_TRACE(version);
        environment.Must(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, AsPointer(version), 0));
        const bool odbc2 = version == SQL_OV_ODBC2;
        const std::vector<SQLLEN> expected =
            odbc2 ? std::vector<SQLLEN>{9, 10, 11, 4} : std::vector<SQLLEN>{91, 92, 93, 4};
        std::vector<SQLLEN> described, concise;
        for (SQLUSMALLINT column = 1; column <= 4; ++column) {
            SQLSMALLINT type = 0;
            statement.Must(
                SQLDescribeColW(statement, column, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr));
            described.push_back(type);
            // The older way of asking must give the same type as SQLDescribeColW.
            concise.push_back(Number(column, SQL_COLUMN_TYPE));
        }
        EXPECT_EQ(described, expected);
        EXPECT_EQ(concise, expected);
    }
}

TEST_F(ColumnAttributes, WhatTheServerSaidOfTheColumn) {
    // Name and label differ only in the case of one letter, so an exact comparison tells if one is
    // given for the other.
    Select({{"price", SQL_NUMERIC, 9, 2, 0, "Price", "item", "shop", "",
             Hex("01 00 01 01 0000000000 00 01 00")}});
    const std::pair<SQLUSMALLINT, const char*> texts[] = {
        {SQL_DESC_NAME, "price"},       {SQL_DESC_LABEL, "Price"},   {SQL_DESC_BASE_TABLE_NAME, "item"},
        {SQL_DESC_SCHEMA_NAME, "shop"}, {SQL_DESC_CATALOG_NAME, ""},
    };
    const std::pair<SQLUSMALLINT, SQLLEN> numbers[] = {
        {SQL_DESC_PRECISION, 9},
        {SQL_DESC_SCALE, 2},
        {SQL_DESC_NULLABLE, 0},
        {SQL_DESC_UNNAMED, 0},
        {SQL_COLUMN_AUTO_INCREMENT, 1},
        {SQL_COLUMN_CASE_SENSITIVE, 0},
        {SQL_COLUMN_MONEY, 1},
        {SQL_COLUMN_UPDATABLE, 0},
        {1212, 1},
    };
    for (const auto& [field, text] : texts) EXPECT_EQ(Text(1, field), text) << field;
    for (const auto& [field, number] : numbers) EXPECT_EQ(Number(1, field), number) << field;
    // The count belongs to the result and not to a column, so a column number that does not exist
    // does no harm.
    EXPECT_EQ(Number(99, SQL_DESC_COUNT), 1);
}

TEST_F(ColumnAttributes, ANameIsCutToItsBuffer) {
    Select({{"ABCDEFG", kServerDate, 10}});
    Canvas<wchar_t> described(6), attribute(6);
    SQLSMALLINT length = 0, type = 0;
    SQLULEN size = 0;
    // The 5 counts characters: four letters and the terminator fit, and the sixth place stays
    // untouched. The length is that of the whole name, 7.
    EXPECT_EQ(SQLDescribeColW(statement, 1, described.Data(), 5, &length, &type, &size, nullptr, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::tuple(described.Shown(), length, type, size), std::tuple("ABCD~#", 7, SQL_TYPE_DATE, 10u));
    EXPECT_EQ(statement.State(), "01004");

    // The 19 counts bytes, which hold four whole characters of 4 bytes and leave 3 bytes unused.
    // So three letters and the terminator are written, and the length is 28, for 7 characters.
    EXPECT_EQ(SQLColAttributeW(statement, 1, SQL_DESC_NAME, attribute.Data(), 19, &length, nullptr),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::tuple(attribute.Shown(), length), std::tuple("ABC~##", 28));

    // Without a buffer nothing is cut, so there is no warning although the size given is too small
    // for the name.
    EXPECT_EQ(SQLDescribeColW(statement, 1, nullptr, 5, &length, nullptr, nullptr, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(length, 7);
}

// As SQLNumResultCols counts them.
TEST_F(ColumnAttributes, AStatementWithoutAResultHasNoColumns) {
    EXPECT_EQ(Number(0, SQL_DESC_COUNT), 0);
    Connect();
    // The answer has a row count and no columns, so the statement has been executed and still has
    // no result to describe.
    peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1));
    statement.Must(statement.Execute("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(Number(0, SQL_DESC_COUNT), 0);
    EXPECT_EQ(Number(1, SQL_COLUMN_COUNT), 0);
}

TEST_F(ColumnAttributes, OnlyTheColumnsOfAResultAreDescribed) {
    // Returns the native error for the checks that want it. The last loop ignores it and reads the
    // SQLSTATE instead.
    const auto failure = [&](SQLUSMALLINT column, SQLUSMALLINT field) {
        EXPECT_EQ(SQLColAttributeW(statement, column, field, nullptr, 0, nullptr, nullptr), SQL_ERROR);
        return statement.Native();
    };
    // Before a result exists the error is 7005. Once there is one, a column outside it gives 463,
    // and that includes column 0.
    EXPECT_EQ(failure(1, SQL_DESC_NAME), 7005);
    Select({{"a"}});
    EXPECT_EQ(failure(0, SQL_DESC_NAME), 463);
    EXPECT_EQ(failure(2, SQL_DESC_NAME), 463);
    // The first two are real descriptor fields, but they do not describe a column of a result.
    for (const SQLUSMALLINT undefined : {SQL_DESC_ALLOC_TYPE, SQL_DESC_DATA_PTR, 9999}) {
        failure(1, undefined);
        EXPECT_EQ(statement.State(), "HY091") << undefined;
    }
}

}  // namespace
