#include "wire/ServerMessage.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/ItemNumber.h"

namespace Vantorell {
namespace {

constexpr std::size_t kInitialCapacity = 2048;
constexpr std::size_t kLargestBufferKept = 64 << 10;

// The most that is allocated on the word of a header alone.
constexpr std::size_t kTrustedLength = 64 << 10;

// A status above this one, taken as unsigned, reports that the link is broken.
constexpr std::uint16_t kHighestStatus = 10000;

// A catalog row gives SQL_VARCHAR by the name VARCHAR, as an integer or as text.
constexpr std::string_view kVarcharName = "VARCHAR";
constexpr std::string_view kVarcharCode = "12";
constexpr std::string_view kWideVarcharCode = "-9";

// Whether a text item, 8-bit or UTF-16, holds `ascii`.
bool Holds(const ListItem& item, std::string_view ascii) {
    if (item.type == ITEM_STRING8) return item.Text() == ascii;
    if (item.type != ITEM_UNICODE || item.length != sizeof(char16_t) * ascii.size()) return false;
    for (std::size_t i = 0; i < ascii.size(); ++i)
        if (Load<char16_t>(item.data + sizeof(char16_t) * i) != static_cast<unsigned char>(ascii[i]))
            return false;
    return true;
}

// Makes an item that gives SQL_VARCHAR give SQL_WVARCHAR, in the same form and length, so that the body keeps
// its shape. `data` is where the item's data lies in the body.
void WidenVarcharCode(const ListItem& item, std::uint8_t* data) {
    if (item.type == ITEM_INT_POS && !IsMalformedNumber(item) && IntegerOf(item) == SQL_VARCHAR) {
        data[-1] = ITEM_INT_NEG;
        const auto code = static_cast<std::uint64_t>(std::int64_t{SQL_WVARCHAR});
        for (std::size_t i = 0; i < item.length; ++i)
            data[i] = static_cast<std::uint8_t>(code >> CHAR_BIT * i);
    } else if (Holds(item, kVarcharCode)) {
        const std::size_t width = item.length / kWideVarcharCode.size();
        for (std::size_t i = 0; i < kWideVarcharCode.size(); ++i)
            data[width * i] = static_cast<std::uint8_t>(kWideVarcharCode[i]);  // UTF-16 keeps its zeros
    }
}

// The SQL type that a catalog row gives, as an integer or as text.
std::optional<long long> TypeCodeOf(const ListItem& item) {
    if (IsIntegerType(item.type))
        return IsMalformedNumber(item) || HasWrongSign(item) ? std::nullopt
                                                             : std::optional(IntegerBitsOf(item));
    const std::size_t width = item.type == ITEM_UNICODE ? sizeof(char16_t) : 1;
    if (!item.IsText() || item.length % width != 0) return std::nullopt;
    std::string digits;
    for (std::size_t at = 0; at < item.length; at += width) {
        const char16_t c = width == 1 ? item.data[at] : Load<char16_t>(item.data + at);
        if (c > 0x7F) return std::nullopt;
        digits += static_cast<char>(c);
    }
    long long code = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, code);
    return error == std::errc{} && stop == end ? std::optional(code) : std::nullopt;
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

void ServerMessage::SetUnicodeColumnType(std::size_t rowItems, TypeColumns columns) {
    const bool inRow = std::min(columns.dataType, columns.typeName) >= 1 &&
                       std::max(columns.dataType, columns.typeName) <= rowItems;
    if (!inRow) return;
    const Bytes rows = UnreadRows();
    const std::uint8_t* at = rows.data();
    const std::uint8_t* const end = rows.data() + rows.size();
    while (at != end) {
        ListItem dataType;
        ListItem typeName;
        for (std::size_t column = 1; column <= rowItems; ++column) {
            ListItem item;
            // A row that goes on in the next block is rewritten with it.
            if (at == end || !DecodeItem(at, end, item)) return;
            if (column == columns.dataType) dataType = item;
            if (column == columns.typeName) typeName = item;
            at = item.End();
        }
        if (Holds(typeName, kVarcharName))
            WidenVarcharCode(dataType, receivedBody.data() + (dataType.data - receivedBody.data()));
    }
}

void ServerMessage::SortRowsByType(std::size_t rowItems, TypeColumns columns) {
    if (columns.dataType < 1 || columns.dataType > rowItems) return;
    struct Row {
        Bytes bytes;
        long long type;
    };
    std::vector<Row> rows;
    const Bytes unread = UnreadRows();
    const std::uint8_t* const end = unread.data() + unread.size();
    for (const std::uint8_t* at = unread.data(); at != end;) {
        const std::uint8_t* const start = at;
        std::optional<long long> type;
        std::size_t column = 0;
        for (ListItem item; column < rowItems && at != end && DecodeItem(at, end, item); at = item.End())
            if (++column == columns.dataType) type = TypeCodeOf(item);
        if (column < rowItems) break;  // the row goes on in the next block
        if (!type) return;
        rows.push_back({{start, at}, *type});
    }
    std::ranges::stable_sort(rows, {}, &Row::type);
    std::vector<std::uint8_t> sorted;
    for (const Row& row : rows) sorted.insert(sorted.end(), row.bytes.begin(), row.bytes.end());
    std::ranges::copy(sorted, receivedBody.data() + (unread.data() - receivedBody.data()));
}

}  // namespace Vantorell
