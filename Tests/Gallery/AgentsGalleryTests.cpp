// The Agents tab in the open panel, over the shared stores: on LIVE with an agent's frame and a
// held request on the real socket, decided through the tab's own controls and handed off to
// the Handoff tab; and on DEMO with its feed picker.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Tabs/Agents/AgentsHeader.h"
#include "Overbrow/Tabs/Agents/AgentsSessionLists.h"
#include "Overbrow/Tabs/Agents/AgentsView.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QAbstractButton>
#include <QTest>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

const gallery::Sender working{"codex", 4102, "ttys002"};
const gallery::Sender waiting{"claude-code", 4103, "ttys003"};

AgentsView *agentsPage(OpenPanelView &panel) {
    return qobject_cast<AgentsView *>(panel.page());
}

} // namespace

TEST_F(GalleryTest, AgentsLiveDecidesAHeldRequestAndHandsOff) {
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 620}));
    ASSERT_TRUE(agentsPage(panel));

    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-a"), working));
    auto held = hold(gallery::bashPermission("git push", "s-c"), waiting);
    ASSERT_TRUE(held);
    AgentsView *page = agentsPage(panel);
    const QStringList texts{
        "SESSIONS",     "EVENTS", "QUEUE A FOLLOW-UP", "claude-code: ttys003", "codex: ttys002",
        "Approve once", "Deny",   "git push"};
    EXPECT_TRUE(eventually([&] { return bool(shows(&panel, texts)); },
                           "the two session rows with the held request's controls"));
    ASSERT_TRUE(shows(&panel, texts));
    EXPECT_TRUE(reads(&panel, {"LIVE", "PermissionRequest", "Approve once", "Deny",
                               "Deny reason (optional)", "Hand off", "Hooks off", "Target session",
                               "claude-code: ttys003"}));
    saveShot(&panel, "agents-live");

    // Return goes to the first held block on the page: the session row's.
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    panel.setFocus();
    QTest::keyClick(&panel, Qt::Key_Return);
    EXPECT_EQ(held->waitForReply(), std::optional(tarnwick::HookDecision::allow().reply() + "\n"));
    EXPECT_TRUE(eventually(
        [&] {
            return page->findChildren<PendingApprovalControls *>().isEmpty() ||
                   approvals().pendingRecords().empty();
        },
        "the request settled"));

    // The codex session is not finished: nothing to hand off yet; once it stops, it is.
    page->header()->handOffButton()->click();
    ASSERT_TRUE(send(gallery::hookEvent("Stop", "s-a"), working));
    ASSERT_TRUE(eventually([&] { return page->snapshot().finished >= 1; }, "a finished session"));
    page->header()->handOffButton()->click();
    EXPECT_TRUE(eventually([&] { return model.activeTab() == NotchTab::handoff; },
                           "the Handoff tab through the tab request"));
    ASSERT_TRUE(HandoffComposeStore::shared().pendingRequest() ||
                HandoffComposeStore::shared().request());
}

TEST_F(GalleryTest, AgentsDemoShowsTheFixturesAndItsFeedPicker) {
    TabModePreference::save(TabMode::demo, QStringLiteral("agents"), UserDefaults::standard());
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 620}));
    AgentsView *page = agentsPage(panel);
    ASSERT_TRUE(page);
    ASSERT_TRUE(eventually([&] { return page->demoPage() && page->demoPage()->isVisible(); },
                           "the demonstration page"));
    EXPECT_EQ(store().demoVisibleTab(), std::optional(NotchTab::agents));
    EXPECT_TRUE(shows(&panel, {"claude-code: demo", "codex: demo-2", "EVENTS (demo)",
                               "QUEUE A FOLLOW-UP (DEMO)", "DEMO data only"}));
    EXPECT_TRUE(reads(&panel, {"Feed source", "DEMO", "LIVE", "Demo data"}));
    // The rows fade in on the first presentation; the picture shows them in place.
    ASSERT_TRUE(eventually(
        [&] {
            for (auto *row : page->demoPage()->findChildren<FlatAgentsRow *>())
                if (row->graphicsEffect())
                    return false;
            return true;
        },
        "the demonstration rows in place"));
    saveShot(&panel, "agents-demo");

    // LIVE on the picker switches the tab back, and the badge goes with it.
    for (auto *segment : page->header()->feedSourceGroup()->findChildren<QAbstractButton *>())
        if (segment->text() == QStringLiteral("LIVE"))
            segment->click();
    EXPECT_EQ(page->source(), AgentsView::FeedSource::live);
    EXPECT_EQ(store().demoVisibleTab(), std::nullopt);
}
