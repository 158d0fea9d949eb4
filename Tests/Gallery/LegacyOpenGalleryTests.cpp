// The open panel of the notch shell's tabbed content, over agents speaking to the real socket.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Shell/CaughtStore.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QAbstractButton>

using namespace overbrow;
using gallery::GalleryTest;
using Button = OpenPanelView::HeaderButton;

namespace {

const gallery::Sender first{"claude-code", 4101, "ttys001"};
const gallery::Sender second{"codex", 4102, "ttys002"};
const gallery::Sender waiting{"claude-code", 4103, "ttys003"};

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
    auto held = hold(gallery::bashPermission("git push", "s-c"), waiting);
    ASSERT_TRUE(held);
    ASSERT_TRUE(eventually([&] { return panel.runningCount() == 2; }, "two running sessions"));
    EXPECT_EQ(panel.sessionCounts().waiting, 1);
    EXPECT_TRUE(shows(&panel, {"2 RUNNING"}));
    EXPECT_TRUE(reads(&panel, {"2 RUNNING", "Search", "Expand", "More", "Gear", "Agents",
                               "Workspaces", "Replay"}));
    saveShot(&panel, "legacy-open-agents");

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
