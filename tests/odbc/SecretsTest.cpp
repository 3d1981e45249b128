// The trace holds no password and no token, in any form, however the conversation goes.
#include <cctype>
#include <sstream>

#include "odbc/Scenario.h"
#include "odbc/Surface.h"
#include "odbc/vexaodbc.h"

namespace {

using namespace support;
using Wide = Argument<wchar_t>;

// Runs logons, conversations and token exchanges against a scripted peer with a trace on, then
// searches the trace for pieces of the secrets used. DumpedBytes turns the trace's hex dumps back
// into bytes, Folded evens out encodings and line breaks, and Shows looks for the pieces plain,
// scrambled and in hex. ExpectNoneShown covers all that the fixture's trace has gathered so far,
// so one call after the traffic is enough.
const std::string kTypedPassword = "quixotry=zebu", kStoredPassword = "jackdaw;vortex",
                  kWidePassword = "sphinxlike€", kToken = "kumquat-wolf";

// The bytes of all dump lines, joined: "  000E:  48 53 ...      HS".
std::string DumpedBytes(const std::string& trace) {
    // The colon stands at index 6, after two spaces and four digits. Taking 44 characters behind
    // it leaves out the readable column, which must not be decoded as hex.
    constexpr size_t kColon = 6, kDigitsWidth = 44;
    std::istringstream lines(trace);
    std::string bytes;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  ") && std::isxdigit(line[2]) && line.find(":  ") == kColon)
            bytes += Hex(line.substr(kColon + 1, kDigitsWidth));
    }
    return bytes;
}

// Without case, white space and zeros, so that UTF-16, wide text and folded lines read as plain text does.
std::string Folded(std::string_view text) {
    std::string folded;
    for (const unsigned char c : text)
        if (c > ' ') folded += static_cast<char>(std::tolower(c));
    return folded;
}

// Whether any few characters of the secret can be read.
bool Shows(const std::string& trace, const std::string& secret) {
    // A window of six slides over the secret, so a part of it is found too: 13 characters make 8
    // windows. A secret shorter than six has no window and would never be found.
    constexpr size_t kFew = 6;
    // A secret split between two dump lines is whole only in the joined bytes.
    const std::string readable = Folded(trace + DumpedBytes(trace));
    for (size_t at = 0; at + kFew <= secret.size(); ++at) {
        const std::string part = secret.substr(at, kFew);
        for (const std::string& form : {part, Scramble(part), ToHex(part), ToHex(Scramble(part))})
            if (readable.find(Folded(form)) != std::string::npos) return true;
    }
    return false;
}

class Secrets : public PeerTest<wchar_t> {
protected:
    void ExpectNoneShown() {
        const std::string text = trace.Text();
        for (const std::string& secret : {kTypedPassword, kStoredPassword, kWidePassword, kToken})
            EXPECT_FALSE(Shows(text, secret)) << secret;
    }

    SQLRETURN SendToken() {
        return SQLSetConnectAttrW(connection, SQL_ATTR_TWO_FACTOR, Wide(kToken), SQL_NTS);
    }

    const ScopedDataSources sources{"[shop]\nHost=127.0.0.1\nPort=" + std::to_string(peer.Port()) +
                                    "\nNamespace=SHOP\nUID=ann\nPassword=" + kStoredPassword + "\n"};
    // The first string leaves the password to the data source; the others override it, with the
    // key in either case.
    const std::vector<std::string> connectionStrings = {"DSN=shop", "DSN=shop;pwd=" + kTypedPassword,
                                                        "DSN=shop;PWD=" + kWidePassword + ";UID=bob"};
    const ScopedTrace trace;
};

// Guards the other tests against a search that finds nothing at all: the peer sends a scrambled
// password back as error text, and Shows must find it.
TEST_F(Secrets, TheSearchFindsWhatOnlyADumpHolds) {
    Connect();
    Statement statement(connection);
    peer.Expect("DQ").Reply(status::kServerError, List(Text(ToUtf8(Scramble(ToWide(kWidePassword))))));
    ExpectNoneShown();
    statement.Execute(kQuery);
    EXPECT_TRUE(Shows(trace.Text(), kWidePassword));
}

TEST_F(Secrets, NoneIsInTheTraceOfAConversationWholeOrCut) {
    constexpr size_t kInTheLogonReply = 50, kInTheRows = 220;
    for (const bool unicode : {true, false}) {
        const std::vector<Step> steps = Scenario({.unicode = unicode});
        for (const std::string& connectionString : connectionStrings) {
            // SIZE_MAX leaves the conversation whole; the other two break it off, so that failures
            // are traced as well.
            for (const size_t cut : {SIZE_MAX, kInTheLogonReply, kInTheRows}) {
                OdbcConnection<wchar_t> fresh(environment);
                Application application(fresh, connectionString);
                ASSERT_TRUE(Play(application, steps, Script(peer, steps, {.cut = cut})));
            }
        }
    }
    ExpectNoneShown();
}

TEST_F(Secrets, NoneIsInTheTraceOfALogonAcceptedOrRefused) {
    const auto logon = [&](int status) {
        peer.Expect("HS").Reply(status::kOk, HandshakeReply());
        peer.Expect("CN").Reply(status, LogonReply());
        return status == status::kOk ? SQL_SUCCESS : SQL_ERROR;
    };
    for (const int status : {status::kOk, status::kBadPassword}) {
        for (const std::string& text : connectionStrings) {
            OdbcConnection<wchar_t> fresh(environment);
            wchar_t out[512];
            // Computed ahead of the call: logon also queues the peer's replies, and the order in
            // which EXPECT_EQ's arguments are evaluated is not fixed.
            const SQLRETURN expected = logon(status);
            EXPECT_EQ(SQLDriverConnectW(fresh, nullptr, Wide(text), SQL_NTS, out, 512, nullptr, 0), expected);
            SQLErrorW(nullptr, fresh, nullptr, nullptr, nullptr, out, 512, nullptr);
        }
        const SQLRETURN expected = logon(status);
        EXPECT_EQ(SQLConnectW(connection, Wide("shop"), SQL_NTS, Wide("bob"), SQL_NTS, Wide(kTypedPassword),
                              SQL_NTS),
                  expected);
        SQLDisconnect(connection);
    }
    ExpectNoneShown();
}

TEST_F(Secrets, NoneIsInTheTraceOfASecondFactor) {
    Connect();
    peer.Expect("2F").Body(List(kToken)).Reply();
    EXPECT_TRUE(connection.Ok(SendToken()));
    peer.Expect("2F").Reply(status::kSecurityError);
    peer.Expect("2F").HangUp();
    // The third try has no reply queued, because the peer hung up on the second.
    for (const char* way : {"refused", "unanswered", "unsent"}) EXPECT_EQ(SendToken(), SQL_ERROR) << way;
    ExpectNoneShown();
}

}  // namespace
