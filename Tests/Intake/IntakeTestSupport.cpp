/*
 * Lets a test act as the agent's side of the hook socket against a real server in the same
 * process. RunningSink opens the server, HookClient connects and sends lines built by frameLine,
 * and hold joins the two by running the main thread's events until the feed has received the
 * frame. BlockingPolicy stops the thread that asks for the policy, and needs arm, waitEntered and
 * release in that order.
 */
#include "Intake/IntakeTestSupport.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace intaketest {

// The condition never holds, so the wait runs its full time and its false result means nothing.
void letEventsRun(int ms) {
    static_cast<void>(waitUntil([] { return false; }, ms));
}

HookClient::HookClient(const std::string &socketPath) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and its last byte is never written, so the path stays terminated.
    // A longer path would be cut, so it has to fit.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

HookClient::~HookClient() {
    close();
}

// Loops because a send may take only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error instead of a signal that ends the test process; the rest is then dropped silently.
void HookClient::send(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return;
        sent += static_cast<std::size_t>(count);
    }
}

// Ends the input the server sees while the reply can still be read.
void HookClient::shutdownWrite() {
    ::shutdown(fd_, SHUT_WR);
}

void HookClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second close, such as the destructor's, do nothing.
    fd_ = -1;
}

std::optional<std::string> HookClient::readToEnd(int limitMs) {
    std::string text;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // The limit covers the whole read, so each round waits only for what is left of it.
        const int left = limitMs - static_cast<int>(clock.elapsed());
        if (left <= 0)
            return std::nullopt;
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, left) <= 0)
            continue;
        char buffer[65536];
        const ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count < 0)
            return text; // a reset counts as the end
        if (count == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

std::string frameLine(const tarnwick::JSONValue &event, const FrameFields &fields) {
    return tarnwick::hookFrame(fields.pid, fields.tty, fields.agent, event);
}

tarnwick::JSONValue bashPermission(const std::string &command, const std::string &sessionID) {
    using tarnwick::JSONValue;
    return JSONValue::object({{"hook_event_name", "PermissionRequest"},
                              {"session_id", sessionID},
                              {"cwd", "/work/repo"},
                              {"tool_name", "Bash"},
                              {"tool_input", JSONValue::object({{"command", command}})}});
}

tarnwick::JSONValue eventNamed(const std::string &name, const std::string &sessionID) {
    return tarnwick::JSONValue::object({{"hook_event_name", name}, {"session_id", sessionID}});
}

tarnwick::PolicyDocument policyGiving(tarnwick::PolicyEffect effect, const std::string &ruleID,
                                      std::optional<std::string> reason) {
    tarnwick::PolicyRuleSpec rule;
    rule.id = ruleID;
    rule.effect = effect;
    rule.reason = std::move(reason);
    tarnwick::PolicyDocument document;
    document.rules = {rule};
    return document;
}

// The provider captures this object, which therefore has to outlive the sink that calls it.
overbrow::HookSink::PolicyProvider BlockingPolicy::provider() {
    return [this]() -> std::optional<tarnwick::PolicyDocument> {
        std::unique_lock lock(mutex);
        if (armed) {
            entered = true;
            changed.notify_all();
            // Waiting gives up the mutex, which lets waitEntered and release take it on the test's
            // thread.
            changed.wait(lock, [this] { return released; });
        }
        return document;
    };
}

void BlockingPolicy::arm() {
    std::lock_guard lock(mutex);
    armed = true;
}

void BlockingPolicy::waitEntered() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return entered; });
}

void BlockingPolicy::release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
}

RunningSink::RunningSink(double waitSeconds, overbrow::HookSinkTuning tuning)
    : path((dir.path() / "agents" / "hook.sock").string()),
      sink(std::make_shared<overbrow::HookSink>(path, waitSeconds, std::move(tuning))),
      feed(std::make_unique<overbrow::HookFeed>(sink)) {
    feed->startSink();
}

RunningSink::~RunningSink() {
    // The feed goes before the sink it was built on, and both before the folder that holds the
    // socket.
    feed.reset();
    sink.reset();
}

std::optional<overbrow::HookPendingRequest>
RunningSink::hold(HookClient &client, const tarnwick::JSONValue &event, const FrameFields &fields) {
    // Counted before sending, or the count could already include this event and the wait would run
    // out.
    const std::size_t before = feed->receivedCount();
    client.send(frameLine(event, fields));
    if (!waitUntil([&] { return static_cast<std::size_t>(feed->receivedCount()) > before; }))
        return std::nullopt;
    // Matches on the payload, so of two equal pending events the first listed is returned. An
    // event that was received but not held gives nothing.
    for (const auto &request : feed->pendingApprovals())
        if (request.payloadJSON == event.canonical())
            return request;
    return std::nullopt;
}

} // namespace intaketest
