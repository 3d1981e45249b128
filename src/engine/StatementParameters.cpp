// Writing parameter values into a request: ordinary sets, the arguments of a call, the rows of a fast insert.
#include <algorithm>
#include <climits>
#include <span>
#include <utility>

#include "engine/Statement.h"

namespace Vantorell {
namespace {

// How much of a request is kept in memory while it is not yet sure that all its values convert.
constexpr std::size_t kHeldRequestSize = 1 << 20;

// From this length on a long value goes as a stream even in a direct execution.
constexpr int kShortestDirectStream = 8093;

constexpr bool AsksForDataAtExecution(SQLLEN indicator) {
    return indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

// Writes `count` parameter sets. A block that has left cannot be taken back, so none leaves before every set
// has been converted. By then the request is known to be whole and its streams have gone, and `beforeSending`
// may fill in its head. Sets that do not fit in memory meanwhile are converted again as they are sent.
template <class WriteSet, class BeforeSending>
ErrorNumber WriteSets(ClientMessage& request, std::size_t count, WriteSet writeSet,
                      BeforeSending beforeSending) {
    ByteBuffer& buffer = request.Buffer();
    std::size_t held = 0;
    for (std::size_t set = 0; set < count; ++set) {
        const std::size_t start = buffer.size();
        if (const ErrorNumber failure = writeSet(set)) return failure;
        if (start <= kHeldRequestSize)
            ++held;
        else
            buffer.Truncate(start);
    }
    beforeSending();
    for (std::size_t set = held; set < count; ++set) {
        if (buffer.size() > kHeaderSize + kMaxBlockPayload) {
            if (const ErrorNumber failure = request.SendChunk()) return failure;
        }
        if (const ErrorNumber failure = writeSet(set)) return failure;
    }
    return kOk;
}

}  // namespace

SQLRETURN Statement::ValidateParameters() {
    constexpr const char* kTag = "ValidateParameters";
    if (parameterList.size() < query.markerCount)
        return Fail(kWrongParameterCount, kTag, "Wrong number of parameters");
    if (const SQLRETURN refused = RefuseDefaultsOutsideCall(kTag); refused != SQL_SUCCESS) return refused;
    if (Is(kAwaitingData)) ReleaseSuppliedValues();

    bool needsData = false;
    for (std::size_t i = 0; i < parameterList.size(); ++i) {
        Parameter& parameter = parameterList[i];
        parameter.bindFlags &= ~kDataNeeded;
        if (i >= query.markerCount || parameter.paramOrigin != ParamOrigin::Marker) continue;
        if (!parameter.Has(kBound)) {
            if (!query.namedParameters) return Fail(kWrongParameterCount, kTag, "Not all parameters bound");
            // A call sends the default for an argument while it is unbound, and its value once it is bound.
            if (!IsCall(query.stmtType)) parameter.paramOrigin = ParamOrigin::Default;
        } else if (parameter.Has(kInput) && parameter.indicatorPtr &&
                   AsksForDataAtExecution(Load<SQLLEN>(Offset(parameter.indicatorPtr, ParameterOffset())))) {
            parameter.bindFlags |= kDataNeeded;
            needsData = true;
        }
    }
    if (needsData && SetCount() > 1) {
        Fail(kNotCapable, kTag, "Data at execution in a parameter array");
        return RefuseSet(0);
    }
    SetState(kAwaitingData, needsData);
    return needsData ? SQL_NEED_DATA : SQL_SUCCESS;
}

// Only the arguments of a procedure call have defaults to take. Checked before anything is sent, and the
// first set that asks for one is the refused one.
SQLRETURN Statement::RefuseDefaultsOutsideCall(const char* tag) {
    if (IsCall(query.stmtType)) return SQL_SUCCESS;
    const auto markers = std::span(parameterList).first(std::min(parameterList.size(), query.markerCount));
    std::size_t first = SetCount();
    for (const Parameter& parameter : markers)
        if (parameter.paramOrigin == ParamOrigin::Marker && parameter.Has(kBound))
            first = SetAskingForDefault(parameter, first);
    if (first == SetCount()) return SQL_SUCCESS;
    Fail(kDefaultParameterMisuse, tag, "Default parameter outside a procedure call");
    return RefuseSet(first);
}

// The first set before `end` in which the parameter asks for its default, or `end`.
std::size_t Statement::SetAskingForDefault(const Parameter& parameter, std::size_t end) const {
    if (!parameter.Has(kInput) || !parameter.indicatorPtr) return end;
    const ValueArray array = ArrayOf(parameter);
    for (std::size_t set = 0; set < end; ++set)
        if (Load<SQLLEN>(Offset(array.indicators, set * array.indicatorStride)) == SQL_DEFAULT_PARAM)
            return set;
    return end;
}

std::size_t Statement::SetCount() const {
    return query.stmtType == STMT_TYPE::Select ? 1 : paramBinding.paramsetSize;
}

// A statement without parameters goes once, as one set, whatever the set count.
std::size_t Statement::SetsSent() const {
    const std::size_t first = query.stmtType == STMT_TYPE::CallWithReturnValue ? 1 : 0;
    return query.markerCount <= first && !IsFastInsertStatement() ? 1 : SetCount();
}

void Statement::SetParameterStatus(SQLUSMALLINT status) const {
    if (paramBinding.paramStatusPtr)
        std::fill_n(paramBinding.paramStatusPtr, paramBinding.paramsetSize, status);
}

// Nothing is sent: the sets before `set` were converted but not executed, and those after it not reached.
// The refused one counts as processed, as in ODBC.
SQLRETURN Statement::RefuseSet(std::size_t set) {
    SetParameterStatus(SQL_PARAM_UNUSED);
    if (paramBinding.paramStatusPtr) paramBinding.paramStatusPtr[set] = SQL_PARAM_ERROR;
    CountSets(set + 1);
    if (paramBinding.paramsetSize > 1)
        diagRecords.push_back({.sqlState{},
                               .errorText = std::exchange(errorText, {}),
                               .errorCode = errorCode,
                               .rowNumber = static_cast<int>(set + 1),
                               .columnNumber = SQL_NO_COLUMN_NUMBER});
    return SQL_ERROR;
}

void Statement::CountSets(std::size_t count) {
    sent_.fastInsertRows = count;
    if (paramBinding.paramsProcessedPtr) *paramBinding.paramsProcessedPtr = count;
}

Statement::ValueArray Statement::ArrayOf(const Parameter& parameter) const {
    const SQLULEN rowSize = paramBinding.paramBindType;
    const SQLULEN offset = ParameterOffset();
    // An output value that was cut leaves its whole length behind, which the next execution must not trust.
    const bool sized = parameter.Has(kOutput) && parameter.bufferLength > 0;
    const SQLLEN longest = sized ? std::min<SQLLEN>(parameter.bufferLength, INT_MAX) : INT_MAX;
    return {
        .parameter = &parameter,
        .data = Offset(parameter.dataPtr, offset),  // a bind offset alone makes a buffer
        .indicators = parameter.indicatorPtr ? Offset(parameter.indicatorPtr, offset) : nullptr,
        .dataStride = rowSize != 0 ? rowSize : std::max<SQLLEN>(parameter.bufferLength, 0),
        .indicatorStride = rowSize != 0 ? rowSize : sizeof(SQLLEN),
        // Only the length of a variable-length type is the application's to give.
        .longest = IsVariableLength(parameter.cType) ? longest : LLONG_MAX,
        .stream = IsStream(parameter),
        .conversion = Writer::ConversionFor(parameter),
    };
}

void Statement::MapValueArrays() {
    valueArrays_.clear();
    for (const Parameter& parameter : parameterList) valueArrays_.push_back(ArrayOf(parameter));
}

// Inline, since it runs for every value of every set.
inline ErrorNumber Statement::LocateValue(const ValueArray& array, std::size_t set, SetValue& value) const {
    const Parameter& parameter = *array.parameter;
    if (parameter.putDataLength) {
        value = {parameter.putDataBuffer.data(), static_cast<int>(*parameter.putDataLength)};
        return kOk;
    }

    const SQLLEN indicator =
        array.indicators ? Load<SQLLEN>(Offset(array.indicators, set * array.indicatorStride)) : SQL_NTS;
    if (AsksForDataAtExecution(indicator)) return kNotCapable;  // the pointer is a token, not a value
    if (indicator > array.longest) return kInvalidLength;
    if (!array.data) return LocateWithoutBuffer(array, indicator, value);
    value = {Offset(array.data, set * array.dataStride),
             static_cast<int>(std::min<SQLLEN>(indicator, INT_MAX))};
    return kOk;
}

// Without a buffer only a value that has no bytes can be meant.
ErrorNumber Statement::LocateWithoutBuffer(const ValueArray& array, SQLLEN indicator, SetValue& value) const {
    value = {"", static_cast<int>(std::min<SQLLEN>(indicator, INT_MAX))};
    const bool empty = indicator == 0 && IsVariableLength(array.parameter->cType);
    const bool absent =
        indicator == SQL_NULL_DATA || (indicator == SQL_DEFAULT_PARAM && IsCall(query.stmtType));
    return empty || absent ? kOk : kGeneralError;
}

// ---- Parameter sets.

ErrorNumber Statement::WriteParameters(ClientMessage& request) {
    const std::size_t sets = query.markerCount == 0 ? 1 : SetCount();
    request.PutInteger(static_cast<long long>(sets));
    request.PutInteger(static_cast<long long>(query.markerCount));
    if (query.markerCount == 0) return kOk;
    SetParameterStatus(SQL_PARAM_SUCCESS);
    // A query is executed with its first set alone.
    SQLUSMALLINT* const statuses = paramBinding.paramStatusPtr;
    if (statuses && sets < paramBinding.paramsetSize)
        std::fill(statuses + sets, statuses + paramBinding.paramsetSize, SQL_PARAM_UNUSED);
    MapValueArrays();
    return WriteSets(
        request, sets, [&](std::size_t set) { return WriteSet(request, set, 0); }, [] {});
}

ErrorNumber Statement::StoredProcedureWriteParameters(ClientMessage& request) {
    const std::size_t first = query.stmtType == STMT_TYPE::CallWithReturnValue ? 1 : 0;
    if (query.markerCount <= first) {
        request.PutInteger(1);
        request.PutInteger(0);
        return kOk;
    }
    const auto arguments = static_cast<long long>(query.markerCount - first);
    const bool countedOnce = ownerConnection->protocolVersion >= ProtocolWith::SingleArgumentCount;
    request.PutInteger(paramBinding.paramsetSize);
    if (countedOnce) request.PutInteger(arguments);
    MapValueArrays();
    const auto writeSet = [&](std::size_t set) {
        if (!countedOnce) request.PutInteger(arguments);
        return WriteSet(request, set, first);
    };
    return WriteSets(request, paramBinding.paramsetSize, writeSet, [] {});
}

// Inline in WriteSet, since it runs for every value of every set; values of the SQL text go apart.
[[gnu::always_inline]] inline ErrorNumber Statement::WriteValue(ClientMessage& request,
                                                                const ValueArray& array, std::size_t set) {
    const Parameter& parameter = *array.parameter;
    if (parameter.paramOrigin != ParamOrigin::Marker) return WriteLiteral(request, parameter, set);
    if (!parameter.Has(kInput)) return kOk;
    SetValue value;
    if (const ErrorNumber failure = LocateValue(array, set, value)) return failure;
    if (array.stream && (value.lengthOrIndicator >= kShortestDirectStream || IsPrepared()))
        return WriteStreamParameter(request, parameter, set, value, parameter.cType);
    return request.PutParameter(value.data, parameter, value.lengthOrIndicator);
}

ErrorNumber Statement::WriteLiteral(ClientMessage& request, const Parameter& parameter, std::size_t set) {
    if (parameter.paramOrigin == ParamOrigin::Null) {
        request.PutRaw(kEmptyItem);
        return kOk;
    }
    const std::wstring& text = parameter.literalText;
    if (IsStream(parameter) && parameter.SqlType() != SQL_LONGVARBINARY) {
        const SetValue literal{text.data(), static_cast<int>(text.size() * sizeof(wchar_t))};
        return WriteStreamParameter(request, parameter, set, literal, SQL_C_WCHAR);
    }
    return request.PutParameter(text, ownerConnection->WideTextConversion(), parameter.SqlType());
}

ErrorNumber Statement::WriteSet(ClientMessage& request, std::size_t set, std::size_t first) {
    const bool call = IsCall(query.stmtType);
    const std::size_t end = std::min(parameterList.size(), query.markerCount);
    for (std::size_t i = first; i < end; ++i) {
        const ValueArray& array = valueArrays_[i];
        const Parameter& parameter = *array.parameter;
        const ErrorNumber code = call ? WriteArgument(request, array, set) : WriteValue(request, array, set);
        if (code == kOk) continue;
        if (code == kTruncated) {
            sent_.valueCut = true;
            continue;
        }
        VEXA_TRACE(kTraceError, call ? "StoredProcedureWriteParameters" : "WriteParameters",
                   "Conversion error SQLType = %d CType = %d ParamSet = %d %s = %d ReturnCode = %d",
                   parameter.SqlType(), parameter.cType, static_cast<int>(set + 1),
                   call ? "ParameterNumber" : "qParNumber", static_cast<int>(i + 1), code);
        sent_.stoppedAt = set;
        return code;
    }
    CountSets(set + 1);
    return kOk;
}

ErrorNumber Statement::WriteArgument(ClientMessage& request, const ValueArray& array, std::size_t set) {
    const Parameter& parameter = *array.parameter;
    if (parameter.paramOrigin == ParamOrigin::Literal) {
        request.PutText(parameter.literalText);
        return kOk;
    }
    if (parameter.paramOrigin == ParamOrigin::Null) {
        request.PutRaw(kEmptyItem);
        return kOk;
    }
    if (parameter.paramOrigin == ParamOrigin::Marker && parameter.Has(kInput)) {
        SetValue value;
        if (const ErrorNumber failure = LocateValue(array, set, value)) return failure;
        if (value.lengthOrIndicator != SQL_DEFAULT_PARAM) {
            if (array.stream) return WriteStreamParameter(request, parameter, set, value, parameter.cType);
            return request.PutParameter(value.data, parameter, value.lengthOrIndicator);
        }
    }
    request.PutRaw(kUndefinedItem);  // the procedure uses the argument's default
    return kOk;
}

// ---- Fast insert.

// A row that fails validation is left out, unless it is the only one or every row fails.
ErrorNumber Statement::WriteFastInsertParameters(ClientMessage& request) {
    const std::size_t rows = SetCount();
    SetParameterStatus(SQL_PARAM_SUCCESS);
    ByteBuffer& buffer = request.Buffer();
    const std::size_t rowCountAt = buffer.size();
    buffer.Extend(sizeof(std::uint32_t));
    request.PutRaw(kEmptyItem);
    request.PutInteger(0);
    request.PutInteger(static_cast<long long>(fast_.rowTemplate.ItemsPerRow()));

    Writer writer(*ownerConnection, buffer);
    sent_.refused.assign(rows, false);
    MapValueArrays();
    // The parameters may have been reset since the template was made. The steps index them unchecked, so they
    // are checked here, once: at() throws as it would have for the first value out of range.
    const std::size_t used = fast_.rowTemplate.ParametersUsed();
    if (rows != 0 && used != 0) static_cast<void>(valueArrays_.at(used - 1));
    const auto writeRow = [&](std::size_t row) {
        if (sent_.refused[row]) return kOk;
        const std::size_t start = buffer.size();
        const ErrorNumber failure = WriteFastRow(request, row, writer);
        if (failure == kTruncated) {
            sent_.valueCut = true;
            return kOk;
        }
        if (failure == kOk || request.PartlySent()) return failure;
        ErrorState refusal = RefusalRecord(failure, row);
        if (rows == 1) {
            sent_.stoppedAt = row;
            errorText = std::move(refusal.errorText);
            return static_cast<ErrorNumber>(refusal.errorCode);
        }
        buffer.Truncate(start);
        sent_.refused[row] = true;
        sent_.failedSets.push_back(row);
        sent_.refusals.push_back(std::move(refusal));
        if (paramBinding.paramStatusPtr) paramBinding.paramStatusPtr[row] = SQL_PARAM_ERROR;
        return kOk;
    };
    const ErrorNumber failure = WriteSets(request, rows, writeRow, [&] {
        CountSets(rows);  // a refused set is a processed one, as in ODBC
        sent_.fastInsertRows = std::count(sent_.refused.begin(), sent_.refused.end(), false);
        Store(buffer.data() + rowCountAt, static_cast<std::uint32_t>(sent_.fastInsertRows));
    });
    if (failure != kOk || sent_.fastInsertRows != 0 || rows == 0) return failure;
    // No set is left to execute, so nothing is sent, and the execution fails with the record of each.
    const auto cause = static_cast<ErrorNumber>(sent_.refusals.front().errorCode);
    RecordFailedSets();
    return cause;
}

// The record is made at once, since the writer's text is that of its latest refusal.
ErrorState Statement::RefusalRecord(ErrorNumber code, std::size_t set) {
    std::wstring text;
    if (code == kValidationFailed) {
        text = LoadMyString(kValidationFailed) + std::exchange(ownerConnection->lastValidationText, {});
        code = kConstraintViolation;
    }
    return {.sqlState{},
            .errorText = std::move(text),
            .errorCode = static_cast<std::uint16_t>(code < 0 ? kGeneralError : code),
            .rowNumber = static_cast<int>(set + 1),
            .columnNumber = SQL_NO_COLUMN_NUMBER};
}

// Inline in WriteFastRow, since it runs for every value of every row.
[[gnu::always_inline]] inline ErrorNumber Statement::setOutputParam(const RowTemplate::Step& step,
                                                                    std::size_t row, Writer& writer) {
    const ValueArray& array = valueArrays_[step.parameter];  // checked once a request
    const Parameter& parameter = *array.parameter;
    if (parameter.paramOrigin == ParamOrigin::Literal) return writer.SetSQL(parameter);
    if (parameter.paramOrigin != ParamOrigin::Marker || !parameter.Has(kInput)) {
        writer.SetNull();  // the slot must not stay empty, or the values after it would shift
        return kOk;
    }
    SetValue value;
    if (const ErrorNumber failure = LocateValue(array, row, value)) return failure;
    if (array.stream && parameter.putDataLength > 0)  // the stream's id, whatever the C type
        return writer.SetParameter(DBparam(parameter.putDataBuffer, false));
    return writer.SetSQL(array.conversion, value.data, value.lengthOrIndicator, parameter,
                         static_cast<int>(row + 1), static_cast<int>(step.slot));
}

// The items go straight into the request, so a row that fails is taken back from there. A row with a value
// that was cut is written whole, and gives kTruncated.
ErrorNumber Statement::WriteFastRow(ClientMessage& request, std::size_t row, Writer& writer) {
    using Step = RowTemplate::Step;
    std::size_t group = 0;
    ErrorNumber outcome = kOk;
    for (const Step& step : fast_.rowTemplate.Steps()) {
        switch (step.kind) {
            case Step::Value:
                if (const ErrorNumber code = setOutputParam(step, row, writer)) {
                    if (code != kTruncated) return code;
                    outcome = kTruncated;
                }
                break;
            case Step::Defaults: writer.Append(AsBytes(step.items)); break;
            case Step::BeginGroup: group = request.BeginBytes(); break;
            case Step::EndGroup: request.EndBytes(group); break;
        }
    }
    return outcome;
}

}  // namespace Vantorell
