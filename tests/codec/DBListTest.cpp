/*
 * Compares the bytes that DBList::Set writes with hex dumps, and reads intact and damaged dumps
 * back through the Get overloads. Helpers build a list of one item, put a cursor on the item at
 * offset 0, and read or render it. An item is a length that counts itself and the type byte, then
 * the type, then the data with the lowest byte first. DBList's readers report failure by returning
 * false and filling an Error, while Reader, which steps through a buffer call by call, returns the
 * code itself.
 */
#include "codec/DBList.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <tuple>

#include "Hex.h"
#include "codec/Reader.h"

namespace Vantorell {
namespace {

// The bytes that DBList::Set writes; `after` are its arguments after the offset.
template <class Value, class... After>
ByteVector Written(Value value, After... after) {
    // The buffer has the size of the largest number item. Since writing starts at offset 0, the
    // end that Set returns is also the size to cut the list to.
    ByteVector list(DBList::kMaxNumberItemSize);
    std::size_t offset = 0;
    list.resize(DBList::Set(value, list.data(), offset, after...));
    return list;
}

// The data may itself be a list, which is how the trace test builds its nesting.
ByteVector Wrapped(const ByteVector& data) {
    ByteVector list(data.size() + kLongHeaderSize);
    std::size_t offset = 0;
    list.resize(DBList::Set(data, false, list.data(), offset));
    return list;
}

LiItem First(const ByteVector& list) {
    LiItem cursor(list);
    DBList::GetListElement(0, cursor);
    return cursor;
}

template <class T>
T Read(const ByteVector& list) {
    // Starting from 77 exposes a reader that reports success without storing anything, which a
    // start of 0 would hide in the cases that expect 0.
    T value = 77;
    Error error;
    EXPECT_TRUE(DBList::Get(value, First(list), error)) << error.message;
    return value;
}

std::string Rendered(const ByteVector& list) {
    std::string text;
    DBList::toString(text, list);
    return text;
}

TEST(DBList, IntegersTakeTheFewestBytes) {
    // High bytes that only repeat the sign are dropped: 00 under type 04, FF under type 05. So 0
    // and -1 need no data at all, and -256, which is ...FF 00, keeps the single byte 00.
    const std::pair<long long, const char*> cases[] = {{0, "02 04"},
                                                       {-1, "02 05"},
                                                       {255, "03 04 FF"},
                                                       {-256, "03 05 00"},
                                                       {-257, "04 05 FF FE"},
                                                       {65536, "05 04 00 00 01"},
                                                       {-65537, "05 05 FF FF FE"},
                                                       {0x030201, "05 04 01 02 03"},
                                                       {0x04030201, "06 04 01 02 03 04"},
                                                       {0x0504030201, "07 04 01 02 03 04 05"},
                                                       {0x060504030201, "08 04 01 02 03 04 05 06"},
                                                       {0x07060504030201, "09 04 01 02 03 04 05 06 07"},
                                                       {-(1LL << 56), "09 05 00 00 00 00 00 00 00"},
                                                       {LLONG_MIN, "0A 05 00 00 00 00 00 00 00 80"},
                                                       {LLONG_MAX, "0A 04 FF FF FF FF FF FF FF 7F"}};
    for (const auto& [value, dump] : cases) {
        EXPECT_EQ(Written(value), Hex(dump)) << value;
        EXPECT_EQ(Read<long long>(Hex(dump)), value);
    }
}

TEST(DBList, DoublesHaveAFullAndACompactForm) {
    // The compact form stores a double as a float if nothing is lost, then drops the low zero
    // bytes: 1.5 is 3F C0 00 00 as a float and keeps C0 3F. 0.1 does not fit a float exactly and
    // stays at eight bytes under type 09; 0x1p1000 is beyond a float but still loses its zeros.
    const std::tuple<double, bool, const char*> cases[] = {{1.5, false, "0A 08 00 00 00 00 00 00 F8 3F"},
                                                           {1.5, true, "04 08 C0 3F"},
                                                           {0.0, true, "02 08"},
                                                           {-0.0, true, "03 08 80"},
                                                           {0.1F, true, "06 08 CD CC CC 3D"},
                                                           {HUGE_VAL, true, "04 08 80 7F"},
                                                           {0.1, true, "0A 09 9A 99 99 99 99 99 B9 3F"},
                                                           {0x1p1000, true, "04 09 70 7E"},
                                                           {std::nan(""), true, "04 09 F8 7F"}};
    for (const auto& [value, compact, dump] : cases) {
        EXPECT_EQ(Written(value, compact), Hex(dump)) << value;
        // The bits are compared because -0.0 equals 0.0 and NaN does not equal itself.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(Read<double>(Hex(dump))), std::bit_cast<std::uint64_t>(value));
    }
}

TEST(DBList, ADecimalNeedsAnExponentOfOneByte) {
    ByteVector list(5);
    std::size_t offset = 0;
    Error error;
    // 128 does not fit a signed byte. Set then returns 0 and must leave the buffer untouched.
    EXPECT_EQ(DBList::Set(1234, 128, list.data(), offset, error), 0U);
    EXPECT_EQ(error.code, 711);
    EXPECT_EQ(list, ByteVector(5));

    // The exponent -2 is stored as FE, and 1234 is 0x04D2, written low byte first.
    EXPECT_EQ(DBList::Set(1234, -2, list.data(), offset, error), 5U);
    EXPECT_EQ(list, Hex("05 06 FE D2 04"));
    long long mantissa = 0;
    int exponent = 0;
    EXPECT_TRUE(DBList::Get(mantissa, exponent, First(list), error));
    EXPECT_EQ(std::pair(mantissa, exponent), std::pair(1234LL, -2));
}

TEST(DBList, TheLengthDecidesTheForm) {
    // 253 bytes plus length and type make 255, the most that one length byte holds. From 254 on, a
    // zero byte announces a two-byte length that counts only type and data: 254 + 1 = 0x00FF. At
    // 65535 that sum no longer fits, so two more zeros announce four bytes.
    const std::pair<std::size_t, const char*> cases[] = {{253, "FF 01"},
                                                         {254, "00 FF 00 01"},
                                                         {65534, "00 FF FF 01"},
                                                         {65535, "00 00 00 00 00 01 00 01"},
                                                         {1 << 24, "00 00 00 01 00 00 01 01"}};
    for (const auto& [length, dump] : cases) {
        const ByteVector list = Wrapped(ByteVector(length, 'x'));
        EXPECT_EQ(ByteVector(list.begin(), list.end() - length), Hex(dump));
        EXPECT_EQ(First(list).Item().length, length);
        EXPECT_EQ(DBList::Next(list, 0), std::ssize(list));
    }
    // Empty text is stored as one zero byte, which keeps it apart from the empty item 02 01.
    EXPECT_EQ(Written(""), Hex("03 01 00"));
    // Three zeros announce a four-byte length and a type, but only four bytes follow. The item
    // below it claims five bytes and has three.
    EXPECT_EQ(DBList::Next(Hex("00 00 00 00 00 00 00"), 0), DBList::kNoOffset);
    EXPECT_EQ(DBList::Next(Hex("05 01 41"), 0), DBList::kNoOffset);
}

TEST(DBList, EveryTypeReadsThroughEveryReader) {
    // Each case holds the item, its value as int and double, its text, and the text of its holder.
    // 4294967298 keeps only its low 32 bits as an int, which leaves 2. For the decimal 12.34, text
    // gives the whole part, but the holder shows mantissa and exponent.
    const std::tuple<const char*, int, double, std::string, std::string> cases[] = {
        {"01", 0, 0, "", "<EMPTY>"},
        {"02 01", 0, 0, "", "<EMPTY>"},
        {"03 01 00", 0, 0, "", ""},
        {"06 01 2D 31 2E 35", -1, -1.5, "-1.5", "-1.5"},
        {"07 04 02 00 00 00 01", 2, 4294967298, "4294967298", "4294967298"},
        {"05 06 FE D2 04", 12, 12.34, "12", "1234lg-2"},
        {"04 08 C0 3F", 1, 1.5, "1.5", "1.500000"},
        {"04 09 B0 3E", 0, 0x1p-20, "9.5367431640625E-07", "0.000001"},
    };
    for (const auto& [dump, integer, real, text, held] : cases) {
        SCOPED_TRACE(dump);
        const ByteVector list = Hex(dump);
        EXPECT_EQ(Read<int>(list), integer);
        EXPECT_EQ(Read<double>(list), real);

        Error error;
        std::uint8_t out[24];
        int length = sizeof out;
        // Starts as true, so the check below proves that Get sets it.
        bool unicode = true;
        ASSERT_TRUE(DBList::Get(out, length, First(list), unicode, error));
        // The range includes the byte after the text, because Get ends it with a NUL that the
        // length does not count.
        EXPECT_EQ(std::string(out, out + length + 1), text + '\0');
        EXPECT_FALSE(unicode);

        std::unique_ptr<DBparam> holder;
        ASSERT_TRUE(DBList::Get(holder, First(list), error));
        EXPECT_EQ(holder->ToString(), held);
    }
}

TEST(DBList, WhatIsNoNumberIsRefused) {
    // The sign belongs to the type: type 05 with eight bytes whose top bit is clear, or type 06
    // with the top bit set, contradicts itself and is refused.
    const std::pair<const char*, const char*> cases[] = {
        {"04 02 31 00", "Invalid list type; item = ITEM_UNICODE. 22008"},
        {"03 0C 00", "Incorrect list format, unknown type : 12"},
        {"02 06", "Incorrect list format, invalid number length"},
        {"0B 04 01 02 03 04 05 06 07 08 09", "Incorrect list format, invalid number length"},
        {"0A 05 01 00 00 00 00 00 00 00", "Incorrect list format, number of the wrong sign"},
        {"0B 06 FE 00 00 00 00 00 00 00 80", "Incorrect list format, number of the wrong sign"},
        {"04 04 01", "Incorrect list format, item past the end of the list"},
    };
    for (const auto& [dump, message] : cases) {
        double value = 0;
        Error error;
        EXPECT_FALSE(DBList::Get(value, First(Hex(dump)), error));
        EXPECT_EQ(error.code, 708);
        EXPECT_EQ(error.message, message);
    }
}

TEST(DBList, ANumberOfTheWrongSignIsRefusedByEveryReader) {
    for (const char* dump : {"0A 05 00 00 00 00 00 00 00 00", "0B 07 FE 01 00 00 00 00 00 00 00",
                             "0B 06 FE FF FF FF FF FF FF FF FF"}) {
        SCOPED_TRACE(dump);
        const ByteVector list = Hex(dump);
        const LiItem cursor = First(list);
        const auto expectRefused = [](Error& error) {
            EXPECT_EQ(error.code, 708);
            EXPECT_EQ(error.message, "Incorrect list format, number of the wrong sign");
            // The same Error serves all the readers, so it is cleared after each check; otherwise
            // a reader that reported nothing would pass on the message of the one before.
            error.Clear();
        };
        Error error;
        long long integer = 0;
        int exponent = 0;
        std::uint8_t text[24];
        int length = sizeof text;
        bool unicode = false;
        std::unique_ptr<DBparam> holder;
        EXPECT_FALSE(DBList::Get(integer, cursor, error));
        expectRefused(error);
        EXPECT_FALSE(DBList::Get(text, length, cursor, unicode, error));
        expectRefused(error);
        EXPECT_FALSE(DBList::Get(holder, cursor, error));
        expectRefused(error);
        EXPECT_FALSE(DBList::GetLong(integer, cursor.Item(), error));
        expectRefused(error);
        // The reader of mantissa and exponent is checked with the two decimal items only.
        if (cursor.itemType == ITEM_INT_NEG) continue;
        EXPECT_FALSE(DBList::Get(integer, exponent, cursor, error));
        expectRefused(error);
    }
}

TEST(DBList, FractionsAreNanoseconds) {
    // The digits count as if padded to nine: .5 is 500000000 and .000001 is 1000. A tenth digit is
    // dropped without rounding.
    const std::tuple<const char*, bool, unsigned> cases[] = {
        {"", true, 0},   {".5", true, 500000000}, {".000001", true, 1000}, {".1234567891", true, 123456789},
        {"5", false, 0}, {".5a", false, 0}};
    for (const auto& [text, valid, fraction] : cases) {
        tagTIMESTAMP_STRUCT timestamp{};
        // A value other than 0, to show that the fraction is overwritten even when the text is
        // refused.
        timestamp.fraction = 7;
        EXPECT_EQ(DBList::GetTimestampFraction(text, timestamp), valid) << text;
        EXPECT_EQ(timestamp.fraction, fraction) << text;
    }
}

TEST(DBList, ListsAreRenderedForTheTrace) {
    EXPECT_EQ(Rendered({}), "$lb()");
    EXPECT_EQ(Rendered(Hex("04 01 41 42  02 04  01  02 01")), "$lb(AB,0,null,empty)");
    // A text item whose bytes form a valid list is shown as a list of its own.
    EXPECT_EQ(Rendered(Hex("07 01 05 06 FE D2 04  04 08 C0 3F")), "$lb($lb(1234lg-2),1.5)");
    // The second item claims nine bytes and has three, so the rendering ends after the first
    // without an error.
    EXPECT_EQ(Rendered(Hex("02 05  09 01 41")), "$lb(-1)");
    // A number of the wrong sign ends the text as one of impossible length does.
    EXPECT_EQ(Rendered(Hex("02 05  0A 05 01 00 00 00 00 00 00 00")), Rendered(Hex("02 05  02 06")));
    EXPECT_EQ(Rendered(Wrapped(ByteVector(513, 'x'))), "$lb(...)");
    // The output for a long list is cut short, and the dots stand before the closing bracket.
    EXPECT_TRUE(Rendered(ByteVector(10000, 1)).ends_with("null...)"));

    ByteVector nested = Hex("01");
    // Each round makes the whole list so far the only item of a new one. A renderer that followed
    // every level would recurse 5000 deep.
    for (int depth = 0; depth < 5000; ++depth) nested = Wrapped(nested);
    EXPECT_LT(Rendered(nested).size(), 100U);
}

TEST(DBparam, WideTextBecomesUtf16WithPairs) {
    const DBparam holder(std::wstring_view(L"a\U0001F600"));
    EXPECT_EQ(holder.kind, DBparam::Kind::Unicode);
    // U+1F600 becomes the pair D83D DE00. The length counts bytes, 6 here, and the 2 takes in the
    // two-byte NUL behind them.
    EXPECT_EQ(ByteVector(holder.data, holder.data + holder.lengthOrExponent + 2),
              Hex("61 00 3D D8 00 DE 00 00"));
}

TEST(Reader, ReadsItsOwnCopyAndStopsAtTheEnd) {
    Reader reader(nullptr, "test");
    // The vector from Hex is gone after this statement, so the reads below work only if the reader
    // has copied its bytes.
    reader.SetBuffer(Hex("03 04 07  04 02 41 00  04 01 41 42  04 04 39 30").data(), 15);

    int number = 0;
    EXPECT_EQ(reader.GetInt(number), 0);
    EXPECT_EQ(number, 7);

    char text[3];
    int length = 3;
    bool unicode = false;
    EXPECT_EQ(reader.GetString(text, length, unicode), 0);
    EXPECT_TRUE(unicode && length == 2);

    // The length is both capacity and result. The call before left 2 in it, while "AB" needs 3
    // with its NUL, so the call fails and stores 3. That is too little for 12345, which needs 6. A
    // failed call still moves past its item, which is why nothing is left afterwards.
    EXPECT_EQ(reader.GetString(text, length, unicode), 704);  // no room for the NUL
    EXPECT_EQ(length, 3);
    EXPECT_EQ(reader.GetString(text, length, unicode), 704);  // nor for 12345
    EXPECT_EQ(length, 6);

    EXPECT_FALSE(reader.hasNext());
    EXPECT_EQ(reader.GetInt(number), 708);
}

TEST(Reader, HandsOverEachHolder) {
    Reader reader(nullptr, "test");
    reader.SetBuffer(Hex("03 04 07").data(), 3);

    DBparam* holder = nullptr;
    ASSERT_EQ(reader.GetParameter(holder), 0);
    // The caller owns the holder it receives, so it is wrapped at once to be freed. The next call
    // must set the pointer to null, as it would otherwise still point at the freed holder.
    EXPECT_EQ(std::unique_ptr<DBparam>(holder)->intValue, 7);
    EXPECT_EQ(reader.GetParameter(holder), 708);
    EXPECT_EQ(holder, nullptr);
}

}  // namespace
}  // namespace Vantorell
