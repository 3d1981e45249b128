// Whatever text the application gives as SQL. The input is that text, in UTF-8.
#include "Client.h"

namespace fuzz {
namespace {

constexpr SQLSMALLINT kMostBound = 8;

// Replies that do for any statement: it has no columns, and only a procedure describes its arguments.
constexpr std::string_view kAnswers[] = {
    "PP 0 0 0 0 0",
    "PD 0 0",
    "SP 0 2 3 4 10 0 1 'r 5 12 50 0 1 'a 1 12 50 0 1 'b 2",
    "SP 0 0 0",
    "DQ 100 0 0 0 0 | 100",
    "DU 0 0 0 0 1",
    "DS 0 0 0 1 2 3 4",
    "DD 0 0 0 1",
    "PQ 100",
    "SU 0 1 2 3 4",
};

void BindMarkers(Statement& statement) {
    SQLSMALLINT count = 0;
    SQLNumParams(statement.handle, &count);
    for (SQLSMALLINT number = 1; number <= std::min(count, kMostBound); ++number)
        statement.BindParameter(number, Words("char 12 50 0 inout text"));
}

}  // namespace

void Run(const Options& options, std::string_view input) {
    Connection connection(options);
    for (const std::string_view answer : kAnswers) connection.server.On(Words(answer));
    connection.Open(options.connectionString);

    const Text text(input), native(input.size() / 2);
    SQLINTEGER length = 0;
    SQLNativeSql(connection.handle, text.data(), text.length(), native.data(), native.length(), &length);

    Statement statement(connection);
    statement.Prepare(input);
    BindMarkers(statement);
    statement.Describe(1);
    statement.Execute();

    // The bindings stay, and meet a text that is like the first but not in the cache.
    statement.ExecuteDirect(input.substr(0, input.find_last_of(",\n")));
    statement.ExecuteDirect(input);
}

}  // namespace fuzz
