/*
 * Checks the reader and writers of ini files against small files made in a scratch folder.
 * GetPrivateProfileString returns one value, or a list of null-separated entries when the key, or
 * both section and key, are empty; the integer and wide readers are tested for how they treat the
 * same kind of text. Results are compared together with the bytes written, because the returned
 * length and the contents follow different rules when the buffer is short.
 */
#include "runtime/Profile.h"

#include <gtest/gtest.h>

#include "runtime/Init.h"
#include "runtime/Text.h"
#include "support/Process.h"

namespace Vantorell {
namespace {

using namespace std::literals;

class Profile : public testing::Test {
protected:
    support::ScratchFolder folder;
    // Must be declared after `folder`, which its initializer uses.
    std::string path =
        folder.Write("odbc.ini",
                     "[ spaced ]\nHost=no\n"
                     "[MyDsn] remark\n;Host=no\n Host=no\nHost = server1 \t\nUrl=a=b\nBare\nName=é\n"
                     "[other]\nPortNumber= -5x\nPort=6\nLast=1");
};

// Sections match in full and keys by their beginning, both without regard to case: "Ho" finds
// Host, and "Port" in [other] finds PortNumber first. A line that starts with a space or has no
// equals sign is passed over, and spaces inside the brackets belong to the section's name.
TEST_F(Profile, FindsValues) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"MYDSN", "host", "server1"},  {"MyDsn", "Ho", "server1"},   {"MyDsn", "Url", "a=b"},
        {"MyDsn", "Bare", "default"},  {"MyDsn", "Port", "default"}, {"My", "Host", "default"},
        {"spaced", "Host", "default"}, {"other", "Port", "-5x"},     {"other", "Last", "1"},
    };
    for (const auto& [section, key, value] : cases) {
        char out[16];
        // The default counts like a found value, so it returns 7.
        EXPECT_EQ(GetPrivateProfileString(section, key, "default", out, sizeof out, path.c_str()),
                  strlen(value));
        EXPECT_STREQ(out, value) << section << "/" << key;
    }
}

TEST_F(Profile, ReadsLinesEndedByCrLfAsThoseEndedByLf) {
    const std::string crLf =
        folder.Write("crlf.ini", "[A]\r\nHost = h \r\nPassword=p\r\nPort=5\r\n\r\n[B]\r\n");
    char out[16];
    EXPECT_EQ(GetPrivateProfileString("A", "Password", "", out, sizeof out, crLf.c_str()), 1u);
    EXPECT_STREQ(out, "p");
    EXPECT_EQ(GetPrivateProfileString("A", "Host", "", out, sizeof out, crLf.c_str()), 1u);
    EXPECT_STREQ(out, "h");
    EXPECT_EQ(GetPrivateProfileInt("A", "Port", 0, crLf.c_str()), 5);
    std::string lines(32, '#');
    // Lists keep the lines as written, spaces included, but without the carriage return. The three
    // lines take 10 + 11 + 7 bytes with their nulls; the blank line adds an empty entry and the
    // list its closing null, which makes 30.
    EXPECT_EQ(GetPrivateProfileString("A", "", "", lines.data(), lines.size(), crLf.c_str()), 30u);
    EXPECT_EQ(lines.substr(0, 30), "Host = h \0Password=p\0Port=5\0\0\0"sv);
    EXPECT_EQ(GetPrivateProfileString("", "", "", lines.data(), lines.size(), crLf.c_str()), 4u);
    EXPECT_EQ(lines.substr(0, 5), "A\0B\0\0"sv);
}

TEST_F(Profile, ReadsNumbersFromTheirOwnSectionOnly) {
    // Reading stops at the x of "-5x".
    EXPECT_EQ(GetPrivateProfileInt("other", "Port", 9, path.c_str()), -5);
    EXPECT_EQ(GetPrivateProfileInt("other", "Last", 9, path.c_str()), 1);
    EXPECT_EQ(GetPrivateProfileInt("MyDsn", "Port", 9, path.c_str()), 9);
    EXPECT_EQ(GetPrivateProfileInt("other", "Port", 9, folder.Path("missing").c_str()), 9);
}

// An entry that does not fit is left out whole. With 8 bytes the key list keeps only a=1 yet
// returns 9, the size of the full list. A single value that does not fit is not written at all:
// the default's seven letters need eight bytes.
TEST_F(Profile, CopiesOnlyWhatFits) {
    const std::string lists = folder.Write("lists.ini", "[A]\na=1\nb=2\n[B]\n");
    const struct {
        const char* section;
        const char* key;
        unsigned size;
        unsigned result;
        std::string_view written;
    } cases[] = {
        {"", "", 5, 4, "A\0B\0\0"sv},
        {"", "", 4, 3, "A\0\0"sv},
        {"", "", 1, 0, "\0"sv},
        {"", "", 0, 0, ""},
        {"A", "", 9, 9, "a=1\0b=2\0\0"sv},
        {"A", "", 8, 9, "a=1\0\0"sv},
        {"A", "", 0, 5, ""},
        {"A", "a", 1, 0, ""},
        {"A", "c", 7, 0, ""},
    };
    for (const auto& [section, key, size, result, written] : cases) {
        std::string out(12, '#');
        EXPECT_EQ(GetPrivateProfileString(section, key, "default", out.data(), size, lists.c_str()), result);
        EXPECT_EQ(out, std::string(written).append(12 - written.size(), '#'));
    }
}

// What is not text in the locale was written for another one, and is taken byte by byte as Latin-1.
TEST_F(Profile, TheWideReaderTakesValuesInTheLocaleOrElseAsLatin1) {
    // The same word is stored once with ü as two bytes and once as the single byte FC. In a
    // Latin-1 locale each byte is a character, so the first form reads as Ã¼.
    const std::string values = folder.Write("values.ini", "[A]\nUtf8=Z\xC3\xBCrich\nLatin1=Z\xFCrich\n");
    const struct {
        const char* locale;
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {support::kUtf8Locale, L"Utf8", L"Zürich"},
        {support::kUtf8Locale, L"Latin1", L"Zürich"},
        {support::kLatin1Locale, L"Utf8", L"ZÃ¼rich"},
        {support::kLatin1Locale, L"Latin1", L"Zürich"},
    };
    for (const auto& [locale, key, value] : cases) {
        const support::ScopedLocale scope(locale);
        wchar_t out[16];
        EXPECT_EQ(SQLGetPrivateProfileStringW(L"A", key, L"", out, 16, FromLocale(values).c_str()),
                  std::wcslen(value));
        EXPECT_STREQ(out, value) << locale;
    }
}

TEST_F(Profile, TheWideReaderAlwaysTerminates) {
    wchar_t out[4];
    EXPECT_EQ(SQLGetPrivateProfileStringW(L"MyDsn", L"Name", L"", out, 4, FromLocale(path).c_str()), 1);
    EXPECT_STREQ(out, L"é");
    // "server1" does not fit in four characters, and the result is empty, not a cut value.
    EXPECT_EQ(SQLGetPrivateProfileStringW(L"MyDsn", L"Host", L"", out, 4, FromLocale(path).c_str()), 0);
    EXPECT_STREQ(out, L"");
}

TEST_F(Profile, AConfigFileWhoseNameIsNotAsciiIsRead) {
    // ë takes two bytes in the file's name, so the path has to survive the step from bytes to wide
    // text.
    const support::ScopedVariable named("ODBCINI", folder.Write("zoë.ini", "[A]\na=1\n").c_str());
    char found[Init::kConfigPathSize];
    Init::LookupCfg(found);
    wchar_t out[4];
    SQLGetPrivateProfileStringW(L"A", L"a", L"", out, 4, CFGLOC);
    EXPECT_STREQ(out, L"1");
}

TEST_F(Profile, WritersAppendAndRemove) {
    const std::string written = folder.Path("odbc.ini.CUR");
    cfg_log_section("A", written.c_str());
    cfg_log_ent_int("Port", -1, written.c_str());
    cfg_log_ent_string("Host", "h", written.c_str());
    EXPECT_EQ(folder.Read("odbc.ini.CUR"), "[A]\nPort=-1\nHost=h\n");
    // Takes the path of the ini file itself and removes the .CUR file beside it.
    cfg_rm_cur(path.c_str());
    EXPECT_FALSE(std::filesystem::exists(written));
}

}  // namespace
}  // namespace Vantorell
