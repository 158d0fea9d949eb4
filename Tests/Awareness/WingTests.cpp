// The closed notch's wing pieces: the wing choice and its words, the wing chain and its
// surfaces, the HUD kinds and their peeks, the tail and the bridge chip.

#include "AwarenessShots.h"

#include "Overbrow/Awareness/BridgeStatusChip.h"
#include "Overbrow/Awareness/ClosedWings.h"
#include "Overbrow/Awareness/WingHUD.h"
#include "Overbrow/Awareness/WingSurfaces.h"
#include "Overbrow/Awareness/WingTailView.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Shell/NotchStateMachine.h"
#include "Overbrow/Stores/AppStore.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

using State = BridgeStatusReading::State;

// The last field is the reason text, which stays empty while the bridge works.
NotchBridgeState bridged(int sessions) {
    return {NotchBridgeState::Case::bridged, sessions, {}};
}

TEST(BridgeStatus, ReadingAndChipFollowTheStoresBridgeState) {
    struct Case {
        NotchBridgeState bridge;
        State state;
        QString detail, symbol, text, label;
        QColor tint;
    };
    // A bridge with no sessions still counts as up; idle means that nothing has been bridged at
    // all. Idle and up share symbol and text, so the tint, label and tooltip tell them apart. The
    // detail uses the singular for 1 and the plural for 0 and 3, and an unavailable bridge passes
    // its reason through unchanged.
    const Case cases[] = {
        {{},
         State::idle,
         "Nothing bridged yet this app-run",
         "arrow.left.arrow.right",
         "bridge",
         "Desktop bridge idle — nothing bridged yet",
         Look::textTertiary()},
        {bridged(1), State::up, "1 session has an open desktop investigation",
         "arrow.left.arrow.right", "bridge", "Desktop bridge up", Look::doneFill()},
        {bridged(0), State::up, "0 sessions have open desktop investigations",
         "arrow.left.arrow.right", "bridge", "Desktop bridge up", Look::doneFill()},
        {bridged(3), State::up, "3 sessions have open desktop investigations",
         "arrow.left.arrow.right", "bridge", "Desktop bridge up", Look::doneFill()},
        {{NotchBridgeState::Case::unavailable, 0, "socket gone"},
         State::down,
         "socket gone",
         "pause.circle",
         "bridge off",
         "Desktop bridge down",
         Look::stopFill()},
    };
    for (const Case &c : cases) {
        const BridgeStatusReading reading = BridgeStatusReading::from(c.bridge);
        SCOPED_TRACE(c.detail.toStdString());
        EXPECT_EQ(reading.state, c.state);
        EXPECT_EQ(reading.detail, c.detail);
        BridgeStatusChip chip(reading);
        EXPECT_EQ(BridgeStatusChip::symbol(reading), c.symbol);
        EXPECT_EQ(BridgeStatusChip::text(reading), c.text);
        EXPECT_EQ(BridgeStatusChip::tint(reading), c.tint);
        EXPECT_EQ(chip.accessibleName(), c.label);
        EXPECT_EQ(chip.toolTip(), c.detail);
    }
    // Without a detail the tooltip falls back to a general name instead of staying empty.
    EXPECT_EQ(BridgeStatusChip(BridgeStatusReading{State::up, std::nullopt}).toolTip(),
              "Desktop bridge");
    EXPECT_EQ(BridgeStatusReading::stateNamed("down"), State::down);
    // State names are matched with their exact case.
    EXPECT_EQ(BridgeStatusReading::stateNamed("Down"), std::nullopt);
}

TEST(BridgeStatus, ChipShot) {
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    // The layout gives each chip to the row as its parent, so they are destroyed with the row and
    // need no delete.
    layout->addWidget(new BridgeStatusChip(BridgeStatusReading::from({})));
    layout->addWidget(new BridgeStatusChip(BridgeStatusReading::from(bridged(2))));
    layout->addWidget(new BridgeStatusChip(
        BridgeStatusReading::from({NotchBridgeState::Case::unavailable, 0, "gone"})));
    awarenesstest::saveShot(&row, "legacy-bridge-chip");
    EXPECT_GT(row.sizeHint().width(), 0);
}

using Input = ClosedWingChooser::Input;

// Leaves the other inputs unset, so the battery is the only candidate for the wing.
Input withBattery(qint64 percent, bool charging) {
    Input input;
    input.battery = BatteryReading{percent, charging};
    return input;
}

TEST(ClosedWing, ChoiceCaptionLabelAndSymbol) {
    struct Case {
        const char *name;
        Input input;
        ClosedWingID id;
        QString caption, label, symbol;
    };
    // Pending approvals alone choose the live activity, but the caption says LIVE and not 3,
    // because its number counts running sessions.
    Input approvals;
    approvals.pendingApprovals = 3;
    // Running sessions win over a playing track. The caption is cut to 99, while the label keeps
    // the true 150.
    Input busy;
    busy.runningOrWaiting = 150;
    busy.nowPlaying = NowPlayingReading{"x", "y"};
    // A title of blanks counts as missing, so the initial comes from the second text and "abba"
    // gives A. The label then names no track.
    Input blankTitle;
    blankTitle.nowPlaying = NowPlayingReading{"   ", "abba"};
    // With neither text to draw on, a note sign stands in for the initial.
    Input silent;
    silent.nowPlaying = NowPlayingReading{"", ""};
    // White space is trimmed before the first letter is taken and before the title enters the
    // label.
    Input hello;
    hello.nowPlaying = NowPlayingReading{"  hello  ", "someone"};
    Input windows;
    windows.stashedCount = 2;
    // The shelf comes before stashed windows, so the 4 windows are not shown. Its caption stops at
    // 99 as well.
    Input shelf;
    shelf.caughtCount = 250;
    shelf.stashedCount = 4;
    Input pods;
    pods.bluetoothPercent = 40;
    // Percentages are held between 0 and 100 for the pods as for the battery: -5 is shown as 0,
    // and 105 in the table below as 100.
    Input lowPods;
    lowPods.bluetoothPercent = -5;
    const Case cases[] = {
        {"approvals alone", approvals, ClosedWingID::liveActivity, "LIVE", "Live activity",
         "waveform"},
        {"many running", busy, ClosedWingID::liveActivity, "99", "Live activity, 150 running",
         "waveform"},
        {"blank title", blankTitle, ClosedWingID::nowPlaying, "A", "Now playing", "music.note"},
        {"no texts", silent, ClosedWingID::nowPlaying, "♪", "Now playing", "music.note"},
        {"trimmed title", hello, ClosedWingID::nowPlaying, "H", "Now playing hello", "music.note"},
        {"windows", windows, ClosedWingID::windows, "2", "Windows, 2 stashed", "macwindow"},
        {"shelf first", shelf, ClosedWingID::shelf, "99", "Shelf, 250 caught", "tray"},
        {"over full, charging", withBattery(105, true), ClosedWingID::battery, "100",
         "Battery 100 percent, charging", "battery.100.bolt"},
        {"below empty", withBattery(-3, false), ClosedWingID::battery, "0", "Battery 0 percent",
         "battery.0"},
        {"pods", pods, ClosedWingID::battery, "Pods 40", "Pods 40 percent", "battery.50"},
        {"pods below empty", lowPods, ClosedWingID::battery, "Pods 0", "Pods 0 percent",
         "battery.0"},
        {"nothing", Input{}, ClosedWingID::none, "", "", "circle"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The chosen id is fed back with the same input into caption, label and symbol, so the
        // four answers describe one state.
        const ClosedWingID id = ClosedWingChooser::choose(c.input);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(ClosedWingChooser::caption(id, c.input), c.caption);
        EXPECT_EQ(ClosedWingChooser::accessibilityLabel(id, c.input), c.label);
        EXPECT_EQ(ClosedWingChooser::symbol(id, c.input.battery, c.input.bluetoothPercent),
                  c.symbol);
    }
    // No reading at all gives an empty caption. That differs from a reading with empty texts,
    // which gives the note sign.
    EXPECT_EQ(ClosedWingChooser::caption(ClosedWingID::nowPlaying, Input{}), "");
    // A single character may upper-case into several.
    EXPECT_EQ(ClosedWingChooser::trackInitial({"ßtraße", ""}), "SS");
}

TEST(ClosedWing, BatteryBuckets) {
    // Each bucket includes its upper limit: 10, 35, 60 and 85 still belong to the lower symbol,
    // and one more moves to the next. Values below zero share the lowest bucket.
    const std::pair<qint64, const char *> cases[] = {
        {10, "battery.0"},   {11, "battery.25"},   {35, "battery.25"}, {36, "battery.50"},
        {60, "battery.50"},  {61, "battery.75"},   {85, "battery.75"}, {86, "battery.100"},
        {99, "battery.100"}, {100, "battery.100"}, {-1, "battery.0"},
    };
    for (const auto &[percent, symbol] : cases)
        EXPECT_EQ(ClosedWingChooser::batterySymbol(percent, false), symbol) << percent;
    // Charging keeps the bucket and adds a suffix to its name.
    EXPECT_EQ(ClosedWingChooser::batterySymbol(50, true), "battery.50.bolt");
}

TEST(ClosedWing, RunningOrWaitingCountsEveryStateButFinished) {
    // One session works and one waits for approval, which makes 2. The two finished ones are left
    // out.
    std::vector<RegistrySession> sessions(4);
    sessions[0].state = RegistrySession::State::working;
    sessions[1].state = RegistrySession::State::waitingApproval;
    sessions[2].state = RegistrySession::State::finished;
    sessions[3].state = RegistrySession::State::finished;
    EXPECT_EQ(ClosedWingChooser::runningOrWaitingCount(sessions), 2);
    ClosedWingView none(ClosedWingID::none, "", "", std::nullopt, std::nullopt);
    // Even an empty wing keeps its width of 46, so a wing without content still takes up its
    // space.
    EXPECT_EQ(none.sizeHint().width(), 46);
}

// A clipboard source the test sets.
class FixedClipboard : public ClipboardStatusProviding {
public:
    // The test changes this after the surface has been built, which works because the surface asks
    // for the status on each choice instead of keeping a copy.
    std::optional<ClipboardStatus> status;
    std::optional<ClipboardStatus> currentStatus() override { return status; }
};

TEST(WingChain, ChoosesByPriorityThenListOrder) {
    auto clipboard = std::make_shared<FixedClipboard>();
    // A kind is present but the change count is 0, which means that nothing has been copied since
    // launch. The clipboard then offers no view and the bridge is chosen.
    clipboard->status = ClipboardStatus{0, {"public.utf8-plain-text"}};
    ClipboardWingSurface clip(clipboard);
    BridgeStatusSurface bridge([] { return BridgeStatusReading::from({}); });
    auto chosen = WingChain::choose({&bridge, &clip});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->surface, &bridge);
    EXPECT_EQ(chosen->view.caption, "BRIDGE");
    // One change is enough to make the clipboard a candidate. It wins although it is listed
    // second, so priority counts before list order.
    clipboard->status->changeCount = 1;
    chosen = WingChain::choose({&bridge, &clip});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->surface, &clip);

    // Two surfaces of the same kind have equal priority, so the one listed first wins; here that
    // is the one named second.
    ShelfWingSurface first([] { return std::optional<qint64>(1); });
    ShelfWingSurface second([] { return std::optional<qint64>(2); });
    EXPECT_EQ(WingChain::choose({&second, &first})->surface, &second);

    // Three ways to have nothing to show: a deferred surface, a missing source function and a
    // source that returns no reading. The chain must skip each without calling the missing
    // function.
    DeferredWingSurface lock(WingSurfaceKind::lock, "no source");
    BridgeStatusSurface silent(nullptr);
    BridgeStatusSurface empty([] { return std::optional<BridgeStatusReading>(); });
    EXPECT_FALSE(WingChain::choose({}));
    EXPECT_FALSE(WingChain::choose({&lock, &silent, &empty}));

    EXPECT_EQ(WingChain::table().size(), 10);
    EXPECT_EQ(WingChain::priority(WingSurfaceKind::lock), 9);
    // A kind that works has no deferral reason; the calendar, which is deferred, names one.
    EXPECT_EQ(WingChain::deferralReason(WingSurfaceKind::shelf), std::nullopt);
    EXPECT_TRUE(WingChain::deferralReason(WingSurfaceKind::calendar)->startsWith("EventKit"));
    EXPECT_EQ(WingSurfaceKinds::fromRawValue("Bridge"), std::nullopt);
}

TEST(WingChain, SurfaceViews) {
    // A direct call with 0 still builds a view with the caption "0". Deciding whether an empty
    // shelf should appear is left to the code around it.
    EXPECT_EQ(ShelfWingSurface::view(0),
              (WingSurfaceView{WingSurfaceKind::shelf, "tray", "0", "Shelf, 0 caught"}));
    EXPECT_EQ(WindowsWingSurface::view(100).caption, "99");
    // With nothing running the caption is a word and the label drops its number. The first
    // argument is the running count.
    EXPECT_EQ(LiveActivityWingSurface::view(0, 0).caption, "LIVE");
    EXPECT_EQ(LiveActivityWingSurface::view(0, 0).accessibilityLabel, "Live activity");
    EXPECT_EQ(LiveActivityWingSurface::view(12, 0).accessibilityLabel, "Live activity, 12 running");
    // The reading of 130 is cut to 100 in both the caption and the spoken label.
    EXPECT_EQ(BatteryWingSurface::view(BatteryReading{130, true})->caption, "100");
    EXPECT_EQ(BatteryWingSurface::view(BatteryReading{130, true})->accessibilityLabel,
              "Battery 100 percent, charging");
    EXPECT_EQ(NowPlayingWingSurface::view(NowPlayingReading{"song", "band"})->caption, "S");
    EXPECT_EQ(BridgeStatusSurface::view(
                  BridgeStatusReading::from({NotchBridgeState::Case::bridged, 0, {}})),
              (WingSurfaceView{WingSurfaceKind::bridge, "arrow.left.arrow.right", "BRIDGE",
                               "Desktop bridge up"}));
    EXPECT_EQ(
        BridgeStatusSurface::view({State::down, "gone"}),
        (WingSurfaceView{WingSurfaceKind::bridge, "pause.circle", "OFF", "Desktop bridge down"}));
}

TEST(WingChain, ClipboardKindsAndWords) {
    struct Case {
        QStringList kinds;
        ClipboardKindLabel label;
        const char *symbol, *caption;
    };
    // A more specific kind wins over the order in the list: a file beats the text listed before
    // it, and a URL beats an image. An empty list is unknown and an unrecognised name is other,
    // though both show CLIP. The older name NSStringPboardType still counts as text.
    const Case cases[] = {
        {{"public.utf8-plain-text", "public.file-url"},
         ClipboardKindLabel::file,
         "doc.on.doc.fill",
         "FILE"},
        {{"public.png", "public.url"}, ClipboardKindLabel::url, "link", "URL"},
        {{"public.tiff"}, ClipboardKindLabel::image, "photo.on.rectangle", "IMAGE"},
        {{}, ClipboardKindLabel::unknown, "doc.on.doc", "CLIP"},
        {{"com.example.private"}, ClipboardKindLabel::other, "doc.on.doc", "CLIP"},
        {{"NSStringPboardType"}, ClipboardKindLabel::text, "doc.on.doc", "TEXT"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClipboardWingSurface::kindLabel(c.kinds), c.label);
        // The change count of 3 only has to differ from 0, since without a change there would be
        // no view to check.
        const auto view = ClipboardWingSurface::view({3, c.kinds});
        ASSERT_TRUE(view);
        EXPECT_EQ(view->symbol, c.symbol);
        EXPECT_EQ(view->caption, c.caption);
    }
    EXPECT_EQ(ClipboardWingSurface::view({42, {"public.utf8-plain-text"}})->accessibilityLabel,
              "Clipboard — latest copy is text; 42 pasteboard changes since launch; contents "
              "are not read");
    // No change since launch gives no view, whatever kinds are listed.
    EXPECT_EQ(ClipboardWingSurface::view({0, {"public.png"}}), std::nullopt);
}

TEST(WingHUD, RoutingAndContent) {
    using K = WingHUDKind;
    // The low limit includes 20, and 21 shows nothing. Charging is tested first, so 5 percent on
    // the charger is reported as charging and not as low.
    EXPECT_EQ(WingHUDRouter::hud(BatteryReading{20, false}), K::lowBattery);
    EXPECT_EQ(WingHUDRouter::hud(BatteryReading{21, false}), std::nullopt);
    EXPECT_EQ(WingHUDRouter::hud(BatteryReading{5, true}), K::charging);
    EXPECT_EQ(WingHUDRouter::hud(std::nullopt), std::nullopt);
    // A volume of zero is still a volume to show; it does not count as a missing reading.
    EXPECT_EQ(WingHUDRouter::hudForVolume(0.0), K::volume);

    using R = WingHUDContent::Reading;
    EXPECT_EQ(WingHUDContent::reading(0.5), (R{"speaker.wave.2.fill", "50%", "Volume 50%", 0.5}));
    EXPECT_EQ(WingHUDContent::reading(0.0), (R{"speaker.slash.fill", "0%", "Volume 0%", 0.0}));
    // Levels above 1 are cut to 1. NaN is treated as 0, which keeps it out of the percentage and
    // the bar.
    EXPECT_EQ(WingHUDContent::reading(1.7)->level, 1.0);
    EXPECT_EQ(WingHUDContent::reading(std::nan("")),
              (R{"speaker.slash.fill", "0%", "Volume 0%", 0.0}));
    // No reading gives no content, unlike a level of 0, which gives a muted one.
    EXPECT_EQ(WingHUDContent::reading(std::optional<double>()), std::nullopt);
    EXPECT_EQ(WingHUDContent::reading(BatteryReading{15, false}, K::lowBattery),
              (R{"battery.0", "LOW 15%", "Low battery, 15 percent", 0.15}));
    // The kind has to agree with the charging flag. A low-battery HUD for a charging battery, or
    // the reverse, gives no content instead of a misleading text.
    EXPECT_EQ(WingHUDContent::reading(BatteryReading{15, false}, K::charging), std::nullopt);
    EXPECT_EQ(WingHUDContent::reading(BatteryReading{15, true}, K::lowBattery), std::nullopt);
    EXPECT_EQ(WingHUDContent::reading(BatteryReading{120, true}, K::charging),
              (R{"battery.100.bolt", "CHARGING 100%", "Battery charging, 100 percent", 1.0}));
    // The battery overload serves the two battery kinds and refuses the others, so a wrong pairing
    // yields nothing.
    EXPECT_EQ(WingHUDContent::reading(BatteryReading{50, true}, K::volume), std::nullopt);
    EXPECT_EQ(WingHUDContent::reading(BatteryReading{50, true}, K::brightness), std::nullopt);

    for (K kind : WingHUDKinds::all()) {
        SCOPED_TRACE(WingHUDKinds::rawValue(kind).toStdString());
        EXPECT_EQ(WingHUDKinds::limiterKey(kind), "hud." + WingHUDKinds::rawValue(kind));
        // Ties two lists together: a kind is implemented exactly when it has no deferral reason,
        // so a change to one without the other fails here.
        EXPECT_EQ(WingHUDKinds::implemented(kind), !WingHUDKinds::deferralReason(kind));
        // A kind may have no peek. Where it has one, the way back from the peek must give the same
        // kind again.
        if (const auto peek = WingHUDKinds::peekKind(kind)) {
            EXPECT_EQ(wingHUDKind(*peek), kind);
        }
    }
    EXPECT_EQ(WingHUDKinds::hudDeferrals().size(), 3);
    // Peeks that do not belong to a HUD map to nothing, so they are not mistaken for one.
    EXPECT_EQ(wingHUDKind(PeekKind::approval), std::nullopt);
    EXPECT_EQ(wingHUDKind(PeekKind::event), std::nullopt);
}

// Each block below takes a new machine, because the limiter's memory would otherwise carry over
// from one case to the next.
NotchStateMachine machine() {
    return NotchStateMachine(NotchTiming::recovered(), false);
}

TEST(WingHUD, RequestHUDPeekGoesThroughTheLimiter) {
    {
        NotchStateMachine m = machine();
        for (WingHUDKind kind :
             {WingHUDKind::brightness, WingHUDKind::deviceConnected, WingHUDKind::lock}) {
            // The whole machine is copied and compared, so a refused kind may leave no trace in
            // the queue, the limiter or the active peek.
            const NotchStateMachine before = m;
            EXPECT_FALSE(m.requestHUDPeek(kind, 10));
            EXPECT_EQ(m, before);
        }
    }
    {
        NotchStateMachine m = machine();
        // Asked for at 100, the peek is gone by 103. At 130, 30 later, the cooldown still refuses
        // it, and at 160, 60 later, it is allowed again.
        EXPECT_TRUE(m.requestHUDPeek(WingHUDKind::volume, 100));
        ASSERT_TRUE(m.activePeek());
        EXPECT_EQ(m.activePeek()->kind, PeekKind::hudVolume);
        EXPECT_FALSE(m.activePeek()->needsDecision);
        m.tick(103);
        EXPECT_FALSE(m.activePeek());
        EXPECT_FALSE(m.requestHUDPeek(WingHUDKind::volume, 130)) << "inside the cooldown";
        // A request refused by the cooldown is dropped, not queued, so it does not surface later
        // with an old value.
        EXPECT_TRUE(m.peekQueue().isEmpty());
        EXPECT_TRUE(m.requestHUDPeek(WingHUDKind::volume, 160));
    }
    {
        NotchStateMachine m = machine();
        EXPECT_TRUE(m.requestHUDPeek(WingHUDKind::charging, 10));
        // Kept to show that the repeated request at 11 does not renew the entry from 10, since
        // that would lengthen the cooldown with each repeat.
        const PeekLimiterState limiter = m.limiterState();
        EXPECT_FALSE(m.requestHUDPeek(WingHUDKind::charging, 11));
        EXPECT_EQ(m.limiterState(), limiter) << "a peek already on screen is not recorded";
    }
    {
        NotchStateMachine m = machine();
        m.click(5); // open
        // The rest of this block needs an open notch; in a closed one the peek would show at once.
        ASSERT_EQ(m.size(), NotchSize::open);
        // False means "not shown now" and not "dropped": the peek waits in the queue, and the
        // limiter has already recorded it under its key. A caller must not ask again on the
        // strength of this answer.
        EXPECT_FALSE(m.requestHUDPeek(WingHUDKind::lowBattery, 6));
        EXPECT_EQ(m.peekQueue().size(), 1);
        EXPECT_EQ(m.limiterState().lastByKey.count("hud.lowBattery"), 1u);
    }
}

TEST(WingTail, ShowsTheChipOnlyForTheBridgeWithAReading) {
    const BridgeStatusReading up =
        BridgeStatusReading::from({NotchBridgeState::Case::bridged, 1, {}});
    // The chip needs two things together, a view of the bridge kind and a reading. The next two
    // tails each lack one of them.
    WingTailView bridgeTail(BridgeStatusSurface::view(up), up);
    EXPECT_TRUE(bridgeTail.showsChip());
    EXPECT_EQ(bridgeTail.chip()->accessibleName(), "Desktop bridge up");
    WingTailView bare(BridgeStatusSurface::view(up), std::nullopt);
    EXPECT_FALSE(bare.showsChip());
    // Without the chip, the tail takes its accessible name from the view, so a screen reader hears
    // the same words.
    EXPECT_EQ(bare.accessibleName(), "Desktop bridge up");
    // The view is dereferenced directly, which the change count of 2 makes possible; at 0 there
    // would be none.
    const WingSurfaceView clip = *ClipboardWingSurface::view({2, {"public.png"}});
    // The bridge reading is passed along but the view is the clipboard's, so it has to be ignored
    // and the tail keeps the plain wing width.
    WingTailView clipTail(clip, up);
    EXPECT_FALSE(clipTail.showsChip());
    EXPECT_EQ(clipTail.sizeHint().width(), 46);
}

} // namespace
