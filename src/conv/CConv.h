// The current item of a received list, converted to the C types of ODBC.
//
// Every conversion gives `len` the length in bytes of the whole converted value, without a terminator, and
// returns kOk, kTruncated when it delivered less than the value, or an error. None of them allocates.
// After an error `len` may have been left as it was.
#pragma once

#include <array>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>

#include "codec/ZConstList.h"
#include "conv/Descriptor.h"
#include "conv/ServerTraits.h"
#include "conv/TextTarget.h"
#include "runtime/Messages.h"

namespace Vantorell {

// Whether a conversion with this result produced a value.
constexpr bool IsDelivered(ErrorNumber result) {
    return result == kOk || result == kTruncated;
}

class CConv : public ZConstList {
public:
    explicit CConv(const ServerTraits& server) : server_(server) {}

    // ---- Text and bytes (CConvText.cpp).

    // Reads a text item and steps past it; any other item leaves `out` as it is. 8-bit text is read as the
    // server's rows are (ServerTraits::codePageTable), so that a name and its value never differ.
    void GetMetaData(std::wstring& out);
    // The item's bytes, whatever its type.
    void GetString(std::string& out) const;

    // The item as text: in the process locale for a narrow target. kNotConvertible with a length tells that
    // the target has room, but not for all the bytes of the first character.
    ErrorNumber GetChar(TextTarget& target, long& len, const Descriptor& descriptor) const;
    // The item's bytes as they are.
    ErrorNumber GetBinary(void* target, long& len, long capacity, short sqlType) const;

    // ---- Numbers (CConvNumbers.cpp), from number items and number text. kTruncated is a lost fraction.

    // Reads the low 16 bits of an integer and steps past it.
    void GetMetaData(short& out);

    template <std::signed_integral T>
    ErrorNumber toGenInt(T& out, long& len) const {
        return ToSizedInteger(out, len, std::numeric_limits<T>::max());
    }
    template <std::unsigned_integral T>
    ErrorNumber toGenUInt(T& out, long& len, T limit = std::numeric_limits<T>::max()) const {
        return ToSizedInteger(out, len, limit);
    }

    // For float and double.
    template <class T>
    ErrorNumber toFloat(T& out, long& len) const;

    using ZConstList::GetNumStruct;
    ErrorNumber GetNumStruct(VNT_NUM_STRUCT& number, long& len) const;
    ErrorNumber GetNumStruct(SQL_NUMERIC_STRUCT& number, long& len) const;

    // ---- Dates and times (CConvDates.cpp). The SQL type tells whether the item is text or a server form.

    ErrorNumber GetDate(int sqlType, DATE_STRUCT& date, long& len) const;
    ErrorNumber GetTime(int sqlType, TIME_STRUCT& time, long& len) const;
    ErrorNumber GetTimestamp(int sqlType, TIMESTAMP_STRUCT& timestamp, long& len) const;
    // Whether the item is 8-bit text that begins as a date does.
    bool HoldsDateText() const;

protected:
    const ServerTraits& server_;

private:
    // CConvText.cpp
    bool IsEmptyText() const;
    ErrorNumber GetText(TextTarget& target, long& len) const;
    ErrorNumber GetHexadecimal(TextTarget& target, long& len) const;

    // CConvNumberText.cpp. They deliver text that is no number as the text it is.
    ErrorNumber GetCharLong(TextTarget& target, long& len, const Descriptor& descriptor) const;
    ErrorNumber GetCharDouble(TextTarget& target, long& len, short sqlType) const;
    ErrorNumber GetCharNumeric(TextTarget& target, long& len, const Descriptor& descriptor) const;

    // CConvNumbers.cpp
    using NumberScratch = std::array<char, 1024>;
    // The text of an item, for a parser: without leading white space and a final NUL. Empty for an item that
    // is not text, and for UTF-16 text that is too long or not ASCII.
    std::string_view PlainText(NumberScratch& numberScratch) const;
    // The same, with '.' in place of the locale's own decimal point.
    std::string_view TextWithPoint(NumberScratch& numberScratch) const;

    template <class T>
    ErrorNumber ToSizedInteger(T& out, long& len, long long highest) const {
        long long value = 0;
        const ErrorNumber result = ToInteger(value, std::numeric_limits<T>::min(), highest);
        out = static_cast<T>(value);
        if (result != kInvalidValue) len = sizeof out;
        return result;
    }
    // Inline, because an integer item is the common case and its bounds are mostly constants.
    ErrorNumber ToInteger(long long& out, long long lowest, long long highest) const {
        const ListItem& item = Item();
        if (!IsIntegerType(item.type) || item.length > kMaxIntegerData) [[unlikely]]
            return OtherToInteger(out, lowest, highest);
        out = IntegerOf(item);
        return HasWrapped(item, out) || out < lowest || out > highest ? kOutOfRange : kOk;
    }
    ErrorNumber OtherToInteger(long long& out, long long lowest, long long highest) const;
    template <class T>
    ErrorNumber OtherToFloat(T& out, long& len) const;

    // CConvDates.cpp
    ErrorNumber GetCharTemporal(TextTarget& target, long& len, short sqlType) const;
};

}  // namespace Vantorell
