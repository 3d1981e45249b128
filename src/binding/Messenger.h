// What a caller of the binding interface exchanges raw messages through.
#pragma once

#include <cstdint>

#include "engine/Connection.h"
#include "engine/Statement.h"

namespace Vantorell {

inline constexpr int kBindingFailure = SQL_ERROR;

// 0 while the connection is connected; else its error number, or kBindingFailure when it has none.
int ConnectionCPPFailure(const Connection& connection);

// The operations expect the caller to hold connMutex, and return 0 or why the connection is closed.
class Cpp_binding_messenger {
public:
    explicit Cpp_binding_messenger(Connection& connection) : protocolVersion(connection.protocolVersion) {}
    Cpp_binding_messenger(const Cpp_binding_messenger&) = delete;
    Cpp_binding_messenger& operator=(const Cpp_binding_messenger&) = delete;

    Connection& Owner() const { return *statement->ownerConnection; }

    int put_header(RequestCode code, unsigned length, bool last, void* header);
    int send(const void* buffer, unsigned length);
    int get_header(unsigned& length, bool& last, int& status);
    int receive(unsigned length, void* buffer);

    Statement* statement = nullptr;  // allocated and freed through the ODBC functions
    const std::uint32_t protocolVersion;

private:
    bool HasContinuationBit() const { return protocolVersion >= ProtocolWith::ContinuationBit; }
    int SettleReadAhead();

    bool replyComesNext_ = false;  // no statement's reply lies before the one to this messenger's request
};

}  // namespace Vantorell
