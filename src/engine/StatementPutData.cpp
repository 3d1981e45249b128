// Parameter values that the application supplies after the call to execute.
#include <algorithm>
#include <climits>

#include "conv/BoundValue.h"
#include "engine/Statement.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

// As in ODBC: character and binary data for a character or binary column.
bool MayComeInPieces(const Parameter& parameter) {
    const short sqlType = parameter.SqlType();
    return IsVariableLength(parameter.cType) &&
           (IsNarrowCharType(sqlType) || IsWideCharType(sqlType) || IsBinaryType(sqlType));
}

}  // namespace

SQLRETURN Statement::ParamData(void** token) {
    if (putData_.putDataIndex != 0) {
        Parameter& supplied = parameterList.at(putData_.putDataIndex - 1);
        if (!supplied.putDataLength)
            return Fail(kFunctionSequenceError, "ParamData", "Parameter out of sequence");
        // A character that was never completed is still part of the value.
        const std::string tail = std::exchange(putData_.incompleteTail, {});
        if (!tail.empty() && *supplied.putDataLength != SQL_NULL_DATA &&
            SendStream(supplied, AsBytes(tail)) != SQL_SUCCESS)
            return SQL_ERROR;
        streamId = kNoStream;
    }

    for (;;) {
        for (std::size_t i = putData_.putDataIndex; i < parameterList.size(); ++i) {
            Parameter& parameter = parameterList[i];
            if (!parameter.Has(kDataNeeded)) continue;
            parameter.bindFlags ^= kDataNeeded | kDataSupplied;
            putData_.putDataIndex = i + 1;
            streamId = kNoStream;
            if (token) *token = parameter.dataPtr;
            return SQL_NEED_DATA;
        }
        // When the server has forgotten the query, its streams are gone too and the values are needed again.
        putData_.putDataIndex = 0;
        const SQLRETURN outcome = Execute();
        if (outcome != SQL_NEED_DATA) return outcome;
    }
}

SQLRETURN Statement::PutData(const void* data, SQLLEN length) {
    constexpr const char* kTag = "PutData";
    const std::size_t index = putData_.putDataIndex - 1;
    if (index >= parameterList.size() || !parameterList[index].Has(kDataSupplied))
        return Fail(kFunctionSequenceError, kTag, "Parameter out of sequence");
    Parameter& parameter = parameterList[index];

    const bool stream = IsStream(parameter);
    if (stream && !CheckStreamCType(parameter.cType, kTag)) return SQL_ERROR;
    if (!stream && parameter.putDataLength && !MayComeInPieces(parameter))
        return Fail(kPiecesOfOtherData, kTag, "Non-character and non-binary data sent in pieces");
    if (length == SQL_NULL_DATA || parameter.putDataLength == SQL_NULL_DATA) {
        parameter.putDataLength = SQL_NULL_DATA;
        return SQL_SUCCESS;
    }

    if (!IsVariableLength(parameter.cType)) length = FixedLength(parameter.cType);
    if (!data && length != 0) return Fail(kGeneralError, kTag, "Null data pointer");
    if (length == SQL_NTS) {
        const auto measured = TerminatedLength(data, parameter.cType, 0);
        if (!measured) return Fail(kInvalidLength);
        length = static_cast<SQLLEN>(*measured);
    }
    if (length < 0 || length > INT_MAX) return Fail(kInvalidLength);
    Bytes piece(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length));
    if (!stream) {
        // The pieces are joined, and the whole goes as any value does.
        if (!parameter.putDataLength) parameter.putDataBuffer.clear();
        parameter.putDataBuffer += AsText(piece);
        parameter.putDataLength = std::ssize(parameter.putDataBuffer);
        return SQL_SUCCESS;
    }

    if (parameter.cType == SQL_C_BINARY || parameter.SqlType() == SQL_LONGVARBINARY)
        return SendStream(parameter, piece);
    // A piece may end in the middle of a character.
    std::string joined;
    if (!putData_.incompleteTail.empty()) {
        joined = putData_.incompleteTail + std::string(AsText(piece));
        piece = AsBytes(joined);
    }
    const std::size_t whole =
        piece.size() - (parameter.cType == SQL_C_WCHAR ? piece.size() % sizeof(wchar_t)
                                                       : IncompleteTailLength(AsText(piece)));
    putData_.incompleteTail = AsText(piece.subspan(whole));
    return SendStream(parameter, piece.first(whole));
}

// Adds a piece to the parameter's stream, whose id then stands for the value.
SQLRETURN Statement::SendStream(Parameter& parameter, Bytes piece) {
    const auto lock = LockConnection("SendStream");
    if (CheckConnected() && SendStreamPiece(ownerConnection->requestWriter, parameter.SqlType(),
                                            parameter.cType, piece, "PutData")) {
        parameter.putDataBuffer = streamId;  // WriteStreamParameter sends it as it is, whatever the C type
        parameter.putDataLength = std::ssize(parameter.putDataBuffer);
        return SQL_SUCCESS;
    }
    // The execution must not go ahead with a piece missing.
    ReleaseSuppliedValues();
    SetState(kAwaitingData, false);
    return SQL_ERROR;
}

bool Statement::HasSuppliedValues() const {
    return std::any_of(parameterList.begin(), parameterList.end(),
                       [](const Parameter& parameter) { return parameter.Has(kDataSupplied); });
}

// The next execution asks for them again.
void Statement::ReleaseSuppliedValues() {
    putData_ = {};
    for (Parameter& parameter : parameterList) {
        if (parameter.Has(kDataSupplied)) parameter.bindFlags ^= kDataNeeded | kDataSupplied;
        parameter.putDataLength.reset();
        std::string().swap(parameter.putDataBuffer);
    }
}

}  // namespace Vantorell
