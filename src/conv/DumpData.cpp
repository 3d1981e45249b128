/*
 * Renders one application value as a short text and writes it to the trace log. dump_data settles
 * how many bytes may be read and how many characters shown, then sends character types through
 * ReadText and other types to PrintValue, which picks a format by C type. Both ways end in a fixed
 * local buffer, and no state is kept between calls.
 */
#include "conv/DumpData.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "codec/ByteBuffer.h"
#include "conv/OutConv.h"
#include "runtime/Convchar.h"
#include "runtime/Trace.h"

namespace Vantorell {
namespace {

constexpr int kLongestName = 80;      // in bytes
constexpr SQLLEN kLongestText = 50;   // in bytes
constexpr SQLLEN kNarrowColumn = 24;  // a column narrower than this shows its SQL type's width

// Holds any value's text; the longest is that of a numeric structure.
using ValueText = std::array<char, kNumericTextSize>;

// Widens a small size to what the SQL type's text can need, so that a number bound as text is not
// cut in the log: SQL_INTEGER with size 10 gives 11, enough for a minus and ten digits. A type
// without a case keeps its size, even a negative one, so the caller has to clamp the result.
SQLLEN DisplayWidth(SQLLEN size, short sqlType) {
    if (size >= kNarrowColumn) return size;
    switch (sqlType) {
        case SQL_BIT: return 1;
        case SQL_TINYINT: return 4;
        case SQL_SMALLINT: return 6;
        case SQL_INTEGER: return 11;
        case SQL_BIGINT: return 20;
        case SQL_REAL: return 13;
        case SQL_FLOAT:
        case SQL_DOUBLE: return 24;
        case SQL_NUMERIC:
        case SQL_DECIMAL: return size + 2;
        case SQL_DATE:
        case SQL_TYPE_DATE: return 10;
        case SQL_TIME:
        case SQL_TYPE_TIME:
        case kSqlHorologDate: return 8;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP: return 19;
        case kSqlHorologTime: return 14;
        case kSqlPosixTimestamp: return 26;
        default: return size;
    }
}

// Copies at most `width` characters out of `size` bytes, and stops at a terminator.
template <class Char>
std::array<Char, kLongestText + 1> ReadText(const void* data, SQLLEN size, SQLLEN width) {
    std::array<Char, kLongestText + 1> text{};
    // The division drops trailing bytes that make no whole character, and a size of zero or less
    // reads nothing. `width` must not exceed kLongestText, or the loop would overwrite the final
    // zero that terminates the text.
    const SQLLEN count = std::min(size / static_cast<SQLLEN>(sizeof(Char)), width);
    for (SQLLEN i = 0; i < count; ++i) {
        text[i] = Load<Char>(static_cast<const char*>(data) + i * sizeof(Char));
        if (text[i] == 0) break;
    }
    return text;
}

template <class... Fields>
void Print(ValueText& out, const char* format, Fields... fields) {
    // Nothing here checks fields against the format, so callers convert each to the type it names.
    // Text that is too long is cut and still terminated.
    std::snprintf(out.data(), out.size(), format, fields...);
}

void PrintTimestamp(ValueText& out, const TIMESTAMP_STRUCT& at) {
    Print(out, at.fraction == 0 ? "%04u-%02u-%02u %02u:%02u:%02u" : "%04u-%02u-%02u %02u:%02u:%02u.%06u",
          static_cast<unsigned>(at.year), unsigned{at.month}, unsigned{at.day}, unsigned{at.hour},
          unsigned{at.minute}, unsigned{at.second}, at.fraction);
}

// For the C types of fixed length.
void PrintValue(ValueText& out, const void* data, short cType) {
    switch (cType) {
        case SQL_C_SBIGINT: return Print(out, "%lld", Load<long long>(data));
        case SQL_C_ULONG: return Print(out, "%u", Load<unsigned>(data));
        case SQL_C_USHORT: return Print(out, "%u", unsigned{Load<unsigned short>(data)});
        case SQL_C_LONG:
        case SQL_C_SLONG: return Print(out, "%d", Load<int>(data));
        case SQL_C_SHORT:
        case SQL_C_SSHORT: return Print(out, "%d", int{Load<short>(data)});
        case SQL_C_BIT: return Print(out, "0x%2x", unsigned{Load<unsigned char>(data)});
        case SQL_C_FLOAT: return Print(out, "%.3f", double{Load<float>(data)});
        case SQL_C_DOUBLE: return Print(out, "%.16lG", Load<double>(data));
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE: {
            const auto date = Load<DATE_STRUCT>(data);
            return Print(out, "%04d-%02d-%02d", int{date.year}, int{date.month}, int{date.day});
        }
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: {
            const auto time = Load<TIME_STRUCT>(data);
            return Print(out, "%02u:%02u:%02u", unsigned{time.hour}, unsigned{time.minute},
                         unsigned{time.second});
        }
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: return PrintTimestamp(out, Load<TIMESTAMP_STRUCT>(data));
        case SQL_C_NUMERIC:
            // The text goes straight into `out`; after a negative result the default case
            // overwrites it with "<type 2 dump unsupported>".
            if (numericToString(Load<SQL_NUMERIC_STRUCT>(data), out.data(), kNumericTextSize) >= 0) return;
            [[fallthrough]];
        default: return Print(out, "<type %d dump unsupported>", int{cType});
    }
}

}  // namespace

void dump_data(const void* data, short cType, const wchar_t* name, SQLLEN columnSize, short sqlType,
               SQLLEN bufferLength) {
    if (!Tracing() || data == nullptr) return;

    char nameText[kLongestName + 1] = {};
    UnicodeToMultiByte(name, kUpToTerminator, nameText, kLongestName);

    // Reading and showing have separate bounds: for SQL_VARCHAR with a columnSize of 10 and a
    // bufferLength of 4, ten characters may be shown but only four bytes are read.
    const SQLLEN size = bufferLength > 0 ? bufferLength : columnSize;
    // The upper limit keeps ReadText within its array; the lower one turns a negative width into
    // no text.
    const SQLLEN width = std::clamp<SQLLEN>(
        DisplayWidth(columnSize != 0 ? columnSize : bufferLength, sqlType), 0, kLongestText);
    ValueText value{};
    if (cType == SQL_C_CHAR)
        Print(value, "%s", ReadText<char>(data, size, width).data());
    else if (cType == SQL_C_WCHAR)
        UnicodeToMultiByte(ReadText<wchar_t>(data, size, width).data(), kUpToTerminator, value.data(), width);
    else
        PrintValue(value, data, cType);
    VEXA_TRACE(kTraceRaw, "", "%s = %s", nameText, value.data());
}

}  // namespace Vantorell
