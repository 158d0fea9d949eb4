// The open panel of the notch shell's tabbed content, over agents speaking to the real socket.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Shell/TarnwickNotchStages.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include "Support/Layouts.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QAbstractButton>
#include <QTest>

using namespace overbrow;
using gallery::GalleryTest;
using Button = OpenPanelView::HeaderButton;

namespace {

const gallery::Sender first{"claude-code", 4101, "ttys001"};
const gallery::Sender second{"codex", 4102, "ttys002"};
const gallery::Sender waiting{"claude-code", 4103, "ttys003"};

// The Agents tab's row of the session that holds a request, none while no row is pending.
FlatAgentsRow *pendingRow(QWidget &panel) {
    for (auto *row : panel.findChildren<FlatAgentsRow *>())
        if (row->isVisible() && row->pending())
            return row;
    return nullptr;
}

} // namespace

// Two agents at work and one waiting on a held request: the header counts the two working,
// Expand opens the waiting session even though it is not first, and the request decided
// through the approval centre answers the agent on its connection.
TEST_F(GalleryTest, LegacyOpenHeaderFollowsAgentsOnTheSocket) {
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 400}));
    EXPECT_TRUE(shows(&panel, {"tarnwick", "0 RUNNING", "esc to close"}));

    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-a"), first));
    ASSERT_TRUE(send(gallery::hookEvent("PreToolUse", "s-b"), second));
    ASSERT_TRUE(eventually([&] { return panel.runningCount() == 2; }, "two running sessions"));
    // The held request comes while the tab is on screen: its row grows in place.
    auto held = hold(gallery::bashPermission("git push", "s-c"), waiting);
    ASSERT_TRUE(held);
    EXPECT_EQ(panel.sessionCounts().waiting, 1);
    EXPECT_TRUE(shows(&panel, {"2 RUNNING"}));
    EXPECT_TRUE(reads(&panel, {"2 RUNNING", "Search", "Expand", "More", "Gear", "Agents",
                               "Workspaces", "Replay"}));
    saveShot(&panel, "legacy-open-running");
    // The waiting row as the shot shows it: title, status line and every control in its room.
    FlatAgentsRow *row = pendingRow(panel);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->findChild<PendingApprovalControls *>(), nullptr);
    EXPECT_TRUE(shows(row, {"claude-code: ttys003", "Approve once", "Bash(git push)"}));
    EXPECT_EQ(testsupport::layoutFaults(row), QStringList());

    panel.headerButton(Button::expand)->click();
    const RegistrySessionKey key{waiting.agent, waiting.pid, waiting.tty};
    EXPECT_EQ(store().sessionDetail(), std::optional(key));
    EXPECT_TRUE(model.isSessionDetailOpen());
    EXPECT_TRUE(eventually([&] { return !panel.browseComposition()->isVisible(); },
                           "the browsing composition to give way"));

    ASSERT_TRUE(approvals().decide(held->id(), HookApprovalDecision::allowOnce()));
    EXPECT_EQ(held->waitForReply(), std::optional(tarnwick::HookDecision::allow().reply() + "\n"));
    // The recorder kept every row of the three sessions.
    EXPECT_TRUE(eventually([&] { return history().entries().size() >= 3; }, "history rows"));
}

// Under a saved rule that asks for a second person, the first "Approve once" on the waiting
// row arms the gate: the row grows at once for the gate's prompt above its pills.
TEST_F(GalleryTest, LegacyOpenWaitingRowMakesRoomForTheGatePrompt) {
    feed().sink().setPolicyProvider(
        [] { return intaketest::policyGiving(tarnwick::PolicyEffect::requireSecond, "two"); });
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 400}));
    auto held = hold(gallery::bashPermission("git push", "s-c"), waiting);
    ASSERT_TRUE(held);
    PendingApprovalControls *controls = nullptr;
    ASSERT_TRUE(eventually(
        [&] {
            FlatAgentsRow *row = pendingRow(panel);
            controls = row ? row->findChild<PendingApprovalControls *>() : nullptr;
            return controls != nullptr;
        },
        "the waiting row's controls"));
    FlatAgentsRow *row = pendingRow(panel);
    EXPECT_TRUE(reads(row, {"policy: require second"}));

    controls->approveButton()->click();
    EXPECT_TRUE(shows(row, {QStringLiteral(u"Confirm twice (same operator) — no second reviewer "
                                           u"is connected"),
                            "Confirm: approve once"}));
    saveShot(&panel, "legacy-open-gated");
    EXPECT_EQ(testsupport::layoutFaults(row), QStringList());

    controls->approveButton()->click();
    EXPECT_EQ(held->waitForReply(), std::optional(tarnwick::HookDecision::allow().reply() + "\n"));
}

// Each of the eight tabs as the user reaches it: the pills, Search (also Ctrl+F) and the gear;
// Ledger, Handoff and Policy have no control here and come by the model's active tab.
TEST_F(GalleryTest, LegacyOpenOnEachTab) {
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 420}));
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    const auto colour = [&](Button button) {
        return static_cast<NotchSymbolButton *>(panel.headerButton(button))->color();
    };
    for (NotchTab tab : NotchTabs::all) {
        if (QAbstractButton *pill = panel.pill(tab))
            pill->click();
        else if (tab == NotchTab::search)
            QTest::keyClick(&panel, Qt::Key_F, Qt::ControlModifier);
        else if (tab == NotchTabs::gearTab)
            panel.headerButton(Button::gear)->click();
        else
            model.setActiveTab(tab);
        const std::string name = NotchTabs::rawValue(tab).toStdString();
        ASSERT_EQ(model.activeTab(), tab) << name;
        EXPECT_EQ(panel.pageTab(), tab) << name;
        EXPECT_EQ(panel.highlightedTab(), panel.pill(tab) ? std::optional(tab) : std::nullopt)
            << name;
        EXPECT_EQ(colour(Button::search),
                  tab == NotchTab::search ? Look::textPrimary() : Look::textTertiary())
            << name;
        EXPECT_EQ(colour(Button::gear),
                  tab == NotchTab::assistant ? Look::textPrimary() : Look::textTertiary())
            << name;
        ASSERT_TRUE(eventually([&] { return !panel.isAnimating(); }, "the tab change settling"));
        EXPECT_TRUE(shows(&panel, {"tarnwick", "0 RUNNING", "esc to close"})) << name;
        EXPECT_TRUE(reads(&panel, {"Search", "Expand", "More", "Gear", "Agents", "Workspaces",
                                   "Replay", NotchTabs::title(tab)}))
            << name;
        // Every field and scroll bar of the page keeps the panel's dark face.
        EXPECT_EQ(lightFaces(&panel), QStringList()) << name;
        saveShot(&panel, "legacy-open-" + NotchTabs::rawValue(tab));
    }
}

// The open panel as the notch shows it: in the root view of the real panel controller, on the
// legacy size preset, its heights turned into the open stage's, and the focused composition
// of the session Expand chose.
TEST_F(GalleryTest, LegacyOpenInTheNotchRootView) {
    auto controller = legacyPanel();
    NotchRootView &root = controller->rootView();
    auto *panel = qobject_cast<OpenPanelView *>(root.layer(NotchSize::open)->content());
    ASSERT_NE(panel, nullptr);
    panel->setReduceMotion(true);
    controller->show();
    auto held = hold(gallery::bashPermission("rm -rf build", "s-c"), waiting);
    ASSERT_TRUE(held);
    ASSERT_TRUE(controller->openFromSharedEntryPoint());
    ASSERT_EQ(controller->model().size(), NotchSize::open);
    ASSERT_TRUE(eventually([&] { return !root.isAnimating() && panel->isVisible(); },
                           "the open stage settling"));
    EXPECT_EQ(root.stageRect(NotchSize::open).width(), NotchDimensions::recovered().openWidth);
    // The open stage follows the page's measured height, between the legacy floor and the
    // screen's cap.
    EXPECT_TRUE(
        eventually([&] { return controller->model().openMeasure().pageIdealHeight.has_value(); },
                   "the page's measured height"));
    EXPECT_GE(controller->layout().open.height, NotchDimensions::recovered().openHeight);
    EXPECT_LE(controller->layout().open.height, NotchChrome::openHeightCapFraction * 900);
    EXPECT_TRUE(shows(panel, {"tarnwick", "0 RUNNING"}));
    EXPECT_TRUE(reads(&root, {"Search", "Expand", "More", "Gear", "Agents"}));
    saveShot(&root, "legacy-open-root");

    panel->headerButton(Button::expand)->click();
    EXPECT_EQ(store().sessionDetail(),
              std::optional(RegistrySessionKey{waiting.agent, waiting.pid, waiting.tty}));
    EXPECT_TRUE(controller->model().isSessionDetailOpen());
    ASSERT_TRUE(eventually([&] { return !panel->isAnimating(); }, "the focus composition"));
    EXPECT_FALSE(panel->browseComposition()->isVisible());
    saveShot(&root, "legacy-open-focused");

    ASSERT_TRUE(approvals().decide(held->id(), HookApprovalDecision::deny()));
    EXPECT_TRUE(held->waitForReply().has_value());
}
