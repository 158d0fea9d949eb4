// The legacy closed strip over a notch store of its own: its orb, its wing or tail, and the
// label it reads as; pictures of each wing and of both tails.

#include "AwarenessShots.h"
#include "Shell/LegacyPanelRig.h"

#include "Overbrow/Awareness/BridgeStatusChip.h"
#include "Overbrow/Awareness/FocusQuiet.h"
#include "Overbrow/Awareness/HUDPeek.h"
#include "Overbrow/Awareness/NowPlayingLocal.h"
#include "Overbrow/Awareness/OrbView.h"
#include "Overbrow/Awareness/WingTailView.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Platform/PasteboardReader.h"
#include "Overbrow/Platform/SystemReadings.h"
#include "Overbrow/Shell/Legacy/ClosedStripView.h"
#include "Overbrow/Shell/Legacy/EarControlsRow.h"
#include "Overbrow/Shell/TarnwickNotchStages.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// Readings the tests can change at will. The strip shares this object through a pointer, so a
// field set after construction is seen at its next reading. Brightness stays absent, which leaves
// volume as the one level a test can supply.
class FakeReadings : public SystemReadings {
public:
    QList<QVariantMap> sources;
    std::optional<double> volume;
    QList<QVariantMap> powerSources() override { return sources; }
    std::optional<double> outputVolume() override { return volume; }
    std::optional<double> displayBrightness() override { return std::nullopt; }
};

// A strip over a private store and approval centre, with readings the test sets.
struct StripRig {
    // Declared first because approvals and strip are built from it. Members are destroyed in
    // reverse order, so the panel outlives both.
    legacytest::PanelRig panel;
    std::shared_ptr<FakeReadings> readings = std::make_shared<FakeReadings>();
    ApprovalCenter approvals{panel.store.hookFeed(), (panel.dir / "ledger").string()};
    std::unique_ptr<ClosedStripView> strip;

    // The fake is installed before the strip is built, so a reading taken during construction
    // already comes from it.
    StripRig() {
        SystemReadings::install(readings);
        strip =
            std::make_unique<ClosedStripView>(panel.model, panel.caught, panel.store, approvals);
    }
    // The strip goes first, while the readings and centres it draws on are still in place. The
    // readings and both centres are shared by the whole process, so a song or volume peek left
    // here would show up in the next test's strip.
    ~StripRig() {
        strip.reset();
        SystemReadings::install(nullptr);
        NowPlayingCenter::shared().clear();
        HUDPeekCenter::shared().clear();
    }
    // The strip shows either a tail or a wing, and each keeps its label in a different place, so
    // the right one has to be picked before reading it.
    QString wingLabel() const {
        return strip->showsTail() ? strip->tail()->view().accessibilityLabel
                                  : strip->wing()->accessibleName();
    }
};

TEST(ClosedStrip, WithNothingGoingOnTheTailIsTheClipboardOrTheBridge) {
    StripRig rig;
    // The change count belongs to the process and not to the rig, so an earlier test may already
    // have raised it. The bridge chip is therefore expected only while the count is still below 1.
    const qint64 changes = PasteboardReader::shared().changeCount();
    rig.strip->refresh();
    ASSERT_TRUE(rig.strip->showsTail());
    if (changes < 1) {
        EXPECT_TRUE(rig.strip->tail()->showsChip());
        EXPECT_EQ(rig.strip->tail()->chip()->toolTip(), "Nothing bridged yet this app-run");
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("copied"));
    ASSERT_GE(PasteboardReader::shared().changeCount(), 1);
    rig.strip->refresh();
    ASSERT_TRUE(rig.strip->showsTail());
    EXPECT_FALSE(rig.strip->tail()->showsChip());
    EXPECT_EQ(rig.strip->tail()->view().caption, "TEXT");
    EXPECT_EQ(rig.strip->accessibleName(),
              "Tarnwick notch — connect your agents. Activate to open.");
}

TEST(ClosedStrip, WingFollowsTheSessionsApprovalsAndReadings) {
    StripRig rig;
    // A held request while no session row is running or waiting yet: the live wing.
    const RegistrySessionKey waiting{"claude-code", 11, std::string("ttys011")};
    // The two sessions are counted differently: the strip's name gives 2 sessions with 1 waiting,
    // while the wing's label counts both as running. The held request alone is enough to put the
    // orb on alert.
    const RegistrySessionKey working{"codex", 12, std::string("ttys012")};
    rig.panel.held(waiting);
    rig.panel.event(working, "UserPromptSubmit");
    rig.strip->refresh();
    EXPECT_EQ(rig.strip->wing()->id(), ClosedWingID::liveActivity);
    EXPECT_EQ(rig.strip->orb()->mood(), OrbMood::alert);
    EXPECT_EQ(rig.strip->orb()->pose(), CreaturePose::alert);
    EXPECT_EQ(rig.strip->accessibleName(),
              "Tarnwick notch — 2 sessions, 1 waiting on you. Activate to open.");
    EXPECT_EQ(rig.wingLabel(), "Live activity, 2 running");

    // A second rig while the first is still alive: its constructor replaces the installed readings
    // with its own. Its store is separate, so the two sessions above don't reach this strip, and
    // 42 of 100 reads as 42 percent.
    StripRig quiet;
    quiet.readings->sources = {{{"Current Capacity", 42}, {"Max Capacity", 100}}};
    quiet.strip->refresh();
    EXPECT_EQ(quiet.strip->wing()->id(), ClosedWingID::battery);
    EXPECT_EQ(quiet.wingLabel(), "Battery 42 percent");
    EXPECT_EQ(quiet.strip->orb()->mood(), OrbMood::idle);
    // No refresh follows the publish, so the strip has to react to the centre's change by itself.
    // The battery source is still set, which shows that music takes the wing ahead of it.
    NowPlayingCenter::shared().publish({"Blue in Green", "Miles Davis"});
    EXPECT_EQ(quiet.strip->wing()->id(), ClosedWingID::nowPlaying) << "redrawn on the change";
    EXPECT_EQ(quiet.strip->wing()->caption(), "B");
}

TEST(ClosedStrip, OnlyFinishedSessionsLeaveTheOrbIdle) {
    StripRig rig;
    const RegistrySessionKey key{"codex", 21, std::string("ttys021")};
    // A stopped session still counts in the strip's name, as 1 session with 0 waiting, but it
    // neither claims the live wing nor stirs the orb.
    rig.panel.event(key, "Stop");
    rig.strip->refresh();
    EXPECT_NE(rig.strip->wing()->id(), ClosedWingID::liveActivity);
    EXPECT_EQ(rig.strip->orb()->mood(), OrbMood::idle);
    EXPECT_EQ(rig.strip->accessibleName(),
              "Tarnwick notch — 1 sessions, 0 waiting on you. Activate to open.");
}

TEST(ClosedStrip, GapActionsAndTimer) {
    StripRig rig;
    EXPECT_EQ(rig.strip->gapSize().height(), 32);
    int opened = 0;
    rig.panel.store.registerNotchOpenHandler([&] { ++opened; });
    // Set before the strip is shown, and no refresh is called here: showing the strip is what
    // starts its timer and brings up the peek. A volume of 0.4 becomes the text 40%.
    rig.readings->volume = 0.4;
    rig.strip->resize(rig.strip->sizeHint().expandedTo(QSize(300, 32)));
    rig.strip->show();
    EXPECT_TRUE(rig.strip->isTicking());
    EXPECT_EQ(HUDPeekCenter::shared().active(), (HUDReading{HUDKind::volume, 0.4, "40%"}));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(rig.strip.get());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    // The orb and wing are not exposed as children, so a screen reader meets the strip as a single
    // button.
    EXPECT_EQ(iface->childCount(), 0);
    EXPECT_EQ(iface->text(QAccessible::Help), "Open the notch");
    // The strip's own action name and Qt's standard press action must both reach the open handler,
    // hence a count of 2.
    iface->actionInterface()->doAction("Open notch");
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, 2);
    rig.strip->hide();
    EXPECT_FALSE(rig.strip->isTicking());
}

TEST(ClosedStrip, ShotsOfEachWingAndTail) {
    struct Shot {
        const char *name;
        // Runs on a fresh rig before its refresh, so it only has to set up state and need not
        // redraw the strip.
        std::function<void(StripRig &)> arrange;
    };
    const Shot shots[] = {
        {"legacy-closed-live",
         [](StripRig &r) {
             r.panel.event({"codex", 3, std::string("t3")}, "UserPromptSubmit");
         }},
        {"legacy-closed-music",
         [](StripRig &) {
             NowPlayingCenter::shared().publish({"Song", "Band"});
         }},
        {"legacy-closed-shelf",
         [](StripRig &r) {
             CaughtItem item;
             item.id = QUuid::createUuid();
             item.name = QStringLiteral("a note");
             item.kind = CaughtItem::Kind::text;
             r.panel.caught.catchItems({item, item});
         }},
        {"legacy-closed-battery",
         [](StripRig &r) {
             r.readings->sources = {
                 {{"Current Capacity", 80}, {"Max Capacity", 100}, {"Is Charging", true}}};
         }},
        {"legacy-closed-tail-clipboard",
         [](StripRig &) { QGuiApplication::clipboard()->setText(QStringLiteral("x")); }},
    };
    for (const Shot &shot : shots) {
        // A new rig for each picture: its destructor clears the shared song and peek, so the music
        // shot can't spill into the ones after it. The clipboard is not restored by the rig, and
        // its shot comes last.
        StripRig rig;
        shot.arrange(rig);
        rig.strip->refresh();
        rig.strip->resize(220, 32);
        awarenesstest::saveShot(rig.strip.get(), shot.name);
    }
    // The bridge tail, as the strip shows it when the clipboard has not changed.
    QWidget strip;
    // The bridge tail is built by hand because the clipboard was changed just above, and that
    // count can't be taken back. The parent is declared before the tail, so the tail is destroyed
    // first and the parent never tries to delete a child that lives on the stack.
    strip.resize(220, 32);
    WingTailView tail(BridgeStatusSurface::view(BridgeStatusReading::from({})),
                      BridgeStatusReading::from({}), &strip);
    tail.setGeometry(138, 0, tail.sizeHint().width(), 32);
    awarenesstest::saveShot(&strip, "legacy-closed-tail-bridge");
}

TEST(EarControlsRow, ButtonsInOrderWithTheirHelp) {
    EarControlsRow row;
    QStringList names;
    for (EarControl control : EarControls::allCases)
        names << row.button(control)->accessibleName();
    EXPECT_EQ(names, QStringList({"Clipboard", "Calendar", "Focus", "Stash window"}));
    EXPECT_EQ(row.button(EarControl::stash)->toolTip(), "Stash the front window");
    // The row already exists when the state is noted, so its tooltip has to follow the shared
    // centre. The second note also leaves that centre at unknown for whatever runs next.
    FocusQuietCenter::shared().note(FocusQuiet::State::focused);
    EXPECT_EQ(row.button(EarControl::focus)->toolTip(), "Focus quiet hours — focused");
    FocusQuietCenter::shared().note(FocusQuiet::State::unknown);
    EXPECT_EQ(row.button(EarControl::focus)->toolTip(), "Focus quiet hours — unknown");
    EXPECT_EQ(row.button(EarControl::clipboard)->size(), QSize(18, 18));
}

} // namespace
