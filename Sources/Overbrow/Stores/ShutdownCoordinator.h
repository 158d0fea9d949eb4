#pragma once

// Ends the notch shell's hook intake in order, once per process: every held approval is
// settled, the hook server's queued work is flushed, the server is stopped, and when a
// termination signal started it the process ends with status 0. Its live triggers are the
// application's will-terminate notification and SIGTERM, SIGINT and SIGHUP. Main thread only.

#include "Overbrow/Platform/SignalSource.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace overbrow {

class ApprovalCenter;

class ShutdownCoordinator : public std::enable_shared_from_this<ShutdownCoordinator> {
public:
    struct Trigger {
        enum class Kind { signal, willTerminate };
        Kind kind = Kind::willTerminate;
        int number = 0; // for `signal`

        static Trigger signal(int number) { return {Kind::signal, number}; }
        static Trigger willTerminate() { return {Kind::willTerminate, 0}; }
        bool operator==(const Trigger &) const = default;
    };

    struct Report {
        Trigger trigger;
        int settledHeld = 0;
        bool operator==(const Report &) const = default;
    };

    // Keeps the triggers of one coordinator; it refers to the coordinator weakly. Releasing it
    // removes the observer and gives the three signals back their earlier disposition.
    class LiveTriggers {
    public:
        LiveTriggers() = default;
        ~LiveTriggers();
        LiveTriggers(const LiveTriggers &) = delete;
        LiveTriggers &operator=(const LiveTriggers &) = delete;

        const QMetaObject::Connection &observer() const { return observer_; }
        const std::vector<std::unique_ptr<SignalSource>> &sources() const { return sources_; }

    private:
        friend class ShutdownCoordinator;
        QMetaObject::Connection observer_;
        std::vector<std::unique_ptr<SignalSource>> sources_;
    };

    static std::shared_ptr<ShutdownCoordinator> make(std::function<int()> settleHeld,
                                                     std::function<void()> flush,
                                                     std::function<void()> stopSink,
                                                     std::function<void(int)> exit);
    // Over the approval centre that `center` yields afresh in each step.
    static std::shared_ptr<ShutdownCoordinator> make(std::function<ApprovalCenter &()> center,
                                                     std::function<void(int)> exit);

    // Runs the sequence once; nothing on any later call.
    std::optional<Report> run(const Trigger &trigger);
    bool hasRun() const { return hasRun_; }

    // The will-terminate observer runs the sequence without the exit step; each signal runs
    // it whole. A signal that finds its coordinator gone takes the course it would have without
    // one, instead of being swallowed: the other listeners of the signal (the application's
    // orderly quit) have it, and with none it ends the process.
    std::unique_ptr<LiveTriggers> installLiveTriggers();

    static constexpr int liveSignals[] = {15, 2, 1}; // SIGTERM, SIGINT, SIGHUP, in this order

private:
    ShutdownCoordinator() = default;

    std::function<int()> settleHeld_;
    std::function<void()> flush_;
    std::function<void()> stopSink_;
    std::function<void(int)> exitProcess_;
    bool hasRun_ = false;
};

} // namespace overbrow
