// Whatever the connection string and odbc.ini say. The input's first line is the one, the rest the other.
#include "Client.h"

namespace fuzz {

void Run(const Options& options, std::string_view input) {
    const std::string_view connectionString = TakeUntil(input, '\n');
    WriteOdbcIni(input);

    Connection connection(options);
    connection.Open(connectionString);
    connection.ReadInformation();
    SQLDisconnect(connection.handle);

    // The handle keeps its settings. This time the line is taken for "DSN;USER;PASSWORD".
    std::string_view names = connectionString;
    const Text dsn(TakeUntil(names, ';')), user(TakeUntil(names, ';')), password(names);
    connection.Check(SQLConnect(connection.handle, dsn.data(), dsn.length(), user.data(), user.length(),
                                password.data(), password.length()));
}

}  // namespace fuzz
