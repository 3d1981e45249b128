// Whatever values the application binds. The input's first line is for Statement::SetParamsetSize. Each other
// is a parameter: the type, size and scale that the server gives it, a fast insert's truncation flag, lowest
// and highest value, and then the words for Statement::BindParameter. They are sent in every way there is.
#include "Client.h"

namespace fuzz {
namespace {

using namespace support;

constexpr std::size_t kMostParameters = 4;
constexpr std::size_t kLongestLiteral = 400;

struct Parameter {
    ParameterInfo described;
    std::string limits;
    Words binding;
};

Parameter ReadParameter(Words words) {
    const ParameterInfo described{static_cast<int>(words.Number()), words.Number(),
                                  static_cast<int>(words.Number())};
    std::string limits;
    for (int i = 0; i < 3; ++i) limits += ItemOf(words.Next());
    return {described, limits, words};
}

// The parameter's last value, as it would stand in the text.
std::string LiteralOf(const Parameter& parameter) {
    const std::string_view words = parameter.binding.Rest();
    return "'" + BytesOf(words.substr(words.rfind(' ') + 1)).substr(0, kLongestLiteral) + "'";
}

// Inserts are prepared as ordinary and as fast ones by turns.
void ScriptReplies(MemoryServer& server, const std::vector<Parameter>& parameters) {
    std::vector<ParameterInfo> ordinary, arguments, fast;
    for (const Parameter& parameter : parameters) {
        ordinary.push_back(parameter.described);
        arguments.emplace_back(parameter.described).more = List("name", SQL_PARAM_INPUT);
        const std::string names = fast.empty() ? List("table", "column") : List("column");
        fast.emplace_back(parameter.described).more = List(ordinary.size()) + parameter.limits + names;
    }
    server.On("PP", {{.body = List(0) + ParameterBlock(ordinary)}});
    server.On("PP", {{.body = List(kFastInsert, 1, parameters.size()) + ParameterBlock(fast) + List(Null)}});
    server.On("SP", {{.body = List(0) + CallParameterBlock(arguments)}});
    server.On("DU", {{.body = List(0) + ParameterBlock(ordinary) + List(1)}});
    server.On("SU", {{status::kNoMoreData}});
}

}  // namespace

void Run(const Options& options, std::string_view input) {
    const Words paramset(TakeUntil(input, '\n'));
    std::vector<Parameter> parameters;
    std::string markers, literals;
    while (!input.empty() && parameters.size() < kMostParameters) {
        parameters.push_back(ReadParameter(Words(TakeUntil(input, '\n'))));
        markers += markers.empty() ? "?" : ",?";
        literals += (literals.empty() ? "" : ",") + LiteralOf(parameters.back());
    }

    Options withFastInsert = options;
    withFastInsert.logon.features = kFastInsert;
    Connection connection(withFastInsert);
    ScriptReplies(connection.server, parameters);
    connection.Open(options.connectionString);

    Statement statement(connection);
    Words size = paramset;
    statement.SetParamsetSize(size);
    const auto bind = [&] {
        SQLUSMALLINT number = 0;
        for (const Parameter& parameter : parameters) statement.BindParameter(++number, parameter.binding);
    };

    statement.Prepare("INSERT INTO ordinary VALUES (" + markers + ")");
    bind();
    statement.Execute();
    statement.Prepare("INSERT INTO fast VALUES (" + markers + ")");
    statement.Execute();
    bind();
    statement.Execute();
    statement.Prepare("CALL p(" + markers + ")");
    statement.Execute();
    statement.ExecuteDirect("INSERT INTO direct VALUES (" + markers + ")");
    for (const std::string table : {"ordinary_literals", "fast_literals"}) {
        statement.Prepare("INSERT INTO " + table + " VALUES (" + literals + ")");
        statement.Execute();
    }
}

}  // namespace fuzz
