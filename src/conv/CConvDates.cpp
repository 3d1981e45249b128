// Dates, times and timestamps: from their text and from the server's three forms.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "codec/TextScan.h"
#include "conv/CConv.h"
#include "conv/Calendar.h"
#include "conv/DateText.h"
#include "runtime/Build.h"

namespace Vantorell {
namespace {

// The server's seconds may exceed a day; they are accepted for as many days as an hour field can count.
constexpr int kSecondsLimit = std::numeric_limits<SQLUSMALLINT>::max() / kHoursPerDay * kSecondsPerDay;

// Ends a conversion that has filled `structure`, or has found its source invalid.
template <class Structure>
ErrorNumber Checked(bool valid, const Structure& structure, long& len) {
    if (!valid) return kInvalidDatetime;
    len = sizeof structure;
    return kOk;
}

// ---- Columns that hold text.

ErrorNumber DateFromText(int sqlType, std::string_view text, DATE_STRUCT& date, long& len) {
    if (!IsDateType(sqlType) && !IsTimestampType(sqlType) && !IsCharacterType(sqlType))
        return kNotConvertible;
    const ErrorNumber result = Checked(getDate(text, date), date, len);
    if (result != kOk || text.size() == kDateTextLength) return result;

    TIME_STRUCT time{};
    if (!getTime(text.substr(kTimeTextOffset), time)) return kInvalidDatetime;
    return SecondsOfDay(time) == 0 ? kOk : kTruncated;
}

ErrorNumber TimeFromText(int sqlType, std::string_view text, TIME_STRUCT& time, long& len) {
    if (!IsTimeType(sqlType) && !IsTimestampType(sqlType) && !IsCharacterType(sqlType))
        return kNotConvertible;
    const bool holdsDate = text.size() >= kTimestampTextLength && !IsTimeType(sqlType);
    if (IsTimestampType(sqlType) && !holdsDate) return kInvalidDatetime;
    return Checked(getTime(holdsDate ? text.substr(kTimeTextOffset) : text, time), time, len);
}

ErrorNumber TimestampFromText(int sqlType, std::string_view text, TIMESTAMP_STRUCT& timestamp, long& len) {
    len = sizeof timestamp;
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
    return getTimestamp(text, timestamp) ? kOk : kInvalidDatetime;
}

// ---- Date or time text in a column of a server type. Its fields are delivered as the server wrote them.

// Reads the three numbers, of any width and with `separator` between them, with which `text` begins.
template <class First>
bool ReadFields(std::string_view text, std::string_view separator, First& first, SQLUSMALLINT& second,
                SQLUSMALLINT& third) {
    const auto take = [&text](auto& field) {
        const std::string_view digits = TakeDigits(text);
        return std::from_chars(digits.data(), digits.data() + digits.size(), field).ec == std::errc{};
    };
    return take(first) && TakeOneOf(text, separator) && take(second) && TakeOneOf(text, separator) &&
           take(third);
}

ErrorNumber DateStructFromString(std::string_view text, DATE_STRUCT& date, long& len) {
    return Checked(ReadFields(text, "-", date.year, date.month, date.day), date, len);
}

ErrorNumber TimeStructFromStringExt(std::string_view text, TIME_STRUCT& time, long& len) {
    return Checked(ReadFields(text, ":", time.hour, time.minute, time.second), time, len);
}

// ---- Day numbers.

ErrorNumber DateStructFromHorolog(int day, DATE_STRUCT& date, long& len) {
    return Checked(Zdate(day, date), date, len);
}

ErrorNumber TimestampStructFromHorologDate(int day, TIMESTAMP_STRUCT& timestamp, long& len) {
    DATE_STRUCT date{};
    const bool valid = Zdate(day, date);
    timestamp = MakeTimestamp(date);
    return Checked(valid, timestamp, len);
}

ErrorNumber DateFromHorolog(int day, TextTarget& target, long& len) {
    DATE_STRUCT date{};
    if (!Zdate(day, date)) return kInvalidDatetime;
    char text[kDateTextLength];
    return target.Deliver({text, WriteDate(text, date)}, len);
}

// ---- Seconds.

constexpr bool IsValidSeconds(double seconds) {
    return seconds >= 0 && seconds < kSecondsLimit;
}

// Where a time goes that lies exactly between two microseconds.
enum class Tie { Down, ToEven };

// Valid seconds as a time on `date`, to the nearest microsecond but never rounded up into the next day.
TIMESTAMP_STRUCT RoundedTime(const DATE_STRUCT& date, double seconds, Tie tie) {
    auto whole = static_cast<int>(seconds);
    const double fraction = seconds - whole;
    auto microseconds = static_cast<int>(fraction * kMicrosecondsPerSecond);
    if (fraction != 0) {
        // Fused, because the rounding of the product could make a tie of what is none.
        const double pastHalf = std::fma(fraction, kMicrosecondsPerSecond, -(microseconds + 0.5));
        if (pastHalf > 0 || (pastHalf == 0 && tie == Tie::ToEven && microseconds % 2 != 0)) ++microseconds;
    }
    if (microseconds == kMicrosecondsPerSecond) {
        const bool endsDay = (whole + 1) % kSecondsPerDay == 0;
        microseconds = endsDay ? microseconds - 1 : 0;
        if (!endsDay) ++whole;
    }
    return MakeTimestamp(date, TimeFromSeconds(whole),
                         static_cast<SQLUINTEGER>(microseconds * kNanosecondsPerMicrosecond));
}

ErrorNumber TimeStructFromHorolog(int seconds, TIME_STRUCT& time, long& len) {
    if (IsValidSeconds(seconds)) time = TimeFromSeconds(seconds);
    return Checked(IsValidSeconds(seconds), time, len);
}

ErrorNumber TimestampStructFromHorologTime(double seconds, TIMESTAMP_STRUCT& timestamp, long& len) {
    if (IsValidSeconds(seconds)) timestamp = RoundedTime(Today(), seconds, Tie::Down);
    return Checked(IsValidSeconds(seconds), timestamp, len);
}

ErrorNumber TimeFromHorolog(double seconds, TextTarget& target, long& len) {
    if (!IsValidSeconds(seconds)) return kInvalidDatetime;
    const TIMESTAMP_STRUCT time = RoundedTime({}, seconds, Tie::ToEven);
    char text[kMaxTimestampTextLength];
    // WriteTime has room for two digits of the hour.
    char* const rest = time.hour < 100 ? text : WriteInteger(text, time.hour / 100);
    return target.Deliver({text, WriteFraction(WriteTime(rest, TimeOf(time)), time.fraction)}, len);
}

// ---- The POSIX form.

ErrorNumber TimestampStructFromPosix(long long posix, TIMESTAMP_STRUCT& timestamp, long& len) {
    return Checked(TimestampFromPosix(posix, timestamp), timestamp, len);
}

ErrorNumber DateStructFromPosix(long long posix, DATE_STRUCT& date, long& len) {
    TIMESTAMP_STRUCT timestamp{};
    const bool valid = TimestampFromPosix(posix, timestamp);
    date = DateOf(timestamp);
    return Checked(valid, date, len);
}

ErrorNumber TimeStructFromPosix(long long posix, TIME_STRUCT& time, long& len) {
    TIMESTAMP_STRUCT timestamp{};
    const bool valid = TimestampFromPosix(posix, timestamp);
    time = TimeOf(timestamp);
    return Checked(valid, time, len);
}

ErrorNumber TimestampTextFromPosix(long long posix, TextTarget& target, long& len) {
    TIMESTAMP_STRUCT timestamp{};
    if (!TimestampFromPosix(posix, timestamp)) return kInvalidDatetime;
    char text[kMaxTimestampTextLength];
    return target.Deliver({text, WriteTimestamp(text, timestamp)}, len);
}

// ---- From an item to one of the decoders above.

ErrorNumber ReadForm(const CConv& reader, int& dayOrSeconds, long& len) {
    return reader.toGenInt(dayOrSeconds, len);
}

ErrorNumber ReadForm(const CConv& reader, double& seconds, long& len) {
    return reader.toFloat(seconds, len);
}

ErrorNumber ReadForm(const CConv& reader, long long& posix, long& len) {
    if (!IsIntegerType(reader.Item().type)) [[unlikely]]
        return reader.toGenInt(posix, len);
    posix = reader.GetLong();  // a pattern of bits, whose top one a positive item may set
    return kOk;
}

// A form that loses a fraction is still decoded, and the loss is reported.
template <class Form, class Target>
ErrorNumber Decode(const CConv& reader, ErrorNumber (&decoder)(Form, Target&, long&), Target& target,
                   long& len) {
    Form form{};
    const ErrorNumber read = ReadForm(reader, form, len);
    if (!IsDelivered(read)) return read;
    const ErrorNumber result = decoder(form, target, len);
    return result == kOk ? read : result;
}

}  // namespace

bool CConv::HoldsDateText() const {
    return Item().type == ITEM_STRING8 && LooksLikeDate(Item().Text());
}

ErrorNumber CConv::GetDate(int sqlType, DATE_STRUCT& date, long& len) const {
    const ListItem& item = Item();
    if (sqlType == kSqlHorologDate) {
        const bool asText = HoldsDateText() && item.length >= kDateTextLength;
        return asText ? DateStructFromString(item.Text(), date, len)
                      : Decode(*this, DateStructFromHorolog, date, len);
    }
    if (sqlType == kSqlPosixTimestamp) return Decode(*this, DateStructFromPosix, date, len);
    return item.type == ITEM_STRING8 ? DateFromText(sqlType, item.Text(), date, len) : kInvalidDatetime;
}

ErrorNumber CConv::GetTime(int sqlType, TIME_STRUCT& time, long& len) const {
    const ListItem& item = Item();
    if (sqlType == kSqlHorologTime) {
        const bool longText = item.type == ITEM_STRING8 && item.length >= kTimeTextLength;
        if (longText && item.Text()[2] == ':') return TimeStructFromStringExt(item.Text(), time, len);
        // Text as long as a time's loses its fraction without a warning, whichever of the two it holds.
        const ErrorNumber result = Decode(*this, TimeStructFromHorolog, time, len);
        return longText && result == kTruncated ? kOk : result;
    }
    if (sqlType == kSqlPosixTimestamp) return Decode(*this, TimeStructFromPosix, time, len);
    return item.type == ITEM_STRING8 ? TimeFromText(sqlType, item.Text(), time, len) : kInvalidDatetime;
}

ErrorNumber CConv::GetTimestamp(int sqlType, TIMESTAMP_STRUCT& timestamp, long& len) const {
    const ListItem& item = Item();
    if (sqlType == kSqlPosixTimestamp) {
        return HoldsDateText() ? TimestampFromText(SQL_TYPE_TIMESTAMP, item.Text(), timestamp, len)
                               : Decode(*this, TimestampStructFromPosix, timestamp, len);
    }
    if (sqlType == kSqlHorologDate) return Decode(*this, TimestampStructFromHorologDate, timestamp, len);
    if (sqlType == kSqlHorologTime) return Decode(*this, TimestampStructFromHorologTime, timestamp, len);
    return item.type == ITEM_STRING8 ? TimestampFromText(sqlType, item.Text(), timestamp, len)
                                     : kInvalidDatetime;
}

ErrorNumber CConv::GetCharTemporal(TextTarget& target, long& len, short sqlType) const {
    if (sqlType == kSqlHorologDate) return Decode(*this, DateFromHorolog, target, len);
    if (sqlType == kSqlHorologTime) return Decode(*this, TimeFromHorolog, target, len);
    return Decode(*this, TimestampTextFromPosix, target, len);
}

}  // namespace Vantorell
