#pragma once

#include "Overbrow/Work/Glance/WorkGlanceActions.h"
#include "Overbrow/Work/Glance/WorkStatusItem.h"
#include "Overbrow/Work/WorkRoute.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace overbrow {

class TarnwickViewerStore;
class UserDefaults;
class WorkGlanceView;
class WorkPopover;
class WorkUI;
struct WorkBoard;

// The app's item in the desktop's status area: the brand mark with the number of things that
// need the user, and a click that opens the Work glance in a popup under it. Each choice in
// the glance closes the popup and brings the Work window forward where it fits; "Try again"
// refreshes in place. It follows the "Show Tarnwick in the menu bar" setting while the app
// runs. Without a status area (no tray on this desktop) it keeps quiet and does nothing.
class WorkMenuBarController : public QObject {
    Q_OBJECT
public:
    // Brings the Work window forward on the route (none: leave it) with the dialog (none: no
    // new dialog), as the window controller's open does.
    using Open = std::function<void(std::optional<WorkRoute>, std::optional<WorkSheet>)>;

    WorkMenuBarController(TarnwickViewerStore &store, WorkUI &ui, Open open, UserDefaults &defaults,
                          std::unique_ptr<WorkStatusItem> item, QObject *parent = nullptr);
    // Over the standard settings and the system tray.
    WorkMenuBarController(TarnwickViewerStore &store, WorkUI &ui, Open open,
                          QObject *parent = nullptr);
    ~WorkMenuBarController() override;

    static inline const QString showKey = QStringLiteral("tarnwick.desktop.showInMenuBar");

    // What the item shows for a board.
    static WorkStatusBadge badge(const WorkBoard &board, const std::optional<QImage> &image);
    // The brand mark at the item's size, made once; none when the mark is missing.
    static const std::optional<QImage> &statusImage();

    // None when the desktop has no status area.
    WorkStatusItem *item() const { return item_.get(); }
    WorkPopover &popover() const { return *popover_; }
    // The glance in the popup, built on first use.
    WorkGlanceView &glance();
    // The glance's seven choices as the item wires them.
    WorkGlanceActions actions();

private:
    void updateBadge();
    void updateVisibility();
    void updateGlance();
    void toggle();
    void refresh();

    TarnwickViewerStore &store_;
    WorkUI &ui_;
    Open open_;
    UserDefaults &defaults_;
    std::unique_ptr<WorkStatusItem> item_;
    std::unique_ptr<WorkPopover> popover_;
    WorkGlanceView *glance_ = nullptr;
};

} // namespace overbrow
