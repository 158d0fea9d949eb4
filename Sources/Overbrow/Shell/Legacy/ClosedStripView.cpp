/*
 * Keeps an orb to the left of the notch and a status wing or tail to its right in step with the
 * agent sessions and the system's state. Signals from the stores and centres lead to refresh(),
 * which picks the orb's mood, chooses wing or tail, renews the spoken label and ends in place(),
 * which sets the positions by hand. A timer that runs while the strip is shown does the same after
 * reading the hook configuration again. That reading is cached in `hooksConnected_`, so refresh()
 * itself never reads the configuration files.
 */
#include "Overbrow/Shell/Legacy/ClosedStripView.h"

#include "Overbrow/Awareness/BluetoothBattery.h"
#include "Overbrow/Awareness/CreaturePose.h"
#include "Overbrow/Awareness/MacReadings.h"
#include "Overbrow/Awareness/NowPlayingLocal.h"
#include "Overbrow/Awareness/OrbView.h"
#include "Overbrow/Awareness/WindowStash.h"
#include "Overbrow/Awareness/WingTailView.h"
#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/NotchGeometry.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Platform/PasteboardReader.h"
#include "Overbrow/Shell/NotchAwareness.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"

#include <cmath>

namespace overbrow {

namespace {

// Kept free at the right end of the strip when the wing or tail is placed.
constexpr qreal kOutlineInset = 10;

// The width reserved on each side of the gap: one slot for the orb, one for the wing.
double slot() {
    return NotchDimensions::recovered().closedWing;
}

CreaturePose poseFor(OrbMood mood) {
    switch (mood) {
    case OrbMood::alert:
        return CreaturePose::alert;
    case OrbMood::active:
        return CreaturePose::active;
    case OrbMood::idle:
        break;
    }
    // Stands after the switch so that idle, and a value outside the enumerators, still gets a
    // pose.
    return CreaturePose::idle;
}

} // namespace

ClosedStripView::ClosedStripView(OverbrowModel &model, CaughtStore &caught, QWidget *parent)
    : ClosedStripView(model, caught, AppStore::shared(), ApprovalCenter::shared(), parent) {}

// The model, shelf, store and approvals are held by reference and have to outlive the view. The
// orb and wing are created before the first refresh(), which uses them without a null check; as
// children of this widget they are deleted with it.
ClosedStripView::ClosedStripView(OverbrowModel &model, CaughtStore &caught, AppStore &store,
                                 ApprovalCenter &approvals, QWidget *parent)
    : QWidget(parent), model_(model), caught_(caught), store_(store), approvals_(approvals),
      windowStash_(WindowStash::shared()), nowPlaying_(NowPlayingCenter::shared()),
      bluetooth_(BluetoothBatteryCenter::shared()) {
    AccessibleElement::mark(this, QAccessible::Button);
    AccessibleElement::setHint(this, QStringLiteral("Open the notch"));
    // The string repeats the name of the invokable method openNotch(); the compiler does not
    // notice if only one of them is renamed.
    AccessibleElement::addAction(this, QStringLiteral("Open notch"), "openNotch");
    orb_ = new OrbView(20, OrbPalette::signature(), OrbMood::idle, std::nullopt, CreaturePose::idle,
                       this);
    // The strip is only as high as the notch: the halo keeps a little room.
    orb_->setHaloRoom(0.3);
    wing_ = new ClosedWingView(ClosedWingID::none, QString(), QString(), std::nullopt, std::nullopt,
                               this);

    // Each connection below names `this` as its context, so Qt drops it when the view is
    // destroyed.
    const auto redraw = [this] { refresh(); };
    HookFeed &feed = store_.hookFeed();
    connect(&feed, &HookFeed::eventsChanged, this, redraw);
    connect(&feed, &HookFeed::pendingApprovalsChanged, this, redraw);
    connect(&store_, &AppStore::bridgeStateChanged, this, redraw);
    connect(&approvals_, &ApprovalCenter::recordsChanged, this, redraw);
    connect(&windowStash_, &WindowStash::windowsChanged, this, redraw);
    connect(&nowPlaying_, &NowPlayingCenter::trackChanged, this, redraw);
    connect(&bluetooth_, &BluetoothBatteryCenter::percentChanged, this, redraw);
    connect(&caught_, &CaughtStore::itemsChanged, this, redraw);
    // The clipboard's formats arrive a little after it changed; the wing shows them then.
    connect(&PasteboardReader::shared(), &PasteboardReader::formatsReady, this, redraw);
    // A new layout changes the gap, not the content: the parent learns of the new size hint and
    // the children move, without choosing the wing again.
    connect(&model_, &OverbrowModel::layoutChanged, this, [this] {
        updateGeometry();
        place();
    });
    // Only the interval is set here; showEvent() starts the timer.
    ticker_.setInterval(2000);
    connect(&ticker_, &QTimer::timeout, this, &ClosedStripView::tick);
    // Comes before refresh(), whose label depends on the result.
    readHookStatus();
    refresh();
}

void ClosedStripView::tick() {
    readHookStatus();
    refresh();
}

void ClosedStripView::readHookStatus() {
    // Reading the agents' configuration files is a trip to the disk: it happens on the tick,
    // not at every redraw that a feed event brings.
    const NotchHookInstaller &hooks = store_.hookInstaller();
    // Entries for one agent are enough. The second configuration is read only when the first has
    // none.
    hooksConnected_ = hooks.readStatus(HookAgentKind::claudeCode).entriesPresent ||
                      hooks.readStatus(HookAgentKind::codex).entriesPresent;
}

ClosedWingChooser::Input ClosedStripView::wingInput() const {
    ClosedWingChooser::Input input;
    input.runningOrWaiting =
        ClosedWingChooser::runningOrWaitingCount(store_.hookFeed().registrySessionsNow());
    input.pendingApprovals = qint64(approvals_.pendingRecords().size());
    input.nowPlaying = nowPlaying_.track();
    input.caughtCount = caught_.items().size();
    input.stashedCount = windowStash_.count();
    input.battery = MacReadings::current();
    input.bluetoothPercent = bluetooth_.percent();
    return input;
}

// Both surfaces live only during this call. The chosen surface's pointer is compared here and not
// passed on in the Tail.
std::optional<ClosedStripView::Tail> ClosedStripView::additiveTail() const {
    ClipboardWingSurface clipboard(std::make_shared<PasteboardStatusProvider>());
    BridgeStatusSurface bridge(
        [this] { return std::optional(BridgeStatusSurface::reading(store_.bridgeState())); });
    const std::optional<WingChain::Choice> choice = WingChain::choose({&clipboard, &bridge});
    if (!choice)
        return std::nullopt;
    // The source is called only if the bridge was chosen and has one. For the clipboard the
    // reading stays empty.
    if (WingSurfaceKinds::rawValue(choice->view.kind) == QLatin1String("bridge") &&
        choice->surface == &bridge && bridge.source)
        return Tail{choice->view, bridge.source()};
    return Tail{choice->view, std::nullopt};
}

QString ClosedStripView::accessibilityLabel() const {
    // Combines the sessions of this moment with the hook status of the last reading, so a changed
    // configuration shows in the label only after the next tick.
    const ClosedStripModel::Mode mode =
        ClosedStripModel::mode(store_.hookFeed().registrySessionsNow(), hooksConnected_);
    switch (mode.kind) {
    case ClosedStripModel::Mode::Kind::live:
        return AppCopy::Notch::closedStripLive(mode.sessions, mode.waiting);
    case ClosedStripModel::Mode::Kind::idle:
        return AppCopy::Notch::closedStripIdle();
    case ClosedStripModel::Mode::Kind::firstRun:
        break;
    }
    return AppCopy::Notch::closedStripFirstRun();
}

void ClosedStripView::refresh() {
    const SessionRegistry::Counts counts =
        SessionRegistry::counts(store_.hookFeed().registrySessionsNow());
    const OrbMood mood = OrbMoods::mood(counts.working, counts.waiting);
    orb_->setMood(mood, poseFor(mood));

    const ClosedWingChooser::Input input = wingInput();
    const ClosedWingID id = ClosedWingChooser::choose(input);
    std::optional<Tail> tail;
    // The tail is only a fallback: while a wing applies, clipboard and bridge are not asked.
    if (id == ClosedWingID::none)
        tail = additiveTail();
    if (tail) {
        // Created when first needed, then hidden and reused, so tail_ may be null until then.
        if (tail_ == nullptr)
            tail_ = new WingTailView(tail->view, tail->bridgeReading, this);
        else
            tail_->set(tail->view, tail->bridgeReading);
        // A child created after its parent is on screen stays hidden until it is shown explicitly.
        tail_->show();
        wing_->hide();
    } else {
        if (tail_ != nullptr)
            tail_->hide();
        // An empty wing is still set and shown, which clears the old caption and leaves place() a
        // widget to position.
        if (id == ClosedWingID::none)
            wing_->set(id, QString(), QString(), std::nullopt, std::nullopt);
        else
            wing_->set(id, ClosedWingChooser::caption(id, input),
                       ClosedWingChooser::accessibilityLabel(id, input), input.battery,
                       input.bluetoothPercent);
        wing_->show();
    }
    setAccessibleName(accessibilityLabel());
    // Last, because the position depends on which widget is shown now and on its new size hint.
    place();
}

bool ClosedStripView::showsTail() const {
    // isHidden() asks about the tail's own state. isVisible() would be false whenever the strip is
    // off screen, and place() would then move the wing instead.
    return tail_ != nullptr && !tail_->isHidden();
}

void ClosedStripView::openNotch() {
    store_.openEntry().requestOpen();
}

QSizeF ClosedStripView::gapSize() const {
    const ScreenRect &notch = model_.layout().notchRect;
    return {notch.width, std::max(notch.height, NotchDimensions::recovered().virtualNotchHeight)};
}

QSize ClosedStripView::sizeHint() const {
    const QSizeF gap = gapSize();
    // Rounds up so that a fractional gap is not cut: a total of 265.5 asks for 266.
    return {int(std::ceil(2 * slot() + gap.width())), int(std::ceil(gap.height()))};
}

// Centres slot, gap and slot in the widget. With a width of 300, slots of 40 and a gap of 200,
// `left` is 10, the orb is centred at 30 and `wingCentre` is 270. `end` is then 280, so a tail 60
// wide starts at min(240, 220) = 220 and ends at 280.
void ClosedStripView::place() {
    const QSizeF gap = gapSize();
    const qreal left = (width() - (2 * slot() + gap.width())) / 2;
    const qreal mid = height() / 2.0;
    const QSize orb = orb_->sizeHint();
    orb_->setGeometry(int(std::round(left + (slot() - orb.width()) / 2)),
                      int(std::round(mid - orb.height() / 2.0)), orb.width(), orb.height());
    const qreal wingCentre = left + slot() + gap.width() + slot() / 2;
    // The casts give both branches one type; the two widget classes do not convert to each other.
    QWidget *shown = showsTail() ? static_cast<QWidget *>(tail_) : static_cast<QWidget *>(wing_);
    // The wing takes the strip's height; a wider tail (the bridge chip) spills out evenly, or
    // towards the notch where the strip ends.
    const int w = std::max(int(slot()), shown->sizeHint().width());
    // The notch outline rounds in at the strip's ends.
    const qreal end = left + 2 * slot() + gap.width() - kOutlineInset;
    const int x = int(std::round(std::min(wingCentre - w / 2.0, end - w)));
    shown->setGeometry(x, 0, w, height());
}

// No layout manager holds the children, so each resize has to place them again.
void ClosedStripView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

// The tick catches up at once on what went unread while the timer stood still, instead of 2
// seconds later.
void ClosedStripView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    MacReadings::postCurrentHUD();
    tick();
    ticker_.start();
}

// Ends the repeated disk reads while the strip is hidden. The signal connections stay, so events
// still refresh it.
void ClosedStripView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    ticker_.stop();
}

} // namespace overbrow
