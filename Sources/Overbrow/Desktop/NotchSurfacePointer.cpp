/*
 * Lays out a card as one column held in the middle by equal stretches above and below: symbol,
 * title and description, then the button, then the destination's status note. All wiring happens
 * in the constructor, where the button is given a handler that passes the store and the tab to
 * NotchHandOver. AgentsPointerCard adds only its words and its tab.
 */
#include "Overbrow/Desktop/NotchSurfacePointer.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Desktop/DesktopPieces.h"

#include <QVBoxLayout>

namespace overbrow {

// The button's handler keeps a reference to the store, so the store must outlive the card.
NotchSurfacePointer::NotchSurfacePointer(AppStore &store, const MainDestination &destination,
                                         QString title, QString description, QString buttonTitle,
                                         NotchTab tab, QWidget *parent)
    : QWidget(parent), tab_(tab) {
    auto *column = new QVBoxLayout(this);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new LookEmptyState(destination.symbol, Look::accent(), std::move(title),
                                         std::move(description)));
    button_ = new LookPrimaryButton(std::move(buttonTitle), QStringLiteral("arrow.turn.down.right"),
                                    [&store, tab] { NotchHandOver::open(store, tab); });
    // The button is hidden rather than left out, so button() returns a widget in both cases.
    if (!NotchHandOver::available(store))
        button_->hide();
    column->addWidget(button_, 0, Qt::AlignHCenter);
    LookLabel *note =
        DesktopPieces::wrapped(destination.statusNote(), 12, QFont::Normal, Look::textTertiary());
    note->setAlignment(Qt::AlignHCenter);
    note->setContentsMargins(32, 0, 32, 0);
    column->addWidget(note);
    column->addStretch(1);
}

AgentsPointerCard::AgentsPointerCard(AppStore &store, const MainDestination &destination,
                                     QWidget *parent)
    : NotchSurfacePointer(store, destination, AppCopy::MainWindow::agentsPointerTitle(),
                          AppCopy::MainWindow::agentsPointerBody(QString()),
                          QStringLiteral("Open the notch's Agents tab"), NotchTab::agents, parent) {
}

} // namespace overbrow
