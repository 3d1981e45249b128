// The list codec: writes, finds and reads single items in the caller's buffer. Bad data never raises an
// exception here; it is reported through an Error.
#pragma once

#include <sqltypes.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codec/DBparam.h"
#include "codec/ItemNumber.h"
#include "codec/ListItem.h"

namespace Vantorell {

struct Error {
    int code = 0;  // a driver error number
    std::string message;

    void Clear() {
        code = 0;
        message.clear();
    }
};

// A cursor over a list that it does not own. A new one stands before the first item.
struct LiItem {
    LiItem() = default;
    explicit LiItem(Bytes list) : buffer(list.data()), bufferLength(std::ssize(list)) {}

    bool hasNext() const { return nextOffset < bufferLength; }
    ListItem Item() const { return {buffer + dataOffset, static_cast<std::size_t>(dataLength), itemType}; }

    const std::uint8_t* buffer = nullptr;
    std::ptrdiff_t bufferLength = 0;
    std::ptrdiff_t dataOffset = 0;
    std::ptrdiff_t dataLength = 0;
    std::ptrdiff_t nextOffset = 0;
    ItemType itemType = ITEM_UNDEFINED;
    bool isNull = false;     // the undefined item or the empty 8-bit string
    bool isPastEnd = false;  // the item does not lie within the list, and every reader refuses it
};

class DBList {
public:
    DBList() = delete;

    static constexpr std::ptrdiff_t kNoOffset = -1;

    // Room enough for an item of any number type.
    static constexpr std::size_t kMaxNumberItemSize = kShortHeaderSize + kMaxDecimalData;

    // --- Finding items ---

    // Puts the cursor on the item at `offset` and returns the offset of the next. kNoOffset only rewinds it.
    static std::ptrdiff_t GetListElement(std::ptrdiff_t offset, LiItem& cursor);

    // The offset after the item at `offset`; kNoOffset when that item runs past the list or has a count of 0.
    static std::ptrdiff_t Next(Bytes list, std::ptrdiff_t offset);

    // --- Writing ---
    //
    // Each Set writes one item at `offset`, leaves `offset` on the item's data and returns the offset past
    // the item. The caller provides room for the data and kLongHeaderSize bytes more.

    // Returns the offset of the data.
    static std::size_t AddListLengthAndType(std::uint8_t* buffer, std::size_t offset, std::size_t length,
                                            ItemType type) {
        return static_cast<std::size_t>(WriteItemHeader(buffer + offset, length, type) - buffer);
    }

    static std::size_t SetNull(std::uint8_t* buffer, std::size_t& offset);   // the undefined item
    static std::size_t SetEmpty(std::uint8_t* buffer, std::size_t& offset);  // the empty 8-bit string

    // An empty text is written as an 8-bit string of one NUL, which tells it from a null.
    static std::size_t Set(std::string_view text, std::uint8_t* buffer, std::size_t& offset);
    static std::size_t Set(Bytes bytes, bool unicode, std::uint8_t* buffer, std::size_t& offset);

    static std::size_t Set(int value, std::uint8_t* buffer, std::size_t& offset) {
        return Set(static_cast<long long>(value), buffer, offset);
    }
    static std::size_t Set(long long value, std::uint8_t* buffer, std::size_t& offset) {
        const std::size_t length = GetLengthForInt64(value);
        offset = AddListLengthAndType(buffer, offset, length, value < 0 ? ITEM_INT_NEG : ITEM_INT_POS);
        stuffLongLong(buffer + offset, value, length);
        return offset + length;
    }

    // The compact form is a float where that loses nothing, and leaves out the low bytes that are zero.
    static std::size_t Set(double value, std::uint8_t* buffer, std::size_t& offset, bool compact);

    // Writes nothing and returns 0 for an exponent that does not fit its byte.
    static std::size_t Set(long long mantissa, int exponent, std::uint8_t* buffer, std::size_t& offset,
                           Error& error);

    // The fewest bytes that give the value back: none for 0 and -1.
    static constexpr std::size_t GetLengthForInt64(long long value) {
        return (BITNUM64(value < 0 ? ~value : value) + CHAR_BIT - 1) / CHAR_BIT;
    }

    // Store the low `count` bytes, at most eight. Overlapping stores cover them without a loop and without
    // writing further.
    static void stuffLongLong(std::uint8_t* to, long long value, std::size_t count) {
        const auto bits = static_cast<std::uint64_t>(value);
        const auto fourAt = [&](std::size_t i) {
            Store(to + i, static_cast<std::uint32_t>(bits >> CHAR_BIT * i));
        };
        const auto byteAt = [&](std::size_t i) { to[i] = static_cast<std::uint8_t>(bits >> CHAR_BIT * i); };
        if (count >= 4) {
            fourAt(0);
            fourAt(count - 4);
        } else if (count != 0) {
            byteAt(0);
            byteAt(count / 2);
            byteAt(count - 1);
        }
    }
    static void stuffInt(std::uint8_t* to, int value, std::size_t count) { stuffLongLong(to, value, count); }

    // One unit for each byte.
    static void StringToWide(std::string_view text, char16_t* to);

    // --- Reading the item under a cursor ---
    //
    // False leaves the reason in `error`. A null reads as zero, as an empty text or as a null holder.

    // `length` is the capacity on entry, which must exceed the data's length, and then that length; when
    // the data does not fit it is the capacity needed. The text form adds a NUL, and also renders numbers.
    static bool GetBytes(std::uint8_t* to, int& length, const LiItem& cursor, Error& error);
    static bool Get(std::uint8_t* to, int& length, const LiItem& cursor, bool& isUnicode, Error& error);

    // These three also parse 8-bit text. An int keeps the low 32 bits.
    static bool Get(int& value, const LiItem& cursor, Error& error);
    static bool Get(long long& value, const LiItem& cursor, Error& error);
    static bool Get(double& value, const LiItem& cursor, Error& error);

    static bool Get(long long& mantissa, int& exponent, const LiItem& cursor, Error& error);
    static bool Get(std::unique_ptr<DBparam>& holder, const LiItem& cursor, Error& error);

    // --- Reading an item in place ---

    static bool GetFloat(long long& mantissa, int& exponent, const ListItem& item, Error& error);
    // Text is refused. For a type that is neither text nor number GetDouble gives zero and GetLong nothing.
    static bool GetDouble(double& value, const ListItem& item, Error& error);
    static bool GetLong(long long& value, const ListItem& item, Error& error);

    // Sets the nanoseconds from an empty text, or from a point and digits of which nine count.
    static bool GetTimestampFraction(std::string_view text, tagTIMESTAMP_STRUCT& timestamp);

    // --- Trace text ---

    // Such as "$lb(AB,0,null,empty)". Long lists and long items are abridged.
    static void toString(std::string& out, Bytes list);

    // Appends the items alone. Returns the list's size, or kNoOffset when the bytes are not a list.
    static std::ptrdiff_t toStringHelper(std::string& out, Bytes list);
};

}  // namespace Vantorell
