// Sessions derived from feed rows and held requests.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <gtest/gtest.h>

using namespace overbrow;
using tarnwick::HookEventKind;
using tarnwick::JSONValue;

namespace {

IntakeTime at(int second) {
    return IntakeTime(std::chrono::seconds(second));
}

// Rows that leave out pid and tty share one key per agent, so the tests below get a single session
// unless they set these on purpose.
HookFeedEntry row(HookEventKind kind, int second, std::string agent = "claude-code",
                  std::optional<std::uint32_t> pid = std::nullopt,
                  std::optional<std::string> tty = std::nullopt) {
    HookFeedEntry entry;
    entry.kind = kind;
    entry.timestamp = at(second);
    entry.agent = std::move(agent);
    entry.pid = pid;
    entry.tty = std::move(tty);
    entry.payloadJSON = "{}";
    return entry;
}

HookFeedEntry prompt(int second, const std::string &text) {
    HookFeedEntry entry = row(HookEventKind::userPromptSubmit, second);
    entry.payloadJSON = JSONValue::object({{"prompt", text}}).canonical();
    return entry;
}

} // namespace

TEST(SessionRegistry, OneSessionPerEnvelopeWhoseLastRowDecidesItsState) {
    // The session ids differ, yet one session comes out: rows are grouped by agent, pid and tty,
    // and the id is just carried along from the last row.
    auto first = row(HookEventKind::userPromptSubmit, 1);
    first.sessionID = "a";
    auto second = row(HookEventKind::stop, 2);
    second.sessionID = "b";
    auto sessions = SessionRegistry::sessions({first, second}, {});
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].sessionID, "b");
    EXPECT_EQ(sessions[0].state, RegistrySession::State::finished);

    // A finished session is not closed for good; a new prompt under the same key sets it back to
    // working.
    sessions =
        SessionRegistry::sessions({first, second, row(HookEventKind::userPromptSubmit, 3)}, {});
    EXPECT_EQ(sessions[0].state, RegistrySession::State::working);
    // The end of a subagent is not the end of the session, unlike a plain stop.
    sessions = SessionRegistry::sessions({row(HookEventKind::subagentStop, 1)}, {});
    EXPECT_EQ(sessions[0].state, RegistrySession::State::working);
    // A held request marks sessions but does not create one, so without rows the list stays empty.
    EXPECT_TRUE(SessionRegistry::sessions({}, {{"claude-code", {}, {}}}).empty());
}

TEST(SessionRegistry, AHeldRequestMarksEveryCompatibleSessionWaiting) {
    // Four different keys: codex with pid 7 appears once with a tty and once without, and the
    // other two rows differ in pid or agent.
    const std::vector<HookFeedEntry> rows = {
        row(HookEventKind::stop, 1, "codex", 7, "ttys001"),
        row(HookEventKind::preToolUse, 2, "codex", 7),
        row(HookEventKind::preToolUse, 3, "codex", 8, "ttys001"),
        row(HookEventKind::preToolUse, 4, "claude-code", 7),
    };
    // The request names no tty, and a missing part matches whatever the session has. Both codex
    // sessions with pid 7 therefore wait; pid 8 and the other agent do not.
    const auto sessions = SessionRegistry::sessions(rows, {{"codex", 7u, std::nullopt}});
    ASSERT_EQ(sessions.size(), 4u);
    std::vector<RegistrySession::State> states;
    for (const auto &session : sessions) // latest activity first
        states.push_back(session.state);
    using S = RegistrySession::State;
    // By time the rows run 4, 3, 2, 1. The last one ended in a stop, so waiting outranks finished.
    EXPECT_EQ(states,
              (std::vector{S::working, S::working, S::waitingApproval, S::waitingApproval}));
    const auto counts = SessionRegistry::counts(sessions);
    // The stopped session is counted once, as waiting, which leaves nothing for the last number.
    EXPECT_EQ(counts, (SessionRegistry::Counts{4, 2, 2, 0}));
    EXPECT_EQ(SessionRegistry::runningCount(sessions), 2);
}

TEST(SessionRegistry, TimesTitleAndFolderComeFromTheEarliestRows) {
    auto late = prompt(9, "later prompt");
    auto early = prompt(2, std::string(250, 'p'));
    auto withFolder = row(HookEventKind::preToolUse, 5);
    withFolder.cwd = " /w/late ";
    auto earlyFolder = row(HookEventKind::preToolUse, 3);
    earlyFolder.cwd = "/w/early";
    // The list is out of time order on purpose: 9, 2, 5, 3. The folder from second 3 beats the one
    // from second 5 although it comes later in the list, and the prompt from second 2 gives the
    // title, cut from 250 characters to 100.
    const auto sessions = SessionRegistry::sessions({late, early, withFolder, earlyFolder}, {});
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].lastActivity, at(3)); // the last row in the list, not the latest time
    EXPECT_EQ(sessions[0].firstActivity, at(2));
    EXPECT_EQ(sessions[0].taskTitle, std::string(100, 'p'));
    EXPECT_EQ(sessions[0].workingDirectory, "/w/early");

    // A blank first prompt wins by time and gives no title; the fallback names the session.
    const auto blank = SessionRegistry::sessions({prompt(1, "\n   \n"), prompt(4, "real")}, {});
    EXPECT_EQ(blank[0].taskTitle, std::nullopt);
    EXPECT_EQ(blank[0].title(), "claude-code: session");
}

TEST(SessionRegistry, LabelsKeysAndDetail) {
    RegistrySession session;
    // The label takes the first part that exists, tty before pid, and the steps below remove them
    // one at a time. The picker key keeps all three places and writes a dash for a missing one, so
    // keys stay comparable.
    session.key = {"codex", 4711u, "ttys003"};
    EXPECT_EQ(session.label(), "ttys003");
    session.key.tty = std::nullopt;
    EXPECT_EQ(session.label(), "pid 4711");
    EXPECT_EQ(session.key.pickerKey(), "codex|4711|-");
    session.key.pid = std::nullopt;
    EXPECT_EQ(session.label(), "session");
    EXPECT_EQ(session.key.pickerKey(), "codex|-|-");

    RegistrySession live = session;
    live.lastKind = HookEventKind::stop;
    // Both lists hold the same key, and the live entry wins. The test does not set isLive itself:
    // the lookup marks the result by the list it came from.
    const auto chosen = SessionRegistry::detailSession(session.key, {live}, {session});
    EXPECT_EQ(chosen->lastKind, HookEventKind::stop);
    EXPECT_TRUE(chosen->isLive);
    const auto persisted = SessionRegistry::detailSession(session.key, {}, {session});
    EXPECT_FALSE(persisted->isLive);
    EXPECT_EQ(SessionRegistry::detailSession({"other", {}, {}}, {live}, {session}), std::nullopt);
}
