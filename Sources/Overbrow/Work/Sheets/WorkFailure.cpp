/*
 * Puts a time limit on a write and turns its error into the phase a dialog shows. withDeadline
 * races a timer against the operation through one shared Race and returns whichever result comes
 * first. The phase function then separates failures, where the write is taken not to have
 * happened, from unknown outcomes, where it may have.
 */
#include "Overbrow/Work/Sheets/WorkFailure.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Workspace/TarnwickFailureCopy.h"

#include <QTimer>

#include <cmath>
#include <coroutine>
#include <limits>
#include <memory>
#include <optional>

namespace overbrow::WorkFailure {

namespace TA = TarnwickActions;

namespace {

// The meeting point of the timer and the operation: the first result is kept and resumes the
// waiting caller once; a later one is dropped. Both sides run on the GUI thread.
struct Race {
    std::optional<WorkWriteResult> result;
    // Null until the caller suspends, and again once it has been resumed.
    std::coroutine_handle<> waiter;
    std::unique_ptr<QTimer> timer;

    void finish(WorkWriteResult value) {
        if (result)
            return;
        // Stored before the resume, since await_resume reads it at once.
        result = std::move(value);
        if (waiter) {
            // The caller runs on inside resume, so the handle is cleared first and cannot be
            // resumed twice.
            auto resume = std::exchange(waiter, nullptr);
            resume.resume();
        }
    }
};

struct RaceAwaiter {
    std::shared_ptr<Race> race;
    // True when the operation finished without suspending, before anyone waited; the caller then
    // goes straight on.
    bool await_ready() const noexcept { return race->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { race->waiter = handle; }
    WorkWriteResult await_resume() { return *race->result; }
};

// The operation's side of the race; never cancelled, nobody keeps its handle.
QCoro::Task<> runOperation(std::shared_ptr<Race> race, WorkWriteOperation operation) {
    WorkWriteResult outcome = co_await operation();
    race->finish(std::move(outcome));
    if (race->timer)
        race->timer->stop();
}

// 2.5 gives 2500. Zero, negative, infinite and NaN values give 0, which fires as soon as the event
// loop runs, and very large ones are capped at the largest int, about 24.8 days.
int deadlineMilliseconds(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    const double ms = seconds * 1000.0;
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                         : int(std::llround(ms));
}

} // namespace

QString unconfirmedText() {
    return QStringLiteral("Tarnwick didn\u2019t confirm this. It may already have happened, so "
                          "check the workspace before doing it again.");
}

QString missingToolText() {
    return DesktopWords::reword(
        u"Tarnwick isn\u2019t installed on this Mac, so nothing was changed.");
}

QString unsafeIdentifierText() {
    return QStringLiteral("This record\u2019s id can\u2019t be passed to Tarnwick safely, so "
                          "nothing was changed.");
}

QCoro::Task<WorkWriteResult> withDeadline(double seconds, WorkWriteOperation operation) {
    auto race = std::make_shared<Race>();
    race->timer = std::make_unique<QTimer>();
    race->timer->setSingleShot(true);
    // The race owns the timer, so a shared pointer in the timer's handler would form a cycle and
    // neither would be freed.
    std::weak_ptr<Race> weak = race;
    QObject::connect(race->timer.get(), &QTimer::timeout, [weak] {
        if (auto alive = weak.lock())
            alive->finish(std::unexpected(WorkWriteError(TimedOut{})));
    });
    race->timer->start(deadlineMilliseconds(seconds));
    // The operation keeps its own reference to the race and runs on after a timeout, which is why
    // a timeout counts as unknown and not as failed.
    detach(runOperation(race, std::move(operation)));
    // A named awaiter: g++ 12 destroys a braced temporary awaited in place twice.
    RaceAwaiter awaiter{race};
    co_return co_await awaiter;
}

WorkActionPhase phase(const WorkWriteError &error) {
    if (std::holds_alternative<TimedOut>(error))
        return WorkActionPhase::unknown(unconfirmedText());
    if (std::holds_alternative<UnsafeIdentifier>(error))
        return WorkActionPhase::failed(unsafeIdentifierText());
    if (const auto *launch = std::get_if<TA::LaunchError>(&error))
        return WorkActionPhase::failed(
            TarnwickFailureCopy::withoutCommandLine(launch->description));
    const auto &action = std::get<TA::ActionError>(error);
    switch (action.kind()) {
    case TA::ActionError::Kind::failed: {
        const QString &m = action.message();
        // The generic sentence gives no cause, so it cannot prove that nothing was changed.
        if (m == TA::genericFailureSentence())
            return WorkActionPhase::unknown(unconfirmedText());
        // A message such as "Connection reset" contains "connection" and becomes unknown, as the
        // request may have arrived before the line broke; "Name already taken" matches none of the
        // words and is shown as a failure.
        const QString lower = m.toLower();
        for (const char *word : {"timed out", "timeout", "connection", "network"}) {
            if (lower.contains(QLatin1String(word)))
                return WorkActionPhase::unknown(unconfirmedText());
        }
        return WorkActionPhase::failed(TarnwickFailureCopy::withoutCommandLine(m));
    }
    case TA::ActionError::Kind::mayHaveCreated:
        // Unlike the other unknown outcomes, this one keeps the tool's own message.
        return WorkActionPhase::unknown(TarnwickFailureCopy::withoutCommandLine(action.message()));
    case TA::ActionError::Kind::missingCLI:
        return WorkActionPhase::failed(missingToolText());
    case TA::ActionError::Kind::invalidResult:
        return WorkActionPhase::unknown(unconfirmedText());
    }
    return WorkActionPhase::unknown(unconfirmedText());
}

} // namespace overbrow::WorkFailure
