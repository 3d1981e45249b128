// Dates, times and timestamps by SQL type, and the numbers and texts that stand for them.
#include "conv/Calendar.h"
#include "conv/DateText.h"
#include "conv/DecimalText.h"
#include "conv/Writer.h"
#include "runtime/Trace.h"

namespace Vantorell {
namespace {

using TemporalText = char[kMaxTimestampTextLength];

std::string_view StringFromTimestamp(TemporalText& scratch, const TIMESTAMP_STRUCT& timestamp) {
    return {scratch, WriteTimestamp(scratch, timestamp)};
}

std::string_view StringFromDate(TemporalText& scratch, const DATE_STRUCT& date) {
    return {scratch, WriteDate(scratch, date)};
}

std::string_view StringFromTime(TemporalText& scratch, const TIME_STRUCT& time) {
    return {scratch, WriteTime(scratch, time)};
}

// Whether the value is the very form, marker bits and all, of an instant of the years 1 to 9999.
bool DecodePosixForm(long long value, TIMESTAMP_STRUCT& timestamp) {
    return TimestampFromPosix(value, timestamp) && GetPosixFromDate(timestamp) == value;
}

// A time of day as a number of seconds.
std::optional<VNT_NUM_STRUCT> HorolgFromTimeStr(std::string_view text) {
    const auto time = HorologFromTimeConverter(TimePartOf(text));
    if (!time) return std::nullopt;
    const auto unit = static_cast<long long>(POWQUAD[time->fractionDigits]);
    return VNT_NUM_STRUCT{time->seconds * unit + time->fraction, static_cast<short>(time->fractionDigits)};
}

}  // namespace

ErrorNumber Writer::SetSQL(const Parameter& parameter, TIMESTAMP_STRUCT timestamp) {
    if (timestamp.year == 0 && timestamp.month == 0 && timestamp.day == 0)
        timestamp =
            MakeTimestamp(FillUpCurrentDate(parameter.truncateFlag), TimeOf(timestamp), timestamp.fraction);
    if (!IsValidTimestamp(timestamp)) return InvalidDatetime();

    const auto report = Reporter(parameter, kNoValueText);
    switch (const short sqlType = parameter.SqlType()) {
        case kSqlPosixTimestamp: return report(SetBigint(parameter, GetPosixFromValidDate(timestamp)));
        case kSqlHorologDate:
        case SQL_DATE:
        case SQL_TYPE_DATE: return report(SetInteger(parameter, GetHorologFromDate(DateOf(timestamp))));
        case kSqlHorologTime:
        case SQL_TIME:
        case SQL_TYPE_TIME: return report(SetTimeOfDay(parameter, timestamp));
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
            return report(
                SetTimestampText(parameter, timestamp, sqlType == SQL_WCHAR && server_.unicodeFlag));
        default: return WrongTemporalType(sqlType);
    }
}

ErrorNumber Writer::SetSQL(const Parameter& parameter, const DATE_STRUCT& date) {
    if (!IsValidDate(date)) return InvalidDatetime();

    switch (parameter.SqlType()) {
        case kSqlHorologDate:
        case kSqlPosixTimestamp:
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP: return SetSQL(parameter, MakeTimestamp(date));
        case SQL_DATE:
        case SQL_TYPE_DATE:
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR: {
            TemporalText scratch;
            return Reporter(parameter, kNoValueText)(SetString(parameter, {StringFromDate(scratch, date)}));
        }
        default: return WrongTemporalType(parameter.SqlType());
    }
}

ErrorNumber Writer::SetSQL(const Parameter& parameter, const TIME_STRUCT& time) {
    if (!IsValidTime(time)) return kInvalidDatetime;

    const auto report = Reporter(parameter, kNoValueText);
    switch (parameter.SqlType()) {
        case kSqlHorologTime: return report(SetInteger(parameter, SecondsOfDay(time)));
        case kSqlPosixTimestamp:
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP:
            return SetSQL(parameter, MakeTimestamp(FillUpCurrentDate(parameter.truncateFlag), time));
        case SQL_TIME:
        case SQL_TYPE_TIME:
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR: {
            TemporalText scratch;
            return report(SetString(parameter, {StringFromTime(scratch, time)}));
        }
        default: return WrongTemporalType(parameter.SqlType());
    }
}

ErrorNumber Writer::SetPosixOrDay(const Parameter& parameter, long long value) {
    if (DATE_STRUCT date; Zdate(value, date)) return SetSQL(parameter, MakeTimestamp(date));

    TIMESTAMP_STRUCT timestamp;
    if (!DecodePosixForm(value, timestamp)) return ValidationError(parameter, value);
    if (parameter.SqlType() != kSqlPosixTimestamp) return SetSQL(parameter, timestamp);
    return Reporter(parameter, value)(SetBigint(parameter, value));
}

ErrorNumber Writer::SetTimestampFromText(const Parameter& parameter, std::string_view text) {
    const auto report = Reporter(parameter, text);
    if (HasOnlyDigits(text)) {
        const WholeNumber number = ParseInteger(text);
        return number.Fits<long long>() ? SetPosixOrDay(parameter, number.Saturated<long long>())
                                        : report(false);
    }

    const bool posix = parameter.SqlType() == kSqlPosixTimestamp;
    if (posix && SpellsPosixForm(text)) {
        const auto form = ParseInteger(text).Saturated<long long>();
        TIMESTAMP_STRUCT unused;
        return report(DecodePosixForm(form, unused) && SetBigint(parameter, form));
    }

    const auto timestamp = FillUpDateTime(text, parameter.truncateFlag);
    if (!timestamp) return UnreadableDateOrTime(text);
    if (!IsValidDate(DateOf(*timestamp))) return report(false);
    return report(posix ? SetBigint(parameter, GetPosixFromDate(*timestamp))
                        : SetTimestampText(parameter, *timestamp));
}

// Text that is no date, or a date that does not exist, is refused as in other inserts; a day that the column
// does not hold fails its check, also a day number too long to read.
ErrorNumber Writer::SetDayFromText(const Parameter& parameter, std::string_view text) {
    const auto number = ExtractIntFromString(text, parameter.decimalDigits);
    const long long day = number ? *number : GetDateFromString(text);
    if (!number && day == kInvalidDay)
        return IsDayNumber(text) ? ValidationError(parameter, text) : UnreadableDateOrTime(text);
    if (!SetDay(parameter, day)) return ValidationError(parameter, text);
    // The column keeps the day alone, so a time of day in the text is cut off.
    return !number && HasTimeOfDay(text) ? kTruncated : kOk;
}

// As for a day: only a time that the column does not hold fails its check, also a number of seconds too long
// to read.
ErrorNumber Writer::SetTimeFromText(const Parameter& parameter, std::string_view text) {
    auto seconds = ExtractDecimalFromString(text, 0);
    if (!seconds) seconds = HorolgFromTimeStr(text);
    if (!seconds)
        return IsNumberOfSeconds(text) ? ValidationError(parameter, text) : UnreadableDateOrTime(text);
    return Reporter(parameter, text)(IsTimeOfDay(DecimalToDouble(seconds->mantissa, -seconds->scale)) &&
                                     SetDecimal(parameter, seconds->mantissa, -seconds->scale));
}

bool Writer::SetTimeOfDay(const Parameter& parameter, const TIMESTAMP_STRUCT& timestamp) {
    const int seconds = SecondsOfDay(TimeOf(timestamp));
    if (timestamp.fraction == 0) return SetInteger(parameter, seconds);

    // The bounds are whole seconds, against which a fraction counts as one more.
    const long long nanoseconds =
        static_cast<long long>(seconds) * kNanosecondsPerSecond + timestamp.fraction;
    return Validate(parameter, seconds + 1) && Set(nanoseconds, -static_cast<int>(kFractionDigits));
}

bool Writer::SetTimestampText(const Parameter& parameter, const TIMESTAMP_STRUCT& value, bool utf16) {
    if (!Validate(parameter, value)) return false;

    TemporalText scratch;
    const std::string_view text = StringFromTimestamp(scratch, value);
    if (!utf16) {
        Set(EncodedText{text});
        return true;
    }
    char16_t units[kMaxTimestampTextLength];
    DBList::StringToWide(text, units);
    const std::string_view bytes(reinterpret_cast<const char*>(units), text.size() * sizeof *units);
    Set(EncodedText{bytes, EncodedText::kUtf16});
    return true;
}

bool Writer::IsTimeOfDay(double seconds) {
    constexpr double kLastNanosecond = 86399.999999999;
    return seconds >= 0 && seconds <= kLastNanosecond;
}

// ODBC converts a date or time into text of any kind, and into no number or bytes.
ErrorNumber Writer::WrongTemporalType(short sqlType) {
    const ErrorNumber noConversion = WrongType();
    return IsCharacterType(sqlType) ? noConversion : kRestrictedConversion;
}

ErrorNumber Writer::InvalidDatetime() {
    VEXA_TRACE(kTraceError, kTraceTag, "Invalid datetime format");
    return kInvalidDatetime;
}

}  // namespace Vantorell
