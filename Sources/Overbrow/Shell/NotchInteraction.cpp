/*
 * Turns pointer moves, left-button changes and the Escape and Return keys into delegate calls,
 * through handlers that install() registers and stop() removes. Each handler looks the delegate up
 * when its event arrives, so the delegate can be replaced without installing again. The stored
 * tokens double as the record of being installed.
 */
#include "Overbrow/Shell/NotchInteraction.h"

#include "Overbrow/Shell/InteractionClock.h"

#include <QPointer>

namespace overbrow {

NotchInteraction::NotchInteraction(NotchInteractionDelegate *delegate, EventMonitors &monitors,
                                   QObject *parent)
    : QObject(parent), platform_(monitors) {
    setDelegate(delegate);
}

NotchInteraction::~NotchInteraction() = default;

// The lifetime is taken along with the pointer. A null delegate leaves it empty, which counts as
// expired, so delegate() answers none just as it does after destruction.
void NotchInteraction::setDelegate(NotchInteractionDelegate *delegate) {
    delegate_ = delegate;
    delegateLifetime_ = delegate ? delegate->lifetime_ : nullptr;
}

NotchInteractionDelegate *NotchInteraction::delegate() const {
    return delegateLifetime_.expired() ? nullptr : delegate_;
}

GlobalMonitoring NotchInteraction::globalMonitoring() const {
    return monitoring_ ? *monitoring_ : platform_.globalMonitoring();
}

// A registration that yields no token is skipped, so monitorCount() counts only those that
// succeeded.
void NotchInteraction::add(std::optional<EventMonitors::Token> token) {
    if (token)
        monitors_.push_back(*token);
}

void NotchInteraction::install() {
    if (!monitors_.empty())
        return;
    const QPointer<NotchInteraction> self(this);
    // What each handler reaches: none once the interaction or its delegate is gone.
    const auto target = [self]() -> NotchInteractionDelegate * {
        return self ? self->delegate() : nullptr;
    };
    using Event = MonitoredEvent;

    add(platform_.addGlobalMonitor(mouseMoved | leftMouseDragged, [target](const Event &) {
        if (auto *d = target())
            d->notchPointerMoved();
    }));
    add(platform_.addLocalMonitor(mouseMoved | leftMouseDragged, [target](const Event &e) {
        auto *d = target();
        if (d == nullptr)
            return false;
        d->notchPointerMoved();
        // Looked up again because notchPointerMoved() may have destroyed or replaced the delegate.
        d = target();
        return d != nullptr && d->notchPointerOverOpenPanel() && !d->notchOwnsWindow(e.target);
    }));
    add(platform_.addGlobalMonitor(leftMouseDown, [target](const Event &) {
        if (auto *d = target())
            d->notchMouseDown(InteractionClock::now());
    }));
    add(platform_.addGlobalMonitor(leftMouseUp, [target](const Event &) {
        if (auto *d = target())
            d->notchMouseUp(InteractionClock::now());
    }));
    add(platform_.addLocalMonitor(leftMouseUp, [target](const Event &) {
        if (auto *d = target())
            d->notchMouseUp(InteractionClock::now());
        // The release is only observed; passing it on lets the widget under the pointer finish its
        // click.
        return false;
    }));
    add(platform_.addGlobalMonitor(keyDown, [target](const Event &e) {
        if (e.keyCode != Event::escapeKey)
            return;
        if (auto *d = target())
            d->notchEscape();
    }));
    add(platform_.addLocalMonitor(keyDown, [target](const Event &e) {
        if (e.keyCode != Event::escapeKey)
            return false;
        auto *d = target();
        if (d == nullptr)
            return false;
        // The panel's content has first claim on Escape; notchEscape() runs only if the content
        // left it unused.
        if (d->notchEscapeConsumedByContent())
            return true;
        d = target();
        return d != nullptr && d->notchEscape();
    }));
    add(platform_.addLocalMonitor(keyDown, [target](const Event &e) {
        if (e.keyCode != Event::returnKey)
            return false;
        auto *d = target();
        return d != nullptr && d->notchReturnPressed();
    }));
    // Kept so that globalMonitoring() later reports what held at installation.
    monitoring_ = platform_.globalMonitoring();
}

void NotchInteraction::stop() {
    for (const EventMonitors::Token token : monitors_)
        platform_.removeMonitor(token);
    monitors_.clear();
}

} // namespace overbrow
