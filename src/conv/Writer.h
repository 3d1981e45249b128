// Builds the rows of a fast insert, for which it is the client that brings each value into its column's form
// and checks it against the column's description.
#pragma once

#include <string_view>

#include "codec/DBList.h"
#include "codec/econv.h"
#include "conv/Descriptor.h"
#include "conv/ServerTraits.h"
#include "conv/TextEncoder.h"
#include "runtime/Messages.h"

namespace Vantorell {

class Writer {
public:
    // The items go into a buffer of the Writer's own, or after what `items` holds.
    explicit Writer(ServerTraits& server) : Writer(server, own_) {}
    Writer(ServerTraits& server, ByteBuffer& items) : server_(server), list_(items) {}

    Bytes View() const { return list_.View(); }
    void Clear() { list_.Clear(); }

    // Items prepared elsewhere.
    void Append(Bytes items) { list_.Append(items); }
    void SetEmpty() { Append(kEmptyItem); }
    void SetNull() { Append(kUndefinedItem); }

    // Each appends one item and returns kOk, or kTruncated for a value that lost a part on the way; or
    // appends nothing and returns why. With kValidationFailed, the server's lastValidationText names the
    // field and the value.

    // How the bound values of a parameter become items: read as its C type and converted for its SQL type.
    // It depends on nothing else, so it is chosen once for all the values of the parameter. `length` is
    // SQL_NTS or a length in bytes.
    using Conversion = ErrorNumber (Writer::*)(const Parameter& parameter, const void* data, int length);
    static Conversion ConversionFor(const Parameter& parameter);

    // A bound value. `lengthOrIndicator` is SQL_NULL_DATA, SQL_NTS or a length in bytes; the last two
    // arguments are for the trace. Inline, since it runs for every value of every row.
    ErrorNumber SetSQL(Conversion conversion, const void* data, int lengthOrIndicator,
                       const Parameter& parameter, int paramSet, int parameterNumber) {
        if (lengthOrIndicator == SQL_NULL_DATA) {
            SetNull();
            return kOk;
        }
        return Traced((this->*conversion)(parameter, data, lengthOrIndicator), parameter, paramSet,
                      parameterNumber);
    }
    // A literal of the SQL text.
    ErrorNumber SetSQL(const Parameter& parameter);

    // A value as it is held, unchecked. One that no item can carry leaves its reason in `error`.
    ErrorNumber SetParameter(const DBparam& value);

    Error error;

private:
    static constexpr const char* kTraceTag = "Writer";
    // Stands in a validation text for a value that has no text at hand.
    static constexpr std::string_view kNoValueText = "...";

    // ---- Items, and the choice of conversion (Writer.cpp).

    // Makes room for an item of up to `size` bytes, and returns where it goes.
    std::uint8_t* checkBufferSize(std::size_t size) { return list_.Room(size); }

    void Set(long long value) {
        std::size_t offset = 0;
        list_.Commit(DBList::Set(value, checkBufferSize(DBList::kMaxNumberItemSize), offset));
    }
    void Set(double value);
    // False for an exponent that no item can carry.
    bool Set(long long mantissa, int exponent);
    void Set(const EncodedText& text);

    // ---- Bound values (Writer.cpp), one conversion for each C type. Each reads the value and hands it on to
    // the conversion for SQL types below.
    template <class CValue, class Value = CValue>
    ErrorNumber SetBoundValue(const Parameter& parameter, const void* data, int /*length*/) {
        return SetSQL(parameter, static_cast<Value>(Load<CValue>(data)));
    }
    ErrorNumber SetBoundBytes(const Parameter& parameter, const void* data, int length);
    ErrorNumber SetVariableLength(const Parameter& parameter, Bytes data);
    ErrorNumber NotConvertible(const Parameter& parameter, const void* data, int length);
    ErrorNumber NoConversion(const Parameter& parameter, const void* data, int length);

    // The commonest pairs of C and SQL type go straight to the check that the conversion for their SQL
    // type would come to.
    template <class CInteger>
    ErrorNumber SetBoundInteger(const Parameter& parameter, const void* data, int length);
    template <class CReal>
    ErrorNumber SetBoundReal(const Parameter& parameter, const void* data, int length);
    ErrorNumber SetBoundLocaleText(const Parameter& parameter, const void* data, int length);
    template <class CInteger>
    static Conversion IntegerConversion(short sqlType);

    // A value that was cut has been written, and is no failure.
    static ErrorNumber Traced(ErrorNumber result, const Parameter& parameter, int paramSet,
                              int parameterNumber) {
        if (result == kOk || result == kTruncated) return result;
        return TraceFailure(result, parameter, paramSet, parameterNumber);
    }
    [[gnu::cold]] static ErrorNumber TraceFailure(ErrorNumber result, const Parameter& parameter,
                                                  int paramSet, int parameterNumber);
    static ErrorNumber WrongType();
    static int SlotOf(const Parameter& parameter) { return static_cast<int>(parameter.itemPosition); }

    // ---- Checked items (Writer.cpp, beside the bound values that mostly come to them).
    // Each is false, with nothing written, when the column refuses the value.

    // A `sqlType` of TINYINT or SMALLINT narrows the range.
    bool SetInteger(const Parameter& parameter, long long value, short sqlType = SQL_INTEGER);
    bool SetBit(long long value);
    bool SetBigint(const Parameter& parameter, long long value);
    bool SetDouble(const Parameter& parameter, double value);
    bool SetDecimal(const Parameter& parameter, long long mantissa, int exponent);
    bool SetDay(const Parameter& parameter, long long day);
    // These two cut a text that is too long, where the column allows it. The second lets the column waive
    // the check.
    bool SetString(const Parameter& parameter, EncodedText text);
    bool SetText(const Parameter& parameter, const EncodedText& text);

    // ---- The checks (WriterValidation.cpp).

    static bool Validate(const Parameter& parameter, int value);
    static bool Validate(const Parameter& parameter, long long value);
    static bool Validate(const Parameter& parameter, double value);
    static bool Validate(const Parameter& parameter, long long mantissa, int exponent);
    static bool Validate(const Parameter& parameter, const TIMESTAMP_STRUCT& value);
    static bool ValidateString(const Parameter& parameter, EncodedText& text);

    // Each records the failure and returns kValidationFailed.
    [[gnu::cold]] ErrorNumber ValidationError(const Parameter& parameter, std::string_view value);
    [[gnu::cold]] ErrorNumber ValidationError(const Parameter& parameter, const EncodedText& value);
    [[gnu::cold]] ErrorNumber ValidationError(const Parameter& parameter, long long value);
    [[gnu::cold]] ErrorNumber ValidationError(const Parameter& parameter, double value);

    // For a conversion to end with: kOk for a value that was written, else its ValidationError.
    template <class Value>
    auto Reporter(const Parameter& parameter, Value value) {
        return [this, &parameter, value](bool written) {
            return written ? kOk : ValidationError(parameter, value);
        };
    }

    // ---- Numbers (WriterNumbers.cpp).

    ErrorNumber SetSQL(const Parameter& parameter, int value);
    ErrorNumber SetSQL(const Parameter& parameter, long long value);
    ErrorNumber SetSQL(const Parameter& parameter, double value);
    ErrorNumber SetSQL(const Parameter& parameter, const SQL_NUMERIC_STRUCT& numeric);
    ErrorNumber SetNumber(const Parameter& parameter, VNT_NUM_STRUCT value);
    bool SetWholePart(const Parameter& parameter, double value);
    // Traces, and returns false.
    static bool IntegerOverflow(const Parameter& parameter);

    // ---- Dates and times (WriterDates.cpp).

    ErrorNumber SetSQL(const Parameter& parameter, TIMESTAMP_STRUCT timestamp);
    ErrorNumber SetSQL(const Parameter& parameter, const DATE_STRUCT& date);
    ErrorNumber SetSQL(const Parameter& parameter, const TIME_STRUCT& time);
    ErrorNumber SetPosixOrDay(const Parameter& parameter, long long value);
    ErrorNumber SetTimestampFromText(const Parameter& parameter, std::string_view text);
    ErrorNumber SetDayFromText(const Parameter& parameter, std::string_view text);
    ErrorNumber SetTimeFromText(const Parameter& parameter, std::string_view text);
    bool SetTimeOfDay(const Parameter& parameter, const TIMESTAMP_STRUCT& timestamp);
    bool SetTimestampText(const Parameter& parameter, const TIMESTAMP_STRUCT& value, bool utf16 = false);
    static bool IsTimeOfDay(double seconds);
    // Traces, and returns why there is no conversion.
    static ErrorNumber WrongTemporalType(short sqlType);
    // Traces, and returns kInvalidDatetime.
    static ErrorNumber InvalidDatetime();

    // ---- Text (WriterText.cpp).

    ErrorNumber SetSQL(const Parameter& parameter, const EncodedText& source);
    // A number, date or time, written as text.
    ErrorNumber SetFromText(const Parameter& parameter, std::string_view text);
    ErrorNumber SetWideText(const Parameter& parameter, Bytes wide);
    EncodedText LocaleToServer(std::string_view text);
    EncodedText ForLongColumn(const EncodedText& source);
    ErrorNumber SetNumberFromText(const Parameter& parameter, std::string_view text);

    ServerTraits& server_;
    ByteBuffer own_;
    ByteBuffer& list_;
    TextEncoder encoder_;
};

}  // namespace Vantorell
