// Parameter values as items of a request: the choice of encoder by C type, and the server's own forms of
// dates and times.
#include <utility>

#include "conv/BoundValue.h"
#include "conv/Calendar.h"
#include "conv/DateText.h"
#include "conv/DecimalText.h"
#include "conv/NumberText.h"
#include "wire/ClientMessage.h"

namespace Vantorell {
namespace {

constexpr long kNoLimit = SQL_NTS;
constexpr std::uint16_t kFirstProtocolWithIeeeDoubles = 41;
// Every POSIX form lies at least this far from zero.
constexpr unsigned long long kSmallestPosixMagnitude = 1ULL << 60;

// Digits with at most one point, and one digit at least.
bool IsNumberOfSeconds(std::string_view text) {
    const bool whole = !TakeDigits(text).empty();
    TakeOneOf(text, ".");
    return (whole || !text.empty()) && HasOnlyDigits(text);
}

bool IsDayNumber(std::string_view text) {
    TakeOneOf(text, "+-");
    return !text.empty() && HasOnlyDigits(text);
}

// The number with which the text begins, or 0 when that is no timestamp, like the 1 of "01/05/2024 10:20:30".
long long LeadingForm(std::string_view text) {
    const WholeNumber number = ParseInteger(text);
    const bool plausible =
        number.magnitude >= kSmallestPosixMagnitude || SplitNumber(StripTrailingSpaces(text));
    return plausible && number.Fits<long long>() ? number.Saturated<long long>() : 0;
}

// A blank text would read as midnight or as the first moment of 1970, which nobody gave.
bool IsBlank(std::string_view text) {
    return StripTrailingSpaces(text).empty();
}

// The column keeps the day alone, so a time of day in the text is cut off.
ErrorNumber DayCut(std::string_view text) {
    return HasTimeOfDay(text) ? kTruncated : kOk;
}

}  // namespace

ErrorNumber ClientMessage::PutParameter(const void* data, const Parameter& parameter, int lengthOrIndicator) {
    if (lengthOrIndicator == SQL_NULL_DATA) {
        PutRaw(kEmptyItem);
        return kOk;
    }
    const short sqlType = parameter.SqlType();
    switch (parameter.cType) {
        case SQL_C_CHAR:
        case SQL_C_WCHAR:
        case SQL_C_BINARY: {
            const auto bytes = BoundBytes(data, lengthOrIndicator, parameter.cType, parameter.bufferLength);
            if (!bytes) return kInvalidLength;
            return parameter.putDataLength ? PutSupplied(*bytes, parameter) : PutBound(*bytes, parameter);
        }
        case SQL_C_NUMERIC: return PutNumeric(Load<SQL_NUMERIC_STRUCT>(data), sqlType);
        case SQL_C_FLOAT: return PutDouble(Load<float>(data), sqlType, false);
        case SQL_C_DOUBLE:
            return PutDouble(Load<double>(data), sqlType,
                             server_.protocolVersion >= kFirstProtocolWithIeeeDoubles);
        case SQL_C_DATE:
        case SQL_C_TYPE_DATE: return PutParameter(Load<DATE_STRUCT>(data), sqlType);
        case SQL_C_TIME:
        case SQL_C_TYPE_TIME: return PutParameter(Load<TIME_STRUCT>(data), sqlType);
        case SQL_C_TIMESTAMP:
        case SQL_C_TYPE_TIMESTAMP: return PutParameter(Load<TIMESTAMP_STRUCT>(data), sqlType);
        default: break;
    }
    if (parameter.cType == SQL_C_BIT && IsBinaryType(sqlType)) return kNotConvertible;
    const auto integer = LoadBoundInteger(data, parameter.cType);
    return integer ? out_.PutParameter(*integer) : kGeneralError;
}

ErrorNumber ClientMessage::PutParameter(const void* data, int length, CONV_TYPE kind, short sqlType,
                                        long maxLength) {
    const auto bytes = BoundBytes(data, length, IsWide(kind) ? SQL_C_WCHAR : SQL_C_CHAR, 0);
    return bytes ? PutBuffer(*bytes, kind, sqlType, maxLength) : kInvalidLength;
}

ErrorNumber ClientMessage::PutParameter(std::wstring_view text, CONV_TYPE kind, short sqlType) {
    if (IsServerTemporalType(sqlType)) {
        const auto narrow = out_.UicodeToChar(WideBytes(text), kind);
        if (!narrow || IsBlank(*narrow)) return kInvalidValue;

        if (sqlType == kSqlPosixTimestamp) return PutPosixFromText(*narrow);
        if (sqlType == kSqlHorologTime && text.size() > 1 && !IsNumberOfSeconds(*narrow))
            return HorologFromTime(*narrow);
        if (sqlType == kSqlHorologDate && narrow->size() >= kDateTextLength && LooksLikeDate(*narrow)) {
            const ErrorNumber day = PutDay(GetDateFromString(*narrow));
            return day == kOk ? DayCut(*narrow) : day;
        }
    }
    return out_.PutParameter(WideBytes(text), kind, SQL_CHAR, kNoLimit);
}

// ---- Text and bytes.

CONV_TYPE ClientMessage::TextConversion(short cType) const {
    if (cType == SQL_C_WCHAR) return server_.WideTextConversion();
    return cType == SQL_C_CHAR && server_.unicodeFlag ? kLocaleToUnicodeServer : k8BitText;
}

// This and PutBuffer are inline where they are used, since every bound text or bytes passes them.
[[gnu::always_inline]] inline ErrorNumber ClientMessage::PutBound(Bytes data, const Parameter& parameter) {
    const short sqlType = parameter.SqlType();
    if (parameter.cType != SQL_C_BINARY)
        return PutBuffer(data, TextConversion(parameter.cType), sqlType,
                         static_cast<long>(parameter.columnSize));
    if (sqlType != SQL_BIT) return PutBuffer(data, kBinaryBytes, sqlType, kNoLimit);
    return data.size() == 1 ? out_.PutParameter(data.front() != 0) : kNotConvertible;
}

ErrorNumber ClientMessage::PutSupplied(Bytes data, const Parameter& parameter) {
    const CONV_TYPE kind = TextConversion(parameter.cType);
    const short sqlType = parameter.SqlType();
    // A long value, or the id of the stream that carried it, goes as text; but bytes must stay bytes.
    const bool asText = IsLongType(sqlType) && (IsWide(kind) || !IsBinaryType(sqlType));
    // Bytes for a text column are no text in the locale: they go unchanged, as when they are bound.
    const bool bytesForText =
        parameter.cType == SQL_C_BINARY && (IsNarrowCharType(sqlType) || IsWideCharType(sqlType));
    return PutBuffer(data, bytesForText ? kBinaryBytes : kind, asText ? SQL_VARCHAR : sqlType, kNoLimit);
}

[[gnu::always_inline]] inline ErrorNumber ClientMessage::PutBuffer(Bytes data, CONV_TYPE kind, short sqlType,
                                                                   long maxLength) {
    if (IsServerTemporalType(sqlType)) {
        const auto text = out_.UicodeToChar(data, kind);
        return text ? PutServerTemporal(*text, sqlType) : kInvalidValue;
    }
    return out_.PutParameter(data, kind, sqlType, maxLength);
}

// Wide text has become 8-bit text, and is read as that. A number goes as the text it is, which the server
// reads as a day or as seconds.
ErrorNumber ClientMessage::PutServerTemporal(std::string_view text, short sqlType) {
    text = StripSpaces(text);
    if (text.empty()) return kInvalidValue;
    switch (sqlType) {
        case kSqlPosixTimestamp: return PutPosixFromText(text);
        case kSqlHorologTime: return IsNumberOfSeconds(text) ? out_.PutPieces({text}) : HorologFromTime(text);
        default:
            if (PutDay(GetDateFromString(text)) == kOk) return DayCut(text);
            return IsDayNumber(text) ? out_.PutPieces({text}) : UnreadableDateOrTime(text);
    }
}

// ---- Numbers.

ErrorNumber ClientMessage::PutNumeric(const SQL_NUMERIC_STRUCT& numeric, short sqlType) {
    if (numeric.scale < 0) return kInvalidValue;
    return IsOdbcTemporalType(OdbcType(sqlType)) ? kInvalidDatetime : out_.PutParameter(numeric);
}

ErrorNumber ClientMessage::PutDouble(double value, short sqlType, bool ieee) {
    if (sqlType != kSqlHorologDate) return out_.PutParameter(value, sqlType, ieee);
    const auto day = TruncateToInt64(value);
    return day && std::in_range<int>(*day) ? out_.PutParameter(*day) : kOutOfRange;
}

// ---- Dates and times.

ErrorNumber ClientMessage::PutParameter(const DATE_STRUCT& date, short sqlType) {
    if (sqlType == kSqlHorologDate) return PutDay(GetHorologFromDate(date));
    if (sqlType == kSqlPosixTimestamp) return PutParameter(MakeTimestamp(date), sqlType);
    return out_.PutParameter(date, sqlType);
}

// A time alone stands for today, as ODBC converts it to a timestamp.
ErrorNumber ClientMessage::PutParameter(const TIME_STRUCT& time, short sqlType) {
    if (sqlType == kSqlHorologTime || sqlType == kSqlPosixTimestamp)
        return PutParameter(MakeTimestamp(Today(), time), sqlType);
    return out_.PutParameter(time, sqlType);
}

ErrorNumber ClientMessage::PutParameter(const TIMESTAMP_STRUCT& timestamp, short sqlType) {
    switch (sqlType) {
        case kSqlHorologDate: return PutDay(GetHorologFromDate(DateOf(timestamp)));
        case kSqlHorologTime:
            if (!IsValidTime(TimeOf(timestamp)) || timestamp.fraction >= kNanosecondsPerSecond)
                return kInvalidDatetime;
            return PutSeconds(
                {SecondsOfDay(TimeOf(timestamp)), static_cast<int>(timestamp.fraction), kFractionDigits});
        case kSqlPosixTimestamp:
            return IsValidTimestamp(timestamp) ? out_.PutParameter(GetPosixFromValidDate(timestamp))
                                               : kInvalidDatetime;
        default: return out_.PutParameter(timestamp, sqlType);
    }
}

ErrorNumber ClientMessage::PutDay(int day) {
    return day == kInvalidDay ? kInvalidDatetime : out_.PutParameter(day);
}

ErrorNumber ClientMessage::PutSeconds(const TimeOfDay& time) {
    if (time.fraction == 0) return out_.PutParameter(time.seconds);

    char whole[kMaxIntegerDigits];
    char fraction[kFractionDigits];
    return out_.PutPieces({{whole, WriteInteger(whole, time.seconds)},
                           ".",
                           {fraction, WriteDigits(fraction, Magnitude(time.fraction), time.fractionDigits)}});
}

ErrorNumber ClientMessage::HorologFromTime(std::string_view text) {
    const auto time = HorologFromTimeConverter(TimePartOf(text));
    return time ? PutSeconds(*time) : UnreadableDateOrTime(text);
}

// Zero and the two outermost day numbers count as forms.
ErrorNumber ClientMessage::PutIntInoPosix(long long value) {
    const bool isDay = value != 0 && value > kFirstDay && value < kLastDay;
    return out_.PutParameter(isDay ? MakePosix(static_cast<int>(value), 0, 0) : value);
}

ErrorNumber ClientMessage::PutPosixFromText(std::string_view text) {
    if (HasOnlyDigits(text)) {
        const WholeNumber number = ParseInteger(text);
        return number.Fits<long long>() ? PutIntInoPosix(number.Saturated<long long>()) : kInvalidDatetime;
    }
    if (text.size() < kDateTextLength)
        return out_.PutParameter(AsBytes(UpToNul(text)), k8BitText, SQL_CHAR, kNoLimit);

    const long long form = SpellsPosixForm(text) ? LeadingForm(text) : GetPosixFromDate(text);
    return form == 0 ? kInvalidDatetime : out_.PutParameter(form);
}

}  // namespace Vantorell
