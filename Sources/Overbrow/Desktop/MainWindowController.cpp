#include "Overbrow/Desktop/MainWindowController.h"

#include "Overbrow/Design/MainWindowFrame.h"
#include "Overbrow/Desktop/MainWindowView.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <QApplication>

namespace overbrow {

namespace {

// The notch store makes its controller through a seam filled from here: a program that keeps
// this file can open the window.
const bool seamAtStart = (installMainWindowSeams(), true);

} // namespace

QColor MainWindow::background() {
    return QColor::fromRgbF(0.11f, 0.118f, 0.071f, 1.0f);
}

MainWindow::MainWindow(AppStore &store, UserDefaults &defaults, MainPageColumn::MakePage makePage,
                       QWidget *parent)
    : QMainWindow(parent), frame_(defaults, autosaveName) {
    (void)seamAtStart;
    setWindowTitle(title);
    setObjectName(autosaveName);
    setMinimumSize(int(MainWindowFrame::minWidth), int(MainWindowFrame::minHeight));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background());
    setPalette(palette);
    setAutoFillBackground(true);
    view_ = new MainWindowView(store, MainDestinationCatalog::defaultDestination(),
                               std::move(makePage));
    setCentralWidget(view_);
    // A first show starts from an empty frame at the origin; the clamp gives it its size and
    // place.
    frame_.restore(*this, ScreenRect{0, 0, 0, 0});
}

// A drag or a resize sends an event at every step: the frame is written once it settles, and
// at once when the window goes away mid-move.
void MainWindow::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    frame_.saveWhenSettled(*this);
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    frame_.saveWhenSettled(*this);
}

void MainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    frame_.saveWhenSettled(*this);
}

void MainWindow::hideEvent(QHideEvent *event) {
    QMainWindow::hideEvent(event);
    frame_.flush();
}

MainWindowController::MainWindowController(UserDefaults &defaults,
                                           MainPageColumn::MakePage makePage)
    : defaults_(&defaults), makePage_(std::move(makePage)) {}

MainWindowController::~MainWindowController() {
    delete window_.data();
}

void MainWindowController::showAndActivate(AppStore &store) {
    if (!window_)
        window_ =
            new MainWindow(store, defaults_ ? *defaults_ : UserDefaults::standard(), makePage_);
    MainWindow *w = window_;
    SavedWindowFrame::fitOnScreen(*w, MainWindowFrame::minWidth, MainWindowFrame::minHeight);
    w->show();
    // Its decorations are known once it is shown: fitted again with them.
    SavedWindowFrame::fitOnScreen(*w, MainWindowFrame::minWidth, MainWindowFrame::minHeight);
    w->raise();
    // Where the window system refuses to hand over the keyboard, the window is still shown
    // and raised.
    w->activateWindow();
}

void installMainWindowSeams() {
    auto &factory = AppStoreSeams::mainWindow();
    if (factory)
        return;
    factory = [] { return std::make_unique<MainWindowController>(); };
}

} // namespace overbrow
