#pragma once

// The replay steps of the Replay tab, numbered from a session's stored history entries, and
// the two text rules of the replay steps that the history store relies on: the secret-marker
// test and the detail text of a hook event.

#include "Overbrow/Intake/IntakeTypes.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

struct HistoryEntry;

// One numbered step of a session's stored history.
struct StoredReplayStep {
    QUuid id;               // the entry's
    std::int64_t index = 0; // from 1, in the order given
    std::string title;      // the summary, "Step" when it is empty
    std::optional<std::string> toolName;
    std::string kind;                   // the hook event kind's name: "preToolUse"
    std::optional<std::string> outcome; // the outcome's code: "allowedAlways(session)"
    IntakeTime at;
    std::optional<std::string> cwd;
    std::optional<std::string> detail;

    bool operator==(const StoredReplayStep &) const = default;
};

} // namespace overbrow

namespace overbrow::ReplaySteps {

// One step per entry, in the order given; nothing is sorted, filtered or merged.
std::vector<StoredReplayStep> from(const std::vector<HistoryEntry> &history);

inline constexpr std::string_view secretRedactedDetail = "(secret redacted)";
inline constexpr std::string_view unparsableDetail =
    "(omitted: this content could not be parsed and safely redacted)";

// A PEM begin line of any kind, or one of three well-known credential prefixes, anywhere in
// the text (case-sensitive).
bool containsSecretMarker(std::string_view text);
// The detail of a hook event: its redacted raw event, or its summary when the payload is
// blank; flattened and cut to 500 scalars. Absent when nothing is left.
std::optional<std::string> redactedDetail(std::string_view summary, std::string_view payload);

} // namespace overbrow::ReplaySteps
