/*
 * Compares the runtime's character tables with the system's iconv, byte by byte and in both
 * directions. A table of pages gives each server name its iconv name and the places where the two
 * are meant to differ. From these a helper works out the character expected for a byte. Further
 * tests cover how a server name selects a table, which byte wins when a page holds a character
 * twice, and what a number without a table does.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <numeric>
#include <vector>

#include "runtime/Convchar.h"

namespace Vantorell {
namespace {

// A page as the server names it and as iconv does, with its deviations. `changed` maps a byte to
// another character than the standard's; bytes in `undefinedRanges`, both ends included, stand for
// the character of their own number.
struct CodePage {
    const wchar_t* serverName;
    const char* standard;
    std::map<int, wchar_t> changed = {};
    std::vector<std::pair<int, int>> undefinedRanges = {};
};

// In the order of their table numbers.
const CodePage kCodePages[kCodePageCount] = {
    {L"CP1251", "CP1251", {{0x98, 0x02DC}}},
    {L"LATIN1", "ISO-8859-1"},
    {L"LATIN2", "ISO-8859-2"},
    {L"LATIN3", "ISO-8859-3"},
    {L"LATINC", "ISO-8859-5"},
    {L"LATING", "ISO-8859-7", {{0xA1, 0x02BD}, {0xA2, 0x02BC}}, {{0xA4, 0xA5}, {0xAA, 0xAA}}},
    {L"LATINH", "ISO-8859-8", {{0xAF, 0x203E}}, {{0xFD, 0xFE}}},
    {L"CP1250", "CP1250"},
    {L"CP1256", "CP1256"},
    {L"CP874", "CP874"},
    {L"CP1252", "CP1252"},
    {L"CP1253", "CP1253"},
    {L"CP1255",
     "CP1255",
     {{0xAF, 0x030D}},
     {{0x88, 0x88}, {0x98, 0x98}, {0xA4, 0xA4}, {0xC0, 0xD8}, {0xFD, 0xFE}}},
    {L"CP866", "CP866"},
    {L"LATINA", "ISO-8859-6"},
    {L"LATINT", "ISO-8859-11"},
    {L"LATIN7", "ISO-8859-13"},
    {L"LATIN9", "ISO-8859-15"},
    {L"CP1257", "CP1257"},
};

// The deviations are looked up first, so iconv is asked only about bytes on which both sides
// should agree.
wchar_t Expected(const CodePage& page, iconv_t converter, int byte) {
    if (page.changed.contains(byte)) return page.changed.at(byte);
    for (const auto& [first, last] : page.undefinedRanges)
        if (byte >= first && byte <= last) return byte;

    char input = static_cast<char>(byte);
    wchar_t character = byte;  // stays so where the standard has a gap
    char* from = &input;
    char* to = reinterpret_cast<char*>(&character);
    std::size_t fromLeft = 1;
    std::size_t toLeft = sizeof character;
    iconv(converter, &from, &fromLeft, &to, &toLeft);
    // Without input, iconv writes out a character it may have held back to join with a following
    // accent, and returns to its initial state for the next byte.
    iconv(converter, nullptr, nullptr, &to, &toLeft);
    return character;
}

TEST(CodePages, AgreeWithTheSystemInBothDirections) {
    unsigned char bytes[256];
    std::iota(std::begin(bytes), std::end(bytes), 0);
    for (int table = 0; table < kCodePageCount; ++table) {
        const CodePage& page = kCodePages[table];
        SCOPED_TRACE(page.standard);
        // The position in the array is the table number, so a page out of order fails here.
        EXPECT_EQ(ServerDefTable(page.serverName), table);

        std::wstring wide;
        unsigned char back[256];
        ASSERT_EQ(CharToWString(bytes, 256, wide, table), 256);
        ASSERT_EQ(UnicodeToServerChar(wide.data(), 256, back, 256, table), 256);

        iconv_t converter = iconv_open("WCHAR_T", page.standard);
        // iconv_open reports failure as -1 and not as null.
        ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
        for (int byte = 0; byte < 256; ++byte) {
            EXPECT_EQ(wide[byte], Expected(page, converter, byte)) << byte;
            // find gives the first byte with that character, so of two equal ones the lower must
            // come back. In LATINH, 0xAA is × and the gap at 0xD7 stays U+00D7, also ×; both
            // return as 0xAA.
            EXPECT_EQ(back[byte], wide.find(wide[byte])) << byte;
        }
        iconv_close(converter);
    }
}

TEST(CodePages, AreNamedByTheirFirstSixLetters) {
    // Case does not matter and letters after the sixth are ignored, but a shorter name must match
    // whole: CP8740 is not CP874. Unknown, partial and empty names fall to table 1, LATIN1.
    const std::pair<const wchar_t*, int> cases[] = {{L"latin2", 2}, {L"Latin9_General", 17}, {L"cp874", 9},
                                                    {L"CP8740", 1}, {L"LATIN", 1},           {L"", 1}};
    for (const auto& [name, table] : cases) EXPECT_EQ(ServerDefTable(name), table) << name;
}

TEST(CodePages, ACharacterHeldTwiceKeepsItsOwnByteOnlyFromUtf8) {
    const int hebrew = ServerDefTable(L"LATINH");
    unsigned char byte = 0;
    UnicodeToServerChar(L"×", 1, &byte, 1, hebrew);
    EXPECT_EQ(byte, 0xAA);
    // The same character by another way: from UTF-8 it keeps 0xD7, the byte equal to its code
    // point, where the wide conversion above takes the first match.
    UTF8ToChar("×", -1, &byte, 1, hebrew);
    EXPECT_EQ(byte, 0xD7);
}

TEST(CodePages, ANumberWithoutATableIsLatin1) {
    std::wstring wide;
    // The second number is one past the last table.
    for (const int table : {kNoCodePage, kCodePageCount}) {
        CharToWString("\xE9", 1, wide, table);
        EXPECT_EQ(wide, L"é");
    }
}

}  // namespace
}  // namespace Vantorell
