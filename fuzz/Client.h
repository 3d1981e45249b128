// The application's side. It keeps ODBC's rules, and gives the driver not a byte more than they ask for: each
// buffer is a heap block of its own, so that AddressSanitizer sees any step outside it.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzzer.h"
#include "MemoryServer.h"
#include "Script.h"

namespace fuzz {

class Buffer {
public:
    explicit Buffer(std::size_t size = 0) : bytes_(new char[size]()), size_(size) {}
    explicit Buffer(std::string_view bytes) : Buffer(bytes.size()) { bytes.copy(data(), size_); }

    template <class T = char>
    T* data() const {
        return reinterpret_cast<T*>(bytes_.get());
    }
    SQLLEN size() const { return static_cast<SQLLEN>(size_); }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

// Text as this build's ODBC functions take and give it, without a terminator.
class Text {
public:
    explicit Text(std::string_view utf8);
    explicit Text(std::size_t room) : buffer_(room * sizeof(SQLTCHAR)) {}

    SQLTCHAR* data() const { return buffer_.data<SQLTCHAR>(); }
    SQLSMALLINT length() const { return static_cast<SQLSMALLINT>(buffer_.size() / sizeof(SQLTCHAR)); }
    SQLSMALLINT size() const { return static_cast<SQLSMALLINT>(buffer_.size()); }

private:
    Buffer buffer_;
};

struct CType {
    std::string_view name;
    SQLSMALLINT code;
    std::string_view fields = {};  // the width of each, or 'f' and 'd' for a float and a double

    // Of a buffer for which the application would like `wanted` bytes.
    std::size_t Size(std::size_t wanted) const;
    // Fields are written as in "2024,2,29", text and bytes as for BytesOf.
    std::string Value(std::string_view word) const;
};

inline constexpr CType kCTypes[] = {
    {"char", SQL_C_CHAR},
    {"wchar", SQL_C_WCHAR},
    {"binary", SQL_C_BINARY},
    {"default", SQL_C_DEFAULT},
    {"bit", SQL_C_BIT, "1"},
    {"tinyint", SQL_C_TINYINT, "1"},
    {"stinyint", SQL_C_STINYINT, "1"},
    {"utinyint", SQL_C_UTINYINT, "1"},
    {"short", SQL_C_SHORT, "2"},
    {"sshort", SQL_C_SSHORT, "2"},
    {"ushort", SQL_C_USHORT, "2"},
    {"long", SQL_C_LONG, "4"},
    {"slong", SQL_C_SLONG, "4"},
    {"ulong", SQL_C_ULONG, "4"},
    {"sbigint", SQL_C_SBIGINT, "8"},
    {"ubigint", SQL_C_UBIGINT, "8"},
    {"float", SQL_C_FLOAT, "f"},
    {"double", SQL_C_DOUBLE, "d"},
    {"numeric", SQL_C_NUMERIC, "11188"},
    {"decimal", 241, "88"},  // the server's own
    {"date2", SQL_C_DATE, "222"},
    {"date", SQL_C_TYPE_DATE, "222"},
    {"time2", SQL_C_TIME, "222"},
    {"time", SQL_C_TYPE_TIME, "222"},
    {"timestamp2", SQL_C_TIMESTAMP, "2222224"},
    {"timestamp", SQL_C_TYPE_TIMESTAMP, "2222224"},
    {"guid", SQL_C_GUID, "4228"},
};

// Both handles, and the server that they reach.
class Connection {
public:
    explicit Connection(const Options& options);
    ~Connection();

    void Open(std::string_view connectionString) const;
    // Reads the diagnostics of a call, as an application would.
    void Check(SQLRETURN code) const;
    // Asks for all that the connection string, the data source and the logon have a say in.
    void ReadInformation() const;

    MemoryServer server;
    SQLHENV environment = nullptr;
    SQLHDBC handle = nullptr;
};

class Statement {
public:
    explicit Statement(const Connection& connection);
    Statement(const Statement&) = delete;
    ~Statement();

    // As Connection::Check. True when the call succeeded.
    bool Check(SQLRETURN code) const;

    void Prepare(std::string_view sql) const;
    // These two also supply the values that are asked for at execution.
    void Execute() const;
    void ExecuteDirect(std::string_view sql) const;
    // Asks for every fact about the columns and parameters, with this many characters of room for a text.
    void Describe(std::size_t room) const;

    // Both read "COUNT STRIDE" and undo the bindings. With a stride of 0 the arrays are bound by column.
    void SetRowsetSize(Words& words);
    void SetParamsetSize(Words& words);

    // Reads "C-TYPE SIZE".
    void BindColumn(SQLUSMALLINT number, Words& words);
    // Reads "C-TYPE SQL-TYPE SIZE DIGITS USE VALUE...": one value for each set, repeated if there are fewer.
    // USE is a name from kUses; with "later" the values are the pieces for SQLPutData. "_" is NULL.
    void BindParameter(SQLUSMALLINT number, Words words);

    SQLHSTMT handle = nullptr;

private:
    struct Binding {
        Buffer data;
        Buffer indicators;
        std::vector<std::string> pieces = {};  // of a value supplied at execution
    };

    // The columns or the parameters.
    struct Arrays {
        void Resize(Words& words);
        // The distance between elements of this size.
        std::size_t Step(std::size_t size) const { return stride != 0 ? stride : size; }
        Binding Allocate(std::size_t size) const;

        std::size_t count = 1;
        std::size_t stride = 0;
        Buffer statuses{sizeof(SQLUSMALLINT)};
        SQLULEN processed = 0;
        std::map<SQLUSMALLINT, Binding> bindings;
    };

    SQLRETURN SupplyValues(SQLRETURN code) const;

    Arrays columns_;
    Arrays parameters_;
};

// An attribute's value that is a number.
inline SQLPOINTER AsPointer(SQLULEN number) {
    return reinterpret_cast<SQLPOINTER>(number);
}

}  // namespace fuzz
