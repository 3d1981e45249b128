// The application's buffers for parameters and columns.
#include <algorithm>
#include <span>

#include "engine/Statement.h"

namespace Vantorell {
namespace {

bool IsMarker(const Parameter& parameter) {
    return parameter.paramOrigin == ParamOrigin::Marker;
}

// The index of the record for the application's parameter `number`; records.size() when there is none.
std::size_t IndexOf(std::span<const Parameter> records, SQLUSMALLINT number, bool named) {
    int markers = 0;
    const auto found = std::find_if(records.begin(), records.end(), [&](const Parameter& record) {
        return named ? record.paramOrdinal == number : IsMarker(record) && ++markers == number;
    });
    return number == 0 ? records.size() : static_cast<std::size_t>(found - records.begin());
}

// The buffer length is also the distance between the elements of a column-wise array.
SQLLEN BufferLength(short cType, SQLLEN given) {
    switch (cType) {
        case kSqlHorologDate: return 11;
        case kSqlHorologTime: return 14;
        case kSqlPosixTimestamp: return 26;
        default: return FixedLength(cType) != 0 ? FixedLength(cType) : given;
    }
}

void Unbind(Descriptor& record) {
    auto& types = record.sqlTypes;
    types = {0, types[kDescribedType] != 0 ? types[kDescribedType] : types[kSavedType], 0};
    record.dataPtr = record.indicatorPtr = nullptr;
    record.cType = 0;
    record.bufferLength = 0;
    record.bindFlags = 0;
}

// A call may have moved an earlier binding of this number to another record than that at `index`, and the
// application is free to release its buffer. Returns the record for the new binding.
Parameter& ReplaceBinding(ParameterList& records, std::size_t index, SQLUSMALLINT number) {
    Parameter& meant = records[index];
    for (Parameter& earlier : records) {
        if (&earlier == &meant || !earlier.Has(kBound) || earlier.boundNumber != number) continue;
        if (!IsMarker(meant)) return earlier;
        Unbind(earlier);
    }
    return meant;
}

void RestoreTemporalType(Descriptor& record) {
    const short saved = record.sqlTypes[kSavedType];
    if (!IsServerTemporalType(saved)) return;
    short& described = record.sqlTypes[kDescribedType];
    const short odbc3Type = OdbcType(saved);
    const short odbc2Type = odbc3Type - (SQL_TYPE_DATE - SQL_DATE);
    if (described == 0 || described == odbc3Type || described == odbc2Type) described = saved;
}

unsigned DirectionFlags(short direction) {
    switch (direction) {
        case SQL_PARAM_INPUT: return kInput;
        case SQL_PARAM_INPUT_OUTPUT: return kInput | kOutput;
        case SQL_PARAM_OUTPUT: return kOutput;
        default: return 0;
    }
}

}  // namespace

void Statement::BindParameter(SQLUSMALLINT number, short direction, short cType, short sqlType,
                              SQLULEN columnSize, short decimalDigits, void* data, SQLLEN bufferLength,
                              SQLLEN* indicator) {
    const bool named = query.namedParameters && !parameterList.empty();
    if (!named) {
        const auto markers = std::count_if(parameterList.begin(), parameterList.end(), IsMarker);
        if (markers < number) parameterList.resize(parameterList.size() + number - markers);
    } else if (number != 0 && IndexOf(parameterList, number, named) == parameterList.size()) {
        parameterList.emplace_back().paramOrdinal = number;  // it may be meant for the next text
    }
    const std::size_t index = IndexOf(parameterList, number, named);
    if (index == parameterList.size()) return;

    Parameter& parameter = ReplaceBinding(parameterList, index, number);
    parameter.dataPtr = data;
    parameter.indicatorPtr = indicator;
    parameter.cType = cType == SQL_C_DEFAULT ? DefaultCType(sqlType) : cType;
    parameter.bufferLength = BufferLength(parameter.cType, bufferLength);
    parameter.bindFlags = kBound | DirectionFlags(direction);
    parameter.putDataLength.reset();

    // Whether a value goes as a stream, or in one of the server's date forms, is for the server to say.
    const short inForce = parameter.SqlType();
    if (!IsServerTemporalType(inForce) && !(IsPrepared() && (IsLongType(inForce) || IsLongType(sqlType))))
        parameter.sqlTypes[kBoundType] = sqlType;
    const short limit = parameter.describedScale;
    parameter.decimalDigits =
        limit != 0 && (decimalDigits == 0 || decimalDigits > limit) ? limit : decimalDigits;
    parameter.columnSize = columnSize;

    parameter.boundNumber = number;
    parameter.boundSqlType = sqlType;
    parameter.boundDigits = decimalDigits;
    parameter.boundSize = columnSize;
    // The buffers are deferred: nothing is read behind them before the execution, when the bind offset then
    // in force tells where they are.
}

// Leaves the application's bindings, each at its number, and nothing that the last text or the server added.
void Statement::KeepBoundParameters() {
    ParameterList kept;
    for (const Parameter& bound : parameterList) {
        if (!bound.Has(kBound)) continue;
        kept.resize(std::max<std::size_t>(kept.size(), bound.boundNumber));
        Parameter& parameter = kept[bound.boundNumber - 1];
        parameter.dataPtr = bound.dataPtr;
        parameter.indicatorPtr = bound.indicatorPtr;
        parameter.cType = bound.cType;
        parameter.bufferLength = bound.bufferLength;
        parameter.bindFlags = bound.bindFlags & (kBound | kInput | kOutput);
        parameter.boundNumber = bound.boundNumber;
        parameter.sqlTypes[kBoundType] = parameter.boundSqlType = bound.boundSqlType;
        parameter.decimalDigits = parameter.boundDigits = bound.boundDigits;
        parameter.columnSize = parameter.boundSize = bound.boundSize;
    }
    parameterList = std::move(kept);
}

// A query that the server has dropped may come back with other types, and a value that was brought into the
// old one could have lost its fraction on the way.
void Statement::ForgetDescribedTypes() {
    for (Parameter& parameter : parameterList) parameter.sqlTypes = {0, 0, parameter.boundSqlType};
}

void Statement::ResetParameters() {
    for (Parameter& parameter : parameterList) {
        if (!IsMarker(parameter) && !parameter.Has(kBound)) continue;
        Unbind(parameter);
        parameter.putDataLength.reset();
    }
}

const Parameter* Statement::FindParameter(SQLUSMALLINT number) const {
    std::span<const Parameter> records = parameterList;
    if (!query.namedParameters) records = records.first(std::min(records.size(), query.markerCount));
    const std::size_t index = IndexOf(records, number, query.namedParameters);
    return index < records.size() ? &records[index] : nullptr;
}

std::size_t Statement::ApplicationMarkerCount() const {
    const auto records = std::span(parameterList).first(std::min(parameterList.size(), query.markerCount));
    return query.markerCount - records.size() + std::count_if(records.begin(), records.end(), IsMarker);
}

void Statement::BindColumn(SQLUSMALLINT number, short cType, void* data, SQLLEN bufferLength,
                           SQLLEN* indicator) {
    if (number == 0) return;  // there is no bookmark column
    if (columnList.size() < number) columnList.resize(number);
    Column& column = columnList[number - 1];
    if (!data) {
        Unbind(column);
        if (boundColumnCount == number) --boundColumnCount;
        return;
    }

    column.dataPtr = data;
    column.indicatorPtr = indicator;
    column.boundCType = cType;
    column.boundLength = bufferLength;
    ResolveCType(column);
    column.bindFlags |= kBound;
    boundColumnCount = std::max<std::size_t>(boundColumnCount, number);
}

void Statement::ResolveCType(Column& column) {
    const short cType = column.boundCType;
    column.cType = cType == SQL_C_DEFAULT ? DefaultCType(column.SqlType()) : cType;
    // An array of numeric structures may be padded, but its elements cannot overlap.
    column.bufferLength = BufferLength(column.cType, column.boundLength);
    if (column.cType == SQL_C_NUMERIC)
        column.bufferLength = std::max(column.bufferLength, column.boundLength);
}

void Statement::UnbindColumns() {
    for (Column& column : columnList)
        if (column.Has(kBound)) Unbind(column);
    boundColumnCount = 0;
}

void Statement::RestoreTemporalTypes() {
    for (Parameter& parameter : parameterList)
        if (IsMarker(parameter)) RestoreTemporalType(parameter);
    for (Column& column : columnList)
        if (column.Has(kBound)) RestoreTemporalType(column);
}

}  // namespace Vantorell
