/*
 * Keeps one AwarenessContentView child supplied with inputs taken from the controller, the clock
 * and the view's own expanded and privacy state. The constructor wires the child's callbacks and
 * gives it a first set of inputs; after that the controller's signals, the timer, a new clock, the
 * user's toggles and each show all lead to render, which builds a complete new set. The timer runs
 * only between a show and the next hide. The controller is not owned and may be destroyed first,
 * so it is checked before each later use.
 */
#include "Overbrow/Awareness/AwarenessActivityView.h"

#include "Overbrow/Awareness/AwarenessContentView.h"
#include "Overbrow/Awareness/AwarenessController.h"

#include <QHideEvent>
#include <QVBoxLayout>

#include <utility>

namespace overbrow {

AwarenessActivityView::AwarenessActivityView(AwarenessController &controller,
                                             AwarenessSettings settings,
                                             std::function<void(const MainRoute &)> onRoute,
                                             std::function<void(const QString &, bool)> onDecide,
                                             std::function<void()> onOpenTarnwick,
                                             std::function<void(double)> onMeasuredHeight,
                                             QWidget *parent)
    : QWidget(parent), controller_(&controller), settings_(settings),
      hideDetails_(settings.hideDetails()), onRoute_(std::move(onRoute)),
      onDecide_(std::move(onDecide)), onOpenTarnwick_(std::move(onOpenTarnwick)),
      onMeasuredHeight_(std::move(onMeasuredHeight)),
      clock_([] { return QDateTime::currentDateTimeUtc(); }) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    AwarenessContentView::Callbacks callbacks;
    // The expanded state lives here, not in the child, which learns of the change through the
    // inputs that render passes.
    callbacks.onToggleExpanded = [this] {
        isExpanded_ = !isExpanded_;
        render();
    };
    callbacks.onRoute = [this](const MainRoute &route) {
        if (onRoute_)
            onRoute_(route);
    };
    callbacks.onDecide = [this](const QString &id, bool allow) {
        if (onDecide_)
            onDecide_(id, allow);
    };
    callbacks.onRefresh = [this] {
        if (controller_)
            controller_->refresh();
    };
    callbacks.onOpenTarnwick = [this] {
        if (onOpenTarnwick_)
            onOpenTarnwick_();
    };
    // Stored as well as kept, so that the next reopening, which reads the settings again, finds
    // the same choice.
    callbacks.onSetHideDetails = [this](bool hide) {
        settings_.setHideDetails(hide);
        hideDetails_ = hide;
        render();
    };
    // sizeHint forwards to the child, so a new height makes the old hint stale; the layout around
    // this view is told before the owner is.
    callbacks.onMeasuredHeight = [this](double height) {
        updateGeometry();
        if (onMeasuredHeight_)
            onMeasuredHeight_(height);
    };
    // render cannot serve here, as content_ does not exist yet. The time is read once, so that
    // freshness is judged at the same moment that is displayed.
    AwarenessContentView::Inputs inputs;
    inputs.model = controller.model();
    inputs.hideDetails = hideDetails_;
    inputs.now = clock_();
    inputs.isFresh = controller.isFresh(inputs.now);
    inputs.leadDecisionId = controller.leadDecisionId();
    content_ = new AwarenessContentView(std::move(inputs), std::move(callbacks), this);
    layout->addWidget(content_);

    connect(&controller, &AwarenessController::modelChanged, this, &AwarenessActivityView::render);
    connect(&controller, &AwarenessController::leadDecisionIdChanged, this,
            &AwarenessActivityView::render);
    // Without a controller render does nothing, so further ticks would be wasted; the last content
    // stays on view.
    connect(&controller, &QObject::destroyed, this, [this] { timeline_.stop(); });
    // 30 × 1000 = 30,000 ms. The timer is only set up here; showEvent starts it.
    timeline_.setInterval(rerenderSeconds * 1000);
    connect(&timeline_, &QTimer::timeout, this, &AwarenessActivityView::tick);
}

void AwarenessActivityView::setClock(std::function<QDateTime()> clock) {
    clock_ = std::move(clock);
    render();
}

void AwarenessActivityView::tick() {
    render();
}

void AwarenessActivityView::render() {
    if (!controller_)
        return;
    AwarenessContentView::Inputs inputs;
    inputs.model = controller_->model();
    inputs.hideDetails = hideDetails_;
    inputs.now = clock_();
    inputs.isFresh = controller_->isFresh(inputs.now);
    inputs.isExpanded = isExpanded_;
    inputs.leadDecisionId = controller_->leadDecisionId();
    content_->setInputs(std::move(inputs));
}

QSize AwarenessActivityView::sizeHint() const {
    return content_->sizeHint();
}

// Renders before refreshing, so the model already at hand appears at once and newer data follows
// through modelChanged. On the very first show closed_ is false and the state from the constructor
// stands.
void AwarenessActivityView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!controller_)
        return;
    // A surface opened again shows the stack as new: collapsed, with the stored privacy switch.
    if (std::exchange(closed_, false)) {
        isExpanded_ = false;
        hideDetails_ = settings_.hideDetails();
    }
    timeline_.start();
    render();
    controller_->refresh();
}

// A spontaneous hide comes from the window system, as when the window is minimised: the timer
// stops, but the expanded state survives. A hide by the application sets closed_, which makes the
// next show start over.
void AwarenessActivityView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    timeline_.stop();
    if (!event->spontaneous())
        closed_ = true;
}

} // namespace overbrow
