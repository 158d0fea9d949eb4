/*
 * Turns the work board and the agents into the mark, the line of text and the spoken label of the
 * notch. tarnwickNotchLines() gathers the inputs from the store and the agent service, and
 * TarnwickNotchSummary::lines() chooses the wording from plain values alone. The agents are the
 * viewer's sessions, filtered by the connected harnesses and merged with the device's own. In the
 * wording the order of the branches is the priority, since the first condition that holds decides.
 */
#include "Overbrow/Shell/TarnwickNotchSummary.h"

#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Agents/TarnwickAlertPolicy.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickDeviceSessions.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

namespace overbrow {

namespace {

// Starting and stopping count as work too. The match is exact and case-sensitive, and any other
// state counts as not working.
bool isWorking(const QString &state) {
    return state == QLatin1String("Active") || state == QLatin1String("Starting") ||
           state == QLatin1String("Stopping");
}

// A harness without a state counts as not connected. The result keeps the order of allCases().
std::vector<TarnwickHarnessID> connectedHarnesses(const TarnwickAgentService &agents) {
    std::vector<TarnwickHarnessID> connected;
    for (TarnwickHarnessID h : TarnwickHarnessID::allCases()) {
        const auto state = agents.state(h);
        if (state && state->isConnected())
            connected.push_back(h);
    }
    return connected;
}

} // namespace

namespace TarnwickNotchSummary {

TarnwickNotchLines lines(const WorkBoard &board, const QList<TarnwickNotchAgent> &agents,
                         bool agentsChecked, bool agentsTruncated,
                         const QStringList &connectedHarnesses) {
    QList<TarnwickNotchAgent> working;
    for (const TarnwickNotchAgent &agent : agents) {
        if (isWorking(agent.state))
            working.append(agent);
    }
    const bool anyWorking = !working.isEmpty();
    const qsizetype attention = board.attention.size();

    using Phase = WorkPhase::Kind;
    if (board.phase.kind == Phase::unreachable) {
        // The daily limit is told from other failures by how the displayed message begins, so a
        // change to that wording has to be followed here.
        const bool daily =
            TarnwickViewerCopy::display(board.phase.message).startsWith(QLatin1String("Today's "));
        const QString text =
            daily ? QStringLiteral("Daily limit reached") : QStringLiteral("Viewer unavailable");
        return {TarnwickNotchMark::workingDot(anyWorking), text,
                QStringLiteral("Tarnwick notch, ") + text};
    }
    // A number is given when the board is loaded and its attention list complete. Three entries
    // then read "3 need you"; the same three in an incomplete list fall through to "Something
    // needs you", as the true number may be higher.
    if (board.phase.kind == Phase::loaded && board.attentionComplete && attention >= 1) {
        const QString text = attention == 1
                                 ? QStringLiteral("1 needs you")
                                 : QString::number(attention) + QStringLiteral(" need you");
        return {TarnwickNotchMark::needsYou(int(attention)), text,
                QStringLiteral("Tarnwick notch, ") + text};
    }
    QString text;
    if (board.phase.kind == Phase::connecting) {
        text = QStringLiteral("Connecting…");
    } else if (attention > 0) {
        text = QStringLiteral("Something needs you");
    } else if (working.size() == 1) {
        text = working.front().name + QStringLiteral(" is working");
    } else if (working.size() >= 2) {
        // A truncated list may hide further agents, so no number is given.
        text = agentsTruncated
                   ? QStringLiteral("Agents working")
                   : QString::number(working.size()) + QStringLiteral(" agents working");
    } else if (!board.isWorkspaceKnown) {
        text = QStringLiteral("No work yet");
    } else if (!board.attentionComplete) {
        text = QStringLiteral("Attention may be incomplete");
    } else if (!(agentsChecked && agents.isEmpty())) {
        // Reached when no attention is listed and no agent works. Idle agents, or a check that is
        // not finished, give this text; the two below need a finished check that found no agents.
        text = QStringLiteral("Nothing needs you");
    } else if (connectedHarnesses.isEmpty()) {
        text = QStringLiteral("No agent connected");
    } else {
        text = QStringLiteral("No sessions yet");
    }
    // The dot has no words of its own, so the label speaks for it: with "Connecting…" on show and
    // an agent at work, it says "an agent is working".
    const QString spoken = anyWorking ? QStringLiteral("an agent is working") : text;
    return {TarnwickNotchMark::workingDot(anyWorking), text,
            QStringLiteral("Tarnwick notch, ") + spoken};
}

} // namespace TarnwickNotchSummary

TarnwickNotchLines tarnwickNotchLines(const TarnwickViewerStore &store,
                                      const TarnwickAgentService &agents, const WorkUI &ui) {
    const WorkBoard board = ui.board(store);
    // A sample is summed up without the real agents, so they cannot light its dot.
    if (board.isSample)
        return TarnwickNotchSummary::lines(board, {}, false, false, {});
    // In the other phases the viewer's sessions are left out, and the device's own sessions can
    // still show as working.
    const bool includeViewer =
        board.phase.kind == WorkPhase::Kind::noWork || board.phase.kind == WorkPhase::Kind::loaded;
    // Taken once, so that the filter and the merge judge the sessions by the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return TarnwickNotchSummary::lines(board,
                                       tarnwickNotchAgents(store, agents, includeViewer, now),
                                       tarnwickAgentsChecked(store, agents),
                                       store.sessionsTruncated(), tarnwickConnectedLabels(agents));
}

QList<TarnwickNotchAgent> tarnwickNotchAgents(const TarnwickViewerStore &store,
                                              const TarnwickAgentService &agents,
                                              bool includeViewer, const QDateTime &now) {
    const QList<TarnwickAgentSession> viewer =
        includeViewer ? tarnwickVisibleSessions(store, agents, now) : QList<TarnwickAgentSession>{};
    const auto listed = TarnwickDeviceSessions::merge(
        viewer, agents.deviceSessions(), agents.deviceWorkspaceId(), [now] { return now; });
    QList<TarnwickNotchAgent> result;
    for (const TarnwickListedAgent &agent : listed)
        result.append({agent.title, agent.state});
    return result;
}

QList<TarnwickAgentSession> tarnwickVisibleSessions(const TarnwickViewerStore &store,
                                                    const TarnwickAgentService &agents,
                                                    const QDateTime &now) {
    return tarnwickVisibleSessions(store.agentSessions(), connectedHarnesses(agents), now);
}

QList<TarnwickAgentSession> tarnwickVisibleSessions(const QList<TarnwickAgentSession> &sessions,
                                                    const std::vector<TarnwickHarnessID> &connected,
                                                    const QDateTime &now) {
    const std::set<QString> &live = TarnwickAgentRoster::liveStates();
    QList<TarnwickAgentSession> kept;
    for (const TarnwickAgentSession &session : sessions) {
        const auto harness = TarnwickHarnessID::matching(session.harness);
        // A session is dropped when it is not live and its harness is both recognised and
        // connected. An ended session of an unknown or unconnected harness stays. The test of
        // `harness` has to come before it is dereferenced.
        const bool keep =
            live.contains(session.displayedState(now)) || !harness ||
            std::find(connected.begin(), connected.end(), *harness) == connected.end();
        if (keep)
            kept.append(session);
    }
    return kept;
}

QStringList tarnwickConnectedLabels(const TarnwickAgentService &agents) {
    QStringList labels;
    for (TarnwickHarnessID h : connectedHarnesses(agents))
        labels.append(h.label());
    return labels;
}

bool tarnwickAgentsChecked(const TarnwickViewerStore &store, const TarnwickAgentService &agents) {
    // All three must hold before an empty list can be read as no sessions; until then lines() says
    // "Nothing needs you" in place of "No sessions yet".
    return agents.prepareFinished() && store.context().has_value() &&
           !store.sessionsError().has_value();
}

} // namespace overbrow
