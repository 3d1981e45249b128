// Text and bytes, by SQL type.
#include <algorithm>
#include <cstring>

#include "conv/DecimalText.h"
#include "conv/Writer.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

constexpr std::size_t kGuidTextLength = 36;

constexpr bool IsTemporal(short sqlType) {
    return IsDateType(sqlType) || IsTimeType(sqlType) || IsTimestampType(sqlType) ||
           IsServerTemporalType(sqlType);
}

// The columns for which a text is read as a number, a date or a time.
constexpr bool IsNumberOrTemporal(short sqlType) {
    switch (sqlType) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_NUMERIC:
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: return true;
        default: return IsTemporal(sqlType);
    }
}

// Wide text, which need not be aligned, in the locale.
std::string LocaleText(Bytes wide) {
    std::wstring text(wide.size() / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), wide.data(), text.size() * sizeof(wchar_t));
    return ToLocale(text);
}

}  // namespace

ErrorNumber Writer::SetSQL(const Parameter& parameter, const EncodedText& source) {
    if (IsNumberOrTemporal(parameter.SqlType())) return SetFromText(parameter, source.bytes);

    const std::string_view text = source.bytes;
    const auto report = Reporter(parameter, source);
    switch (parameter.SqlType()) {
        case SQL_CHAR:
        case SQL_VARCHAR:
            if (source.form != EncodedText::kLocaleBytes) return report(SetText(parameter, source));
            return report(SetText(parameter, LocaleToServer(text)));
        case SQL_LONGVARCHAR: return report(SetText(parameter, ForLongColumn(source)));
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: return report(SetText(parameter, {text}));
        case SQL_GUID:
            if (text.size() != kGuidTextLength) return report(false);
            Set(source);
            return kOk;
        case SQL_WCHAR: return report(false);
        default: ValidationError(parameter, source); return kRestrictedConversion;
    }
}

ErrorNumber Writer::SetFromText(const Parameter& parameter, std::string_view text) {
    // Blanks around the value are no part of it, and a blank text would read as 0, a value that nobody gave.
    text = StripSpaces(text);
    if (text.empty()) return kInvalidValue;

    const auto report = Reporter(parameter, text);
    switch (parameter.SqlType()) {
        case SQL_BIT: return report(text.size() == 1 && SetBit(text.front() - '0'));
        case SQL_DATE:
        case SQL_TYPE_DATE:
        case kSqlHorologDate: return SetDayFromText(parameter, text);
        case SQL_TIME:
        case SQL_TYPE_TIME:
        case kSqlHorologTime: return SetTimeFromText(parameter, text);
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
        case kSqlPosixTimestamp: return SetTimestampFromText(parameter, text);
        default: return SetNumberFromText(parameter, text);
    }
}

ErrorNumber Writer::SetWideText(const Parameter& parameter, Bytes wide) {
    const short sqlType = parameter.SqlType();
    if (!wide.empty() && IsBinaryType(sqlType)) return kRestrictedConversion;

    const auto text = server_.unicodeFlag ? encoder_.WideToUnicode(wide)
                                          : encoder_.WideToCodePage(wide, server_.codePageTable);
    if (!text) return kInvalidValue;
    // UTF-16 for a column of another kind is left for the server to judge. A date or time is read as 8-bit
    // text is.
    if (text->form == EncodedText::kUtf16 && !IsNarrowCharType(sqlType)) {
        if (IsTemporal(sqlType)) return SetFromText(parameter, LocaleText(wide));
        Set(*text);
        return kOk;
    }
    return SetSQL(parameter, *text);
}

// A Unicode server takes Latin-1 and UTF-16, an 8-bit server its code page only.
EncodedText Writer::LocaleToServer(std::string_view text) {
    return server_.unicodeFlag ? encoder_.LocaleToUnicode(text)
                               : encoder_.LocaleToCodePage(text, server_.codePageTable);
}

// The server would read the locale's bytes as characters of its own set. Bytes that are no text in the locale
// stay as they are, since converting them would lose them.
EncodedText Writer::ForLongColumn(const EncodedText& source) {
    if (source.form != EncodedText::kLocaleBytes) return source;
    const std::string_view text = source.bytes;
    const EncodedText converted = LocaleToServer(text);
    return converted.bytes == text || ToLocale(FromLocale(text)) == text ? converted : source;
}

ErrorNumber Writer::SetNumberFromText(const Parameter& parameter, std::string_view text) {
    const auto report = Reporter(parameter, text);
    const short sqlType = parameter.SqlType();
    if (sqlType == SQL_FLOAT || sqlType == SQL_DOUBLE) {
        double value = 0;
        return report(IsValidDouble(text) && ReadDouble(text, value).ec == std::errc() &&
                      SetDouble(parameter, value));
    }
    if (sqlType == SQL_NUMERIC || sqlType == SQL_REAL) {
        const short scale = parameter.decimalDigits >= 0
                                ? std::min(parameter.decimalDigits, parameter.describedScale)
                                : parameter.describedScale;
        const auto value = ExtractDecimalFromString(text, scale);
        if (!value && HasTooManyDigits(text)) return kOutOfRange;
        return report(value && SetDecimal(parameter, value->mantissa, -value->scale));
    }
    const auto value = ExtractIntFromString(text, parameter.decimalDigits);
    if (!value) return report(false);
    return report(sqlType == SQL_BIGINT ? SetBigint(parameter, *value)
                                        : SetInteger(parameter, *value, sqlType));
}

}  // namespace Vantorell
