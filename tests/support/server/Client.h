// One client's connection: its requests, from the handshake to the disconnect.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "support/server/Cursor.h"

namespace server {

struct Settings {
    std::string user = "demo";
    std::string password = "demo";
    int features = 0;
    std::string databasePath;
};

class Client {
public:
    Client(int socket, const Settings& settings) : socket_(socket), settings_(settings) {}

    // Until the client leaves.
    void Serve();

private:
    using Handler = void (Client::*)();

    // Client.cpp: the link and the connection's own requests.
    void Dispatch();
    void Send(const Reply& reply) const;
    int Remember(const Error& error);
    Database& FreeDatabase();
    void Handshake();
    void LogOn();
    void Acknowledge();
    void ExplainError();
    void EndTransaction();
    void SetAutocommit();
    void Isolation();
    void AppendToStream();
    void ReadFromStream();

    // ClientQueries.cpp: the requests of statements.
    Query& NewQuery();
    Query* CurrentQuery();
    Cursor& OpenCursor(Query& query, bool scrollable);
    Cursor& CurrentCursor();
    std::vector<ListItem> ReadValues(const Query& query);
    Reply RunUpdate(Query& query, bool fastRows);
    void Prepare();
    void DirectQuery();
    void DirectUpdate();
    void ExecuteQuery();
    void ExecuteUpdate();
    void Catalog();
    void Fetch();
    void FetchRowset();
    void CloseCursor();
    void DropQuery();
    void DropCachedQueries();

    const int socket_;
    const Settings& settings_;

    Request request_;
    ListReader body_{{}};

    bool loggedOn_ = false;
    bool autocommit_ = true;
    int features_ = 0;
    int64_t isolation_ = SQL_TXN_READ_UNCOMMITTED;
    std::map<int64_t, std::string> errorTexts_;

    std::optional<Database> database_;
    Streams streams_;
    std::map<uint32_t, Query> queries_;
    std::map<uint32_t, Cursor> cursors_;
    uint32_t latestCursor_ = 0;  // the only one that may not be detached yet
};

}  // namespace server
