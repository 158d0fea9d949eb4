// The session row of the Replay and Workspaces tabs: its title, its second line and its clock.

#include "Replay/ReplayTestSupport.h"

#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/SessionChromeRow.h"

#include "Support/Wait.h"

#include <gtest/gtest.h>

using namespace overbrow;
using State = RegistrySession::State;
using replaytest::at;

namespace {

// Both times are at(1000), so a clock at 1059 reads 59 seconds. Without a title the row has only
// the agent "codex" and the label "ttys002" to name itself by.
RegistrySession session(State state, std::optional<std::string> title = std::nullopt) {
    return RegistrySession::make({"codex", 4102, "ttys002"}, state, at(1000),
                                 tarnwick::HookEventKind::preToolUse, std::nullopt, at(1000),
                                 std::move(title), std::nullopt, true);
}

} // namespace

TEST(SessionChromeRow, TitleFallsBackToTheAgentAndLabel) {
    SessionChromeRow untitled(session(State::working), std::nullopt);
    EXPECT_EQ(untitled.titleLabel()->text(), QStringLiteral("codex: ttys002"));
    SessionChromeRow titled(session(State::working, "Fix the build"), std::nullopt);
    EXPECT_EQ(titled.titleLabel()->text(), QStringLiteral("Fix the build"));
}

TEST(SessionChromeRow, SecondLineIsTheSubtitleElseTheStatus) {
    struct Case {
        State state;
        QString status;
    } cases[] = {
        {State::working, QStringLiteral(u"RUNNING · WORKING IN ITS TERMINAL")},
        {State::waitingApproval, QStringLiteral("WAITING ON YOU")},
        {State::finished, QStringLiteral(u"DONE · IDLE")},
    };
    // One session per state and no subtitle, so the status line has to exist and the subtitle
    // label must not; the row holds one of the two at a time.
    for (const Case &c : cases) {
        SessionChromeRow row(session(c.state), std::nullopt);
        ASSERT_NE(row.statusLine(), nullptr);
        EXPECT_EQ(row.subtitleLabel(), nullptr);
        EXPECT_EQ(row.statusLine()->text(), c.status);
        EXPECT_EQ(row.statusLine()->state(), c.state);
    }

    // A subtitle takes the place of the status line. Clearing it has to bring the status back from
    // the session the row was built with, here still waiting for approval.
    SessionChromeRow row(session(State::waitingApproval), QStringLiteral("3 stored steps"));
    ASSERT_NE(row.subtitleLabel(), nullptr);
    EXPECT_EQ(row.statusLine(), nullptr);
    EXPECT_EQ(row.subtitleLabel()->text(), QStringLiteral("3 stored steps"));
    row.setSubtitle(std::nullopt);
    ASSERT_NE(row.statusLine(), nullptr);
    EXPECT_EQ(row.statusLine()->text(), QStringLiteral("WAITING ON YOU"));
}

TEST(SessionChromeRow, ClockCountsFromTheFirstActivityWhileOnScreen) {
    // The clock captures this variable by reference, so assigning to it moves the row's time
    // without another setClock call.
    double now = 1059;
    SessionChromeRow row(session(State::working), std::nullopt);
    row.setClock([&] { return at(now); });
    EXPECT_EQ(row.elapsedLabel()->text(), QStringLiteral("59s"));

    // The row's own timer picks up the next second while it is shown.
    row.resize(400, row.sizeHint().height());
    row.show();
    // 1060 - 1000 is 60 seconds, the first value shown in minutes. Nothing here touches the row,
    // so the label can change only through its own timer, which needs the event loop that
    // waitUntil runs.
    now = 1060;
    EXPECT_TRUE(testsupport::waitUntil([&] { return row.elapsedLabel()->text() == "1m"; }));
    now = 1000 + 3600;
    EXPECT_TRUE(testsupport::waitUntil([&] { return row.elapsedLabel()->text() == "1h"; }));

    // A first activity in the future has lasted no time at all.
    now = 990;
    // Setting the clock again rewrites the label at once, so no wait is needed. 990 - 1000 is -10
    // seconds, which is shown as "0s".
    row.setClock([&] { return at(now); });
    EXPECT_EQ(row.elapsedLabel()->text(), QStringLiteral("0s"));
}
