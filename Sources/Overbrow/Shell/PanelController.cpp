/*
 * Drives the notch panel: pointer, click, key, drag and screen events go into a state machine, and
 * the size it settles on is carried to the model, the window and the input region. A pointer pass
 * hit-tests, tells the machine of a crossing, refreshes the region and then ticks; publish is the
 * one place where a size change reaches the model. All of this reads layout_, which reposition
 * rebuilds from the screens and reconcileDynamicOpenHeight adjusts to the measured heights. Event
 * monitors, screen watches and the tick run only between show and hide.
 */
#include "Overbrow/Shell/PanelController.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Shell/CaughtExtractor.h"
#include "Overbrow/Shell/InteractionClock.h"
#include "Overbrow/Shell/NotchAwareness.h"
#include "Overbrow/Shell/NotchPanel.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/OverbrowModel.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace overbrow {

namespace {

constexpr double kLeastBand = 32;
constexpr double kBottomInset = 10;

std::uint32_t screenNumber(const QScreen &screen) {
    const QString name = screen.name();
    if (name.isEmpty())
        return 0;
    // A stable number for the screen's connector name; never 0, which means "none".
    return std::uint32_t(qHash(name)) | 1u;
}

// Read-only fields do not count as editing. A null widget fails all three casts and gives false,
// so callers may pass a missing focus widget.
bool isEditingText(const QWidget *widget) {
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

} // namespace

// Fills in the clock, cursor, coordinate space and screens. The monitors and the two
// foreign-window functions are not set here; where they are empty, the code using them falls back
// to the system's own.
PanelEnvironment PanelEnvironment::system() {
    PanelEnvironment env;
    env.clock = [] { return InteractionClock::now(); };
    env.cursor = [] { return QCursor::pos(); };
    env.space = [] { return ScreenSpace::current(); };
    env.screens = [] {
        std::vector<NotchScreenSnapshot> snapshots;
        // One space is taken for the whole list, so all frames are converted against the same
        // reference and stay comparable.
        const ScreenSpace space = ScreenSpace::current();
        for (const QScreen *screen : QGuiApplication::screens())
            snapshots.push_back(snapshot(*screen, space));
        return snapshots;
    };
    return env;
}

NotchScreenSnapshot PanelEnvironment::snapshot(const QScreen &screen, const ScreenSpace &space) {
    NotchScreenSnapshot s;
    s.id = screenNumber(screen);
    s.frame = space.fromQt(QRectF(screen.geometry()));
    s.visibleFrame = space.fromQt(QRectF(screen.availableGeometry()));
    return s;
}

// An empty legacy function selects awareness mode. The order of construction matters: the model
// gets its content mode before any view is built on it, and reposition comes last because it needs
// both model and panel.
PanelController::PanelController(TarnwickViewerStore &store, TarnwickAgentService &agents,
                                 WorkUI &ui, std::function<void()> onOpenWindow,
                                 TarnwickNotchOpenServices services, PanelEnvironment environment,
                                 LegacyNotchContent legacy, QObject *parent)
    : QObject(parent), env_(std::move(environment)),
      contentMode_(legacy ? NotchContentMode::legacy : NotchContentMode::awareness),
      machine_(NotchTiming::recovered(), /*opensFromPeekOnHover=*/true),
      interaction_(nullptr, env_.monitors ? *env_.monitors : EventMonitors::system(), this) {
    panel_ = new NotchPanel;
    model_ = new OverbrowModel(this);
    model_->contentMode = contentMode_;
    interaction_.setDelegate(this);

    // These callbacks are stored in other objects, so they hold a guarded pointer: once the
    // controller is destroyed they do nothing, and the drag ones answer false.
    QPointer<PanelController> self(this);
    model_->onEscape = [self] {
        if (self)
            self->escapePressed();
    };
    keyboardOpenHandler = [self] {
        if (self)
            self->openFromSharedEntryPoint();
    };
    panel_->onDragEntered = [self](const QMimeData &d) { return self && self->dragEntered(d); };
    panel_->onDragUpdated = [self](const QMimeData &d) { return self && self->dragUpdated(d); };
    panel_->onDragExited = [self] {
        if (self)
            self->dragExited();
    };
    panel_->onPerformDrag = [self](const QMimeData &d) { return self && self->performDrag(d); };
    panel_->onDragEnded = [self] {
        if (self)
            self->dragEnded();
    };
    panel_->onPointerEntered = [self] {
        if (self)
            self->pointerPass();
    };
    // Only the legacy content catches drops.
    panel_->setAcceptDrops(NotchContentModes::allowsDragCatch(contentMode_));

    if (legacy) {
        root_ = new NotchRootView(*model_, std::nullopt, legacy(*model_, caughtStore_), panel_);
        // The focused session's page has a height of its own.
        connect(model_, &OverbrowModel::focusMeasureChanged, this,
                &PanelController::reconcileDynamicOpenHeight, Qt::QueuedConnection);
        connect(model_, &OverbrowModel::sessionDetailOpenChanged, this,
                &PanelController::reconcileDynamicOpenHeight, Qt::QueuedConnection);
    } else {
        AwarenessNotchStages stages;
        stages.closed = new TarnwickNotchClosed(*model_, store, agents, ui, [self] {
            if (self)
                self->openFromSharedEntryPoint();
        });
        stages.peek = new TarnwickNotchPeek(*model_, store, agents, ui);
        stages.open = new TarnwickNotchOpen(*model_, store, agents, std::move(onOpenWindow), ui,
                                            std::move(services));
        root_ = new NotchRootView(*model_, stages, panel_);
    }
    // With no margins the root view covers the panel exactly, so its coordinates are the panel's;
    // followOutline relies on that when it uses the outline as the window mask.
    auto *fill = new QVBoxLayout(panel_);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(root_);
    // A running animation is one of the reasons updateTick keeps the tick alive, so its start and
    // end have to be weighed there.
    connect(root_, &NotchRootView::animatingChanged, this, [this] { updateTick(); });

    // Measured heights arrive on the next turn of the loop, after the model holds them.
    connect(model_, &OverbrowModel::openMeasureChanged, this,
            &PanelController::reconcileDynamicOpenHeight, Qt::QueuedConnection);
    // If both measures change in one turn of the loop, the first queued call already sees both,
    // and the second finds the layout equal and returns.
    connect(model_, &OverbrowModel::peekMeasureChanged, this,
            &PanelController::reconcileDynamicOpenHeight, Qt::QueuedConnection);

    tick_.setInterval(tickInterval);
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &PanelController::pointerPass);
    // One departure leads to at most one dwellEnded, and starting the timer again restarts the
    // full delay.
    dwell_.setSingleShot(true);
    dwell_.setInterval(dwellDelay);
    connect(&dwell_, &QTimer::timeout, this, &PanelController::dwellEnded);

    reposition();
}

// The panel has no parent and is deleted here, taking the root view with it. The model is a child
// of this object and the caught store a member, so both outlive the views that refer to them. The
// monitors stop first, before the panel they report on is gone.
PanelController::~PanelController() {
    interaction_.stop();
    delete panel_;
}

void PanelController::show() {
    if (isShown_)
        return;
    isShown_ = true;
    observeScreens();
    interaction_.install();
    // Screens are not watched while the panel is hidden, so the layout from construction or an
    // earlier showing may be out of date.
    reposition();
    panel_->show();
    panel_->raise();
    // A widget has no window handle until its native window is created, which has happened by the
    // time show() returns; the compositor can only be asked about after that.
    if (QWindow *window = panel_->windowHandle()) {
        // Without a compositor translucent pixels show black: the window is then cut to the
        // outline itself (the shadows are lost, the notch keeps its shape).
        maskToOutline_ = !PanelWindowSystem::compositorActive(*window) &&
                         QGuiApplication::platformName() != QLatin1String("offscreen");
    }
    if (maskToOutline_) {
        connect(root_, &NotchRootView::outlineChanged, this, &PanelController::followOutline);
        followOutline();
    }
    // A pass made before the window existed may have recorded a region without applying it.
    // Clearing the flag makes the next pass set it even if it compares equal.
    inputRegionSet_ = false;
    pointerPass();
}

void PanelController::hide() {
    if (!isShown_)
        return;
    // Cleared first: from here on updateTick cannot start the tick again, and syncPassThrough no
    // longer touches the window.
    isShown_ = false;
    for (const auto &c : screenConnections_)
        disconnect(c);
    screenConnections_.clear();
    interaction_.stop();
    tick_.stop();
    dwell_.stop();
    dragSessionActive_ = false;
    panel_->hide();
}

// Collects each connection so that hide can drop them together. A change repositions before the
// pointer pass, because the hit test has to use the new layout.
void PanelController::observeScreens() {
    auto onChange = [this] {
        reposition();
        pointerPass();
    };
    auto watch = [this, onChange](QScreen *screen) {
        screenConnections_.push_back(connect(screen, &QScreen::geometryChanged, this, onChange));
        screenConnections_.push_back(
            connect(screen, &QScreen::availableGeometryChanged, this, onChange));
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    auto *app = qGuiApp;
    // A screen plugged in later gets the same watches. When a screen goes away its connections end
    // with it, and disconnecting the handles left in the list does nothing.
    screenConnections_.push_back(
        connect(app, &QGuiApplication::screenAdded, this, [watch, onChange](QScreen *screen) {
            watch(screen);
            onChange();
        }));
    screenConnections_.push_back(connect(app, &QGuiApplication::screenRemoved, this, onChange));
    screenConnections_.push_back(
        connect(app, &QGuiApplication::primaryScreenChanged, this, onChange));
}

// Tests against the frame of the machine's size, not the model's, so the hit area follows a new
// stage as soon as the machine enters it, even before publish.
bool PanelController::hitTest() const {
    const ScreenPoint mouse = env_.space().fromQt(env_.cursor());
    const bool drag = machine_.isDragHovering() || dragSessionActive_;
    return NotchHitRegion::isInside(layout_.frame(machine_.size()), layout_.notchRect.minY(), mouse,
                                    machine_.size(), drag);
}

void PanelController::pointerPass() {
    syncPointer(now());
    syncPassThrough();
    tickAndPublish();
}

// Only crossings reach the machine; a pointer moving within or outside the area returns early.
// Leaving starts the dwell, and coming back before it runs out stops it, so a brief exit is never
// committed.
void PanelController::syncPointer(double at) {
    const bool inside = hitTest();
    if (inside == machine_.isPointerInside())
        return;
    if (!inside) {
        machine_.pointerDeparted(at);
        startDwell();
    } else {
        dwell_.stop();
        // Windows shown since may lie over the panel: it comes to the top before it grows.
        panel_->raise();
        machine_.pointerEntered(at);
    }
}

void PanelController::syncPassThrough() {
    // The panel takes the pointer only inside the hit area: an input region that follows the
    // stage, set only when it changes.
    const bool drag = machine_.isDragHovering() || dragSessionActive_;
    const ScreenRect grown = NotchHitRegion::grownRect(layout_.frame(machine_.size()), drag);
    const ScreenSpace space = env_.space();
    QRectF area = space.toQt(grown);
    // The closed area ends half a point below the notch's lower edge. Qt's y grows downward, so
    // the smaller of the two bottoms is the higher one on screen and wins.
    if (machine_.size() == NotchSize::closed) {
        const double notchBottom = space.toQt(ScreenPoint{0, layout_.notchRect.minY() - 0.5}).y();
        area.setBottom(std::min(area.bottom(), notchBottom));
    }
    // The window expects a region relative to its own top left: an area starting at x 700 in a
    // panel starting at x 600 begins at 100. Whatever sticks out of the panel is cut off.
    const QRect panelRect = space.toQt(layout_.panelFrame).toAlignedRect();
    const QRegion region = QRegion(area.toAlignedRect().translated(-panelRect.topLeft()))
                               .intersected(QRect(QPoint(0, 0), panelRect.size()));
    if (inputRegionSet_ && region == inputRegion_)
        return;
    inputRegion_ = region;
    inputRegionSet_ = true;
    // Without a window the region is only remembered, which is why show clears inputRegionSet_.
    if (isShown_ && panel_->windowHandle())
        PanelWindowSystem::setInputRegion(*panel_->windowHandle(), region);
}

// The tick timer is reconsidered even when the machine reports no change, since a deadline or
// pending step may have come or gone.
void PanelController::tickAndPublish() {
    if (machine_.tick(now()))
        publish();
    updateTick();
}

void PanelController::startDwell() {
    dwell_.start();
}

void PanelController::dwellEnded() {
    machine_.dwellCommitted(now());
    // Refreshed here because tickAndPublish reaches publish, and with it the region, only if the
    // tick reports a change.
    syncPassThrough();
    tickAndPublish();
}

void PanelController::updateTick() {
    // The tick follows the pointer only while it is near or something is under way; an idle
    // panel costs nothing, and the pointer entering its input region wakes it.
    const bool needed =
        isShown_ && (machine_.isPointerInside() || machine_.pending() || machine_.nextDeadline() ||
                     dwell_.isActive() || dragSessionActive_ || root_->isAnimating());
    // Starting an active QTimer restarts its interval, so frequent calls would keep pushing the
    // timeout back; hence the check.
    if (needed && !tick_.isActive())
        tick_.start();
    else if (!needed && tick_.isActive())
        tick_.stop();
}

// Chooses the screen and computes its layout from the content mode's preset. With no screens, or
// none resolved, the last layout stays in force.
void PanelController::reposition() {
    const std::vector<NotchScreenSnapshot> screens = env_.screens();
    if (screens.empty())
        return;
    const NotchScreenResolution resolved = NotchGeometry::resolvedScreen(screens, screenChoice_);
    if (!resolved.index)
        return;
    // The resolver may settle on another choice than the one asked for; keeping it makes the next
    // resolution start from there.
    if (resolved.choice != screenChoice_)
        screenChoice_ = resolved.choice;
    const NotchDimensions &dimensions = contentMode_ == NotchContentMode::awareness
                                            ? NotchDimensions::awareness()
                                            : NotchDimensions::recovered();
    layout_ = NotchLayout::compute(screens[*resolved.index], dimensions);
    model_->setLayout(layout_);
    placePanel();
    // The computed layout has the preset heights again, so the measured ones are applied on top.
    reconcileDynamicOpenHeight();
}

void PanelController::placePanel() {
    panel_->setGeometry(env_.space().toQt(layout_.panelFrame).toAlignedRect());
}

// Starts from the current layout, so a height that has no measurement yet keeps its value.
// Awareness mode adjusts the open and the peek height independently; legacy mode adjusts only the
// open one.
void PanelController::reconcileDynamicOpenHeight() {
    const double cap = layout_.openHeightCap();
    NotchLayout next = layout_;
    if (contentMode_ == NotchContentMode::awareness) {
        if (auto height = model_->dynamicOpenHeight(cap))
            next = next.withOpenHeight(*height, NotchDimensions::awareness().openHeight);
        if (auto measure = model_->peekMeasure(); measure && *measure > 0) {
            // A peek measured at 60 under a notch 24 high needs 60 + 32 + 10 = 102, held to
            // peekHeightLimit.
            const double band = std::max(layout_.notchRect.height, kLeastBand);
            next = next.withPeekHeight(std::min(peekHeightLimit, *measure + band + kBottomInset));
        }
    } else {
        const auto height = model_->dynamicOpenHeight(cap);
        if (!height)
            return;
        next = next.withOpenHeight(*height, NotchDimensions::recovered().openHeight);
    }
    // Ends the exchange with the views: a new layout can make them measure again, and an unchanged
    // result stops here.
    if (next == layout_)
        return;
    layout_ = next;
    // The window takes its new geometry before the model announces the layout, so views reacting
    // to the signal already find the panel in place.
    placePanel();
    model_->setLayout(layout_, reduceMotion_ ? Look::Motion::reduced() : Look::Motion::state());
    // The region is relative to the panel, which may just have moved or changed size, so it is set
    // again even if it compares equal.
    inputRegionSet_ = false;
    syncPassThrough();
}

// The model's size serves as the last published one; comparing it with the machine's makes
// repeated calls harmless. The input region is refreshed either way.
void PanelController::publish() {
    syncPassThrough();
    const NotchSize size = machine_.size();
    const NotchSize old = model_->size();
    if (size == old)
        return;
    // The root view animates the change: the size's spring, or the reduced ease-out.
    panel_->raise();
    model_->setSize(size);
    if (size == NotchSize::open) {
        // (No haptic engine on this system.)
        panel_->setAllowsKey(true);
        // An open that the machine does not count as explicit leaves the keyboard with the window
        // that has it.
        if (machine_.explicitOpen())
            takeKeyboard();
    }
    if (old == NotchSize::open) {
        panel_->setAllowsKey(false);
        // The keyboard is handed back only if the panel still holds it; if the user has already
        // moved to another window, focus is not pulled away. The remembered windows and the
        // explicit mark are then cleared for the next open.
        if (panel_->isActiveWindow())
            giveBackKeyboard();
        previousApp_.reset();
        previousOwnWindow_.clear();
        machine_.clearExplicitOpen();
    }
    updateTick();
}

// Both earlier windows are recorded before the panel is activated, since afterwards the panel
// itself would be the active one.
void PanelController::takeKeyboard() {
    previousApp_ = env_.activeForeignWindow ? env_.activeForeignWindow()
                                            : PanelWindowSystem::activeForeignWindow();
    QWidget *active = QApplication::activeWindow();
    previousOwnWindow_ = active != panel_ ? active : nullptr;
    // The panel itself takes the keys (Escape, Return, Tab into its buttons); no button is
    // focused until the user moves there.
    panel_->setFocus(Qt::OtherFocusReason);
    panel_->activateWindow();
}

// Tries the foreign window first, then this application's own earlier window if it is still
// visible. When neither takes the keyboard, the panel at least drops its inner focus.
void PanelController::giveBackKeyboard() {
    const auto activate =
        env_.activateForeignWindow ? env_.activateForeignWindow : PanelWindowSystem::activate;
    if (previousApp_ && activate(*previousApp_))
        return;
    if (previousOwnWindow_ && previousOwnWindow_->isVisible()) {
        previousOwnWindow_->activateWindow();
        return;
    }
    if (QWidget *focus = panel_->focusWidget())
        focus->clearFocus();
}

// Acts only from the closed stage, as a click there would; the result tells whether the click was
// sent. openFromPeek is the counterpart for the peek stage.
bool PanelController::openFromSharedEntryPoint() {
    if (machine_.size() != NotchSize::closed)
        return false;
    machine_.click(now());
    publish();
    return true;
}

bool PanelController::openFromPeek() {
    if (machine_.size() != NotchSize::peek)
        return false;
    machine_.click(now());
    publish();
    return true;
}

bool PanelController::requestPeek(PeekKind kind, bool needsDecision) {
    const bool shown = machine_.requestPeek(kind, needsDecision, std::nullopt, std::nullopt, now());
    publish();
    return shown;
}

void PanelController::endPeeks(PeekKind kind) {
    // The queue is emptied of this kind first, so none of it is left waiting when the active peek
    // ends.
    machine_.cancelQueuedPeeks(kind);
    if (machine_.activePeek() && machine_.activePeek()->kind == kind)
        machine_.endActivePeek(now());
    publish();
}

bool PanelController::escapePressed() {
    return notchEscape();
}

void PanelController::setReduceMotion(bool on) {
    // Kept here for the layout changes made in reconcileDynamicOpenHeight; the root view needs its
    // own copy for the size changes it animates.
    reduceMotion_ = on;
    root_->setReduceMotion(on);
}

void PanelController::followOutline() {
    const QPainterPath outline = root_->currentOutline();
    panel_->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

// ---- NotchInteractionDelegate

void PanelController::notchPointerMoved() {
    pointerPass();
}

bool PanelController::notchPointerOverOpenPanel() {
    return hitTest() && machine_.size() == NotchSize::open;
}

void PanelController::notchMouseDown(double) {
    // dragExited leaves this flag set. A new press clears it, so that the release that follows
    // counts as a click and not as the end of a drag.
    dragSessionActive_ = false;
    model_->setDragInFlight(false);
}

// A release during a drag session ends the drag and is not a click. Otherwise it clicks only
// inside the hit area, with the time the event brought.
void PanelController::notchMouseUp(double at) {
    if (dragSessionActive_) {
        dragEnded();
        return;
    }
    if (hitTest()) {
        machine_.click(at);
        publish();
    } else {
        syncPassThrough();
    }
}

// The interceptor comes first and, by returning true, keeps the key from the machine. The stage is
// read before the machine handles Escape, since that can close the notch and the answer depends on
// where it was.
bool PanelController::notchEscape() {
    if (escapeInterceptor && escapeInterceptor())
        return true;
    // Escape belongs to the notch only while it is peeking or open; with the notch closed it
    // goes on to the window that has the keyboard, whose dialogs cancel on it.
    const bool wasClosed = machine_.size() == NotchSize::closed;
    machine_.escape(now());
    publish();
    return !wasClosed;
}

// Escape in an editable field only takes the focus out of it. The next Escape finds no field being
// edited, gets false here and can reach the notch.
bool PanelController::notchEscapeConsumedByContent() {
    if (!panel_->isActiveWindow())
        return false;
    QWidget *focus = panel_->focusWidget();
    if (!isEditingText(focus))
        return false;
    focus->clearFocus();
    return true;
}

bool PanelController::notchReturnPressed() {
    if (!panel_->isActiveWindow() || machine_.size() != NotchSize::closed || !keyboardOpenHandler)
        return false;
    keyboardOpenHandler();
    return true;
}

// Child widgets count through their top-level window. A null receiver or an object that is not a
// widget gives false.
bool PanelController::notchOwnsWindow(const QObject *receiver) {
    const auto *widget = qobject_cast<const QWidget *>(receiver);
    return widget != nullptr && widget->window() == panel_;
}

// ---- drags

bool PanelController::dragEntered(const QMimeData &) {
    if (!NotchContentModes::allowsDragCatch(contentMode_) || !hitTest())
        return false;
    // Set before the region is refreshed, because syncPassThrough and hitTest use the flag to pick
    // the area that applies to drags.
    dragSessionActive_ = true;
    model_->setDragInFlight(true);
    syncPassThrough();
    machine_.dragHoverStarted(now());
    tickAndPublish();
    return true;
}

// The hit test is repeated for each move, so the answer turns false once the pointer leaves the
// area, even if it is still over the panel.
bool PanelController::dragUpdated(const QMimeData &) {
    if (!NotchContentModes::allowsDragCatch(contentMode_) || !hitTest())
        return false;
    dragSessionActive_ = true;
    model_->setDragInFlight(true);
    syncPassThrough();
    machine_.dragHoverTick(now());
    tickAndPublish();
    return true;
}

// The session flag stays set, so the drag area and the tick remain in force until dragEnded, a
// mouse press or hide clears it.
void PanelController::dragExited() {
    model_->setDragInFlight(false);
    machine_.dragHoverEnded(now());
    tickAndPublish();
}

bool PanelController::performDrag(const QMimeData &data) {
    if (!NotchContentModes::allowsDragCatch(contentMode_))
        return false;
    const QList<CaughtItem> items =
        CaughtExtractor::extract(rawItems(data), QDateTime::currentDateTimeUtc());
    // Nothing has been changed up to here, so a drop that yields no items leaves the store and the
    // machine as they were.
    if (items.isEmpty())
        return false;
    caughtStore_.catchItems(items);
    // The machine learns of the catch before the hover ends, so it already knows the items when it
    // handles the end of the drag.
    machine_.caught(items, now());
    model_->setDragInFlight(false);
    machine_.dragHoverEnded(now());
    tickAndPublish();
    return true;
}

void PanelController::dragEnded() {
    dragSessionActive_ = false;
    model_->setDragInFlight(false);
    machine_.dragHoverEnded(now());
    tickAndPublish();
}

// Turns URLs into items and falls back to the text only when no URL gave one: a dragged file that
// also carries its path as text becomes a single item.
QList<CaughtRawItem> PanelController::rawItems(const QMimeData &data) {
    auto fileSize = [](const QString &path) -> std::optional<qint64> {
        const QFileInfo info(path);
        // A missing file has no size, which stays distinct from an empty file's 0.
        if (!info.exists())
            return std::nullopt;
        return info.size();
    };
    QList<CaughtRawItem> items;
    for (const QUrl &url : data.urls()) {
        CaughtRawItem raw;
        if (url.isLocalFile()) {
            raw.fileURLPath = url.toLocalFile();
            raw.byteSize = fileSize(*raw.fileURLPath);
        } else if (!url.isEmpty()) {
            raw.urlString = url.toString(QUrl::FullyEncoded);
        } else {
            // Empty URLs are skipped, so a list holding nothing else still lets the text through.
            continue;
        }
        items.append(raw);
    }
    if (items.isEmpty() && data.hasText() && !data.text().isEmpty()) {
        CaughtRawItem raw;
        raw.text = data.text();
        // Counted in UTF-8 bytes, not characters: "é" as a single code point counts 2.
        raw.byteSize = raw.text->toUtf8().size();
        items.append(raw);
    }
    return items;
}

} // namespace overbrow
