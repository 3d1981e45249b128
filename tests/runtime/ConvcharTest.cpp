/*
 * Pins down the conversions between wide text, locale bytes, UTF-8, UTF-16 and one-byte code
 * pages, by both the number returned and the exact bytes left in the destination. The Converters
 * tests are mostly tables of CASE rows handed to Check, which runs each row on a fresh buffer. The
 * StringBuilders tests cover the functions that fill a std::string or std::wstring instead.
 * Results for locale text depend on the locale in force when a row runs, so the Latin-1 test
 * switches it before its table is checked.
 */
#include "runtime/Convchar.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/Text.h"
#include "support/Process.h"

namespace Vantorell {
namespace {

using namespace std::literals;

// Under this code page argument the rows expect byte 0x80 for € and 0xE9 for é; 😀 has no byte
// there and becomes a question mark.
constexpr int kWindows1252 = 10;
// The string builders take this as the length of a null-terminated text, whereas the converters in
// the tables take -1.
constexpr int kNts = -3;

// The text "aé€😀", whose characters take one to four bytes of UTF-8.
constexpr const wchar_t* kWide = L"aé€😀";
// The characters start at bytes 0, 1, 3 and 6 and the text ends at 10, so a length of 9 cuts the
// last one.
constexpr const char* kUtf8 = "aé€😀";
// Five units for four characters, because 😀 takes a surrogate pair.
constexpr const char16_t* kUtf16 = u"aé€😀";

template <class Char>
std::string BytesOf(std::basic_string_view<Char> text) {
    // The length comes from the view and not from a terminator, so a \0 written in a literal stays
    // in the expected bytes, as wide as Char.
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(Char)};
}

wchar_t* AsWide(char* buffer) {
    // The result may be unaligned for wchar_t, so the tables only pass it on and never read
    // through it.
    return reinterpret_cast<wchar_t*>(buffer);
}

struct Case {
    const char* name;
    std::function<int(char* out)> convert;
    int result;
    // Holds terminators too: "" means that nothing is written, while "\0"s means one null byte.
    // Without the suffix a literal would end at its first null.
    std::string written;
};

// The destination is not aligned, and all of it but `written` must stay untouched.
void Check(const std::vector<Case>& cases) {
    for (const Case& test : cases) {
        std::string buffer(48, '#');
        // A `written` of "a?" gives one #, the two characters and 45 more #, so a stray byte
        // before or after the output shows up as a difference.
        const std::string expected = std::string(buffer).replace(1, test.written.size(), test.written);
        EXPECT_EQ(test.convert(buffer.data() + 1), test.result) << test.name;
        EXPECT_EQ(buffer, expected) << test.name;
    }
}

// The text of the call becomes the row's name in a failure message. The call must name its
// destination `out`; rows that pass nullptr leave it unused.
#define CASE(call, result, written)                                              \
    Case {                                                                       \
#call, [&]([[maybe_unused]] char* out) { return call; }, result, written \
    }

// Sizes for UnicodeToServerUni are in bytes: 12 holds five units and a terminator, 11 only the
// units, and 8 stops after three because a surrogate pair is not split. UnicodeToLatin1 returns 0
// when it has written and the length when it is given no buffer. UnicodeToUTF8 reports kDoesNotFit
// but still leaves the whole characters that fitted.
TEST(Converters, FromWideText) {
    Check({
        CASE(UnicodeToMultiByte(kWide, -1, out, 20), 10, kUtf8),
        CASE(UnicodeToMultiByte(kWide, 4, out, 9), 6, "aé€"),
        CASE(UnicodeToMultiByte(kWide, 4, out, 0), 10, ""),
        CASE(UnicodeToMultiByte(kWide, 4, out, -1), 0, ""),
        CASE(UnicodeToMultiByte(L"a\xD800\0b", 4, out, 9), 2, "a?"),
        CASE(UnicodeToMultiByte(nullptr, 4, out, 9), 0, ""),
        CASE(UnicodeToServerUni(kWide, 4, out, 12), 5, BytesOf(u"aé€😀\0"sv)),
        CASE(UnicodeToServerUni(kWide, 4, out, 11), 5, BytesOf(u"aé€😀"sv)),
        CASE(UnicodeToServerUni(kWide, 4, out, 8), 3, BytesOf(u"aé€"sv)),
        CASE(UnicodeToServerUni(kWide, 4, nullptr, 0), 5, ""),
        CASE(UnicodeToServerChar(kWide, -1, out, 5, kWindows1252), 4, "a\xE9\x80?\0"s),
        CASE(UnicodeToServerChar(kWide, -1, out, 2, kWindows1252), 2, "a\xE9"),
        CASE(UnicodeToLatin1(kWide, 2, out, 3), 0, "a\xE9\0"s),
        CASE(UnicodeToLatin1(L"\x141\xFF\x1F600z", -1, out, 5), 0, "?\xFF?z\0"s),
        CASE(UnicodeToLatin1(kWide, -1, nullptr, 0), 4, ""),
        CASE(UnicodeToUTF8(kWide, 4, out, 10), 10, kUtf8),
        CASE(UnicodeToUTF8(kWide, 4, out, 9), kDoesNotFit, "aé€"),
        CASE(UnicodeToUTF8(kWide, 4, nullptr, 0), 10, ""),
        CASE(UnicodeToUTF8(L"\x110000", 1, out, 9), 1, "?"),
        CASE(UnicodeToUTF8(L"a\xD800z\xDFFF", 4, out, 9), 4, "a?z?"),
        CASE(UnicodeToUTF8(L"a\xD800z\xDFFF", 4, nullptr, 0), 4, ""),
    });
}

// Each byte that belongs to no character gives one question mark, so an overlong form and an
// encoded surrogate of three bytes each give six. A sequence cut by the length, as in 9 bytes of
// kUtf8, gives nothing.
TEST(Converters, FromAUtf8Locale) {
    Check({
        CASE(MultiByteToUnicode(kUtf8, -1, AsWide(out), 9), 4, BytesOf(L"aé€😀"sv)),
        CASE(MultiByteToUnicode(kUtf8, 9, AsWide(out), 9), 3, BytesOf(L"aé€"sv)),
        CASE(MultiByteToUnicode(kUtf8, 9, nullptr, 0), 3, ""),
        CASE(MultiByteToUnicode("\xE9t\xE9", -1, AsWide(out), 9), 3, BytesOf(L"?t?"sv)),
        CASE(MultiByteToUnicode("\xE0\x80\xA7\xED\xA0\x80", 6, AsWide(out), 9), 6, BytesOf(L"??????"sv)),
        CASE(MultiByteToUnicode("a\0b", 3, AsWide(out), 9), 1, BytesOf(L"a"sv)),
        CASE(MultiByteToServerUni(kUtf8, 10, out, 20), 5, BytesOf(u"aé€😀"sv)),
        CASE(MultiByteToServerUni(kUtf8, 10, nullptr, 0), 5, ""),
        CASE(MultiByteToServerChar(kUtf8, -1, out, 9, kWindows1252), 4, "a\xE9\x80?"),
        CASE(MultiByteToServerChar("", -1, out, 9, kWindows1252), 0, "\0"s),
        CASE(MultiByteToLatin1(kUtf8, -1, out, 9), 4, "a\xE9??\0"s),
        CASE(MultiByteToLatin1(kUtf8, -1, out, 2), 2, "a\xE9"),
    });
}

// ServerUniToUnicode counts its input in bytes, so 9 means four units and leaves half a pair,
// which is copied as it is. ServerUniToMultiByte counts units and keeps room for a terminator: the
// ten bytes of the whole text need a buffer of 11, and with 10 only six are written. UTF8ToUnicode
// reads a stray 0xA9 as Latin-1.
TEST(Converters, FromTheServersForms) {
    Check({
        CASE(ServerUniToUnicode(kUtf16, 10, AsWide(out), 5), 4, BytesOf(L"aé€😀\0"sv)),
        CASE(ServerUniToUnicode(kUtf16, 9, AsWide(out), 4), 4, BytesOf(L"aé€\xD83D"sv)),
        CASE(ServerUniToUnicode(kUtf16, -1, nullptr, 0), 4, ""),
        CASE(ServerUniToMultiByte(kUtf16, 5, out, 11), 10, "aé€😀\0"s),
        CASE(ServerUniToMultiByte(kUtf16, 5, out, 10), 6, "aé€\0"s),
        CASE(ServerUniToMultiByte(kUtf16, 5, out, 9), 6, "aé€\0"s),
        CASE(ServerUniToMultiByte(u"abc", -1, out, 4), 3, "abc\0"s),
        CASE(ServerUniToMultiByte(u"abc", -1, out, 3), 2, "ab\0"s),
        CASE(ServerUniToMultiByte(u"abc", -1, out, 2), 1, "a\0"s),
        CASE(ServerUniToMultiByte(u"abc", -1, out, 1), 0, "\0"s),
        CASE(ServerUniToMultiByte(kUtf16, 5, nullptr, 0), 10, ""),
        CASE(CharToUnicode("a\x80", -1, AsWide(out), 3, kWindows1252), 2, BytesOf(L"a€\0"sv)),
        CASE(CharToUTF8("a\x80", -1, out, 4, kWindows1252), 4, "a€"),
        CASE(CharToUTF8("a\x80", -1, out, 3, kWindows1252), kDoesNotFit, "a"),
        CASE(CharToUTF8("a\x80", -1, nullptr, 0, kWindows1252), 0, ""),
        CASE(UTF8ToUnicode(kUtf8, -1, AsWide(out), 4), 4, BytesOf(L"aé€😀"sv)),
        CASE(UTF8ToUnicode(kUtf8, -1, AsWide(out), 3), kDoesNotFit, BytesOf(L"aé€"sv)),
        CASE(UTF8ToUnicode(kUtf8, -1, nullptr, 0), 4, ""),
        CASE(UTF8ToUnicode("\xA9\0", 2, AsWide(out), 4), 1, BytesOf(L"©\0"sv)),
        CASE(UTF8ToMultiByte(kUtf8, -1, out, 11), 10, "aé€😀\0"s),
        CASE(UTF8ToMultiByte(kUtf8, -1, nullptr, 0), 11, ""),
        CASE(UTF8ToMultiByte(kUtf8, 10, out, 9), 6, "aé€\0"s),
        CASE(UTF8ToChar(kUtf8, -1, out, 4, kWindows1252), 4, "a\xE9\x80?"),
    });
}

TEST(Converters, InALatin1Locale) {
    // Has to come before Check, which is where the calls in the rows are made.
    const support::ScopedLocale latin1(support::kLatin1Locale);
    Check({
        CASE(UnicodeToMultiByte(kWide, -1, out, 9), 4, "a\xE9??"),
        CASE(ServerUniToMultiByte(kUtf16, -1, out, 9), 4, "a\xE9??\0"s),
        CASE(UTF8ToMultiByte(kUtf8, 10, out, 4), 4, "a\xE9??"),
        CASE(MultiByteToUnicode("\xE9", 1, AsWide(out), 9), 1, BytesOf(L"é"sv)),
    });
    // Unlike MultiByteToUnicode, this converts past a null.
    EXPECT_EQ(FromLocale("\xE9\0\xE9"sv), L"é\0é"sv);
}

TEST(Converters, TellWhereTheyStopped) {
    char out[16];
    const void* rest = nullptr;
    // a and é take three bytes; € would bring that to six and leave no room for the terminator.
    EXPECT_EQ(ServerUniToMultiByteEx(kUtf16, 5, out, 6, &rest), 3);
    EXPECT_STREQ(out, "aé");
    EXPECT_EQ(rest, kUtf16 + 2);
    // A text that would fill the buffer leaves its last character for the terminator.
    EXPECT_EQ(ServerUniToMultiByteEx(kUtf16, 5, out, 10, &rest), 6);
    EXPECT_STREQ(out, "aé€");
    EXPECT_EQ(rest, kUtf16 + 3);

    int needed = 0;
    // Only a is written, since € needs three bytes and two are left; z is not moved up into the
    // gap. The full length, 1 + 3 + 1, is still reported.
    EXPECT_EQ(ServerCharToMultiByte("a\x80z", 3, out, 3, kWindows1252, &needed, true), 1);
    EXPECT_EQ(needed, 5);

    // Goes in as the bytes available and comes out as the bytes used: the three bytes of the cut 😀
    // are left over.
    int length = 9;
    unsigned characters = 0;
    EXPECT_EQ(MultiByteToUTF8(kUtf8, &length, out, sizeof out, &characters), 6);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(characters, 3U);
    // `length` is still 6 from the call before, one more than the room given.
    EXPECT_EQ(MultiByteToUTF8(kUtf8, &length, out, 5, &characters), kDoesNotFit);
}

// Each cut text lies in an allocation of its own size, where AddressSanitizer sees a read past its end.
TEST(Converters, DoNotReadPastACutSequence) {
    for (int length = 7; length < 10; ++length) {
        const std::vector<char> cut(kUtf8, kUtf8 + length);
        EXPECT_EQ(FromUtf8({cut.data(), cut.size()}), L"aé€?");
        // The locale reader shows each leftover byte, so 8 bytes end in two question marks, where
        // FromUtf8 shows one for the whole cut sequence.
        EXPECT_EQ(FromLocale({cut.data(), cut.size()}), L"aé€" + std::wstring(length - 6, L'?'));
        EXPECT_EQ(IncompleteTailLength({cut.data(), cut.size()}), length - 6U);
    }
    // 0xFF can't begin a sequence, so no further bytes would complete it.
    EXPECT_EQ(IncompleteTailLength("a\xFF"), 0U);
}

TEST(StringBuilders, ConvertAllOfALongTextWhereverItsCharactersFall) {
    std::wstring wide;
    std::string utf8;
    std::u16string utf16;
    // The growing runs shift the multi-byte characters to ever different offsets, so that they
    // fall across block boundaries in many ways.
    for (std::size_t run = 0; run < 70; ++run) {
        wide.append(run, L'x') += kWide;
        utf8.append(run, 'x') += kUtf8;
        utf16.append(run, u'x') += kUtf16;
    }

    std::string narrow = "kept";
    // Starts at 1 to show that the count is added to and not set.
    unsigned characters = 1;
    EXPECT_EQ(UnicodeToUTF8String(wide.c_str(), kNts, narrow), std::ssize(utf8));
    EXPECT_EQ(MultiByteToUTF8String(utf8.data(), utf8.size(), narrow, &characters), std::ssize(utf8));
    EXPECT_EQ(narrow, "kept" + utf8 + utf8);
    EXPECT_EQ(characters, 1 + wide.size());

    // The wide builders replace what the string held, whereas the UTF-8 ones above append to it.
    std::wstring out = L"replaced";
    ServerUniToWString(utf16.c_str(), kNts, out);
    EXPECT_EQ(out, wide);
    EXPECT_EQ(MBToWString(utf8.c_str(), kNts, out), std::ssize(wide));
    EXPECT_EQ(out, wide);
    EXPECT_EQ(ToLocale(std::wstring(1000, L'😀')).size(), 4000U);
}

TEST(StringBuilders, WriteALoneSurrogateInUtf8AsAQuestionMark) {
    const std::wstring lone = L"a\xD800z\xDC00";
    std::string built;
    EXPECT_EQ(UnicodeToUTF8String(lone.c_str(), kNts, built), 4);
    EXPECT_EQ(built, "a?z?");
    std::string appended;
    EXPECT_EQ(AppendWideAsUtf8(lone, appended), 4U);
    EXPECT_EQ(appended, "a?z?");
    EXPECT_EQ(ToLocale(lone), "a?z?");
}

TEST(StringBuilders, ReadLocaleTextUpToANulAndShowWhatIsNoCharacter) {
    const std::pair<std::string_view, std::wstring_view> cases[] = {
        {{}, L""}, {"\0"sv, L""}, {"ab\0c"sv, L"ab"}, {"caf\xE9", L"caf?"}};
    for (const auto& [text, expected] : cases) {
        std::wstring out = L"replaced";
        // The first case passes a null pointer with length 0, and the old contents must still be
        // cleared.
        UCPToWString(text.data(), text.size(), out);
        EXPECT_EQ(out, expected);
    }
}

TEST(Text, TellsWideTextFromOtherBytes) {
    EXPECT_TRUE(IsWideText(kWide, 16));
    EXPECT_FALSE(IsWideText(kWide, 15));
    // Eight bytes would make two wide characters, but two UTF-16 letters read as one give a value
    // beyond the last code point, 0x10FFFF.
    EXPECT_FALSE(IsWideText(u"abcd", 8));
}

}  // namespace
}  // namespace Vantorell
