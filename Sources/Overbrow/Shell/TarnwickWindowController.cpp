/*
 * Shows the Work window and moves it to a requested route and dialog. A request enters through
 * open(), which puts the route in the shared Work state, has the window built on the first call
 * and brought forward, then settles which dialog stays. Callbacks given to the window's content
 * lead back into open(), so a request from inside takes the same path. The window keeps its own
 * frame in the user defaults and its background in step with the palette.
 */
#include "Overbrow/Shell/TarnwickWindowController.h"

#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Design/MainWindowFrame.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkConsentView.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QApplication>
#include <QMenuBar>

namespace overbrow {

// ---- TarnwickWorkWindow

TarnwickWorkWindow::TarnwickWorkWindow(QWidget *content, UserDefaults &defaults, QWidget *parent)
    : QMainWindow(parent), frame_(defaults, autosaveName) {
    setWindowTitle(QStringLiteral("Tarnwick"));
    setObjectName(autosaveName);
    setCentralWidget(content);
    setMinimumSize(int(MainWindowFrame::minWidth), int(MainWindowFrame::minHeight));
    // A first run starts at the origin of screen space (the bottom left); the clamp then puts
    // it on the visible area.
    frame_.restore(*this, ScreenRect{0, 0, 1120, 780});
    applyBackground();
}

std::optional<QRect> TarnwickWorkWindow::savedFrame() const {
    return frame_.read();
}

// A drag or a resize sends an event at every step: the frame is written once it settles, and
// at once when the window goes away mid-move.
void TarnwickWorkWindow::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    frame_.saveWhenSettled(*this);
}

void TarnwickWorkWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    frame_.saveWhenSettled(*this);
}

void TarnwickWorkWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    frame_.saveWhenSettled(*this);
}

void TarnwickWorkWindow::hideEvent(QHideEvent *event) {
    QMainWindow::hideEvent(event);
    frame_.flush();
}

void TarnwickWorkWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyBackground();
}

void TarnwickWorkWindow::applyBackground() {
    const QColor surface = WorkColor::surface.resolved(WorkColor::isDark(palette()));
    QPalette p = palette();
    // setPalette() sends a PaletteChange event, which comes back here through changeEvent(). This
    // test ends that loop on the second pass.
    if (p.color(QPalette::Window) == surface)
        return;
    p.setColor(QPalette::Window, surface);
    setPalette(p);
    setAutoFillBackground(true);
}

// ---- TarnwickWindowController

TarnwickWindowController &TarnwickWindowController::shared() {
    // Never released: it lives until the process ends.
    static TarnwickWindowController *instance = [] {
        UserDefaults &defaults = UserDefaults::standard();
        auto store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(), defaults);
        auto agents = std::make_unique<TarnwickAgentService>(defaults, TarnwickAgentIO::standard());
        return new TarnwickWindowController(std::move(store), std::move(agents), WorkUI::shared(),
                                            defaults);
    }();
    return *instance;
}

TarnwickWindowController::TarnwickWindowController(std::unique_ptr<TarnwickViewerStore> store,
                                                   std::unique_ptr<TarnwickAgentService> agents,
                                                   WorkUI &ui, UserDefaults &defaults,
                                                   QObject *parent)
    : QObject(parent), store_(std::move(store)), agents_(std::move(agents)), ui_(ui),
      defaults_(defaults) {}

TarnwickWindowController::~TarnwickWindowController() {
    // The window has no parent to delete it. It must go before the members are destroyed, because
    // its content holds references to the store and the agent service. When no window was built
    // the pointer is null and the delete does nothing.
    delete window_.data();
}

void TarnwickWindowController::build() {
    // The callbacks below can outlive the controller, so they hold a guarded pointer and do
    // nothing once it is null.
    QPointer<TarnwickWindowController> self(this);
    auto openSettings = [self] {
        if (!self)
            return;
        if (self->setSettingsTab_)
            self->setSettingsTab_(QStringLiteral("general"));
        self->open(std::nullopt, WorkSheet::settings);
    };
    // This is a copy, so services set after the window is built do not reach it. openWindow and
    // setSettingsTab are replaced whatever the caller set, while quit is filled in only when
    // empty.
    WorkWindowServices services = services_;
    services.openWindow = [self](std::optional<WorkRoute> route, std::optional<WorkSheet> sheet) {
        if (self)
            self->open(std::move(route), sheet);
    };
    services.setSettingsTab = [self](const QString &tab) {
        if (self && self->setSettingsTab_)
            self->setSettingsTab_(tab);
    };
    if (!services.quit)
        services.quit = [] { QApplication::quit(); };
    TarnwickViewerStore &store = *store_;
    TarnwickAgentService &agents = *agents_;
    WorkUI &ui = ui_;
    auto *gate = new WorkConsentGate(agents, ui, [&store, &agents, &ui, openSettings, services] {
        // No separate agent-settings action: the view falls back to the settings dialog on
        // its agents tab.
        return new WorkWindowView(store, agents, ui, openSettings, {}, WorkMessagesClient(),
                                  services);
    });
    window_ = new TarnwickWorkWindow(gate, defaults_);
    if (mainMenu_)
        window_->setMenuBar(mainMenu_);
}

void TarnwickWindowController::setMainMenu(QMenuBar *menu) {
    mainMenu_ = menu;
    // Covers a menu that arrives after the window; build() covers one that arrives before.
    if (window_ && menu)
        window_->setMenuBar(menu);
}

void TarnwickWindowController::showAndActivate() {
    if (!window_)
        build();
    TarnwickWorkWindow *w = window_;
    // The fit comes before show(), so that a window whose saved place is off the screen does not
    // first appear out of sight.
    SavedWindowFrame::fitOnScreen(*w, MainWindowFrame::minWidth, MainWindowFrame::minHeight);
    w->show();
    w->raise();
    w->activateWindow();
}

// For example, an open newWork with settings requested stays newWork, an open settings with
// newWork requested becomes newWork, and an open settings with nothing requested stays settings.
std::optional<WorkSheet>
TarnwickWindowController::decidedSheet(std::optional<WorkSheet> open,
                                       std::optional<WorkSheet> requested) {
    if (!open)
        return requested;
    switch (*open) {
    case WorkSheet::newWork:
    case WorkSheet::decide:
    case WorkSheet::review:
    case WorkSheet::addContext:
    case WorkSheet::newWorkspace:
        return open;
    case WorkSheet::sessionState:
    case WorkSheet::settings:
    case WorkSheet::appUse:
        break;
    }
    return requested ? requested : open;
}

void TarnwickWindowController::open(std::optional<WorkRoute> route,
                                    std::optional<WorkSheet> sheet) {
    // The route goes in first, so it is already in the Work state when showAndActivate() builds
    // the view.
    if (route)
        ui_.setRoute(*route);
    showAndActivate();
    const std::optional<WorkSheet> decided = decidedSheet(ui_.sheet(), sheet);
    // A request that loses to the open dialog is dropped, not queued.
    if (decided != ui_.sheet())
        ui_.setSheet(decided);
}

} // namespace overbrow
