/*
 * Turns the Agents tab's states, filters, counts and times into the words the page shows, and
 * decides which sessions a filter keeps. The functions keep no state between calls. Stored names
 * are read back by comparing them with the output of the matching rawValue(), so both directions
 * share one spelling. The bridge texts choose their wording from the state's kind, and
 * markerPath() gives the folder that tells whether an agent is present, both for display and for
 * the disk check.
 */
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/LedgerViewer/BridgeInvestigationStore.h"
#include "Overbrow/Stores/AppStore.h"

#include <cmath>
#include <limits>

namespace overbrow {

namespace AgentsPageModel {

// The tool name is appended as it comes, while the working detail is put in capitals. A waiting
// session with tool Bash reads "WAITING ON YOU · Bash", and without a tool the separator is left
// out too.
QString statusText(State state, const std::optional<QString> &waitingTool) {
    switch (state) {
    case State::working:
        return QStringLiteral(u"RUNNING · ") + AppCopy::Agents::workingDetail().toUpper();
    case State::waitingApproval:
        if (waitingTool)
            return QStringLiteral(u"WAITING ON YOU · ") + *waitingTool;
        return QStringLiteral("WAITING ON YOU");
    case State::finished:
        return QStringLiteral(u"DONE · IDLE");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new state is not handled.
    return {};
}

// Gives the span in its largest fitting unit, rounded down: 59.9 seconds is 59s, 90 is 1m, 3599 is
// 59m and 7300 is 2h. A negative span, where from is later than to, reads as 0s.
QString relativeDuration(IntakeTime from, IntakeTime to) {
    const double seconds = secondsBetween(from, to);
    // A span the clocks cannot produce (not finite, or past the 64-bit range) reads as 0s.
    if (!std::isfinite(seconds) || seconds < 1 ||
        seconds >= double(std::numeric_limits<qint64>::max()))
        return QStringLiteral("0s");
    // As a double the 64-bit maximum rounds up to 2^63, so the >= test above has already turned
    // away every value that this cast could not hold. The cast drops the fraction.
    const auto n = qint64(seconds);
    if (n < 60)
        return QString::number(n) + QLatin1Char('s');
    if (n < 3600)
        return QString::number(n / 60) + QLatin1Char('m');
    // Hours are the largest unit, so two days read as 48h.
    return QString::number(n / 3600) + QLatin1Char('h');
}

// Words a session that is no longer live. Any state but finished, waiting for approval included,
// reads as last seen working. A session that finished 300 seconds ago gives "DONE · 5m ago".
QString historicalStatusText(State state, IntakeTime lastActivity, IntakeTime now) {
    const QString prefix = state == State::finished ? QStringLiteral(u"DONE · ")
                                                    : QStringLiteral(u"LAST SEEN WORKING · ");
    return prefix + relativeDuration(lastActivity, now) + QStringLiteral(" ago");
}

// The order is fixed as working, waiting, done, and a count of zero or less gets no tier. The
// result is empty when nothing is counted.
std::vector<CaptionTier> captionTiers(qint64 working, qint64 waiting, qint64 finished) {
    std::vector<CaptionTier> tiers;
    if (working > 0)
        tiers.push_back({working, QStringLiteral("working")});
    if (waiting > 0)
        tiers.push_back({waiting, QStringLiteral("waiting on you")});
    if (finished > 0)
        tiers.push_back({finished, QStringLiteral("done")});
    return tiers;
}

// Joins the tiers into one line: counts 2, 0 and 1 give "2 working, 1 done". With no tiers the
// text is empty.
QString captionText(qint64 working, qint64 waiting, qint64 finished) {
    QStringList parts;
    for (const CaptionTier &tier : captionTiers(working, waiting, finished))
        parts << QString::number(tier.count) + QLatin1Char(' ') + tier.label;
    return parts.join(QStringLiteral(", "));
}

QString rawValue(FeedSource source) {
    return source == FeedSource::demo ? QStringLiteral("demo") : QStringLiteral("live");
}

// Finds the source whose raw name matches exactly, case included. Unknown text gives nullopt, so
// the caller picks the fallback.
std::optional<FeedSource> feedSource(QStringView raw) {
    for (FeedSource source : allSources)
        if (raw == rawValue(source))
            return source;
    return std::nullopt;
}

// These are the names agentFilter() reads back, kept apart from label(): the waiting filter is
// "waiting" here but "Waiting on you" on its pill. Changing a label leaves the raw name intact.
QString rawValue(AgentFilter filter) {
    switch (filter) {
    case AgentFilter::all:
        return QStringLiteral("all");
    case AgentFilter::working:
        return QStringLiteral("working");
    case AgentFilter::waiting:
        return QStringLiteral("waiting");
    case AgentFilter::done:
        return QStringLiteral("done");
    }
    return {};
}

// Only filters listed in allFilters can be found, so a new filter must be added there as well as
// in rawValue().
std::optional<AgentFilter> agentFilter(QStringView raw) {
    for (AgentFilter filter : allFilters)
        if (raw == rawValue(filter))
            return filter;
    return std::nullopt;
}

QString label(AgentFilter filter) {
    switch (filter) {
    case AgentFilter::all:
        return QStringLiteral("All");
    case AgentFilter::working:
        return QStringLiteral("Working");
    case AgentFilter::waiting:
        return QStringLiteral("Waiting on you");
    case AgentFilter::done:
        return QStringLiteral("Done");
    }
    return {};
}

// Each filter other than all keeps exactly one state. The names differ for two of them: waiting
// keeps waitingApproval, and done keeps finished.
bool keeps(AgentFilter filter, State state) {
    switch (filter) {
    case AgentFilter::all:
        return true;
    case AgentFilter::working:
        return state == State::working;
    case AgentFilter::waiting:
        return state == State::waitingApproval;
    case AgentFilter::done:
        return state == State::finished;
    }
    return false;
}

namespace BridgeChip {

namespace {
// Only 1 is singular, so a count of 0 reads "0 sessions".
QString plural(int n) {
    return n == 1 ? QString() : QStringLiteral("s");
}
} // namespace

// Shortens the folder for display. With home /home/me, /home/me/data/map becomes ~/data/map/.
QString restartMapFolder() {
    QString folder = BridgeInvestigationStore::defaultDirectory();
    const QString home = QString::fromStdString(IntakePaths::homeFolder());
    // The slash added to home stops /home/me2 from matching /home/me. The empty check matters
    // because an empty home would otherwise match any absolute path and put a "~" in front of it.
    if (!home.isEmpty() && folder.startsWith(home + QLatin1Char('/')))
        folder = QLatin1Char('~') + folder.mid(home.size());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Gives the long explanation for the bridge chip. The idle case leaves the switch for the shared
// return at the end, which also covers a kind outside the enumerators.
QString help(const NotchBridgeState &state) {
    switch (state.kind) {
    case NotchBridgeState::Case::bridged:
        return QString::number(state.sessions) + QStringLiteral(" agent session") +
               plural(state.sessions) + QStringLiteral(" linked to ") +
               QStringLiteral("existing investigations; new redacted activity attaches as ") +
               QStringLiteral("coalesced observations to that investigation only (links persist "
                              "in the restart map, ") +
               restartMapFolder() + QStringLiteral(").");
    case NotchBridgeState::Case::unavailable:
        return QStringLiteral(u"The last bridge operation failed after its retries — nothing was "
                              u"rendered as sent; queued observations wait and recovery is ") +
               QStringLiteral("event-paced (a new event re-attempts, no hot loop). Reason: ") +
               QString::fromStdString(state.reason);
    case NotchBridgeState::Case::idle:
        break;
    }
    return QStringLiteral(
        u"The intent bridge is idle — no agent session is linked to an investigation, so nothing "
        u"crosses. Sessions never open investigations on their own: use \"Link to "
        u"investigation…\" on a session row to attach it to an EXISTING one (sibling bridge: "
        u"ostrel-app intent, loopback :9420, operator token required). Only already-redacted text "
        u"crosses.");
}

// The short counterpart of help(), choosing by the same kinds: three sessions give "Desktop
// bridge: 3 sessions bridged".
QString axLabel(const NotchBridgeState &state) {
    switch (state.kind) {
    case NotchBridgeState::Case::bridged:
        return QStringLiteral("Desktop bridge: ") + QString::number(state.sessions) +
               QStringLiteral(" session") + plural(state.sessions) + QStringLiteral(" bridged");
    case NotchBridgeState::Case::unavailable:
        return QStringLiteral("Desktop bridge unavailable: ") +
               QString::fromStdString(state.reason);
    case NotchBridgeState::Case::idle:
        break;
    }
    return QStringLiteral(u"Desktop bridge idle — no sessions bridged yet");
}

} // namespace BridgeChip

} // namespace AgentsPageModel

namespace FirstRunModel {

// Joins home and the agent's folder with exactly one slash. "/home/me//" gives /home/me/.claude,
// "/" gives /.claude, and "~" gives ~/.claude for display. An empty home gives the bare folder
// name, which is a relative path.
QString markerPath(HookAgentKind kind, const QString &home) {
    const QString component =
        kind == HookAgentKind::claudeCode ? QStringLiteral(".claude") : QStringLiteral(".codex");
    QString base = home;
    // Stopping at one character keeps the root folder "/" from being cut down to nothing, which
    // would turn an absolute path into a relative one.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.endsWith(QLatin1Char('/')) || base.isEmpty())
        return base + component;
    return base + QLatin1Char('/') + component;
}

} // namespace FirstRunModel

} // namespace overbrow
