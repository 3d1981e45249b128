// The bytes of the request being built, and the encoders that turn C values into its items.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "codec/ListItem.h"
#include "conv/ServerTraits.h"
#include "conv/SqlTypes.h"
#include "conv/TextEncoder.h"
#include "runtime/Build.h"
#include "runtime/Messages.h"

namespace Vantorell {

// Enough for the text of any numeric structure.
inline constexpr int kNumericTextSize = 256;

// The sign of a numeric structure.
inline constexpr SQLCHAR kNumericNegative = 0;
inline constexpr SQLCHAR kNumericPositive = 1;

// Nothing when it is beyond 63 bits.
std::optional<long long> NumericMagnitude(const SQL_NUMERIC_STRUCT& numeric);

// Writes the decimal text and a terminator, and returns the text's length. Gives -1 for a magnitude beyond
// 63 bits, and for a buffer that is smaller than 50 bytes or than the text.
int numericToString(const SQL_NUMERIC_STRUCT& numeric, char* out, int outSize);

constexpr bool IsWide(CONV_TYPE kind) {
    return kind == kWideTo8BitServer || kind == kWideToUnicodeServer;
}

// The types of ODBC, not the server's own three.
constexpr bool IsOdbcTemporalType(short sqlType) {
    return (sqlType >= SQL_DATE && sqlType <= SQL_TIMESTAMP) ||
           (sqlType >= SQL_TYPE_DATE && sqlType <= SQL_TYPE_TIMESTAMP);
}

// Each encoder appends one item and returns kOk or kTruncated, or appends nothing and returns why.
class OutConv {
public:
    explicit OutConv(const ServerTraits& server) : requestBuffer(kInitialCapacity), server_(server) {}

    // ---- Numbers (OutConvNumbers.cpp).

    ErrorNumber PutParameter(long long value);
    // As an IEEE item, or as decimal text for a column of `sqlType`.
    ErrorNumber PutParameter(double value, short sqlType, bool ieee);
    ErrorNumber PutParameter(const SQL_NUMERIC_STRUCT& numeric);

    // ---- Dates and times, as text (OutConvDates.cpp).

    ErrorNumber PutParameter(const DATE_STRUCT& date, short sqlType);
    ErrorNumber PutParameter(const TIME_STRUCT& time, short sqlType);
    ErrorNumber PutParameter(const TIMESTAMP_STRUCT& timestamp, short sqlType);

    // ---- Text and bytes (OutConv.cpp).

    // `maxLength` counts the item's units; one that is not positive sets no limit.
    ErrorNumber PutParameter(Bytes data, CONV_TYPE kind, short sqlType, long maxLength);
    // An 8-bit text item of these very pieces, joined.
    ErrorNumber PutPieces(std::initializer_list<std::string_view> pieces);

    // The buffer as the readers of numbers and dates take it: wide text becomes locale text, which ends at
    // its first NUL and lasts until the next call. Nothing for wide data that is not text.
    std::optional<std::string_view> UicodeToChar(Bytes data, CONV_TYPE kind);

    ByteBuffer requestBuffer;

private:
    static constexpr std::size_t kInitialCapacity = 512;

    ErrorNumber PutWide(Bytes data, CONV_TYPE kind, short sqlType, std::size_t limit);
    ErrorNumber PutNarrow(std::string_view text, CONV_TYPE kind, short sqlType, std::size_t limit);
    ErrorNumber PutCharacters(std::string_view text, CONV_TYPE kind, short sqlType, std::size_t limit);
    ErrorNumber PutEncoded(EncodedText text, std::size_t limit);
    ErrorNumber PutEmpty();

    ErrorNumber AppendStripZeroes(std::string_view text, short sqlType);
    ErrorNumber PutScientific(std::string_view text, short sqlType);
    ErrorNumber PutPositional(std::string_view text, short sqlType);

    void appendStringDate(const DATE_STRUCT& date);
    void appendStringTime(const TIME_STRUCT& time);
    ErrorNumber PutTemporalText(std::string_view text, short sqlType);
    ErrorNumber putDate(std::string_view text);
    ErrorNumber putTime(std::string_view text);
    ErrorNumber putTimestamp(std::string_view text);

    const ServerTraits& server_;
    TextEncoder encoder_;
    TextEncoder localeText_;  // for UicodeToChar, whose result `encoder_` may have to convert further
};

inline ErrorNumber OutConv::PutParameter(long long value) {
    // Unlike the codec, a request gives -1 a data byte.
    const auto significant = static_cast<std::uint64_t>(value < 0 ? ~value | 1 : value);
    const std::size_t length = (std::bit_width(significant) + 7) / 8;

    std::uint8_t* item = requestBuffer.Room(kShortHeaderSize + sizeof value);
    Store(WriteItemHeader(item, length, value < 0 ? ITEM_INT_NEG : ITEM_INT_POS), value);
    requestBuffer.Commit(kShortHeaderSize + length);
    return kOk;
}

}  // namespace Vantorell
