#pragma once

// The observable mirror of one hook socket server for the notch shell: its listening state
// and counters, the last 200 hook events, the held permission requests (newest first) and the
// latest resolution of one. It lives on the main thread; every property has a getter and a
// change signal, emitted after the change and only when the value changed. It never starts
// the server by itself.
//
// The type also carries the text rules that turn a tool call into one line, the clean-up of
// a reported working folder and the detection of usage-limit messages.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Intake/HookSinkRecords.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QObject>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

class HookFeed : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t capacity = 200;
    static constexpr std::array<std::string_view, 2> usageLimitPhrases{"usage limit reached",
                                                                       "usage limit"};
    static constexpr std::array<std::string_view, 1> rateLimitPhrases{"rate limit"};
    static constexpr std::array<std::string_view, 2> quotaPhrases{"credit balance", "quota"};
    static constexpr std::array<std::string_view, 2> contextLowPhrases{
        "context left until auto-compact", "context low"};

    // Keeps the server and installs the six observer handlers on it at once; the socket
    // stays closed.
    explicit HookFeed(std::shared_ptr<HookSink> sink, QObject *parent = nullptr);
    ~HookFeed() override;

    const HookSinkState &listeningState() const { return listeningState_; }
    std::int64_t connectionCount() const { return connectionCount_; }
    std::int64_t receivedCount() const { return receivedCount_; }
    std::int64_t parseErrorCount() const { return parseErrorCount_; }
    // Oldest first, at most `capacity` rows.
    const std::vector<HookFeedEntry> &events() const {
        dropOldest();
        return events_;
    }
    const std::optional<std::string> &lastError() const { return lastError_; }
    // Newest first.
    const std::vector<HookPendingRequest> &pendingApprovals() const { return pendingApprovals_; }
    const std::optional<HookApprovalResolution> &lastApprovalResolution() const {
        return lastApprovalResolution_;
    }
    HookSink &sink() const { return *sink_; }
    const std::shared_ptr<HookSink> &sinkPointer() const { return sink_; }

    bool isSinkOn() const { return listeningState_.isListening(); }
    // The socket path with a leading home folder written as "~".
    std::string shortSocketPath() const;
    // The sessions of the current rows and held requests, derived afresh.
    std::vector<RegistrySession> registrySessionsNow() const;

    // Opens the socket (the one operation that does) and publishes the resulting state.
    void startSink();
    void stopSink();
    // Removes the request from the held list, publishes the resolution and marks the row
    // that the request opened.
    void pendingResolved(const HookApprovalResolution &resolution);
    void ingest(const HookFrame &frame);

    // Where the time of each new row comes from; tests fix it.
    void setClock(IntakeClock clock) { clock_ = std::move(clock); }

    // ----- Text rules (pure; any thread)

    // The main text of a tool call: the member the tool's name selects, or every member.
    static std::string primaryText(const std::optional<std::string> &tool,
                                   const std::optional<tarnwick::JSONValue> &input);
    // "key: value, …" in key byte order; a value that is not an object gives its canonical text.
    static std::string sortedKeyValueText(const tarnwick::JSONValue &value);
    // Redacted, flattened and cut to 100 characters: the text of every row.
    static std::string summary(const tarnwick::HookEvent &event);
    // Masked for review, flattened and cut: the text of a held request.
    static std::string reviewSummary(const tarnwick::HookEvent &event);
    // What the risk classifier reads: the cleaned primary text, a blank and the summary.
    static std::string classifierSummary(const tarnwick::HookEvent &event);
    // Trimmed; a blank text is absent.
    static std::optional<std::string> envelopeCWD(const std::optional<std::string> &cwd);
    // The message of a notification or stop-failure row, when it carries one.
    static std::optional<std::string> limitMessageText(const HookFeedEntry &entry);
    // The first phrase of the limit tables that the lower-cased text contains.
    static std::optional<HookLimitHit> limitPhraseHit(std::string_view text);

signals:
    void listeningStateChanged();
    void connectionCountChanged();
    void receivedCountChanged();
    void parseErrorCountChanged();
    void eventsChanged();
    void lastErrorChanged();
    void pendingApprovalsChanged();
    void lastApprovalResolutionChanged();

private:
    void attach();
    void setListeningState(const HookSinkState &state);
    void setStats(const HookSinkStats &stats);
    void setLastError(const std::string &message);
    // Drops the rows beyond the newest `capacity`. Arrivals only trim once twice as many are
    // held, so a burst of frames moves each row once instead of on every frame.
    void dropOldest() const;

    HookSinkState listeningState_;
    std::int64_t connectionCount_ = 0;
    std::int64_t receivedCount_ = 0;
    std::int64_t parseErrorCount_ = 0;
    mutable std::vector<HookFeedEntry> events_;
    std::optional<std::string> lastError_;
    std::vector<HookPendingRequest> pendingApprovals_;
    std::optional<HookApprovalResolution> lastApprovalResolution_;
    std::shared_ptr<HookSink> sink_;
    bool attached_ = false;
    IntakeClock clock_;
};

} // namespace overbrow
