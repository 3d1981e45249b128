// The two readers of a reply: the list cursor and the row index.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <tuple>

#include "Hex.h"
#include "codec/DBList.h"
#include "codec/RsRow.h"
#include "codec/ZConstList.h"

namespace Vantorell {
namespace {

ZConstList On(const ByteVector& list) {
    ZConstList cursor;
    cursor.SetList(list);
    return cursor;
}

// The value is the mantissa times ten to the power of minus the scale: {1234, 2} is 12.34 and {-2,
// -127} is -2e127.
std::pair<long long, int> Decimal(const ByteVector& list) {
    VNT_NUM_STRUCT number{};
    On(list).GetNumStruct(number);
    return {number.mantissa, number.scale};
}

// The buffer allows for the longest header and is then cut to the end that Set returns.
ByteVector Text(const std::string& text) {
    ByteVector list(text.size() + kLongHeaderSize);
    std::size_t offset = 0;
    list.resize(DBList::Set(text, list.data(), offset));
    return list;
}

bool Index(RsRow& row, const ByteVector& list, std::size_t offset = 0) {
    return row.indexRow(list.data() + offset, list.data() + list.size());
}

TEST(ZConstList, MovesOverEveryForm) {
    // Five items: 1, a null, 3 with a two-byte length after one zero byte, 4 with a four-byte
    // length after three, and 5. The moves below go backwards as well as forwards and skip item 2,
    // which has no number.
    const ByteVector list = Hex("03 04 01  01  00 02 00 04 03  00 00 00 02 00 00 00 04 04  03 04 05");
    ZConstList cursor = On(list);
    for (const int index : {5, 3, 4, 1, 5}) {
        ASSERT_TRUE(cursor.MoveTo(index));
        EXPECT_EQ(cursor.GetLong(), index);
    }
    EXPECT_FALSE(cursor.Next());
    // Running off the end leaves the index one past the last item. MoveTo(0) rewinds from there,
    // after which ReadLong returns item 1 and steps on to the null.
    EXPECT_EQ(cursor.itemIndex, 6);
    EXPECT_FALSE(cursor.MoveTo(LONG_MAX));
    EXPECT_TRUE(cursor.MoveTo(0));
    EXPECT_EQ(cursor.ReadLong(), 1);
    EXPECT_TRUE(cursor.Item().IsNull());
    EXPECT_FALSE(On({}).MoveTo(1));
}

TEST(ZConstList, ReadsEveryTypeAsEveryNumber) {
    // Each case holds a list and its value as integer, double and decimal. Out of range, a decimal
    // item saturates as an integer, but text such as "1e130" gives only its leading digits, 1. The
    // scale stays within -127 to 128, so 1e130 becomes 1000 with scale -127. A text of 21 digits
    // is rounded to 19: 123456789012345678951 becomes 1234567890123456790 with scale -2.
    const std::tuple<ByteVector, long long, double, std::pair<long long, int>> cases[] = {
        {Hex("01"), 0, 0, {0, 0}},
        {Hex("03 03 07"), 0, 0, {0, 0}},
        {Hex("02 05"), -1, -1, {-1, 0}},
        {Hex("03 05 FF"), -1, -1, {-1, 0}},
        {Hex("05 06 FE D2 04"), 12, 12.34, {1234, 2}},
        {Hex("03 07 80"), 0, -1e-128, {-1, 128}},
        {Hex("0B 06 01 01 00 00 00 00 00 20 00"),
         90071992547409930,
         90071992547409930.0,
         {9007199254740993, -1}},
        {Hex("04 07 7F FE"), LLONG_MIN, -2e127, {-2, -127}},
        {Hex("02 09"), 0, 0, {0, 0}},
        {Hex("04 08 20 C0"), -2, -2.5, {-2500000000000000000, 18}},
        {Hex("07 08 01 02 03 04 05"), 0, 0, {0, 0}},
        {Hex("04 08 80 7F"), LLONG_MAX, HUGE_VAL, {LLONG_MAX, -127}},
        {Hex("05 01 34 32 00"), 42, 42, {42, 0}},
        {Text(""), 0, 0, {0, 0}},
        {Text(" -12.50"), -12, -12.5, {-1250, 2}},
        {Text("0.00"), 0, 0, {0, 2}},
        {Text("1e130"), 1, 1e130, {1000, -127}},
        {Text("1e999"), 1, HUGE_VAL, {LLONG_MAX, -127}},
        {Text("1e-999"), 1, 0, {0, 128}},
        {Text("123456789012345678951"), LLONG_MAX, 123456789012345678951.0, {1234567890123456790, -2}},
    };
    for (const auto& [list, integer, real, decimal] : cases) {
        SCOPED_TRACE(testing::PrintToString(list));
        EXPECT_EQ(On(list).GetLong(), integer);
        EXPECT_EQ(On(list).GetDouble(), real);
        EXPECT_EQ(Decimal(list), decimal);
    }
    // NaN stands apart from the table because it never compares equal to itself. It reads as zero
    // both as an integer and as a decimal.
    EXPECT_EQ(On(Hex("04 09 F8 7F")).GetLong(), 0);
    EXPECT_EQ(Decimal(Hex("04 09 F8 7F")), std::pair(0LL, 0));
    // All 64 bits of a positive integer are magnitude; GetLong keeps them as they are.
    const ByteVector largest = Hex("0A 04 FF FF FF FF FF FF FF FF");
    EXPECT_EQ(On(largest).GetDouble(), 0x1p64);
    EXPECT_EQ(On(largest).GetLong(), -1);
}

TEST(ZConstList, AMalformedItemIsNoValue) {
    // The last three have eight bytes of the other sign than their type.
    for (const char* dump : {"04 04 01", "00 05", "00 00 00 FF FF FF FF 04", "02 06",
                             "0B 05 01 02 03 04 05 06 07 08 09", "0A 05 01 00 00 00 00 00 00 00",
                             "0B 07 FE 00 00 00 00 00 00 00 00", "0B 06 00 FF FF FF FF FF FF FF FF"}) {
        SCOPED_TRACE(dump);
        EXPECT_THROW(On(Hex(dump)).GetLong(), MalformedData);
        EXPECT_THROW(On(Hex(dump)).GetDouble(), MalformedData);
        EXPECT_THROW(Decimal(Hex(dump)), MalformedData);
    }
    EXPECT_THROW(On(Hex("04 04 01")).Next(), MalformedData);

    // Unicode text is well formed but not read as a number: GetLong gives 0 even for "1", while
    // the other two readers throw.
    const ByteVector unicode = Hex("04 02 31 00");
    EXPECT_EQ(On(unicode).GetLong(), 0);
    EXPECT_THROW(On(unicode).GetDouble(), MalformedData);
    EXPECT_THROW(Decimal(unicode), MalformedData);
}

TEST(RsRow, PlainRowsFollowOneAnother) {
    ByteVector list = Hex("03 04 01  01   02 04");
    RsRow row(2);
    // There is no end to ask for until a row has been indexed.
    EXPECT_THROW(row.pListEnd(), MalformedData);
    ASSERT_TRUE(Index(row, list));
    EXPECT_EQ(row.pListStart(1), &list[0]);
    EXPECT_EQ(row.pListStart(2), &list[3]);
    // Columns count from 1, so 0 and 3 both lie outside a row of two.
    EXPECT_EQ(row.pListStart(0), nullptr);
    EXPECT_EQ(row.pListStart(3), nullptr);
    EXPECT_EQ(row.pListEnd(), &list[4]);

    // Only one item is left from offset 4. That is a partial row, not an error, and the pointers
    // of the previous row must be gone. Once a null is appended the same offset holds a whole row.
    EXPECT_FALSE(Index(row, list, 4));
    EXPECT_TRUE(row.partialRow);
    EXPECT_EQ(row.pListStart(1), nullptr);

    list.push_back(1);
    EXPECT_TRUE(Index(row, list, 4));
    // Offset 7 is the exact end of the list: no row, but no partial one either.
    EXPECT_FALSE(Index(row, list, 7) || row.partialRow);
    // An item that claims four bytes where three remain is malformed, unlike an item that is
    // missing altogether.
    EXPECT_THROW(Index(row, Hex("01  04 01 41")), MalformedData);

    RsRow withoutItems(0);
    EXPECT_FALSE(Index(withoutItems, list));
}

TEST(RsRow, WrappedRowsMayLackItems) {
    // Column 1 of the result is the third item of the wrapped row and column 2 the first. The
    // second argument is the number of items in a row, so 2 is refused further down because
    // ordinal 3 lies beyond it.
    const std::size_t ordinals[] = {3, 1};
    RsRow row(ordinals, 3);
    // The row, then the offsets of its two columns; 0 for an absent one.
    const std::tuple<const char*, int, int> cases[] = {{"08 01 02 04 01 03 04 07", 5, 2},
                                                       {"07 01 01 01 01 02 04", 4, 2},
                                                       {"00 03 00 01 02 04", 0, 4},
                                                       {"02 01", 0, 0},
                                                       {"01", 0, 0}};
    for (const auto& [dump, first, second] : cases) {
        SCOPED_TRACE(dump);
        // The extra null after the row is what pListEnd must point at, even when the row holds
        // more or fewer items than expected.
        const ByteVector list = Hex(std::string(dump) + " 01");
        ASSERT_TRUE(Index(row, list));
        EXPECT_EQ(row.pListStart(1), first ? &list[first] : nullptr);
        EXPECT_EQ(row.pListStart(2), second ? &list[second] : nullptr);
        EXPECT_EQ(row.pListEnd(), &list.back());
    }
    EXPECT_THROW(Index(row, Hex("05 01 01")), MalformedData);
    // The row is four bytes long and its inner item claims three, of which the last, 07, lies
    // outside. The end of the row must be the limit, not the end of the list.
    EXPECT_THROW(Index(row, Hex("04 01 03 04  07")), MalformedData);
    EXPECT_THROW(RsRow(ordinals, 2), MalformedData);
}

// The sanitizers judge this one.
TEST(Cursors, NoBytesLeadOutOfTheList) {
    // The fixed seed gives the same lists on each run, so a failure can be repeated.
    std::mt19937 random(1);
    const std::size_t ordinals[] = {2};
    RsRow rows[] = {RsRow(3), RsRow(ordinals, 3)};
    for (int round = 0; round < 20000; ++round) {
        ByteVector list(random() % 24);
        // Seven bytes in eight are drawn from 0 to 10, the range of short lengths and type codes,
        // so that many lists get past the first item. The rest take any value.
        for (auto& byte : list) byte = static_cast<std::uint8_t>(random() % (random() % 8 ? 11 : 256));
        std::string text;
        DBList::toString(text, list);
        try {
            for (ZConstList cursor = On(list); !cursor.AtEnd(); cursor.ReadLong()) cursor.GetDouble();
        } catch (const MalformedData&) {
        }
        try {
            RsRow& row = rows[round % 2];
            // Each row starts where the last one ended. The loop finishes only because a row that
            // was found takes up at least one byte.
            for (std::size_t at = 0; Index(row, list, at);) at = row.pListEnd() - list.data();
        } catch (const MalformedData&) {
        }
    }
}

}  // namespace
}  // namespace Vantorell
