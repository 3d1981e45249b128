// The connection's link to the server: one exchange at a time, and what happens when it breaks.
#include <cstdint>
#include <utility>

#include "engine/Connection.h"
#include "engine/Statement.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

// Socket errors and the like lie above this; a transport library's lower codes could pass for reply statuses.
constexpr int kHighestStatus = 10000;

// An error number is kept in 16 bits, as are the reply statuses that count as link failures.
ErrorNumber LinkErrorNumber(int deviceResult) {
    const bool unmistakable = deviceResult == kTimeout || deviceResult == kSequencingError ||
                              (deviceResult > kHighestStatus && deviceResult <= UINT16_MAX);
    return unmistakable ? static_cast<ErrorNumber>(deviceResult) : kLinkFailure;
}

// Whether the number's own text tells of the failure. A reply status may be the number of another text.
bool ExplainsItself(ErrorNumber code) {
    const auto id = static_cast<unsigned short>(code);
    const bool keywords = id >= kFirstKeywordsMessage && id <= kLastKeywordsMessage;
    return HasMessage(id) && !keywords && id < kFirstTimingLabel;
}

// A transfer that is cut short leaves the link out of step. Unlike CloseLinkOnException, this also sees the
// cancellation of a thread that waits in it.
template <class Transfer>
short WholeOrClosed(Connection& connection, Transfer transfer) {
    try {
        return transfer();
    } catch (...) {
        connection.Shutdown();
        throw;
    }
}

}  // namespace

void Connection::OpenLink(std::unique_ptr<CommDevice> device) {
    Shutdown();
    commDevice = std::move(device);
    linkOpen_ = true;
    linkFailure_.errorCode = kLinkFailure;
    linkFailure_.errorText.clear();
    ++linkCount;
}

void Connection::Shutdown() {
    if (commDevice) commDevice->Close();
    // The server ends the work with the link. A link may be shut down twice on one failure, and only the
    // first time knows of the work.
    if (linkOpen_) transactionLost = std::exchange(transactionOpen, false);
    linkOpen_ = false;
    SetState(kConnected, false);
    CheckReadAhead();  // the owner gets the failure in place of its block
    ClearCache(false);
}

ErrorNumber Connection::LinkFailed(int deviceResult) {
    const ErrorNumber code = LinkErrorNumber(deviceResult);
    linkFailure_.errorCode = errorCode = code;
    const char* deviceText = commDevice->GetConnectionErrorText();
    errorText = FromLocale(OrEmpty(deviceText));
    if (errorText.empty() && !ExplainsItself(code)) errorText = LoadMyString(kLinkFailure);
    // Later calls report that the link is gone, and this tells them why.
    linkFailure_.errorText = errorText.empty() ? LoadMyString(code) : errorText;
    Shutdown();
    return code;
}

ErrorNumber Connection::CheckReadAhead() {
    if (Statement* owner = std::exchange(readAheadOwner, nullptr)) owner->readOOBFetch();
    return linkOpen_ ? kOk : static_cast<ErrorNumber>(linkFailure_.errorCode);
}

short Connection::SendAndReceive(const Envelope& envelope, ClientMessage& writer) {
    if (const ErrorNumber failure = WholeOrClosed(*this, [&] { return writer.Send(envelope.timeout); })) {
        if (envelope.traceTag) VEXA_TRACE(kTraceError, envelope.traceTag, "Send returned %d", failure);
        if (envelope.reply) envelope.reply->SetBody({});
        return failure;
    }
    if (!envelope.reply) return kOk;

    // The server answers in order, so a fetch reply still owed to a statement comes first.
    CheckReadAhead();
    return Receive(envelope);
}

short Connection::Receive(const Envelope& envelope, bool append) {
    if (!linkOpen_) {
        envelope.reply->SetBody({});
        return static_cast<short>(linkFailure_.errorCode);
    }
    return WholeOrClosed(*this, [&] {
        return envelope.reply->Receive(envelope.messageId, envelope.timeout, envelope.statementId, append);
    });
}

// The protocol cannot take back the beginning of a request, and the server must never run half of one.
void Connection::AbandonRequest(const ClientMessage& writer) {
    if (writer.PartlySent()) Shutdown();
}

}  // namespace Vantorell
