// Dates, times and timestamps: from their text and from the server's three forms.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "conv/CConv.h"
#include "conv/Calendar.h"
#include "runtime/Build.h"

namespace Vantorell {
namespace {

// The server's seconds may exceed a day; they are accepted for as long as the hour has two digits.
constexpr int kSecondsLimit = 100 * kSecondsPerHour;

constexpr bool IsCharacterType(int sqlType) {
    return IsNarrowCharType(sqlType) || (kUnicodeBuild && IsWideCharType(sqlType));
}

constexpr bool IsDateType(int sqlType) {
    return sqlType == SQL_TYPE_DATE || sqlType == SQL_DATE;
}

constexpr bool IsTimeType(int sqlType) {
    return sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME;
}

constexpr bool IsTimestampType(int sqlType) {
    return sqlType == SQL_TYPE_TIMESTAMP || sqlType == SQL_TIMESTAMP;
}

constexpr ErrorNumber Checked(bool valid, ErrorNumber result = kOk) {
    return valid ? result : kInvalidDatetime;
}

// ---- Columns that hold text.

ErrorNumber DateFromText(int sqlType, std::string_view text, DATE_STRUCT& date) {
    if (!IsDateType(sqlType) && !IsTimestampType(sqlType) && !IsCharacterType(sqlType))
        return kNotConvertible;
    if (!getDate(text, date)) return kInvalidDatetime;
    if (text.size() == kDateTextLength) return kOk;

    TIME_STRUCT time{};
    if (!getTime(text.substr(kTimeTextOffset), time)) return kInvalidDatetime;
    return SecondsOfDay(time) == 0 ? kOk : kTruncated;
}

ErrorNumber TimeFromText(int sqlType, std::string_view text, TIME_STRUCT& time) {
    if (!IsTimeType(sqlType) && !IsTimestampType(sqlType) && !IsCharacterType(sqlType))
        return kNotConvertible;
    const bool holdsDate = text.size() >= kTimestampTextLength && !IsTimeType(sqlType);
    if (IsTimestampType(sqlType) && !holdsDate) return kInvalidDatetime;
    return Checked(getTime(holdsDate ? text.substr(kTimeTextOffset) : text, time));
}

ErrorNumber TimestampFromText(int sqlType, std::string_view text, TIMESTAMP_STRUCT& timestamp) {
    const bool anyShape = IsCharacterType(sqlType);
    if (IsDateType(sqlType) || (anyShape && text.size() == kDateTextLength)) {
        DATE_STRUCT date{};
        if (!getDate(text, date)) return kInvalidDatetime;
        timestamp = MakeTimestamp(date);
        return kOk;
    }
    if (IsTimeType(sqlType) || (anyShape && text.size() == kTimeTextLength)) {
        TIME_STRUCT time{};
        if (!getTime(text, time)) return kInvalidDatetime;
        timestamp = MakeTimestamp(Today(), time);
        return kOk;
    }
    if (!IsTimestampType(sqlType) && !anyShape) return kNotConvertible;
    return Checked(getTimestamp(text, timestamp));
}

// ---- Text in a column of a server type: the digits of the server's form, unless it has one of these shapes.

bool IsDateText(std::string_view text) {
    return text.size() >= kDateTextLength && text[4] == '-';
}

bool IsTimeText(std::string_view text) {
    return text.size() >= kTimeTextLength && text[2] == ':';
}

// Takes three numbers of any width, with `separator` between them, off the front of `text`.
bool TakeFields(std::string_view& text, char separator, SQLUSMALLINT (&fields)[3]) {
    for (SQLUSMALLINT& field : fields) {
        if (&field != fields) {
            if (!text.starts_with(separator)) return false;
            text.remove_prefix(1);
        }
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), field);
        if (error != std::errc{}) return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    }
    return true;
}

bool DateStructFromString(std::string_view text, DATE_STRUCT& date) {
    SQLUSMALLINT fields[3];
    if (!TakeFields(text, '-', fields)) return false;
    date = {static_cast<SQLSMALLINT>(fields[0]), fields[1], fields[2]};
    return IsValidDate(date);
}

bool TimeStructFromString(std::string_view text, TIME_STRUCT& time, SQLUINTEGER& nanoseconds) {
    SQLUSMALLINT fields[3];
    if (!TakeFields(text, ':', fields)) return false;
    time = {fields[0], fields[1], fields[2]};
    return IsValidTime(time) && getFraction(text, nanoseconds);
}

// To the nearest microsecond, a half going down, but never up into the next day.
long long RoundToMicroseconds(double seconds) {
    const auto whole = static_cast<long long>(seconds);
    const auto fraction = static_cast<long long>(
        std::ceil((seconds - static_cast<double>(whole)) * kMicrosecondsPerSecond - 0.5));
    const bool lastOfDay = (whole + 1) % kSecondsPerDay == 0 || whole + 1 == kSecondsLimit;
    return whole * kMicrosecondsPerSecond +
           (lastOfDay ? std::min(fraction, kMicrosecondsPerSecond - 1LL) : fraction);
}

}  // namespace

ErrorNumber CConv::DateStructFromHorolog(DATE_STRUCT& date) const {
    NumberScratch numberScratch;
    const std::string_view text = PlainText(numberScratch);
    if (IsDateText(text)) return Checked(DateStructFromString(text, date));

    int day = 0;
    long size = 0;
    const ErrorNumber result = toGenInt(day, size);
    return IsDelivered(result) ? Checked(Zdate(day, date), result) : result;
}

ErrorNumber CConv::TimeStructFromHorolog(TIME_STRUCT& time) const {
    NumberScratch numberScratch;
    const std::string_view text = PlainText(numberScratch);
    SQLUINTEGER nanoseconds = 0;
    if (IsTimeText(text)) return Checked(TimeStructFromString(text, time, nanoseconds));

    int seconds = 0;
    long size = 0;
    const ErrorNumber result = toGenInt(seconds, size);
    if (!IsDelivered(result)) return result;
    if (seconds < 0 || seconds >= kSecondsLimit) return kInvalidDatetime;
    time = TimeFromSeconds(seconds);
    // Text as long as a time's loses its fraction without a warning, whichever of the two it holds.
    return text.size() >= kTimeTextLength ? kOk : result;
}

ErrorNumber CConv::TimeAndFractionFromHorolog(TIME_STRUCT& time, SQLUINTEGER& nanoseconds) const {
    NumberScratch numberScratch;
    const std::string_view text = PlainText(numberScratch);
    if (IsTimeText(text)) return Checked(TimeStructFromString(text, time, nanoseconds));

    double seconds = 0;
    long size = 0;
    if (const ErrorNumber result = toFloat(seconds, size); result != kOk) return result;
    if (std::isnan(seconds) || seconds < 0 || seconds >= kSecondsLimit) return kInvalidDatetime;
    const long long microseconds = RoundToMicroseconds(seconds);
    time = TimeFromSeconds(static_cast<int>(microseconds / kMicrosecondsPerSecond));
    nanoseconds =
        static_cast<SQLUINTEGER>(microseconds % kMicrosecondsPerSecond * kNanosecondsPerMicrosecond);
    return kOk;
}

ErrorNumber CConv::TimestampStructFromPosix(TIMESTAMP_STRUCT& timestamp) const {
    if (IsIntegerType(Item().type)) [[likely]]
        return Checked(TimestampFromPosix(GetLong(), timestamp));

    NumberScratch numberScratch;
    const std::string_view text = PlainText(numberScratch);
    if (IsDateText(text)) return Checked(getTimestamp(text, timestamp));

    long long posix = 0;
    long size = 0;
    const ErrorNumber result = toGenInt(posix, size);
    return IsDelivered(result) ? Checked(TimestampFromPosix(posix, timestamp), result) : result;
}

ErrorNumber CConv::GetDate(int sqlType, DATE_STRUCT& date, long& len) const {
    len = sizeof date;
    if (sqlType == kSqlHorologDate) return DateStructFromHorolog(date);
    if (sqlType == kSqlPosixTimestamp) {
        TIMESTAMP_STRUCT timestamp{};
        const ErrorNumber result = TimestampStructFromPosix(timestamp);
        date = DateOf(timestamp);
        return result;
    }
    return Item().type == ITEM_STRING8 ? DateFromText(sqlType, Item().Text(), date) : kInvalidDatetime;
}

ErrorNumber CConv::GetTime(int sqlType, TIME_STRUCT& time, long& len) const {
    len = sizeof time;
    if (sqlType == kSqlHorologTime) return TimeStructFromHorolog(time);
    if (sqlType == kSqlPosixTimestamp) {
        TIMESTAMP_STRUCT timestamp{};
        const ErrorNumber result = TimestampStructFromPosix(timestamp);
        time = TimeOf(timestamp);
        return result;
    }
    return Item().type == ITEM_STRING8 ? TimeFromText(sqlType, Item().Text(), time) : kInvalidDatetime;
}

ErrorNumber CConv::GetTimestamp(int sqlType, TIMESTAMP_STRUCT& timestamp, long& len) const {
    len = sizeof timestamp;
    if (sqlType == kSqlPosixTimestamp) return TimestampStructFromPosix(timestamp);
    if (sqlType == kSqlHorologDate) {
        DATE_STRUCT date{};
        const ErrorNumber result = DateStructFromHorolog(date);
        timestamp = MakeTimestamp(date);
        return result;
    }
    if (sqlType == kSqlHorologTime) {
        TIME_STRUCT time{};
        SQLUINTEGER nanoseconds = 0;
        const ErrorNumber result = TimeAndFractionFromHorolog(time, nanoseconds);
        timestamp = MakeTimestamp(Today(), time, nanoseconds);
        return result;
    }
    return Item().type == ITEM_STRING8 ? TimestampFromText(sqlType, Item().Text(), timestamp)
                                       : kInvalidDatetime;
}

ErrorNumber CConv::GetCharTemporal(TextTarget& target, long& len, short sqlType) const {
    char text[kMaxTimestampTextLength];
    char* end = nullptr;
    ErrorNumber result = kOk;
    if (sqlType == kSqlPosixTimestamp) {
        TIMESTAMP_STRUCT timestamp{};
        result = TimestampStructFromPosix(timestamp);
        end = WriteTimestamp(text, timestamp);
    } else if (sqlType == kSqlHorologDate) {
        DATE_STRUCT date{};
        result = DateStructFromHorolog(date);
        end = WriteDate(text, date);
    } else {
        TIME_STRUCT time{};
        SQLUINTEGER nanoseconds = 0;
        result = TimeAndFractionFromHorolog(time, nanoseconds);
        end = WriteFraction(WriteTime(text, time), nanoseconds);
    }
    return IsDelivered(result) ? target.Deliver({text, end}, len) : result;
}

}  // namespace Vantorell
