#pragma once

// The stored tool-call steps of agent sessions, one row per tool-call hook event in the day
// files of "history/steps/": numbered within their session, with the redacted tool input and
// response and a status that reads "open" until the call has an outcome. Rows read from a
// file stay rows until a step is first asked for, so each stored step is built at most once
// per load. One thread at a time; one writer per folder.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryDayFiles.h"
#include "Overbrow/Stores/HistoryRecords.h"

#include <QUuid>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace overbrow {

class StepStore;

// What one load of the step store read; its steps are the loaded store's.
struct StepLoadResult {
    std::int64_t skippedLines = 0;
    std::vector<std::string> days;
    StepStore *store = nullptr;
    std::vector<SessionStep> steps() const;
};

class StepStore {
public:
    // A stored row not yet turned into a step, or a step ready for use.
    using Slot = std::variant<SessionStep::Row, SessionStep>;

    explicit StepStore(std::filesystem::path baseURL);

    // "history/steps" of the application folder.
    static std::filesystem::path
    defaultDirectory(const std::optional<std::string> &home = std::nullopt);

    StepLoadResult load(int days, IntakeTime now);
    // Every known step in step order: by time, then by number.
    std::vector<SessionStep> steps();
    // The steps whose agent, pid and terminal equal the key's (absent equal only to absent).
    std::vector<SessionStep> steps(const RegistrySessionKey &key);
    std::vector<SessionStep>
    materialized(const std::function<bool(const RegistrySessionKey &)> &keep);
    HistoryRecordOutcome record(const HookFeedEntry &entry);
    std::vector<std::string> prune(int days, IntakeTime now);

    const std::filesystem::path &baseURL() const { return baseURL_; }
    std::int64_t skippedLines() const { return skippedLines_; }
    const std::vector<std::string> &loadedDays() const { return loadedDays_; }
    bool hasLoaded() const { return hasLoaded_; }
    const std::optional<std::string> &lastRecordError() const { return lastRecordError_; }
    const std::optional<std::set<std::string>> &withheld() const { return withheld_; }
    void setWithheld(std::optional<std::set<std::string>> withheld) {
        withheld_ = std::move(withheld);
    }

private:
    std::optional<SessionStep> step(const QUuid &id);
    std::optional<std::string> appendStep(const SessionStep &step);
    // Puts a slot under its id and files the id under the slot's session key.
    void place(const QUuid &id, Slot slot);
    std::vector<SessionStep> sorted(const std::vector<QUuid> &ids);

    std::filesystem::path baseURL_;
    std::int64_t skippedLines_ = 0;
    std::vector<std::string> loadedDays_;
    bool hasLoaded_ = false;
    std::optional<std::string> lastRecordError_;
    std::unordered_map<QUuid, Slot, QUuidHash> known_;
    // The ids of known_ by the session key of their slot, so that one session's steps are
    // found without walking every step.
    std::unordered_map<RegistrySessionKey, std::vector<QUuid>> bySession_;
    std::unordered_map<RegistrySessionKey, std::int64_t> seqCounters_;
    std::optional<std::set<std::string>> withheld_ = std::set<std::string>{};
};

} // namespace overbrow
