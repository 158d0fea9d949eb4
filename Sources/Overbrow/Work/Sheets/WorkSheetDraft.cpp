/*
 * Keeps the state of one dialog and moves it through a single action, either a real write or a
 * timed imitation of one. Both entry points check the mode and the phase, record the submitted
 * text, turn pending and start a coroutine that later sets the final phase. The coroutines hold
 * the draft weakly, because it may be destroyed while they wait. Each setter goes through one
 * helper that drops equal values and announces the others, so views can follow the signals alone.
 */
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>
#include <cmath>

namespace overbrow {

namespace {

// Stores the value and announces it, only when it changed.
template <typename T>
void assign(WorkSheetDraft *draft, T &field, const T &value, void (WorkSheetDraft::*signal)()) {
    // Equal values stop here, which also ends the loop when a view answers a signal by writing the
    // same value back.
    if (field == value)
        return;
    field = value;
    emit(draft->*signal)();
    emit draft->changed();
}

// The parameters are taken by value so that they live in the coroutine's own frame; references
// could dangle once the caller has returned.
QCoro::Task<> runWrite(QPointer<WorkSheetDraft> draft, double deadline, WorkWriteOperation write,
                       WorkSheetDraft::Refresh refresh) {
    const WorkWriteResult outcome = co_await WorkFailure::withDeadline(deadline, std::move(write));
    if (!outcome) {
        // The draft may have gone during the wait, so the weak pointer is tested again after each
        // suspension.
        if (draft)
            draft->setPhase(WorkFailure::phase(outcome.error()));
        co_return;
    }
    // The phase is still pending during the refresh, so a second write is refused until the
    // refresh ends. The refresh runs even if the draft is gone, since the write has succeeded.
    if (refresh)
        co_await refresh();
    if (draft)
        draft->setPhase(WorkActionPhase::done());
}

QCoro::Task<> runSimulation(QPointer<WorkSheetDraft> draft, double delay, WorkSampleOutcome outcome,
                            QString failure, std::function<bool()> cancelled) {
    // Seconds become milliseconds: 0.9 gives 900. A negative, infinite or NaN delay gives 0, and
    // the cap of 2.0e9 keeps the wait within a 32-bit signed count.
    const double ms = std::isfinite(delay) && delay > 0 ? delay * 1000.0 : 0.0;
    const std::chrono::milliseconds wait(std::llround(std::min(ms, 2.0e9)));
    co_await QCoro::sleepFor(wait);
    if (!draft || cancelled())
        co_return;
    draft->setPhase(outcome == WorkSampleOutcome::succeeds ? WorkActionPhase::done()
                                                           : WorkActionPhase::failed(failure));
}

} // namespace

WorkSheetDraft::WorkSheetDraft(bool isSample, std::optional<QString> subject, QObject *parent)
    : QObject(parent), isSample_(isSample), subject_(std::move(subject)) {
    reset();
}

bool WorkSheetDraft::showsLoginSample() const {
    // A sample without a subject counts as the login sample too; one with another subject starts
    // with an empty note and no attachment.
    return isSample_ && (!subject_ || *subject_ == u"login");
}

// Goes through the setters, so just the fields that differ are announced. A listener called midway
// sees some fields already reset and others still old.
void WorkSheetDraft::reset() {
    setGoal(isSample_ ? QStringLiteral(
                            "Investigate how we can restore agent sessions after the app restarts.")
                      : QString());
    if (showsLoginSample()) {
        setNote(QStringLiteral("This is what I see after the session expires. Can you check why "
                               "it doesn\u2019t return me to sign in?"));
        setAttachment(WorkAttachment{QStringLiteral("login-error.png"),
                                     QStringLiteral("Screenshot  \u00B7  Ready to attach"),
                                     std::nullopt});
    } else {
        setNote(QString());
        setAttachment(std::nullopt);
    }
    setSuggestion(0);
    setChoice(0);
    setSessionPreview(2);
    setSourceTitle(QString());
    setSelectedID(std::nullopt);
    setStatus(std::nullopt);
    setReason(QString());
    setConfirmingID(std::nullopt);
    setSubmitted(QString());
    setAside(std::nullopt);
    setAppUse(WorkAppUseState::running);
    setShowsRan(false);
    // Comes last, so that a listener told of the idle phase finds the other fields already at
    // their starting values.
    setPhase(WorkActionPhase::idle());
}

std::optional<QCoro::Task<>> WorkSheetDraft::perform(const QString &submitted, bool creating,
                                                     WorkWriteOperation write, Refresh refresh) {
    // Idle and failed phases pass, so a failed write can be tried again; an empty result tells the
    // caller that nothing was started.
    if (isSample_ || phase_.isPending() || phase_.isDone())
        return std::nullopt;
    // A write that creates something is never repeated while the last attempt may have
    // succeeded: the user checks the workspace and starts over first.
    if (phase_.isUnknown() && creating)
        return std::nullopt;
    setSubmitted(submitted);
    setAside(std::nullopt);
    // Must come before the coroutine is created: it begins running at once, and a pending phase
    // set afterwards could overwrite its outcome.
    setPhase(WorkActionPhase::pending());
    return runWrite(QPointer<WorkSheetDraft>(this), deadline_, std::move(write),
                    std::move(refresh));
}

std::optional<QCoro::Task<>> WorkSheetDraft::simulate(const QString &submitted,
                                                      const QString &failure) {
    // The mirror image of the check for real writes: a live draft is refused here, so one draft
    // can never run both kinds of action.
    if (!isSample_ || phase_.isPending() || phase_.isDone())
        return std::nullopt;
    setSubmitted(submitted);
    setAside(std::nullopt);
    setPhase(WorkActionPhase::pending());
    QPointer<WorkSheetDraft> self(this);
    // Remembers the counter at the start. If it was 0 and a cancellation raises it to 1, the two
    // differ after the wait and the outcome is dropped.
    const quint64 started = simulation_;
    return runSimulation(self, sampleDelay_, sampleOutcome_, failure,
                         [self, started] { return !self || self->simulation_ != started; });
}

void WorkSheetDraft::setGoal(const QString &v) {
    assign(this, goal_, v, &WorkSheetDraft::goalChanged);
}
void WorkSheetDraft::setSuggestion(int v) {
    assign(this, suggestion_, v, &WorkSheetDraft::suggestionChanged);
}
void WorkSheetDraft::setRepository(const QString &v) {
    assign(this, repository_, v, &WorkSheetDraft::repositoryChanged);
}
void WorkSheetDraft::setAgent(const QString &v) {
    assign(this, agent_, v, &WorkSheetDraft::agentChanged);
}
void WorkSheetDraft::setChoice(int v) {
    assign(this, choice_, v, &WorkSheetDraft::choiceChanged);
}
void WorkSheetDraft::setSessionPreview(int v) {
    assign(this, sessionPreview_, v, &WorkSheetDraft::sessionPreviewChanged);
}
void WorkSheetDraft::setNote(const QString &v) {
    assign(this, note_, v, &WorkSheetDraft::noteChanged);
}
// Compared by value, so attaching an equal attachment again emits nothing.
void WorkSheetDraft::setAttachment(const std::optional<WorkAttachment> &v) {
    assign(this, attachment_, v, &WorkSheetDraft::attachmentChanged);
}
void WorkSheetDraft::setSourceTitle(const QString &v) {
    assign(this, sourceTitle_, v, &WorkSheetDraft::sourceTitleChanged);
}
void WorkSheetDraft::setSelectedID(const std::optional<QString> &v) {
    assign(this, selectedID_, v, &WorkSheetDraft::selectedIDChanged);
}
void WorkSheetDraft::setStatus(const std::optional<QString> &v) {
    assign(this, status_, v, &WorkSheetDraft::statusChanged);
}
void WorkSheetDraft::setReason(const QString &v) {
    assign(this, reason_, v, &WorkSheetDraft::reasonChanged);
}
void WorkSheetDraft::setConfirmingID(const std::optional<QString> &v) {
    assign(this, confirmingID_, v, &WorkSheetDraft::confirmingIDChanged);
}
void WorkSheetDraft::setPhase(const WorkActionPhase &v) {
    assign(this, phase_, v, &WorkSheetDraft::phaseChanged);
}
void WorkSheetDraft::setSubmitted(const QString &v) {
    assign(this, submitted_, v, &WorkSheetDraft::submittedChanged);
}
void WorkSheetDraft::setAside(const std::optional<QString> &v) {
    assign(this, aside_, v, &WorkSheetDraft::asideChanged);
}
void WorkSheetDraft::setSampleOutcome(WorkSampleOutcome v) {
    assign(this, sampleOutcome_, v, &WorkSheetDraft::sampleOutcomeChanged);
}
void WorkSheetDraft::setAppUse(WorkAppUseState v) {
    assign(this, appUse_, v, &WorkSheetDraft::appUseChanged);
}
void WorkSheetDraft::setShowsRan(bool v) {
    assign(this, showsRan_, v, &WorkSheetDraft::showsRanChanged);
}

} // namespace overbrow
