// The transport under a connection: something that moves exact numbers of bytes to and from the server.
// Devices do no locking; their callers hold the connection's mutex.
#pragma once

#include <sys/time.h>

#include <cstddef>

namespace Vantorell {

// Connect, Receive and Send return 0 for success and never for a failure: kTimeout, kSocketErrorBase plus
// errno, or any code of a transport library. A null time-out waits without limit.
class CommDevice {
public:
    CommDevice() = default;
    CommDevice(const CommDevice&) = delete;
    CommDevice& operator=(const CommDevice&) = delete;

    virtual int Connect(const timeval* timeout) = 0;
    // Releases the transport. The object stays, and may be closed again.
    virtual void Close() = 0;

    // Both move exactly `length` bytes. After a failure it is not known how many have moved.
    virtual int Receive(void* buffer, std::size_t length, const timeval* timeout) = 0;
    virtual int Send(const void* buffer, std::size_t length, const timeval* timeout) = 0;

    // A blocking socket waits without limit, whatever time-out it is given.
    virtual void SetBlocking(bool blocking) = 0;

    // Both return the size in force.
    virtual int SetRecvBufferSize(int size) = 0;
    virtual int SetSendBufferSize(int size) = 0;

    // Describes the last failure, in the process locale. May be empty or null.
    virtual const char* GetConnectionErrorText() = 0;

    // Only the binding interface calls these two.
    virtual void SetMode(int /*mode*/) {}
    virtual int GetRecordLen() { return 0; }

    virtual ~CommDevice() = default;
};

}  // namespace Vantorell
