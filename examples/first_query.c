// Creates a table, fills it through parameters and prints it, in wide characters throughout.
//
//     cc -DSQL_WCHART_CONVERT first_query.c -o first_query -l:libiodbc.so.2
//
// It connects to the data source "vexaw", which must name the Unicode driver, libvexaodbcw.so.
#include <locale.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

// Counts characters, not bytes, and includes the terminator, so a name or greeting can have up to
// 39.
enum { kTextSize = 40 };

// Serves both ways: Insert binds its members as parameters, and PrintCities binds them as the
// columns of the current row.
struct City {
    SQLWCHAR name[kTextSize];
    SQLWCHAR greeting[kTextSize];
    SQLINTEGER population;
};

// Ends the program with the driver's message when a call has failed.
static void Check(SQLRETURN code, SQLSMALLINT type, SQLHANDLE handle) {
    if (SQL_SUCCEEDED(code)) return;
    // The wide literals here and %ls below need SQLWCHAR to be wchar_t, which is what
    // SQL_WCHART_CONVERT arranges.
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = L"", message[SQL_MAX_MESSAGE_LENGTH] = L"";
    SQLGetDiagRecW(type, handle, 1, state, NULL, message, SQL_MAX_MESSAGE_LENGTH, NULL);
    fprintf(stderr, "%ls: %ls\n", state, message);
    exit(EXIT_FAILURE);
}

static void Run(SQLHSTMT statement, SQLWCHAR* sql) {
    Check(SQLExecDirectW(statement, sql, SQL_NTS), SQL_HANDLE_STMT, statement);
}

// The parameters are bound to the members of this function's own copy of the city, so binding and
// execution must both happen before it returns. The null indicators tell the driver that the texts
// end at their terminators.
static void Insert(SQLHSTMT statement, struct City city) {
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, kTextSize, 0, city.name,
                     sizeof city.name, NULL);
    SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, kTextSize, 0, city.greeting,
                     sizeof city.greeting, NULL);
    SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &city.population, 0,
                     NULL);
    Run(statement, L"INSERT INTO cities VALUES (?, ?, ?)");
    // Drops the addresses of city, which are about to go out of scope, before the statement is
    // used again.
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
}

static void PrintCities(SQLHSTMT statement) {
    struct City city;
    Run(statement, L"SELECT name, greeting, population FROM cities ORDER BY population DESC");
    // Without an indicator there is nowhere to report a NULL, and fetching one would be an error;
    // the rows inserted by main have none. The buffer sizes are in bytes, even for wide text.
    SQLBindCol(statement, 1, SQL_C_WCHAR, city.name, sizeof city.name, NULL);
    SQLBindCol(statement, 2, SQL_C_WCHAR, city.greeting, sizeof city.greeting, NULL);
    SQLBindCol(statement, 3, SQL_C_SLONG, &city.population, 0, NULL);
    // SQL_NO_DATA is the normal end of the rows and must be caught here, because Check would treat
    // it as a failure.
    for (SQLRETURN code; (code = SQLFetch(statement)) != SQL_NO_DATA;) {
        Check(code, SQL_HANDLE_STMT, statement);
        // In a wide format the width counts characters, not bytes, so "Zürich" gets four blanks
        // and the columns line up.
        wprintf(L"%-10ls %9d  %ls\n", city.name, city.population, city.greeting);
    }
}

int main(void) {
    // wprintf converts to the encoding of the locale. In the initial "C" locale it could fail on
    // letters such as those of the Greek row.
    setlocale(LC_ALL, "");

    SQLHANDLE environment, connection, statement;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
    Check(SQLDriverConnectW(connection, NULL, L"DSN=vexaw", SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, connection);
    Check(SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement), SQL_HANDLE_DBC, connection);

    Run(statement, L"CREATE TABLE cities (name VARCHAR(40), greeting VARCHAR(40), population INTEGER)");
    // The compound literal fills the rest of each array with zeros, which supplies the terminators
    // that Insert relies on.
    Insert(statement, (struct City){L"Zürich", L"Grüezi", 443000});
    Insert(statement, (struct City){L"São Paulo", L"Olá", 11451000});
    Insert(statement, (struct City){L"Αθήνα", L"Γεια σας", 643000});
    PrintCities(statement);

    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    SQLDisconnect(connection);
    SQLFreeHandle(SQL_HANDLE_DBC, connection);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return EXIT_SUCCESS;
}
