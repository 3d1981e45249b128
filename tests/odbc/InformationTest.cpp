// SQLGetInfo and SQLGetFunctions.
#include <dlfcn.h>

#include <map>
#include <tuple>

#include "odbc/Surface.h"

namespace {

using namespace support;

class Information : public PeerTest<wchar_t> {
protected:
    template <class Number = SQLUINTEGER>
    Number Get(SQLUSMALLINT type) {
        // The second element is a guard: a number written wider than the type asked for would
        // change its 7. The first 7 makes a call that writes nothing differ from the expected
        // answers, none of which is 7 for a short number.
        Number numbers[] = {7, 7};
        SQLSMALLINT length = 0;
        // The buffer size of 0 must not matter, since only texts are limited by it.
        EXPECT_TRUE(connection.Ok(SQLGetInfoW(connection, type, numbers, 0, &length))) << type;
        EXPECT_EQ(length, sizeof(Number)) << type;
        EXPECT_EQ(numbers[1], Number{7}) << type;
        return numbers[0];
    }

    std::string Text(SQLUSMALLINT type) {
        wchar_t text[4000];
        // The size is in bytes and passed as a signed 16-bit number. With Linux's four-byte
        // characters the array takes 16000 bytes, while one of 8192 characters would already be
        // too large for the parameter.
        connection.Must(SQLGetInfoW(connection, type, text, sizeof text, nullptr));
        return ToUtf8(text);
    }
};

// The driver spells these with the names of the ODBC headers; here they are the numbers that applications
// get.
TEST_F(Information, TheFixedNumbersHaveTheirWidths) {
    // The key is the answer and the list holds the information types that give it, so type 88
    // answers 3. Types 0 and 1 answer 8192, the same limit on connections and statements that
    // HandlesTest.cpp fills up to.
    const std::map<SQLUSMALLINT, std::vector<SQLUSMALLINT>> shortNumbers = {
        {0, {33, 34, 84, 97, 98, 99, 100, 101, 106, 114, 116}},
        {1, {12, 15, 22, 75, 85}},
        {2, {9, 23, 24, 46, 74}},
        {3, {88}},
        {4, {28, 93}},
        {30, {107}},
        {50, {31}},
        {128, {30, 32, 35, 10005}},
        {8192, {0, 1}}};
    // Arranged in the same way, for the types that ODBC defines as 32 bits wide. Many of these
    // answers are sets of bits, so adding or removing one ability changes the sum.
    const std::map<SQLUINTEGER, std::vector<SQLUSMALLINT>> numbers = {
        {0, {53,  54,  55,  56,  58,  60,  62,  63,  64,  65,  68,  69,  71,  78,    79,    80,
             82,  83,  104, 105, 112, 117, 123, 124, 144, 145, 148, 150, 151, 10001, 10021, 10022,
             127, 128, 129, 130, 131, 133, 136, 137, 138, 139, 140, 142, 149, 171,   1750,  92}},
        {1, {26, 48, 118, 146}},
        {2, {81, 120, 121, 152, 153, 166}},
        {3, {43, 86, 96, 154, 170}},
        {4, {51}},
        {7, {119, 141, 143, 155, 163, 172}},
        {15, {134, 156, 157, 165}},
        {31, {91, 95}},
        {38, {159}},
        {120, {102}},
        {127, {169}},
        {255, {164}},
        {382, {110}},
        {466, {161}},
        {510, {109}},
        {1045, {132}},
        {1500, {108}},
        {1921, {147}},
        {7687, {160}},
        {8176, {158}},
        {32752, {162}},
        {131071, {52}},
        {172442, {57}},
        {205210, {66}},
        {229632, {67}},
        {260506, {59, 61, 70}},
        {294621, {50}},
        {14286831, {49}},
        {14940570, {122, 125, 126}}};
    // The width is part of the check: Get compares the reported length with the size of the type
    // it is called for, so a type moved to the wrong table fails even if its value is right.
    for (const auto& [answer, types] : shortNumbers)
        for (const SQLUSMALLINT type : types) EXPECT_EQ(Get<SQLUSMALLINT>(type), answer) << type;
    for (const auto& [answer, types] : numbers)
        for (const SQLUSMALLINT type : types) EXPECT_EQ(Get(type), answer) << type;
    // Handles are as wide as a pointer, so this answer has eight bytes on a 64-bit system and fits
    // neither table.
    EXPECT_EQ(Get<SQLULEN>(SQL_DRIVER_HDESC), 0u);  // a handle
}

TEST_F(Information, OnlyWhatADriverManagerAnswersIsRefused) {
    std::vector<SQLUSMALLINT> refused;
    // With a null buffer of size 0 even a text counts as a success here, not as cut off, so
    // whatever else comes back is a refusal.
    for (SQLUSMALLINT type = 0; type <= SQL_INSERT_STATEMENT + 1; ++type)
        if (SQLGetInfoW(connection, type, nullptr, 0, nullptr) != SQL_SUCCESS) refused.push_back(type);
    EXPECT_THAT(refused, testing::ElementsAre(SQL_DRIVER_HDBC, SQL_DRIVER_HENV, SQL_DRIVER_HSTMT,
                                              SQL_ODBC_VER, SQL_DRIVER_HLIB, SQL_INSERT_STATEMENT + 1));
    // The diagnostics are those of the last call of the loop, for type 173. ODBC defines that
    // number as SQL_CONVERT_GUID, so it is an optional feature that is missing and not an invalid
    // type.
    EXPECT_EQ(connection.State(), "HYC00");

    // A type that ODBC does not define is out of range.
    for (const SQLUSMALLINT undefined : {SQL_CONVERT_GUID + 1, 1000, 10006, 65000}) {
        EXPECT_EQ(SQLGetInfoW(connection, undefined, nullptr, 0, nullptr), SQL_ERROR);
        EXPECT_EQ(connection.State(), "HY096") << undefined;
    }
}

TEST_F(Information, TheConnectionsOwnAnswers) {
    // The settings differ from the defaults so that the answers can be seen to come from the
    // connection: the locale is the collation's name, and without quoted identifiers the quote
    // character is a blank, which is how ODBC says that there are none.
    Connect({.locale = "CP1251", .quotedIdentifiers = false}, "STATIC CURSORS=1");
    const std::pair<SQLUSMALLINT, const char*> texts[] = {
        {SQL_DRIVER_NAME, "libvexaodbcw.so"},
        {SQL_SERVER_NAME, "127.0.0.1"},
        {SQL_DATABASE_NAME, "USER"},
        {SQL_USER_NAME, "demo"},
        {SQL_DBMS_VER, "2024.01.0000 Vexa stand-in Version 2024.1.0"},
        {SQL_COLLATION_SEQ, "CP1251"},
        {SQL_IDENTIFIER_QUOTE_CHAR, " "},
        {SQL_MULT_RESULT_SETS, "Y"},
    };
    for (const auto& [type, text] : texts) EXPECT_EQ(Text(type), text) << type;
    EXPECT_THAT(Text(SQL_KEYWORDS), testing::MatchesRegex("%AFTERHAVING(,[%A-Z_]+)+,WRITE"));
    // 63 has six bits set: next, first, last, prior, absolute and relative.
    EXPECT_EQ(Get(SQL_FETCH_DIRECTION), 63u);
    // 17 is 1 for forward-only and 16 for static cursors. The second bit depends on the
    // connection's option, as the test of what the server does not have shows.
    EXPECT_EQ(Get(SQL_SCROLL_OPTIONS), 17u);
    EXPECT_EQ(Get(SQL_STATIC_CURSOR_ATTRIBUTES1), SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE);
    EXPECT_EQ(Get(SQL_STATIC_CURSOR_ATTRIBUTES2), SQLUINTEGER{SQL_CA2_READ_ONLY_CONCURRENCY});
    // 3 stands for two levels, read uncommitted (1) and read committed (2).
    EXPECT_EQ(Get(SQL_TXN_ISOLATION_OPTION), 3u);
}

TEST_F(Information, TheServersNameAndVersionComeFromItsLogonText) {
    // The version in ODBC's form, ##.##.####, comes before the server's own text.
    const std::tuple<std::string, std::string, std::string, SQLUINTEGER> cases[] = {
        {"Some database Version 5.2.3", "Some database", "05.02.0003", 19},
        {"Some database Version 2007.1", "Some database", "2007.01.0000", 83},
        {"Some database Version 2007.10.1", "Some database", "2007.10.0001", 127},
        {"DB2 Version 9.1", "DB2", "09.01.0000", 127},
        {"Vantorell Server Version 2026.1.0|/none/", "Vantorell Server Version 2026.1.0|/none/",
         "2026.01.0000", 127},
        {"Vexa", "Vexa", "00.00.0000", 127},
        {"short", "short", "00.00.0000", 127},
    };
    for (const auto& [info, name, version, outerJoins] : cases) {
        Connect({.serverInfo = info});
        EXPECT_EQ(Text(SQL_DBMS_NAME), name);
        EXPECT_EQ(Text(SQL_DBMS_VER), version + " " + info);
        // The outer joins grow with the version: 19 is left, right and not ordered (1 + 2 + 16),
        // 83 adds the comparison operators (64), and 127 has the seven bits set. A low version
        // under another name gets 127 as well, and so does a text without a version, so a zero
        // version does not count as an old one.
        EXPECT_EQ(Get(SQL_OJ_CAPABILITIES), outerJoins) << info;
        // Each case needs a logon of its own, because the server's text comes with it.
        SQLDisconnect(connection);
    }
}

// Without catalogs there is nothing to say of them; without static cursors nothing of those.
TEST_F(Information, WhatTheServerDoesNotHaveIsNotDescribed) {
    // An empty text is the answer here, not an error, so an application that asks gets a success
    // with nothing in it.
    for (const SQLUSMALLINT type : {SQL_CATALOG_NAME_SEPARATOR, SQL_CATALOG_TERM})
        EXPECT_EQ(Text(type), "") << type;
    EXPECT_EQ(Text(SQL_CATALOG_NAME), "N");
    EXPECT_EQ(Get(SQL_CATALOG_USAGE), 0u);
    EXPECT_EQ(Get<SQLUSMALLINT>(SQL_CATALOG_LOCATION), 0u);

    // Only now is there a connection, and the option is switched off explicitly, so the answers do
    // not hang on its default.
    Connect({}, "STATIC CURSORS=0");
    EXPECT_EQ(Get(SQL_SCROLL_OPTIONS), SQLUINTEGER{SQL_SO_FORWARD_ONLY});
    EXPECT_EQ(Get(SQL_STATIC_CURSOR_ATTRIBUTES1), 0u);
    EXPECT_EQ(Get(SQL_STATIC_CURSOR_ATTRIBUTES2), 0u);
    // A forward-only cursor can do nothing but go to the next row.
    EXPECT_EQ(Get(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1), SQLUINTEGER{SQL_CA1_NEXT});
    // Neither an exact nor an approximate row count is promised; the other bits of this answer are
    // left open.
    EXPECT_EQ(Get(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2) & (SQL_CA2_CRC_EXACT | SQL_CA2_CRC_APPROXIMATE), 0u);
}

TEST_F(Information, ATextStaysWithinItsBufferAndZerosTheRest) {
    // In the shown text "~" is a zero character and "#" one that was not touched. 28 bytes are 7
    // characters: 5 of text, 2 zeros, and the eighth place left alone. 20 bytes hold 4 characters
    // and the terminator, so the text is cut with 01004. A size of 0 writes nothing and gives no
    // warning.
    const std::tuple<SQLSMALLINT, std::string, std::string> cases[] = {
        {28, "03.51~~#", ""}, {24, "03.51~##", ""}, {20, "03.5~###", "01004"}, {0, "########", ""}};
    for (const auto& [size, shown, state] : cases) {
        Canvas<wchar_t> out(8);
        SQLSMALLINT length = 0;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_DRIVER_ODBC_VER, out.Data(), size, &length)));
        EXPECT_EQ(out.Shown(), shown);
        EXPECT_EQ(connection.State(), state);
        // The full length, 5 characters of 4 bytes, is reported whatever was cut off.
        EXPECT_EQ(length, 20);
    }

    // Starting at the second byte puts the text at an address that is not a multiple of the
    // character size. The 21 bytes hold five whole characters and one byte over, so the text is
    // cut as with 20, and the vector ends where the buffer does.
    std::vector<char> unaligned(1 + 21);
    EXPECT_EQ(SQLGetInfoW(connection, SQL_DRIVER_ODBC_VER, &unaligned[1], 21, nullptr),
              SQL_SUCCESS_WITH_INFO);
    // A negative size is an error of its own, unlike 0 in the cases above.
    EXPECT_EQ(SQLGetInfoW(connection, SQL_DRIVER_ODBC_VER, &unaligned[1], -1, nullptr), SQL_ERROR);
    EXPECT_EQ(connection.State(), "HY090");
}

// Every function of ODBC by its number, but SQLDataSources and SQLDrivers, which are a driver manager's.
const std::map<SQLUSMALLINT, std::string> kFunctions = {{1, "AllocConnect"},
                                                        {2, "AllocEnv"},
                                                        {3, "AllocStmt"},
                                                        {4, "BindCol"},
                                                        {5, "Cancel"},
                                                        {6, "ColAttribute"},
                                                        {7, "Connect"},
                                                        {8, "DescribeCol"},
                                                        {9, "Disconnect"},
                                                        {10, "Error"},
                                                        {11, "ExecDirect"},
                                                        {12, "Execute"},
                                                        {13, "Fetch"},
                                                        {14, "FreeConnect"},
                                                        {15, "FreeEnv"},
                                                        {16, "FreeStmt"},
                                                        {17, "GetCursorName"},
                                                        {18, "NumResultCols"},
                                                        {19, "Prepare"},
                                                        {20, "RowCount"},
                                                        {21, "SetCursorName"},
                                                        {22, "SetParam"},
                                                        {23, "Transact"},
                                                        {24, "BulkOperations"},
                                                        {40, "Columns"},
                                                        {41, "DriverConnect"},
                                                        {42, "GetConnectOption"},
                                                        {43, "GetData"},
                                                        {44, "GetFunctions"},
                                                        {45, "GetInfo"},
                                                        {46, "GetStmtOption"},
                                                        {47, "GetTypeInfo"},
                                                        {48, "ParamData"},
                                                        {49, "PutData"},
                                                        {50, "SetConnectOption"},
                                                        {51, "SetStmtOption"},
                                                        {52, "SpecialColumns"},
                                                        {53, "Statistics"},
                                                        {54, "Tables"},
                                                        {55, "BrowseConnect"},
                                                        {56, "ColumnPrivileges"},
                                                        {58, "DescribeParam"},
                                                        {59, "ExtendedFetch"},
                                                        {60, "ForeignKeys"},
                                                        {61, "MoreResults"},
                                                        {62, "NativeSql"},
                                                        {63, "NumParams"},
                                                        {64, "ParamOptions"},
                                                        {65, "PrimaryKeys"},
                                                        {66, "ProcedureColumns"},
                                                        {67, "Procedures"},
                                                        {68, "SetPos"},
                                                        {69, "SetScrollOptions"},
                                                        {70, "TablePrivileges"},
                                                        {72, "BindParameter"},
                                                        {1001, "AllocHandle"},
                                                        {1002, "BindParam"},
                                                        {1003, "CloseCursor"},
                                                        {1004, "CopyDesc"},
                                                        {1005, "EndTran"},
                                                        {1006, "FreeHandle"},
                                                        {1007, "GetConnectAttr"},
                                                        {1008, "GetDescField"},
                                                        {1009, "GetDescRec"},
                                                        {1010, "GetDiagField"},
                                                        {1011, "GetDiagRec"},
                                                        {1012, "GetEnvAttr"},
                                                        {1014, "GetStmtAttr"},
                                                        {1016, "SetConnectAttr"},
                                                        {1017, "SetDescField"},
                                                        {1018, "SetDescRec"},
                                                        {1019, "SetEnvAttr"},
                                                        {1020, "SetStmtAttr"},
                                                        {1021, "FetchScroll"},
                                                        {1022, "CancelHandle"}};

TEST_F(Information, TheFunctionsThatAreClaimedAreThoseExported) {
    // The two arrays have different forms. The older one has an element for each function number
    // below 100, while the ODBC 3 one is a map of bits, 16 to an element, so that 1001 is bit 9 of
    // element 62.
    SQLUSMALLINT flags[100], bits[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
    connection.Must(SQLGetFunctions(connection, SQL_API_ALL_FUNCTIONS, flags));
    connection.Must(SQLGetFunctions(connection, SQL_API_ODBC3_ALL_FUNCTIONS, bits));

    for (const auto& [number, name] : kFunctions) {
        SCOPED_TRACE(name);
        // A function that takes text may exist only under its name with a W, so either name
        // counts. The search covers what is loaded into the process, not one library by its path.
        const bool exported =
            dlsym(RTLD_DEFAULT, ("SQL" + name).c_str()) || dlsym(RTLD_DEFAULT, ("SQL" + name + "W").c_str());
        // Neither true nor false, so a call that leaves it alone cannot pass the comparison below.
        SQLUSMALLINT claimed = 7;
        connection.Must(SQLGetFunctions(connection, number, &claimed));
        EXPECT_EQ(claimed, exported);
        EXPECT_EQ(SQL_FUNC_EXISTS(bits, number), exported);
        // Numbers from 100 on have no place in the older array. The size is tested first, so the
        // array is not read beyond its end.
        EXPECT_TRUE(number >= std::size(flags) || flags[number] == exported);
    }
}

}  // namespace
