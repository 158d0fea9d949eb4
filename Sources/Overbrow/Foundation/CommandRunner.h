#pragma once

// The one runner of child processes of the application: starts a program with an argument
// list and a complete environment, standard input from the null device, drains both pipes
// at once into capped buffers, and bounds the run with a deadline (the termination request at
// the deadline, SIGKILL after a grace period).

#include "Overbrow/Foundation/ChildProcess.h"

#include <QCoroTask>
#include <QFuture>

#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>

namespace overbrow {

// The outcome of one run.
struct TarnwickCommandResult {
    // The termination status (128 + the signal for a child that a signal ended); absent when
    // the child could not be started or timed out.
    std::optional<int> exitCode;
    QString standardOutput; // up to the capture limit, UTF-8 with U+FFFD for faults
    QString standardError;  // or, when the child could not start, why
    bool timedOut = false;  // still running once the deadline had passed
    bool stopped = false;   // ended because the run's stop was requested
    // The captured bytes as they came, for readers that must tell text that is not UTF-8
    // from text that is.
    QByteArray standardOutputBytes;
    QByteArray standardErrorBytes;

    bool operator==(const TarnwickCommandResult &) const = default;
};

// The waits of a run. The defaults are the application's; tests shorten them.
struct RunnerTimings {
    std::chrono::milliseconds grace{2000};     // after the termination request, before SIGKILL
    std::chrono::milliseconds drainWait{1000}; // for the drains once the child has exited
    std::chrono::milliseconds pollStep{50};
    std::chrono::milliseconds drainPollStep{20};
};

struct CommandRequest {
    LaunchRequest launch;
    // Absent: wait for the child however long it runs.
    std::optional<std::chrono::milliseconds> timeout;
    qsizetype captureLimit = PipeBuffer::kDefaultLimit; // per stream
    PipeBuffer::Keep keep = PipeBuffer::Keep::head;     // which end of a longer output
    // A request to stop ends the child as the deadline does (the termination request, SIGKILL
    // after the grace period); its status is then the signal's.
    std::stop_token stop;
};

namespace CommandRunner {

// Blocks the calling thread (never the GUI thread) for as long as the child runs: at most
// the timeout, the grace period, the reaping and the drain wait.
TarnwickCommandResult blockingRun(const CommandRequest &request, const RunnerTimings &timings = {});

// The usual run: the given environment replaces the application's; `timeoutSeconds` of 0 or
// less ends the wait at once.
TarnwickCommandResult blockingRun(const QString &executable, const QStringList &arguments,
                                  const Environment &environment, double timeoutSeconds,
                                  const RunnerTimings &timings = {});

// Starts the child on the calling thread, so that a failure to start is known at once, and
// waits for it on the runner's own pool. The future ends with the run's outcome.
std::expected<QFuture<TarnwickCommandResult>, QString> start(CommandRequest request,
                                                             RunnerTimings timings = {});

// The same on a background thread of the runner's own pool; the awaiting coroutine resumes
// on its thread. The run goes on to its end even if the awaiting task goes away.
QCoro::Task<TarnwickCommandResult> run(CommandRequest request, RunnerTimings timings = {});
QCoro::Task<TarnwickCommandResult> runToExit(QString executable, QStringList arguments,
                                             Environment environment, double timeoutSeconds,
                                             RunnerTimings timings = {});

// The first folder of the search path (":"-separated) that holds an executable file (not a
// folder) of that name. Entries that are empty or not absolute are skipped, so that the
// working folder is never searched; a name with a "/" finds nothing.
std::optional<QString> executableNamed(const QString &name, const QString &searchPath);

} // namespace CommandRunner

} // namespace overbrow
