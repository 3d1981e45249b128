#include "wire/ServerMessage.h"

#include <algorithm>
#include <string_view>

namespace Vantorell {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kInitialCapacity = 2048;
constexpr std::size_t kLargestBufferKept = 64 << 10;

// The most that is allocated on the word of a header alone.
constexpr std::size_t kTrustedLength = 64 << 10;

// A status above this one, taken as unsigned, reports that the link is broken.
constexpr std::uint16_t kHighestStatus = 10000;

// A catalog row's type code beside its type name, and the same bytes with SQL_WVARCHAR for SQL_VARCHAR.
struct Rewrite {
    std::string_view from;
    std::string_view to;
};
constexpr Rewrite kColumnTypeRewrites[] = {
    {"\004\00112\011\001VARCHAR"sv, "\004\001-9\011\001VARCHAR"sv},
    {"\003\004\014\011\001VARCHAR"sv, "\003\005\367\011\001VARCHAR"sv},
};
constexpr Rewrite kTypeInfoRewrite = {"VARCHAR\003\004\014"sv, "VARCHAR\003\005\367"sv};

// Rewrites the last occurrence that begins at or before `position`, and returns where that was.
std::size_t RewriteLast(ByteBuffer& body, const Rewrite& rewrite,
                        std::size_t position = std::string_view::npos) {
    position = AsText(body.View()).rfind(rewrite.from, position);
    if (position != std::string_view::npos) std::ranges::copy(AsBytes(rewrite.to), body.data() + position);
    return position;
}

}  // namespace

ServerMessage::ServerMessage(Link& link, const ServerTraits& server)
    : CConv(server), link_(link), receivedBody(kInitialCapacity) {
    Rewind();
}

short ServerMessage::Receive(std::uint32_t messageId, const timeval* timeout, std::uint32_t statementId,
                             bool append) {
    if (append)
        KeepUnreadRows();
    else
        SetBody({});

    ReplyHeader header;
    do {
        int failure = CheckHeader(statementId, messageId, header, timeout);
        if (!failure) failure = ReceiveBody(header.length, timeout);
        if (failure) {
            SetBody({});
            return link_.LinkFailed(failure);
        }
    } while (header.length != 0 && (header.statementId & kMoreBlocks) != 0);

    Rewind();
    return header.status;
}

// Returns 0 for a header that belongs to the request, else why the link is of no further use.
int ServerMessage::CheckHeader(std::uint32_t statementId, std::uint32_t messageId, ReplyHeader& header,
                               const timeval* timeout) {
    if (const int result = link_.Device().Receive(&header, kHeaderSize, timeout)) return result;
    if (header.messageId != messageId || (header.statementId & ~kMoreBlocks) != statementId)
        return kSequencingError;
    const auto status = static_cast<std::uint16_t>(header.status);
    return status == kSequencingError || status > kHighestStatus ? status : 0;
}

int ServerMessage::ReceiveBody(std::size_t length, const timeval* timeout) {
    while (length != 0) {
        const std::size_t step = std::min(length, std::max(kTrustedLength, receivedBody.size()));
        std::uint8_t* room = receivedBody.Room(step);
        Rewind();  // the body may have moved, and an exception may yet cut the reception short
        if (const int result = link_.Device().Receive(room, step, timeout)) return result;
        receivedBody.Commit(step);
        length -= step;
    }
    return 0;
}

void ServerMessage::SetBody(Bytes body) {
    receivedBody.Clear();
    savedRowPosition = 0;
    receivedBody.Append(body);
    Rewind();
}

void ServerMessage::AppendContinuationBlock(Bytes block) {
    KeepUnreadRows();
    receivedBody.Append(block);
    Rewind();
}

void ServerMessage::Clear() {
    receivedBody.Reset(kLargestBufferKept);
    Rewind();
}

void ServerMessage::KeepUnreadRows() {
    receivedBody.Erase(0, savedRowPosition);
    Rewind();
}

void ServerMessage::Rewind() {
    savedRowPosition = 0;
    SetList(Body());
}

std::wstring ServerMessage::ReadText() {
    std::wstring text;
    GetMetaData(text);
    if (text.size() == 1 && text.front() == L'\0') text.clear();  // the server's form of an empty text
    return text;
}

void ServerMessage::SetUnicodeColumnType() {
    for (const Rewrite& rewrite : kColumnTypeRewrites) {
        std::size_t position = RewriteLast(receivedBody, rewrite);
        while (position != std::string_view::npos) position = RewriteLast(receivedBody, rewrite, position);
    }
}

void ServerMessage::SetUnicodeTypeInfo() {
    RewriteLast(receivedBody, kTypeInfoRewrite);
}

}  // namespace Vantorell
