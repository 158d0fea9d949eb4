/*
 * Reduces the steps of a session to counts, a span and an active time, and turns those into short
 * texts. lap() does the reduction: it sorts a copy of the steps, counts them by tool name and
 * hands the sorted copy to agentActiveTime, which relies on that order. The functions share no
 * state beyond the constant tables of tool names.
 */
#include "Overbrow/Tabs/Focused/LapModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace overbrow::LapModel {

namespace {

// An absent name matches nothing, and the comparison is exact, so "bash" is not found among the
// command tools.
template <std::size_t N>
bool among(const std::optional<std::string> &name, const std::array<std::string_view, N> &names) {
    return name && std::find(names.begin(), names.end(), *name) != names.end();
}

constexpr std::array<std::string_view, 4> readTools{"Read", "unified_read", "Glob", "Grep"};
constexpr std::array<std::string_view, 2> commandTools{"Bash", "PowerShell"};
constexpr std::array<std::string_view, 6> editTools{"Edit",
                                                    "Write",
                                                    "MultiEdit",
                                                    "NotebookEdit",
                                                    "str_replace_editor",
                                                    "str_replace_based_edit_tool"};

} // namespace

bool isRead(const std::optional<std::string> &toolName) {
    return among(toolName, readTools);
}

bool isCommand(const std::optional<std::string> &toolName) {
    return among(toolName, commandTools);
}

bool isEdit(const std::optional<std::string> &toolName) {
    return among(toolName, editTools);
}

std::optional<Lap> lap(const QString &title, const std::vector<SessionStep> &steps,
                       std::int64_t outcomeCount) {
    if (steps.empty())
        return std::nullopt;
    std::vector<SessionStep> sorted = steps;
    // Steps with equal times fall back to their number, and the stable sort keeps the given order
    // when both are equal. The first and last elements and the gaps between neighbours are read
    // from this order below.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SessionStep &a, const SessionStep &b) {
        if (a.timestamp != b.timestamp)
            return a.timestamp < b.timestamp;
        return a.seq < b.seq;
    });
    Lap lap;
    lap.title = title;
    lap.stepCount = std::int64_t(sorted.size());
    for (const SessionStep &step : sorted) {
        if (isRead(step.toolName))
            ++lap.reads;
        else if (isCommand(step.toolName))
            ++lap.commands;
        else if (isEdit(step.toolName))
            ++lap.edits;
    }
    // The remainder, so the four sorts add up to stepCount; this holds because the else-if chain
    // counts a step at most once. Five steps with 2 reads, 1 command and 1 edit leave 1.
    lap.otherSteps = lap.stepCount - lap.reads - lap.commands - lap.edits;
    lap.startedAt = sorted.front().timestamp;
    lap.endedAt = sorted.back().timestamp;
    lap.agentActiveTime = agentActiveTime(sorted);
    lap.outcomeCount = outcomeCount;
    return lap;
}

// A gap above the threshold is dropped whole, not cut down to 120 s. Steps at 0, 30, 200 and 260 s
// have gaps of 30, 170 and 60 s, which gives 90. In unsorted input, negative gaps are skipped too.
std::optional<double> agentActiveTime(const std::vector<SessionStep> &steps) {
    if (steps.size() < 2)
        return std::nullopt;
    double sum = 0;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        const double gap = secondsBetween(steps[i].timestamp, steps[i + 1].timestamp);
        if (gap >= 0 && gap <= activeGapThreshold)
            sum += gap;
    }
    return sum;
}

std::optional<double> leverage(std::optional<double> agentActiveTime,
                               std::optional<double> handsOnTime) {
    // Written as a negated "greater than" so that a NaN is turned away along with 0 and negatives.
    if (!agentActiveTime || !handsOnTime || !(*handsOnTime > 0))
        return std::nullopt;
    return *agentActiveTime / *handsOnTime;
}

QString durationText(std::optional<double> seconds) {
    const double rounded = std::round(seconds.value_or(0));
    // Infinity and NaN have no integer value, so they are caught before the cast and read as "0s".
    const qint64 total = std::isfinite(rounded) && rounded > 0 ? qint64(rounded) : 0;
    if (total < 60)
        return QString::number(total) + u's';
    // Rounding has already happened, so 59.5 s arrives as 60 and reads "1m"; from here on the
    // left-over seconds are cut, and 119 s is also "1m".
    if (total < 3600)
        return QString::number(total / 60) + u'm';
    // 7380 s gives 2 hours, a rest of 180 s and so 3 minutes, padded to two digits: "2h 03m".
    return QString::number(total / 3600) + QStringLiteral("h ") +
           QStringLiteral("%1").arg(total % 3600 / 60, 2, 10, QLatin1Char('0')) + u'm';
}

std::optional<QString> spanText(std::optional<IntakeTime> startedAt,
                                std::optional<IntakeTime> endedAt) {
    if (!startedAt || !endedAt)
        return std::nullopt;
    // An end before the start is raised to 0, so a reversed pair still yields a text, "0s", and
    // not none.
    return durationText(std::max(0.0, secondsBetween(*startedAt, *endedAt)));
}

QString countsLine(const Lap &lap) {
    QStringList parts{QString::number(lap.stepCount) + QStringLiteral(" steps"),
                      QString::number(lap.reads) + QStringLiteral(" reads"),
                      QString::number(lap.commands) + QStringLiteral(" commands"),
                      QString::number(lap.edits) + QStringLiteral(" edits")};
    if (lap.otherSteps > 0)
        parts << QString::number(lap.otherSteps) + QStringLiteral(" other");
    return parts.join(QStringLiteral(u" · "));
}

} // namespace overbrow::LapModel
