/*
 * Drives one dictation as a chain of tool commands and shows its progress as a phase. The start
 * command stays open for the whole recording and returns the words itself; stop and cancel send
 * separate commands beside it. start, stop and cancel change the phase before they return, while
 * runStart continues across suspensions on copies of what it needs. It touches the object again
 * only after checking that it exists and that attempt_ still equals its token.
 */
#include "Overbrow/Work/Sheets/WorkDictation.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/Text.h"

#include <QCoroTimer>

namespace overbrow {

namespace {

// At the default interval of 500 ms this waits 24 × 0.5 = 12 seconds, plus the time the status
// commands take.
constexpr int statusPolls = 24;

// CR LF counts as two breaks with an empty line between them, which explanation skips.
bool isLineBreak(QChar c) {
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

WorkDictation::WorkDictation(Hex::Runner run, Executable executable, Hex::Launcher open,
                             QObject *parent)
    : QObject(parent), run_(std::move(run)), executable_(std::move(executable)),
      open_(std::move(open)) {}

void WorkDictation::setPhase(const Phase &phase) {
    // Two failures are equal only if their texts match too, so a failure with a new text is still
    // announced.
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged();
}

QCoro::Task<> WorkDictation::start(std::function<void(const QString &)> deliver) {
    // A call during a running dictation, or without a tool, returns a finished task: the phase
    // stays as it is and `deliver` is never called.
    if (phase_.kind() != Phase::Kind::idle && phase_.kind() != Phase::Kind::failed)
        return runIgnoring({}, {}, {});
    const std::optional<QString> tool = executable_();
    if (!tool)
        return runIgnoring({}, {}, {});
    // The first start gets token 1; a cancel then raises attempt_ to 2, and the older run ends
    // silently at its next check.
    const int token = ++attempt_;
    setPhase(Phase::starting());
    return runStart(QPointer<WorkDictation>(this), token, *tool, run_, open_, pollInterval_,
                    std::move(deliver));
}

QCoro::Task<> WorkDictation::runStart(QPointer<WorkDictation> self, int token, QString tool,
                                      Hex::Runner run, Hex::Launcher open,
                                      std::chrono::milliseconds poll,
                                      std::function<void(const QString &)> deliver) {
    // Named values only across the suspensions: g++ 12 mishandles temporaries there.
    const QStringList status = Hex::statusArguments();
    const QStringList recordArguments = Hex::dictationStartArguments();
    Hex::Result report = co_await run(tool, status);
    std::optional<Hex::State> state = Hex::State::fromJSON(report.output);
    if (!state) {
        // Hex is not answering: open it hidden and give it about twelve seconds. The first
        // look above is not one of the polls.
        co_await open();
        for (int i = 0; i < statusPolls && !state; ++i) {
            co_await QCoro::sleepFor(poll);
            report = co_await run(tool, status);
            state = Hex::State::fromJSON(report.output);
        }
    }
    // First use of self after the waits above, during which the object may have gone or the
    // attempt been cancelled.
    if (!self || self->attempt_ != token)
        co_return;
    if (!state) {
        self->setPhase(Phase::failed(QStringLiteral(
            "Hex didn\u2019t open. Open it once, finish its setup, then try again.")));
        co_return;
    }
    if (!state->microphoneReady) {
        self->setPhase(Phase::failed(DesktopWords::reword(
            u"Hex needs microphone access. Allow it in System Settings, then try again.")));
        co_return;
    }
    if (!state->modelReady) {
        self->setPhase(Phase::failed(
            QStringLiteral("Hex is still getting its speech model. Try again in a moment.")));
        co_return;
    }
    // Set before the command is sent, because stop acts only in this phase.
    self->setPhase(Phase::recording());

    // Lasts as long as the recording; ends once Hex has written the words down.
    const Hex::Result recording = co_await run(tool, recordArguments);
    if (!self || self->attempt_ != token)
        co_return;
    const QString words = Text::trimmed(recording.output);
    if (recording.status == 0 && !words.isEmpty()) {
        // Idle comes first so that `deliver` may start the next dictation at once.
        self->setPhase(Phase::idle());
        if (deliver)
            deliver(words);
        co_return;
    }
    // Status 4 is shown the same way as a success without words.
    if (recording.status == 0 || recording.status == 4) {
        self->setPhase(Phase::failed(QStringLiteral("No speech was heard.")));
        co_return;
    }
    // Asks once more whether Hex answers, to tell an app that has closed from one that reported an
    // error.
    const Hex::Result after = co_await run(tool, status);
    if (!self || self->attempt_ != token)
        co_return;
    self->setPhase(Phase::failed(
        explanation(recording.error, Hex::State::fromJSON(after.output).has_value())));
}

// An empty runner makes this a task that is already finished; the command's result is dropped in
// any case.
QCoro::Task<> WorkDictation::runIgnoring(Hex::Runner run, QString tool, QStringList arguments) {
    if (run)
        co_await run(tool, arguments);
}

QCoro::Task<> WorkDictation::stop() {
    if (phase_.kind() != Phase::Kind::recording)
        return runIgnoring({}, {}, {});
    const std::optional<QString> tool = executable_();
    if (!tool)
        return runIgnoring({}, {}, {});
    // The change of phase also makes a second stop do nothing.
    setPhase(Phase::transcribing());
    // The words arrive through the running start command; the attempt stays, so they count.
    return runIgnoring(run_, *tool, Hex::dictationStopArguments());
}

QCoro::Task<> WorkDictation::cancel() {
    const Phase::Kind kind = phase_.kind();
    if (kind == Phase::Kind::idle || kind == Phase::Kind::failed) {
        setPhase(Phase::idle());
        return runIgnoring({}, {}, {});
    }
    // Raised before listeners hear of the idle phase, so the old run is already stale by then;
    // this holds even if the tool can no longer be found.
    ++attempt_;
    setPhase(Phase::idle());
    const std::optional<QString> tool = executable_();
    if (!tool)
        return runIgnoring({}, {}, {});
    return runIgnoring(run_, *tool, Hex::dictationCancelArguments());
}

// Quotes the last line that is not empty. With "warming up\nhex: device busy\n" the final break
// adds no line, the prefix is removed and the result is "Hex said: device busy".
QString WorkDictation::explanation(const QString &error, bool stillRunning) {
    if (!stillRunning)
        return QStringLiteral("Hex closed while recording, so nothing was captured. It may have "
                              "quit or updated. Try again.");
    QString last;
    qsizetype start = 0;
    // The extra step at i == size closes a last line that has no break after it.
    for (qsizetype i = 0; i <= error.size(); ++i) {
        if (i == error.size() || isLineBreak(error[i])) {
            if (i > start)
                last = error.mid(start, i - start);
            start = i + 1;
        }
    }
    const QString reason =
        Text::trimmedHorizontal(last.replace(QStringLiteral("hex: "), QString()));
    if (reason.isEmpty())
        return QStringLiteral("Hex couldn\u2019t record. Try again.");
    return QStringLiteral("Hex said: ") + reason;
}

// "Buy milk " with the words "today" gives "Buy milk today"; a blank field gives the words alone.
QString WorkDictation::appending(const QString &words, const QString &existing) {
    const QString trimmed = Text::trimmed(existing);
    if (trimmed.isEmpty())
        return words;
    return trimmed + u' ' + words;
}

} // namespace overbrow
