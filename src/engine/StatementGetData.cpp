// Reading one column of the current row on request, text and bytes in as many pieces as it takes.
#include "conv/Calendar.h"
#include "conv/DumpData.h"
#include "engine/Statement.h"
#include "runtime/Build.h"

namespace Vantorell {
namespace {

constexpr const char* kTag = "GetData";

SQLRETURN Finished(short cType, bool piecesRemain, unsigned column) {
    if (piecesRemain && !IsVariableLength(cType)) {
        VEXA_TRACE(
            kTraceError, kTag,
            "Piece-wise retrieval can only be used for SQL_C_CHAR, SQL_C_WCHAR or SQL_C_BINARY (col = %u)",
            column);
    } else {
        VEXA_TRACE(kTraceError, kTag, "All data for this column already retreived (col = %u)", column);
    }
    return SQL_NO_DATA;
}

// Whether a buffer too short for a date is too short even for the digits of the current item's day number.
bool LacksRoomForDayNumber(ServerMessage& reply, SQLLEN capacity, long& length) {
    char digits[kDateTextLength];
    return capacity <= std::ssize(digits) &&
           reply.GetDescriptorValue(SQL_C_CHAR, digits, Descriptor(), capacity, length) == kOutOfRange;
}

// The value does not fit, so it is converted once as a whole and handed out from there. Kept out of
// BeginValue, whose every call would otherwise pay for the registers of this rarer path.
[[gnu::noinline]] ErrorNumber DeliverFirstPiece(ServerMessage& reply, PieceBuffer& pieces,
                                                const Descriptor& column, const Buffer& target,
                                                long& length) {
    const long size = length + static_cast<long>(sizeof(wchar_t));
    char* whole = pieces.BeginValue(target.cType, IsBinaryType(column.SqlType()), length);
    const ErrorNumber code = reply.GetDescriptorValue(target.cType, whole, column, size, length);
    if (!IsDelivered(code)) {
        pieces.End();
        return code;
    }
    pieces.EndValue(length);
    return pieces.Deliver(target.data, target.length, length);
}

}  // namespace

// Delivers the current item, or as much of it as fits. This and the next are inline in GetData, since they
// run for every value that an application reads.
[[gnu::always_inline]] inline ErrorNumber Statement::BeginValue(const Descriptor& column,
                                                                const Buffer& target, long& length) {
    const ErrorNumber code =
        currentReply->GetDescriptorValue(target.cType, target.data, column, target.length, length);
    // Unlike a bound buffer, a piece can hold part of a character.
    const bool cut = code == kTruncated || (code == kNotConvertible && length != 0);
    if (cut && IsVariableLength(target.cType)) [[unlikely]]
        return DeliverFirstPiece(*currentReply, pieces_, column, target, length);
    return code;
}

[[gnu::always_inline]] inline ErrorNumber Statement::ReadFirstPiece(std::size_t number, const Buffer& target,
                                                                    long& length) {
    const Column& column = columnList[number - 1];
    if (pieces_.Active()) pieces_.End();
    SeekColumn(number);
    if (ArrivesAsStream(column) && !EnterPrefetchedValue()) return OpenStream(column, target, length);
    const bool asText = target.cType == SQL_C_CHAR || (kUnicodeBuild && target.cType == SQL_C_WCHAR);
    if (asText && column.SqlType() == kSqlHorologDate) return BeginDateText(column, target, length);
    return BeginValue(column, target, length);
}

SQLRETURN Statement::GetData(SQLUSMALLINT column, short cType, void* buffer, SQLLEN bufferLength,
                             SQLLEN* indicator) {
    if (!rows_.onRow)
        return Fail(kInvalidColumnNumber, "SQLGetData", "No Rows were fetched to perform SQLGetData with!");
    // The driver does not say SQL_GD_BLOCK, so a cursor on several rows is on none of them.
    if (rows_.rowsetSize > 1) {
        return Fail(IsStatic() ? kNotCapable : kInvalidCursorPosition, "SQLGetData",
                    "SQLGetData cannot read a rowset of more than one row");
    }
    const Column& record = columnList[column - 1];
    if (cType == SQL_C_DEFAULT) cType = DefaultCType(record.SqlType());
    const bool piecewise = IsVariableLength(cType);
    if (piecewise ? bufferLength < 0 : !buffer) return Fail(kInvalidLength);
    const Buffer target{cType, buffer, buffer ? bufferLength : 0};

    bool continued = column == lastGetDataColumn;
    if (continued && !(pieces_.Active() && piecewise)) return Finished(cType, pieces_.Active(), column);
    if (continued && cType != pieces_.CType()) {
        // What is left has already been converted, so the type can change only before the first byte.
        if (pieces_.AnyDelivered()) return Fail(kRestrictedConversion);
        continued = false;
    }
    result.currentColumn = column;

    long length = 0;
    const ErrorNumber code =
        continued ? RetrieveStream(target, length) : ReadFirstPiece(column, target, length);
    // A value that a failure did not deliver is read afresh by the next call: "no more data" would pass what
    // has come so far, even nothing, off as all of it.
    lastGetDataColumn = IsDelivered(code) ? column : 0;
    if (indicator) Store<SQLLEN>(indicator, length == 0 && !piecewise ? SQL_NULL_DATA : length);
    if (!IsDelivered(code)) return Fail(UndeliveredReason(code, kInvalidLength));

    if (Tracing() && length != SQL_NULL_DATA) [[unlikely]] {
        // The size of a bound buffer must not stand in for one that has none.
        dump_data(buffer, cType, record.descriptorName.c_str(), target.length > 0 ? record.bufferLength : 0,
                  record.SqlType(), target.length);
    }
    if (code == kOk) return SQL_SUCCESS;
    return Warn(piecewise ? kTruncated : kFractionTruncated);
}

ErrorNumber Statement::BeginDateText(const Column& column, const Buffer& target, long& length) {
    if (currentReply->HoldsDateText()) return BeginValue(Descriptor(), target, length);
    if (LacksRoomForDayNumber(*currentReply, target.length, length)) return kOutOfRange;
    const ErrorNumber code = BeginValue(column, target, length);
    return code == kInvalidValue ? kOutOfRange : code;
}

// Delivers the beginning of the stream whose id is the current item.
ErrorNumber Statement::OpenStream(const Column& column, const Buffer& target, long& length) {
    currentReply->GetString(streamId);
    if (streamId.empty()) {
        length = SQL_NULL_DATA;
        return kOk;
    }
    if (!CheckStreamCType(target.cType, "RetrieveStream")) return kGeneralError;
    pieces_.BeginStream(target.cType, column.SqlType() == SQL_LONGVARBINARY);
    return RetrieveStream(target, length);
}

// A bound buffer gets the first piece only.
ErrorNumber Statement::ReadBoundStream(const Column& column, const Buffer& target, long& length) {
    if (EnterPrefetchedValue())
        return currentReply->GetDescriptorValue(target.cType, target.data, column, target.length, length);

    const ErrorNumber code = OpenStream(column, target, length);
    if (code == kTruncated) pieces_.Abandon(target.data, target.length);
    return code;
}

}  // namespace Vantorell
