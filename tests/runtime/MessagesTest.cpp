#include "runtime/Messages.h"

#include <gtest/gtest.h>

namespace Vantorell {
namespace {

TEST(Messages, NumbersGiveATextAndAStateForEachOdbcVersion) {
    const struct {
        ErrorNumber code;
        const wchar_t* text;
        const wchar_t* odbc3;
        const wchar_t* odbc2;
    } cases[] = {
        {kOutOfRange, L"Numeric value out of range", L"22003", L"22003"},
        {kInvalidColumnNumber, L"Invalid column number", L"07009", L"S1002"},
        {kFunctionSequenceError, L"Function sequence error", L"HY010", L"S1010"},
        {kValidationFailed, L"Validation failed in INSERT. ", L"HY000", L"S1000"},
        {kInvalidCursorState, L"Invalid cursor state", L"24000", L"24000"},
        {kNotCursorSpecification, L"Prepared statement not a cursor-specification", L"07005", L"24000"},
        {41, L"UNKNOWN MSG", L"42000", L"37000"},
        {33, L"UNKNOWN MSG", L"42S02", L"S0002"},
        {29, L"UNKNOWN MSG", L"HY000", L"S1000"},
        // A transport's failures end the link, with a text or without. In 16 bits, a conversion's refusal,
        // which never stays on a handle as it is, is the highest status, with which a reply breaks the link.
        {kNotConvertible, L"UNKNOWN MSG", L"08S01", L"08S01"},
        {kSocketErrorBase + 104, L"Socket: Connection reset by peer (due to timeout or reboot)", L"08S01",
         L"08S01"},
        {10060, L"UNKNOWN MSG", L"08S01", L"08S01"},
        {static_cast<ErrorNumber>(40000), L"<Total Time>", L"08S01", L"08S01"},
        {kInvalidValue, L"Error in assignment", L"22018", L"22005"},
    };
    for (const auto& [code, text, odbc3, odbc2] : cases) {
        std::wstring state = L"replaced";
        EXPECT_STREQ(LoadMyString(code), text);
        set_sql_state(code, state, 3);
        EXPECT_EQ(state, odbc3);
        set_sql_state(code, state, 0);
        EXPECT_EQ(state, odbc2);
    }
}

TEST(Messages, TheKeywordPiecesJoinIntoOneList) {
    for (unsigned short id = kFirstKeywordsMessage; id <= kLastKeywordsMessage; ++id) {
        ASSERT_TRUE(HasMessage(id));
        EXPECT_EQ(std::wstring_view(LoadMyString(id)).ends_with(L','), id != kLastKeywordsMessage);
    }
}

}  // namespace
}  // namespace Vantorell
