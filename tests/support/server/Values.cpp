/*
 * Converts in both directions between the items of a request or reply and SQLite's values.
 * BindValue takes an item to a statement's parameter, by way of Bind, which resolves stream ids,
 * reads the server's forms of dates and times and checks what is to be stored. ColumnItem goes the
 * other way, from a result column to an item. Dates and times pass through Instant, a count of
 * microseconds since 1970, in both directions.
 */
#include "support/server/Values.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace server {
namespace {

namespace chrono = std::chrono;
using Instant = chrono::sys_time<chrono::microseconds>;

// Day counts start here, so 1841-01-01 is day 1.
constexpr chrono::sys_days kDayZero = chrono::year(1840) / 12 / 31;
// A timestamp from 1970 on is its microseconds with bit 60 set, so 1970 itself is
// 1152921504606846976. An earlier one is its negative count with bits 61 and 62 cleared: -1
// becomes -6917529027641081857.
constexpr int64_t kSince1970 = int64_t{1} << 60, kBefore1970 = int64_t{3} << 61;
constexpr size_t kDateSize = 10;

template <class Number>
std::optional<Number> Parse(std::string_view text) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must use up the whole text: "12x" gives nothing, as does a number out of range.
    return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

// Dates and times. A time of day is an instant of 1970-01-01.

std::string TemporalText(Instant instant, int type) {
    // Rounding down, not towards zero, keeps the time of day from being negative before 1970.
    const auto day = chrono::floor<chrono::days>(instant);
    const chrono::year_month_day date(day);
    const chrono::hh_mm_ss time(instant - day);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d.%06d", int{date.year()},
                  unsigned{date.month()}, unsigned{date.day()}, static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    std::string text = buffer;
    // The point stops the erasing before it reaches the seconds: "10:20:30.500000" becomes
    // "10:20:30.5", and "10:20:30.000000" becomes "10:20:30.", whose point goes next.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) text.pop_back();
    if (type == kServerTimestamp) return text;
    return type == kServerDate ? text.substr(0, kDateSize) : text.substr(kDateSize + 1);
}

Instant AfterSeconds(Instant start, double seconds) {
    return start + chrono::microseconds(std::llround(seconds * 1e6));
}

// "2024-01-05", "10:20:30.5" or both.
std::optional<Instant> ParseInstant(const std::string& text) {
    // These defaults put a time without a date on 1970-01-01.
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0;
    double second = 0;
    const int fields = text.find('-') == std::string::npos
                           ? std::sscanf(text.c_str(), "%2d:%2d:%9lf", &hour, &minute, &second)
                           : std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%9lf", &year, &month, &day, &hour,
                                         &minute, &second);
    const chrono::year_month_day date = chrono::year(year) / month / day;
    // Three fields are a whole date or a whole time. A date may be followed by part of a time,
    // whose other fields stay 0. The check of the date refuses 2023-02-29.
    if (fields < 3 || !date.ok() || hour > 23 || minute > 59 || second >= 60) return std::nullopt;
    return AfterSeconds(chrono::sys_days(date), hour * 3600 + minute * 60 + second);
}

// The server's form or ordinary text, whichever it is.
std::optional<Instant> ReadInstant(const std::string& text, int type) {
    constexpr double kLargestDayOrSecond = 3e6;
    // Undoes what TemporalItem does to the upper bits, so a whole number for a timestamp is taken
    // as microseconds, not as days or seconds.
    if (const auto form = Parse<int64_t>(text); form && type == kServerTimestamp)
        return Instant(chrono::microseconds(*form < 0 ? *form | kBefore1970 : *form & (kSince1970 - 1)));
    const auto number = Parse<double>(text);
    // The negated comparison also sends NaN to ParseInstant, as it does numbers too large to be a
    // day or a second.
    if (!number || !(std::abs(*number) < kLargestDayOrSecond)) return ParseInstant(text);
    if (type == kServerDate) return kDayZero + chrono::days(static_cast<int>(*number));
    return AfterSeconds({}, *number);
}

Raw TemporalItem(Instant instant, int type) {
    const auto day = chrono::floor<chrono::days>(instant);
    if (type == kServerDate) return Integer((day - kDayZero).count());
    if (type == kServerTime) {
        const int64_t time = (instant - day).count();
        // Whole seconds go as an integer; 12:00:00.05 goes as 43200050000 with the exponent -6.
        return time % std::micro::den == 0 ? Integer(time / std::micro::den) : Decimal(time, -6);
    }
    const int64_t count = instant.time_since_epoch().count();
    return Integer(count < 0 ? count & ~kBefore1970 : count | kSince1970);
}

// Numbers

std::string DecimalText(int64_t mantissa, int exponent) {
    // The sign is cut from the text rather than the number negated, which would overflow for the
    // smallest int64_t.
    std::string digits = std::to_string(mantissa).substr(mantissa < 0 ? 1 : 0);
    if (exponent >= 0) {
        digits.append(exponent, '0');
    } else {
        const size_t scale = -exponent;
        // For 5 with the exponent -3 the digits become "0005", and the point then makes "0.005" of
        // them.
        if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    return mantissa < 0 ? '-' + digits : digits;
}

// Rounded to the column's scale. Nothing for a text with an exponent or too many digits.
std::optional<Raw> DecimalItem(std::string_view text, int scale) {
    const size_t point = std::min(text.find('.'), text.size());
    std::string fraction(text.substr(std::min(point + 1, text.size())));
    if (fraction.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    // One digit more than the scale is kept to round by. "12.345" at scale 2 gives the mantissa
    // 1234 and the spare digit 5, hence 1235 with the exponent -2.
    fraction.resize(scale + 1, '0');
    auto mantissa = Parse<int64_t>(std::string(text.substr(0, point)) + fraction.substr(0, scale));
    if (!mantissa) return std::nullopt;
    // The sign comes from the text because the mantissa of "-0.5" at scale 0 is 0, which must
    // still round to -1.
    if (fraction.back() >= '5') *mantissa += text[0] == '-' ? -1 : 1;
    return scale == 0 ? Integer(*mantissa) : Decimal(*mantissa, -scale);
}

std::string ItemText(const ListItem& item) {
    if (item.IsString()) return item.AsText();
    if (!item.IsDouble()) return DecimalText(item.AsInteger(), item.Exponent());
    char buffer[32];
    return {buffer, std::to_chars(buffer, std::end(buffer), item.AsDouble()).ptr};
}

[[noreturn]] void Refuse(const Parameter& parameter, const std::string& value) {
    constexpr size_t kShown = 40;
    // The value is cut as wide text, so that no UTF-8 character is split in the message.
    throw Error(kInvalidValue, "column " + parameter.column + " of type " + std::string(parameter.type.name) +
                                   " cannot hold '" + ToUtf8(ToWide(value).substr(0, kShown)) + "'");
}

int BindBytes(sqlite3_stmt* statement, int position, std::string_view bytes, bool binary) {
    // SQLite binds NULL for a null pointer, so an empty value needs a pointer to something.
    // SQLITE_TRANSIENT has it copy the bytes, which may be locals of Bind.
    const char* data = bytes.empty() ? "" : bytes.data();
    return binary
               ? sqlite3_bind_blob64(statement, position, data, bytes.size(), SQLITE_TRANSIENT)
               : sqlite3_bind_text64(statement, position, data, bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int Bind(sqlite3_stmt* statement, int position, const ListItem& item, const Parameter& parameter,
         Streams& streams) {
    const SqlType& type = parameter.type;
    const bool untyped = parameter.column.empty();
    if (item.IsNull()) return sqlite3_bind_null(statement, position);
    // Taking the stream removes it, so an id can be bound once. A text that is no stream's id goes
    // on as an ordinary value.
    if (const auto stream = item.IsString() ? streams.Take(item.data) : std::nullopt)
        return BindBytes(statement, position, stream->data, untyped ? stream->binary : type.IsBinary());
    if (type.IsBinary() && item.IsString()) return BindBytes(statement, position, item.AsBytes(), true);

    std::string text = ItemText(item);
    if (type.IsTemporal()) {
        const auto instant = ReadInstant(text, type.code);
        if (!instant) Refuse(parameter, text);
        text = TemporalText(*instant, type.code);
    } else if (type.IsNumber() || (untyped && (parameter.numberLiteral || !item.IsString()))) {
        // Whole numbers are tried first, since a double cannot hold all integers beyond 2^53.
        const auto whole = Parse<int64_t>(text);
        const auto real = Parse<double>(text);
        if (!real && parameter.stored) Refuse(parameter, text);
        if (whole && !item.IsDouble()) return sqlite3_bind_int64(statement, position, *whole);
        // A NUMERIC with a fraction falls through and is bound as text, which keeps its digits
        // exact.
        if (real && type.code != SQL_NUMERIC) return sqlite3_bind_double(statement, position, *real);
    } else if (parameter.stored && static_cast<int64_t>(CountCharacters(text)) > type.precision) {
        Refuse(parameter, text);
    }
    return BindBytes(statement, position, text, false);
}

}  // namespace

void BindValue(sqlite3_stmt* statement, int position, const ListItem& item, const Parameter& parameter,
               Streams& streams) {
    const int result = Bind(statement, position, item, parameter, streams);
    if (result != SQLITE_OK) throw Error(kGeneralError, sqlite3_errstr(result));
}

Raw ColumnItem(sqlite3_stmt* statement, int column, const SqlType& type, Streams& streams) {
    // The storage class is read before any value, because SQLite leaves it undefined after a
    // conversion.
    const int storage = sqlite3_column_type(statement, column);
    if (storage == SQLITE_NULL) return Null;
    if (type.IsStream()) return String8(streams.Add(ColumnText(statement, column), type.IsBinary()));
    if (storage == SQLITE_INTEGER) return Integer(sqlite3_column_int64(statement, column));
    if (storage == SQLITE_FLOAT) return Double(sqlite3_column_double(statement, column));

    const std::string_view text = ColumnText(statement, column);
    if (storage == SQLITE_BLOB) return String8(text);
    if (type.code == SQL_NUMERIC) {
        const auto exact = DecimalItem(text, type.scale);
        // Text that DecimalItem cannot take, such as "1e5", goes as a double.
        return exact ? *exact : Double(sqlite3_column_double(statement, column));
    }
    const auto instant = type.IsTemporal() ? ParseInstant(std::string(text)) : std::nullopt;
    return instant ? TemporalItem(*instant, type.code) : Text(text);
}

}  // namespace server
