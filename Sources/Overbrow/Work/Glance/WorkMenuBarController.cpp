/*
 * Keeps a status item and its popup in step with the store and the user's settings. A store change
 * refreshes the badge and, once it has been built, the glance; a settings change shows or hides
 * the item. A click on the item toggles the popup, which is filled on first use. Choices made in
 * the glance come back through the callbacks built in actions(), which mostly close the popup and
 * ask the host to open a route or a sheet. Without a status item, the badge, visibility and toggle
 * steps do nothing.
 */
#include "Overbrow/Work/Glance/WorkMenuBarController.h"

#include "Overbrow/Design/TarnwickBrand.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkGlanceView.h"
#include "Overbrow/Work/Glance/WorkPopover.h"
#include "Overbrow/Work/Glance/WorkSettingsRoute.h"
#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QPointer>

namespace overbrow {

// An empty open is replaced by a function that does nothing, so the actions can call open_ without
// checking it.
WorkMenuBarController::WorkMenuBarController(TarnwickViewerStore &store, WorkUI &ui, Open open,
                                             UserDefaults &defaults,
                                             std::unique_ptr<WorkStatusItem> item, QObject *parent)
    : QObject(parent), store_(store), ui_(ui),
      open_(open ? std::move(open)
                 : Open([](std::optional<WorkRoute>, std::optional<WorkSheet>) {})),
      defaults_(defaults), item_(std::move(item)), popover_(std::make_unique<WorkPopover>()) {
    // The glance is built when the popup first opens: until then nobody sees it, and building
    // it at launch would hold up the Work window.
    if (item_)
        connect(item_.get(), &WorkStatusItem::clicked, this, [this] { toggle(); });
    // The store announces a change before it makes it; the badge reads the store on the next
    // turn of the loop, when the change is in place.
    connect(
        &store_, &TarnwickViewerStore::willChange, this,
        [this] {
            updateBadge();
            updateGlance();
        },
        Qt::QueuedConnection);
    // This fires for any changed setting, so updateVisibility compares before it acts.
    connect(&defaults_, &UserDefaults::changed, this, [this] { updateVisibility(); });
    updateVisibility();
    updateBadge();
}

WorkMenuBarController::WorkMenuBarController(TarnwickViewerStore &store, WorkUI &ui, Open open,
                                             QObject *parent)
    : WorkMenuBarController(store, ui, std::move(open), UserDefaults::standard(),
                            WorkStatusItem::systemTray(), parent) {}

WorkMenuBarController::~WorkMenuBarController() = default;

const std::optional<QImage> &WorkMenuBarController::statusImage() {
    // Worked out once and kept, including the result that there is no mark. The ratio is kept
    // inside 18 by 18, so a 36 by 18 mark becomes 18 by 9.
    static const std::optional<QImage> image = []() -> std::optional<QImage> {
        const auto &mark = TarnwickBrand::mark();
        if (!mark)
            return std::nullopt;
        // A copy: the shared mark keeps its own size.
        return mark->scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }();
    return image;
}

WorkStatusBadge WorkMenuBarController::badge(const WorkBoard &board,
                                             const std::optional<QImage> &image) {
    std::optional<qsizetype> count;
    // A number appears only when it is known to be right: while connecting, with a partial list or
    // with nothing waiting, the title stays empty and the image stands alone. Three waiting
    // entries give "3".
    if (board.phase.kind == WorkPhase::Kind::loaded && board.attentionComplete &&
        !board.attention.isEmpty())
        count = board.attention.size();
    WorkStatusBadge badge;
    badge.image = image;
    badge.imageLeading = count.has_value();
    badge.title = count ? QString::number(*count) : QString();
    badge.disabled = board.phase.kind == WorkPhase::Kind::unreachable;
    badge.accessibilityLabel = board.statusItemAccessibilityLabel();
    return badge;
}

void WorkMenuBarController::updateBadge() {
    if (!item_)
        return;
    item_->setBadge(badge(ui_.board(store_), statusImage()));
}

WorkGlanceView &WorkMenuBarController::glance() {
    if (glance_ == nullptr) {
        glance_ = new WorkGlanceView(ui_.board(store_), actions());
        popover_->setContent(glance_);
    }
    return *glance_;
}

void WorkMenuBarController::updateGlance() {
    // A glance not yet built reads the board when it is.
    if (glance_ == nullptr)
        return;
    glance_->setBoard(ui_.board(store_));
    // A popup on screen has to follow the glance's new height; a hidden one is left as it is.
    if (popover_->isShown())
        popover_->adjustSize();
}

void WorkMenuBarController::updateVisibility() {
    if (!item_)
        return;
    // Anything but a stored Boolean counts as shown.
    const bool wanted = defaults_.boolValue(showKey).value_or(true);
    if (item_->isVisible() == wanted)
        return;
    if (wanted) {
        item_->setVisible(true);
        return;
    }
    // The popup goes first, as it hangs below the item and would otherwise stay open with nothing
    // to close it from.
    popover_->dismiss();
    item_->setVisible(false);
}

void WorkMenuBarController::refresh() {
    detach(store_.refresh());
}

void WorkMenuBarController::toggle() {
    if (!item_)
        return;
    if (popover_->isShown()) {
        popover_->dismiss();
        return;
    }
    // The click that closed the popup from outside was on the item itself.
    if (popover_->justClosed())
        return;
    // The popup does not wait for the refresh: it opens with the board as it stands, and later
    // store changes reach it through the willChange connection.
    if (!ui_.isSample())
        refresh();
    // A new glance reads the current board while being built, so only an existing one needs
    // updating.
    if (glance_ == nullptr)
        glance();
    else
        updateGlance();
    popover_->showBelow(item_->anchor());
}

WorkGlanceActions WorkMenuBarController::actions() {
    // The glance holds these callbacks, so they watch the controller through a QPointer and do
    // nothing once it is gone.
    QPointer<WorkMenuBarController> self(this);
    // Every choice but "Try again" closes the popup before the window comes forward.
    auto closing = [self](auto body) {
        // The generic lambda takes whatever the action passes, an entry or nothing, and puts the
        // controller in front of it.
        return [self, body](auto &&...args) {
            if (!self)
                return;
            self->popover_->dismiss();
            body(*self, args...);
        };
    };
    WorkGlanceActions a;
    a.openAttention = closing([](WorkMenuBarController &c, const WorkAttention &entry) {
        // The sample board opens the decision sheet directly and leaves the subject unchanged.
        if (c.ui_.isSample()) {
            c.open_(WorkRoute::needsYou(), WorkSheet::decide);
            return;
        }
        // Set before open_, so the chosen entry is in place when the host handles the route.
        c.ui_.setSubjectID(entry.id);
        c.open_(WorkRoute::needsYou(), std::nullopt);
    });
    a.openItem = closing([](WorkMenuBarController &c, const WorkItem &item) {
        c.open_(WorkRoute::thread(item.id), std::nullopt);
    });
    a.openAll =
        closing([](WorkMenuBarController &c) { c.open_(WorkRoute::allWork(), std::nullopt); });
    a.newWork = closing([](WorkMenuBarController &c) {
        c.open_(std::nullopt, c.ui_.isSample() ? WorkSheet::newWork : WorkSheet::newWorkspace);
    });
    a.settings = closing([](WorkMenuBarController &c) {
        WorkSettingsRoute::shared().setTab(WorkSettingsTab::general);
        c.open_(std::nullopt, WorkSheet::settings);
    });
    // Not wrapped in closing, so the popup stays open and can show the outcome.
    a.retry = [self] {
        if (self)
            self->refresh();
    };
    a.openNeedsYou = closing([](WorkMenuBarController &c) {
        // Clears a subject left by an earlier card, so the list opens without one entry selected.
        c.ui_.setSubjectID(std::nullopt);
        c.open_(WorkRoute::needsYou(), std::nullopt);
    });
    return a;
}

} // namespace overbrow
