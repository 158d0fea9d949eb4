/*
 * Builds the sidebar and page column side by side and keeps both on one selection, whether the
 * change comes from a sidebar row, the command palette or a route in the store. Routes take two
 * paths: one already pending is read in the constructor, later ones arrive by signal, and both end
 * by emptying the store's channel through a zero timer. The palette exists only while it is open
 * and floats over the layout, so its place is worked out by hand on opening and on each resize.
 */
#include "Overbrow/Desktop/MainWindowView.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Desktop/CommandPalettePanel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/MainSidebarView.h"
#include "Overbrow/Desktop/MainWindowSelection.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/Stores/AppStore.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace overbrow {

namespace {

// Compared with window titles in the focus handler, so it must stay equal to the title the main
// window sets.
const QString mainWindowTitle = QStringLiteral("Tarnwick");

} // namespace

MainWindowView::MainWindowView(AppStore &store, const MainDestination &initialDestination,
                               MainPageColumn::MakePage makePage, QWidget *parent)
    : QWidget(parent), store_(store), pageRoute_(new PageRouteBinding(this)) {
    const MainWindowInitialRoute initial(initialDestination, store.pendingMainRoute());
    // Selection and page route are settled first, because the sidebar and the column are
    // constructed from them below.
    selection_ = initial.destination;
    pageRoute_->set(initial.pageRoute);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new MainSidebarView(selection_);
    row->addWidget(sidebar_);
    row->addWidget(DesktopPieces::verticalDivider());
    column_ = new MainPageColumn(
        store, selection_, *pageRoute_, [this] { toggleCommands(); }, std::move(makePage));
    row->addWidget(column_, 1);

    connect(sidebar_, &MainSidebarView::chosen, this, &MainWindowView::setSelection);
    connect(&store, &AppStore::pendingMainRouteChanged, this, [this] {
        if (const auto &route = store_.pendingMainRoute())
            applyRoute(*route);
    });
    // Any window titled "Tarnwick" that stops being the active one counts: the Work window
    // carries the same title.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            [this, last = QPointer<QWindow>()](QWindow *now) mutable {
                // Focus leaving the application arrives with a null window and counts too. The
                // following change then finds no previous window and reports nothing.
                if (last && last != now && last->title() == mainWindowTitle)
                    store_.noteDesktopResigned();
                last = now;
            });
    // This route was pending before the signal was connected, so it is emptied from here.
    if (initial.pageRoute)
        takeRouteSoon();
}

MainWindowView::~MainWindowView() = default;

void MainWindowView::setSelection(const MainDestination &destination) {
    selection_ = destination;
    sidebar_->setSelection(destination);
    column_->setDestination(destination);
}

void MainWindowView::applyRoute(const MainRoute &route) {
    setSelection(MainWindowSelection::destination(route, selection_));
    pageRoute_->set(route);
    takeRouteSoon();
}

void MainWindowView::takeRouteSoon() {
    QPointer<AppStore> store(&store_);
    // The view as context cancels the timer if the view goes first; the QPointer covers a store
    // that goes first.
    QTimer::singleShot(0, this, [store] {
        if (store)
            store->takeMainRoute();
    });
}

void MainWindowView::toggleCommands() {
    if (palette_) {
        closeCommands();
        return;
    }
    palette_ = new CommandPalettePanel(MainDestinationCatalog::all(), this);
    connect(palette_, &CommandPalettePanel::chosen, this, [this](const MainDestination &d) {
        if (d.id != selection_.id)
            setSelection(d);
        closeCommands();
    });
    connect(palette_, &CommandPalettePanel::dismissed, this, &MainWindowView::closeCommands);
    placePalette();
    palette_->show();
    palette_->raise();
    palette_->field()->setFocus(Qt::OtherFocusReason);
}

void MainWindowView::closeCommands() {
    if (!palette_)
        return;
    CommandPalettePanel *panel = palette_;
    // Cleared before hiding, so that a dismissal raised by the hide finds nothing left to close.
    // Deletion waits for the event loop because this can run inside the panel's own signal.
    palette_ = nullptr;
    panel->hide();
    panel->deleteLater();
}

void MainWindowView::placePalette() {
    if (!palette_)
        return;
    // Where the view is the limit, a width of 300 gives a palette of 268 at x = 16; below 32 the
    // result is negative and is raised to 0.
    const int w = std::min(CommandPalettePanel::widest, width() - 32);
    palette_->setFixedWidth(std::max(0, w));
    palette_->adjustSize();
    palette_->move((width() - palette_->width()) / 2, paletteTop);
}

void MainWindowView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePalette();
}

void MainWindowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), Look::backdrop(true));
}

} // namespace overbrow
