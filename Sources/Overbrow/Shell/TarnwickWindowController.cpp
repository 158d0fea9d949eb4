#include "Overbrow/Shell/TarnwickWindowController.h"

#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Design/MainWindowFrame.h"
#include "Overbrow/Design/ScreenSpace.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkConsentView.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace overbrow {

// ---- TarnwickWorkWindow

TarnwickWorkWindow::TarnwickWorkWindow(QWidget *content, UserDefaults &defaults, QWidget *parent)
    : QMainWindow(parent), defaults_(defaults) {
    setWindowTitle(QStringLiteral("Tarnwick"));
    setObjectName(autosaveName);
    setCentralWidget(content);
    setMinimumSize(int(MainWindowFrame::minWidth), int(MainWindowFrame::minHeight));
    resize(1120, 780);
    // A first run starts at the origin of screen space (the bottom left); the clamp then puts
    // it on the visible area.
    const QRect first = ScreenSpace::current().toQt(ScreenRect{0, 0, 1120, 780}).toRect();
    QRect frame = savedFrame().value_or(first);
    // A frame smaller than the least window grows from its bottom-left corner, the origin of
    // screen space, as the clamp grows one (the window's own minimum would keep its top).
    const QSize grown = frame.size().expandedTo(minimumSize());
    frame = QRect(frame.left(), frame.top() + frame.height() - grown.height(), grown.width(),
                  grown.height());
    setGeometry(frame);
    applyBackground();
    restoring_ = false;
    // A frame still unwritten when the loop ends is written on the way out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TarnwickWorkWindow::writeFrame);
}

TarnwickWorkWindow::~TarnwickWorkWindow() {
    writeFrame();
}

std::optional<QRect> TarnwickWorkWindow::savedFrame() const {
    const auto text = unwrittenFrame_ ? unwrittenFrame_ : defaults_.stringValue(frameKey);
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return ScreenSpace::current()
        .toQt(ScreenRect{values[0], values[1], values[2], values[3]})
        .toRect();
}

void TarnwickWorkWindow::saveFrame() {
    if (restoring_ || isMinimized() || isMaximized() || isFullScreen())
        return;
    const ScreenRect frame = ScreenSpace::current().fromQt(QRectF(geometry()));
    const QString text =
        QStringLiteral("%1 %2 %3 %4").arg(frame.x).arg(frame.y).arg(frame.width).arg(frame.height);
    if (!unwrittenFrame_)
        QTimer::singleShot(0, this, &TarnwickWorkWindow::writeFrame);
    unwrittenFrame_ = text;
}

void TarnwickWorkWindow::writeFrame() {
    const auto text = std::exchange(unwrittenFrame_, std::nullopt);
    if (text && defaults_.stringValue(frameKey) != *text)
        defaults_.setString(frameKey, *text);
}

void TarnwickWorkWindow::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    saveFrame();
}

void TarnwickWorkWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    saveFrame();
}

void TarnwickWorkWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    saveFrame();
}

void TarnwickWorkWindow::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyBackground();
}

void TarnwickWorkWindow::applyBackground() {
    const QColor surface = WorkColor::surface.resolved(WorkColor::isDark(palette()));
    QPalette p = palette();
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
    delete window_.data();
}

void TarnwickWindowController::build() {
    QPointer<TarnwickWindowController> self(this);
    auto openSettings = [self] {
        if (!self)
            return;
        if (self->setSettingsTab_)
            self->setSettingsTab_(QStringLiteral("general"));
        self->open(std::nullopt, WorkSheet::settings);
    };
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
    if (window_ && menu)
        window_->setMenuBar(menu);
}

void TarnwickWindowController::showAndActivate() {
    if (!window_)
        build();
    TarnwickWorkWindow *w = window_;
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const ScreenSpace space = ScreenSpace::current();
        // The frame with its decorations (known once the window has been shown), kept on the
        // visible area; the window's content then takes the frame less the decorations.
        const QRect frame = w->frameGeometry();
        const QRect client = w->geometry();
        const QMargins decoration(client.left() - frame.left(), client.top() - frame.top(),
                                  frame.right() - client.right(), frame.bottom() - client.bottom());
        const ScreenRect fitted = MainWindowFrame::clamp(
            space.fromQt(QRectF(frame)), space.fromQt(QRectF(screen->availableGeometry())),
            MainWindowFrame::minWidth + decoration.left() + decoration.right(),
            MainWindowFrame::minHeight + decoration.top() + decoration.bottom());
        w->setGeometry(space.toQt(fitted).toRect().marginsRemoved(decoration));
    }
    w->show();
    w->raise();
    w->activateWindow();
}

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
    if (route)
        ui_.setRoute(*route);
    showAndActivate();
    const std::optional<WorkSheet> decided = decidedSheet(ui_.sheet(), sheet);
    if (decided != ui_.sheet())
        ui_.setSheet(decided);
}

} // namespace overbrow
