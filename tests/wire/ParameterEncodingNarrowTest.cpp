/*
 * Checks how the 8-bit libraries treat wide SQL types: 8-bit text, bytes, dates and times are
 * refused for them, though wide text is taken and sent as 8-bit. An empty text fails with
 * kInvalidValue, not kRestrictedConversion.
 */
#include "wire/ParameterEncoding.h"

namespace {

using namespace Vantorell;
using namespace support;

TEST_F(ParameterEncoding, The8BitLibrariesKnowNoWideSqlTypes) {
    Expect({
        {CChar("a"), SQL_WVARCHAR, kRestrictedConversion},
        {CBinary("ab"), SQL_WLONGVARCHAR, kRestrictedConversion},
        {CChar(""), SQL_WVARCHAR, kInvalidValue},
        {CDate({2024, 1, 5}), SQL_WCHAR, kRestrictedConversion},
        {CTime({1, 2, 3}), SQL_WCHAR, kRestrictedConversion},
        {CTimestamp({2024, 1, 5, 1, 2, 3, 0}), SQL_WVARCHAR, kRestrictedConversion},

        {CChar("a"), SQL_VARCHAR, String8("a")},
        {CChar(""), SQL_VARCHAR, String8("")},
        {CTime({1, 2, 3}), SQL_CHAR, String8("01:02:03")},
        {CWide(L"a"), SQL_WVARCHAR, String8("a")},
    });
}

}  // namespace
