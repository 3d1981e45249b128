// What the 8-bit libraries deliver differently.
#include "ValueDelivery.h"

namespace Vantorell::delivery {
namespace {

TEST_F(ValueDelivery, WideTextIsRefusedUnlessNull) {
    EXPECT_EQ(Read(Text("abc"), SQL_VARCHAR, SQL_C_WCHAR), "(7006)");
    const Outcome null = Deliver(Text(""), SQL_VARCHAR, SQL_C_WCHAR, 5);
    EXPECT_EQ(null.len, SQL_NULL_DATA);
    EXPECT_EQ(null.buffer, std::string("\0\0\0\0~", 5));
}

TEST_F(ValueDelivery, WideColumnsHoldNoDates) {
    for (const short cType : {SQL_C_TYPE_DATE, SQL_C_TYPE_TIME, SQL_C_TYPE_TIMESTAMP}) {
        EXPECT_EQ(Read(Text("2021-05-06 00:00:00"), SQL_WVARCHAR, cType), "(-1)");
        EXPECT_EQ(Deliver(Text("2021-05-06 00:00:00"), SQL_VARCHAR, cType, 0).result, kOk);
    }
}

// As in the wide library: the server cannot know of the locale.
TEST_F(ValueDelivery, NamesAreInTheServersCharacterSet) {
    server.unicodeFlag = true;
    reply.SetBody(AsBytes(Text("\xE9x")));
    std::wstring name;
    reply.GetMetaData(name);
    EXPECT_EQ(name, L"éx");
}

}  // namespace
}  // namespace Vantorell::delivery
