// The stand-in for the secure-connect library. It secures nothing.
#include "support/transports/SecureConnect.h"

#include <sys/time.h>

#include "support/transports/Tcp.h"

namespace {

struct Link {
    int socket;
    int level;
};

}  // namespace

extern "C" {

// Loaded() looks this object up by its symbol name, so the two must be renamed together.
support::SecureConnect secureConnect;
const char* VEXAconnectErrorString = nullptr;

int VEXAconnectGetErrorCode(Link* /*link*/) {
    // The text reaches the exported pointer only when the code is asked for.
    VEXAconnectErrorString = secureConnect.errorText;
    return secureConnect.errorCode;
}

Link* VEXAconnectToHostPort(const char* host, const char* port, const timeval* /*timeout*/, int level,
                            const char* principal) {
    ++secureConnect.connects;
    secureConnect.host = host;
    secureConnect.level = level;
    secureConnect.principal = principal;
    // A connection that is to fail does not dial at all; the arguments are recorded all the same.
    secureConnect.socket = secureConnect.connectFails ? -1 : support::Dial(std::stoi(port));
    return secureConnect.socket < 0 ? nullptr : new Link{secureConnect.socket, level};
}

int VEXAconnectSend(Link* link, const void* buffer, size_t length, const timeval* /*timeout*/) {
    // Success is 1 here, whereas VEXAconnectRecv reports it as 0.
    return !secureConnect.sendFails && support::SendAll(link->socket, buffer, length);
}

int VEXAconnectRecv(Link* link, void* buffer, size_t length, const timeval* /*timeout*/) {
    // A preset result is returned with the socket unread. Otherwise the call blocks until the
    // whole length is there, and a connection that ends sooner gives -1.
    if (secureConnect.receiveResult != 0) return secureConnect.receiveResult;
    return recv(link->socket, buffer, length, MSG_WAITALL) == static_cast<ssize_t>(length) ? 0 : -1;
}

void VEXAconnectClose(Link* link) {
    // The count outlives the link, which is deleted here and must not be used again.
    ++secureConnect.closes;
    close(link->socket);
    delete link;
}

int VEXAconnectGetSecurityLevel(Link* link) {
    return secureConnect.levelInForce < 0 ? link->level : secureConnect.levelInForce;
}

int VEXAconnectGetSocketDescriptor(Link* link) {
    return link->socket;
}

int VEXAconnectSetLocalBindings(const char* first, const char* second) {
    // A null binding is recorded as empty, so null and "b" give ",b".
    secureConnect.localBindings = std::string(first ? first : "") + "," + (second ? second : "");
    return 0;
}

}  // extern "C"
