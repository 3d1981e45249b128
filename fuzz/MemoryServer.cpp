/*
 * Plays the server's end of the link within the process: the methods of Sockets pass their calls
 * to the one MemoryServer that `server` points to. Blocks sent gather in request_ until one comes
 * without kMoreBlocks; then the whole request is checked and its answer joins replies_. Reading
 * only takes from there, so a reply is ready before the driver asks for it and no call waits. The
 * MemoryServer has to be made before the first Connect and outlive the last Send or Receive.
 */
#include "MemoryServer.h"

#include <cerrno>

#include "Require.h"
#include "runtime/Messages.h"
#include "wire/Sockets.h"

namespace fuzz {
namespace {

using namespace support;

// Beyond these the link breaks, since a server that never stops answering could keep any driver busy.
constexpr std::size_t kMostRequests = 200;
constexpr std::size_t kMostReplyBytes = 256 << 10;

MemoryServer* server = nullptr;

bool IsOneOf(std::string_view code, std::initializer_list<std::string_view> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool IsList(std::string_view bytes) try {
    for (ListReader list(bytes); !list.AtEnd();) list.Next();
    return true;
} catch (const std::runtime_error&) {
    return false;
}

// The first three codes pass unchecked. A "PU" body passes if it reads as a list either whole or
// after its first four bytes.
bool IsWellFormed(const Request& request) {
    if (IsOneOf(request.code, {"HS", "SB", "SM"})) return true;
    // A fast insert begins with a count that is no item.
    const bool counted = request.code == "PU" && request.body.size() >= sizeof(std::uint32_t);
    return (counted && IsList(request.body.substr(sizeof(std::uint32_t)))) || IsList(request.body);
}

}  // namespace

MemoryServer::MemoryServer(const LogonOptions& logon) : logon_(logon) {
    server = this;
}

MemoryServer::~MemoryServer() {
    server = nullptr;
}

void MemoryServer::On(std::string_view code, Answer answer) {
    answers_[std::string(code)].list.push_back(std::move(answer));
}

void MemoryServer::On(Words words) {
    const std::string_view code = words.Next();
    Answer answer;
    // The first block is opened as if "|" stood before its status. "PP 0 5 + 100 'a" gives a block
    // of status 0 with the item 5, marked continued, and one of status 100 with the text. A bare
    // "PP" gives one empty block of status 0.
    for (std::string_view word = "|"; !word.empty() || !words.AtEnd(); word = words.Next()) {
        if (word != "|" && word != "+") {
            if (answer.back().body.size() < kMostReplyBytes) answer.back().body += ItemOf(word);
            continue;
        }
        if (word == "+") answer.back().continued = true;
        const std::string_view status = words.Next();
        answer.push_back({.status = static_cast<int>(NumberOf(status)), .framed = status != "raw"});
    }
    On(code, std::move(answer));
}

MemoryServer::Answer MemoryServer::AnswerTo(const std::string& code) {
    // Scripted answers come first, even for the handshake. With two of them, requests get the
    // first, the second, then the first again.
    const auto known = answers_.find(code.front() >= 'a' ? "catalog" : code);
    if (known != answers_.end()) return known->second.list[known->second.given++ % known->second.list.size()];

    if (code == "HS") return {{.body = HandshakeReply(logon_)}};
    if (code == "CN") return {{.body = LogonReply(logon_)}};
    if (IsOneOf(code, {"DC", "AN", "AF", "RU", "RC", "UC", "CS", "CC", "CU"})) return {};
    if (IsOneOf(code, {"FD", "SF", "MD"})) return {{status::kNoMoreData}};
    return {{.body = List(1)}};
}

void MemoryServer::Accept() {
    // A half-sent request and unread replies go with the old connection. The totals behind the two
    // limits stay, so reconnecting does not start them afresh.
    request_.clear();
    read_ = replies_.size();
}

bool MemoryServer::Write(std::string_view block) {
    request_ += block;
    // Each call has to begin with a block's header, whose bytes 8 to 11 hold the statement id and
    // the flag.
    if (FromLittleEndian(block.substr(8, 4)) & kMoreBlocks) return true;

    Request request;
    std::string_view unread = request_;
    const bool whole = ReadRequest(request, [&](char* to, std::size_t size) {
        const std::size_t count = unread.copy(to, size);
        unread.remove_prefix(count);
        return count == size;
    });
    Require(whole && unread.empty() && IsWellFormed(request), "every request is well formed");
    request_.clear();

    // The limits are tested after the request's check but before its answer is added, so replies_
    // may pass its limit by one answer.
    if (++requestCount_ > kMostRequests || replies_.size() > kMostReplyBytes) return false;
    for (const Block& reply : AnswerTo(request.code)) {
        const std::uint32_t statementId = request.statementId | (reply.continued ? kMoreBlocks : 0);
        replies_ +=
            reply.framed ? ReplyBlock(request.messageId, statementId, reply.status, reply.body) : reply.body;
    }
    return true;
}

bool MemoryServer::Read(char* to, std::size_t size) {
    const std::size_t count = replies_.copy(to, size, read_);
    read_ += count;
    return count == size;
}

}  // namespace fuzz

namespace Vantorell {

Sockets::Sockets(std::wstring hostName, std::wstring portText)
    : host(std::move(hostName)), port(std::move(portText)) {}

Sockets::~Sockets() = default;

int Sockets::Connect(const timeval* /*timeout*/) {
    fuzz::server->Accept();
    return kOk;
}

void Sockets::Close() {}

int Sockets::Receive(void* buffer, std::size_t length, const timeval* /*timeout*/) {
    // Replies are made in Write, so waiting would bring no more bytes, and a short read counts as
    // a broken link.
    return fuzz::server->Read(static_cast<char*>(buffer), length) ? kOk : kSocketErrorBase + ECONNRESET;
}

int Sockets::Send(const void* buffer, std::size_t length, const timeval* /*timeout*/) {
    return fuzz::server->Write({static_cast<const char*>(buffer), length}) ? kOk : kSocketErrorBase + EPIPE;
}

void Sockets::SetBlocking(bool /*blocking*/) {}

int Sockets::SetRecvBufferSize(int size) {
    return size;
}

int Sockets::SetSendBufferSize(int size) {
    return size;
}

}  // namespace Vantorell
