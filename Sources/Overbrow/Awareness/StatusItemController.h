#pragma once

// The notch shell's tray presence: the brand glyph with a count of what needs the user, a
// popover with the awareness view under it, and a small menu. It follows the awareness
// controller's model through the host: the count is refreshed at every change, and a newly
// held permission request opens the popover by itself, once per request, without taking the
// keyboard from the user's current application. No component creates one; the presentation
// coordinator would, through `makeStatusItem`.

#include "Overbrow/Awareness/AwarenessPresentationCoordinator.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

class QMenu;

namespace overbrow {

class AwarenessHost;
class AwarenessPopover;
class AwarenessTray;
class AwarenessTrayItem;

class StatusItemController : public QObject, public AwarenessStatusItemLifecycle {
    Q_OBJECT
public:
    StatusItemController(std::shared_ptr<AwarenessHost> host, AwarenessTray &tray,
                         QObject *parent = nullptr);
    ~StatusItemController() override;

    // Takes the item out of the tray, closes the popover and stops following the model; the
    // controller cannot show an item again.
    void remove() override;

    // The button's actions: a left click toggles the popover, a right click (or a click with
    // Control held) opens the menu.
    void clicked(bool rightButton, bool controlHeld);
    void openTarnwick();
    void toggleHideDetails();
    void refresh();
    void quit();

    // What the tray item shows.
    const QString &badgeTitle() const { return badgeTitle_; }
    const QString &accessibilityLabel() const { return accessibilityLabel_; }
    const QString &toolTip() const { return toolTip_; }
    bool hasItem() const { return item_ != nullptr; }
    AwarenessPopover &popover() const { return *popover_; }
    const QSet<QString> &alreadyShown() const { return alreadyShown_; }
    double lastHeight() const { return lastHeight_; }
    // The menu while it is open.
    QMenu *menu() const { return menu_; }

private:
    void refreshBadge();
    void modelChanged();
    void showPopover(bool activate);
    void closePopover();
    void showMenu();
    void measured(double height);

    std::shared_ptr<AwarenessHost> host_;
    std::unique_ptr<AwarenessTrayItem> item_;
    std::unique_ptr<AwarenessPopover> popover_;
    QMetaObject::Connection modelSubscription_;
    QSet<QString> lastHeld_;
    QSet<QString> alreadyShown_;
    double lastHeight_;
    QString badgeTitle_;
    QString accessibilityLabel_;
    QString toolTip_;
    QPointer<QMenu> menu_;
};

} // namespace overbrow
