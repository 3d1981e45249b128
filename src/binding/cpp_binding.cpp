#include "binding/cpp_binding.h"

#include <sqlext.h>

#include <clocale>
#include <memory>

#include "binding/Messenger.h"
#include "odbc/Entry.h"
#include "runtime/Text.h"
#include "wire/SecureDevice.h"

using namespace Vantorell;

namespace {

void TraceCall(const char* name) {
    VEXA_TRACE(kTraceDetail, "C++ Binding", "Function: %s\n", name);
}

// Each of these runs `work` under the lock of a handle, and turns an exception into SQL_ERROR. Unlike the
// frame of the ODBC functions, they leave the handle's diagnostics standing.

template <class Handle, class Work>
int With(SQLHANDLE handle, const char* function, Work work) {
    if (!handle) return kBindingFailure;
    Handle& self = *static_cast<Handle*>(handle);
    return StopExceptions(function, {&self, &MutexOf(self)}, [&] {
        const critical_section lock(MutexOf(self), function);
        return static_cast<SQLRETURN>(work(self));
    });
}

template <class Work>
int WithMessenger(Cpp_binding_messenger* messenger, const char* function, Work work) {
    return With<Connection>(messenger ? &messenger->Owner() : nullptr, function, work);
}

template <class T, class Value>
int Answer(T* out, Value value) {
    if (!out) return kBindingFailure;
    *out = static_cast<T>(value);
    return kOk;
}

// What every way of connecting is told.
struct Destination {
    void StoreIn(ConnectionSettings& settings) const {
        settings.host = OrEmpty(host);
        settings.port = OrEmpty(port);
        settings.namespaceName = OrEmpty(namespaceName);
        settings.uid = OrEmpty(user);
        settings.pwd = OrEmpty(password);
        settings.SetLoginSeconds(timeoutSeconds);
    }

    const wchar_t* host;
    const wchar_t* port;
    const wchar_t* namespaceName;
    const wchar_t* user;
    const wchar_t* password;
    long timeoutSeconds;
};

int ConnectTo(Connection& connection, const Destination& destination, bool transportOnly,
              bool* unicodeServer) {
    connection.ClearDiagnostics();
    destination.StoreIn(connection.settings);
    if (transportOnly) {
        if (unicodeServer) *unicodeServer = false;
        return connection.DeviceConnect();
    }
    const int result = connection.Connect();
    if (unicodeServer) *unicodeServer = connection.unicodeFlag;
    if constexpr (kUnicodeBuild) {
        if (connection.unicodeFlag) connection.settings.unicodeSqlTypes = false;
    }
    return result;
}

}  // namespace

int Vantorell::cpp_binding_get_namespaces(const wchar_t* host, const wchar_t* port, const wchar_t* user,
                                          const wchar_t* password, int timeoutSeconds,
                                          std::list<std::wstring>& namespaces) {
    SQLHENV environment = nullptr;
    SQLHDBC handle = nullptr;
    if (const SQLRETURN failure = SQLAllocEnv(&environment)) return failure;
    int result = SQLAllocConnect(environment, &handle);
    if (result == SQL_SUCCESS) {
        TraceCall("get_namespaces()");
        result = With<Connection>(handle, __func__, [&](Connection& connection) {
            Destination{host, port, nullptr, user, password, timeoutSeconds}.StoreIn(connection.settings);
            return connection.GetNamespaces(namespaces);
        });
        SQLFreeConnect(handle);
    }
    SQLFreeEnv(environment);
    return result;
}

// ---- Connecting.

int cpp_binding_connect(SQLHDBC handle, const wchar_t* host, const wchar_t* port,
                        const wchar_t* namespaceName, const char* firstLocalBinding,
                        const char* secondLocalBinding, const wchar_t* user, const wchar_t* password,
                        unsigned timeoutSeconds, bool transportOnly, bool* unicodeServer) {
    return With<Connection>(handle, __func__, [&](Connection& connection) -> int {
        TraceCall("connect()");
        // The transport alone serves the connection that the driver's own connect made.
        if (!transportOnly) connection.ForgetEarlierSettings();
        connection.settings.authMethod = kPasswordAuth;
        connection.settings.securityLevel = 0;
        if ((firstLocalBinding || secondLocalBinding) &&
            SecureDevice::SetLocalBindings(firstLocalBinding, secondLocalBinding) == kMissingEntryPoint) {
            connection.ClearDiagnostics();
            connection.ReportMissingSecureLibrary();
            return connection.Fail(kMissingEntryPoint);
        }
        return ConnectTo(connection, {host, port, namespaceName, user, password, timeoutSeconds},
                         transportOnly, unicodeServer);
    });
}

int cpp_binding_secure_connect_ex(SQLHDBC handle, const wchar_t* host, const wchar_t* port,
                                  const wchar_t* namespaceName, const wchar_t* servicePrincipal,
                                  int securityLevel, const wchar_t* user, const wchar_t* password,
                                  int timeoutSeconds, bool transportOnly, bool* unicodeServer) {
    return With<Connection>(handle, __func__, [&](Connection& connection) {
        TraceCall("secure connect()");
        if (!transportOnly) connection.ForgetEarlierSettings();
        connection.settings.authMethod = securityLevel == kTlsSecurityLevel ? kTlsAuth : kKerberosAuth;
        connection.settings.securityLevel = securityLevel;
        connection.settings.servicePrincipal = OrEmpty(servicePrincipal);
        return ConnectTo(connection, {host, port, namespaceName, user, password, timeoutSeconds},
                         transportOnly, unicodeServer);
    });
}

int cpp_binding_secure_connect(SQLHDBC handle, const wchar_t* host, const wchar_t* port,
                               const wchar_t* namespaceName, const wchar_t* servicePrincipal,
                               int securityLevel, int timeoutSeconds, bool transportOnly,
                               bool* unicodeServer) {
    return cpp_binding_secure_connect_ex(handle, host, port, namespaceName, servicePrincipal, securityLevel,
                                         nullptr, nullptr, timeoutSeconds, transportOnly, unicodeServer);
}

int cpp_binding_device_disconnect(SQLHDBC handle) {
    return With<Connection>(handle, __func__, [](Connection& connection) {
        connection.DeviceDisconnect();
        return kOk;
    });
}

int cpp_binding_connection_is_alive(SQLHDBC handle, bool probe) {
    const int alive = With<Connection>(handle, __func__, [&](Connection& connection) {
        return connection.Is(kConnected) && (!probe || connection.IsAlive() == kOk);
    });
    return alive == kBindingFailure ? 0 : alive;
}

int cpp_binding_is_two_factor_enabled(SQLHDBC handle, bool* enabled) {
    return With<Connection>(handle, __func__, [&](Connection& connection) {
        return Answer(enabled, connection.IsTwoFactorEnabled().value_or(false));
    });
}

int cpp_binding_send_two_factor_token(SQLHDBC handle, const wchar_t* token, bool* accepted) {
    if (!token || !accepted) return kBindingFailure;
    return With<Connection>(handle, __func__, [&](Connection& connection) {
        return Answer(accepted, connection.SendTwoFactorToken(token));
    });
}

int cpp_binding_clear_odbc_cache(SQLHDBC handle, bool tellServer) {
    TraceCall("clear_odbc_cache()");
    return With<Connection>(handle, __func__, [&](Connection& connection) {
        if (connection.CheckReadAhead() == kOk) connection.ClearCache(tellServer);
        return ConnectionCPPFailure(connection);
    });
}

// ---- Messengers.

int cpp_binding_alloc_messenger(SQLHDBC handle, Cpp_binding_messenger** messenger) {
    TraceCall("alloc_messenger()");
    if (!messenger) return kBindingFailure;
    return With<Connection>(handle, __func__, [&](Connection& connection) {
        auto made = std::make_unique<Cpp_binding_messenger>(connection);
        SQLHSTMT statement = nullptr;
        if (SQLAllocStmt(handle, &statement) != SQL_SUCCESS) return kBindingFailure;
        made->statement = static_cast<Statement*>(statement);
        return Answer(messenger, made.release());
    });
}

int cpp_binding_free_messenger(Cpp_binding_messenger* messenger) {
    TraceCall("free_messenger()");
    const std::unique_ptr<Cpp_binding_messenger> owned(messenger);
    if (owned) SQLFreeStmt(owned->statement, SQL_DROP);
    return kOk;
}

int cpp_binding_get_t_protocol_ver(Cpp_binding_messenger* messenger, std::uint32_t* version) {
    TraceCall("get_t_protocol_ver()");
    return messenger ? Answer(version, messenger->protocolVersion) : kBindingFailure;
}

int cpp_binding_get_srv_locale(Cpp_binding_messenger* messenger, std::uint32_t* codePage) {
    TraceCall("get_srv_locale");
    return WithMessenger(messenger, __func__,
                         [&](Connection& connection) { return Answer(codePage, connection.codePageTable); });
}

int cpp_binding_set_mode(Cpp_binding_messenger* messenger, int mode) {
    TraceCall("set_mode()");
    return WithMessenger(messenger, __func__, [&](Connection& connection) {
        if (connection.IsLinkOpen()) connection.Device().SetMode(mode);
        return kOk;
    });
}

int cpp_binding_get_record_len(Cpp_binding_messenger* messenger) {
    TraceCall("get_rec_len()");
    return WithMessenger(messenger, __func__, [](Connection& connection) {
        return connection.IsLinkOpen() ? connection.Device().GetRecordLen() : 0;
    });
}

// ---- Messages.

int cpp_binding_put_header(Cpp_binding_messenger* messenger, const char* code, unsigned length,
                           bool lastBlock, void* header) {
    TraceCall("put_header()");
    if (!code || code[0] == '\0' || !header) return kBindingFailure;
    return WithMessenger(messenger, __func__, [&](Connection&) {
        return messenger->put_header({code[0], code[1]}, length, lastBlock, header);
    });
}

int cpp_binding_send(Cpp_binding_messenger* messenger, const void* buffer, unsigned length) {
    TraceCall("send()");
    if (!buffer && length != 0) return kBindingFailure;
    return WithMessenger(messenger, __func__, [&](Connection&) { return messenger->send(buffer, length); });
}

int cpp_binding_get_header(Cpp_binding_messenger* messenger, unsigned* length, bool* lastBlock, int* status) {
    TraceCall("get_header()");
    if (!length || !lastBlock || !status) return kBindingFailure;
    return WithMessenger(messenger, __func__,
                         [&](Connection&) { return messenger->get_header(*length, *lastBlock, *status); });
}

int cpp_binding_receive(Cpp_binding_messenger* messenger, unsigned length, void* buffer) {
    TraceCall("receive()");
    if (!buffer && length != 0) return kBindingFailure;
    return WithMessenger(messenger, __func__,
                         [&](Connection&) { return messenger->receive(length, buffer); });
}

// ---- ODBC statements.

int cpp_binding_stmt_has_id(SQLHSTMT handle, std::uint32_t* column) {
    return With<Statement>(handle, __func__,
                           [&](Statement& statement) { return Answer(column, statement.StatementHasID()); });
}

int cpp_binding_stmt_reset_row(SQLHSTMT handle) {
    return With<Statement>(handle, __func__, [](Statement& statement) {
        statement.ResetRow();
        return kOk;
    });
}

int cpp_binding_force_drop_stmt(SQLHSTMT handle) {
    return With<Statement>(handle, __func__, [](Statement& statement) {
        statement.ForceDropMessage(true);
        return kOk;
    });
}

// ---- The library.

int cpp_binding_get_err_msg(unsigned errorNumber, const wchar_t** text) {
    TraceCall("get_err_msg()");
    return Answer(text, LoadMyString(static_cast<unsigned short>(errorNumber)));
}

char* cpp_binding_setlocale(int category, const char* locale) {
    TraceCall("setlocale()");
    return std::setlocale(category, locale);  // NOLINT(concurrency-mt-unsafe): it is what the caller asks for
}

int cpp_binding_set_thread_locale() {
    TraceCall("set_thread_locale()");
    return 1;
}

std::intptr_t cpp_binding_init_handshake(std::intptr_t value) {
    return value;
}

int cpp_binding_rc_log(int level, const char* function, const char* text) {
    if (Tracing()) rc_log(static_cast<short>(level), function, text);
    return kOk;
}
