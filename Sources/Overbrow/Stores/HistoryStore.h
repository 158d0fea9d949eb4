#pragma once

// The seven-day session history: one JSON Lines file per local day in "history/" of the
// application folder, each line one redacted row of a hook feed entry, with the step store
// beside it in "history/steps/". The recorder turns feed entries into rows; the queries answer
// sessions, timelines and decisions from what the last load read. The store holds no lock and
// is used on the main thread; it publishes nothing.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryDayFiles.h"
#include "Overbrow/Stores/HistoryRecords.h"
#include "Overbrow/Stores/HistoryScrub.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Stores/StepStore.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace overbrow {

class HookFeed;

struct HistoryLoadResult {
    std::vector<HistoryEntry> entries;
    std::int64_t skippedLines = 0;
    std::vector<std::string> days;
    bool operator==(const HistoryLoadResult &) const = default;
};

// Keeps a history store following a hook feed until it is released or cancelled.
class HistorySubscription {
public:
    HistorySubscription() = default;
    explicit HistorySubscription(QMetaObject::Connection connection)
        : connection_(std::move(connection)) {}
    HistorySubscription(HistorySubscription &&other) noexcept;
    HistorySubscription &operator=(HistorySubscription &&other) noexcept;
    HistorySubscription(const HistorySubscription &) = delete;
    HistorySubscription &operator=(const HistorySubscription &) = delete;
    ~HistorySubscription() { cancel(); }

    void cancel();
    bool isActive() const { return static_cast<bool>(connection_); }

private:
    QMetaObject::Connection connection_;
};

class HistoryStore : public QObject {
    Q_OBJECT
public:
    struct HistorySession {
        RegistrySession session;
        bool isLive = false;
        bool operator==(const HistorySession &) const = default;
    };

    static constexpr int retentionDays = HistoryDayFiles::retentionDays;

    // Touches no file.
    explicit HistoryStore(std::filesystem::path baseURL, QObject *parent = nullptr);

    // Over the application folder's "history", made on first use (main thread).
    static HistoryStore &shared();
    static std::filesystem::path
    defaultDirectory(const std::optional<std::string> &home = std::nullopt);

    static std::vector<std::string> retainedDays(int days, IntakeTime now) {
        return HistoryDayFiles::retainedDays(days, now);
    }
    static std::string dayString(IntakeTime time) { return HistoryDayFiles::dayString(time); }
    static bool isValidDay(std::string_view stem) { return HistoryDayFiles::isValidDay(stem); }

    const std::filesystem::path &baseURL() const { return baseURL_; }
    StepStore &stepStore() { return stepStore_; }
    // Sorted by time, oldest first: the loaded rows and those recorded since.
    const std::vector<HistoryEntry> &entries() const { return entries_; }
    std::int64_t skippedLines() const { return skippedLines_; }
    const std::vector<std::string> &loadedDays() const { return loadedDays_; }
    bool hasLoaded() const { return hasLoaded_; }
    const std::optional<std::string> &lastRecordError() const { return lastRecordError_; }
    const std::optional<HistoryScrubReport> &scrubReport() const { return scrubReport_; }
    const std::optional<std::set<std::string>> &withheld() const { return withheld_; }
    std::optional<std::string> integrityNotice() const;

    // Reads the retained days into memory, replacing what was loaded, then the step store.
    HistoryLoadResult load(int days, IntakeTime now);

    HistoryRecordOutcome record(const HistoryEntry &entry);
    void absorb(const std::vector<HookFeedEntry> &entries);
    // The recorder's start: scrub, load when needed, then every feed change is absorbed.
    static HistorySubscription attach(HistoryStore &store, HookFeed &feed);
    HistoryScrubReport scrubStoredRows(IntakeTime now);
    std::vector<std::string> prune(int days, IntakeTime now);

    std::vector<HistoryEntry> timeline(const RegistrySessionKey &key) const;
    std::vector<RegistrySession>
    sessions(const std::vector<SessionRegistry::HeldIdentity> &heldApprovals) const;
    std::vector<HistorySession>
    sessionsWithLiveness(const std::vector<SessionRegistry::HeldIdentity> &heldApprovals,
                         const std::vector<HookFeedEntry> &currentRing) const;
    std::vector<DecisionRecord> decisions(const RegistrySessionKey &key,
                                          const ReceiptsStore &receipts) const;

private:
    // The element of the list with the stored version's id.
    std::vector<HistoryEntry>::iterator findEntry(const HistoryEntry &stored);

    std::filesystem::path baseURL_;
    StepStore stepStore_;
    std::vector<HistoryEntry> entries_;
    // False once a correction carried a time that breaks the order of the list.
    bool entriesInOrder_ = true;
    std::int64_t skippedLines_ = 0;
    std::vector<std::string> loadedDays_;
    bool hasLoaded_ = false;
    std::optional<std::string> lastRecordError_;
    std::optional<HistoryScrubReport> scrubReport_;
    std::optional<std::set<std::string>> withheld_ = std::set<std::string>{};
    std::unordered_map<QUuid, HistoryEntry, QUuidHash> known_;
};

} // namespace overbrow
