// A reply reader: gathers the blocks of a reply into one body, and is the cursor over that body.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <string>

#include "conv/CConv.h"
#include "conv/Descriptor.h"
#include "wire/Link.h"
#include "wire/Protocol.h"

namespace Vantorell {

class ServerMessage : public CConv {
public:
    ServerMessage(Link& link, const ServerTraits& server);

    // ---- Reception (ServerMessage.cpp).

    // Reads one whole reply and returns its status. When the link fails instead, it is closed, the body is
    // empty and the result is the error number. With `append`, the new body begins with the unread rows.
    short Receive(std::uint32_t messageId, const timeval* timeout, std::uint32_t statementId, bool append);

    // Makes `body` the received body, as if it had just arrived.
    void SetBody(Bytes body);
    // Replaces the body by its unread rows followed by `block`.
    void AppendContinuationBlock(Bytes block);
    // Empties the body and gives back the memory of an outsize one.
    void Clear();

    Bytes Body() const { return receivedBody.View(); }
    // From the cursor to the end of the body.
    Bytes Rest() const { return {currentItem, listEnd}; }
    // Reads a text item in the server's form and steps past it.
    std::wstring ReadText();

    // The saved position marks the first unread row.
    void SaveCurrentRowPosition() { SaveCurrentRowPosition(currentItem); }
    void SaveCurrentRowPosition(const std::uint8_t* position) { savedRowPosition = position - listStart; }
    Bytes UnreadRows() const { return Body().subspan(savedRowPosition); }
    void ResetRow() { SetItem(UnreadRows().data()); }

    // Makes the rows of a catalog result say SQL_WVARCHAR where they say SQL_VARCHAR: every row, or for type
    // information only the last.
    void SetUnicodeColumnType();
    void SetUnicodeTypeInfo();

    // ---- Value delivery (ServerMessageValues.cpp).

    // Converts the current item into `target`, which need not be aligned and holds `capacity` bytes when the
    // C type is of variable length. `len` receives the whole value's length, or SQL_NULL_DATA.
    ErrorNumber GetDescriptorValue(short cType, void* target, const Descriptor& descriptor, long capacity,
                                   long& len);

private:
    int CheckHeader(std::uint32_t statementId, std::uint32_t messageId, ReplyHeader& header,
                    const timeval* timeout);
    int ReceiveBody(std::size_t length, const timeval* timeout);
    void KeepUnreadRows();
    void Rewind();

    Link& link_;
    ByteBuffer receivedBody;
    std::size_t savedRowPosition = 0;
};

}  // namespace Vantorell
