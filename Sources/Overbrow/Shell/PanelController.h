#pragma once

// The owner of the notch panel: it places the panel on the right screen, follows the pointer
// with a 30-per-second tick while the pointer is near or something is under way, moves the
// state machine, publishes the stage into the model, gives the panel the keyboard when the
// user opened it by a click and hands it back when it closes, answers Escape and Return, and
// resizes the peek and open stages to the heights their views measure.

#include "Overbrow/Design/NotchGeometry.h"
#include "Overbrow/Design/ScreenSpace.h"
#include "Overbrow/Platform/PanelWindowSystem.h"
#include "Overbrow/Shell/CaughtExtractor.h"
#include "Overbrow/Shell/NotchContentMode.h"
#include "Overbrow/Shell/NotchInteraction.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/NotchStateMachine.h"
#include "Overbrow/Shell/TarnwickNotchStages.h"
#include "Overbrow/Stores/CaughtStore.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;
class QScreen;

namespace overbrow {

class NotchPanel;
class OverbrowModel;
class TarnwickAgentService;
class TarnwickViewerStore;
class WorkUI;

// Where the controller reads the world; tests give their own.
struct PanelEnvironment {
    std::function<double()> clock;  // seconds of uptime
    std::function<QPoint()> cursor; // the pointer in Qt's global coordinates
    std::function<std::vector<NotchScreenSnapshot>()> screens; // in the platform's order
    std::function<ScreenSpace()> space;                        // the conversion to screen space
    // The pointer and key monitors; none: the system's.
    EventMonitors *monitors = nullptr;
    // The other application's window that has the keyboard, and handing the keyboard back to
    // it; none: the window system's.
    std::function<std::optional<PanelWindowSystem::ForeignWindow>()> activeForeignWindow;
    std::function<bool(PanelWindowSystem::ForeignWindow)> activateForeignWindow;

    static PanelEnvironment system();
    // One screen of the system in screen space. Linux reports no camera housing.
    static NotchScreenSnapshot snapshot(const QScreen &screen, const ScreenSpace &space);
};

// The notch shell's tabbed content, made over the panel's model and shelf. The start-up passes
// none; a controller given one hosts the legacy content mode.
using LegacyNotchContent =
    std::function<LegacyNotchViews(OverbrowModel &model, CaughtStore &caught)>;

class PanelController : public QObject, public NotchInteractionDelegate {
    Q_OBJECT
public:
    static constexpr int tickInterval = 33; // milliseconds: 1/30 second
    static constexpr int dwellDelay = 250;  // milliseconds
    static constexpr double peekHeightLimit = 420;

    PanelController(TarnwickViewerStore &store, TarnwickAgentService &agents, WorkUI &ui,
                    std::function<void()> onOpenWindow, TarnwickNotchOpenServices services = {},
                    PanelEnvironment environment = PanelEnvironment::system(),
                    LegacyNotchContent legacy = {}, QObject *parent = nullptr);
    ~PanelController() override;

    void show();
    void hide();
    void reposition();
    // Opens the notch as a click would, only when it is closed.
    bool openFromSharedEntryPoint();
    // Opens a peeking notch as a click on the peek would (with the keyboard).
    bool openFromPeek();
    // Peeks of the notch shell: a request queues a peek (shown at once on a closed panel with
    // the pointer away); `endPeeks` drops the queued ones of the kind and ends the shown one
    // when it is of that kind.
    bool requestPeek(PeekKind kind, bool needsDecision);
    void endPeeks(PeekKind kind);
    bool escapePressed();
    // One pass over the pointer: hit test, machine, input region, stage.
    void pointerPass();

    NotchPanel &panel() const { return *panel_; }
    OverbrowModel &model() const { return *model_; }
    NotchRootView &rootView() const { return *root_; }
    NotchContentMode contentMode() const { return contentMode_; }
    const NotchStateMachine &machine() const { return machine_; }
    const NotchLayout &layout() const { return layout_; }
    CaughtStore &caughtStore() { return caughtStore_; }
    const NotchScreenChoice &screenChoice() const { return screenChoice_; }
    void setScreenChoice(const NotchScreenChoice &choice) { screenChoice_ = choice; }
    std::function<bool()> escapeInterceptor;
    std::function<void()> keyboardOpenHandler;

    bool isShown() const { return isShown_; }
    const NotchInteraction &interaction() const { return interaction_; }
    bool isTicking() const { return tick_.isActive(); }
    bool dwellRuns() const { return dwell_.isActive(); }
    // Where the panel takes the pointer, in its own coordinates.
    const QRegion &inputRegion() const { return inputRegion_; }
    bool hitTest() const;
    void setReduceMotion(bool on);

    // The drag callbacks of the panel (catching happens in the legacy content only).
    bool dragEntered(const QMimeData &data);
    bool dragUpdated(const QMimeData &data);
    void dragExited();
    bool performDrag(const QMimeData &data);
    void dragEnded();
    static QList<CaughtRawItem> rawItems(const QMimeData &data);

    // NotchInteractionDelegate
    void notchPointerMoved() override;
    bool notchPointerOverOpenPanel() override;
    void notchMouseDown(double at) override;
    void notchMouseUp(double at) override;
    bool notchEscape() override;
    bool notchEscapeConsumedByContent() override;
    bool notchReturnPressed() override;
    bool notchOwnsWindow(const QObject *receiver) override;

private:
    double now() const { return env_.clock(); }
    void syncPointer(double at);
    void syncPassThrough();
    void startDwell();
    void dwellEnded();
    void tickAndPublish();
    void reconcileDynamicOpenHeight();
    void publish();
    void takeKeyboard();
    void giveBackKeyboard();
    void placePanel();
    void updateTick();
    void observeScreens();
    void followOutline();

    PanelEnvironment env_;
    NotchPanel *panel_;
    OverbrowModel *model_;
    NotchContentMode contentMode_ = NotchContentMode::awareness;
    NotchStateMachine machine_;
    NotchLayout layout_ = NotchLayout::placeholder();
    NotchScreenChoice screenChoice_;
    CaughtStore caughtStore_;
    bool dragSessionActive_ = false;
    bool isShown_ = false;
    bool reduceMotion_ = false;
    bool maskToOutline_ = false;
    QTimer tick_;
    QTimer dwell_;
    std::optional<PanelWindowSystem::ForeignWindow> previousApp_;
    QPointer<QWidget> previousOwnWindow_;
    NotchInteraction interaction_;
    NotchRootView *root_ = nullptr;
    QRegion inputRegion_;
    bool inputRegionSet_ = false;
    std::vector<QMetaObject::Connection> screenConnections_;
};

} // namespace overbrow
