// Texts that a server writes itself as 8-bit items: names and messages. A server writes them in the character
// set of its rows, whatever the application's locale: that of its own locale, or the application's under
// PassThru.
#pragma once

#include <type_traits>

#include "odbc/Surface.h"

namespace support {

struct ServerText {
    LogonOptions server;
    std::string bytes;     // as the server writes them
    std::string expected;  // in UTF-8
    bool passThru = false;
};

// Read as Latin-1, the bytes of the LATIN2 and CP1251 servers would be "¿ó³w" and "öâåò"; read in a UTF-8
// locale, they would be '?'s. Under PassThru, UTF-8 read as Latin-1 would be "grÃ¶Ãe".
inline const ServerText kServerTexts[] = {
    {{.unicode = true, .locale = "Latin1"}, "Z\xFCrich", "Zürich"},
    {{.unicode = true, .locale = "LATIN2"}, "\xBF\xF3\xB3w", "żółw"},
    {{.unicode = true, .locale = "Latin1"},
     "gr\xC3\xB6\xC3\x9F"
     "e",
     "größe",
     true},
    {{.unicode = false, .locale = "CP1251"}, "\xF6\xE2\xE5\xF2", "цвет"},
};

// Reads each kind of such text through the ODBC functions of one width.
template <class Char>
class ServerTexts : public PeerTest<Char> {
protected:
    using Statement = typename PeerTest<Char>::Statement;

    // PassThru is a key of a data source, so every case names one.
    ScopedDataSources DataSources() const {
        const std::string address = "Host=127.0.0.1\nPort=" + std::to_string(this->peer.Port()) + "\n";
        return ScopedDataSources("[plain]\n" + address + "[pass]\n" + address + "PassThru=1\n");
    }
    static std::string ConnectionString(const ServerText& text) {
        return std::string("DSN=") + (text.passThru ? "pass" : "plain") + ";DATABASE=USER;UID=demo;PWD=demo";
    }

    std::string RefusedLogon(const ServerText& text) {
        this->peer.Expect("HS").Reply(status::kOk, HandshakeReply(text.server));
        this->peer.Expect("CN").Reply(status::kSecurityError, List(String8(text.bytes)));
        EXPECT_EQ(this->connection.Connect(ConnectionString(text)), SQL_ERROR);
        return this->connection.Message();
    }

    std::string ColumnName(Statement& statement, const ServerText& text) {
        this->peer.Expect("DQ")
            .Reply(status::kOk, List(1, String8(text.bytes), SQL_INTEGER, 10, 0, 1, "", "t", "s", "",
                                     std::string(12, '\0')) +
                                    ParameterBlock())
            .Reply(status::kNoMoreData);
        statement.Must(statement.Execute("SELECT 1"));
        Char name[64] = {};
        if constexpr (std::is_same_v<Char, wchar_t>)
            statement.Must(SQLDescribeColW(statement, 1, reinterpret_cast<SQLWCHAR*>(name), std::size(name),
                                           nullptr, nullptr, nullptr, nullptr, nullptr));
        else
            statement.Must(SQLDescribeCol(statement, 1, reinterpret_cast<SQLCHAR*>(name), std::size(name),
                                          nullptr, nullptr, nullptr, nullptr, nullptr));
        statement.Must(statement.Close());
        return Exports<Char>::Out(name);
    }

    // Whether the server's name for a procedure's parameter matches the name that the text gives it.
    bool ArgumentMatches(Statement& statement, const ServerText& text) {
        const ParameterInfo formal{SQL_INTEGER, 10, 0, 1, List(String8(text.bytes), SQL_PARAM_INPUT)};
        this->peer.Expect("SP").Reply(status::kOk, List(0) + CallParameterBlock({formal}));
        return statement.Prepare("EXEC p @" + text.expected + " = ?") == SQL_SUCCESS;
    }

    std::string ErrorText(Statement& statement, const ServerText& text) {
        constexpr int kNoSuchTable = 30;
        this->peer.Expect("DU").Reply(kNoSuchTable);
        this->peer.Expect("OE").Reply(status::kOk, List(String8("no such table: " + text.bytes)));
        EXPECT_EQ(statement.Execute("DELETE FROM t"), SQL_ERROR);
        return statement.Message();
    }

    // Each case on a connection of its own, in a UTF-8 locale.
    void ReadEveryKind() {
        const ScopedLocale utf8(kUtf8Locale);
        const ScopedDataSources sources = DataSources();
        this->peer.Always("CU");
        for (const ServerText& text : kServerTexts) {
            SCOPED_TRACE(text.expected);
            EXPECT_THAT(RefusedLogon(text), testing::EndsWith("\n" + text.expected));

            this->peer.Logon(text.server);
            this->connection.Must(this->connection.Connect(ConnectionString(text)));
            Statement statement(this->connection);
            EXPECT_EQ(ColumnName(statement, text), text.expected);
            EXPECT_TRUE(ArgumentMatches(statement, text)) << statement.Message();
            EXPECT_THAT(ErrorText(statement, text), testing::EndsWith("]\nno such table: " + text.expected));
            statement.Free();
            SQLDisconnect(this->connection);
        }
    }
};

}  // namespace support
