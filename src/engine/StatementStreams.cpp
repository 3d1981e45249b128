// Long values travel apart from rows and parameters, which carry only the id of a stream on the server.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "conv/BoundValue.h"
#include "engine/Statement.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

// The count of bytes or characters, then the data.
ErrorNumber PutStreamData(ClientMessage& request, short sqlType, short cType, Bytes piece) {
    std::size_t count = piece.size();
    std::string utf8;
    if (sqlType != SQL_LONGVARBINARY && cType != SQL_C_BINARY) {
        if (cType == SQL_C_CHAR) {
            count = AppendLocaleAsUtf8(AsText(piece), utf8);
        } else {
            if (!IsWideText(piece.data(), piece.size())) return kInvalidValue;
            std::wstring aligned(piece.size() / sizeof(wchar_t), 0);
            std::copy(piece.begin(), piece.end(), reinterpret_cast<std::uint8_t*>(aligned.data()));
            count = AppendWideAsUtf8(aligned, utf8);
        }
        piece = AsBytes(utf8);
    }
    Store(request.Buffer().Extend(sizeof(std::uint32_t)), static_cast<std::uint32_t>(count));
    request.PutRaw(piece);
    return kOk;
}

}  // namespace

// ---- To the server.

// Adds to the stream `streamId`, or opens one, and takes the id that the server answers with.
bool Statement::SendStreamPiece(ClientMessage& writer, short sqlType, short cType, Bytes piece,
                                const char* tag) {
    Connection& connection = *ownerConnection;
    const RequestCode code =
        sqlType == SQL_LONGVARBINARY ? Request::SendBinaryStream : Request::SendTextStream;
    const auto writeBody = [&](ClientMessage& request) {
        request.PutBytes(streamId);
        return PutStreamData(request, sqlType, cType, piece);
    };
    const short status =
        NoteStatus(connection.Exchange(EnvelopeFor(code, &connection.replyReader, tag), writeBody, writer));
    if (status != ReplyStatus::Success) {
        VEXA_TRACE(kTraceError, tag, "Error in %s: %d", tag, static_cast<std::uint16_t>(status));
        return false;
    }
    connection.replyReader.GetString(streamId);
    if (streamId.empty()) throw MalformedData("The server named no stream");
    return true;
}

// Sends a whole value as a stream, and writes its id into the request that is being built.
ErrorNumber Statement::WriteStreamParameter(ClientMessage& request, const Parameter& parameter,
                                            std::size_t set, const SetValue& value, short cType) {
    constexpr const char* kTag = "WriteStreamParameter";
    if (value.lengthOrIndicator == SQL_NULL_DATA) {
        request.PutRaw(kEmptyItem);
        return kOk;
    }
    if (!IsVariableLength(cType)) {
        VEXA_TRACE(kTraceError, "WriteParameters",
                   "Can convert from SQL_LONGVARCHAR & SQL_LONGVARBINARY only to SQL_C_CHAR or SQL_C_BINARY");
        return kGeneralError;
    }

    // A stream goes once, though its set may be written twice. That of a supplied value has already gone.
    std::string& id = sent_.streamIds[{&parameter, set}];
    if (parameter.putDataLength) id = parameter.putDataBuffer;
    if (id.empty()) {
        const auto bytes = BoundBytes(value.data, value.lengthOrIndicator, cType, parameter.bufferLength);
        if (!bytes) return kInvalidLength;
        ClientMessage writer(*ownerConnection, *ownerConnection);
        streamId = kNoStream;
        if (!SendStreamPiece(writer, parameter.SqlType(), cType, *bytes, kTag)) return kNotConvertible;
        id = streamId;
    }
    request.PutBytes(id);
    return kOk;
}

// ---- From the server. The operations return kOk, kTruncated or an error number.

bool Statement::CheckStreamCType(short cType, const char* tag) {
    if (IsVariableLength(cType)) return true;
    Fail(kGeneralError, tag,
         "Can convert from SQL_LONGVARCHAR & SQL_LONGVARBINARY only to SQL_C_CHAR, SQL_C_WCHAR or "
         "SQL_C_BINARY");
    return false;
}

// With stream prefetch on, the row holds a short value itself, as a list of a zero and the value. For such a
// value, moves the cursor from that list to the value.
bool Statement::EnterPrefetchedValue() {
    if (ownerConnection->streamPrefetchSize == 0) return false;
    const ListItem outer = currentReply->Item();
    ListItem item;
    if (outer.length == 0 || !DecodeItem(outer.data, outer.End(), item)) return false;
    if (item.type != ITEM_STRING8 || item.length != 1 || (item.data[0] != 0 && item.data[0] != '0'))
        return false;

    streamId.clear();  // Close ends the result as after any other long value
    const std::uint8_t* value = item.End();
    if (value == outer.End())
        currentReply->SetNullItem();
    else if (DecodeItem(value, outer.End(), item))
        currentReply->SetItem(value);
    else
        throw MalformedData("A prefetched value runs past its end");
    return true;
}

// Reads the stream of an output parameter, as far as it fits.
ErrorNumber Statement::ReadStream(const Buffer& target, long& length) {
    constexpr const char* kTag = "ReadStream";
    if (!CheckStreamCType(target.cType, kTag)) return kGeneralError;
    length = SQL_NULL_DATA;
    if (streamId.empty()) return kOk;
    if (!CheckConnected()) return static_cast<ErrorNumber>(errorCode);

    ServerMessage& reply = ownerConnection->replyReader;
    pieces_.BeginStream(target.cType, false);
    // The reply does not say how long the value is. Asking for one character or byte more than could fit
    // tells a value that fills the buffer from one that goes on; what does not fit is never delivered.
    const SQLLEN fits = pieces_.CountWanted(target.length, false);
    const SQLLEN count = std::min<SQLLEN>(fits + 1, INT_MAX);
    const short status = Exchange(Request::ReadStream, &reply, kTag, [&](ClientMessage& request) {
        request.PutBytes(streamId);
        request.PutInteger(count);
    });
    if (status == ReplyStatus::NullStream) return kOk;
    if (status != ReplyStatus::Success) {
        VEXA_TRACE(kTraceError, kTag, "Error in ReadStream: %d", static_cast<std::uint16_t>(status));
        return kGeneralError;
    }

    const std::size_t received = pieces_.AddStreamData(AsText(reply.Body()), SQL_NO_TOTAL);
    // An empty value is complete though it answers the one unit asked for beyond a buffer with no room.
    if (received != static_cast<std::size_t>(count) || pieces_.HoldsEmptyForm()) pieces_.MarkComplete();
    const ErrorNumber code = pieces_.Deliver(target.data, target.length, length);
    if (code == kTruncated) pieces_.Abandon(target.data, target.length);
    return code;
}

// Delivers the next piece of the value that pieces_ has begun, asking the stream for what is missing.
ErrorNumber Statement::RetrieveStream(const Buffer& target, long& length) {
    for (bool first = true; pieces_.NeedsData(target.length); first = false) {
        const short status = RequestStreamPiece(pieces_.CountWanted(target.length, first));
        if (status == ReplyStatus::Success || status == ReplyStatus::StreamComplete) continue;
        pieces_.End();
        if (status == ReplyStatus::NullStream) {
            length = SQL_NULL_DATA;
            return kOk;
        }
        VEXA_TRACE(kTraceError, "RetrieveStream", "Error in RetrieveStream: %d",
                   static_cast<std::uint16_t>(status));
        if (!ownerConnection->IsLinkOpen()) return kLinkFailure;  // see UndeliveredReason
        // These two would pass for the end of the value and for a piece of it.
        return status == kNoData || status == kTruncated ? kGeneralError : status;
    }
    return pieces_.Deliver(target.data, target.length, length);
}

short Statement::RequestStreamPiece(SQLLEN count) {
    const auto lock = LockConnection("RetrieveStream");
    if (!CheckConnected()) return static_cast<short>(errorCode);
    if (rows_.link != ownerConnection->linkCount) return kLinkFailure;
    ownerConnection->CheckReadAhead();

    ServerMessage& reply = ownerConnection->replyReader;
    const short status =
        Exchange(Request::ReadStreamPiece, &reply, "RetrieveStream", [&](ClientMessage& request) {
            request.PutBytes(streamId);
            request.PutInteger(count);
            request.PutInteger(!pieces_.AnyReceived());
        });
    if (status == ReplyStatus::NullStream || status == ReplyStatus::StreamComplete) errorCode = kOk;
    if (status != ReplyStatus::Success && status != ReplyStatus::StreamComplete) return status;

    const SQLLEN total = reply.ReadLong();
    const std::size_t received = pieces_.AddStreamData(AsText(reply.Rest()), total);
    if (status == ReplyStatus::StreamComplete)
        pieces_.MarkComplete();
    else if (received == 0 && count != 0)
        return kGeneralError;  // asking again would never end
    return status;
}

}  // namespace Vantorell
