// What a statement knows of each result column and each parameter: the server's description of it and the
// application's binding.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/DBparam.h"
#include "conv/SqlTypes.h"

namespace Vantorell {

enum BindFlag : unsigned {
    kBound = 0x1,
    kDataNeeded = 0x2,  // the value is to be supplied at execution
    kInput = 0x4,
    kOutput = 0x8,
    kDataSupplied = 0x10,  // the value is being supplied, or has been, for this execution
};

// The places of Descriptor::sqlTypes.
enum SqlTypeSource : std::size_t { kDescribedType, kSavedType, kBoundType };

struct Descriptor {
    // The type in force: the first that is known.
    short SqlType() const {
        if (sqlTypes[kDescribedType] != 0) return sqlTypes[kDescribedType];
        return sqlTypes[kSavedType] != 0 ? sqlTypes[kSavedType] : sqlTypes[kBoundType];
    }

    bool Has(BindFlag flag) const { return (bindFlags & flag) != 0; }

    void* dataPtr = nullptr;
    SQLLEN* indicatorPtr = nullptr;
    SQLLEN bufferLength = 0;
    unsigned bindFlags = 0;
    short cType = 0;

    std::array<short, 3> sqlTypes{};
    short decimalDigits = 0;
    short describedScale = 0;
    short nullable = 0;
    SQLULEN columnSize = 0;  // as bound or described, whichever came last; 0 sets no limit
    SQLULEN describedSize = 0;
    std::size_t itemPosition = 0;  // from 1: the value's place in its row, or its slot in a fast row
    std::wstring descriptorName;
};

struct ColumnFlags {
    short autoIncrement = 0;
    short caseSensitive = 1;
    short money = 0;
    short updatable = SQL_ATTR_READWRITE_UNKNOWN;
    short opaque = 0;     // compared when a query is prepared again, reported nowhere
    short field1212 = 0;  // reported under that field identifier
    short rowId = 0;

    bool operator==(const ColumnFlags&) const = default;
};

struct Column : Descriptor {
    std::wstring columnLabel;
    std::wstring tableName;
    std::wstring schemaName;
    std::wstring fourthName;  // compared when a query is prepared again, reported nowhere
    ColumnFlags columnFlags;

    // As the application bound them. SQL_C_DEFAULT stands for the C type of the SQL type of whatever column
    // the result has here, which may be described only after the binding.
    short boundCType = 0;
    SQLLEN boundLength = 0;
};

enum class ParamOrigin {
    Marker,   // a `?` of the text, whose value the application binds
    Literal,  // a literal that the preparser made a parameter
    Default,  // a DEFAULT or omitted argument of a call
    Null,     // a NULL that the preparser made a parameter
};

struct Parameter : Descriptor {
    ParamOrigin paramOrigin = ParamOrigin::Marker;
    std::wstring literalText;
    short paramDirection = 0;
    int paramOrdinal = 0;  // from 1, in a call with named arguments

    // The application's own description, which outlives the server's for any one statement text.
    SQLUSMALLINT boundNumber = 0;
    short boundSqlType = 0;
    short boundDigits = 0;
    SQLULEN boundSize = 0;

    // A value supplied at execution: its length in bytes or SQL_NULL_DATA, and the driver's copy of it.
    // For a value that went as a stream, the copy is the stream's id.
    std::optional<SQLLEN> putDataLength;
    std::string putDataBuffer;

    // What a fast insert checks on the client.
    long truncateFlag = 0;
    std::unique_ptr<DBparam> minValue;
    std::unique_ptr<DBparam> maxValue;
};

using ColumnList = std::vector<Column>;
using ParameterList = std::vector<Parameter>;

}  // namespace Vantorell
