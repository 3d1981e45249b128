#include "binding/Messenger.h"

#include <utility>

namespace Vantorell {
namespace {

// Any failure closes the link. The caller gets the device's own result, if that fits into a return code.
template <class Move>
int Transfer(Connection& connection, Move move) {
    const CloseLinkOnException guard(connection);
    const int result = move(connection.Device());
    if (result == kOk) return kOk;
    const ErrorNumber stored = connection.LinkFailed(result);
    return std::in_range<SQLRETURN>(result) ? result : stored;
}

}  // namespace

int ConnectionCPPFailure(const Connection& connection) {
    if (connection.Is(kConnected)) return kOk;
    VEXA_TRACE(kTraceError, "ConnectionCPPFailure", "Connection previously failed, Error: %d",
               connection.errorCode);
    return connection.errorCode != kOk ? static_cast<ErrorNumber>(connection.errorCode) : kBindingFailure;
}

int Cpp_binding_messenger::SettleReadAhead() {
    Owner().CheckReadAhead();
    return ConnectionCPPFailure(Owner());
}

int Cpp_binding_messenger::put_header(RequestCode code, unsigned length, bool last, void* header) {
    if (const int failure = SettleReadAhead()) return failure;

    Connection& connection = Owner();
    const std::uint32_t more = HasContinuationBit() && !last ? kMoreBlocks : 0;
    Store(header, RequestHeader{
                      length, connection.msgSeq, connection.cursorCounter | more, {code.first, code.second}});
    if (last) {
        ++connection.msgSeq;
        connection.cursorCounter = (connection.cursorCounter + 1) & ~kMoreBlocks;
    }
    return kOk;
}

// A caller may make its own headers, and a server that is held up writing rows would not read a long request.
int Cpp_binding_messenger::send(const void* buffer, unsigned length) {
    if (const int failure = SettleReadAhead()) return failure;
    const int result = Transfer(Owner(), [&](CommDevice& to) { return to.Send(buffer, length, nullptr); });
    replyComesNext_ = result == kOk;
    return result;
}

int Cpp_binding_messenger::get_header(unsigned& length, bool& last, int& status) {
    length = 0;
    status = ReplyStatus::Success;
    if (!replyComesNext_) Owner().CheckReadAhead();
    // The caller reads the body itself, so what the statement last held would only take up memory.
    statement->currentReply->Clear();

    ReplyHeader header;
    if (const int failure = receive(kHeaderSize, &header)) return failure;
    length = header.length;
    if (HasContinuationBit())
        last = (header.statementId & kMoreBlocks) == 0;
    else
        last = header.status != ReplyStatus::MoreBlocks;
    if (HasContinuationBit() || last) status = static_cast<std::uint16_t>(header.status);
    replyComesNext_ = !last;
    return kOk;
}

int Cpp_binding_messenger::receive(unsigned length, void* buffer) {
    if (const int failure = ConnectionCPPFailure(Owner())) return failure;
    return Transfer(Owner(), [&](CommDevice& from) { return from.Receive(buffer, length, nullptr); });
}

}  // namespace Vantorell
