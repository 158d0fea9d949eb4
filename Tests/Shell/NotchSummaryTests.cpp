/*
 * Checks how a work board, a list of agents and a few flags become the notch's mark, its short
 * text and its spoken label. The small builders below make plain inputs, so a table of cases can
 * pin down which condition wins when several hold. A second test covers which agent sessions stay
 * visible. The last one takes the longer path through a store, an agent service and a WorkUI,
 * showing that sample mode answers without loaded data.
 */
#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Shell/TarnwickNotchSummary.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// The defaults describe a known workspace with a complete, empty attention list, so a case spells
// out only what differs from that.
WorkBoard board(WorkPhase phase, int attention = 0, bool complete = true, bool known = true) {
    WorkBoard b;
    b.phase = std::move(phase);
    // Ids run a0, a1 and so on, which keeps the items distinct; only their number shows in the
    // result, as 120 items give "120 need you".
    for (int i = 0; i < attention; ++i)
        b.attention.append({QString("a%1").arg(i), "t", "q"});
    b.attentionComplete = complete;
    b.isWorkspaceKnown = known;
    return b;
}

// With no agents, checked decides the text: false gives "Nothing needs you", true gives "No agent
// connected", and true with a connected name gives "No sessions yet".
TarnwickNotchLines lines(const WorkBoard &b, QList<TarnwickNotchAgent> agents = {},
                         bool checked = false, bool truncated = false, QStringList connected = {}) {
    return TarnwickNotchSummary::lines(b, agents, checked, truncated, connected);
}

const QString daily = "Cloud alpha daily write usage limit reached; resets at 00:00 UTC.";

} // namespace

// Mark, text and label are chosen separately. While connecting with a busy agent, the text stays
// "Connecting…" but the dot is on and the label speaks of the agent.
TEST(NotchSummary, TextMarkAndSpokenLabel) {
    using Mark = TarnwickNotchMark;
    // State strings are case-sensitive: "Active" counts as working, while "active" in a later case
    // does not.
    const TarnwickNotchAgent busy{"Codex", "Active"};
    const TarnwickNotchAgent idle{"Pi", "Idle"};
    struct Case {
        const char *what;
        TarnwickNotchLines got;
        Mark mark;
        QString text;
        // Holds only the part after the prefix that the loop adds.
        QString spoken;
    };
    // The order of precedence shows in the mixed cases: a failed connection hides a busy agent's
    // text, and one waiting item beats a busy agent in both mark and text. A number appears only
    // when the list is whole, so two items in an incomplete list read "Something needs you", and
    // truncated agents read "Agents working".
    const Case cases[] = {
        {"connecting with an agent", lines(board(WorkPhase::connecting()), {busy}),
         Mark::workingDot(true), "Connecting…", "an agent is working"},
        {"daily limit", lines(board(WorkPhase::unreachable(daily)), {busy}), Mark::workingDot(true),
         "Daily limit reached", "Daily limit reached"},
        {"other failure", lines(board(WorkPhase::unreachable("Connection refused"))),
         Mark::workingDot(false), "Viewer unavailable", "Viewer unavailable"},
        {"one needs you", lines(board(WorkPhase::loaded(), 1), {busy}), Mark::needsYou(1),
         "1 needs you", "1 needs you"},
        {"many need you", lines(board(WorkPhase::loaded(), 120)), Mark::needsYou(120),
         "120 need you", "120 need you"},
        {"attention incomplete", lines(board(WorkPhase::loaded(), 2, false)),
         Mark::workingDot(false), "Something needs you", "Something needs you"},
        {"one agent working", lines(board(WorkPhase::loaded()), {idle, busy}),
         Mark::workingDot(true), "Codex is working", "an agent is working"},
        {"two agents", lines(board(WorkPhase::loaded()), {{"B", "Active"}, {"A", "Starting"}}),
         Mark::workingDot(true), "2 agents working", "an agent is working"},
        {"two agents, truncated",
         lines(board(WorkPhase::loaded()), {{"B", "Active"}, {"A", "Stopping"}}, false, true),
         Mark::workingDot(true), "Agents working", "an agent is working"},
        {"lower-case is not working", lines(board(WorkPhase::loaded()), {{"C", "active"}}, true),
         Mark::workingDot(false), "Nothing needs you", "Nothing needs you"},
        {"no workspace", lines(board(WorkPhase::noWork(), 0, false, false)),
         Mark::workingDot(false), "No work yet", "No work yet"},
        {"incomplete, nothing else", lines(board(WorkPhase::loaded(), 0, false)),
         Mark::workingDot(false), "Attention may be incomplete", "Attention may be incomplete"},
        {"an idle agent", lines(board(WorkPhase::loaded()), {idle}, true), Mark::workingDot(false),
         "Nothing needs you", "Nothing needs you"},
        {"unchecked agents", lines(board(WorkPhase::loaded()), {}, false), Mark::workingDot(false),
         "Nothing needs you", "Nothing needs you"},
        {"no agent connected", lines(board(WorkPhase::loaded()), {}, true), Mark::workingDot(false),
         "No agent connected", "No agent connected"},
        {"no sessions yet", lines(board(WorkPhase::loaded()), {}, true, false, {"Codex"}),
         Mark::workingDot(false), "No sessions yet", "No sessions yet"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.got.mark, c.mark) << c.what;
        EXPECT_EQ(c.got.text, c.text) << c.what;
        EXPECT_EQ(c.got.accessibilityLabel, "Tarnwick notch, " + c.spoken) << c.what;
    }
}

// A session is dropped only when it has exited and its harness is in the connected list, so
// "ended" goes, while "elsewhere" and "unknown" stay although they exited too.
TEST(NotchSummary, VisibleSessionsDropOnlyFinishedOnesOfConnectedHarnesses) {
    // A fixed UTC time keeps the result independent of the machine's clock.
    const QDateTime now = QDateTime::fromString("2026-01-01T12:00:00Z", Qt::ISODate);
    auto session = [](const char *id, const char *harness, const char *state) {
        TarnwickAgentSession s;
        s.id = id;
        s.harness = harness;
        s.state = state;
        // The same expiry, one hour after now, for each session leaves harness and state as the
        // only differences.
        s.expiresAt = "2026-01-01T13:00:00Z";
        return s;
    };
    const QList<TarnwickAgentSession> sessions{
        session("live", "codex", "running"),       session("ended", "codex", "exited"),
        session("elsewhere", "grok", "exited"),    session("unknown", "some-agent", "exited"),
        session("expired", "claude-code", "idle"),
    };
    QStringList kept;
    for (const auto &s : tarnwickVisibleSessions(
             sessions, {TarnwickHarnessID::codex, TarnwickHarnessID::claudeCode}, now))
        kept << s.id;
    // The kept sessions must also stay in input order. The extra parentheses stop the macro from
    // splitting the braced list at its commas.
    EXPECT_EQ(kept, (QStringList{"live", "elsewhere", "unknown", "expired"}));
}

// Both halves share one store and one agent service, so the change in text comes from the WorkUI
// flag alone.
TEST(NotchSummary, SampleModeReadsTheSampleBoardOnly) {
    auto &defaults = UserDefaults::standard();
    TarnwickViewerStore store(TarnwickViewerClient(), defaults);
    TarnwickAgentService agents(defaults, TarnwickAgentIO::standard());
    WorkUI sample(true);
    const TarnwickNotchLines l = tarnwickNotchLines(store, agents, sample);
    EXPECT_EQ(l.mark, TarnwickNotchMark::needsYou(1));
    EXPECT_EQ(l.text, "1 needs you");
    EXPECT_EQ(l.accessibilityLabel, "Tarnwick notch, 1 needs you");
    // Live and not yet loaded: connecting.
    WorkUI live(false);
    EXPECT_EQ(tarnwickNotchLines(store, agents, live).text, "Connecting…");
    EXPECT_FALSE(tarnwickAgentsChecked(store, agents));
    EXPECT_TRUE(tarnwickConnectedLabels(agents).isEmpty());
}
