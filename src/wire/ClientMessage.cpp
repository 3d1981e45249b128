#include "wire/ClientMessage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace Vantorell {
namespace {

// The memory that one outsize request may leave with its connection.
constexpr std::size_t kLargestBufferKept = 2 << 20;

}  // namespace

ClientMessage::ClientMessage(Link& link, const ServerTraits& server)
    : link_(link), server_(server), out_(server) {}

void ClientMessage::WriteHeader(std::uint32_t messageId, RequestCode code, std::uint32_t statementId) {
    partlySent_ = false;
    Buffer().Reset(kLargestBufferKept);
    Store(Buffer().Extend(kHeaderSize), RequestHeader{0, messageId, statementId, {code.first, code.second}});
}

ErrorNumber ClientMessage::Send(const timeval* timeout) {
    return SendBlocks(true, timeout);
}

ErrorNumber ClientMessage::SendChunk() {
    return SendBlocks(false, nullptr);
}

// Each block's header overwrites the end of the block before it, so the payload is never copied.
ErrorNumber ClientMessage::SendBlocks(bool toTheEnd, const timeval* timeout) {
    const auto header = Load<RequestHeader>(Buffer().data());
    const std::size_t payload = Buffer().size() - kHeaderSize;

    // A server that is held up writing the reply it owes would never read a long request.
    if (payload > kMaxBlockPayload) {
        if (const ErrorNumber failure = link_.CheckReadAhead()) return failure;
    }

    std::size_t sent = 0;
    do {
        const bool last = payload - sent <= kMaxBlockPayload;
        if (last && !toTheEnd) break;

        RequestHeader block = header;
        block.length = static_cast<std::uint32_t>(std::min(payload - sent, kMaxBlockPayload));
        if (!last) block.statementId |= kMoreBlocks;
        std::uint8_t* start = Buffer().data() + sent;
        Store(start, block);
        if (const int result = link_.Device().Send(start, kHeaderSize + block.length, timeout))
            return link_.LinkFailed(result);
        partlySent_ = !last;
        sent += block.length;
    } while (partlySent_);

    Buffer().Erase(kHeaderSize, sent);
    Store(Buffer().data(), header);
    return kOk;
}

void ClientMessage::PutBytes(std::string_view bytes) {
    std::uint8_t* data = AppendItem(Buffer(), bytes.size(), ITEM_STRING8);
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());  // an empty view may have no data
}

// Room is kept for the short prefix; a longer one moves the bytes up behind it.
std::size_t ClientMessage::BeginBytes() {
    const std::size_t begun = Buffer().size();
    Buffer().Extend(kShortHeaderSize);
    return begun;
}

void ClientMessage::EndBytes(std::size_t begun) {
    ByteBuffer& buffer = Buffer();
    const std::size_t length = buffer.size() - begun - kShortHeaderSize;
    if (length > kMaxShortData) [[unlikely]] {
        const std::size_t header = length <= kMaxMediumData ? kMediumHeaderSize : kLongHeaderSize;
        buffer.Extend(header - kShortHeaderSize);
        std::uint8_t* data = buffer.data() + begun + kShortHeaderSize;
        std::memmove(data + header - kShortHeaderSize, data, length);
    }
    WriteItemHeader(buffer.data() + begun, length, ITEM_STRING8);
}

void ClientMessage::PutText(std::wstring_view text, CONV_TYPE kind) {
    const std::size_t size = text.size() * sizeof(wchar_t);
    if (size > INT_MAX || PutParameter(text.data(), static_cast<int>(size), kind, SQL_CHAR, SQL_NTS) != kOk)
        throw std::invalid_argument("The text cannot be sent: it is too long or not of four-byte characters");
}

}  // namespace Vantorell
