// Describing the columns of a result.
#include <cstdlib>

#include "odbc/Table.h"
#include "odbc/TextFunctions.h"

namespace Vantorell {
namespace {

// ---- What follows from a column's type.

// Stands for the most bytes that one character takes in the process locale, which may change at any time.
constexpr SQLLEN kLocaleCharacter = -1;

// A length that is fixed, or grows with the column's size.
struct Length {
    constexpr Length(SQLLEN fixedPart, SQLLEN perSizePart = 0) : fixed(fixedPart), perSize(perSizePart) {}
    SQLLEN Of(const Column& column) const {
        const SQLLEN unit = perSize == kLocaleCharacter ? static_cast<SQLLEN>(MB_CUR_MAX) : perSize;
        return static_cast<SQLLEN>(fixed + unit * column.columnSize);
    }

    SQLLEN fixed;
    SQLLEN perSize;
};

constexpr Length kSize(0, 1);
constexpr Length kSizeWithSignAndPoint(2, 1);
// Text reaches the application as SQL_C_CHAR in the process locale, or as SQL_C_WCHAR in the wide library.
constexpr Length kSizeAsLocaleText(0, kLocaleCharacter);
constexpr Length kSizeAsOdbcText(0, kUnicodeBuild ? SQLLEN{sizeof(OdbcChar)} : kLocaleCharacter);

struct TypeFacts {
    int key;
    const wchar_t* name;
    Length octetLength = kSize;
    Length displaySize = kSize;
    Length length = kSize;
    SQLLEN radix = 0;
};

constexpr const wchar_t* kUnnamedType = L"UNKNOWN TYPE";
constexpr TypeFacts kOtherType{SQL_UNKNOWN_TYPE, kUnnamedType};

constexpr TypeFacts kTypes[] = {
    {SQL_BIT, L"BIT", 1, 1, 1, 10},
    {SQL_TINYINT, L"TINYINT", 1, 4, 3, 10},
    {SQL_SMALLINT, L"SMALLINT", 2, 6, 5, 10},
    {SQL_INTEGER, L"INTEGER", 4, 11, 10, 10},
    {SQL_BIGINT, L"BIGINT", 20, 20, 20, 10},
    {SQL_NUMERIC, L"NUMERIC", kSizeWithSignAndPoint, kSizeWithSignAndPoint, kSize, 10},
    {SQL_DECIMAL, L"DECIMAL", kSizeWithSignAndPoint, kSizeWithSignAndPoint, kSize, 10},
    {SQL_REAL, kUnnamedType, 4, 13, 7, 2},
    {SQL_FLOAT, kUnnamedType, 8, 24, 15, 2},
    {SQL_DOUBLE, L"DOUBLE", 8, 24, 15, 2},
    {SQL_DATE, L"DATE", sizeof(DATE_STRUCT), 10, 10},
    {SQL_TYPE_DATE, L"DATE", sizeof(DATE_STRUCT), 10, 10},
    {kSqlHorologDate, L"DATE"},
    {SQL_TIME, L"TIME", sizeof(TIME_STRUCT)},
    {SQL_TYPE_TIME, L"TIME", sizeof(TIME_STRUCT)},
    {kSqlHorologTime, L"TIME"},
    {SQL_TIMESTAMP, L"TIMESTAMP", sizeof(TIMESTAMP_STRUCT)},
    {SQL_TYPE_TIMESTAMP, L"TIMESTAMP", sizeof(TIMESTAMP_STRUCT)},
    {kSqlPosixTimestamp, L"TIMESTAMP"},
    {SQL_CHAR, kUnnamedType, kSizeAsLocaleText},
    {SQL_VARCHAR, L"VARCHAR", kSizeAsLocaleText},
    {SQL_LONGVARCHAR, L"LONGVARCHAR", kSizeAsLocaleText},
    // Only the octet length counts bytes; the display size and the length count characters.
    {SQL_WCHAR, kUnnamedType, kSizeAsOdbcText},
    {SQL_WVARCHAR, kUnicodeBuild ? L"VARCHAR" : kUnnamedType, kSizeAsOdbcText},
    {SQL_WLONGVARCHAR, kUnnamedType, kSizeAsOdbcText},
    {SQL_BINARY, L"BINARY"},
    {SQL_VARBINARY, L"VARBINARY"},
    {SQL_LONGVARBINARY, L"LONGVARBINARY"},
};

const TypeFacts& FactsOf(const Column& column) {
    const TypeFacts* facts = FindRow(kTypes, column.SqlType());
    return facts ? *facts : kOtherType;
}

// ---- The fields.

template <auto field>
SQLLEN Number(const Column& column) {
    return static_cast<SQLLEN>(column.*field);
}

template <short ColumnFlags::*flag>
SQLLEN Flag(const Column& column) {
    return column.columnFlags.*flag;
}

template <Length TypeFacts::*length>
SQLLEN LengthByType(const Column& column) {
    return (FactsOf(column).*length).Of(column);
}

SQLLEN ReportedType(const Column& column) {
    return OdbcType(column.SqlType());
}

// Of a date, a time or a timestamp, which ODBC's verbose type does not tell apart; 0 for other types.
SQLLEN DatetimeCode(const Column& column) {
    const short type = OdbcType(column.SqlType());
    if (IsDateType(type)) return SQL_CODE_DATE;
    if (IsTimeType(type)) return SQL_CODE_TIME;
    return IsTimestampType(type) ? SQL_CODE_TIMESTAMP : 0;
}

SQLLEN VerboseType(const Column& column) {
    return DatetimeCode(column) != 0 ? SQL_DATETIME : ReportedType(column);
}

SQLLEN IsUnsigned(const Column& column) {
    return FactsOf(column).radix == 0 || column.SqlType() == SQL_BIT;
}

SQLLEN Searchability(const Column& column) {
    return IsLongType(column.SqlType()) ? SQL_UNSEARCHABLE : SQL_SEARCHABLE;
}

constexpr int kDriverFlagField = 1212;

// A field that is in neither table is not one that a column has.
constexpr Keyed<SQLLEN (*)(const Column&)> kNumberFields[] = {
    {SQL_DESC_CONCISE_TYPE, ReportedType},
    {SQL_DESC_TYPE, VerboseType},
    {SQL_DESC_DATETIME_INTERVAL_CODE, DatetimeCode},
    {SQL_COLUMN_LENGTH, LengthByType<&TypeFacts::octetLength>},
    {SQL_DESC_OCTET_LENGTH, LengthByType<&TypeFacts::octetLength>},
    {SQL_DESC_DISPLAY_SIZE, LengthByType<&TypeFacts::displaySize>},
    {SQL_DESC_LENGTH, LengthByType<&TypeFacts::length>},
    {SQL_COLUMN_PRECISION, Number<&Column::columnSize>},
    {SQL_DESC_PRECISION, Number<&Column::columnSize>},
    {SQL_COLUMN_SCALE, Number<&Column::decimalDigits>},
    {SQL_DESC_SCALE, Number<&Column::decimalDigits>},
    {SQL_COLUMN_NULLABLE, Number<&Column::nullable>},
    {SQL_DESC_NULLABLE, Number<&Column::nullable>},
    {SQL_DESC_UNSIGNED, IsUnsigned},
    {SQL_DESC_SEARCHABLE, Searchability},
    {SQL_DESC_NUM_PREC_RADIX, [](const Column& column) { return FactsOf(column).radix; }},
    {SQL_DESC_UNNAMED, [](const Column& column) -> SQLLEN { return column.descriptorName.empty(); }},
    {SQL_COLUMN_MONEY, Flag<&ColumnFlags::money>},
    {SQL_COLUMN_UPDATABLE, Flag<&ColumnFlags::updatable>},
    {SQL_COLUMN_AUTO_INCREMENT, Flag<&ColumnFlags::autoIncrement>},
    {SQL_COLUMN_CASE_SENSITIVE, Flag<&ColumnFlags::caseSensitive>},
    {kDriverFlagField, Flag<&ColumnFlags::field1212>},
};

template <auto field>
std::wstring_view Text(const Column& column) {
    return column.*field;
}

std::wstring_view NoText(const Column&) {
    return {};
}

std::wstring_view LiteralQuote(const Column& column) {
    const short type = column.SqlType();
    const bool quoted =
        type == SQL_VARCHAR || type == SQL_LONGVARCHAR || (kUnicodeBuild && IsWideCharType(type));
    return quoted ? L"'" : L"";
}

constexpr Keyed<std::wstring_view (*)(const Column&)> kTextFields[] = {
    {SQL_COLUMN_NAME, Text<&Column::descriptorName>},
    {SQL_DESC_NAME, Text<&Column::descriptorName>},
    {SQL_DESC_BASE_COLUMN_NAME, Text<&Column::descriptorName>},
    {SQL_DESC_LABEL, Text<&Column::columnLabel>},
    {SQL_DESC_TABLE_NAME, Text<&Column::tableName>},
    {SQL_DESC_BASE_TABLE_NAME, Text<&Column::tableName>},
    {SQL_DESC_SCHEMA_NAME, Text<&Column::schemaName>},
    {SQL_DESC_CATALOG_NAME, NoText},
    {SQL_DESC_TYPE_NAME, [](const Column& column) -> std::wstring_view { return FactsOf(column).name; }},
    {SQL_DESC_LOCAL_TYPE_NAME, NoText},
    {SQL_DESC_LITERAL_PREFIX, LiteralQuote},
    {SQL_DESC_LITERAL_SUFFIX, LiteralQuote},
};

// Null, with the reason on the statement, when its result has no such column.
const Column* FindColumn(Statement& statement, SQLUSMALLINT number, const char* tag) {
    const std::size_t count = statement.result.columnCount;
    if (!statement.query.hasResultSet) {
        statement.Fail(kNotCursorSpecification, tag, "Statement not a SELECT");
        return nullptr;
    }
    if (number == 0 || number > count) {
        VEXA_TRACE(kTraceError, tag, "Requested column exceeds %zu columns in statement", count);
        statement.Fail(kInvalidColumnNumber);
        return nullptr;
    }
    return &statement.columnList[number - 1];
}

}  // namespace

SQLRETURN DescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SqlChar* name, SQLSMALLINT nameSize,
                      SQLSMALLINT* nameLength, SQLSMALLINT* sqlType, SQLULEN* columnSize, SQLSMALLINT* digits,
                      SQLSMALLINT* nullable) {
    static constexpr EntryName kName("SQLDescribeCol", "SQLDescribeColW");
    const auto onEntry = VEXA_ON_ENTRY(
        "hstmt = %#.8lx ipar = %u szColName = %#.8lx cbColNameMax = %d pcbColName = %#.8lx "
        "pfSqlType = %#.8lx pcbColDef = %#.8lx pibScale = %#.8lx pfNullable = %#.8lx",
        Address(handle), number, Address(name), nameSize, Address(nameLength), Address(sqlType),
        Address(columnSize), Address(digits), Address(nullable));
    return Enter<Statement>(handle, kName, onEntry, [&](Statement& statement) -> SQLRETURN {
        const Column* column = FindColumn(statement, number, kName.tag);
        if (!column) return SQL_ERROR;
        Output(sqlType, ApplicationType(statement, column->SqlType()));
        Output(columnSize, column->columnSize);
        Output(digits, column->decimalDigits);
        Output(nullable, column->nullable);
        return AnswerText(statement, column->descriptorName, {name, nameSize, kInCharacters}, nameLength);
    });
}

SQLRETURN Internal_SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT size, SQLSMALLINT* length, SQLLEN* numeric) {
    static constexpr EntryName kName("SQLColAttribute", "SQLColAttributeW");
    const auto onEntry =
        VEXA_ON_ENTRY("hstmt = %#.8lx icol = %u fDescType = %u", Address(handle), number, field);
    return Enter<Statement>(handle, kName, onEntry, [&](Statement& statement) -> SQLRETURN {
        Output(length, sizeof(SQLINTEGER));  // unless the field is a text
        // As SQLNumResultCols counts them.
        if (field == SQL_COLUMN_COUNT || field == SQL_DESC_COUNT) {
            const bool hasResult = statement.query.hasResultSet;
            Output(numeric, hasResult ? static_cast<SQLLEN>(statement.result.columnCount) : 0);
            return SQL_SUCCESS;
        }
        const Column* column = FindColumn(statement, number, kName.tag);
        if (!column) return SQL_ERROR;
        if (const auto* row = FindRow(kTextFields, field))
            return AnswerText(statement, row->value(*column), {text, size, kInBytes}, length);
        const auto* row = FindRow(kNumberFields, field);
        if (!row) return statement.Fail(kInvalidFieldIdentifier, kName.tag, "Unknown fDescType");
        const SQLLEN value = row->value(*column);
        Output(numeric, field == SQL_DESC_CONCISE_TYPE ? ApplicationType(statement, static_cast<short>(value))
                                                       : value);
        return SQL_SUCCESS;
    });
}

}  // namespace Vantorell

using namespace Vantorell;

extern "C" SQLRETURN SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    SQLSMALLINT columns = 0;
    const auto get = [&](Statement& statement) -> SQLRETURN {
        if (statement.query.hasResultSet) columns = static_cast<SQLSMALLINT>(statement.result.columnCount);
        Output(count, columns);
        return SQL_SUCCESS;
    };
    return Enter<Statement>(handle, "SQLNumResultCols", get,
                            VEXA_ON_RETURN("pccol = %d returning %d", columns, code));
}
