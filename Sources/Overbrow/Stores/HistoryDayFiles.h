#pragma once

// What the history rows and the step rows share: one JSON Lines file per local calendar day,
// written only by appending; the one time form of their rows; the names under which hook
// event kinds are stored; the retention window; the reading of a day folder; the pruning walk
// over it; and the outcome of recording one row.

#include "Overbrow/Intake/IntakeTypes.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

struct HistoryRecordOutcome {
    enum class Kind { recorded, corrected, duplicate, failed };
    Kind kind = Kind::duplicate;
    std::string message; // for `failed`: the store's last record error

    static HistoryRecordOutcome recorded() { return {Kind::recorded, {}}; }
    static HistoryRecordOutcome corrected() { return {Kind::corrected, {}}; }
    static HistoryRecordOutcome duplicate() { return {Kind::duplicate, {}}; }
    static HistoryRecordOutcome failed(std::string message) {
        return {Kind::failed, std::move(message)};
    }
    bool operator==(const HistoryRecordOutcome &) const = default;
};

namespace HistoryDayFiles {

inline constexpr int retentionDays = 7;

// The day names of `days` local days ending with the day of `now`, oldest first; empty for
// fewer than one day.
std::vector<std::string> retainedDays(int days, IntakeTime now);
// "yyyy-MM-dd" of the time in the time zone current at the call.
std::string dayString(IntakeTime time);
// Ten characters: numbers, with "-" at the fifth and the eighth.
bool isValidDay(std::string_view stem);

// UTC with three fraction digits and "Z"; a time without a fraction does not read.
std::string timeText(IntakeTime time);
std::optional<IntakeTime> readTime(std::string_view text);

// Exact, case-sensitive match of the lower-camel names; anything else is `other`.
tarnwick::HookEventKind kindFromName(std::string_view name);

// The only writer of history and step files: the folder is made when missing, the file is
// created 0600, and the bytes go to its end without following a link (a line left without
// its line feed is closed first). The failure's description on error.
std::expected<void, std::string> append(std::string_view bytes, const std::filesystem::path &file);

// Hands every non-empty line of the retained days' files to `line`, days oldest first. A
// missing or unreadable file is passed over; a withheld file is not read; with no withheld
// set at all nothing is read.
void readDays(const std::filesystem::path &folder, const std::vector<std::string> &days,
              const std::optional<std::set<std::string>> &withheld,
              const std::function<void(std::string_view line)> &line);

// Removes the day files of the folder outside the retained days (later days too) and returns
// the removed day names in ascending order. A failed removal sets `lastError` to the prefix,
// the file name, ": " and the description, and the walk goes on.
std::vector<std::string> prune(const std::filesystem::path &folder, int days, IntakeTime now,
                               std::string_view failurePrefix,
                               std::optional<std::string> &lastError);

} // namespace HistoryDayFiles

} // namespace overbrow
