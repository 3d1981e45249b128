// SQL text that the application counts, the same in every library: the NULs that end it count for nothing,
// and a NUL with text after it is refused before anything is sent.
#pragma once

#include "odbc/Surface.h"

namespace support {

template <class Char>
class CountedSql : public PeerTest<Char> {
protected:
    using Statement = typename PeerTest<Char>::Statement;
    using Text = Exports<Char>;

    void ReadAsCounted() {
        this->Connect();
        this->peer.Always("CU");
        const std::string sql = "DELETE FROM t";
        const auto counted = [](const std::string& text) { return static_cast<SQLINTEGER>(text.size()); };
        Statement statement(this->connection);
        Canvas<Char> native(20);
        SQLINTEGER nativeLength = -1;

        for (const std::string& refused :
             {sql + '\0' + " WHERE n = 1", '\0' + sql, sql + '\0' + '\0' + "x"}) {
            SCOPED_TRACE(testing::PrintToString(refused));
            EXPECT_EQ(Text::ExecDirect(statement, Argument<Char>(refused), counted(refused)), SQL_ERROR);
            EXPECT_EQ(statement.State(), "HY090");
            EXPECT_EQ(Text::Prepare(statement, Argument<Char>(refused), counted(refused)), SQL_ERROR);
            EXPECT_EQ(statement.State(), "HY090");
            EXPECT_EQ(Text::NativeSql(this->connection, Argument<Char>(refused), counted(refused),
                                      native.Data(), 20, &nativeLength),
                      SQL_ERROR);
            EXPECT_EQ(this->connection.State(), "HY090");
        }

        // The peer fails the test at any request that it was not told to expect.
        const std::string ended = sql + '\0' + '\0';
        this->peer.Expect("DU").Reply(status::kOk, ParameterBlock() + List(1));
        EXPECT_TRUE(statement.Ok(Text::ExecDirect(statement, Argument<Char>(ended), counted(ended))));
        EXPECT_TRUE(this->peer.Last("DU").body.starts_with(SqlChunks(sql) + List(0)));
        const std::string other = "DELETE FROM u" + std::string(1, '\0');
        this->peer.Expect("PP").Reply(status::kOk, ParameterBlock());
        EXPECT_TRUE(statement.Ok(Text::Prepare(statement, Argument<Char>(other), counted(other))));
        EXPECT_TRUE(this->peer.Last("PP").body.starts_with(SqlChunks("DELETE FROM u") + List(0)));
        EXPECT_TRUE(this->connection.Ok(Text::NativeSql(this->connection, Argument<Char>(ended),
                                                        counted(ended), native.Data(), 20, &nativeLength)));
        EXPECT_EQ(std::tuple(native.Shown(), nativeLength), std::tuple(sql + "~######", 13));
    }
};

}  // namespace support
