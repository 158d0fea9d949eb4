/*
 * Ties a tray item to a popover and a context menu, and keeps the item's badge in step with the
 * awareness controller's model. Model changes arrive queued, refresh the badge and may open the
 * popover for requests not shown before; clicks toggle the popover or bring up the menu. lastHeld_
 * and alreadyShown_ carry the request ids from one change to the next. A null item_, when the tray
 * gave none or after remove(), turns the entry points for clicks, model changes, popover and menu
 * into no-ops.
 */
#include "Overbrow/Awareness/StatusItemController.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/AwarenessPopover.h"
#include "Overbrow/Awareness/AwarenessTray.h"
#include "Overbrow/Awareness/StatusItemPresentation.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include <cmath>

namespace overbrow {

namespace P = StatusItemPresentation;

StatusItemController::StatusItemController(std::shared_ptr<AwarenessHost> host, AwarenessTray &tray,
                                           QObject *parent)
    : QObject(parent), host_(std::move(host)), popover_(std::make_unique<AwarenessPopover>()),
      lastHeight_(P::initialPopoverHeight) {
    item_ = tray.makeItem();
    if (item_) {
        // The callback is kept by the item, so it holds a guarded pointer and does nothing once
        // the controller is gone.
        QPointer<StatusItemController> self(this);
        item_->onClick = [self](AwarenessTrayItem::Button button, bool control) {
            if (self)
                self->clicked(button == AwarenessTrayItem::Button::right, control);
        };
    }
    refreshBadge();
    // Queued, so that each change is handled on a later turn and sees the model after it.
    modelSubscription_ = connect(&host_->controller(), &AwarenessController::modelChanged, this,
                                 &StatusItemController::modelChanged, Qt::QueuedConnection);
    // Requests already held now are handled once.
    QMetaObject::invokeMethod(this, &StatusItemController::modelChanged, Qt::QueuedConnection);
}

StatusItemController::~StatusItemController() {
    disconnect(modelSubscription_);
    // The menu is created without a parent, so no Qt owner would delete it if it is still open.
    if (menu_)
        delete menu_;
}

void StatusItemController::refreshBadge() {
    if (!item_)
        return;
    const std::int64_t n = host_->controller().badgeCount();
    badgeTitle_ = P::badgeTitle(n);
    accessibilityLabel_ = P::accessibilityLabel(n);
    toolTip_ = P::toolTip(n);
    item_->setImage(P::image(n));
    item_->setToolTip(toolTip_);
}

void StatusItemController::modelChanged() {
    if (!item_)
        return;
    refreshBadge();
    QSet<QString> current;
    for (const AwarenessHeldRequest &request : host_->controller().model().held())
        current.insert(request.id);
    const QSet<QString> appeared = P::newRequestIDs(lastHeld_, current);
    // Replaced only after the comparison, which needs the earlier set; showPopover() then reads
    // the new one.
    lastHeld_ = current;
    // A request that is no longer held is forgotten, so that it counts as new if it returns.
    alreadyShown_.intersect(current);
    if (P::shouldAutoOpen(appeared, alreadyShown_)) {
        // Marked even when the popover is already open, so that closing it does not make the same
        // requests open it again.
        alreadyShown_.unite(appeared);
        if (!popover_->isShown())
            showPopover(false);
    }
}

void StatusItemController::clicked(bool rightButton, bool controlHeld) {
    if (!item_)
        return;
    if (P::isContextClick(rightButton, controlHeld)) {
        showMenu();
        return;
    }
    if (popover_->isShown())
        closePopover();
    else if (!popover_->closedByCurrentPress()) // this very click closed it
        showPopover(true);
}

void StatusItemController::showPopover(bool activate) {
    if (!item_ || popover_->isShown())
        return;
    // Whatever is held when the popover opens counts as shown.
    alreadyShown_.unite(lastHeld_);
    QPointer<StatusItemController> self(this);
    AwarenessActivityView *view = host_->makeActivityView(
        [self] {
            if (self)
                self->closePopover();
        },
        [self](double height) {
            // The height is handled on a later turn, outside the view's own callback. The
            // controller is the timer's context, so the call is dropped if it is destroyed first.
            QTimer::singleShot(0, self.data(), [self, height] {
                if (self)
                    self->measured(height);
            });
        });
    popover_->setContent(view);
    // Opens at the last accepted height, until the new view reports its own.
    popover_->setContentSize(QSize(int(P::popoverWidth), int(std::lround(lastHeight_))));
    popover_->showAt(item_->geometry(), activate);
}

void StatusItemController::measured(double height) {
    const std::optional<double> clamped = P::popoverHeight(height);
    // Changes of up to half a point are ignored, so tiny differences do not keep resizing the
    // popover: after 300, a clamped 300.4 is skipped and 301 is applied.
    if (!clamped || std::abs(*clamped - lastHeight_) <= 0.5)
        return;
    lastHeight_ = *clamped;
    popover_->setContentSize(QSize(int(P::popoverWidth), int(std::lround(lastHeight_))));
}

void StatusItemController::closePopover() {
    if (popover_->isShown())
        popover_->close();
}

void StatusItemController::showMenu() {
    if (!item_)
        return;
    closePopover();
    // Deletion waits for the event loop, since the earlier menu may still be handling an event.
    if (menu_)
        menu_->deleteLater();
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Tarnwick"));
    menu->addAction(QStringLiteral("Open Tarnwick"), this, &StatusItemController::openTarnwick);
    QAction *hide = menu->addAction(QStringLiteral("Hide details on screen shares"), this,
                                    &StatusItemController::toggleHideDetails);
    hide->setCheckable(true);
    // The menu is built anew each time, so the tick shows the setting as it is at opening.
    hide->setChecked(host_->settings().hideDetails());
    menu->addAction(QStringLiteral("Refresh"), this, &StatusItemController::refresh);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Tarnwick"), this, &StatusItemController::quit);
    menu_ = menu;
    item_->popUpMenu(*menu);
}

void StatusItemController::openTarnwick() {
    host_->openMainWindow(host_->returnRoute());
    closePopover();
}

void StatusItemController::toggleHideDetails() {
    const AwarenessSettings &settings = host_->settings();
    // Flips the stored setting rather than reading the action's tick, so the setting remains the
    // single source.
    settings.setHideDetails(!settings.hideDetails());
}

void StatusItemController::refresh() {
    host_->controller().refresh();
}

void StatusItemController::quit() {
    QCoreApplication::quit();
}

// Disconnecting comes first so that further model changes cannot reopen the popover. A change
// already queued may still be delivered, and the reset item_ makes it return at once. The popover
// closes before the item it was placed by goes away.
void StatusItemController::remove() {
    disconnect(modelSubscription_);
    closePopover();
    if (item_) {
        item_->remove();
        item_.reset();
    }
}

} // namespace overbrow
