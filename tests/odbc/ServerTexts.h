// Texts that a server writes itself as 8-bit items: names and messages. Each kind of server writes them in
// its own character set, whatever the application's locale.
#pragma once

#include <type_traits>

#include "odbc/Surface.h"

namespace support {

struct ServerText {
    LogonOptions server;
    std::string bytes;     // as the server writes them
    std::string expected;  // in UTF-8
};

// Read as Latin-1, the 8-bit server's bytes would be "öâåò"; read in a UTF-8 locale, either would be '?'s.
inline const ServerText kServerTexts[] = {
    {{.unicode = true, .locale = "Latin1"}, "Z\xFCrich", "Zürich"},
    {{.unicode = false, .locale = "CP1251"}, "\xF6\xE2\xE5\xF2", "цвет"},
};

// Reads each kind of such text through the ODBC functions of one width.
template <class Char>
class ServerTexts : public PeerTest<Char> {
protected:
    using Statement = typename PeerTest<Char>::Statement;

    std::string RefusedLogon(const ServerText& text) {
        this->peer.Expect("HS").Reply(status::kOk, HandshakeReply(text.server));
        this->peer.Expect("CN").Reply(status::kSecurityError, List(String8(text.bytes)));
        EXPECT_EQ(this->connection.Connect(this->peer.ConnectionString()), SQL_ERROR);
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
        this->peer.Always("CU");
        for (const ServerText& text : kServerTexts) {
            SCOPED_TRACE(text.expected);
            EXPECT_THAT(RefusedLogon(text), testing::EndsWith("\n" + text.expected));

            this->Connect(text.server);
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
