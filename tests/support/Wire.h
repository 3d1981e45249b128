// List coding and framing for tests and the stand-in servers. It shares nothing with the driver's own codec,
// so that each checks the other. Bytes are std::string, and lists are joined with +.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/Text.h"

namespace support {

// Bytes

// Hex("03 04 01"); blanks are optional.
inline std::string Hex(std::string_view digits) {
    std::string bytes, pair;
    for (const char digit : digits) {
        if (digit > ' ') pair += digit;
        if (pair.size() < 2) continue;
        bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
        pair.clear();
    }
    return bytes;
}

inline std::string ToHex(std::string_view bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : bytes) {
        if (!text.empty()) text += ' ';
        text += {kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return text;
}

inline std::string LittleEndian(uint64_t value, size_t width) {
    std::string bytes(width, '\0');
    for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<char>(value >> 8 * i);
    return bytes;
}

// The bytes of a value as it lies in memory.
template <class T>
std::string BytesOf(const T& value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

inline uint64_t FromLittleEndian(std::string_view bytes) {
    uint64_t value = 0;
    for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The credential transform, which is its own inverse.
template <class Char>
std::basic_string<Char> Scramble(std::basic_string<Char> text) {
    for (Char& c : text)
        if (c != 0 && c != 1) c ^= 1;
    return text;
}
inline std::string Scramble(const char* text) {
    return Scramble(std::string(text));
}

// Writing lists

enum class ItemType : uint8_t {
    String8 = 1,
    Utf16 = 2,
    Positive = 4,
    Negative = 5,
    PositiveDecimal = 6,
    NegativeDecimal = 7,
    Ieee = 8,
    CompactDouble = 9,
    None = 255,  // the undefined item
};

// Bytes that go into a list as they are.
struct Raw {
    std::string bytes;
};

inline const Raw Null{"\x02\x01"};
inline const Raw Undefined{"\x01"};

// An empty string travels as one NUL, since an item without data is NULL.
inline constexpr char kNul = '\0';
inline constexpr std::string_view kEmptyValue{&kNul, 1};

inline Raw Item(ItemType type, std::string_view data) {
    const size_t size = data.size();
    std::string item = size <= 253     ? LittleEndian(size + 2, 1)
                       : size <= 65534 ? LittleEndian((size + 1) << 8, 3)
                                       : LittleEndian((size + 1) << 24, 7);
    item += static_cast<char>(type);
    item += data;
    return {std::move(item)};
}

// The fewest bytes that give the value back. As in the driver's requests, -1 takes one byte.
inline std::string SignificantBytes(int64_t value) {
    const auto magnitude = static_cast<uint64_t>(value < 0 ? ~value | 1 : value);
    return LittleEndian(static_cast<uint64_t>(value), (std::bit_width(magnitude) + 7) / 8);
}

inline Raw Integer(int64_t value) {
    return Item(value < 0 ? ItemType::Negative : ItemType::Positive, SignificantBytes(value));
}

// mantissa * 10^exponent
inline Raw Decimal(int64_t mantissa, int exponent) {
    return Item(mantissa < 0 ? ItemType::NegativeDecimal : ItemType::PositiveDecimal,
                static_cast<char>(exponent) + SignificantBytes(mantissa));
}

inline Raw Double(double value) {
    return Item(ItemType::Ieee, LittleEndian(std::bit_cast<uint64_t>(value), sizeof value));
}

// 8-bit text or binary data.
inline Raw String8(std::string_view bytes) {
    return Item(ItemType::String8, bytes.empty() ? kEmptyValue : bytes);
}

inline Raw Unicode(std::u16string_view text) {
    std::string data;
    for (const char16_t unit : text) data += {static_cast<char>(unit), static_cast<char>(unit >> 8)};
    return Item(ItemType::Utf16, data);
}

// UTF-8 text as it travels to and from a Unicode server: in Latin-1 where that will do, else in UTF-16.
inline Raw Text(std::string_view utf8) {
    if (IsAscii(utf8)) return String8(utf8);
    const std::u16string units = ToUtf16(utf8);
    for (const char16_t unit : units)
        if (unit > 0xFF) return Unicode(units);
    return String8(std::string(units.begin(), units.end()));
}

template <class Value>
Raw ToItem(const Value& value) {
    if constexpr (std::same_as<Value, Raw>) {
        return value;
    } else if constexpr (std::integral<Value> || std::is_enum_v<Value>) {
        return Integer(static_cast<int64_t>(value));
    } else if constexpr (std::floating_point<Value>) {
        return Double(value);
    } else if constexpr (std::convertible_to<Value, std::u16string_view>) {
        return Unicode(value);
    } else {
        return String8(value);
    }
}

// List(1, "8-bit", u"UTF-16", 1.5, Null, Decimal(1234, -2), Raw{otherList})
template <class... Values>
std::string List(const Values&... values) {
    std::string list;
    ((list += ToItem(values).bytes), ...);
    return list;
}

// Reading lists

struct ListItem {
    ItemType type = ItemType::None;
    std::string_view data;

    bool IsString() const { return type == ItemType::String8 || type == ItemType::Utf16; }
    bool IsInteger() const { return type == ItemType::Positive || type == ItemType::Negative; }
    bool IsDecimal() const { return type == ItemType::PositiveDecimal || type == ItemType::NegativeDecimal; }
    bool IsDouble() const { return type == ItemType::Ieee || type == ItemType::CompactDouble; }
    bool IsNull() const { return type == ItemType::None || (IsString() && data.empty()); }

    // An integer's value, or a decimal's mantissa.
    int64_t AsInteger() const {
        if (!IsInteger() && !IsDecimal()) throw std::runtime_error("not an integer: " + ToHex(data));
        const std::string_view bytes = data.substr(IsDecimal() ? 1 : 0);
        const bool negative = type == ItemType::Negative || type == ItemType::NegativeDecimal;
        const uint64_t extension = negative && bytes.size() < 8 ? ~uint64_t{0} << 8 * bytes.size() : 0;
        return static_cast<int64_t>(FromLittleEndian(bytes) | extension);
    }

    int Exponent() const { return IsDecimal() ? static_cast<int8_t>(data.at(0)) : 0; }

    double AsDouble() const {
        if (!IsDouble() || data.size() > 8) throw std::runtime_error("not a double: " + ToHex(data));
        if (data.empty()) return 0;
        const uint64_t bits = FromLittleEndian(data) << 8 * (8 - data.size());
        if (type == ItemType::Ieee && data.size() <= 4)
            return std::bit_cast<float>(static_cast<uint32_t>(bits >> 32));
        return std::bit_cast<double>(bits);
    }

    std::string_view AsBytes() const { return data == kEmptyValue ? std::string_view() : data; }

    // A string's UTF-16 units; 8-bit text is taken for Latin-1.
    std::u16string AsUnits() const {
        if (!IsString()) throw std::runtime_error("not a string: " + ToHex(data));
        const std::string_view bytes = AsBytes();
        const size_t width = type == ItemType::Utf16 ? 2 : 1;
        std::u16string units;
        for (size_t at = 0; at < bytes.size(); at += width)
            units += static_cast<char16_t>(FromLittleEndian(bytes.substr(at, width)));
        return units;
    }

    // A string in UTF-8.
    std::string AsText() const {
        return type == ItemType::String8 && IsAscii(data) ? std::string(AsBytes()) : ToUtf8(AsUnits());
    }
};

// Walks a list that it does not own, and throws rather than read past its end.
class ListReader {
public:
    explicit ListReader(std::string_view list) : rest_(list) {}

    bool AtEnd() const { return rest_.empty(); }
    std::string_view Rest() const { return rest_; }

    std::string_view Take(size_t size) {
        if (size > rest_.size()) throw std::runtime_error("the list ends too early");
        const std::string_view bytes = rest_.substr(0, size);
        rest_.remove_prefix(size);
        return bytes;
    }

    ListItem Next() {
        const size_t first = FromLittleEndian(Take(1));
        if (first == 1) return {};
        size_t count = first != 0 ? first - 1 : FromLittleEndian(Take(2));
        if (count == 0) count = FromLittleEndian(Take(4));
        const auto type = static_cast<ItemType>(Take(1)[0]);
        return {type, Take(count - 1)};
    }

    int64_t NextInteger() { return Next().AsInteger(); }
    std::string NextText() { return Next().AsText(); }

    void Skip(size_t items) {
        while (items-- > 0) Next();
    }

private:
    std::string_view rest_;
};

// The parts of bodies

// The server's own SQL types: a day number, the seconds of a day, and marked microseconds since 1970.
inline constexpr int kServerDate = 1091, kServerTime = 1092, kServerTimestamp = 1093;

// The bits of the feature word, at logon and for each statement.
inline constexpr int kFastSelect = 1, kFastInsert = 2;

struct ColumnInfo {
    std::string name;
    int type = 12;  // SQL_VARCHAR
    int64_t precision = 50;
    int scale = 0;
    int nullable = 1;
    std::string label = name;
    std::string table = "t";
    std::string schema = "s";
    std::string qualifier = {};
    std::string flags = std::string(12, '\0');
    int slot = 0;  // sent unless 0: for fast select
};

// ColumnBlock({{"id", SQL_INTEGER, 10}, {"name"}})
inline std::string ColumnBlock(const std::vector<ColumnInfo>& columns) {
    std::string block = List(columns.size());
    for (const ColumnInfo& c : columns) {
        block += List(Text(c.name), c.type, c.precision, c.scale, c.nullable, Text(c.label), Text(c.table),
                      Text(c.schema), Text(c.qualifier), c.flags);
        if (c.slot != 0) block += List(c.slot);
    }
    return block;
}

struct ParameterInfo {
    int type = 12;  // SQL_VARCHAR
    int64_t precision = 50;
    int scale = 0;
    int nullable = 1;
    std::string more = {};  // a call's List(name, direction), or the slot, bounds and names of fast insert
};

// The parameter block of a reply to a call or to a statement in a dialect.
inline std::string CallParameterBlock(const std::vector<ParameterInfo>& parameters = {}) {
    std::string block = List(parameters.size());
    for (const ParameterInfo& p : parameters)
        block += List(p.type, p.precision, p.scale, p.nullable) + p.more;
    return block;
}

// The parameter block of any other reply: ParameterBlock({{SQL_INTEGER, 10}, {SQL_VARCHAR, 40}})
inline std::string ParameterBlock(const std::vector<ParameterInfo>& parameters = {}) {
    return CallParameterBlock(parameters) + List(0);
}

// SQL text, given in UTF-8, as a request carries it to a Unicode server: a count and that many chunks.
inline std::string SqlChunks(std::string_view sql) {
    constexpr size_t kChunkCharacters = 7999;
    const std::wstring text = ToWide(sql);
    std::string chunks;
    size_t count = 0;
    do {
        chunks += Text(ToUtf8(text.substr(count * kChunkCharacters, kChunkCharacters))).bytes;
    } while (++count * kChunkCharacters < text.size());
    return List(count) + chunks;
}

// What a server says of itself in the handshake and the logon.
struct LogonOptions {
    int protocolVersion = 65;
    bool unicode = true;
    bool compactDoubles = false;
    std::string locale = "Latin1";
    int features = 0;
    bool blankMeansEmpty = false;
    std::string serverInfo = "Vexa stand-in Version 2024.1.0";
    bool quotedIdentifiers = true;
    int isolationOptions = 3;
    std::string jobNumber = "4711";
};

inline std::string HandshakeReply(const LogonOptions& options = {}) {
    const bool compact = options.compactDoubles && options.protocolVersion >= 65;
    return LittleEndian(options.protocolVersion, 2) +
           LittleEndian((options.unicode ? 1 : 0) | (compact ? 2 : 0), 2) + List(options.locale);
}

inline std::string LogonReply(const LogonOptions& options = {}) {
    return List(Text(options.serverInfo), options.quotedIdentifiers, 0, options.isolationOptions,
                options.jobNumber, options.blankMeansEmpty) +
           (options.protocolVersion > 56 ? List(options.features) : "");
}

// Framing

inline constexpr size_t kHeaderSize = 14;
inline constexpr size_t kBlockSize = 32000;
inline constexpr uint32_t kMoreBlocks = 0x80000000;

namespace status {
inline constexpr int kOk = 0, kNoMoreData = 100, kServerError = 400, kBadPassword = 402, kNullStream = 403,
                     kQueryUnknown = 404, kSecurityError = 417, kLastPiece = 418, kTimedOut = 450;
}

struct Request {
    std::string code;
    uint32_t messageId = 0;
    uint32_t statementId = 0;
    std::string body;
    std::vector<size_t> blockSizes;
};

inline std::string RequestBlock(uint32_t messageId, uint32_t statementId, std::string_view code,
                                std::string_view body = {}) {
    return (LittleEndian(body.size(), 4) + LittleEndian(messageId, 4) + LittleEndian(statementId, 4))
        .append(code)
        .append(body);
}

inline std::string ReplyBlock(uint32_t messageId, uint32_t statementId, int status,
                              std::string_view body = {}) {
    return RequestBlock(messageId, statementId, LittleEndian(status, 2), body);
}

inline std::string ReplyBlock(const Request& request, int status, std::string_view body = {}) {
    return ReplyBlock(request.messageId, request.statementId, status, body);
}

// Gathers the blocks of one request through `bool receive(char* to, size_t size)`. False when the link ends
// first; throws for blocks that break the rules.
template <class Receive>
bool ReadRequest(Request& request, Receive receive) {
    request = {};
    for (bool more = true; more;) {
        char bytes[kHeaderSize];
        if (!receive(bytes, kHeaderSize)) return false;
        const std::string_view header(bytes, kHeaderSize);
        const auto word = [&](size_t at) {
            return static_cast<uint32_t>(FromLittleEndian(header.substr(at, 4)));
        };
        const uint32_t size = word(0), messageId = word(4), statementId = word(8) & ~kMoreBlocks;
        more = (word(8) & kMoreBlocks) != 0;
        if (size > kBlockSize) throw std::runtime_error("block too long: " + ToHex(header));
        if (request.blockSizes.empty())
            request = {std::string(header.substr(12)), messageId, statementId, {}, {}};
        if (header.substr(12) != request.code || messageId != request.messageId ||
            statementId != request.statementId)
            throw std::runtime_error("a stray block inside request " + request.code + ": " + ToHex(header));
        request.blockSizes.push_back(size);
        request.body.resize(request.body.size() + size);
        if (!receive(request.body.data() + request.body.size() - size, size)) return false;
    }
    return true;
}

}  // namespace support
