// Starting the workspace service when none answers, and connecting once a slow one answers.

#include "Overbrow/Agents/AgentTasks.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Workspace/TarnwickFailureCopy.h"

#include "Overbrow/Foundation/DetachedTask.h"

#include <QDeadlineTimer>

namespace overbrow {

namespace {
const QString stillStartingText = QStringLiteral("Tarnwick is still starting.");
const QString didNotStartText = QStringLiteral("Tarnwick did not start.");
} // namespace

// Ties the start to the preparation's stop source, so a stop of the preparation ends this wait as
// well.
QCoro::Task<TarnwickAgentService::ViewerStart>
TarnwickAgentService::startUp(QString executable, Environment environment) {
    co_return co_await startUp(std::move(executable), std::move(environment),
                               prepareStop_.get_token());
}

// Launches the process and polls its output until it reports listening, ends, or runs out of time.
// An early exit or an expired deadline is followed by a health probe before the start is given up.
QCoro::Task<TarnwickAgentService::ViewerStart>
TarnwickAgentService::startUp(QString executable, Environment environment, std::stop_token token) {
    Self self(this);
    LaunchRequest request;
    request.executable = executable;
    // Harnesses are left to the consent-checked connect flows; this run is meant to bring up the
    // service only.
    request.arguments = TarnwickAgents::upArguments() << QStringLiteral("--no-connect");
    request.environment = environment;
    // Shared ownership lets the pipe readers keep buffers and gate even if this coroutine returns
    // first.
    auto standardOutput = std::make_shared<PipeBuffer>();
    auto standardError = std::make_shared<PipeBuffer>();
    auto gate = std::make_shared<DrainGate>();

    auto launched = io_.launch(request);
    if (!launched) {
        setStartupFailure(launched.error());
        co_return ViewerStart::failed;
    }
    ownedUp_ = std::move(*launched);
    // Points into ownedUp_, so it is valid only while the service lives. The loop therefore tests
    // self before each use.
    ChildProcess *process = ownedUp_.get();
    setUpInProgress(true);
    // Both pipes have to be read continuously; a full pipe would block the child.
    if (const int fd = process->takeStandardOutput(); fd >= 0)
        drain(fd, standardOutput, gate);
    if (const int fd = process->takeStandardError(); fd >= 0)
        drain(fd, standardError, gate);

    const QDeadlineTimer deadline(
        std::chrono::duration_cast<std::chrono::milliseconds>(timings_.startupDeadline));
    bool exited = false;
    while (!deadline.hasExpired()) {
        if (!self || halted(token))
            co_return ViewerStart::stillStarting;
        if (!process->isRunning()) {
            exited = true;
            break;
        }
        // No exit code is passed while the process runs; the verdict rests on the output collected
        // so far.
        const TarnwickUpOutcome outcome = TarnwickAgents::interpretUp(
            std::nullopt, standardOutput->text(), standardError->text());
        if (outcome.isListening()) {
            setStartupFailure(std::nullopt);
            setUpInProgress(false);
            co_return ViewerStart::ready;
        }
        co_await AgentTasks::sleepFor(timings_.startupPoll, token);
    }
    if (!self || halted(token))
        co_return ViewerStart::stillStarting;
    // Time is up but the process lives. If the probe fails too, upInProgress_ stays set, and the
    // late watch takes over from there.
    if (!exited && process->isRunning()) {
        const bool answers = co_await io_.viewerIsUp();
        if (!self)
            co_return ViewerStart::stillStarting;
        if (answers) {
            setStartupFailure(std::nullopt);
            setUpInProgress(false);
            co_return ViewerStart::ready;
        }
        setStartupFailure(stillStartingText);
        co_return ViewerStart::stillStarting;
    }

    // The process has ended: read its complete output.
    process->waitUntilExit();
    // The process can end before its last bytes have been read. The bounded wait runs off the GUI
    // thread, which stays responsive.
    const auto grace = timings_.drainGrace;
    std::function<bool()> drained = [gate, grace] { return gate->waitUntilDrained(grace); };
    co_await AgentTasks::offThread<bool>(std::move(drained));
    if (!self)
        co_return ViewerStart::stillStarting;
    setUpInProgress(false);
    const TarnwickUpOutcome outcome = TarnwickAgents::interpretUp(
        process->terminationStatus(), standardOutput->text(), standardError->text());
    if (outcome.isListening()) {
        setStartupFailure(std::nullopt);
        co_return ViewerStart::ready;
    }
    // The launched process ended without a listening report, but a service may still be answering,
    // for instance one started elsewhere. That counts as ready.
    const bool answers = co_await io_.viewerIsUp();
    if (!self)
        co_return ViewerStart::failed;
    if (answers) {
        setStartupFailure(std::nullopt);
        co_return ViewerStart::ready;
    }
    setStartupFailure(TarnwickFailureCopy::withoutCommandLine(outcome.message));
    co_return ViewerStart::failed;
}

// Only the newest watch counts. The earlier one holds its own token and sees the stop even after
// its source is replaced.
void TarnwickAgentService::watchUntilViewerIsReady(std::vector<TarnwickHarnessID> found,
                                                   QString tarnwick, Environment environment) {
    if (lateConnectTask_)
        lateConnectTask_->request_stop();
    lateConnectTask_.emplace();
    detach(lateConnect(std::move(found), std::move(tarnwick), std::move(environment),
                       lateConnectTask_->get_token()));
}

QCoro::Task<> TarnwickAgentService::lateConnect(std::vector<TarnwickHarnessID> found,
                                                QString tarnwick, Environment environment,
                                                std::stop_token token) {
    Self self(this);
    const QDeadlineTimer deadline(
        std::chrono::duration_cast<std::chrono::milliseconds>(timings_.lateConnectDeadline));
    // Replaces only the still-starting text; a more specific failure set earlier is kept.
    auto settleFailure = [this] {
        if (startupFailure_ == stillStartingText)
            setStartupFailure(didNotStartText);
    };
    if (halted(token))
        co_return;
    while (true) {
        co_await AgentTasks::sleepFor(timings_.lateConnectInterval, token);
        if (!self || halted(token))
            co_return;
        // Sampled before the probe, so a process that ends during the probe gets one more round
        // before it is given up.
        const bool processRuns = ownedUp_ && ownedUp_->isRunning();
        const bool answers = co_await io_.viewerIsUp();
        if (!self)
            co_return;
        // The failure is cleared first, then the harnesses are connected. upInProgress_ falls only
        // after that pass, so a user's connect cannot cut in.
        if (answers) {
            setStartupFailure(std::nullopt);
            co_await connectInstalled(found, tarnwick, environment, token);
            if (!self)
                co_return;
            setUpInProgress(false);
            NotificationHub::shared().post(agentsDidConnect);
            co_return;
        }
        if (processRuns) {
            // The deadline matters only here, after an unanswered probe, and ends the watch
            // without connecting anything.
            if (deadline.hasExpired()) {
                setUpInProgress(false);
                settleFailure();
                co_return;
            }
            if (halted(token))
                co_return;
            continue;
        }
        // The process is gone and nothing answers. The harnesses still get their pass, in which
        // connectThroughUp skips `up` if its own probe fails, but agentsDidConnect is not posted.
        settleFailure();
        co_await connectInstalled(found, tarnwick, environment, token);
        if (!self)
            co_return;
        setUpInProgress(false);
        co_return;
    }
}

} // namespace overbrow
