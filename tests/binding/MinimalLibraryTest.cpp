// Runs with a secure-connect library that has none of the optional entry points.
#include "BindingFixture.h"
#include "support/transports/SecureConnect.h"

namespace support {
namespace {

using MinimalLibraryTest = BindingFixture;

TEST_F(MinimalLibraryTest, TheRequiredEntryPointsAreEnough) {
    auto& library = SecureConnect::Loaded();
    Connect({}, "AUTHENTICATION METHOD=2");
    EXPECT_EQ(library.level, 10);
    ExpectQueryToWork();

    library.sendFails = true;
    EXPECT_EQ(Statement(connection).Execute("DELETE FROM t"), SQL_ERROR);
    library.connectFails = true;
    EXPECT_EQ(BindingSecureConnect(10), -1);
    EXPECT_EQ(connection.Native(), 459);
    EXPECT_EQ(BindingConnect(false, "local"), -1);
    EXPECT_EQ(connection.Native(), 498);
}

}  // namespace
}  // namespace support
