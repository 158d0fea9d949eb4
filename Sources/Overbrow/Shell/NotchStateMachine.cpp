/*
 * Turns pointer, click, drag and peek events into one of three sizes. An event either changes the
 * size at once or fills the single pending slot, where a new transition replaces the old one; the
 * expiry of a peek is a separate deadline. tick() carries out both, and nextDeadline() tells when
 * it is next worth calling. Requested peeks pass the limiter into a queue, from which
 * promoteNextQueued() takes one only while the notch is closed and idle. All times must come from
 * the same clock.
 */
#include "Overbrow/Shell/NotchStateMachine.h"

#include <algorithm>

namespace overbrow {

// All six parameters are doubles, so swapped arguments still compile. The order differs from that
// of the fields.
NotchTiming NotchTiming::make(double hoverToPeek, double peekToOpen, double closeGrace,
                              double defaultPeekDuration, double dragDwell,
                              double pointerExitClose) {
    NotchTiming t;
    t.hoverToPeek = hoverToPeek;
    t.peekToOpen = peekToOpen;
    t.pointerExitClose = pointerExitClose;
    t.closeGrace = closeGrace;
    t.defaultPeekDuration = defaultPeekDuration;
    t.dragDwell = dragDwell;
    return t;
}

const NotchTiming &NotchTiming::recovered() {
    static const NotchTiming t = make(0.12, 0.55, 0.3, 2.5, 0.25, 0.3);
    return t;
}

namespace PeekLimiter {

namespace {
// The same 60 second window serves the per-key and the overall limit. The comparison is strict: an
// entry from time 0 still counts at 59.9 but no longer at 60.
bool recent(double time, double at) {
    return time > at - perKeyCooldown;
}
} // namespace

bool isAdmitted(const QString &key, double at, const PeekLimiterState &state) {
    if (auto found = state.lastByKey.find(key);
        found != state.lastByKey.end() && recent(found->second, at))
        return false;
    // With admissions at 0, 10, 20 and 30, a new key is refused at 40. At 60 the first has left
    // the window, three remain, and it passes.
    const auto inWindow = std::count_if(state.admittedAt.begin(), state.admittedAt.end(),
                                        [at](double time) { return recent(time, at); });
    return inWindow < perMinuteBudget;
}

PeekLimiterState recording(const QString &key, double at, const PeekLimiterState &state) {
    PeekLimiterState next = state;
    next.lastByKey[key] = at;
    next.admittedAt.push_back(at);
    std::erase_if(next.admittedAt, [at](double time) { return !recent(time, at); });
    return next;
}

// Drops only entries that isAdmitted() would ignore anyway, so no answer changes; it keeps the map
// from growing with every key ever seen.
PeekLimiterState pruned(double at, const PeekLimiterState &state) {
    PeekLimiterState next = state;
    std::erase_if(next.lastByKey, [at](const auto &entry) { return !recent(entry.second, at); });
    std::erase_if(next.admittedAt, [at](double time) { return !recent(time, at); });
    return next;
}

} // namespace PeekLimiter

NotchStateMachine::NotchStateMachine(NotchTiming timing, bool opensFromPeekOnHover)
    : timing_(timing), opensFromPeekOnHover_(opensFromPeekOnHover) {}

// Entering a closed notch at 10 gives a peek at 10.12 and, if hovering opens peeks, the open panel
// at 10.67 with the default delays. On an open notch it cancels a close that is under way. During
// a drag hover the pending slot is left alone, so the drag's own opening survives.
void NotchStateMachine::pointerEntered(double at) {
    isPointerInside_ = true;
    exitIsDragClassified_ = false;
    if (isDragHovering_)
        return;
    if (size_ == NotchSize::closed)
        setPending(PendingKind::toPeek, at + timing_.hoverToPeek);
    else if (size_ == NotchSize::peek && opensFromPeekOnHover_)
        setPending(PendingKind::toOpen, at + timing_.peekToOpen);
    else
        pending_.reset();
}

void NotchStateMachine::pointerDeparted(double at) {
    isPointerInside_ = false;
    if (isDragHovering_) {
        exitIsDragClassified_ = true;
        return;
    }
    // A departure up to 0.25 s after the drag ended still counts as part of the drag, which lets
    // dwellCommitted() act on it.
    exitIsDragClassified_ = lastDragEndedAt_ && at - *lastDragEndedAt_ <= timing_.dragDwell;
    // This has to come before the promotion below, which refuses to run while a transition is
    // pending. Peeks held back while the pointer was inside get their chance here.
    if (pending_ &&
        (pending_->kind == PendingKind::toPeek || pending_->kind == PendingKind::toOpen))
        pending_.reset();
    if (size_ == NotchSize::closed)
        promoteNextQueued(at);
    else
        setPending(PendingKind::close, at + timing_.pointerExitClose);
}

// Works once per drag exit: the flag is used up here, and the new deadline replaces a close
// already pending.
void NotchStateMachine::dwellCommitted(double at) {
    if (size_ == NotchSize::closed || isPointerInside_ || !exitIsDragClassified_)
        return;
    exitIsDragClassified_ = false;
    setPending(PendingKind::close, at + timing_.closeGrace);
}

// Peeks still in the queue are kept and wait until the notch closes.
void NotchStateMachine::click(double) {
    if (size_ == NotchSize::open)
        return;
    size_ = NotchSize::open;
    explicitOpen_ = true;
    pending_.reset();
    peekExpiresAt_.reset();
    activePeek_.reset();
}

// Also empties the queue, so no peek follows at once. The pointer counts as outside even if it is
// still over the notch; a new pointerEntered() is needed before hovering works again. The
// limiter's record remains.
void NotchStateMachine::escape(double) {
    size_ = NotchSize::closed;
    isPointerInside_ = false;
    explicitOpen_ = false;
    exitIsDragClassified_ = false;
    isDragHovering_ = false;
    pending_.reset();
    peekExpiresAt_.reset();
    activePeek_.reset();
    peekQueue_.clear();
}

void NotchStateMachine::clearExplicitOpen() {
    explicitOpen_ = false;
}

// Skips queue and limiter and leaves no active peek, so endActivePeek() does not end it; its
// expiry does.
void NotchStateMachine::peekRequested(std::optional<double> duration, double at) {
    if (size_ != NotchSize::closed)
        return;
    size_ = NotchSize::peek;
    isPointerInside_ = false;
    pending_.reset();
    peekExpiresAt_ = at + duration.value_or(timing_.defaultPeekDuration);
}

bool NotchStateMachine::requestPeek(PeekKind kind, bool needsDecision,
                                    std::optional<double> duration,
                                    const std::optional<QString> &key, double at) {
    if (activePeek_ && activePeek_->kind == kind)
        return false;
    // Peeks that need a decision, or have no key, bypass the limiter. A keyed one uses up its slot
    // when it is queued, even if it is shown later or not at all.
    if (key && !needsDecision) {
        if (!PeekLimiter::isAdmitted(*key, at, limiterState_))
            return false;
        limiterState_ = PeekLimiter::recording(*key, at, PeekLimiter::pruned(at, limiterState_));
    }
    peekQueue_.append(QueuedPeek{kind, needsDecision, duration});
    // The limit is checked after the append, so a 21st entry pushes out the oldest. The counter
    // stops at 50.
    if (peekQueue_.size() > peekQueueLimit) {
        peekQueue_.removeFirst();
        if (overflowedDecisions_ < peekDecisionLimit)
            ++overflowedDecisions_;
    }
    // The queue is served from the front, so true can mean that an earlier peek went up instead of
    // this one.
    return promoteNextQueued(at);
}

bool NotchStateMachine::requestHUDPeek(WingHUDKind kind, double at) {
    const std::optional<PeekKind> peek = WingHUDKinds::peekKind(kind);
    if (!peek)
        return false;
    return requestPeek(*peek, false, std::nullopt, WingHUDKinds::limiterKey(kind), at);
}

void NotchStateMachine::endActivePeek(double at) {
    if (!activePeek_)
        return;
    activePeek_.reset();
    peekExpiresAt_.reset();
    // A leftover transition would block the promotion below. With the pointer still inside, the
    // next peek waits until it leaves.
    pending_.reset();
    if (size_ == NotchSize::peek) {
        size_ = NotchSize::closed;
        promoteNextQueued(at);
    }
}

void NotchStateMachine::cancelQueuedPeeks(PeekKind kind) {
    peekQueue_.removeIf([kind](const QueuedPeek &peek) { return peek.kind == kind; });
}

bool NotchStateMachine::promoteNextQueued(double at) {
    if (size_ != NotchSize::closed || pending_ || isPointerInside_ || isDragHovering_ ||
        peekQueue_.isEmpty())
        return false;
    const QueuedPeek next = peekQueue_.takeFirst();
    activePeek_ = next;
    size_ = NotchSize::peek;
    pending_.reset();
    // A peek that needs a decision gets no expiry, so time alone does not end it.
    if (next.needsDecision)
        peekExpiresAt_.reset();
    else
        peekExpiresAt_ = at + next.duration.value_or(timing_.defaultPeekDuration);
    return true;
}

void NotchStateMachine::dragEntered(double at) {
    if (size_ == NotchSize::closed)
        setPending(PendingKind::toPeek, at + timing_.dragDwell);
}

void NotchStateMachine::dragExited(double) {
    if (size_ == NotchSize::closed && pending_ && pending_->kind == PendingKind::toPeek)
        pending_.reset();
}

void NotchStateMachine::dragHoverStarted(double at) {
    isDragHovering_ = true;
    // Dropping the pending transition keeps an open panel from closing under the drag; from closed
    // or peek the panel opens after the dwell.
    if (size_ == NotchSize::open)
        pending_.reset();
    else
        setPending(PendingKind::dragOpen, at + timing_.dragDwell);
}

void NotchStateMachine::dragHoverTick(double at) {
    // Ticks outside a hover are ignored, so a late one cannot bring back the time that
    // dragHoverEnded() cleared.
    if (isDragHovering_)
        lastDragHoverTickAt_ = at;
}

void NotchStateMachine::dragHoverEnded(double at) {
    isDragHovering_ = false;
    lastDragEndedAt_ = at;
    if (pending_ && pending_->kind == PendingKind::dragOpen)
        pending_.reset();
    lastDragHoverTickAt_.reset();
}

void NotchStateMachine::caught(const QList<CaughtItem> &items, double at) {
    if (items.isEmpty())
        return;
    caughtItems_.append(items);
    if (caughtItems_.size() > CaughtItem::ringCapacity)
        caughtItems_.remove(0, caughtItems_.size() - CaughtItem::ringCapacity);
    lastCatchAt_ = at;
}

// Expiry is handled first and clears the pending slot, so when both are due the peek ends and the
// transition is lost. At most one pending transition runs per call; one set during the call waits
// for the next tick even if it is already due.
bool NotchStateMachine::tick(double at) {
    bool changed = false;
    if (peekExpiresAt_ && size_ == NotchSize::peek && !isPointerInside_ && at >= *peekExpiresAt_) {
        size_ = NotchSize::closed;
        peekExpiresAt_.reset();
        pending_.reset();
        activePeek_.reset();
        promoteNextQueued(at);
        changed = true;
    }
    if (!pending_ || at < pending_->deadline)
        return changed;
    const PendingTransition due = *pending_;
    // Emptied before the switch, because promoteNextQueued() refuses while it is filled and the
    // peek case may fill it again.
    pending_.reset();
    switch (due.kind) {
    case PendingKind::toPeek:
        if (size_ != NotchSize::closed)
            break;
        // A hover peek sets no expiry; pointerDeparted() schedules its end.
        size_ = NotchSize::peek;
        // Counted from the deadline, so that a late tick does not stretch the hover.
        if (opensFromPeekOnHover_ && isPointerInside_)
            setPending(PendingKind::toOpen, due.deadline + timing_.peekToOpen);
        changed = true;
        break;
    case PendingKind::toOpen:
        if (size_ != NotchSize::peek)
            break;
        size_ = NotchSize::open;
        peekExpiresAt_.reset();
        activePeek_.reset();
        changed = true;
        break;
    case PendingKind::close: {
        if (size_ == NotchSize::closed)
            break;
        const std::optional<QueuedPeek> shown = activePeek_;
        activePeek_.reset();
        size_ = NotchSize::closed;
        explicitOpen_ = false;
        peekExpiresAt_.reset();
        // Must be cleared before the promotion below, which does nothing during a drag hover.
        isDragHovering_ = false;
        // A decision the user has not made yet comes back first.
        if (shown && shown->needsDecision)
            peekQueue_.prepend(*shown);
        // A decision peek put back above is shown again within this same tick, so its size can
        // read peek both before and after while the call still returns true.
        promoteNextQueued(at);
        changed = true;
        break;
    }
    case PendingKind::dragOpen:
        if (size_ == NotchSize::open)
            break;
        size_ = NotchSize::open;
        peekExpiresAt_.reset();
        activePeek_.reset();
        changed = true;
        break;
    }
    return changed;
}

// Uses the same conditions as tick(): an expiry is left out while the pointer is inside, since a
// tick would not act on it. A peek expiring at 102.5 whose pointer left at 101 gives 101.3, the
// close deadline. Without a value there is nothing to wait for.
std::optional<double> NotchStateMachine::nextDeadline() const {
    std::optional<double> next;
    if (pending_)
        next = pending_->deadline;
    if (size_ == NotchSize::peek && peekExpiresAt_ && !isPointerInside_)
        next = next ? std::min(*next, *peekExpiresAt_) : *peekExpiresAt_;
    return next;
}

} // namespace overbrow
