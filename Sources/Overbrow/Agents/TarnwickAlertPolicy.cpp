/*
 * Picks the session changes worth an alert and builds the sidebar roster. The two parts share no
 * state: agentChanges keeps its memory in the snapshot owned by the caller, and the roster is
 * built afresh from its arguments. Both compare displayed state words as plain text, so a reworded
 * state has to be changed here too.
 */
#include "Overbrow/Agents/TarnwickAlertPolicy.h"

#include <algorithm>

namespace overbrow {

namespace TarnwickAlertPolicy {

AgentChanges agentChanges(std::optional<Snapshot> &known, const Snapshot &current, bool appActive) {
    AgentChanges changes;
    if (known && !appActive) {
        for (const auto &[key, now] : current) {
            auto before = known->find(key);
            // A session that was not in the last snapshot raises nothing, even if it first appears
            // as "Ended". Sessions that have disappeared are not visited.
            if (before == known->end() || before->second.state == now.state)
                continue;
            // The earlier state matters only for "Unknown": going there from "Active" counts as
            // interrupted, from "Idle" it does not.
            const QString &previous = before->second.state;
            if (now.state == QLatin1String("Ended"))
                changes.finished << now.name;
            else if (now.state == QLatin1String("Failed"))
                changes.interrupted << now.name;
            else if (now.state == QLatin1String("Unknown") &&
                     (previous == QLatin1String("Active") || previous == QLatin1String("Starting")))
                changes.interrupted << now.name;
        }
    }
    // Replaced even while the app is active; otherwise a change already seen in the foreground
    // would raise an alert on a later refresh in the background.
    known = current;
    // Plain code-point order (UTF-8 bytes; UTF-16 order differs above U+FFFF), so that the
    // alert text does not depend on the user's locale.
    auto byCodePoint = [](const QString &a, const QString &b) {
        return a.toStdString() < b.toStdString();
    };
    std::stable_sort(changes.finished.begin(), changes.finished.end(), byCodePoint);
    std::stable_sort(changes.interrupted.begin(), changes.interrupted.end(), byCodePoint);
    return changes;
}

} // namespace TarnwickAlertPolicy

const std::set<QString> &TarnwickAgentRoster::liveStates() {
    static const std::set<QString> states{"Active", "Idle", "Starting", "Stopping"};
    return states;
}

// A session that is not live is hidden only if its harness is recognised and connected. An
// unrecognised harness text keeps its session visible.
bool TarnwickAgentRoster::isShown(const QString &state, const QString &harness,
                                  const std::vector<TarnwickHarnessID> &connected) {
    if (liveStates().contains(state))
        return true;
    auto matched = TarnwickHarnessID::matching(harness);
    if (!matched)
        return true;
    return std::find(connected.begin(), connected.end(), *matched) == connected.end();
}

TarnwickAgentRoster TarnwickAgentRoster::make(const std::vector<TarnwickHarnessID> &connected,
                                              const std::vector<Session> &sessions) {
    TarnwickAgentRoster roster;
    std::set<TarnwickHarnessID::Value> present;
    for (const Session &session : sessions) {
        if (!isShown(session.state, session.harness, connected))
            continue;
        roster.sessions.push_back(session);
        // Only shown sessions count as present. If Codex is connected and its one session has
        // ended, that session is hidden, Codex is listed as connected, and waitingForSession
        // becomes true if nothing else is shown.
        if (auto h = TarnwickHarnessID::matching(session.harness))
            present.insert(h->value());
    }
    // Walking allCases gives a fixed order and lists a harness once, even if the input repeats it.
    for (TarnwickHarnessID h : TarnwickHarnessID::allCases()) {
        if (std::find(connected.begin(), connected.end(), h) != connected.end() &&
            !present.contains(h.value()))
            roster.connected.push_back(h);
    }
    roster.waitingForSession = roster.sessions.empty() && !roster.connected.empty();
    return roster;
}

} // namespace overbrow
