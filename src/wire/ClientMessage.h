// A connection's request writer: builds one request at a time and sends it in blocks.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <string_view>

#include "conv/DateText.h"
#include "conv/Descriptor.h"
#include "conv/OutConv.h"
#include "wire/Link.h"
#include "wire/Protocol.h"

namespace Vantorell {

class ClientMessage {
public:
    ClientMessage(Link& link, const ServerTraits& server);

    // ---- Framing (ClientMessage.cpp). A result other than kOk means that the link has been closed.

    // Begins a request, discarding whatever was being built.
    void WriteHeader(std::uint32_t messageId, RequestCode code, std::uint32_t statementId);
    // Sends the request, or what is left of it. A null time-out waits without limit.
    ErrorNumber Send(const timeval* timeout);
    // Sends the full blocks of a request that is still being written, and keeps the rest.
    ErrorNumber SendChunk();
    // Whether the server holds the beginning of a request and waits for its end.
    bool PartlySent() const { return partlySent_; }

    // ---- The protocol's own fields (ClientMessage.cpp).

    ByteBuffer& Buffer() { return out_.requestBuffer; }
    void PutRaw(Bytes bytes) { Buffer().Append(bytes); }
    void PutInteger(long long value) { out_.PutParameter(value); }
    // An 8-bit text item of these very bytes.
    void PutBytes(std::string_view bytes);
    // The same, of the bytes that are appended to the buffer between the two calls. EndBytes takes what
    // BeginBytes returned.
    std::size_t BeginBytes();
    void EndBytes(std::size_t begun);
    // Raises std::invalid_argument for what is not text, so that no request leaves with a field missing.
    void PutText(std::wstring_view text) { PutText(text, server_.WideTextConversion()); }
    void PutText(std::wstring_view text, CONV_TYPE kind);

    // ---- Parameter values (ClientMessageParameters.cpp).
    // Each appends one item and returns kOk or kTruncated, or appends nothing and returns why.

    // A bound value. `lengthOrIndicator` is SQL_NULL_DATA, SQL_NTS or a length in bytes; for a value supplied
    // at execution it is the parameter's putDataLength.
    ErrorNumber PutParameter(const void* data, const Parameter& parameter, int lengthOrIndicator);
    // Text or bytes for a column of `sqlType`. A `maxLength` of SQL_NTS or 0 sets no limit.
    ErrorNumber PutParameter(const void* data, int length, CONV_TYPE kind, short sqlType, long maxLength);
    // A literal of the SQL text.
    ErrorNumber PutParameter(std::wstring_view text, CONV_TYPE kind, short sqlType);

private:
    ErrorNumber SendBlocks(bool toTheEnd, const timeval* timeout);

    CONV_TYPE TextConversion(short cType) const;
    ErrorNumber PutBound(Bytes data, const Parameter& parameter);
    ErrorNumber PutSupplied(Bytes data, const Parameter& parameter);
    ErrorNumber PutBuffer(Bytes data, CONV_TYPE kind, short sqlType, long maxLength);
    // Text for one of the server's own dates and times.
    ErrorNumber PutServerTemporal(std::string_view text, short sqlType);

    ErrorNumber PutNumeric(const SQL_NUMERIC_STRUCT& numeric, short sqlType);
    ErrorNumber PutDouble(double value, short sqlType, bool ieee);

    ErrorNumber PutParameter(const DATE_STRUCT& date, short sqlType);
    ErrorNumber PutParameter(const TIME_STRUCT& time, short sqlType);
    ErrorNumber PutParameter(const TIMESTAMP_STRUCT& timestamp, short sqlType);
    ErrorNumber PutDay(int day);
    ErrorNumber PutSeconds(const TimeOfDay& time);
    ErrorNumber HorologFromTime(std::string_view text);
    ErrorNumber PutIntInoPosix(long long value);
    ErrorNumber PutPosixFromText(std::string_view text);

    Link& link_;
    const ServerTraits& server_;
    OutConv out_;
    bool partlySent_ = false;
};

}  // namespace Vantorell
