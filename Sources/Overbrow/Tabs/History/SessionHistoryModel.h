#pragma once

// The wording of a session's stored past, as pure functions: the short label of a hook event
// kind, a history row's title, the short age of a time, the label of a stored outcome and
// the tone that a label takes. The session history view, the focused page's replay rows and
// the Replay tab share them.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/HistoryRecords.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QString>

#include <optional>

namespace overbrow::SessionHistoryModel {

// "START", "TOOL", "ASKING", "EVENT" and so on.
QString kindLabel(tarnwick::HookEventKind kind);
// The tool name when there is a non-empty one, else the kind label.
QString rowTitle(const HistoryEntry &entry);
// Whole seconds from `from` to `to`, cut toward zero, a negative span counting as 0: "59s",
// "59m", "23h", "1d".
QString relativeTime(IntakeTime from, IntakeTime to);
// "ALLOWED", "ALLOWED (SESSION)", "DENIED", "EXPIRED", "HOOK GONE", "APP QUIT", an unmodeled
// code in capitals; none without an outcome.
std::optional<QString> outcomeLabel(const std::optional<HistoryOutcome> &outcome);

// How a label is tinted, tested in this order and case-sensitively: one that contains
// "DENIED" stops, one that begins with "ALLOWED" is done, any other is neutral.
enum class Tone { stop, done, neutral };
Tone tone(const QString &label);

} // namespace overbrow::SessionHistoryModel
