// Whatever the server answers. A line that begins with "<" is an answer (see MemoryServer::On); any other is
// a step of the application's, from kSteps.
#include <optional>

#include "Client.h"
#include "odbc/vexaodbc.h"

namespace fuzz {
namespace {

// Further steps are dropped, but answers are still taken from the lines after them.
constexpr std::size_t kMostSteps = 60;
// Limits parameter numbers as well. Words::Count turns a negative number into a huge one before it
// takes the smaller, so "-1" gives 12, while 0 stays 0.
constexpr std::size_t kMostColumns = 12;
constexpr std::size_t kMostRepeats = 20;
constexpr std::size_t kLargestPiece = 9000;

// Two statements take turns, so that one may need the link while the other is owed rows.
struct Application {
    Statement& Current() {
        // Made at first use, and again at the first use after "free" has reset it.
        return statements[turn] ? *statements[turn] : statements[turn].emplace(connection);
    }
    SQLHSTMT Handle() { return Current().handle; }
    bool Check(SQLRETURN code) { return Current().Check(code); }

    const Options& options;
    Connection connection{options};
    // Declared after the connection they are made from, so they are destroyed before it.
    std::optional<Statement> statements[2] = {};
    bool turn = false;
};

// Hands back the bare return code, so that the caller decides whether a failure matters. The
// buffer is new for each call, and the driver is told its actual size.
SQLRETURN GetData(Application& app, std::size_t column, const CType& type, std::size_t size) {
    const Buffer buffer(type.Size(size));
    SQLLEN length = 0;
    return SQLGetData(app.Handle(), column, type.code, buffer.data(), buffer.size(), &length);
}

// "COLUMN C-TYPE SIZE PIECES"
void GetPieces(Application& app, Words& words) {
    const std::size_t column = words.Count(kMostColumns);
    const CType& type = words.Pick(kCTypes);
    const std::size_t size = words.Count(kLargestPiece);
    // Repeated calls for one column ask for the next piece of the same value. The first result
    // that Check turns down ends them, even if more were asked for.
    for (std::size_t pieces = words.Count(kMostRepeats); pieces > 0; --pieces)
        if (!app.Check(GetData(app, column, type, size))) break;
}

// "COLUMN SIZE": this column and the next by turns, since none can be read twice in a row.
void GetAsEveryType(Application& app, Words& words) {
    const std::size_t column = words.Count(kMostColumns);
    const std::size_t size = words.Count(kLargestPiece);
    // The codes are dropped, so a conversion that the driver refuses does not keep the other types
    // from being tried. With column 12, the second call asks for 13.
    for (const CType& type : kCTypes) {
        GetData(app, column, type, size);
        GetData(app, column + 1, type, size);
    }
}

// "TIMES"
void Fetch(Application& app, Words& words) {
    // Does not stop at a failure or at the end of the rows, so fetching past the end is tried too.
    for (std::size_t times = words.Count(kMostRepeats); times > 0; --times) app.Check(SQLFetch(app.Handle()));
}

// "ORIENTATION OFFSET"
void Scroll(Application& app, Words& words) {
    // Read in a statement of its own, because the order in which a call's arguments are evaluated
    // is not fixed and the offset comes from the same words.
    const auto orientation = static_cast<SQLSMALLINT>(words.Number());
    app.Check(SQLFetchScroll(app.Handle(), orientation, words.Number()));
}

void FetchAsOdbc2(Application& app, Words& /*words*/) {
    SQLULEN count = 0;
    app.Check(SQLExtendedFetch(app.Handle(), SQL_FETCH_NEXT, 0, &count, nullptr));
}

// The attribute is a template argument because Step::take is a plain function pointer, with no
// place to keep it.
template <SQLINTEGER attribute>
void SetAttribute(Application& app, Words& words) {
    // ODBC passes an integer attribute in the pointer itself, so the number is not the address of
    // anything.
    app.Check(SQLSetStmtAttr(app.Handle(), attribute, AsPointer(words.Number()), 0));
}

void BindColumn(Application& app, Words& words) {
    app.Current().BindColumn(words.Count(kMostColumns), words);
}

void BindParameter(Application& app, Words& words) {
    // Taken off first, so that the words handed on begin with the binding.
    const std::size_t number = words.Count(kMostColumns);
    app.Current().BindParameter(number, words);
}

void ListColumns(Application& app, Words& /*words*/) {
    // Null names set no restriction, so the request is for the columns of all tables.
    app.Check(SQLColumns(app.Handle(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
}

void ListTables(Application& app, Words& /*words*/) {
    app.Check(SQLTables(app.Handle(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
}

// The connection's own requests.
void UseConnection(Application& app, Words& /*words*/) {
    SQLHDBC handle = app.connection.handle;
    const Text token("123456");
    SQLUINTEGER answer = 0;
    SQLGetConnectAttr(handle, SQL_ATTR_TWO_FACTOR, &answer, 0, nullptr);
    app.connection.Check(SQLSetConnectAttr(handle, SQL_ATTR_TWO_FACTOR, token.data(), token.size()));
    SQLSetConnectAttr(handle, SQL_ATTR_CURRENT_CATALOG, token.data(), token.size());
    SQLSetConnectAttr(handle, SQL_ATTR_TXN_ISOLATION, AsPointer(SQL_TXN_READ_VERIFIED), 0);
    app.connection.Check(SQLGetConnectAttr(handle, SQL_ATTR_TXN_ISOLATION, &answer, 0, nullptr));
    app.connection.ReadInformation();
}

void Commit(Application& app, Words& /*words*/) {
    // No step turns autocommit on again, so later steps run with it off. The commit goes through
    // the connection, the rollback through the environment, which covers its connections.
    SQLSetConnectAttr(app.connection.handle, SQL_ATTR_AUTOCOMMIT, AsPointer(SQL_AUTOCOMMIT_OFF), 0);
    app.connection.Check(SQLEndTran(SQL_HANDLE_DBC, app.connection.handle, SQL_COMMIT));
    SQLEndTran(SQL_HANDLE_ENV, app.connection.environment, SQL_ROLLBACK);
}

void Reconnect(Application& app, Words& /*words*/) {
    SQLDisconnect(app.connection.handle);
    // The server goes on with its request count and its place in each list of answers; only what
    // was in transit is dropped.
    app.connection.Open(app.options.connectionString);
}

struct Step {
    std::string_view name;
    void (*take)(Application&, Words&);
};

// Words::Pick turns an unknown name into the sum of its bytes modulo the number of rows. With
// these 25, "a" is 97 % 25 = 22, "connection"; a further row would make it 97 % 26 = 19,
// "columns". Adding or moving rows therefore changes what old inputs with unknown names do.
constexpr Step kSteps[] = {
    {"prepare", [](Application& app, Words& words) { app.Current().Prepare(words.Rest()); }},
    {"direct", [](Application& app, Words& words) { app.Current().ExecuteDirect(words.Rest()); }},
    {"execute", [](Application& app, Words&) { app.Current().Execute(); }},
    {"describe", [](Application& app, Words& words) { app.Current().Describe(words.Count(kMostRepeats)); }},
    {"column", BindColumn},
    {"parameter", BindParameter},
    {"rowset", [](Application& app, Words& words) { app.Current().SetRowsetSize(words); }},
    {"paramset", [](Application& app, Words& words) { app.Current().SetParamsetSize(words); }},
    {"scrollable", SetAttribute<SQL_ATTR_CURSOR_SCROLLABLE>},
    {"max-rows", SetAttribute<SQL_ATTR_MAX_ROWS>},
    {"fetch", Fetch},
    {"fetch2", FetchAsOdbc2},
    {"scroll", Scroll},
    {"get", GetPieces},
    {"get-every-type", GetAsEveryType},
    {"more", [](Application& app, Words&) { app.Check(SQLMoreResults(app.Handle())); }},
    {"close", [](Application& app, Words&) { app.Check(SQLFreeStmt(app.Handle(), SQL_CLOSE)); }},
    {"free", [](Application& app, Words&) { app.statements[app.turn].reset(); }},
    {"switch", [](Application& app, Words&) { app.turn = !app.turn; }},
    {"columns", ListColumns},
    {"tables", ListTables},
    {"types", [](Application& app, Words&) { app.Check(SQLGetTypeInfo(app.Handle(), SQL_ALL_TYPES)); }},
    {"connection", UseConnection},
    {"commit", Commit},
    {"reconnect", Reconnect},
};

}  // namespace

void Run(const Options& options, std::string_view input) {
    Application app{options};
    std::vector<Words> steps;
    // Answers go to the server at once while steps wait for the connection to open, so an answer
    // on the last line can still serve the logon. The steps are views into the input, whose bytes
    // have to stay until they are taken.
    while (!input.empty()) {
        const std::string_view line = TakeUntil(input, '\n');
        // The space counts: a line such as "<PP 0" is taken for a step.
        if (line.starts_with("< "))
            app.connection.server.On(Words(line.substr(2)));
        else if (!line.empty() && steps.size() < kMostSteps)
            steps.emplace_back(line);
    }

    app.connection.Open(options.connectionString);
    for (Words& words : steps) words.Pick(kSteps).take(app, words);
}

}  // namespace fuzz
