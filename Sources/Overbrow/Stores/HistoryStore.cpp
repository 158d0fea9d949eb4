/*
 * Keeps recent hook events on disk and in memory and answers queries from the memory copy.
 * Attaching scrubs the files first, which settles the withheld names that loading has to respect,
 * then loads, absorbs what the feed already holds and follows its changes. A new row is appended
 * to its day file before memory changes. The id map and the time-ordered list hold the same
 * version of each entry, so a correction must update both.
 */
#include "Overbrow/Stores/HistoryStore.h"

#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Stores/LocalPaths.h"

#include <algorithm>
#include <unordered_set>

namespace overbrow {

namespace {

// Compares times alone, so entries of equal time count as equivalent and the stable sorts keep
// their existing order.
bool earlier(const HistoryEntry &a, const HistoryEntry &b) {
    return a.timestamp < b.timestamp;
}

} // namespace

// The source is left with an empty connection, so its destructor does not cut the one just handed
// over.
HistorySubscription::HistorySubscription(HistorySubscription &&other) noexcept
    : connection_(std::exchange(other.connection_, QMetaObject::Connection())) {}

HistorySubscription &HistorySubscription::operator=(HistorySubscription &&other) noexcept {
    if (this != &other) {
        // The old connection has to be cut before it is overwritten, because no handle to it would
        // remain.
        cancel();
        connection_ = std::exchange(other.connection_, QMetaObject::Connection());
    }
    return *this;
}

void HistorySubscription::cancel() {
    if (connection_)
        QObject::disconnect(connection_);
    connection_ = QMetaObject::Connection();
}

// The step store's path is built from the member, since the parameter has been moved from by then.
// This relies on baseURL_ being declared before stepStore_.
HistoryStore::HistoryStore(std::filesystem::path baseURL, QObject *parent)
    : QObject(parent), baseURL_(std::move(baseURL)), stepStore_(baseURL_ / "steps") {}

HistoryStore &HistoryStore::shared() {
    // Allocated once and never deleted, so it is not torn down during static destruction at exit.
    static HistoryStore *store = new HistoryStore(defaultDirectory());
    return *store;
}

std::filesystem::path HistoryStore::defaultDirectory(const std::optional<std::string> &home) {
    return std::filesystem::path(LocalPaths::vantrelRoot(home)) / "history";
}

std::optional<std::string> HistoryStore::integrityNotice() const {
    return scrubReport_ ? scrubReport_->notice() : std::nullopt;
}

HistoryLoadResult HistoryStore::load(int days, IntakeTime now) {
    const std::vector<std::string> stems = retainedDays(days, now);
    std::unordered_map<QUuid, HistoryEntry, QUuidHash> map;
    std::vector<QUuid> order; // first-seen order, so that the sort below is reproducible
    std::int64_t skipped = 0;
    // An id may occur on several lines, because a correction is appended and the older line stays.
    // The line read last supplies the content, while the first fixes the place in the order: A, B,
    // then A with an outcome gives A (with the outcome), B.
    HistoryDayFiles::readDays(baseURL_, stems, withheld_, [&](std::string_view line) {
        auto entry = HistoryEntry::decode(line);
        if (!entry) {
            ++skipped;
            return;
        }
        const QUuid id = entry->id;
        if (map.insert_or_assign(id, std::move(*entry)).second)
            order.push_back(id);
    });
    // Built from the first-seen order because the map's iteration order is arbitrary and would
    // decide how entries of equal time are arranged.
    std::vector<HistoryEntry> sorted;
    sorted.reserve(order.size());
    for (const QUuid &id : order)
        sorted.push_back(map.at(id));
    std::stable_sort(sorted.begin(), sorted.end(), earlier);
    known_ = std::move(map);
    entries_ = sorted;
    entriesInOrder_ = true;
    skippedLines_ = skipped;
    loadedDays_ = stems;
    hasLoaded_ = true;
    stepStore_.load(days, now);
    return HistoryLoadResult{std::move(sorted), skipped, stems};
}

HistoryRecordOutcome HistoryStore::record(const HistoryEntry &entry) {
    bool correction = false;
    if (const auto found = known_.find(entry.id); found != known_.end()) {
        // A known entry is replaced only when it has no outcome and the new version brings one.
        // The first outcome stored is final: a second, different one is answered as a duplicate.
        if (found->second == entry || found->second.outcome || !entry.outcome)
            return HistoryRecordOutcome::duplicate();
        correction = true;
    }
    const auto file = baseURL_ / (dayString(entry.timestamp) + ".jsonl");
    // Disk comes first. On failure the map and list are untouched, so the entry still counts as
    // new and absorb() tries it again at the next feed change.
    if (const auto written = HistoryDayFiles::append(HistoryEntry::encode(entry), file); !written) {
        lastRecordError_ = "history write failed: " + written.error();
        return HistoryRecordOutcome::failed(*lastRecordError_);
    }
    lastRecordError_.reset();
    if (correction) {
        HistoryEntry &stored = known_.at(entry.id);
        // The stored version is the one in the list, so its time finds it.
        const auto at = findEntry(stored);
        stored = entry;
        if (at != entries_.end()) {
            *at = entry;
            // Checking both neighbours is enough, as only this element moved. With times 10, 20,
            // 30, correcting the middle one to 35 puts 30 after 35 and clears the flag; equal
            // times do not.
            const auto next = std::next(at);
            if ((at != entries_.begin() && entry.timestamp < std::prev(at)->timestamp) ||
                (next != entries_.end() && next->timestamp < entry.timestamp))
                entriesInOrder_ = false;
        }
        return HistoryRecordOutcome::corrected();
    }
    known_.emplace(entry.id, entry);
    if (!entriesInOrder_) {
        // A correction moved a time out of order: sort once, as a full stable sort would.
        entries_.push_back(entry);
        std::stable_sort(entries_.begin(), entries_.end(), earlier);
        entriesInOrder_ = true;
        return HistoryRecordOutcome::recorded();
    }
    // After every entry of the same time or earlier, where a stable sort of the list with the
    // entry appended puts it; entries arrive nearly in time order, so this is mostly the end.
    const auto place = std::upper_bound(entries_.begin(), entries_.end(), entry, earlier);
    // With times 10, 20, 20, 30, a new entry at 20 goes just before 30.
    entries_.insert(place, entry);
    return HistoryRecordOutcome::recorded();
}

// In an ordered list a binary search narrows the candidates to those of the same time, and the id
// picks among them. Otherwise the whole list is scanned. The result is end() if the id is absent.
std::vector<HistoryEntry>::iterator HistoryStore::findEntry(const HistoryEntry &stored) {
    const auto sameId = [&](const HistoryEntry &e) { return e.id == stored.id; };
    if (entriesInOrder_) {
        const auto [from, to] = std::equal_range(entries_.begin(), entries_.end(), stored, earlier);
        if (const auto at = std::find_if(from, to, sameId); at != to)
            return at;
    }
    return std::find_if(entries_.begin(), entries_.end(), sameId);
}

// Gets the feed's full list each time, so entries with nothing new are passed over before a row is
// built from them. Step kinds go to the step store even when the history row is settled.
void HistoryStore::absorb(const std::vector<HookFeedEntry> &entries) {
    for (const HookFeedEntry &entry : entries) {
        const auto found = known_.find(entry.id);
        const bool settled =
            found != known_.end() && (found->second.outcome.has_value() || !entry.outcome);
        if (!settled)
            record(HistoryEntry::fromFeed(entry));
        if (SessionStep::isStepKind(entry.kind))
            stepStore_.record(entry);
    }
}

HistorySubscription HistoryStore::attach(HistoryStore &store, HookFeed &feed) {
    const IntakeTime now = std::chrono::system_clock::now();
    const HistoryScrubReport report = store.scrubStoredRows(now);
    // A store that was already loaded is read again if the scrub changed or failed on anything,
    // since its memory may no longer match the files.
    if (!store.hasLoaded() || report.hasChanges())
        store.load(retentionDays, now);
    // The signal announces later changes only, so entries already in the feed are taken in here.
    store.absorb(feed.events());
    // Guarded pointers let the callback do nothing once either object is gone.
    QPointer<HistoryStore> weak(&store);
    QPointer<HookFeed> source(&feed);
    return HistorySubscription(
        QObject::connect(&feed, &HookFeed::eventsChanged, &store, [weak, source] {
            if (weak && source)
                weak->absorb(source->events());
        }));
}

HistoryScrubReport HistoryStore::scrubStoredRows(IntakeTime) {
    HistoryScrubReport report;
    // Both folders add to one report, and the "steps/" prefix tells their labels apart. The first
    // pass skips the "steps" folder itself because its name has no ".jsonl" in it.
    withheld_ = HistoryScrub::scrub(baseURL_, "", report, &HistoryEntry::scrubbed);
    stepStore_.setWithheld(
        HistoryScrub::scrub(stepStore_.baseURL(), "steps/", report, &SessionStep::scrubbed));
    scrubReport_ = report;
    if (!report.failures.empty())
        lastRecordError_ = "history redaction failed: " + report.failures.front();
    return report;
}

// A day removed from both stores is returned once. Only files are pruned here: the loaded history
// entries stay in memory until the next load.
std::vector<std::string> HistoryStore::prune(int days, IntakeTime now) {
    std::vector<std::string> removed =
        HistoryDayFiles::prune(baseURL_, days, now, "history prune failed for ", lastRecordError_);
    for (std::string &day : stepStore_.prune(days, now))
        if (std::find(removed.begin(), removed.end(), day) == removed.end())
            removed.push_back(std::move(day));
    std::sort(removed.begin(), removed.end());
    return removed;
}

std::vector<HistoryEntry> HistoryStore::timeline(const RegistrySessionKey &key) const {
    std::vector<HistoryEntry> out;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(out),
                 [&](const HistoryEntry &entry) { return entry.key() == key; });
    return out;
}

std::vector<RegistrySession>
HistoryStore::sessions(const std::vector<SessionRegistry::HeldIdentity> &heldApprovals) const {
    // Stored entries keep no payload.
    static const std::string noPayload;
    std::vector<SessionRegistry::RowView> rows;
    rows.reserve(entries_.size());
    // The views point into entries_ and at the shared empty payload, so the list must not change
    // until the sessions are built.
    for (const HistoryEntry &entry : entries_)
        rows.push_back(SessionRegistry::RowView{entry.timestamp, &entry.agent, entry.pid,
                                                &entry.tty, entry.kind, &entry.sessionID,
                                                &entry.cwd, &entry.summary, &noPayload});
    return SessionRegistry::sessionsOfViews(rows, heldApprovals);
}

std::vector<HistoryStore::HistorySession>
HistoryStore::sessionsWithLiveness(const std::vector<SessionRegistry::HeldIdentity> &heldApprovals,
                                   const std::vector<HookFeedEntry> &currentRing) const {
    // A session is live when the ring holds an entry with the same agent, pid and tty; the session
    // id plays no part.
    std::unordered_set<RegistrySessionKey> live;
    for (const HookFeedEntry &entry : currentRing)
        live.insert(RegistrySessionKey{entry.agent, entry.pid, entry.tty});
    std::vector<HistorySession> out;
    for (RegistrySession &session : sessions(heldApprovals)) {
        // Looked up before the session is moved from on the next line.
        const bool isLive = live.contains(session.key);
        out.push_back(HistorySession{std::move(session), isLive});
    }
    return out;
}

// The receipts are read once for the whole timeline. Entries without an outcome, or with no
// receipt of the same id, are left out, so the result can be shorter than the timeline.
std::vector<DecisionRecord> HistoryStore::decisions(const RegistrySessionKey &key,
                                                    const ReceiptsStore &receipts) const {
    const ReceiptsSnapshot snapshot = receipts.read();
    std::vector<DecisionRecord> out;
    for (const HistoryEntry &entry : timeline(key)) {
        if (!entry.outcome)
            continue;
        const std::string id = uuidText(entry.id);
        const auto row = std::find_if(snapshot.rows.begin(), snapshot.rows.end(),
                                      [&](const ApprovalReceiptRow &r) { return r.id == id; });
        if (row != snapshot.rows.end())
            out.push_back(DecisionRecord{entry, *row});
    }
    return out;
}

} // namespace overbrow
