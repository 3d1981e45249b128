// The operations of DBList that find and read items.
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "codec/DBList.h"
#include "codec/TextScan.h"
#include "runtime/Messages.h"

namespace Vantorell {
namespace {

bool Refuse(Error& error, std::string message) {
    error = {kWrongListType, std::move(message)};
    return false;
}

bool RefuseType(Error& error, ItemType type, const char* reason = "Incorrect list format, unknown type : ") {
    return Refuse(error, reason + std::to_string(type));
}

bool CheckEncoding(const ListItem& item, Error& error) {
    if (IsMalformedNumber(item)) return Refuse(error, "Incorrect list format, invalid number length");
    return !HasWrongSign(item) || Refuse(error, kWrongSignText);
}

bool CheckItem(const LiItem& cursor, Error& error) {
    if (cursor.isPastEnd) return Refuse(error, "Incorrect list format, item past the end of the list");
    return CheckEncoding(cursor.Item(), error);
}

// Passes the items that a number is read from: nulls, numbers and 8-bit text.
bool CheckNumberItem(const LiItem& cursor, Error& error) {
    error.Clear();
    if (!CheckItem(cursor, error)) return false;
    if (cursor.isNull || cursor.itemType == ITEM_STRING8 || IsNumberType(cursor.itemType)) return true;
    if (cursor.itemType == ITEM_UNICODE)
        return Refuse(error, "Invalid list type; item = ITEM_UNICODE. 22008");
    return RefuseType(error, cursor.itemType);
}

long long LongOf(const ListItem& number) {
    return IsIntegerType(number.type) ? IntegerOf(number) : WholeOf(number).Saturated<long long>();
}

// Leaves room for a terminator.
bool CopyOut(std::string_view data, std::uint8_t* to, int& length, Error& error) {
    if (std::ssize(data) >= length) {
        length = static_cast<int>(std::min<std::size_t>(data.size() + 1, std::numeric_limits<int>::max()));
        error = {kInsufficientBuffer, "Insufficient buffer for return"};
        return false;
    }
    if (data.size() == 1 && data[0] == '\0') data = {};
    std::copy(data.begin(), data.end(), to);
    length = static_cast<int>(data.size());
    return true;
}

using NumberText = std::array<char, sizeof "-1.234567890123456E-308">;

// A decimal loses its fraction; an IEEE value reads as with "%.16G".
std::string_view RenderNumber(const ListItem& number, NumberText& text) {
    if (!IsIeeeType(number.type)) return {text.data(), WriteInteger(text.data(), LongOf(number))};
    constexpr int kPrecision = 16;
    char* const end =
        std::to_chars(text.begin(), text.end(), IeeeOf(number), std::chars_format::general, kPrecision).ptr;
    std::transform(text.data(), end, text.data(), UpperAscii<char>);
    return {text.data(), end};
}

DBparam HolderOf(const ListItem& item) {
    if (IsIntegerType(item.type)) return DBparam(IntegerOf(item));
    if (IsDecimalType(item.type)) return {MantissaOf(item), ExponentOf(item)};
    if (IsIeeeType(item.type)) return DBparam(IeeeOf(item));
    return {item.type == ITEM_UNICODE ? DBparam::Kind::Unicode : DBparam::Kind::Binary, item.View(), true};
}

bool DecodeItemAt(Bytes list, std::ptrdiff_t offset, ListItem& item) {
    return offset >= 0 && offset < std::ssize(list) &&
           DecodeItem(&list[offset], list.data() + list.size(), item);
}

}  // namespace

std::ptrdiff_t DBList::GetListElement(std::ptrdiff_t offset, LiItem& cursor) {
    if (offset == kNoOffset) return cursor.nextOffset = 0;

    const Bytes list(cursor.buffer, static_cast<std::size_t>(cursor.bufferLength));
    ListItem item;
    cursor.isPastEnd = !DecodeItemAt(list, offset, item);
    cursor.dataOffset = cursor.isPastEnd ? cursor.bufferLength : item.data - cursor.buffer;
    cursor.dataLength = static_cast<std::ptrdiff_t>(item.length);
    cursor.itemType = item.type;
    cursor.isNull =
        !cursor.isPastEnd && item.length == 0 && (item.type == ITEM_UNDEFINED || item.type == ITEM_STRING8);
    return cursor.nextOffset = cursor.dataOffset + cursor.dataLength;
}

std::ptrdiff_t DBList::Next(Bytes list, std::ptrdiff_t offset) {
    ListItem item;
    if (!DecodeItemAt(list, offset, item)) return kNoOffset;
    // Only a long form with a count of 0 ends before the place of its type byte.
    const std::ptrdiff_t next = item.End() - list.data();
    const bool countsNothing = list[offset] == 0 && next - offset == kLongHeaderSize - 1 && item.length == 0;
    return countsNothing ? kNoOffset : next;
}

bool DBList::GetBytes(std::uint8_t* to, int& length, const LiItem& cursor, Error& error) {
    if (!CheckItem(cursor, error)) return false;
    if (!cursor.isNull) return CopyOut(cursor.Item().Text(), to, length, error);
    length = 0;
    return true;
}

bool DBList::Get(std::uint8_t* to, int& length, const LiItem& cursor, bool& isUnicode, Error& error) {
    isUnicode = cursor.itemType == ITEM_UNICODE;
    if (!CheckItem(cursor, error)) return false;
    if (cursor.isNull) {
        if (length > 0) to[0] = '\0';
        length = 0;
        return true;
    }
    const ListItem item = cursor.Item();
    if (!item.IsText() && !IsNumberType(item.type)) return RefuseType(error, item.type);
    NumberText number;
    if (!CopyOut(item.IsText() ? item.Text() : RenderNumber(item, number), to, length, error)) return false;
    to[length] = '\0';
    return true;
}

bool DBList::Get(int& value, const LiItem& cursor, Error& error) {
    long long wide = 0;
    if (!Get(wide, cursor, error)) return false;
    value = static_cast<int>(wide);
    return true;
}

bool DBList::Get(long long& value, const LiItem& cursor, Error& error) {
    if (!CheckNumberItem(cursor, error)) return false;
    if (IsNumberType(cursor.itemType)) {
        value = LongOf(cursor.Item());
        return true;
    }
    // The text of an unsigned 64-bit number keeps all its bits.
    const WholeNumber number = ParseInteger(cursor.Item().Text());
    value = number.Fits<unsigned long long>() ? static_cast<long long>(number.magnitude)
                                              : number.Saturated<long long>();
    return true;
}

bool DBList::Get(double& value, const LiItem& cursor, Error& error) {
    if (!CheckNumberItem(cursor, error)) return false;
    const ListItem item = cursor.Item();
    value = IsNumberType(item.type) ? DoubleOf(item) : ParseDouble(item.Text());
    return true;
}

bool DBList::Get(long long& mantissa, int& exponent, const LiItem& cursor, Error& error) {
    if (!CheckItem(cursor, error)) return false;
    if (!cursor.isNull) return GetFloat(mantissa, exponent, cursor.Item(), error);
    mantissa = 0;
    exponent = 0;
    return true;
}

bool DBList::Get(std::unique_ptr<DBparam>& holder, const LiItem& cursor, Error& error) {
    holder.reset();
    if (!CheckItem(cursor, error)) return false;
    const ListItem item = cursor.Item();
    if (!cursor.isNull && !item.IsText() && !IsNumberType(item.type)) return RefuseType(error, item.type);
    holder = std::make_unique<DBparam>(cursor.isNull ? DBparam() : HolderOf(item));
    return true;
}

bool DBList::GetFloat(long long& mantissa, int& exponent, const ListItem& item, Error& error) {
    if (!IsDecimalType(item.type)) return RefuseType(error, item.type, "Can not get float from type : ");
    if (!CheckEncoding(item, error)) return false;
    mantissa = MantissaOf(item);
    exponent = ExponentOf(item);
    return true;
}

bool DBList::GetDouble(double& value, const ListItem& item, Error& error) {
    if (item.IsText()) return RefuseType(error, item.type, "Can not get double from type : ");
    if (!CheckEncoding(item, error)) return false;
    value = IsNumberType(item.type) ? DoubleOf(item) : 0;
    return true;
}

bool DBList::GetLong(long long& value, const ListItem& item, Error& error) {
    if (item.IsText()) return Refuse(error, "Can not get Long from str type ");
    if (!CheckEncoding(item, error)) return false;
    if (IsNumberType(item.type)) value = LongOf(item);
    return true;
}

bool DBList::GetTimestampFraction(std::string_view text, tagTIMESTAMP_STRUCT& timestamp) {
    constexpr std::size_t kNanosecondDigits = 9;
    timestamp.fraction = 0;
    if (text.empty()) return true;

    const std::string_view digits = text.substr(1);
    if (text[0] != '.' || !HasOnlyDigits(digits)) return false;
    for (std::size_t i = 0; i < kNanosecondDigits; ++i)
        timestamp.fraction = timestamp.fraction * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return true;
}

}  // namespace Vantorell
