// The attributes of an environment. Each is a 32-bit number from a short range.
#include "odbc/Entry.h"
#include "odbc/Table.h"

using namespace Vantorell;

namespace {

// Rows are matched on key through FindRow. Both limits are inclusive, and set does no checking of
// its own, so it relies on SQLSetEnvAttr having tested them.
struct EnvironmentAttribute {
    int key;
    SQLUINTEGER lowest;
    SQLUINTEGER highest;
    SQLUINTEGER (*get)(const Environment&);
    void (*set)(Environment&, SQLUINTEGER);
};

// SQL_OV_ODBC3 is 3, so a request for 380, the number of ODBC 3.8, lies above the range and is
// refused. SQL_ATTR_OUTPUT_NTS has one legal value, hence a getter that returns a constant and a
// setter that stores nothing.
constexpr EnvironmentAttribute kAttributes[] = {
    {SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC2, SQL_OV_ODBC3,
     [](const Environment& e) { return e.odbcVersion.load(); },
     [](Environment& e, SQLUINTEGER value) { e.odbcVersion = value; }},
    {SQL_ATTR_CONNECTION_POOLING, SQL_CP_OFF, SQL_CP_ONE_PER_HENV,
     [](const Environment& e) { return e.connectionPooling; },
     [](Environment& e, SQLUINTEGER value) { e.connectionPooling = value; }},
    {SQL_ATTR_OUTPUT_NTS, SQL_TRUE, SQL_TRUE, [](const Environment&) -> SQLUINTEGER { return SQL_TRUE; },
     [](Environment&, SQLUINTEGER) {}},
};

}  // namespace

extern "C" {

SQLRETURN SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER size,
                        SQLINTEGER* length) {
    const auto onEntry = VEXA_ON_ENTRY(
        "henv = %#.8lx, Attribute=%d, ValuePtr=%#.8lx, BufferLength=%d, StringLengthPointer=%#.8lx",
        Address(handle), attribute, Address(value), size, Address(length));
    return Enter<Environment>(handle, "SQLGetEnvAttr", onEntry, [&](Environment& environment) -> SQLRETURN {
        const auto* row = FindRow(kAttributes, attribute);
        if (!row) return RefuseOption(environment, "SQLGetEnvAttr");
        // A null value pointer is skipped and the call still succeeds. The size is not consulted,
        // since the result is 32 bits wide for each row.
        OutputAs<SQLUINTEGER>(value, row->get(environment));
        return SQL_SUCCESS;
    });
}

// The number travels in the pointer argument itself, which is therefore never dereferenced.
SQLRETURN SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    const auto onEntry = VEXA_ON_ENTRY("henv = %#.8lx, Attribute=%d, Value=%lu, StringLength=%d",
                                       Address(handle), attribute, Address(value), length);
    return Enter<Environment>(handle, "SQLSetEnvAttr", onEntry, [&](Environment& environment) -> SQLRETURN {
        const auto* row = FindRow(kAttributes, attribute);
        if (!row) return RefuseOption(environment, "SQLSetEnvAttr");
        // Where pointers are 64 bits wide, this keeps the low 32 bits, and the limits are tested
        // on what is left.
        const auto number = static_cast<SQLUINTEGER>(Address(value));
        if (number < row->lowest || number > row->highest)
            return environment.Fail(kNotCapable, "SQLSetEnvAttr", "Value not supported");
        // Enter still holds the environment's lock here, so the setters take none.
        row->set(environment, number);
        return SQL_SUCCESS;
    });
}

}  // extern "C"
