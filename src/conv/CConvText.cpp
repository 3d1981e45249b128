// Items as text and as bytes: which conversion a column's value takes, and those of text and binary data.
#include <algorithm>
#include <climits>

#include "conv/CConv.h"
#include "runtime/Ascii.h"
#include "runtime/Convchar.h"
#include "runtime/Transcode.h"

namespace Vantorell {
namespace {

// Every word is ORed into one and the high bits are tested once at the end. The last eight bytes
// are loaded first; the loop then steps up from the start and may overlap them, so nothing past
// the end is read. For 13 bytes it reads the words at 5 and at 0.
bool IsAscii(Bytes bytes) {
    using Word = std::uint64_t;
    constexpr Word kHighBits = 0x8080808080808080;
    const std::size_t size = bytes.size();
    // Text shorter than a word has to leave here: the subtraction below would wrap around and load
    // from outside the data.
    if (size < sizeof(Word)) return (LoadLowBytes(bytes.data(), size) & kHighBits) == 0;
    Word bits = Load<Word>(bytes.data() + size - sizeof(Word));
    for (std::size_t at = 0; at + sizeof(Word) < size; at += sizeof(Word))
        bits |= Load<Word>(bytes.data() + at);
    return (bits & kHighBits) == 0;
}

bool IsSingleNul(const ListItem& item) {
    return item.length == 1 && item.data[0] == 0;
}

// An integer or a double of value zero has no data; as binary data it reads as a zero, not as nothing.
constexpr std::string_view kEmptyAsBinary = "0";
constexpr std::string_view kEmptyAsHexadecimal = "00";

// Stores the characters that fit, and measures the others.
template <class From, class To>
ErrorNumber Convert(encoding::Source<From> source, To form, TextTarget& target, long& len) {
    const encoding::Progress done =
        Transcode(source, encoding::Target<To>{form, target.Buffer(), target.Room()});
    // The second pass has no buffer and starts where the first one stopped, so it only counts what
    // did not fit. It is needed only when the first pass ran out of room.
    const std::size_t rest =
        done.full ? Transcode(source.After(done.read), encoding::Target<To>{form}).written : 0;
    target.Converted(done.written, done.written + rest);
    const ErrorNumber result = target.Finish(len);
    // A truncation that stored nothing although there was room means that not even the first
    // character fitted, and becomes kNotConvertible. With no room at all it stays kTruncated, and
    // the length is still measured.
    return result == kTruncated && done.written == 0 && target.Room() != 0 ? kNotConvertible : result;
}

template <class From>
[[gnu::noinline]] ErrorNumber Convert(From form, const ListItem& item, TextTarget& target, long& len) {
    // The item's length is in bytes and the source's in units, so for UTF-16 ten bytes become five
    // units.
    const encoding::Source<From> source{form, item.data, item.length / sizeof(typename From::Unit)};
    return target.IsWide() ? Convert(source, encoding::Wide(), target, len)
                           : Convert(source, encoding::Locale(), target, len);
}

// Whether each byte of this 8-bit text is, as it stands, the character that the target is to hold.
bool NeedsNoConversion(const ListItem& item, int table, const TextTarget& target) {
    // Latin-1 bytes have the same values as their Unicode characters, which suits a wide target.
    // Text without a code page is already in the locale's encoding, which suits a narrow one.
    if (table == (target.IsWide() ? kLatin1Table : kNoCodePage)) return true;
    // The flag is tested first, so the bytes are scanned only when it is set.
    return m_bLow127Char && IsAscii(item.View());
}

}  // namespace

void CConv::GetMetaData(std::wstring& out) {
    const ListItem& item = Item();
    // Clamped before the cast, since a larger size would not survive the change to int.
    const int length = static_cast<int>(std::min<std::size_t>(item.length, INT_MAX));
    const int table = server_.codePageTable;
    // An item of some other type leaves `out` as it was, but is still passed over by Next() below.
    if (item.type == ITEM_UNICODE)
        ServerUniToWString(item.data, length, out);
    else if (item.type == ITEM_STRING8 && table == kNoCodePage)
        MBToWString(item.Text().data(), length, out);
    else if (item.type == ITEM_STRING8)
        CharToWString(item.data, length, out, table);
    Next();
}

void CConv::GetString(std::string& out) const {
    out = Item().Text();
}

// Exactly one character counts as empty text. An item of length 0 does not, and goes on to the
// ordinary conversions.
bool CConv::IsEmptyText() const {
    const ListItem& item = Item();
    if (item.length != 1) return false;
    if (item.type == ITEM_UNICODE) return IsSingleNul(item);
    // With blankMeansEmpty set, a lone blank is the empty text and a lone NUL is not; otherwise it
    // is the other way round.
    return item.type == ITEM_STRING8 && item.Text().front() == (server_.blankMeansEmpty ? ' ' : '\0');
}

// The column's type decides first and the item's type only after that. Temporal and binary columns
// branch off before the test for empty text because they treat such items in their own way.
ErrorNumber CConv::GetChar(TextTarget& target, long& len, const Descriptor& descriptor) const {
    const short sqlType = descriptor.SqlType();
    if (IsServerTemporalType(sqlType)) return GetCharTemporal(target, len, sqlType);
    if (IsBinaryType(sqlType)) return GetHexadecimal(target, len);
    if (IsEmptyText()) return target.Finish(len);

    const ListItem& item = Item();
    // From here on the item is text or a number, which is why the last return can take whatever is
    // neither integer nor decimal as a double.
    if (!item.IsText() && !IsNumberType(item.type)) return kNotConvertible;
    switch (sqlType) {
        case SQL_DOUBLE: return GetCharDouble(target, len, sqlType);
        case SQL_NUMERIC:
        case SQL_DECIMAL: return GetCharNumeric(target, len, descriptor);
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return item.IsText() && target.IsWide() ? GetText(target, len)
                                                    : GetCharLong(target, len, descriptor);
        default: break;
    }
    if (item.IsText()) return GetText(target, len);
    if (IsIntegerType(item.type)) return GetCharLong(target, len, descriptor);
    return IsDecimalType(item.type) ? GetCharNumeric(target, len, descriptor)
                                    : GetCharDouble(target, len, sqlType);
}

ErrorNumber CConv::GetText(TextTarget& target, long& len) const {
    const ListItem& item = Item();
    const int table = server_.codePageTable;
    if (item.type == ITEM_UNICODE) {
        // UTF-16 units take two bytes. An odd length is refused here, as the division in Convert
        // would silently drop the last byte.
        if (item.length % sizeof(char16_t) != 0) return kInvalidValue;
        return Convert(encoding::Utf16(), item, target, len);
    }
    if (NeedsNoConversion(item, table, target)) [[likely]]
        return target.Deliver(item.Text(), len);
    return table == kNoCodePage ? Convert(encoding::Locale(), item, target, len)
                                : Convert(encoding::CodePage(table), item, target, len);
}

ErrorNumber CConv::GetHexadecimal(TextTarget& target, long& len) const {
    const ListItem& item = Item();
    // A lone NUL byte gives empty text, while an item without data gives two digits, so both cases
    // are settled around the loop.
    if (IsSingleNul(item)) return target.Finish(len);
    if (item.length == 0) target.AppendWhole(kEmptyAsHexadecimal);
    for (const std::uint8_t byte : item.View()) {
        const auto digits = HexadecimalDigits(byte);
        target.AppendWhole({digits.data(), digits.size()});
    }
    return target.Finish(len);
}

ErrorNumber CConv::GetBinary(void* target, long& len, long capacity, short sqlType) const {
    const ListItem& item = Item();
    Bytes bytes = item.length == 0 ? AsBytes(kEmptyAsBinary) : item.View();
    // Declared out here because `bytes` may point to it until the copy at the end.
    double value = 0;
    if (sqlType == SQL_FLOAT || sqlType == SQL_REAL || sqlType == SQL_DOUBLE) {
        if (const ErrorNumber result = toFloat(value, len); result != kOk) return result;
        bytes = {reinterpret_cast<const std::uint8_t*>(&value), sizeof value};
    } else if (IsSingleNul(item)) {
        return TextTarget::Narrow(target, capacity).Finish(len);
    }

    // `len` gets the full size even when less is copied. Ten bytes into a capacity of four copy
    // four, set `len` to 10 and return kTruncated.
    len = static_cast<long>(bytes.size());
    // Without the test, a negative capacity would turn into a huge size in the cast.
    if (capacity > 0) std::memcpy(target, bytes.data(), static_cast<std::size_t>(std::min(len, capacity)));
    return len <= capacity ? kOk : kTruncated;
}

}  // namespace Vantorell
