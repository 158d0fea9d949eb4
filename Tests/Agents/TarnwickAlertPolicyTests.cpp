/*
 * These tests cover two pure decisions about agent sessions: which state changes deserve an alert,
 * and which rows a roster shows. The alert policy compares the last known snapshot with the
 * current one and then stores the current one in its place, so the order of calls matters. The
 * roster combines connected harnesses with sessions, so that an agent with a live session is not
 * shown twice.
 */
#include "Overbrow/Agents/TarnwickAgents.h"
#include "Overbrow/Agents/TarnwickAlertPolicy.h"

#include <gtest/gtest.h>

using namespace overbrow;
using TarnwickAlertPolicy::AgentSnap;
using TarnwickAlertPolicy::Snapshot;

// Without an earlier snapshot there is nothing to compare, so sessions that are already Ended or
// Failed raise no alert. The snapshot is still stored through the first argument, ready for the
// next call.
TEST(TarnwickAlertPolicy, FirstRefreshAndActiveAppRaiseNothing) {
    std::optional<Snapshot> known;
    Snapshot current{{"s1", {"Codex", "Ended"}}, {"s2", {"Pi", "Failed"}}};
    EXPECT_EQ(TarnwickAlertPolicy::agentChanges(known, current, false),
              TarnwickAlertPolicy::AgentChanges{});
    EXPECT_EQ(known, current);

    known = Snapshot{{"s1", {"Codex", "Active"}}};
    Snapshot ended{{"s1", {"Codex", "Ended"}}};
    EXPECT_TRUE(TarnwickAlertPolicy::agentChanges(known, ended, true).finished.isEmpty());
    // The call made while the app was active had already stored the Ended state, so this one
    // compares Ended with Ended. Without that update the alert would merely be postponed until the
    // app became inactive.
    EXPECT_TRUE(TarnwickAlertPolicy::agentChanges(known, ended, false).finished.isEmpty());
}

// Reaching Ended counts as finished, and reaching Failed or Unknown as interrupted, even from a
// state that was itself final. Stopping to Unknown is the exception and raises neither, and an
// unchanged state is no transition.
TEST(TarnwickAlertPolicy, TransitionTable) {
    struct Case {
        const char *from;
        const char *to;
        bool finished;
        bool interrupted;
    };
    const Case cases[] = {
        {"Active", "Ended", true, false},     {"Active", "Unknown", false, true},
        {"Starting", "Unknown", false, true}, {"Stopping", "Unknown", false, false},
        {"Ended", "Failed", false, true},     {"Failed", "Ended", true, false},
        {"Active", "Active", false, false},   {"Active", "Stopping", false, false},
    };
    for (const Case &c : cases) {
        std::optional<Snapshot> known = Snapshot{{"k", {"Codex", c.from}}};
        auto changes =
            TarnwickAlertPolicy::agentChanges(known, Snapshot{{"k", {"Codex", c.to}}}, false);
        EXPECT_EQ(changes.finished.size(), c.finished ? 1 : 0) << c.from << "->" << c.to;
        EXPECT_EQ(changes.interrupted.size(), c.interrupted ? 1 : 0) << c.from << "->" << c.to;
    }
}

// Sessions are paired by key, not by name, so a and c yield two Codex entries. The key that
// vanished and the one that first appears as Failed have no counterpart and raise nothing.
TEST(TarnwickAlertPolicy, NamesSortedWithDuplicatesAndVanishedIgnored) {
    std::optional<Snapshot> known = Snapshot{{"a", {"Codex", "Active"}},
                                             {"b", {"Claude Code", "Active"}},
                                             {"c", {"Codex", "Active"}},
                                             {"gone", {"Pi", "Active"}}};
    Snapshot current{{"a", {"Codex", "Ended"}},
                     {"b", {"Claude Code", "Ended"}},
                     {"c", {"Codex", "Ended"}},
                     {"new", {"Grok", "Failed"}}};
    auto changes = TarnwickAlertPolicy::agentChanges(known, current, false);
    EXPECT_EQ(changes.finished, (QStringList{"Claude Code", "Codex", "Codex"}));
    EXPECT_TRUE(changes.interrupted.isEmpty());
}

TEST(TarnwickAgentRoster, ShowsLiveAndUnmatchedHidesEndedOfConnected) {
    using S = TarnwickAgentRoster::Session;
    // The third field is the state and the second is the text matched to a harness. "cursor"
    // matches none, so that session is never hidden as belonging to a connected agent.
    std::vector<S> sessions{{"Codex", "codex", "Ended"}, {"Mystery", "cursor", "Ended"}};
    auto none = TarnwickAgentRoster::make({}, sessions);
    EXPECT_EQ(none.sessions, sessions);
    EXPECT_TRUE(none.connected.empty());
    EXPECT_FALSE(none.waitingForSession);

    // An ended session of a connected agent is hidden and the agent stands in the connected list
    // instead. The count is therefore 0 sessions plus 1 agent, and the roster reports that it is
    // waiting for a session.
    auto codex = TarnwickAgentRoster::make({TarnwickHarnessID::codex}, {sessions[0]});
    EXPECT_TRUE(codex.sessions.empty());
    EXPECT_EQ(codex.connected, std::vector<TarnwickHarnessID>{TarnwickHarnessID::codex});
    EXPECT_TRUE(codex.waitingForSession);
    EXPECT_EQ(codex.count(), 1u);

    // "Codex" is matched to the harness despite its capital, and Idle is a live state. Codex
    // therefore appears as a session and leaves the connected list to Pi. The ended cursor session
    // still shows, and with sessions on display nothing is reported as waiting.
    auto live = TarnwickAgentRoster::make({TarnwickHarnessID::pi, TarnwickHarnessID::codex},
                                          {{"Codex", "Codex", "Idle"}, sessions[1]});
    EXPECT_EQ(live.sessions.size(), 2u);
    EXPECT_EQ(live.connected, std::vector<TarnwickHarnessID>{TarnwickHarnessID::pi});
    EXPECT_FALSE(live.waitingForSession);
    EXPECT_TRUE(TarnwickAgentRoster::liveStates().contains("Stopping"));
    EXPECT_EQ(TarnwickAgents::noneConnected, "No agent connected");
}
