#pragma once

// What the intake tests share: a running socket server in a short temporary folder, a
// blocking hook client, frame builders and a wait that keeps the main thread's events going.

#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"

#include "Support/TempDir.h"
#include "Support/Wait.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Policy/Policy.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace intaketest {

// Processes the main thread's events until `done` holds; false after `limitMs`.
inline bool waitUntil(const std::function<bool()> &done, int limitMs = 5000) {
    return testsupport::waitUntil(done, limitMs);
}
// Processes the main thread's events for `ms`: a pause in which what a test checks next may
// (or must not) happen.
void letEventsRun(int ms);

// A client of the hook socket as a hook script is: connect, write, read the reply.
class HookClient {
public:
    explicit HookClient(const std::string &socketPath);
    ~HookClient();
    HookClient(const HookClient &) = delete;
    HookClient &operator=(const HookClient &) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void send(std::string_view bytes);
    void shutdownWrite();
    void close();
    // Everything until the server closes; nothing when it has not closed within the limit.
    std::optional<std::string> readToEnd(int limitMs = 5000);

private:
    int fd_ = -1;
};

struct FrameFields {
    std::string agent = "claude-code";
    std::uint32_t pid = 4242;
    std::string tty = "ttys001";
};

// A frame line (with its line feed) around an event object.
std::string frameLine(const tarnwick::JSONValue &event, const FrameFields &fields = {});
// A Claude Code PermissionRequest for a Bash command.
tarnwick::JSONValue bashPermission(const std::string &command,
                                   const std::string &sessionID = "s-1");
tarnwick::JSONValue eventNamed(const std::string &name, const std::string &sessionID = "s-1");

// A document whose one rule, without conditions, gives `effect` for every request.
tarnwick::PolicyDocument policyGiving(tarnwick::PolicyEffect effect, const std::string &ruleID,
                                      std::optional<std::string> reason = std::nullopt);

// A policy provider that, once armed, keeps the loop thread inside it until released: while
// it waits, a test can change the world under a connection the server has not looked at yet.
struct BlockingPolicy {
    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool entered = false;
    bool released = false;
    tarnwick::PolicyDocument document = policyGiving(tarnwick::PolicyEffect::ask, "r1");

    overbrow::HookSink::PolicyProvider provider();
    void arm();
    void waitEntered();
    void release();
};

// A server with a short socket path in a temporary folder, its feed, and the socket open.
struct RunningSink {
    explicit RunningSink(double waitSeconds = 30, overbrow::HookSinkTuning tuning = {});
    ~RunningSink();

    testsupport::TempDir dir;
    std::string path;
    std::shared_ptr<overbrow::HookSink> sink;
    std::unique_ptr<overbrow::HookFeed> feed;

    // Connects, sends the frame and waits until the feed lists the held request.
    std::optional<overbrow::HookPendingRequest>
    hold(HookClient &client, const tarnwick::JSONValue &event, const FrameFields &fields = {});
};

} // namespace intaketest
