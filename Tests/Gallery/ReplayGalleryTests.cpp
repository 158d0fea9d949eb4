// The focused session page, the Replay tab and the session history view, over agents
// speaking to the real socket with the history recorder attached.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Tabs/Agents/AgentSessionRow.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"
#include "Overbrow/Tabs/Focused/FocusedSessionView.h"
#include "Overbrow/Tabs/Focused/ReplayRowView.h"
#include "Overbrow/Tabs/Focused/ReplaySegment.h"
#include "Overbrow/Tabs/Focused/ReviewSegment.h"
#include "Overbrow/Tabs/Focused/SteeringSegment.h"
#include "Overbrow/Tabs/History/HistoryPieces.h"
#include "Overbrow/Tabs/History/SessionHistoryView.h"
#include "Overbrow/Tabs/Replay/ReplaySessionBlock.h"
#include "Overbrow/Tabs/Replay/ReplayTabView.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QAbstractButton>

using namespace overbrow;
using gallery::GalleryTest;
using Button = OpenPanelView::HeaderButton;
using Segment = FocusedSessionModel::Segment;

namespace {

// The two senders differ in agent, pid and tty, so their events land in two separate sessions.
// Tests that need a single session send everything as the builder.
const gallery::Sender builder{"claude-code", 4101, "ttys001"};
const gallery::Sender reviewer{"codex", 4102, "ttys002"};

// Sessions are matched by agent, pid and tty, not by the session id in the hook's JSON: "s-b"
// appears in no key, so a test finds the builder's session by this key whatever id its events
// carry.
RegistrySessionKey keyOf(const gallery::Sender &sender) {
    return {sender.agent, sender.pid, sender.tty};
}

// A tool call of the session as its hook reports it.
tarnwick::JSONValue toolEvent(const std::string &name, const std::string &tool,
                              const std::string &input, const std::string &sessionID) {
    using tarnwick::JSONValue;
    // The input goes under "command" whatever the tool is, so the Read and Edit calls below carry
    // their file path there too, just as Bash carries its command line.
    return JSONValue::object({{"hook_event_name", name},
                              {"session_id", sessionID},
                              {"cwd", "/work/repo"},
                              {"tool_name", tool},
                              {"tool_input", JSONValue::object({{"command", input}})}});
}

} // namespace

// From the Agents tab's session row to its focused page: the held request is decided from the
// review segment, then its stored steps replay.
TEST_F(GalleryTest, FocusedPageFromTheAgentsRow) {
    // The model and the caught store are declared before the panel that takes them, so they are
    // destroyed after it. Keep this order.
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 640}));
    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-b"), builder));
    // Read has to go out before Bash: the replay is checked further down for "TOOL step 1: Read",
    // which numbers the tool calls from the first one sent.
    ASSERT_TRUE(send(toolEvent("PreToolUse", "Read", "README.md", "s-b"), builder));
    ASSERT_TRUE(send(toolEvent("PreToolUse", "Bash", "make test", "s-b"), builder));
    auto held = hold(gallery::bashPermission("git push origin main", "s-b"), builder);
    ASSERT_TRUE(held);

    // Declared outside the wait because the lambda fills it by reference; the click after the wait
    // uses the row found by the last poll.
    AgentSessionRow *row = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
            // The key is compared as well as the visibility, so a hidden row or a row of another
            // session is not taken. If several rows matched, the last one would be kept.
            for (auto *candidate : panel.findChildren<AgentSessionRow *>())
                if (candidate->isVisible() && candidate->session().key == keyOf(builder))
                    row = candidate;
            return row != nullptr;
        },
        "the session's row on the Agents tab"));
    row->chevron()->click();
    EXPECT_EQ(store().sessionDetail(), std::optional(keyOf(builder)));
    FocusedSessionView *page = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
            // The cast is repeated at each poll, since the detail may be absent or not yet on
            // screen at first. It gives null then, and the null test has to stay ahead of the
            // calls on the page.
            page = qobject_cast<FocusedSessionView *>(panel.focusedDetail());
            return page && page->isVisible() && !panel.isAnimating();
        },
        "the focused page"));
    EXPECT_TRUE(shows(
        page, {"Agents", "WAITING ON YOU", "Bash", "git push origin main", "Full operation"}));
    EXPECT_TRUE(reads(page, {"Back", "Review", "Give instruction", "Replay", "Approve once"}));
    saveShot(&panel, "focused-gallery-review");

    // An assertion rather than an expectation, because the next line dereferences the controls to
    // press their button.
    ASSERT_NE(page->reviewSegment()->controls(), nullptr);
    page->reviewSegment()->controls()->approveButton()->click();
    // The whole reply is compared, including the newline that ends it on the connection, so an
    // allow in any other wording fails here.
    EXPECT_EQ(held->waitForReply(), std::optional(tarnwick::HookDecision::allow().reply() + "\n"));
    EXPECT_TRUE(eventually([&] { return !page->reviewSegment()->showsActionCard(); },
                           "the idle statement"));

    page->segmentButton(Segment::replay)->click();
    // This must stop the test when it fails: front() on the next line needs a list that is not
    // empty. At least 3 is asked rather than an exact number, as the held request and its decision
    // may add rows to the prompt and the two tool calls.
    ASSERT_TRUE(eventually([&] { return page->replayRows().size() >= 3; }, "the stored steps"));
    EXPECT_TRUE(page->replayRows().front().isStep());
    page->replaySegment()->resetButton()->click();
    EXPECT_TRUE(shows(page, {"LAP", "Play", "Step", "Reset"}));
    ASSERT_TRUE(eventually(
        [&] {
            return page->replaySegment()->rowViews().back()->isVisible() && !panel.isAnimating();
        },
        "the rows on screen"));
    EXPECT_TRUE(reads(page, {"Replay timeline", "TOOL step 1: Read"}));
    // Decided, the session works on: the page follows its live row once the registry has
    // taken in the decision.
    EXPECT_TRUE(eventually([&] { return shows(page, {u"RUNNING · WORKING IN ITS TERMINAL"_qs}); },
                           "the page following the running session"));
    ASSERT_TRUE(eventually(
        [&] {
            // One fading row is enough to poll again, so the picture is not taken with a row half
            // drawn. An empty list would count as at rest; the wait for the last row above comes
            // first.
            for (ReplayRowView *row : page->replaySegment()->rowViews())
                if (row->isFading())
                    return false;
            return true;
        },
        "the rows at rest"));
    saveShot(&panel, "focused-gallery-replay");

    page->backButton()->click();
    EXPECT_EQ(store().sessionDetail(), std::nullopt);
}

// Expand opens the waiting session's page from the header; steering queues a follow-up for it.
TEST_F(GalleryTest, FocusedPageByExpand) {
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 560}));
    // The builder is at work before the reviewer asks, so there are two sessions to choose from
    // and Expand has to pick the waiting one, not simply the first to arrive.
    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-a"), builder));
    auto held = hold(gallery::bashPermission("rm -rf build", "s-r"), reviewer);
    ASSERT_TRUE(held);
    // The click comes after the count has reached 1, because Expand chooses from the sessions
    // known at that moment.
    ASSERT_TRUE(eventually([&] { return panel.sessionCounts().waiting == 1; }, "the waiting one"));

    panel.headerButton(Button::expand)->click();
    EXPECT_EQ(store().sessionDetail(), std::optional(keyOf(reviewer)));
    FocusedSessionView *page = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
            page = qobject_cast<FocusedSessionView *>(panel.focusedDetail());
            return page && page->isVisible() && !panel.isAnimating();
        },
        "the focused page"));
    EXPECT_EQ(page->session().key, keyOf(reviewer));
    EXPECT_TRUE(page->reviewSegment()->showsActionCard());

    page->segmentButton(Segment::steering)->click();
    page->steeringSegment()->setDraft(QStringLiteral("Keep the build folder"));
    page->steeringSegment()->queueSteering();
    // The count belongs to the shared queue, not to this page, so exactly 1 also requires that
    // nothing was pending when the test began. queuedForThisSession() then ties the entry to the
    // reviewer.
    ASSERT_EQ(PromptQueue::shared().pendingCount(), 1u);
    EXPECT_TRUE(page->queuedForThisSession());
    EXPECT_TRUE(eventually(
        [&] {
            // No Stop event is sent in this test, so the instruction is still pending when the
            // picture is taken.
            return reads(page, {"Queued for this session", u"pending — sends on Stop"_qs});
        },
        "the queued chip and the pinned row"));
    ASSERT_TRUE(eventually([&] { return page->segmentTransition() == nullptr; }, "the segment"));
    saveShot(&panel, "focused-gallery-steering");
    // The request stays held until after the picture, so the page is steered while its session
    // waits. The check is that a reply arrives, not what it says.
    ASSERT_TRUE(approvals().decide(held->id(), HookApprovalDecision::deny("not now")));
    EXPECT_TRUE(held->waitForReply().has_value());
}

// The Replay pill lists the sessions the recorder stored, and one opens with its steps.
TEST_F(GalleryTest, ReplayTabWithStoredSteps) {
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 520}));
    // The builder's prompt and the two Edit events make its "3 stored steps"; the reviewer's
    // single Stop makes "1 stored step". Adding or dropping an event here changes the texts
    // expected below.
    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-b"), builder));
    ASSERT_TRUE(send(toolEvent("PreToolUse", "Edit", "src/main.cpp", "s-b"), builder));
    ASSERT_TRUE(send(toolEvent("PostToolUse", "Edit", "src/main.cpp", "s-b"), builder));
    // Sent last on purpose: the order check below expects the reviewer in front, which leaves the
    // builder at index 1 for the click.
    ASSERT_TRUE(send(gallery::hookEvent("Stop", "s-r"), reviewer));
    panel.pill(NotchTab::replay)->click();
    ReplayTabView *tab = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
            tab = qobject_cast<ReplayTabView *>(panel.page());
            return tab && tab->sessions().size() == 2 && !panel.isAnimating();
        },
        "the Replay tab with both sessions"));
    EXPECT_TRUE(shows(tab, {"2 sessions", "3 stored steps", "1 stored step"}));

    // The latest activity comes first: the reviewer's stop, then the builder.
    EXPECT_EQ(tab->sessions().front().key, keyOf(reviewer));
    tab->sessionButtons().at(1)->click();
    ASSERT_NE(tab->openBlock(), nullptr);
    EXPECT_TRUE(eventually(
        [&] {
            return shows(tab, {"Step", "Show all", "3 of 3"});
        },
        "the open session's controls"));
    EXPECT_TRUE(reads(tab, {"Step", "Show all"}));
    // The step is taken after "3 of 3" has been checked, so that text is read from the block as it
    // opened and the picture shows it after one step.
    tab->step();
    ASSERT_TRUE(eventually([&] { return !panel.isAnimating(); }, "the page settling"));
    saveShot(&panel, "replay-tab-stored");
}

// The session history view has no host: it is shown here alone, over the recorder's rows and
// the receipts of the decided request.
TEST_F(GalleryTest, SessionHistoryViewAlone) {
    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-b"), builder));
    ASSERT_TRUE(send(toolEvent("PreToolUse", "Bash", "make", "s-b"), builder));
    auto held = hold(gallery::bashPermission("git push", "s-b"), builder);
    ASSERT_TRUE(held);
    ASSERT_TRUE(approvals().decide(held->id(), HookApprovalDecision::allowOnce()));
    ASSERT_TRUE(held->waitForReply());
    const RegistrySessionKey key = keyOf(builder);
    // The reply reaching the agent does not show that the history can read the receipt yet, so
    // this polls. The view below is given the decisions as one list read at its construction, and
    // an early read would leave out the decided request.
    ASSERT_TRUE(
        eventually([&] { return !history().decisions(key, ReceiptsStore::defaultStore()).empty(); },
                   "the decided request in the history"));
    const auto session = store().resolveDetailSession(key);
    // The session is optional and is dereferenced to build the view, so the test has to stop here
    // when the key resolves to none.
    ASSERT_TRUE(session);
    SessionHistoryView view(*session, history().timeline(key),
                            history().decisions(key, ReceiptsStore::defaultStore()), [] {});
    ASSERT_TRUE(showWindow(&view, {520, 420}));
    EXPECT_TRUE(shows(&view, {"PROMPT", "Bash", "git push", "DECISIONS"}));
    QStringList chips;
    for (auto *chip : view.findChildren<HistoryChip *>())
        chips << chip->text();
    // The match is on the whole text and its case, so "ALLOWED" and "allow" are two different
    // chips and both must be there. The streamed name tells which one is missing.
    for (const char *chip : {"PROMPT", "TOOL", "ASKING", "ALLOWED", "allow"})
        EXPECT_TRUE(chips.contains(QString::fromLatin1(chip))) << chip;
    EXPECT_TRUE(reads(&view, {"Back"}));
    saveShot(&view, "history-view");
}
