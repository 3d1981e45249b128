// Requests and replies as blocks on the wire, and what becomes of a link that breaks the rules.
#include <fstream>

#include "odbc/QueryFixture.h"

namespace {

using namespace support;
using Sizes = std::vector<size_t>;

constexpr size_t kMegabyte = 1 << 20;

// The most address space that the process has ever had.
size_t PeakAddressSpace() {
    std::ifstream status("/proc/self/status");
    // Extraction stops just after the label, so the next one reads its number, which the kernel
    // gives in units of 1024 bytes. If the file or the label is missing, the stream has failed,
    // kilobytes stays 0 and the result is 0.
    for (std::string word; status >> word && word != "VmPeak:";) continue;
    size_t kilobytes = 0;
    status >> kilobytes;
    return kilobytes * 1024;
}

class Framing : public QueryFixture<wchar_t> {
protected:
    // The member below is initialised before this body runs, so the statement handle exists before
    // the link does, and it outlives each Reconnect in the tests.
    Framing() { Connect(); }

    void PrepareInsert(uint32_t cursor) {
        Prepare(statement, "INSERT INTO t VALUES (?)", cursor, ParameterBlock({{SQL_VARBINARY, 0}}));
    }

    // The binding refers to this call's own copy of the bytes and to its local length, so it
    // serves only the Execute that follows here; each insert has to bind anew.
    SQLRETURN Insert(std::string bytes) {
        auto length = static_cast<SQLLEN>(bytes.size());
        BindInput(statement, 1, SQL_C_BINARY, SQL_VARBINARY, bytes.data(), length, &length);
        return statement.Execute();
    }

    Statement statement{connection};
};

TEST_F(Framing, ARequestGoesInFullBlocksAndNeverEndsWithAnEmptyOne) {
    PrepareInsert(1);
    const std::string head = kUpdateHead + List(1, 1);
    constexpr size_t kItemHeader = 4;
    const std::pair<size_t, Sizes> cases[] = {
        {31999, {31999}},        {32000, {32000}},           {32001, {32000, 1}},
        {64000, {32000, 32000}}, {64001, {32000, 32000, 1}},
    };
    for (const auto& [payload, blocks] : cases) {
        // The head and the item's own header count towards the payload, so their sizes come off
        // the value and the body is exactly as long as the case says.
        std::string value(payload - head.size() - kItemHeader, '\0');
        // 251 does not divide 32000 (the remainder is 123), so the second block starts with other
        // bytes than the first, and a block sent twice or out of order would not match the
        // expected body.
        for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>(i % 251);
        peer.Expect("PU").StatementId(1).Body(head + List(value)).Reply(status::kOk, List(1));
        ASSERT_TRUE(statement.Ok(Insert(value)));
        // 64000 bytes make two full blocks and no third, empty one; 64001 leave a last block of
        // one byte.
        EXPECT_EQ(peer.Last("PU").blockSizes, blocks);
    }
}

TEST_F(Framing, MessageIdsCountOnAcrossStatementsAndReconnections) {
    peer.Always("CU");
    Open(statement, status::kNoMoreData, {});
    ExpectInStep();
    Reconnect();
    const std::vector<Request> requests = peer.Requests();
    // Seven requests are numbered 1 to 7. The second logon's HS gets 6 and does not start again at
    // 1, and only DQ belongs to a statement.
    ASSERT_EQ(peer.Codes(), "HS CN DQ TC DC HS CN");
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].messageId, i + 1);
        EXPECT_EQ(requests[i].statementId, requests[i].code == "DQ" ? 1U : 0U);
    }
}

TEST_F(Framing, TheBlocksOfAReplyAreOneBodyWithTheLastOnesStatus) {
    const std::string rows = List("first", "second");
    peer.Expect("DQ")
        .ReplyInBlocks(status::kOk, {kQueryDescription.substr(0, 1), kQueryDescription.substr(1)})
        .ReplyInBlocks(status::kNoMoreData, {rows.substr(0, 3), rows.substr(3, 5), rows.substr(8)})
        .Trickle();
    EXPECT_EQ(statement.Query(kQuery), (Rows{{"first"}, {"second"}}));
}

TEST_F(Framing, AnEmptyBlockEndsAReplyWhateverItsContinuationBitSays) {
    peer.Expect("DQ").Reply(status::kOk, kQueryDescription).Answer([](const Request& request) {
        // The continuation bit travels in the statement's number. A reader that trusted it on the
        // empty block would wait for a third block, which never comes.
        const uint32_t continued = request.statementId | kMoreBlocks;
        return ReplyBlock(request.messageId, continued, status::kOk, List("only")) +
               ReplyBlock(request.messageId, continued, status::kNoMoreData);
    });
    EXPECT_EQ(statement.Query(kQuery), Rows{{"only"}});
}

TEST_F(Framing, ABrokenReplyClosesTheLinkAndItsReasonIsRemembered) {
    constexpr const char* kLost = "]\nCommunication link failure";
    using Answer = std::string (*)(const Request&);
    // The answers are plain function pointers, which the lambdas convert to because they capture
    // nothing. Each builds its reply from the request that came in, since the ids to match or to
    // miss are known only then.
    const struct {
        const char* name;
        Answer answer;
        int native;
        const char* text = nullptr;  // where the number's own text would be wrong
    } cases[] = {
        {"another message's", [](const Request& r) { return ReplyBlock(r.messageId + 1, r.statementId, 0); },
         error::kOutOfStep},
        {"another statement's",
         [](const Request& r) { return ReplyBlock(r.messageId, r.statementId + 1, 0); }, error::kOutOfStep},
        {"a stray second block",
         [](const Request& r) {
             return ReplyBlock(r.messageId, r.statementId | kMoreBlocks, 0, List(0)) + ReplyBlock(0, 0, 0);
         },
         error::kOutOfStep},
        {"a status above the socket errors", [](const Request& r) { return ReplyBlock(r, 20000); }, 20000,
         kLost},
        {"a status above 32767", [](const Request& r) { return ReplyBlock(r, 40000); }, 40000, kLost},
        {"the highest status", [](const Request& r) { return ReplyBlock(r, 0xFFFF); }, 0xFFFF, kLost},
        {"a status with a keyword list's number", [](const Request& r) { return ReplyBlock(r, 10015); },
         10015, kLost},
        {"half a header", [](const Request& r) { return ReplyBlock(r, 0).substr(0, 7); },
         error::kConnectionReset},
        {"half the body of a time-out",
         [](const Request& r) { return ReplyBlock(r, status::kTimedOut, "body").substr(0, kHeaderSize + 2); },
         error::kConnectionReset},
    };
    // Takes the text from the last "]\n" on, so messages with different prefixes can be compared
    // by their reason alone. A message without that mark would make substr throw.
    const auto reason = [](const std::string& message) { return message.substr(message.rfind("]\n")); };
    for (const auto& [name, answer, native, text] : cases) {
        SCOPED_TRACE(name);
        peer.Expect("DQ").Answer(answer).HangUp();
        EXPECT_TRUE(Fails(statement, statement.Execute(kQuery), native));
        EXPECT_EQ(statement.State(), "08S01");
        EXPECT_TRUE(!text || statement.Message().ends_with(text)) << statement.Message();

        // A call that clears the connection's own diagnostics finds the link gone, and why.
        Statement later(connection);
        // The number is now the general one for a lost link, but the reason at the end of the text
        // is still that of the reply that broke it.
        EXPECT_TRUE(Fails(later, later.Execute(kQuery), error::kLinkFailure));
        EXPECT_EQ(later.State(), "08S01");
        EXPECT_EQ(reason(later.Message()), reason(statement.Message()));
        // Each case ends with a closed link, so the next one needs a new logon.
        Reconnect();
    }
}

TEST_F(Framing, AnAnnouncedLengthIsNotAllocatedBeforeItsBytesArrive) {
    const size_t before = PeakAddressSpace();
    peer.Expect("DQ")
        .Answer([](const Request& r) { return ReplyBlock(r, 0, "few").replace(0, 4, Hex("F0 FF FF FF")); })
        .HangUp();
    EXPECT_TRUE(Fails(statement, statement.Execute(kQuery), error::kConnectionReset));
    // The peak never falls, so the difference cannot wrap below zero. Reserving the announced
    // length at once would raise it far beyond 512 MB.
    EXPECT_LT(PeakAddressSpace() - before, 512 * kMegabyte);
}

TEST_F(Framing, SendingToAServerThatHasGoneIsAnErrorAndNoSignal) {
    PrepareInsert(1);
    peer.Expect("TC").Reply().HangUp();
    // The commit is answered before the server hangs up, so it succeeds, and the insert is the
    // first call to meet the closed socket.
    connection.Must(connection.Commit());
    peer.Finish();
    // Writing to a socket whose other end is closed raises SIGPIPE by default, which would end the
    // whole test process. Getting SQL_ERROR back shows that the signal was not raised or did no
    // harm.
    EXPECT_EQ(Insert(std::string(8 * kMegabyte, 'x')), SQL_ERROR);
    EXPECT_GT(statement.Native(), 12000) << statement.Error();
}

// Both are longer than the sockets' buffers, so each side would wait for the other to read.
TEST_F(Framing, ALongRequestDoesNotCrossALongReadAhead) {
    const std::string value(12 * kMegabyte, 'x');
    PrepareInsert(1);
    Statement query(connection);
    // The status kOk says that more rows are to come, so the cursor is still open when the insert
    // starts.
    Open(query, status::kOk, List("first"));
    // The order counts: the long FD reply is expected before PU. It has to be read to its end
    // before the insert's 12 MB are sent, or both sides would be stuck in a write.
    peer.Expect("FD").Reply(status::kNoMoreData, List("second", value));
    peer.Expect("PU").Reply(status::kOk, List(1));
    EXPECT_TRUE(statement.Ok(Insert(value)));
    EXPECT_EQ(Next(query), "first");
    // This row came with the FD reply, so it was kept while the insert used the link.
    EXPECT_EQ(Next(query), "second");
}

TEST_F(Framing, AMalformedDescriptionIsAnErrorThatLeavesTheLinkInStep) {
    const std::string columns = ColumnBlock({{"a"}, {"b"}});
    const std::string descriptions[] = {
        List(2000000000) + columns,                      // more columns than bytes
        List(-1),                                        //
        columns.substr(0, columns.size() - 3),           // an item that runs past the body
        columns + List(2000000000, SQL_INTEGER, 10, 0),  // more parameters than bytes
    };
    for (const std::string& description : descriptions) {
        // The server sends rows after the bad description as well. If they stayed unread on the
        // link, they would be taken for the answer to the next request, which ExpectInStep would
        // notice.
        peer.Expect("DQ").Reply(status::kOk, description).Reply(status::kNoMoreData, List("x", "y"));
        EXPECT_TRUE(Fails(statement, statement.Execute(kQuery), error::kGeneral));
        // The failed execution has opened no cursor, so there is nothing to fetch from.
        EXPECT_TRUE(Fails(statement, statement.Fetch(), error::kCursorState));
        ExpectInStep();
    }
}

}  // namespace
