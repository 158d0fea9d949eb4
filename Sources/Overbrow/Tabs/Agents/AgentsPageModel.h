#pragma once

// The wording and the small rules of the Agents tab, as pure functions: the status words of a
// session row, the short duration text, the caption of the session counts, the session
// filter, the desktop-bridge chip's texts and the marker folder that tells the first-run panel
// an agent is installed. The focused session page, the Workspaces tab and the desktop pages
// use the same functions.

#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace overbrow {

struct NotchBridgeState;

namespace AgentsPageModel {

using State = RegistrySession::State;

// working: "RUNNING · WORKING IN ITS TERMINAL"; waitingApproval: "WAITING ON YOU", then
// " · " and the tool when one is given (even an empty one), as given; finished: "DONE · IDLE".
QString statusText(State state, const std::optional<QString> &waitingTool = std::nullopt);
// Whole seconds from `from` to `to`, cut toward zero, a negative span counting as 0: "59s",
// "59m", "25h".
QString relativeDuration(IntakeTime from, IntakeTime to);
// "DONE · 3h ago" for a finished session, "LAST SEEN WORKING · 3h ago" for any other.
QString historicalStatusText(State state, IntakeTime lastActivity, IntakeTime now);

struct CaptionTier {
    qint64 count = 0;
    QString label;
    bool operator==(const CaptionTier &) const = default;
};
// (working, "working"), (waiting, "waiting on you"), (finished, "done"), only counts above 0.
std::vector<CaptionTier> captionTiers(qint64 working, qint64 waiting, qint64 finished);
// "2 working, 1 waiting on you, 4 done"; empty without tiers.
QString captionText(qint64 working, qint64 waiting, qint64 finished);

// Which feed the tab shows: the demonstration fixtures or what the hook sink received.
enum class FeedSource { demo, live };
inline constexpr std::array<FeedSource, 2> allSources{FeedSource::demo, FeedSource::live};
// "demo", "live".
QString rawValue(FeedSource source);
std::optional<FeedSource> feedSource(QStringView raw);

enum class AgentFilter { all, working, waiting, done };
inline constexpr std::array<AgentFilter, 4> allFilters{AgentFilter::all, AgentFilter::working,
                                                       AgentFilter::waiting, AgentFilter::done};
// "all", "working", "waiting", "done".
QString rawValue(AgentFilter filter);
// The exact raw values only (case-sensitive); any other text gives none.
std::optional<AgentFilter> agentFilter(QStringView raw);
// The pill's label: "All", "Working", "Waiting on you", "Done".
QString label(AgentFilter filter);
// Whether the filter lists a session in that state.
bool keeps(AgentFilter filter, State state);

namespace BridgeChip {
QString help(const NotchBridgeState &state);
QString axLabel(const NotchBridgeState &state);
// The folder whose restart map keeps the links, as the help text names it: the application
// folder's bridge folder with the home folder written as "~", ending in a slash.
QString restartMapFolder();
} // namespace BridgeChip

} // namespace AgentsPageModel

namespace FirstRunModel {
// The home folder with ".claude" or ".codex" appended as one path component (one slash).
QString markerPath(HookAgentKind kind, const QString &home);
} // namespace FirstRunModel

} // namespace overbrow
