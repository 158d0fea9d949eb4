/*
 * Keeps tool-call steps in memory over day files that record() only appends to. load() rebuilds
 * the maps from the retained days; record() writes its line first and changes the maps only once
 * that succeeded. Queries go through step(), which builds a stored row on first use and caches it
 * with place(). bySession_ must mirror the keys of the slots in known_, and seqCounters_ holds the
 * highest number per session. Call load() before record() when files exist, since an empty store
 * numbers each session from 1.
 */
#include "Overbrow/Stores/StepStore.h"

#include "Overbrow/Stores/LocalPaths.h"

#include <algorithm>

namespace overbrow {

namespace {

RegistrySessionKey keyOf(const StepStore::Slot &slot) {
    return std::visit([](const auto &held) { return held.key(); }, slot);
}

} // namespace

StepStore::StepStore(std::filesystem::path baseURL) : baseURL_(std::move(baseURL)) {}

std::filesystem::path StepStore::defaultDirectory(const std::optional<std::string> &home) {
    return std::filesystem::path(LocalPaths::vantrelRoot(home)) / "history" / "steps";
}

std::vector<SessionStep> StepLoadResult::steps() const {
    // Asks the store at the time of the call, so steps recorded since the load are included. The
    // pointer does not own the store, which must outlive this result.
    return store ? store->steps() : std::vector<SessionStep>{};
}

StepLoadResult StepStore::load(int days, IntakeTime now) {
    const std::vector<std::string> stems = HistoryDayFiles::retainedDays(days, now);
    std::unordered_map<QUuid, Slot, QUuidHash> rows;
    std::int64_t skipped = 0;
    HistoryDayFiles::readDays(baseURL_, stems, withheld_, [&](std::string_view line) {
        const auto value = tarnwick::JSONValue::parse(line);
        // Text that is no JSON becomes an error of the same type as a row of the wrong shape, so
        // both are counted by the one test below.
        auto row = value ? SessionStep::Row::fromJSON(*value)
                         : std::expected<SessionStep::Row, std::string>(
                               std::unexpected(std::string("unreadable")));
        const auto identity = row ? row->identity() : std::nullopt;
        if (!identity) {
            ++skipped;
            return;
        }
        // The line read last wins: a step written open and later closed fills two lines but loads
        // as one row.
        rows.insert_or_assign(identity->first, Slot(std::move(*row)));
    });
    known_ = std::move(rows);
    seqCounters_.clear();
    bySession_.clear();
    for (const auto &[id, slot] : known_) {
        // known_ has just been filled with rows alone; on a slot that step() had already built,
        // this get would throw.
        const auto &row = std::get<SessionStep::Row>(slot);
        RegistrySessionKey key = row.key();
        auto &counter = seqCounters_[key];
        // The map yields rows in no set order, so the maximum is taken: numbers 3, 1 and 2 leave
        // 3, and the next recorded step gets 4.
        counter = std::max(counter, row.seq);
        bySession_[std::move(key)].push_back(id);
    }
    skippedLines_ = skipped;
    loadedDays_ = stems;
    hasLoaded_ = true;
    return StepLoadResult{skipped, stems, this};
}

std::optional<SessionStep> StepStore::step(const QUuid &id) {
    const auto found = known_.find(id);
    if (found == known_.end())
        return std::nullopt;
    if (const auto *built = std::get_if<SessionStep>(&found->second))
        return *built;
    // A row that cannot be built stays in known_ as a row and is left out of the results.
    auto made = std::get<SessionStep::Row>(found->second).step();
    if (!made)
        return std::nullopt;
    place(id, *made);
    return made;
}

void StepStore::place(const QUuid &id, Slot slot) {
    // Taken before the slot is moved from.
    RegistrySessionKey key = keyOf(slot);
    if (const auto found = known_.find(id); found != known_.end()) {
        // Building a row redacts and caps its key fields again, which may change its key.
        const RegistrySessionKey was = keyOf(found->second);
        found->second = std::move(slot);
        // The id is already filed under this key; adding it again would list the step twice.
        if (was == key)
            return;
        if (const auto filed = bySession_.find(was); filed != bySession_.end()) {
            std::erase(filed->second, id);
            if (filed->second.empty())
                bySession_.erase(filed);
        }
    } else {
        known_.emplace(id, std::move(slot));
    }
    bySession_[std::move(key)].push_back(id);
}

std::vector<SessionStep>
StepStore::materialized(const std::function<bool(const RegistrySessionKey &)> &keep) {
    std::vector<QUuid> ids;
    // keep sees the key as the slot holds it now, which for a row is the key before building.
    for (const auto &[id, slot] : known_)
        if (keep(keyOf(slot)))
            ids.push_back(id);
    return sorted(ids);
}

std::vector<SessionStep> StepStore::sorted(const std::vector<QUuid> &ids) {
    std::vector<SessionStep> out;
    for (const QUuid &id : ids)
        if (auto made = step(id))
            out.push_back(std::move(*made));
    // Ids come in no useful order, so the steps are sorted here. Number 2 at 10:00, number 1 at
    // 10:00 and number 7 at 9:59 come out as 7, 1, 2.
    std::stable_sort(out.begin(), out.end(), [](const SessionStep &a, const SessionStep &b) {
        if (a.timestamp != b.timestamp)
            return a.timestamp < b.timestamp;
        return a.seq < b.seq;
    });
    return out;
}

std::vector<SessionStep> StepStore::steps() {
    return materialized([](const RegistrySessionKey &) { return true; });
}

std::vector<SessionStep> StepStore::steps(const RegistrySessionKey &key) {
    const auto filed = bySession_.find(key);
    if (filed == bySession_.end())
        return {};
    // A copy: building a step may file its id under another key.
    const std::vector<QUuid> ids = filed->second;
    return sorted(ids);
}

std::optional<std::string> StepStore::appendStep(const SessionStep &step) {
    // The step's own timestamp picks the day file, not the time of writing.
    const auto file = baseURL_ / (HistoryDayFiles::dayString(step.timestamp) + ".jsonl");
    if (const auto written = HistoryDayFiles::append(SessionStep::encode(step), file); !written)
        return "step write failed: " + written.error();
    return std::nullopt;
}

HistoryRecordOutcome StepStore::record(const HookFeedEntry &entry) {
    // For a kind that is no step, "duplicate" means only that nothing was written.
    if (!SessionStep::isStepKind(entry.kind))
        return HistoryRecordOutcome::duplicate();
    const auto found = known_.find(entry.id);
    if (found == known_.end()) {
        SessionStep made = SessionStep::fromFeed(entry, 0);
        const RegistrySessionKey key = made.key();
        const auto counter = seqCounters_.find(key);
        // The counter is read but not advanced until the write succeeds. After number 4, a failed
        // write leaves the counter at 4, and the next attempt takes 5 again.
        made.seq = (counter == seqCounters_.end() ? 0 : counter->second) + 1;
        if (auto failure = appendStep(made)) {
            lastRecordError_ = failure;
            return HistoryRecordOutcome::failed(*failure);
        }
        lastRecordError_.reset();
        seqCounters_[key] = made.seq;
        place(entry.id, Slot(std::move(made)));
        return HistoryRecordOutcome::recorded();
    }
    // Asked of the slot as it is, so a closed row is turned away without being built.
    const bool open = std::visit([](const auto &held) { return held.isOpen(); }, found->second);
    if (!open || !entry.outcome)
        return HistoryRecordOutcome::duplicate();
    const auto stored = step(entry.id);
    if (!stored)
        return HistoryRecordOutcome::duplicate();
    // The stored number is kept, so the closing line takes the open one's place under the same id.
    SessionStep closed = SessionStep::fromFeed(entry, stored->seq);
    // The state is tested again on the built step. Only a change from open to closed is written,
    // so repeating the same outcome adds no line.
    if (closed == *stored || !stored->isOpen() || closed.isOpen())
        return HistoryRecordOutcome::duplicate();
    if (auto failure = appendStep(closed)) {
        lastRecordError_ = failure;
        return HistoryRecordOutcome::failed(*failure);
    }
    lastRecordError_.reset();
    place(entry.id, Slot(std::move(closed)));
    return HistoryRecordOutcome::corrected();
}

std::vector<std::string> StepStore::prune(int days, IntakeTime now) {
    // The maps are not touched here: steps of a pruned day stay known until the next load().
    return HistoryDayFiles::prune(baseURL_, days, now, "step prune failed for ", lastRecordError_);
}

} // namespace overbrow
