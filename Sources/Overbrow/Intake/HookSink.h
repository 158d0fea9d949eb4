#pragma once

// The hook socket server: the local Unix-domain socket to which agents' hook scripts write one
// JSON frame per connection. It parses each line, holds a permission request open on its
// connection until the user decides, the wait ends, the agent hangs up or the application
// quits, writes the one reply line, and can answer a stop frame with a queued follow-up.
//
// All socket work runs on one loop thread owned by the server; its state, counters and maps
// are guarded by one lock that is never held while a handler or provider runs. Observers
// learn of every change through the six handlers below, which the server calls on the main
// thread, in the order in which it produced the reports.

#include "Overbrow/Intake/HookSinkRecords.h"
#include "Overbrow/Intake/IntakeLoop.h"
#include "Overbrow/Intake/SessionKey.h"

#include "TarnwickProtocol/Hooks/HookSocket.h"
#include "TarnwickProtocol/Policy/Policy.h"

#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace overbrow {

class HookConnection;

// Lengths and hooks of the hook socket server that the product leaves at their defaults;
// tests shorten them.
struct HookSinkTuning {
    // Seconds a connection may stay open without a complete line while nothing waits on
    // it, and the longest a reply write waits for the agent to take it.
    double idleTimeout = 30;
    // Seconds the listener rests after accepting failed for want of descriptors.
    double acceptBackoff = 0.25;
    // Where receivedAt, expiresAt and the times of resolutions come from.
    IntakeClock clock;
    // Where the handlers run; empty: the Qt application's main thread.
    std::function<void(std::function<void()>)> mainQueue;
};

class HookSink {
public:
    // Hands a block to the thread on which the handlers run.
    using MainQueue = std::function<void(std::function<void()>)>;

    struct StopReply {
        QUuid id;
        std::string reply;
    };
    using StopReplyProvider = std::function<std::optional<StopReply>(const SessionKey &)>;
    using StopReplySentHandler = std::function<void(const QUuid &)>;
    // The id of a stop reply that never reached its agent (the connection had gone, or the
    // write failed), so that whoever offered it may offer it again.
    using StopReplyUnsentHandler = std::function<void(const QUuid &)>;
    // The policy a held request is judged by, and why the user's policy file is not that
    // policy although it is there (none when it is, or when there is no file).
    struct HeldPolicy {
        HeldPolicy(tarnwick::PolicyDocument document,
                   std::optional<std::string> fileProblem = std::nullopt)
            : document(std::move(document)), fileProblem(std::move(fileProblem)) {}
        tarnwick::PolicyDocument document;
        std::optional<std::string> fileProblem;
    };
    using PolicyProvider = std::function<std::optional<HeldPolicy>()>;

    using Tuning = HookSinkTuning;

    static constexpr std::size_t maxPathBytes = tarnwick::hookSocketPathMaxBytes;
    static constexpr int listenBacklog = 16;
    // The most connections one turn of the loop accepts.
    static constexpr int acceptBatch = 4 * listenBacklog;
    static constexpr std::size_t settledMemory = 1024;
    static constexpr double defaultWaitSeconds = tarnwick::hookSinkDefaultWaitSeconds;
    static constexpr std::string_view waitEnvKey = tarnwick::hookSinkWaitEnvKey;
    static constexpr std::string_view defaultAgent = "claude-code";

    // The application folder's "agents/hook.sock".
    static std::string defaultSocketPath(const std::optional<std::string> &home = std::nullopt);
    // The explicit wait when it is finite and above zero; else NOTCH_SINK_WAIT when its whole
    // text is such a number (decimal or hexadecimal); else 300 seconds.
    static double resolveWaitTimeout(std::optional<double> explicitWait);
    // Posts the block to the Qt application's main thread (dropped when there is no
    // application object).
    static void postToMainThread(std::function<void()> block);

    // An idle server. A path of "~" or beginning "~/" is taken from the home folder; a
    // relative path stays relative. The policy provider loads the local policy document.
    explicit HookSink(std::optional<std::string> socketPath = std::nullopt,
                      std::optional<double> waitTimeout = std::nullopt, Tuning tuning = {});
    // Closes the listener and every connection without running any handler; the socket file
    // stays. Must run on the thread of the handlers.
    ~HookSink();
    HookSink(const HookSink &) = delete;
    HookSink &operator=(const HookSink &) = delete;

    const std::string &socketPath() const { return socketPath_; }
    double waitTimeout() const { return waitTimeout_; }
    HookSinkState state() const;
    // Whether a start failed because something already answers on this sink's socket.
    bool isHeldElsewhere(const HookSinkState &state) const;
    HookSinkStats stats() const;

    // Set and read on the main thread only.
    std::function<void(const HookSinkState &)> stateHandler;
    std::function<void(const HookFrame &)> frameHandler;
    std::function<void(const HookSinkStats &)> statsHandler;
    std::function<void(const HookPendingRequest &)> pendingHandler;
    std::function<void(const HookApprovalResolution &)> pendingResolvedHandler;
    std::function<void(const std::string &)> errorHandler;

    // From any thread, under the lock. The providers run on the loop thread and must be
    // quick: no other connection is served while they run.
    StopReplySentHandler stopReplySentHandler() const;
    void setStopReplySentHandler(StopReplySentHandler handler);
    StopReplyUnsentHandler stopReplyUnsentHandler() const;
    void setStopReplyUnsentHandler(StopReplyUnsentHandler handler);
    StopReplyProvider stopReplyProvider() const;
    void setStopReplyProvider(StopReplyProvider provider);
    PolicyProvider policyProvider() const;
    void setPolicyProvider(PolicyProvider provider);

    // Opens the listener unless it is already listening; a failure leaves nothing open and
    // may be retried.
    HookSinkState start();
    // Closes the listener and every connection; a listening server removes its socket file.
    void stop();
    // Returns once the work queued on the loop before the call (and the work that it queued
    // in turn) has run. Never call it from the loop thread.
    void flushClosures();

    // Every held request, newest first.
    std::vector<HookPendingRequest> heldRequests() const;
    HookSettleResult decideResult(const QUuid &id, const HookApprovalDecision &decision);
    bool decide(const QUuid &id, const HookApprovalDecision &decision);
    // Settles every held request without a reply, newest first, all at one time.
    std::vector<HookApprovalResolution> settleAllHeld(HookSettleReason reason);

    // What the connections call for each line and at their peer's end of sending (the loop
    // thread; a descriptor that is no open connection holds nothing).
    HookLineDisposition handleLine(std::string_view line, int clientFD);
    HookEOFDisposition eofPolicy(int clientFD) const;

    // The pieces of a tool call that the policy reads.
    static std::optional<std::string> commandString(const tarnwick::HookEvent &event);
    static std::vector<std::string> touchedFilePaths(const tarnwick::HookEvent &event);
    static tarnwick::PolicyVerdict evaluatePolicy(const tarnwick::PolicyDocument &document,
                                                  const tarnwick::HookEvent &event,
                                                  tarnwick::PolicyRisk classification);
    // The risk class that a held request of this tool call is judged with.
    static tarnwick::PolicyRisk classify(const tarnwick::HookEvent &event);
    // The redacted excerpt of a rejected line: at most 200 characters, then "…" when the
    // line had 201 bytes or more.
    static std::string rejectedExcerpt(std::string_view trimmedLine);

private:
    struct PendingEntry {
        HookPendingRequest request;
        std::shared_ptr<HookConnection> connection;
        IntakeLoop::TimerID timer = 0;
    };
    struct LastSeenKey {
        std::string agent;
        std::optional<std::uint32_t> pid;
        std::optional<std::string> tty;
        bool operator==(const LastSeenKey &) const = default;
    };
    struct LastSeenKeyHash {
        std::size_t operator()(const LastSeenKey &key) const noexcept;
    };

    HookSinkState openListenerLocked(int &socketFD);
    void beginListening(int fd);
    void endListening(int fd);
    void acceptPending(int fd);
    void restListener();
    void forgetConnection(int fd);

    std::optional<HookPendingRequest>
    registerPending(const tarnwick::HookEvent &event, const std::string &eventJSON, int clientFD,
                    std::optional<tarnwick::PolicyRisk> classification,
                    std::optional<tarnwick::PolicyVerdict> verdict,
                    std::optional<std::string> policyFileProblem);
    bool offerStopReply(SessionKey key, int clientFD);
    void expirePendingIfStillHeld(const QUuid &id);
    void markSettledLocked(const QUuid &id);

    void onMain(std::function<void()> block) const;
    // Hands the gathered blocks to the main queue unless a post that takes them is on its
    // way already.
    void postMainBatch() const;
    // The one post that takes every block gathered when it runs.
    void sendMainBatch() const;
    void emitState(const HookSinkState &state) const;
    void emitStats(const HookSinkStats &stats) const;
    void emitResolution(const HookApprovalResolution &resolution) const;
    void recordRuntimeError(const std::string &message) const;
    void recordParseError(const std::string &message);
    IntakeTime now() const { return intakeNow(tuning_.clock); }

    std::string socketPath_;
    double waitTimeout_;
    Tuning tuning_;
    MainQueue mainQueue_;

    mutable std::mutex lock_;
    StopReplySentHandler stopReplySentHandlerValue_;
    StopReplyUnsentHandler stopReplyUnsentHandlerValue_;
    StopReplyProvider stopReplyProviderValue_;
    PolicyProvider policyProviderValue_;
    HookSinkState stateValue_;
    HookSinkStats statsValue_;
    int listenFD_ = -1;
    std::unordered_map<int, std::shared_ptr<HookConnection>> connections_;
    std::unordered_map<QUuid, PendingEntry, QUuidHash> pendingByID_;
    std::unordered_map<int, QUuid> pendingByFD_;
    std::unordered_set<QUuid, QUuidHash> settledIDs_;
    std::deque<QUuid> settledOrder_;
    std::unordered_set<int> replyPendingFDs_;
    std::unordered_map<LastSeenKey, std::string, LastSeenKeyHash> lastSeenSessions_;

    // Blocks handed to the main thread hold this weakly and do nothing once the server is
    // gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    // Blocks on their way to the main thread, in the order they were handed over. Only the
    // first block of a batch posts to the main queue; the ones handed over before that post
    // has run go with it, so a busy server costs the main thread one wake-up for many frames
    // and counters rather than one for each.
    struct MainBatch {
        std::mutex mutex;
        std::vector<std::function<void()>> blocks;
        bool posted = false; // a post that will take the blocks is on its way
    };
    std::shared_ptr<MainBatch> mainBatch_ = std::make_shared<MainBatch>();
    // This process's effective user, the only one whose processes may connect.
    uid_t owner_;

    // Loop thread only.
    IntakeLoop::WatchID listenWatch_ = 0;
    int watchedListenFD_ = -1;
    // While set, blocks handed over on the loop thread are gathered without a post: the
    // accept handler sets it for the connections of one turn and posts once at its end.
    bool holdingMainPosts_ = false;
    std::vector<std::shared_ptr<HookConnection>> acceptedThisTurn_;

    // Last, so that it stops first: nothing of the loop runs once the other members go.
    std::unique_ptr<IntakeLoop> loop_;
};

} // namespace overbrow
