// A connection beside a scripted peer and an odbc.ini of its own.
#pragma once

#include <gmock/gmock.h>

#include "engine/Connection.h"
#include "runtime/Init.h"
#include "support/Process.h"
#include "support/ScriptedPeer.h"

namespace Vantorell {

class ConnectionFixture : public testing::Test {
protected:
    ConnectionFixture() { CFGLOC = iniPath_.c_str(); }
    ~ConnectionFixture() override { CFGLOC = L""; }

    // The data source "a", which leads to the peer unless `keys` say otherwise.
    void WriteDataSource(const std::string& keys) const {
        folder.Write("odbc.ini",
                     "[a]\n" + keys + "Host=127.0.0.1\nPort=" + std::to_string(peer.Port()) + "\n");
    }

    void Configure(const std::string& connectionString) {
        connection.ParseDatasourceInfo(support::ToWide(connectionString));
        if (!connection.settings.dsn.empty()) connection.ODBCINILookup();
    }

    // Connects to the peer, with further keys in the connection string.
    SQLRETURN Connect(const std::string& keys = {}) {
        Configure(peer.ConnectionString(keys));
        return connection.Connect();
    }

    void LogOn(const support::LogonOptions& options = {}, const std::string& keys = {}) {
        peer.Logon(options);
        ASSERT_EQ(Connect(keys), SQL_SUCCESS);
    }

    const support::ScratchFolder folder;
    support::ScriptedPeer peer;
    Connection connection{nullptr};
    ConnectionSettings& settings = connection.settings;

private:
    const std::wstring iniPath_ = support::ToWide(folder.Path("odbc.ini"));
};

}  // namespace Vantorell
