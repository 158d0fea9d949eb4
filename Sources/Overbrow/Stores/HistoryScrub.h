#pragma once

// Brings the stored day files of one history folder up to the current redaction: every row is
// handed to a rewrite rule, a file that changed is written back atomically, what cannot be
// brought up to date is removed, and what can be neither rewritten nor removed is withheld from
// display. The work is reported in a HistoryScrubReport.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

struct HistoryScrubReport {
    std::int64_t filesRewritten = 0;
    std::vector<std::string> filesPurged; // labels: the prefix and the file name
    std::int64_t rowsDropped = 0;
    std::vector<std::string> failures;

    // The text for the user, or nothing when there is nothing to tell.
    std::optional<std::string> notice() const;
    bool hasChanges() const {
        return filesRewritten > 0 || !filesPurged.empty() || rowsDropped > 0 || !failures.empty();
    }
    bool operator==(const HistoryScrubReport &) const = default;
};

namespace HistoryScrub {

// What the rewrite rule says of one row: nothing (drop it), current (keep its bytes), or the
// row's new text ending in a line feed.
struct Answer {
    bool current = false;
    std::string data;
    bool operator==(const Answer &) const = default;
};
// Called from several threads at once.
using Rewrite = std::function<std::optional<Answer>(std::string_view row)>;

// The names withheld from display, the empty set for a missing folder, or nothing when the
// folder can be neither inspected nor listed (then no file of it may be read).
std::optional<std::set<std::string>> scrub(const std::filesystem::path &folder,
                                           std::string_view prefix, HistoryScrubReport &report,
                                           const Rewrite &rewrite);
// One answer per row, in the same order; rows of a large file are rewritten in parallel.
std::vector<std::optional<Answer>> rewriteAll(const std::vector<std::string> &rows,
                                              const Rewrite &rewrite);
// Through ".scrub-<UUID>.tmp" in the file's folder: exclusive, never through a link, 0600.
// The failure's errno and description on error.
struct ReplaceError {
    int error = 0;
    std::string description;
};
std::optional<ReplaceError> replaceAtomically(const std::filesystem::path &file,
                                              std::string_view bytes);

} // namespace HistoryScrub

} // namespace overbrow
