#pragma once

// The awareness controller's timers on the GUI thread's event loop. An action runs on a later
// turn of the loop, never inside the timer's own callback, and never after its cancel.

#include "Overbrow/Awareness/AwarenessSeams.h"

#include <QTimer>

#include <memory>

namespace overbrow {

class TimerCancellable : public AwarenessCancellable {
public:
    TimerCancellable(double seconds, bool repeating, std::function<void()> action);
    ~TimerCancellable() override;
    void cancel() override;

    const QTimer &timer() const { return timer_; }

private:
    QTimer timer_;
    std::shared_ptr<bool> live_ = std::make_shared<bool>(true);
};

class RunLoopAwarenessScheduler : public AwarenessScheduling {
public:
    static constexpr double minimumDelay = 0.05;   // seconds, one-shot
    static constexpr double minimumInterval = 1.0; // seconds, repeating

    std::unique_ptr<AwarenessCancellable> after(double seconds,
                                                std::function<void()> action) override;
    std::unique_ptr<AwarenessCancellable> every(double seconds,
                                                std::function<void()> action) override;
};

} // namespace overbrow
