// What the notch shell shows that the parts alone do not: a held request that the starter
// policy judged because the user's policy.json could not be used, in the peek the panel asks
// for and in the Agents tab, and the Agents tab's sink controls once they are live.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/Legacy/PeekApprovalRow.h"
#include "Overbrow/Shell/Legacy/PeekStripView.h"
#include "Overbrow/Shell/NotchShell.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/LocalPolicyStore.h"
#include "Overbrow/Tabs/Agents/AgentsHeader.h"
#include "Overbrow/Tabs/Agents/AgentsLiveStates.h"
#include "Overbrow/Tabs/Agents/AgentsView.h"
#include "Overbrow/Tabs/Agents/InitialStagger.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include "Overbrow/Foundation/UserDefaults.h"

#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

const gallery::Sender asking{"claude-code", 7102, "ttys072"};

const QString starterNotice = QStringLiteral(
    u"Judged by the starter policy — policy.json could not be read: it is a link, which is not "
    u"followed");

} // namespace

TEST_F(GalleryTest, AStarterVerdictInPlaceOfALinkedPolicyFileShowsWhereItIsDecided) {
    // The user's policy.json is a link to a file elsewhere, which is not followed.
    const std::filesystem::path policy = LocalPolicyStore::defaultStore().policyURL();
    const std::filesystem::path elsewhere = policy.parent_path() / "dotfiles" / "policy.json";
    std::filesystem::create_directories(elsewhere.parent_path());
    std::ofstream(elsewhere) << R"({"version":1,"rules":[]})";
    std::filesystem::create_symlink(elsewhere, policy);

    auto controller = legacyPanel(NotchShell::content());
    NotchRootView &root = controller->rootView();
    auto *strip = qobject_cast<PeekStripView *>(root.layer(NotchSize::peek)->content());
    ASSERT_NE(strip, nullptr);
    controller->show();
    auto held = hold(gallery::bashPermission("git push origin main --force", "s-p"), asking);
    ASSERT_TRUE(held);
    ASSERT_TRUE(held->request().policyFileProblem);
    // The peek the shell asks for when a request is held.
    EXPECT_TRUE(controller->requestPeek(PeekKind::approval, true));
    ASSERT_TRUE(eventually([&] { return strip->isVisible() && !root.isAnimating(); }, "the peek"));
    ASSERT_NE(strip->approvalRow(), nullptr);
    EXPECT_TRUE(shows(strip, {"approval", "Bash", "Deny", "Allow once", starterNotice}));
    saveShot(&root, "legacy-peek-starter-policy");

    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 620}));
    EXPECT_TRUE(eventually(
        [&] {
            return bool(shows(&panel, {"Approve once", starterNotice}));
        },
        "the held request's controls with the notice"));
    // The starter blocks a force push.
    EXPECT_TRUE(shows(&panel, {"No session allow: the saved policy blocks this request."}));
    EXPECT_TRUE(reads(&panel, {starterNotice}));
    // The rows make their entrance before the picture.
    EXPECT_TRUE(eventually(
        [&] {
            const auto entrances = panel.findChildren<InitialStagger *>();
            return std::none_of(entrances.begin(), entrances.end(),
                                [](const InitialStagger *e) { return e->isRunning(); });
        },
        "the rows in place"));
    saveShot(&panel, "agents-live-starter-policy");

    // Decided, the peek the request asked for ends.
    strip->approvalRow()->denyPill()->click();
    EXPECT_TRUE(held->waitForReply().has_value());
    controller->endPeeks(PeekKind::approval);
    EXPECT_TRUE(eventually([&] { return controller->machine().size() == NotchSize::closed; },
                           "the panel closed again"));
}

TEST_F(GalleryTest, LiveSinkControlsInTheAgentsTab) {
    store().enableSinkControls(UserDefaults::standard());
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 620}));
    auto *page = qobject_cast<AgentsView *>(panel.page());
    ASSERT_NE(page, nullptr);

    // The header's menu stops the listening sink; the tab says the sink is off and offers to
    // start it, without the note that this build starts nothing.
    std::unique_ptr<QMenu> menu(page->header()->makeContextMenu(nullptr));
    QAction *stop = menu->actions().at(1);
    EXPECT_EQ(stop->text(), QStringLiteral("Stop the hook sink"));
    ASSERT_TRUE(stop->isEnabled());
    stop->trigger();
    EXPECT_EQ(feed().listeningState(), HookSinkState::stopped());
    ASSERT_TRUE(
        eventually([&] { return page->sinkOffState()->isVisibleTo(&panel); }, "the sink-off card"));
    EXPECT_TRUE(shows(&panel, {"Sink off", "Start sink"}));
    EXPECT_TRUE(showsNone(&panel, {QStringLiteral(u"This build does not start or stop the hook "
                                                  u"sink from here — it keeps the state shown.")}));
    saveShot(&panel, "agents-live-sink-off");
    page->sinkOffState()->startButton()->click();
    EXPECT_TRUE(feed().isSinkOn());
}
