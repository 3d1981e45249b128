// The stand-in for the shared-memory library. The other end is a SharedMemoryJob.
#include "support/transports/SharedChannel.h"

using support::SharedChannel;

extern "C" {

int SharedMemory_Initialize(void** channel, unsigned job) {
    *channel = SharedChannel::Map(job, 0);
    // Without O_CREAT a job that has made no channel gives null, reported as 1.
    return *channel ? 0 : 1;
}

int SharedMemory_Connect(SharedChannel* channel, int flag, int wait, int* /*further*/) {
    channel->flag = flag;
    channel->wait = wait;
    return channel->connectResult;
}

int SharedMemory_Read(SharedChannel* channel, char* buffer, const int* length, int* /*further*/) {
    // The pipe hands over at most a bufferful at a time, so reading goes on until the length is
    // reached. A count of 0 means that the pipe was closed first.
    for (const char* const end = buffer + *length; buffer != end;) {
        const size_t count = channel->replies.ReadSome(buffer, end - buffer);
        if (count == 0) return channel->failureCode;
        buffer += count;
    }
    return 0;
}

int SharedMemory_Write(SharedChannel* channel, const char* buffer, int length, int* /*further*/) {
    return channel->requests.Write(buffer, length) ? 0 : channel->failureCode;
}

int SharedMemory_Close(SharedChannel* channel) {
    // This must come before munmap, after which the channel is gone. Closing both pipes wakes a
    // job that waits on either.
    ++channel->closes;
    channel->requests.Close();
    channel->replies.Close();
    return munmap(channel, sizeof *channel);
}

}  // extern "C"
