// The binding interface of the Vexa ODBC drivers: another client library of the same server connects one of
// the driver's connections and exchanges raw protocol messages over it.
//
// The order of calls:
//   1. Allocate an environment and a connection with the driver's own ODBC functions, not a driver manager's.
//   2. Connect with cpp_binding_connect or one of the secure connects, and allocate a messenger.
//   3. For each block of a request: cpp_binding_put_header, then cpp_binding_send of the header and the body.
//      For each block of a reply: cpp_binding_get_header, then cpp_binding_receive of the body.
//   4. Free the messenger, call cpp_binding_device_disconnect, and free the ODBC handles.
//
// ODBC statements may share the connection, also with a result half fetched. Each function takes the lock of
// its handle, but an exchange spans several calls: from a request's first byte to its reply's last, the
// caller keeps the connection to itself.
//
// Unless said otherwise the result is 0, or -1 for a null argument or any other failure. No exception leaves
// these functions. A null text counts as an empty one, and a time-out of 0 means ten seconds.
#pragma once

#include <sql.h>

#include <cstdint>
#include <list>
#include <string>

namespace Vantorell {

// One caller's state on a connection, which it must not outlive.
class Cpp_binding_messenger;

// Appends the namespaces that the user may log on to, without logging on. Returns 0 or an error number.
int cpp_binding_get_namespaces(const wchar_t* host, const wchar_t* port, const wchar_t* user,
                               const wchar_t* password, int timeoutSeconds,
                               std::list<std::wstring>& namespaces);

}  // namespace Vantorell

extern "C" {

// ---- Connecting. After -1 the reason is in the connection's ODBC diagnostics.
// With `transportOnly` there is neither a handshake nor a logon, and a failure is 459 or 461.

// The two local bindings go to the secure-connect library; both may be null.
int cpp_binding_connect(SQLHDBC handle, const wchar_t* host, const wchar_t* port,
                        const wchar_t* namespaceName, const char* firstLocalBinding,
                        const char* secondLocalBinding, const wchar_t* user, const wchar_t* password,
                        unsigned timeoutSeconds, bool transportOnly, bool* unicodeServer);

// Security level 10 is TLS, any other is Kerberos. Both fail without the secure-connect library.
int cpp_binding_secure_connect_ex(SQLHDBC handle, const wchar_t* host, const wchar_t* port,
                                  const wchar_t* namespaceName, const wchar_t* servicePrincipal,
                                  int securityLevel, const wchar_t* user, const wchar_t* password,
                                  int timeoutSeconds, bool transportOnly, bool* unicodeServer);
int cpp_binding_secure_connect(SQLHDBC handle, const wchar_t* host, const wchar_t* port,
                               const wchar_t* namespaceName, const wchar_t* servicePrincipal,
                               int securityLevel, int timeoutSeconds, bool transportOnly,
                               bool* unicodeServer);

// Closes the transport without telling the server.
int cpp_binding_device_disconnect(SQLHDBC handle);
// 1 when connected, else 0. With `probe` the server must also answer a ping.
int cpp_binding_connection_is_alive(SQLHDBC handle, bool probe);

int cpp_binding_is_two_factor_enabled(SQLHDBC handle, bool* enabled);
int cpp_binding_send_two_factor_token(SQLHDBC handle, const wchar_t* token, bool* accepted);

// Forgets the connection's prepared queries. Fails as the message functions do.
int cpp_binding_clear_odbc_cache(SQLHDBC handle, bool tellServer);

// ---- Messengers.

int cpp_binding_alloc_messenger(SQLHDBC handle, Vantorell::Cpp_binding_messenger** messenger);
// Null is allowed.
int cpp_binding_free_messenger(Vantorell::Cpp_binding_messenger* messenger);

// The connection's protocol version when the messenger was allocated.
int cpp_binding_get_t_protocol_ver(Vantorell::Cpp_binding_messenger* messenger, std::uint32_t* version);
// The number of the server's code page; all bits set when text is in the process locale.
int cpp_binding_get_srv_locale(Vantorell::Cpp_binding_messenger* messenger, std::uint32_t* codePage);

// These two speak to the transport. The second returns its answer.
int cpp_binding_set_mode(Vantorell::Cpp_binding_messenger* messenger, int mode);
int cpp_binding_get_record_len(Vantorell::Cpp_binding_messenger* messenger);

// ---- Messages. A transport failure returns its code and closes the connection; later calls fail at once.

// Fills the 14 bytes of `header` for a block of a request. `code` is two characters.
int cpp_binding_put_header(Vantorell::Cpp_binding_messenger* messenger, const char* code, unsigned length,
                           bool lastBlock, void* header);
int cpp_binding_send(Vantorell::Cpp_binding_messenger* messenger, const void* buffer, unsigned length);
// Reads the header of a reply's next block.
int cpp_binding_get_header(Vantorell::Cpp_binding_messenger* messenger, unsigned* length, bool* lastBlock,
                           int* status);
int cpp_binding_receive(Vantorell::Cpp_binding_messenger* messenger, unsigned length, void* buffer);

// ---- ODBC statements.

// The number of the result's first row-id column, or 0.
int cpp_binding_stmt_has_id(SQLHSTMT handle, std::uint32_t* column);
// Lets the current row be read again from its first column.
int cpp_binding_stmt_reset_row(SQLHSTMT handle);
// Has the server free the statement's query when the statement is dropped, even a cached one.
int cpp_binding_force_drop_stmt(SQLHSTMT handle);

// ---- The library.

// The text lives as long as the library.
int cpp_binding_get_err_msg(unsigned errorNumber, const wchar_t** text);
// The C library's setlocale.
char* cpp_binding_setlocale(int category, const char* locale);
// Does nothing and returns 1.
int cpp_binding_set_thread_locale();
// Returns `value`.
std::intptr_t cpp_binding_init_handshake(std::intptr_t value);
// Writes a line into the driver's trace, when that is on.
int cpp_binding_rc_log(int level, const char* function, const char* text);

}  // extern "C"
