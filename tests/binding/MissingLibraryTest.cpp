// Runs once without the transport libraries, and once with libraries that lack a required entry point.
#include "BindingFixture.h"
#include "support/transports/SharedMemoryJob.h"

namespace support {
namespace {

using MissingLibraryTest = BindingFixture;

TEST_F(MissingLibraryTest, APlainConnectionUsesTcp) {
    Connect();
    ExpectQueryToWork();
}

TEST_F(MissingLibraryTest, ASharedMemoryHostStaysOnTcp) {
    const SharedMemoryJob job(peer.Port());
    Connect(job.Logon(), "SERVER=SHM|x");
    ExpectQueryToWork();
    // A connect that takes the channel leaves 0 or 1 in this field, so -1 shows that shared memory
    // was not used.
    EXPECT_EQ(job.channel.flag, -1);
}

TEST_F(MissingLibraryTest, KerberosAndTlsFailByEveryRoadBeforeAByteIsSent) {
    // The blanks and the leading zero matter: a spelling that the driver did not recognise would
    // let the logon go out over plain TCP instead of failing with 459.
    for (const char* keys :
         {"SECURITY LEVEL=10", "SECURITY LEVEL= 10", "AUTHENTICATION METHOD=1", "AUTHENTICATION METHOD=2",
          "AUTHENTICATION METHOD= 1", "AUTHENTICATION METHOD=01", "SERVER=SHM|x;AUTHENTICATION METHOD=1",
          "SERVER=ZIDUZEV;AUTHENTICATION METHOD=2"}) {
        EXPECT_EQ(connection.Connect(peer.ConnectionString(keys)), SQL_ERROR) << keys;
        EXPECT_EQ(connection.Native(), 459) << keys;
        EXPECT_THAT(connection.Message(), testing::HasSubstr("Failed to load vexaconnect executable!"));
    }
    for (const int level : {0, 2, 10}) {
        EXPECT_EQ(BindingSecureConnect(level), -1);
        EXPECT_EQ(connection.Native(), 459);
        // With the last argument true, the binding returns the native code itself. Without it the
        // result is -1, and the code has to be read from the connection.
        EXPECT_EQ(BindingSecureConnect(level, true), 459);
        EXPECT_EQ(cpp_binding_connection_is_alive(connection, false), 0);
    }
    EXPECT_EQ(BindingConnect(false, "local"), -1);
    EXPECT_EQ(connection.Native(), 498);
    EXPECT_EQ(peer.Codes(), "");
}

}  // namespace
}  // namespace support
