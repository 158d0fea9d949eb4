#pragma once

// The stage logic of the notch panel: which of closed, peek and open to show, from the
// pointer, clicks, Escape, drags, peek requests and the passing of time. A plain value without
// a clock of its own: every event carries its time in seconds of a monotonic clock, and
// delayed transitions wait as deadlines that tick(at:) carries out.

#include "Overbrow/Awareness/WingHUD.h"
#include "Overbrow/Design/NotchPeek.h"
#include "Overbrow/Design/NotchSize.h"
#include "Overbrow/Stores/CaughtItem.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace overbrow {

// The six delays of the machine, in seconds.
struct NotchTiming {
    double hoverToPeek = 0.12;
    double peekToOpen = 0.55;
    double pointerExitClose = 0.3;
    double closeGrace = 0.3;
    double defaultPeekDuration = 2.5;
    double dragDwell = 0.25;

    // The values in the order the initialiser takes them (the exit close last).
    static NotchTiming make(double hoverToPeek, double peekToOpen, double closeGrace,
                            double defaultPeekDuration, double dragDwell, double pointerExitClose);
    static const NotchTiming &recovered();

    bool operator==(const NotchTiming &) const = default;
};

enum class PendingKind { toPeek, toOpen, close, dragOpen };

struct PendingTransition {
    PendingKind kind = PendingKind::toPeek;
    double deadline = 0;
    bool operator==(const PendingTransition &) const = default;
};

struct PeekLimiterState {
    std::map<QString, double> lastByKey;
    std::vector<double> admittedAt;
    bool operator==(const PeekLimiterState &) const = default;
};

// The rate limit of keyed peeks: one per key a minute, four a minute in all.
namespace PeekLimiter {
inline constexpr double perKeyCooldown = 60;
inline constexpr int perMinuteBudget = 4;
bool isAdmitted(const QString &key, double at, const PeekLimiterState &state);
PeekLimiterState recording(const QString &key, double at, const PeekLimiterState &state);
PeekLimiterState pruned(double at, const PeekLimiterState &state);
} // namespace PeekLimiter

class NotchStateMachine {
public:
    static constexpr int peekQueueLimit = 20;
    static constexpr int peekDecisionLimit = 50;

    NotchStateMachine(NotchTiming timing, bool opensFromPeekOnHover);

    // Pointer.
    void pointerEntered(double at);
    void pointerDeparted(double at);
    void dwellCommitted(double at);
    // Commands.
    void click(double at);
    void escape(double at);
    void clearExplicitOpen();
    // Peeks.
    void peekRequested(std::optional<double> duration, double at);
    // True when the peek is shown at once.
    bool requestPeek(PeekKind kind, bool needsDecision, std::optional<double> duration,
                     const std::optional<QString> &key, double at);
    // Queues the HUD peek of an implemented kind through the limiter (key "hud." and the
    // kind); true when a queued peek went on screen during this call.
    bool requestHUDPeek(WingHUDKind kind, double at);
    void endActivePeek(double at);
    void cancelQueuedPeeks(PeekKind kind);
    bool promoteNextQueued(double at);
    // Drags.
    void dragEntered(double at);
    void dragExited(double at);
    void dragHoverStarted(double at);
    void dragHoverTick(double at);
    void dragHoverEnded(double at);
    void caught(const QList<CaughtItem> &items, double at);
    // Time: true when the visible state changed.
    bool tick(double at);
    // The earliest time at which a tick could change something.
    std::optional<double> nextDeadline() const;

    const NotchTiming &timing() const { return timing_; }
    bool opensFromPeekOnHover() const { return opensFromPeekOnHover_; }
    NotchSize size() const { return size_; }
    bool isPointerInside() const { return isPointerInside_; }
    bool explicitOpen() const { return explicitOpen_; }
    const std::optional<PendingTransition> &pending() const { return pending_; }
    const std::optional<double> &peekExpiresAt() const { return peekExpiresAt_; }
    const QList<QueuedPeek> &peekQueue() const { return peekQueue_; }
    const std::optional<QueuedPeek> &activePeek() const { return activePeek_; }
    int overflowedDecisions() const { return overflowedDecisions_; }
    const PeekLimiterState &limiterState() const { return limiterState_; }
    bool isDragHovering() const { return isDragHovering_; }
    const std::optional<double> &lastDragHoverTickAt() const { return lastDragHoverTickAt_; }
    const QList<CaughtItem> &caughtItems() const { return caughtItems_; }
    const std::optional<double> &lastCatchAt() const { return lastCatchAt_; }
    const std::optional<double> &lastDragEndedAt() const { return lastDragEndedAt_; }
    bool exitIsDragClassified() const { return exitIsDragClassified_; }

    bool operator==(const NotchStateMachine &) const = default;

private:
    void setPending(PendingKind kind, double deadline) {
        pending_ = PendingTransition{kind, deadline};
    }

    NotchTiming timing_;
    bool opensFromPeekOnHover_;
    NotchSize size_ = NotchSize::closed;
    bool isPointerInside_ = false;
    bool explicitOpen_ = false;
    std::optional<PendingTransition> pending_;
    std::optional<double> peekExpiresAt_;
    QList<QueuedPeek> peekQueue_;
    std::optional<QueuedPeek> activePeek_;
    int overflowedDecisions_ = 0;
    PeekLimiterState limiterState_;
    bool isDragHovering_ = false;
    std::optional<double> lastDragHoverTickAt_;
    QList<CaughtItem> caughtItems_;
    std::optional<double> lastCatchAt_;
    std::optional<double> lastDragEndedAt_;
    bool exitIsDragClassified_ = false;
};

} // namespace overbrow
