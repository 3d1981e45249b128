/*
 * Plays the server's side of the protocol from a queue of steps. The test's thread files steps
 * through builders, while the peer's own thread accepts a link, reads each request, takes the step
 * for it and sends the answers. The two share the script, the standing rules, the requests seen
 * and two flags under mutex_, and changed_ wakes whichever side waits. An error while a link is
 * served becomes a test failure in Serve(), and Run() then accepts the next link. stopEvent_ ends
 * the waits in poll(), so that the destructor can join the thread.
 */
#include "support/ScriptedPeer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>

namespace support {
namespace {

// How long a request waits for its step to be appended, and a step for a request that is on its way.
constexpr std::chrono::seconds kGrace{3};
// After this long a silence the driver is taken to wait for a reply that the script does not have.
constexpr std::chrono::milliseconds kPatience{20000};

// The bytes around an offset, in hexadecimal and as text.
std::string Dump(std::string_view bytes, size_t around = 0) {
    constexpr size_t kLine = 16, kBefore = 4 * kLine, kShown = 16 * kLine;
    // For offset 100 the dump starts at (100 - 64) / 16 * 16 = 32. min() keeps an offset below 64
    // from wrapping, as size_t has no negative values.
    const size_t first = (around - std::min(around, kBefore)) / kLine * kLine;
    std::string dump = std::to_string(bytes.size()) + " bytes\n";
    for (size_t at = first; at < std::min(bytes.size(), first + kShown); at += kLine) {
        std::string text(bytes.substr(at, kLine)), hex = ToHex(text);
        // Sixteen bytes take 47 characters, so 48 leaves a blank before the text and aligns a
        // short last line.
        hex.resize(3 * kLine, ' ');
        const auto unprintable = [](char c) { return c < ' ' || c > '~'; };
        std::replace_if(text.begin(), text.end(), unprintable, '.');
        dump.append("  ").append(std::to_string(at)).append("\t").append(hex).append(text).append("\n");
    }
    return dump;
}

void ExpectBody(const Request& request, const std::string& expected) {
    const std::string& body = request.body;
    if (body == expected) return;
    // When one body is the beginning of the other, this is the length of the shorter.
    const size_t at =
        std::mismatch(body.begin(), body.end(), expected.begin(), expected.end()).first - body.begin();
    ADD_FAILURE() << "The body of " << request.code << " differs at offset " << at << ".\nExpected "
                  << Dump(expected, at) << "Received " << Dump(body, at);
}

}  // namespace

using Builder = ScriptedPeer::StepBuilder;

Builder::StepBuilder(ScriptedPeer& peer, std::string code, bool standing) : peer_(peer), standing_(standing) {
    step_.code = std::move(code);
}

// The step is filed only here, so the peer's thread never sees one that is half described. A
// second standing rule for a code replaces the first.
Builder::~StepBuilder() {
    const std::lock_guard lock(peer_.mutex_);
    if (standing_) {
        peer_.standing_[step_.code] = step_;
    } else {
        peer_.script_.push_back(std::move(step_));
    }
    peer_.changed_.notify_all();
}

// An empty body is a demand too, unlike a step without this call.
Builder& Builder::Body(std::string body) {
    step_.body = std::move(body);
    return *this;
}

Builder& Builder::MessageId(uint32_t id) {
    step_.messageId = id;
    return *this;
}

Builder& Builder::StatementId(uint32_t id) {
    step_.statementId = id;
    return *this;
}

// Play() sends the bytes of one answer before it calls the next, so a pause or a check takes
// effect between replies.
Builder& Builder::Answer(std::function<std::string(const Request&)> bytes) {
    step_.answers.push_back(std::move(bytes));
    return *this;
}

Builder& Builder::Check(std::function<void(const Request&)> check) {
    return Answer([check = std::move(check)](const Request& request) {
        check(request);
        return std::string();
    });
}

Builder& Builder::Reply(int status, std::string body) {
    return ReplyInBlocks(status, {std::move(body)});
}

// Blocks before the last carry kMoreBlocks and kOk, and only the last has the status: {"a", "b"}
// with 100 goes out as "a" with 0, then "b" with 100. The last is known by its address, so blocks
// of equal content do no harm.
Builder& Builder::ReplyInBlocks(int status, std::vector<std::string> blocks) {
    return Answer([status, blocks = std::move(blocks)](const Request& request) {
        std::string bytes;
        for (const std::string& block : blocks) {
            bytes +=
                &block == &blocks.back()
                    ? ReplyBlock(request, status, block)
                    : ReplyBlock(request.messageId, request.statementId | kMoreBlocks, status::kOk, block);
        }
        return bytes;
    });
}

Builder& Builder::ReplyWithIds(uint32_t messageId, uint32_t statementId, int status, std::string_view body) {
    return Send(ReplyBlock(messageId, statementId, status, body));
}

Builder& Builder::Send(std::string bytes) {
    return Answer([bytes = std::move(bytes)](const Request&) { return bytes; });
}

// Sleeps without the lock, so the test can append steps meanwhile, but stopEvent_ does not cut it
// short.
Builder& Builder::Pause(std::chrono::milliseconds time) {
    return Check([time](const Request&) { std::this_thread::sleep_for(time); });
}

Builder& Builder::Trickle() {
    step_.trickle = true;
    return *this;
}

Builder& Builder::HangUp() {
    step_.hangUp = true;
    return *this;
}

ScriptedPeer::ScriptedPeer() : stopEvent_(eventfd(0, EFD_CLOEXEC)) {
    Always("DC");
    Always("OE").Answer([](const Request& request) {
        const int64_t number = ListReader(request.body).NextInteger();
        return ReplyBlock(request, status::kOk, List("server error " + std::to_string(number)));
    });
    // Starts last, when the standing rules are in place.
    thread_ = std::thread(&ScriptedPeer::Run, this);
}

ScriptedPeer::~ScriptedPeer() {
    Finish();
    {
        // Without the lock, the change could fall between TakeStep()'s look at the flag and its
        // sleep, and the wake-up would be lost.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Nothing reads the event, so it stays readable and ends later waits as well.
    eventfd_write(stopEvent_, 1);
    thread_.join();
}

void ScriptedPeer::Logon(const LogonOptions& options) {
    Expect("HS").Reply(status::kOk, HandshakeReply(options));
    Expect("CN").Reply(status::kOk, LogonReply(options));
}

void ScriptedPeer::Finish() {
    std::unique_lock lock(mutex_);
    // An empty script is not enough: the last step leaves it before its answers are sent, and
    // playing_ covers that time.
    if (changed_.wait_for(lock, kGrace, [&] { return script_.empty() && !playing_; })) return;
    std::string missing;
    for (const Step& step : script_) missing += " " + step.code;
    // Keeps the destructor's own Finish() from reporting these steps again.
    script_.clear();
    // Codes() locks the same mutex, which is not recursive.
    lock.unlock();
    if (!missing.empty()) ADD_FAILURE() << "Requests that never came:" << missing << "\nSeen: " << Codes();
}

std::vector<Request> ScriptedPeer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::string ScriptedPeer::Codes() const {
    const std::lock_guard lock(mutex_);
    std::string codes;
    for (const Request& request : requests_) codes += (codes.empty() ? "" : " ") + request.code;
    return codes;
}

Request ScriptedPeer::Last(std::string_view code) const {
    const std::lock_guard lock(mutex_);
    const auto last = std::find_if(requests_.rbegin(), requests_.rend(),
                                   [&](const Request& request) { return request.code == code; });
    if (last == requests_.rend()) throw std::runtime_error("the peer has seen no " + std::string(code));
    return *last;
}

void ScriptedPeer::Run() {
    for (Wait wait; (wait = Await(listener_.Socket(), POLLIN)) != Wait::Stopped;) {
        // Silence between links is no failure; only a link that is being served runs out of
        // patience.
        if (wait == Wait::TimedOut) continue;
        const File socket(listener_.Accept());
        if (socket >= 0) Serve(socket);
        // Only now, so that after Finish() a scripted hang-up has reached the driver's socket.
        shutdown(socket, SHUT_RDWR);
        // Serve() clears the flag only after a step that keeps the link, so a hang-up or an error
        // leaves that to this place.
        const std::lock_guard lock(mutex_);
        playing_ = false;
        changed_.notify_all();
    }
}

void ScriptedPeer::Serve(int socket) {
    const auto receive = [&](char* to, size_t size) { return Receive(socket, to, size); };
    try {
        for (Request request; ReadRequest(request, receive) && Play(socket, request);) {
            const std::lock_guard lock(mutex_);
            playing_ = false;
            changed_.notify_all();
        }
    } catch (const std::exception& error) {
        // An exception that left the thread's function would end the whole test program.
        ADD_FAILURE() << "The peer hangs up: " << error.what() << "\nSeen: " << Codes();
    }
}

// False when the link is to end.
bool ScriptedPeer::Play(int socket, const Request& request) {
    // The step is now this thread's own, so callbacks run without the lock and may call Requests()
    // or Codes().
    const Step step = TakeStep(request);
    if (step.body) ExpectBody(request, *step.body);
    // An id that the step does not name is compared with itself and passes.
    EXPECT_EQ(request.messageId, step.messageId.value_or(request.messageId)) << "in " << request.code;
    EXPECT_EQ(request.statementId, step.statementId.value_or(request.statementId)) << "in " << request.code;
    for (const auto& answer : step.answers)
        if (!Send(socket, answer(request), step.trickle)) return false;
    return !step.hangUp;
}

ScriptedPeer::Step ScriptedPeer::TakeStep(const Request& request) {
    std::unique_lock lock(mutex_);
    requests_.push_back(request);
    // Set before the step is taken, so Finish() cannot find an empty script and an idle peer in
    // between.
    playing_ = true;
    changed_.wait_for(lock, kGrace,
                      [&] { return stopping_ || !script_.empty() || standing_.contains(request.code); });
    // The script goes before the standing rules, so Expect("DC") is played in its place although
    // "DC" would pass anyway.
    if (!script_.empty() && script_.front().code == request.code) {
        Step step = std::move(script_.front());
        script_.pop_front();
        return step;
    }
    if (const auto rule = standing_.find(request.code); rule != standing_.end()) return rule->second;

    const std::string expected = script_.empty() ? "nothing" : script_.front().code;
    // The steps that are left can no longer be played in order, and Finish() is not to report them
    // on top of this error.
    script_.clear();
    throw std::runtime_error("it expected " + expected + " and got " + request.code + ", message " +
                             std::to_string(request.messageId) + ", statement " +
                             std::to_string(request.statementId) + ", " + Dump(request.body));
}

// What has already arrived is served before the peer stops.
ScriptedPeer::Wait ScriptedPeer::Await(int socket, short event) const {
    pollfd sources[] = {{socket, event, 0}, {stopEvent_, POLLIN, 0}};
    int ready = 0;
    do {
        ready = poll(sources, std::size(sources), static_cast<int>(kPatience.count()));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return Wait::TimedOut;
    // poll() also sets revents for a closed or broken link, which counts as ready: the recv() or
    // send() that follows then tells the end.
    return sources[0].revents != 0 ? Wait::Ready : Wait::Stopped;
}

bool ScriptedPeer::Receive(int socket, char* to, size_t size) const {
    // A size of 0, as for an empty body, returns at once instead of waiting for bytes that need
    // not come.
    for (size_t done = 0; done < size;) {
        const Wait wait = Await(socket, POLLIN);
        if (wait == Wait::TimedOut) throw std::runtime_error("the driver is silent; does it miss a reply?");
        // MSG_DONTWAIT leaves all waiting to Await(), where the stop event is watched too.
        const ssize_t count = wait == Wait::Ready ? recv(socket, to + done, size - done, MSG_DONTWAIT) : 0;
        if (count <= 0) return false;
        done += count;
    }
    return true;
}

bool ScriptedPeer::Send(int socket, std::string_view bytes, bool trickle) const {
    while (!bytes.empty()) {
        const Wait wait = Await(socket, POLLOUT);
        if (wait == Wait::TimedOut) throw std::runtime_error("the driver does not read its reply");
        if (wait == Wait::Stopped) return false;
        const ssize_t count =
            send(socket, bytes.data(), trickle ? 1 : bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (count < 0 && errno != EAGAIN) return false;
        // After EAGAIN the count is -1, so nothing is removed and the same bytes are tried again.
        bytes.remove_prefix(std::max<ssize_t>(count, 0));
        if (trickle) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

}  // namespace support
