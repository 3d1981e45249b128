// Runs with the stand-in for the shared-memory library alone, so that the logon goes over plain sockets.
#include <dlfcn.h>

#include "BindingFixture.h"
#include "support/transports/SharedMemoryJob.h"

namespace support {
namespace {

using SharedMemoryOnlyTest = BindingFixture;

TEST_F(SharedMemoryOnlyTest, TheLogonsSocketIsClosedOnceSharedMemoryTakesOver) {
    const SharedMemoryJob job(peer.Port());
    Connect(job.Logon(), "SERVER=SHM|x");
    ASSERT_EQ(dlopen("vexaconnect.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(job.channel.flag, 0);

    // The peer serves one link at a time, so it answers only once the logon's socket is closed.
    ExpectQueryOverSharedMemory();
    EXPECT_EQ(job.channel.closes, 1);
}

}  // namespace
}  // namespace support
