/*
 * Runs the shutdown steps at most once and, when a signal started them, calls the exit function at
 * the end. make() stores the steps as callables, and installLiveTriggers() connects the
 * application's quit and the signals to run(). All triggers share hasRun_, so the first to arrive
 * does the work. The handlers hold the coordinator weakly, so someone else must keep it alive.
 */
#include "Overbrow/Stores/ShutdownCoordinator.h"

#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"

#include <QCoreApplication>
#include <QThread>

#include <csignal>

namespace overbrow {

// The header spells the numbers as literals; this stops the build on a platform where they differ.
static_assert(ShutdownCoordinator::liveSignals[0] == SIGTERM &&
              ShutdownCoordinator::liveSignals[1] == SIGINT &&
              ShutdownCoordinator::liveSignals[2] == SIGHUP);

namespace {
bool onMainThread() {
    // Without an application object there is no main thread to compare with, so the check passes.
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
} // namespace

ShutdownCoordinator::LiveTriggers::~LiveTriggers() {
    // Does nothing for an empty connection, as when no application existed at installation.
    QObject::disconnect(observer_);
}

std::shared_ptr<ShutdownCoordinator> ShutdownCoordinator::make(std::function<int()> settleHeld,
                                                               std::function<void()> flush,
                                                               std::function<void()> stopSink,
                                                               std::function<void(int)> exit) {
    std::shared_ptr<ShutdownCoordinator> coordinator(new ShutdownCoordinator);
    coordinator->settleHeld_ = std::move(settleHeld);
    coordinator->flush_ = std::move(flush);
    coordinator->stopSink_ = std::move(stopSink);
    coordinator->exitProcess_ = std::move(exit);
    return coordinator;
}

std::shared_ptr<ShutdownCoordinator>
ShutdownCoordinator::make(std::function<ApprovalCenter &()> center, std::function<void(int)> exit) {
    return make([center] { return center().settleAllHeld(HookSettleReason::appQuit); },
                [center] { center().feed().sink().flushClosures(); },
                [center] { center().feed().stopSink(); }, std::move(exit));
}

std::optional<ShutdownCoordinator::Report> ShutdownCoordinator::run(const Trigger &trigger) {
    if (hasRun_)
        return std::nullopt;
    // Taken before the first step, so a trigger arriving meanwhile finds the sequence spent.
    hasRun_ = true;
    // Settling precedes the flush so that work it queues is flushed before the sink stops. A step
    // that was not supplied is skipped, and a missing settle step reports 0.
    const int settled = settleHeld_ ? settleHeld_() : 0;
    if (flush_)
        flush_();
    if (stopSink_)
        stopSink_();
    // After a quit notification the process is already ending, so only a signal calls exit. The
    // report then reaches the caller only if that function returns.
    if (trigger.kind == Trigger::Kind::signal && exitProcess_)
        exitProcess_(0);
    return Report{trigger, settled};
}

std::unique_ptr<ShutdownCoordinator::LiveTriggers> ShutdownCoordinator::installLiveTriggers() {
    auto triggers = std::make_unique<LiveTriggers>();
    // This needs a coordinator owned by a shared_ptr; the private constructor and make() see to
    // that.
    const std::weak_ptr<ShutdownCoordinator> weak = weak_from_this();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        triggers->observer_ = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [weak] {
            Q_ASSERT(onMainThread());
            if (const auto coordinator = weak.lock())
                coordinator->run(Trigger::willTerminate());
        });
    }
    for (const int number : liveSignals) {
        triggers->sources_.push_back(std::make_unique<SignalSource>(number, [weak, number] {
            Q_ASSERT(onMainThread());
            if (const auto coordinator = weak.lock())
                coordinator->run(Trigger::signal(number));
            else if (SignalSource::sourcesOf(number) == 1)
                SignalSource::raiseWithDefaultAction(number);
        }));
    }
    return triggers;
}

} // namespace overbrow
