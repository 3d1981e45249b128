/*
 * Serves one client over its socket, one request at a time. Serve reads a request, Dispatch finds
 * the handler by the code, and the handler takes its arguments from the shared body reader and
 * answers through Send. Values must be read in the order sent, with unused ones skipped. An error
 * thrown by a handler becomes a reply with its number, whose text the client can ask for later.
 */
#include "support/server/Client.h"

#include <sys/socket.h>

namespace server {

void Client::Serve() {
    // Even with MSG_WAITALL recv may return early, after a signal for instance, so the rest is
    // asked for again. A closed link (0) or a failure (-1) gives false and ends Serve.
    const auto receive = [&](char* to, size_t size) {
        for (ssize_t count = 0; size > 0; to += count, size -= count)
            if (count = recv(socket_, to, size, MSG_WAITALL); count <= 0) return false;
        return true;
    };
    while (ReadRequest(request_, receive) && request_.code != "DC") {
        // Before the log-on any other request ends the connection without a reply. A refused
        // password leaves the flag unset, so the client may try again.
        if (!loggedOn_ && request_.code != "HS" && request_.code != "CN") return;
        body_ = ListReader(request_.body);
        try {
            Dispatch();
        } catch (const Error& error) {
            Send({Remember(error)});
        } catch (const std::exception& error) {
            // This also covers a std::out_of_range from a missing catalog argument. The loop then
            // goes on with the next request.
            Send({Remember({kGeneralError, "malformed request " + request_.code + ": " + error.what()})});
        }
    }
}

void Client::Dispatch() {
    static const std::map<std::string, Handler> kHandlers = {
        {"HS", &Client::Handshake},         {"CN", &Client::LogOn},          {"PG", &Client::Acknowledge},
        {"SN", &Client::Acknowledge},       {"OE", &Client::ExplainError},   {"TC", &Client::EndTransaction},
        {"TR", &Client::EndTransaction},    {"AN", &Client::SetAutocommit},  {"AF", &Client::SetAutocommit},
        {"IL", &Client::Isolation},         {"RU", &Client::Isolation},      {"RC", &Client::Isolation},
        {"SB", &Client::AppendToStream},    {"SM", &Client::AppendToStream}, {"AS", &Client::ReadFromStream},
        {"PP", &Client::Prepare},           {"DQ", &Client::DirectQuery},    {"DX", &Client::DirectQuery},
        {"DU", &Client::DirectUpdate},      {"PQ", &Client::ExecuteQuery},   {"EX", &Client::ExecuteQuery},
        {"PU", &Client::ExecuteUpdate},     {"FD", &Client::Fetch},          {"SF", &Client::Fetch},
        {"FX", &Client::FetchRowset},       {"CC", &Client::CloseCursor},    {"CU", &Client::DropQuery},
        {"UC", &Client::DropCachedQueries},
    };
    // Some handlers send nothing, such as those for AN, AF and CU. A reply added there would be
    // one more than the handler sends now.
    if (const auto handler = kHandlers.find(request_.code); handler != kHandlers.end())
        return (this->*handler->second)();
    if (request_.code == "CS") return;  // streams stay until the connection ends
    // Catalog codes are the lower-case ones; QueryCatalog refuses those it does not know.
    if (request_.code[0] >= 'a') return Catalog();
    throw Error(kGeneralError, "the test server does not serve the request " + request_.code);
}

// A lost link is noticed by the next receive.
void Client::Send(const Reply& reply) const {
    const std::string block = ReplyBlock(request_, reply.status, reply.body);
    for (std::string_view rest = block; !rest.empty();) {
        // send may take only part of the block, so the loop goes on with the rest. MSG_NOSIGNAL
        // keeps a closed link from raising SIGPIPE, which would end the process.
        const ssize_t count = send(socket_, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (count < 0) return;
        rest.remove_prefix(count);
    }
}

// Keeps the latest text for each number: a second error with the same number replaces the first.
int Client::Remember(const Error& error) {
    errorTexts_[error.number] = error.what();
    return error.number;
}

// The database, opened on first use, with no statement under way. One that is would hide what other clients
// have committed since, and make a write fail where it should wait.
Database& Client::FreeDatabase() {
    // Opening a cursor comes after a call of this method, so earlier cursors are detached by then
    // and only the latest needs it. If that one has been closed since, nothing is found.
    if (const auto cursor = cursors_.find(latestCursor_); cursor != cursors_.end()) cursor->second.Detach();
    return database_ ? *database_ : database_.emplace(settings_.databasePath);
}

void Client::Handshake() {
    Send({status::kOk, HandshakeReply({.compactDoubles = true})});
}

void Client::LogOn() {
    body_.Skip(1);  // every namespace is the same one
    // Scramble works on wide text, hence the conversion before it and back to UTF-8 for the
    // comparison.
    const std::string user = ToUtf8(Scramble(ToWide(body_.NextText())));
    const std::string password = ToUtf8(Scramble(ToWide(body_.NextText())));
    if (user != settings_.user || password != settings_.password) return Send({status::kBadPassword});
    body_.Skip(6);  // what the client says of itself
    autocommit_ = body_.NextInteger() == 1;
    isolation_ = body_.NextInteger() == 0 ? SQL_TXN_READ_UNCOMMITTED : SQL_TXN_READ_COMMITTED;
    // Only features that both sides have remain: 3 asked and 1 allowed gives 1. The reply tells
    // the client, and the handlers of statements shape their replies by it.
    features_ = static_cast<int>(body_.NextInteger()) & settings_.features;
    loggedOn_ = true;
    Send({status::kOk, LogonReply({.features = features_})});
}

void Client::Acknowledge() {
    Send({});
}

void Client::ExplainError() {
    // An unknown number gives an empty text, since the map adds an entry for it.
    Send({status::kOk, List(Text(errorTexts_[body_.NextInteger()]))});
}

void Client::EndTransaction() {
    // A client that has not used the database yet has nothing to end, but still gets its reply.
    if (database_) FreeDatabase().End(request_.code == "TC");
    Send({});
}

void Client::SetAutocommit() {
    autocommit_ = request_.code == "AN";
    try {
        // Switching autocommit on ends the work under way just as TC does; switching it off only
        // changes the flag.
        if (autocommit_ && database_) FreeDatabase().End(true);
    } catch (const Error&) {
        // There is no reply to carry the failure, so the end of the link must tell of it.
        shutdown(socket_, SHUT_RDWR);
    }
}

// The level is only remembered: every client reads what is committed.
void Client::Isolation() {
    if (request_.code != "IL") {
        isolation_ = request_.code == "RU" ? SQL_TXN_READ_UNCOMMITTED : SQL_TXN_READ_COMMITTED;
        return;
    }
    // A level of 0 changes nothing, so the client can use it to ask for the present one.
    if (const int64_t level = body_.NextInteger(); level != 0) isolation_ = level;
    Send({status::kOk, List(isolation_)});
}

void Client::AppendToStream() {
    Send(streams_.Append(body_, request_.code == "SB"));
}

void Client::ReadFromStream() {
    Send(streams_.ReadPiece(body_));
}

}  // namespace server
