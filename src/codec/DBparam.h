// A value of any type that a list item can have, or a timestamp.
#pragma once

#include <sqltypes.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codec/ByteBuffer.h"

namespace Vantorell {

class DBparam {
public:
    enum class Kind { Null, Int, Int64, Double, Text, Unicode, Binary, Decimal, Timestamp };

    DBparam() = default;
    explicit DBparam(int value);
    explicit DBparam(long long value);  // an Int when it fits one
    explicit DBparam(double value);
    DBparam(long long mantissa, int exponent);
    explicit DBparam(const tagTIMESTAMP_STRUCT& timestamp);

    // Without `copy` the holder refers to the caller's bytes, which must outlive it. A copy is terminated.
    DBparam(std::string_view text, bool copy);
    DBparam(std::u16string_view text, bool copy);
    DBparam(Bytes bytes, bool copy);
    DBparam(Kind kindOfBytes, Bytes bytes, bool copy);
    explicit DBparam(std::wstring_view text);  // a UTF-16 copy

    bool ownsData() const { return copy_ != nullptr; }

    // For Text, Unicode, Binary and Timestamp.
    Bytes View() const { return {data, static_cast<std::size_t>(lengthOrExponent)}; }
    // For Timestamp.
    tagTIMESTAMP_STRUCT Timestamp() const { return Load<tagTIMESTAMP_STRUCT>(data); }

    // For the trace log.
    std::string ToString() const;

    Kind kind = Kind::Null;
    int intValue = 0;
    long long int64Value = 0;        // of an Int too; the mantissa of a Decimal
    long long lengthOrExponent = 0;  // the bytes at `data`; the exponent of a Decimal
    double doubleValue = 0;
    const std::uint8_t* data = nullptr;

private:
    std::unique_ptr<std::uint8_t[]> copy_;
};

}  // namespace Vantorell
