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

// The columns of a catalog result, counted from 1, that give a row's SQL type and the name of that type.
struct TypeColumns {
    std::size_t dataType = 0;
    std::size_t typeName = 0;
};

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
    // Stands on the first unread row's first item, which becomes item 1.
    void ResetRow() {
        SetItem(UnreadRows().data());
        itemIndex = 1;
    }

    // Makes each unread row of a catalog result, of `rowItems` items, say SQL_WVARCHAR where its type is
    // SQL_VARCHAR by the name VARCHAR. Nothing else changes, and the body keeps its length.
    void SetUnicodeColumnType(std::size_t rowItems, TypeColumns columns);
    // Puts the unread rows of a catalog result in the order of the SQL types that they give, keeping the
    // order of rows of one type. A row that goes on in the next block stays last; a row whose type cannot be
    // read leaves all as they are. The body keeps its length.
    void SortRowsByType(std::size_t rowItems, TypeColumns columns);

    // ---- Value delivery (ServerMessageValues.cpp).

    // How a value that is not null is converted into one C type. A fetch chooses it once for each column.
    using Delivery = ErrorNumber (ServerMessage::*)(void* target, const Descriptor& descriptor, long capacity,
                                                    long& len);
    static Delivery DeliveryFor(short cType);

    // Converts the current item into `target`, which need not be aligned and holds `capacity` bytes when the
    // C type is of variable length. `len` receives the whole value's length, or SQL_NULL_DATA.
    ErrorNumber GetDescriptorValue(short cType, void* target, const Descriptor& descriptor, long capacity,
                                   long& len);
    // As above, with the delivery for `cType`.
    ErrorNumber GetDescriptorValue(Delivery delivery, short cType, void* target, const Descriptor& descriptor,
                                   long capacity, long& len) {
        if (Item().IsNull()) return DeliverNull(cType, target, capacity, len);
        return (this->*delivery)(target, descriptor, capacity, len);
    }

private:
    template <class Use>
    static auto WithDelivery(short cType, Use use);
    ErrorNumber DeliverNull(short cType, void* target, long capacity, long& len);
    ErrorNumber DeliverText(void* target, const Descriptor& descriptor, long capacity, long& len);
    ErrorNumber DeliverWideText(void* target, const Descriptor& descriptor, long capacity, long& len);
    ErrorNumber DeliverBinary(void* target, const Descriptor& descriptor, long capacity, long& len);
    ErrorNumber DeliverBit(void* target, const Descriptor& descriptor, long capacity, long& len);
    template <class T>
    ErrorNumber DeliverNumber(void* target, const Descriptor& descriptor, long capacity, long& len);
    ErrorNumber DeliverDate(void* target, const Descriptor& descriptor, long capacity, long& len);
    ErrorNumber DeliverTime(void* target, const Descriptor& descriptor, long capacity, long& len);
    ErrorNumber DeliverTimestamp(void* target, const Descriptor& descriptor, long capacity, long& len);
    ErrorNumber Refuse(void* target, const Descriptor& descriptor, long capacity, long& len);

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
