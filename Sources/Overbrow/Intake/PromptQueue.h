#pragma once

// The follow-up prompt queue: prompts the user typed for an agent session while the agent
// was still working, handed to the agent as the reply to its next Stop hook. Every follow-up
// stays in "queues.json" with its state; each delivered one leaves a receipt line in
// "ledger/queues.jsonl". It lives on the main thread; the socket server's loop thread reads
// the pending entries through the stop-reply provider, under the queue's lock.

#include "Overbrow/Foundation/UnreadableFile.h"
#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionKey.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QObject>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace overbrow {

class HookSink;

struct PromptQueueEntry {
    enum class State { pending, sent, cancelled };

    QUuid id;
    std::string agent;
    std::optional<SessionKey> session; // absent: any session of the agent
    std::string prompt;
    IntakeTime queuedAt;
    State state = State::pending;
    std::optional<IntakeTime> sentAt;

    static std::string stateText(State state);
    static std::optional<State> stateFromText(std::string_view text);

    tarnwick::JSONValue json() const;
    static std::optional<PromptQueueEntry> fromJSON(const tarnwick::JSONValue &value);

    bool operator==(const PromptQueueEntry &) const = default;
};

struct StopReplyReceipt {
    std::string timestamp;
    std::string kind; // "stopReply"
    std::string agent;
    std::string promptDigest; // upper-case SHA-256 of the prompt; the prompt is never written
    std::string id;

    tarnwick::JSONValue json() const;
    bool operator==(const StopReplyReceipt &) const = default;
};

class PromptQueue : public QObject {
    Q_OBJECT
public:
    using Entry = PromptQueueEntry;
    using EntryState = PromptQueueEntry::State;

    static constexpr std::size_t pendingCap = 50;
    static constexpr std::string_view persistenceFileName = "queues.json";

    // The application folder.
    static std::string defaultDirectory(const std::optional<std::string> &home = std::nullopt);

    // Sets the two files (the queue file in the persistence folder, the receipts in the
    // ledger folder) and loads the queue file.
    explicit PromptQueue(std::optional<std::string> persistenceDirectory = std::nullopt,
                         std::optional<std::string> ledgerDirectory = std::nullopt,
                         QObject *parent = nullptr);
    ~PromptQueue() override;

    // The process-wide queue, attached to the notch store's socket server (main thread).
    static PromptQueue &shared();

    // Every follow-up ever queued, oldest first.
    const std::vector<Entry> &entries() const { return entries_; }
    const std::optional<std::string> &lastError() const { return lastError_; }
    const std::optional<std::string> &lastReceiptError() const { return lastReceiptError_; }
    const std::filesystem::path &fileURL() const { return fileURL_; }
    const std::filesystem::path &ledgerURL() const { return ledgerURL_; }

    // Trims both texts; nothing is queued for a blank agent word or prompt, or for a session
    // key of another agent. At the cap the oldest pending follow-up is cancelled.
    std::optional<Entry> queue(const std::string &agent, const std::string &prompt,
                               const std::optional<SessionKey> &session = std::nullopt);
    void cancel(const QUuid &id);
    // Marks a pending follow-up sent and writes its receipt; false when none was pending.
    bool markSent(const QUuid &id);
    // Writes the queue file now.
    void persist();

    // The pending follow-up that best fits a stopping session (any thread).
    std::optional<Entry> pendingPrompt(const SessionKey &key) const;
    // The oldest pending follow-up of the agent word (any thread).
    std::optional<Entry> pendingPrompt(const std::string &agent) const;
    // Every entry of the agent word, newest first.
    std::vector<Entry> entriesForAgent(const std::string &agent) const;
    std::size_t pendingCount() const;

    // Installs the stop-reply provider and its two delivery handlers on the server; all hold
    // the queue weakly. A follow-up handed out stays pending until its delivery is reported,
    // and is handed to no other session meanwhile.
    void attach(HookSink &sink);

    static std::expected<void, std::string> appendReceipt(const StopReplyReceipt &receipt,
                                                          const std::filesystem::path &file);

    // Where "now" comes from; tests fix it.
    void setClock(IntakeClock clock) { clock_ = std::move(clock); }

signals:
    void entriesChanged();
    void lastErrorChanged();
    void lastReceiptErrorChanged();

private:
    // The entries the loop thread reads, shared so that a provider outliving the queue
    // finds nothing.
    struct Store {
        mutable std::mutex lock;
        std::vector<Entry> entries;
        // Follow-ups handed to the server as a stop reply whose delivery has not been
        // reported yet: they stay pending meanwhile, but no second session is given them.
        std::unordered_set<QUuid, QUuidHash> inFlight;
    };

    void load();
    void publish(std::vector<Entry> entries);
    std::optional<std::string> writeFile();
    void setLastError(std::optional<std::string> text);
    void setLastReceiptError(std::optional<std::string> text);
    static std::optional<Entry>
    bestFit(const std::vector<Entry> &entries, const SessionKey &key,
            const std::unordered_set<QUuid, QUuidHash> *skipped = nullptr);

    std::vector<Entry> entries_;
    std::optional<std::string> lastError_;
    std::optional<std::string> lastReceiptError_;
    std::filesystem::path fileURL_;
    std::filesystem::path ledgerURL_;
    std::shared_ptr<Store> store_ = std::make_shared<Store>();
    // An unreadable file found at load is moved aside before the first write replaces it.
    UnreadableFile unreadable_;
    IntakeClock clock_;
};

} // namespace overbrow
