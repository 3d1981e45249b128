// What a connection does differently in the 8-bit libraries.
#include "ConnectionFixture.h"

namespace Vantorell {
namespace {

using ConnectionNarrowTest = ConnectionFixture;

TEST_F(ConnectionNarrowTest, NothingSetsUnicodeSqlTypes) {
    WriteDataSource("Unicode SQLTypes=1\n");
    Configure("DSN=a");
    LogOn({}, "UNICODE SQLTYPES=1;UNICODESQLTYPES=1");
    EXPECT_EQ(settings.unicodeSqlTypes, std::nullopt);
}

TEST_F(ConnectionNarrowTest, TextsOfAUnicodeServerAreLatin1) {
    peer.Expect("HS").Reply(0, support::HandshakeReply());
    peer.Expect("CN").Reply(kSecurityError, support::List("caf\xC3\xA9 \xE9!"));
    EXPECT_EQ(Connect(), SQL_ERROR);
    EXPECT_EQ(connection.errorText, L"cafÃ© é!");
}

}  // namespace
}  // namespace Vantorell
