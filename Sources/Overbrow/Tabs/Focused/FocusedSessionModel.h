#pragma once

// The pure values behind a session's focused page: its three segments, the rows that its
// replay plays back (the session's stored steps when it has any, else its history entries)
// and the queued follow-ups pinned to the session.

#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Intake/SessionKey.h"
#include "Overbrow/Stores/HistoryRecords.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace overbrow::FocusedSessionModel {

enum class Segment { review, steering, replay };
inline constexpr std::array<Segment, 3> allSegments{Segment::review, Segment::steering,
                                                    Segment::replay};
// "review", "steering", "replay".
QString rawValue(Segment segment);
// The exact raw values only (case-sensitive); any other text gives none.
std::optional<Segment> segment(QStringView raw);

// One row of the replay: a stored history entry (only for a session without stored steps) or
// a stored tool-call step.
struct ReplayRow {
    std::variant<HistoryEntry, SessionStep> payload;

    bool isStep() const { return std::holds_alternative<SessionStep>(payload); }
    const SessionStep *step() const { return std::get_if<SessionStep>(&payload); }
    const HistoryEntry *entry() const { return std::get_if<HistoryEntry>(&payload); }
    // The step's entry id, or the entry's id.
    QUuid id() const;

    // Same kind of row with equal payloads: a step row never equals a history row.
    bool operator==(const ReplayRow &) const = default;
};

// One step row per step when there are steps (the history is then ignored), else one
// history row per entry; in the order given.
std::vector<ReplayRow> replayRows(const std::vector<SessionStep> &steps,
                                  const std::vector<HistoryEntry> &history);

// Whether a queued follow-up is pinned to the pin: it has a session key of the same agent
// word, and no session id, pid or terminal that both carry differs. A component either side
// lacks constrains nothing.
bool isPinned(const PromptQueue::Entry &entry, const SessionKey &pin);
// Every pinned entry in the order given, whatever its state.
std::vector<PromptQueue::Entry> pinnedPrompts(const std::vector<PromptQueue::Entry> &entries,
                                              const SessionKey &pin);
bool hasPendingPinnedPrompt(const std::vector<PromptQueue::Entry> &entries, const SessionKey &pin);

} // namespace overbrow::FocusedSessionModel
