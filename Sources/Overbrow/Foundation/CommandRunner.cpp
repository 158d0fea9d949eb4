/*
 * Launches a child process, drains its pipes into capped buffers while waiting for it, and turns
 * the end of the run into one result. Each entry point that runs a program goes through
 * ChildProcess::launch and then finish, which holds the whole sequence: drains first, then the
 * bounded wait, the reaping, the wait for the drains and the gathering. The entry points differ in
 * the thread that launches and the thread that waits. Background waits share one pool, and
 * executableNamed is a separate lookup that starts nothing.
 */
#include "Overbrow/Foundation/CommandRunner.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <thread>

#include <unistd.h>

namespace overbrow::CommandRunner {

namespace {

using Clock = std::chrono::steady_clock;

// Runs block their thread for up to a minute and more; a pool of their own keeps them from
// starving the shared one.
QThreadPool &runnerPool() {
    // Allocated once and never deleted, because the destructor of a QThreadPool waits for its
    // running tasks and would hold up the end of the process.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // With 32 runs in progress, a further one queues until a thread is free.
        p->setMaxThreadCount(32);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

// Sleeps in steps until `until` returns true or the deadline is reached.
template <typename Done>
void pollUntil(Clock::time_point deadline, std::chrono::milliseconds step, Done done) {
    // The condition is asked before the clock, so a deadline that has already passed still gets
    // one check.
    while (!done() && Clock::now() < deadline)
        std::this_thread::sleep_for(step);
}

// Drains the started child's pipes, waits for its end (bounded by the deadline and the stop
// request) and gathers the outcome.
TarnwickCommandResult finish(ChildProcess &child, const CommandRequest &request,
                             const RunnerTimings &timings) {
    // Buffers and gate are shared with the drain threads, which may outlive this call when the
    // drain wait below runs out.
    auto out = std::make_shared<PipeBuffer>(request.captureLimit, request.keep);
    auto err = std::make_shared<PipeBuffer>(request.captureLimit, request.keep);
    auto gate = std::make_shared<DrainGate>();
    // Both drains start before any waiting: a child that fills an unread pipe blocks in its write
    // and would never exit. Each drain enters the gate before it returns, so the gate cannot look
    // empty too early.
    drain(child.takeStandardOutput(), out, gate);
    drain(child.takeStandardError(), err, gate);

    bool timedOut = false;
    bool stopped = false;
    if (request.timeout || request.stop.stop_possible()) {
        // The timeout counts from here, not from the launch. With a stop token but no timeout, the
        // far end of the clock stands in for a deadline.
        const auto deadline =
            request.timeout ? Clock::now() + *request.timeout : Clock::time_point::max();
        pollUntil(deadline, timings.pollStep,
                  [&] { return !child.isRunning() || request.stop.stop_requested(); });
        // Asked again after the poll, so a child that ended by itself counts as neither stopped
        // nor timed out, even if the stop came at that moment.
        if (child.isRunning()) {
            // The stop request wins when both apply, so at most one of the two flags is set.
            stopped = request.stop.stop_requested();
            timedOut = !stopped;
            child.terminate();
            pollUntil(Clock::now() + timings.grace, timings.pollStep,
                      [&] { return !child.isRunning(); });
            if (child.isRunning())
                child.kill();
        }
    }
    // For a run with neither timeout nor stop token this is the whole wait; otherwise it reaps the
    // child, which the status below needs.
    child.waitUntilExit();
    // Bounded, because a grandchild that inherited the write end can keep a pipe open after the
    // child is gone; the result then holds what was captured so far.
    gate->waitUntilDrained(timings.drainWait, timings.drainPollStep);

    TarnwickCommandResult result;
    result.timedOut = timedOut;
    result.stopped = stopped;
    // A child that ends within the grace period after a timeout still gets no exit code. A stopped
    // one does: 128 + 15 = 143 when SIGTERM ended it.
    if (!timedOut)
        result.exitCode = child.terminationStatus();
    result.standardOutput = out->text();
    result.standardError = err->text();
    result.standardOutputBytes = out->data();
    result.standardErrorBytes = err->data();
    return result;
}

} // namespace

// A failed launch comes back as an ordinary result: no exit code, both flags false and the reason
// as standard error.
TarnwickCommandResult blockingRun(const CommandRequest &request, const RunnerTimings &timings) {
    auto launched = ChildProcess::launch(request.launch);
    if (!launched)
        return TarnwickCommandResult{std::nullopt, QString(), launched.error(), false, false,
                                     {},           {}};
    return finish(**launched, request, timings);
}

std::expected<QFuture<TarnwickCommandResult>, QString> start(CommandRequest request,
                                                             RunnerTimings timings) {
    auto launched = ChildProcess::launch(request.launch);
    if (!launched)
        return std::unexpected(launched.error());
    // Shared ownership keeps the lambda copyable and the child alive until finish returns on the
    // pool thread.
    std::shared_ptr<ChildProcess> child = std::move(*launched);
    return QtConcurrent::run(&runnerPool(), [child, request = std::move(request), timings] {
        return finish(*child, request, timings);
    });
}

TarnwickCommandResult blockingRun(const QString &executable, const QStringList &arguments,
                                  const Environment &environment, double timeoutSeconds,
                                  const RunnerTimings &timings) {
    CommandRequest request;
    request.launch.executable = executable;
    request.launch.arguments = arguments;
    request.launch.environment = environment;
    // Zero, negative and NaN seconds all fail the comparison and become a timeout of 0, not an
    // absent one: the child is checked once and, if still running, told to end.
    const double ms = timeoutSeconds > 0 ? timeoutSeconds * 1000.0 : 0.0;
    // Beyond a year is as good as never; the cap keeps the conversion in range.
    request.timeout = std::chrono::milliseconds(qint64(std::min(ms, 3.2e10)));
    return blockingRun(request, timings);
}

// The launch happens on the pool thread too, so a failure to start arrives in the awaited result
// and not at the call.
QCoro::Task<TarnwickCommandResult> run(CommandRequest request, RunnerTimings timings) {
    auto future = QtConcurrent::run(&runnerPool(), [request = std::move(request), timings] {
        return blockingRun(request, timings);
    });
    co_return co_await future;
}

QCoro::Task<TarnwickCommandResult> runToExit(QString executable, QStringList arguments,
                                             Environment environment, double timeoutSeconds,
                                             RunnerTimings timings) {
    // Copies of the arguments go into the task, so the run does not depend on the coroutine frame,
    // which may be destroyed while suspended here.
    auto future = QtConcurrent::run(&runnerPool(), [=] {
        return blockingRun(executable, arguments, environment, timeoutSeconds, timings);
    });
    co_return co_await future;
}

// For "git" in "/usr/bin:bin::/opt/x/" this tries /usr/bin/git, skips "bin" and the empty entry,
// then tries /opt/x/git.
std::optional<QString> executableNamed(const QString &name, const QString &searchPath) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const auto &folder : searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QString candidate =
            folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
        const QFileInfo info(candidate);
        // Folders usually carry the execute bit, so the access check alone would accept them.
        if (!info.exists() || info.isDir())
            continue;
        if (::access(QFile::encodeName(candidate).constData(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

} // namespace overbrow::CommandRunner
