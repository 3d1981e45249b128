// Text and bytes, by the SQL type they are meant for.
#include "conv/OutConv.h"

#include <limits>

#include "conv/DecimalText.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

constexpr bool IsNumberColumn(short sqlType) {
    return (sqlType >= SQL_NUMERIC && sqlType <= SQL_DOUBLE) || sqlType == SQL_BIGINT ||
           sqlType == SQL_TINYINT || sqlType == SQL_BIT;
}

}  // namespace

ErrorNumber OutConv::PutParameter(Bytes data, CONV_TYPE kind, short sqlType, long maxLength) {
    if (data.empty()) return IsCharacterType(sqlType) || IsBinaryType(sqlType) ? PutEmpty() : kInvalidValue;

    const std::size_t limit = maxLength > 0 ? maxLength : kNoLimit;
    return IsWide(kind) ? PutWide(data, kind, sqlType, limit) : PutNarrow(AsText(data), kind, sqlType, limit);
}

ErrorNumber OutConv::PutPieces(std::initializer_list<std::string_view> pieces) {
    std::size_t length = 0;
    for (const std::string_view piece : pieces) length += piece.size();
    std::uint8_t* out = AppendItem(requestBuffer, length, ITEM_STRING8);
    for (const std::string_view piece : pieces) out += piece.copy(reinterpret_cast<char*>(out), piece.size());
    return kOk;
}

std::optional<std::string_view> OutConv::UicodeToChar(Bytes data, CONV_TYPE kind) {
    if (!IsWide(kind)) return AsText(data);
    const auto text = localeText_.WideToCodePage(data, kNoCodePage);
    return text ? std::optional(UpToNul(text->bytes)) : std::nullopt;
}

ErrorNumber OutConv::PutWide(Bytes data, CONV_TYPE kind, short sqlType, std::size_t limit) {
    if (IsNumberColumn(sqlType) || IsOdbcTemporalType(sqlType)) {
        const auto text = UicodeToChar(data, kind);
        if (!text) return kInvalidValue;
        return IsNumberColumn(sqlType) ? AppendStripZeroes(*text, sqlType) : PutTemporalText(*text, sqlType);
    }
    if (IsBinaryType(sqlType)) {
        if (!IsWideText(data.data(), data.size())) return kInvalidValue;
        // Cut between characters: half of one would make the item no UTF-16 at all.
        const std::size_t length = std::min(data.size(), limit - limit % sizeof(wchar_t));
        if (length == 0)
            PutEmpty();  // an item without data would be a NULL
        else
            std::memcpy(AppendItem(requestBuffer, length, ITEM_UNICODE), data.data(), length);
        return length < data.size() ? kTruncated : kOk;
    }
    const auto text = kind == kWideToUnicodeServer ? encoder_.WideToUnicode(data)
                                                   : encoder_.WideToCodePage(data, server_.codePageTable);
    return text ? PutEncoded(*text, limit) : kInvalidValue;
}

ErrorNumber OutConv::PutNarrow(std::string_view text, CONV_TYPE kind, short sqlType, std::size_t limit) {
    if (IsCharacterType(sqlType)) return PutCharacters(text, kind, sqlType, limit);
    if (IsBinaryType(sqlType)) return PutEncoded({text}, limit);
    if (IsOdbcTemporalType(sqlType)) return PutTemporalText(text, sqlType);
    if (!IsNumberColumn(sqlType)) return kRestrictedConversion;
    if (sqlType == SQL_BIT && kind == kBinaryBytes && text.size() != 1) return kNotConvertible;

    // Blanks are no number, and an item without data would be a NULL.
    const std::string_view number = StripSpaces(text);
    if (number.empty()) return kInvalidValue;
    if (sqlType == SQL_BIGINT) {
        const auto value = ExtractIntFromString(number, 0);
        return value ? PutParameter(*value) : kInvalidValue;
    }
    return PutPieces({number});
}

// Inline in PutNarrow, since every text for a character column passes it.
[[gnu::always_inline]] inline ErrorNumber OutConv::PutCharacters(std::string_view text, CONV_TYPE kind,
                                                                 short sqlType, std::size_t limit) {
    if (kind == k8BitText) return PutEncoded(encoder_.LocaleToCodePage(text, server_.codePageTable), limit);
    if (kind == kLocaleToUnicodeServer) {
        // The length of Latin-1 text is left for the server to judge.
        const EncodedText encoded = encoder_.LocaleToUnicode(text);
        return PutEncoded(encoded, encoded.form == EncodedText::kUtf16 ? limit : kNoLimit);
    }
    if (IsWideCharType(sqlType)) {
        // Half a unit would make the item no UTF-16 at all.
        if (text.size() % sizeof(char16_t) != 0) return kInvalidValue;
        return PutEncoded({text, EncodedText::kUtf16}, limit / sizeof(char16_t));
    }
    return PutEncoded({text}, limit);
}

ErrorNumber OutConv::PutEncoded(EncodedText text, std::size_t limit) {
    if (text.bytes.empty()) return kNotConvertible;

    const bool cut = text.Units() > limit;
    if (cut) text.CutTo(limit);
    // An item without data would be a NULL.
    if (text.bytes.empty())
        PutEmpty();
    else
        std::memcpy(AppendItem(requestBuffer, text.bytes.size(), text.Type()), text.bytes.data(),
                    text.bytes.size());
    return cut ? kTruncated : kOk;
}

ErrorNumber OutConv::PutEmpty() {
    *AppendItem(requestBuffer, 1, ITEM_STRING8) = server_.blankMeansEmpty ? ' ' : '\0';
    return kOk;
}

}  // namespace Vantorell
