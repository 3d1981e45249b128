// What the runtime does differently in the 8-bit drivers.
#include <sql.h>

#include "LogFixture.h"
#include "runtime/Profile.h"
#include "runtime/Text.h"

namespace Vantorell {
namespace {

using Narrow = LogFixture;

TEST_F(Narrow, LongStringsAreFoldedAsBytes) {
    // 74 letters and the two bytes of é make 76, and lines are folded at 75 bytes, so é is split
    // between two lines.
    rc_log_long_string("SQL", (std::string(74, 'x') + "é").c_str(), SQL_NTS);
    EXPECT_EQ(folder.Read("log"), "*** SQL =\n" + std::string(74, 'x') + "\xC3\n\xA9\n***\n");
}

TEST_F(Narrow, ProfileValuesAreInTheProcessLocale) {
    const std::wstring path = FromLocale(folder.Write("odbc.ini", "[A]\nName=é\n"));
    wchar_t out[] = L"####";
    // é is two bytes in the file, but the result counts wide characters.
    EXPECT_EQ(SQLGetPrivateProfileStringW(L"A", L"Name", L"", out, 4, path.c_str()), 1);
    EXPECT_STREQ(out, L"é");
}

}  // namespace
}  // namespace Vantorell
