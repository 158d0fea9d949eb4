#pragma once

// A lap: the summary of one session's stored tool-call steps (how many, of which sort, the
// span from the first to the last, and the time the agent was actively working), with the
// texts of its durations. Hands-on time would need a signal of human interaction that the
// hook feed does not carry, so it stays empty and nothing estimates it.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/HistoryRecords.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace overbrow {

struct Lap {
    QString title;
    std::optional<IntakeTime> startedAt;
    std::optional<IntakeTime> endedAt;
    std::int64_t stepCount = 0;
    std::int64_t reads = 0;
    std::int64_t commands = 0;
    std::int64_t edits = 0;
    std::int64_t otherSteps = 0;
    std::optional<double> agentActiveTime; // seconds
    std::optional<double> handsOnTime;     // never measured
    std::optional<double> leverage;        // never measured
    std::int64_t outcomeCount = 0;

    bool operator==(const Lap &) const = default;
};

namespace LapModel {

// The longest gap between two neighbouring steps that still counts as active time.
inline constexpr double activeGapThreshold = 120;
inline constexpr auto handsOnNotMeasuredCopy = "hands-on: not measured yet";

// Exact, case-sensitive tool names; no name belongs to none.
bool isRead(const std::optional<std::string> &toolName);
bool isCommand(const std::optional<std::string> &toolName);
bool isEdit(const std::optional<std::string> &toolName);

// None without steps; the steps are sorted by time, then by number (stable) first.
std::optional<Lap> lap(const QString &title, const std::vector<SessionStep> &steps,
                       std::int64_t outcomeCount);
// The sum of the gaps from 0 to 120 s between neighbours, in the order given; none for fewer
// than two steps.
std::optional<double> agentActiveTime(const std::vector<SessionStep> &steps);
// None when either is none or the hands-on time is not above 0.
std::optional<double> leverage(std::optional<double> agentActiveTime,
                               std::optional<double> handsOnTime);
// Rounded to whole seconds (halves away from zero, none and negatives as 0): "59s", "1m",
// "1h 05m".
QString durationText(std::optional<double> seconds);
// The duration text of the span (a negative one as 0); none when either date is missing.
std::optional<QString> spanText(std::optional<IntakeTime> startedAt,
                                std::optional<IntakeTime> endedAt);
// "5 steps · 2 reads · 1 commands · 1 edits", then " · 1 other" only when there are others.
QString countsLine(const Lap &lap);

} // namespace LapModel

} // namespace overbrow
