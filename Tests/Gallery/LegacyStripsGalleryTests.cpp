// The closed and peek strips of the notch shell's tabbed content in the real panel
// controller's root view, over agents speaking to the real socket: the closed strip idle with
// its tail, with a session running and with one waiting; the peek's approval row against a
// request the sink holds, and its system reading.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Awareness/HUDPeek.h"
#include "Overbrow/Awareness/OrbView.h"
#include "Overbrow/Awareness/WingTailView.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Platform/PasteboardReader.h"
#include "Overbrow/Platform/SystemReadings.h"
#include "Overbrow/Shell/Legacy/ClosedStripView.h"
#include "Overbrow/Shell/Legacy/HUDPeekContentRow.h"
#include "Overbrow/Shell/Legacy/PeekApprovalRow.h"
#include "Overbrow/Shell/Legacy/PeekStripView.h"
#include "Overbrow/Shell/NotchPanel.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

const gallery::Sender working{"codex", 6101, "ttys061"};
const gallery::Sender asking{"claude-code", 6102, "ttys062"};

// The sound server's reading; this machine has none.
class SoundServer : public SystemReadings {
public:
    QList<QVariantMap> powerSources() override { return {}; }
    std::optional<double> outputVolume() override { return 0.62; }
    std::optional<double> displayBrightness() override { return std::nullopt; }
};

} // namespace

TEST_F(GalleryTest, LegacyClosedStripInItsStates) {
    auto controller = legacyPanel();
    NotchRootView &root = controller->rootView();
    auto *strip = qobject_cast<ClosedStripView *>(root.layer(NotchSize::closed)->content());
    ASSERT_NE(strip, nullptr);
    controller->show();
    ASSERT_TRUE(
        eventually([&] { return strip->isVisible() && !root.isAnimating(); }, "the closed strip"));

    // Nothing going on and nothing copied since launch: the bridge chip is the tail.
    ASSERT_EQ(PasteboardReader::shared().changeCount(), 0);
    ASSERT_TRUE(strip->showsTail());
    EXPECT_TRUE(strip->tail()->showsChip());
    EXPECT_TRUE(reads(&root, {"Tarnwick notch — connect your agents. Activate to open."}));
    EXPECT_EQ(strip->orb()->mood(), OrbMood::idle);
    saveShot(&root, "legacy-closed-idle");

    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-w"), working));
    ASSERT_TRUE(eventually([&] { return strip->wing()->id() == ClosedWingID::liveActivity; },
                           "the live wing"));
    EXPECT_EQ(strip->orb()->mood(), OrbMood::active);
    EXPECT_TRUE(reads(&root, {"Tarnwick notch — 1 sessions, 0 waiting on you. Activate to open."}));
    saveShot(&root, "legacy-closed-running");

    auto held = hold(gallery::bashPermission("git push", "s-a"), asking);
    ASSERT_TRUE(held);
    ASSERT_TRUE(eventually([&] { return strip->orb()->mood() == OrbMood::alert; }, "alert orb"));
    EXPECT_TRUE(reads(&root, {"Tarnwick notch — 2 sessions, 1 waiting on you. Activate to open."}));
    saveShot(&root, "legacy-closed-waiting");
    ASSERT_TRUE(approvals().decide(held->id(), HookApprovalDecision::deny()));
    EXPECT_TRUE(held->waitForReply().has_value());

    // Both sessions finished and a copy made: the clipboard tail.
    ASSERT_TRUE(send(gallery::hookEvent("Stop", "s-w"), working));
    ASSERT_TRUE(send(gallery::hookEvent("Stop", "s-a"), asking));
    QGuiApplication::clipboard()->setText(QStringLiteral("cargo test --workspace"));
    strip->tick();
    ASSERT_TRUE(eventually([&] { return strip->showsTail() && !strip->tail()->showsChip(); },
                           "the clipboard tail"));
    saveShot(&root, "legacy-closed-clipboard-tail");
}

// The approval row against a request the sink holds: the panel peeks without the keyboard, so
// Y and N decide nothing; the pill allows, and the agent reads the reply on its
// connection. Then a volume peek shows the machine's reading.
TEST_F(GalleryTest, LegacyPeekStripInTheNotchRootView) {
    SystemReadings::install(std::make_shared<SoundServer>());
    auto controller = legacyPanel();
    NotchRootView &root = controller->rootView();
    auto *strip = qobject_cast<PeekStripView *>(root.layer(NotchSize::peek)->content());
    ASSERT_NE(strip, nullptr);
    controller->show();
    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-w"), working));
    auto held = hold(gallery::bashPermission("git push origin main", "s-a"), asking);
    ASSERT_TRUE(held);

    OverbrowModel &model = controller->model();
    model.setActivePeek(QueuedPeek{PeekKind::approval, true, std::nullopt});
    model.setQueuedPeeks({QueuedPeek{PeekKind::event, false, std::nullopt}});
    model.setSize(NotchSize::peek);
    ASSERT_TRUE(eventually([&] { return strip->isVisible() && !root.isAnimating(); }, "the peek"));
    ASSERT_NE(strip->approvalRow(), nullptr);
    EXPECT_EQ(strip->approvalRow()->record().id, held->id());
    EXPECT_TRUE(
        shows(strip, {"approval", "Bash", "claude-code", "Deny", "Allow once", "approval +1"}));
    EXPECT_TRUE(reads(&root, {"Deny", "Allow once", "Queued peeks approval +1"}));
    EXPECT_FALSE(accessibleNames(&root).contains("Allow once (Y)"));
    // A full row cuts the agent's name before a short tool name.
    LookLabel *tool = strip->approvalRow()->toolLabel();
    EXPECT_FALSE(tool->isTruncated(tool->width()));
    saveShot(&root, "legacy-peek-approval");

    // (Return is left out here: the shell's machine, which this picture does not move to the
    // peek, would take it as the keyboard's way to open a closed notch.)
    EXPECT_FALSE(controller->panel().allowsKey());
    for (Qt::Key key : {Qt::Key_Y, Qt::Key_N})
        QTest::keyClick(&controller->panel(), key);
    EXPECT_TRUE(approvals().record(held->id())->isPending());
    strip->approvalRow()->allowPill()->click();
    EXPECT_EQ(held->waitForReply(), std::optional(tarnwick::HookDecision::allow().reply() + "\n"));

    model.setActivePeek(QueuedPeek{PeekKind::hudVolume, false, std::nullopt});
    model.setQueuedPeeks({});
    ASSERT_TRUE(eventually([&] { return strip->readingRow() != nullptr; }, "the reading row"));
    // The row is made before the strip has settled into it: under load the first walk can
    // come too early to read anything.
    EXPECT_TRUE(eventually([&] { return bool(reads(&root, {"Volume 62%"})); }, "the reading"));
    saveShot(&root, "legacy-peek-hud");

    // The sessions row with the HUD bubble beside it, once the volume peek is over.
    model.setActivePeek(std::nullopt);
    HUDPeekCenter::shared().post({HUDKind::volume, 0.62, QStringLiteral("62%")});
    ASSERT_TRUE(eventually(
        [&] {
            return strip->content() == PeekStripView::Content::sessions &&
                   accessibleNames(&root).contains("Volume 62%");
        },
        "the sessions row with the HUD bubble"));
    EXPECT_TRUE(reads(&root, {"claude-code: ttys062, RUNNING · WORKING IN ITS TERMINAL"}));
    saveShot(&root, "legacy-peek-sessions");
    SystemReadings::install(nullptr);
}
