#include "codec/DBparam.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "codec/TextScan.h"
#include "runtime/Convchar.h"

namespace Vantorell {
namespace {

template <class T>
Bytes BytesOf(const T* first, std::size_t count) {
    return {reinterpret_cast<const std::uint8_t*>(first), count * sizeof(T)};
}

std::u16string ToUtf16(std::wstring_view text) {
    if (text.empty()) return {};
    const auto length = static_cast<int>(text.size());
    std::u16string units(UnicodeToServerUni(text.data(), length, nullptr, 0), u'\0');
    UnicodeToServerUni(text.data(), length, units.data(), static_cast<int>(units.size() * sizeof(char16_t)));
    return units;
}

// As with "%f".
std::string WithSixDecimals(double value) {
    constexpr int kDecimals = 6;
    std::array<char, std::numeric_limits<double>::max_exponent10 + sizeof "-1." + kDecimals> text;
    const auto result = std::to_chars(text.begin(), text.end(), value, std::chars_format::fixed, kDecimals);
    return {text.data(), result.ptr};
}

// For the trace log a unit outside ASCII is a '?'.
std::string AsAscii(Bytes utf16) {
    std::string text;
    for (std::size_t at = 0; at + sizeof(char16_t) <= utf16.size(); at += sizeof(char16_t)) {
        const auto unit = Load<char16_t>(&utf16[at]);
        text += IsAscii(unit) ? static_cast<char>(unit) : '?';
    }
    return text;
}

}  // namespace

DBparam::DBparam(int value) : DBparam(static_cast<long long>(value)) {}

DBparam::DBparam(long long value)
    : kind(std::in_range<int>(value) ? Kind::Int : Kind::Int64),
      intValue(kind == Kind::Int ? static_cast<int>(value) : 0),
      int64Value(value) {}

DBparam::DBparam(double value) : kind(Kind::Double), doubleValue(value) {}

DBparam::DBparam(long long mantissa, int exponent)
    : kind(Kind::Decimal), int64Value(mantissa), lengthOrExponent(exponent) {}

DBparam::DBparam(const tagTIMESTAMP_STRUCT& timestamp)
    : DBparam(Kind::Timestamp, BytesOf(&timestamp, 1), true) {}

DBparam::DBparam(std::string_view text, bool copy) : DBparam(Kind::Text, AsBytes(text), copy) {}

DBparam::DBparam(std::u16string_view text, bool copy)
    : DBparam(Kind::Unicode, BytesOf(text.data(), text.size()), copy) {}

DBparam::DBparam(std::wstring_view text) : DBparam(ToUtf16(text), true) {}

DBparam::DBparam(Bytes bytes, bool copy) : DBparam(Kind::Binary, bytes, copy) {}

DBparam::DBparam(Kind kindOfBytes, Bytes bytes, bool copy)
    : kind(kindOfBytes), lengthOrExponent(std::ssize(bytes)), data(bytes.data()) {
    if (!copy) return;
    copy_ = std::make_unique<std::uint8_t[]>(bytes.size() + sizeof(char16_t));
    std::copy(bytes.begin(), bytes.end(), copy_.get());
    data = copy_.get();
}

std::string DBparam::ToString() const {
    switch (kind) {
        case Kind::Null: return "<EMPTY>";
        case Kind::Int: return std::to_string(intValue);
        case Kind::Int64: return std::to_string(int64Value);
        case Kind::Double: return WithSixDecimals(doubleValue);
        case Kind::Text:
        case Kind::Binary: return std::string(UpToNul(AsText(View())));
        case Kind::Unicode: return std::string(UpToNul(AsAscii(View())));
        case Kind::Decimal: return std::to_string(int64Value) + "lg" + std::to_string(lengthOrExponent);
        case Kind::Timestamp: break;
    }
    return {};
}

}  // namespace Vantorell
