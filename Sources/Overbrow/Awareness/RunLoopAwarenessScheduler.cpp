/*
 * Wraps a QTimer so that each timeout posts the action to the application's event queue, with a
 * shared flag deciding at delivery whether it still runs.
 */
#include "Overbrow/Awareness/RunLoopAwarenessScheduler.h"

#include <algorithm>
#include <cmath>

namespace overbrow {

TimerCancellable::TimerCancellable(double seconds, bool repeating, std::function<void()> action) {
    timer_.setSingleShot(!repeating);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(std::llround(seconds * 1000)));
    // The flag is captured by value instead of this, so a posted call can outlive the timer object
    // and still find the flag.
    QObject::connect(&timer_, &QTimer::timeout, &timer_,
                     [live = live_, action = std::move(action)] {
                         QMetaObject::invokeMethod(
                             QCoreApplication::instance(),
                             [live, action] {
                                 if (*live)
                                     action();
                             },
                             Qt::QueuedConnection);
                     });
    timer_.start();
}

TimerCancellable::~TimerCancellable() {
    cancel();
}

// Clearing the flag drops a call already posted; stopping the timer prevents further ones. The
// destructor does the same, so the caller must keep the returned object.
void TimerCancellable::cancel() {
    *live_ = false;
    timer_.stop();
}

std::unique_ptr<AwarenessCancellable>
RunLoopAwarenessScheduler::after(double seconds, std::function<void()> action) {
    // A delay of 0 becomes 50 ms.
    return std::make_unique<TimerCancellable>(std::max(seconds, minimumDelay), false,
                                              std::move(action));
}

std::unique_ptr<AwarenessCancellable>
RunLoopAwarenessScheduler::every(double seconds, std::function<void()> action) {
    return std::make_unique<TimerCancellable>(std::max(seconds, minimumInterval), true,
                                              std::move(action));
}

} // namespace overbrow
