// Dates, times and timestamps as text, from structures and from text.
#include "codec/TextScan.h"
#include "conv/Calendar.h"
#include "conv/DateText.h"
#include "conv/DecimalText.h"
#include "conv/OutConv.h"

namespace Vantorell {
namespace {

// Of an escape such as {d '2024-01-05'}, what stands between the quotes; empty when it has no two.
std::string_view Unescaped(std::string_view text) {
    // A brace marks an escape. With no quote at all, `open` is npos and `open + 1` wraps to 0, but
    // that second search finds nothing either. Both that case and a single quote thus give the
    // empty view, which SplitTemporal turns into no parts.
    if (!text.starts_with('{')) return text;
    const std::size_t open = text.find('\'');
    const std::size_t close = text.find('\'', open + 1);
    return close == text.npos ? std::string_view() : text.substr(open + 1, close - open - 1);
}

// A valid date, a valid time, or both with anything after them. What is absent is empty.
struct TemporalParts {
    std::string_view date;
    std::string_view time;
    std::string_view rest;
};

TemporalParts SplitTemporal(std::string_view text) {
    DATE_STRUCT date;
    TIME_STRUCT time;
    // The exact length decides whether a date or a time stands alone; longer text must begin with
    // both. '2024-01-05xyz' therefore gives three empty parts. The parts view the caller's text,
    // and `rest` is handed on unexamined.
    if (text.size() == kDateTextLength && getDate(text, date)) return {text, {}, {}};
    if (text.size() == kTimeTextLength && getTime(text, time)) return {{}, text, {}};
    if (text.size() < kTimestampTextLength || !getDate(text, date) ||
        !getTime(text.substr(kTimeTextOffset), time))
        return {};
    return {text.substr(0, kDateTextLength), text.substr(kTimeTextOffset, kTimeTextLength),
            text.substr(kTimestampTextLength)};
}

constexpr std::string_view kMidnight = "00:00:00";

}  // namespace

ErrorNumber OutConv::PutParameter(const DATE_STRUCT& date, short sqlType) {
    // The checks precede the append, since a refused value must leave the request as it was. The
    // timestamp overload cannot bounce back here, as a timestamp type is not a date type.
    if (!IsValidDate(date)) return kInvalidDatetime;
    if (IsTimestampType(sqlType)) return PutParameter(MakeTimestamp(date), sqlType);
    if (!IsDateType(sqlType) && !IsCharacterType(sqlType)) return kRestrictedConversion;

    appendStringDate(date);
    return kOk;
}

ErrorNumber OutConv::PutParameter(const TIME_STRUCT& time, short sqlType) {
    if (!IsValidTime(time)) return kInvalidDatetime;
    // A time has no day of its own, so a timestamp column gets the current one.
    if (IsTimestampType(sqlType)) return PutParameter(MakeTimestamp(Today(), time), sqlType);
    if (!IsTimeType(sqlType) && !IsCharacterType(sqlType)) return kRestrictedConversion;

    appendStringTime(time);
    return kOk;
}

ErrorNumber OutConv::PutParameter(const TIMESTAMP_STRUCT& timestamp, short sqlType) {
    // Only the half that is kept gets validated, because these two branches leave before the check
    // of the whole. Losing the other half is not reported, whereas putDate returns kTruncated for
    // text with a time other than midnight.
    if (IsDateType(sqlType)) return PutParameter(DateOf(timestamp), sqlType);
    if (IsTimeType(sqlType)) return PutParameter(TimeOf(timestamp), sqlType);
    if (!IsTimestampType(sqlType) && !IsCharacterType(sqlType)) return kRestrictedConversion;
    if (!IsValidTimestamp(timestamp)) return kInvalidDatetime;

    char text[kMaxTimestampTextLength];
    return PutPieces({std::string_view(text, WriteTimestamp(text, timestamp))});
}

void OutConv::appendStringDate(const DATE_STRUCT& date) {
    // WriteDate fills the item's data in place, so the length given to AppendItem has to match
    // what it writes.
    WriteDate(reinterpret_cast<char*>(AppendItem(requestBuffer, kDateTextLength, ITEM_STRING8)), date);
}

void OutConv::appendStringTime(const TIME_STRUCT& time) {
    WriteTime(reinterpret_cast<char*>(AppendItem(requestBuffer, kTimeTextLength, ITEM_STRING8)), time);
}

ErrorNumber OutConv::PutTemporalText(std::string_view text, short sqlType) {
    text = StripSpaces(text);
    const std::string_view value = Unescaped(text);
    // A type that is neither a date nor a time is read as a timestamp.
    const ErrorNumber result = IsDateType(sqlType)   ? putDate(value)
                               : IsTimeType(sqlType) ? putTime(value)
                                                     : putTimestamp(value);
    // An escape is a date or time by its form.
    return result == kInvalidDatetime && !text.starts_with('{') ? UnreadableDateOrTime(text) : result;
}

ErrorNumber OutConv::putDate(std::string_view text) {
    const TemporalParts parts = SplitTemporal(text);
    if (parts.date.empty()) return kInvalidDatetime;
    PutPieces({parts.date});
    // The date is already in the request at this point: '2024-01-05 10:30:00' sends 2024-01-05 and
    // reports kTruncated.
    return parts.time.empty() || parts.time == kMidnight ? kOk : kTruncated;
}

ErrorNumber OutConv::putTime(std::string_view text) {
    const TemporalParts parts = SplitTemporal(text);
    // A date before the time and a fraction after it are dropped without a report. A date alone
    // has no time and is refused.
    return parts.time.empty() ? kInvalidDatetime : PutPieces({parts.time});
}

ErrorNumber OutConv::putTimestamp(std::string_view text) {
    auto [date, time, fraction] = SplitTemporal(text);
    if (date.empty() && time.empty()) return kInvalidDatetime;
    // Whatever follows the time must be a point and digits, so a zone suffix makes the whole text
    // invalid.
    if (!fraction.empty() && !(fraction.front() == '.' && HasOnlyDigits(fraction.substr(1))))
        return kInvalidDatetime;

    // Declared outside the branch because `date` may view it until PutPieces has run.
    char today[kDateTextLength];
    if (date.empty()) date = {today, WriteDate(today, Today())};
    // Without its trailing zeros, and without its point when only zeros follow.
    fraction = fraction.substr(0, fraction.find_last_not_of(".0") + 1);
    // '2024-01-05' goes out as '2024-01-05 00:00:00'. By now a fraction of .500 is .5, and one of
    // .000 is empty.
    return PutPieces({date, " ", time.empty() ? kMidnight : time, fraction});
}

}  // namespace Vantorell
