// A server that follows a script, for tests of exact bytes and of faults.
//
//     ScriptedPeer peer;
//     peer.Logon({.features = kFastInsert});
//     peer.Expect("DQ")
//         .Body(SqlChunks("SELECT a FROM t") + List(0, 1, 0, 0, 0))
//         .Reply(status::kOk, ColumnBlock({{"a"}}) + ParameterBlock())
//         .Reply(status::kNoMoreData, List("first row", "second row"));
//     peer.Expect("TC").HangUp();
//
// It serves one connection at a time, and the script goes on with the next one. An unexpected request fails
// the test and ends the link; so does a long silence, and a step that is never reached fails the test too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Loopback.h"
#include "support/Wire.h"

namespace support {

class ScriptedPeer {
    struct Step {
        std::string code;
        std::optional<std::string> body;
        std::optional<uint32_t> messageId, statementId;
        std::vector<std::function<std::string(const Request&)>> answers;
        bool trickle = false;
        bool hangUp = false;
    };

public:
    // Describes one step, which joins the script when the builder goes out of scope: as a rule, at the end of
    // the statement. Callbacks run in the peer's thread.
    class StepBuilder {
    public:
        StepBuilder(const StepBuilder&) = delete;
        ~StepBuilder();

        // What the request must be. Whatever is not named is not checked.
        StepBuilder& Body(std::string body);
        StepBuilder& MessageId(uint32_t id);
        StepBuilder& StatementId(uint32_t id);
        StepBuilder& Check(std::function<void(const Request&)> check);

        // What comes back, in the order of the calls. Without any, nothing does.
        StepBuilder& Reply(int status = status::kOk, std::string body = {});
        StepBuilder& ReplyInBlocks(int status, std::vector<std::string> blocks);
        StepBuilder& ReplyWithIds(uint32_t messageId, uint32_t statementId, int status = status::kOk,
                                  std::string_view body = {});
        StepBuilder& Send(std::string bytes);
        StepBuilder& Answer(std::function<std::string(const Request&)> bytes);  // see ReplyBlock()
        StepBuilder& Pause(std::chrono::milliseconds time);

        // The step's bytes leave one at a time.
        StepBuilder& Trickle();
        // The link is closed after the step's bytes.
        StepBuilder& HangUp();

    private:
        friend ScriptedPeer;
        StepBuilder(ScriptedPeer& peer, std::string code, bool standing);

        ScriptedPeer& peer_;
        Step step_;
        bool standing_;
    };

    ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ~ScriptedPeer();

    int Port() const { return listener_.Port(); }
    std::string ConnectionString(const std::string& keys = {}) const {
        return LoopbackConnectionString(Port(), keys);
    }

    // Appends a step, also while the peer runs.
    StepBuilder Expect(std::string code) { return {*this, std::move(code), false}; }

    // A standing rule for a request that is not the script's next step: Always("CU") lets it pass. From the
    // start "DC" passes, and "OE" is answered with "server error <number>".
    StepBuilder Always(std::string code) { return {*this, std::move(code), true}; }

    // Appends the handshake and the logon.
    void Logon(const LogonOptions& options = {});

    // Waits until the steps so far have been played, and fails the test for those that are not.
    void Finish();

    // The whole requests seen so far. One that gets no reply may still be on its way: call Finish() first.
    std::vector<Request> Requests() const;
    // Their codes: "HS CN DQ".
    std::string Codes() const;
    // The latest with this code; throws if there is none.
    Request Last(std::string_view code) const;

private:
    enum class Wait { Ready, Stopped, TimedOut };

    void Run();
    void Serve(int socket);
    bool Play(int socket, const Request& request);
    Step TakeStep(const Request& request);
    Wait Await(int socket, short event) const;
    bool Receive(int socket, char* to, size_t size) const;
    bool Send(int socket, std::string_view bytes, bool trickle) const;

    const Listener listener_;
    const File stopEvent_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Step> script_;
    std::map<std::string, Step> standing_;
    std::vector<Request> requests_;
    bool playing_ = false;
    bool stopping_ = false;

    std::thread thread_;
};

}  // namespace support
