// One conversation with a bit of everything: a logon, a query of several blocks, an array insert in the
// middle of its rows, long values in both directions, and a commit. Each step is one call with the replies it
// needs.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "odbc/QueryFixture.h"

namespace support {

// The application's side.
class Application {
public:
    using Statement = OdbcStatement<wchar_t>;

    Application(OdbcConnection<wchar_t>& link, std::string connectionString)
        : connection(link), connectionString_(std::move(connectionString)) {
        connection.Must(connection.Set(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
        query.Must(SQLBindCol(query, 1, SQL_C_CHAR, name_.data(), name_.size(), nullptr));
        BindInput(insert, 1, SQL_C_SLONG, SQL_INTEGER, numbers_.data());
        insert.Must(insert.Set(SQL_ATTR_PARAMSET_SIZE, numbers_.size()));
        insert.Must(insert.SetPointer(SQL_ATTR_PARAM_STATUS_PTR, statuses_.data()));
        BindInput(upload, 1, SQL_C_CHAR, SQL_LONGVARCHAR, &atExecution_, 0, &atExecution_);
    }

    struct Outcome {
        SQLRETURN code;
        std::string data;  // what the application got, or was told had been stored
        Diagnostic diagnostic = {};
    };

    Outcome Connect() { return Of(connection, connection.Connect(connectionString_)); }
    Outcome Commit() { return Of(connection, connection.Commit()); }
    Outcome Select() { return Of(query, query.Execute("SELECT name, note FROM t")); }

    Outcome Fetch() {
        const SQLRETURN code = query.Fetch();
        return Of(query, code, SQL_SUCCEEDED(code) ? name_.data() : "");
    }

    Outcome ReadNote() {
        std::array<char, 5> piece{};
        const SQLRETURN code = SQLGetData(query, 2, SQL_C_BINARY, piece.data(), piece.size() - 1, nullptr);
        return Of(query, code, SQL_SUCCEEDED(code) ? piece.data() : "");
    }

    Outcome InsertArray() {
        statuses_.fill(SQL_PARAM_UNUSED);
        const SQLRETURN code = insert.Execute("INSERT INTO numbers VALUES (?)");
        std::string stored;
        for (size_t i = 0; i < numbers_.size(); ++i)
            if (statuses_[i] == SQL_PARAM_SUCCESS) stored += std::to_string(numbers_[i]);
        return Of(insert, code, stored);
    }

    Outcome PrepareUpload() { return Of(upload, upload.Prepare("INSERT INTO notes VALUES (?)")); }
    Outcome ExecuteUpload() { return Of(upload, upload.Execute()); }
    Outcome PutPiece() { return Of(upload, SQLPutData(upload, Argument<char>("a piece"), SQL_NTS)); }
    Outcome NextParameter() {
        SQLPOINTER token = nullptr;
        return Of(upload, SQLParamData(upload, &token));
    }

    OdbcConnection<wchar_t>& connection;
    Statement query{connection}, insert{connection}, upload{connection};

private:
    template <class Handle>
    static Outcome Of(const Handle& handle, SQLRETURN code, std::string data = {}) {
        return {code, std::move(data), handle.Error()};
    }

    std::string connectionString_;
    std::array<char, 16> name_{};
    std::array<SQLINTEGER, 3> numbers_{7, 8, 9};
    std::array<SQLUSMALLINT, 3> statuses_{};
    SQLLEN atExecution_ = SQL_DATA_AT_EXEC;
};

struct Block {
    int status;
    std::string body;
    bool continued = false;
};

// All that the server sends upon one request.
struct Response {
    const char* request;
    std::vector<Block> blocks;

    std::string Bytes(const Request& to = {}) const {
        std::string bytes;
        for (const auto& [status, body, continued] : blocks)
            bytes += ReplyBlock(to.messageId, to.statementId | (continued ? kMoreBlocks : 0), status, body);
        return bytes;
    }
};

struct Step {
    const char* name;
    Application::Outcome (Application::*call)();
    SQLRETURN code;
    std::string data = {};
    std::vector<Response> needs = {};  // a block that is asked for ahead is needed only later
};

inline std::vector<Step> Scenario(const LogonOptions& server = {}) {
    using namespace status;
    using A = Application;
    const auto reply = [](const char* request, int status, std::string body = {}) {
        return Response{request, {{status, std::move(body)}}};
    };
    const std::string columns = ColumnBlock({{"name"}, {"note", SQL_LONGVARBINARY}}) + ParameterBlock();
    // The third row lies across two replies, and the second of them comes in two blocks.
    const Response opening{"DQ", {{kOk, columns}, {kOk, List("first", "17", "second", Null, "third")}}};
    const Response twoBlocks{"FD", {{kOk, Null.bytes.substr(0, 1), true}, {kOk, Null.bytes.substr(1)}}};
    const Response lastPiece = reply("AS", kLastPiece, List(7) + "efg");
    const Response counts = reply("DU", kOk, ParameterBlock({{SQL_INTEGER, 10}}) + List(1, 1, 1));
    const Response prepared = reply("PP", kOk, ParameterBlock({{SQL_LONGVARCHAR}}));
    const Response stream = reply("SM", kOk, List("18"));
    return {
        {"connect",
         &A::Connect,
         SQL_SUCCESS,
         "",
         {reply("HS", kOk, HandshakeReply(server)), reply("CN", kOk, LogonReply(server))}},
        {"select", &A::Select, SQL_SUCCESS, "", {opening}},
        {"row 1", &A::Fetch, SQL_SUCCESS, "first"},
        {"note, piece 1",
         &A::ReadNote,
         SQL_SUCCESS_WITH_INFO,
         "abcd",
         {twoBlocks, reply("AS", kOk, List(7) + "abcd")}},
        {"note, piece 2", &A::ReadNote, SQL_SUCCESS, "efg", {lastPiece}},
        {"row 2", &A::Fetch, SQL_SUCCESS, "second"},
        {"row 3", &A::Fetch, SQL_SUCCESS, "third"},
        {"array insert",
         &A::InsertArray,
         SQL_SUCCESS,
         "789",
         {reply("FD", kOk, List("fourth", Null)), counts}},
        {"row 4", &A::Fetch, SQL_SUCCESS, "fourth"},
        {"row 5", &A::Fetch, SQL_SUCCESS, "fifth", {reply("FD", kOk, List("fifth", Null))}},
        {"end of the rows", &A::Fetch, SQL_NO_DATA, "", {reply("FD", kNoMoreData)}},
        {"past the end", &A::Fetch, SQL_NO_DATA},
        {"prepare the upload", &A::PrepareUpload, SQL_SUCCESS, "", {prepared}},
        {"begin the upload", &A::ExecuteUpload, SQL_NEED_DATA},
        {"choose the parameter", &A::NextParameter, SQL_NEED_DATA},
        {"put piece 1", &A::PutPiece, SQL_SUCCESS, "", {stream}},
        {"put piece 2", &A::PutPiece, SQL_SUCCESS, "", {stream}},
        {"end the upload", &A::NextParameter, SQL_SUCCESS, "", {reply("PU", kOk, List(1))}},
        {"commit", &A::Commit, SQL_SUCCESS, "", {reply("TC", kOk)}},
    };
}

// How the server's side is played.
struct Delivery {
    size_t cut = SIZE_MAX;  // the link ends after this many bytes
    bool trickle = false;
};

// Returns the index of the step that needs the first byte to be lost, or the number of steps.
inline size_t Script(ScriptedPeer& peer, const std::vector<Step>& steps, Delivery delivery = {}) {
    for (const char* unanswered : {"CC", "CS", "CU"}) peer.Always(unanswered);
    size_t left = delivery.cut;
    for (size_t i = 0; i < steps.size(); ++i) {
        for (const Response& response : steps[i].needs) {
            auto step = peer.Expect(response.request);
            step.Answer([=](const Request& request) { return response.Bytes(request).substr(0, left); });
            if (delivery.trickle) step.Trickle();
            const size_t size = response.Bytes().size();
            if (left < size) {
                step.HangUp();
                return i;
            }
            left -= size;
        }
    }
    return steps.size();
}

// Makes every call, also after one has failed. Those before `broken` must go as on a sound link. From there
// on a call that needs the server must fail, and any other may, but it must not give a different answer.
inline testing::AssertionResult Play(Application& application, const std::vector<Step>& steps,
                                     size_t broken) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const auto [code, data, diagnostic] = std::invoke(step.call, application);
        const bool asExpected = code == step.code && data == step.data;
        const bool failed = code == SQL_ERROR && data.empty() && !diagnostic.state.empty();
        const bool blamesLink = IsLinkFailure(diagnostic);
        const bool mustFail = !step.needs.empty() || step.code == SQL_NO_DATA;
        const bool sound = i < broken    ? asExpected
                           : i == broken ? failed && blamesLink
                                         : failed || (asExpected && !mustFail);
        if (!sound) {
            return testing::AssertionFailure()
                   << step.name << " returned " << code << " and \"" << data << "\": " << diagnostic;
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace support
