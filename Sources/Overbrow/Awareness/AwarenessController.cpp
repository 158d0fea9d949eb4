/*
 * Owns the awareness model and decides when it is read again. Changes from reads, held requests,
 * gates and policy refusals are made on a copy, which publish() stores before it emits
 * modelChanged. A refresh starts a numbered, cancellable read whose answer comes back through
 * finish(), and a newer refresh stops the one before it. Timers repeat the read at the chosen
 * interval and emit modelChanged again when a resolved state or refusal notice runs out, since
 * those depend on the clock and not on new data.
 */
#include "Overbrow/Awareness/AwarenessController.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Intake/IntakeTypes.h"

#include <QTimer>

#include <algorithm>
#include <map>

namespace overbrow {

// Without a clock the current UTC time is used, and without an approval source no held requests
// are taken in. The scheduler is used without a null check, so it must be given.
AwarenessController::AwarenessController(std::shared_ptr<AwarenessFetching> fetcher,
                                         std::shared_ptr<AwarenessApprovalSource> approvals,
                                         Clock now, std::shared_ptr<AwarenessScheduling> scheduler,
                                         UserDefaults &defaults, NotificationHub &center,
                                         QObject *parent)
    : QObject(parent), fetcher_(std::move(fetcher)), approvals_(std::move(approvals)),
      now_(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })),
      scheduler_(std::move(scheduler)), check_(defaults) {
    // The callbacks hold this guarded pointer, which turns null when the controller is destroyed,
    // and check it before use.
    QPointer<AwarenessController> self(this);
    if (approvals_) {
        // Set without a signal, as nobody can be connected to an object still under construction.
        model_.setHeld(approvals_->heldRequestsNow());
        approvals_->subscribe(this, [self](const QList<AwarenessHeldRequest> &held) {
            if (!self)
                return;
            AwarenessModel next = self->model_;
            next.setHeld(held);
            self->publish(std::move(next));
        });
    }
    // The refresh runs on a later turn, never inside whoever posted.
    center.observe(operatorWriteSettled, this, [self](const QVariant &) {
        QTimer::singleShot(0, self.data(), [self] {
            if (self)
                self->refresh();
        });
    });
    applyCheckSetting();
}

// Asks the running read to stop and cancels the timers. A read that still completes finds its
// guarded pointer null and drops the result.
AwarenessController::~AwarenessController() {
    if (readTask_)
        readTask_->request_stop();
    for (auto *timer : {&periodic_, &resolvedTimer_, &blockedTimer_}) {
        if (*timer)
            (*timer)->cancel();
    }
}

// The model is stored before the signal, so a slot that asks the controller sees the new one.
void AwarenessController::publish(AwarenessModel model) {
    model_ = std::move(model);
    emit modelChanged();
}

void AwarenessController::refresh() {
    AwarenessModel next = model_;
    // The number ties the answer to this read, so that finish() can let the model turn down an
    // answer it no longer wants.
    const std::int64_t number = next.begin();
    publish(std::move(next));
    const std::optional<QString> cursor = model_.cursor();
    if (readTask_)
        readTask_->request_stop();
    // A stop source that has been triggered stays triggered, so each read gets a fresh one.
    readTask_.emplace();
    detach(read(QPointer<AwarenessController>(this), fetcher_, cursor, number,
                readTask_->get_token()));
}

// Takes all it needs as parameters by value: they live in the coroutine's frame and outlast the
// controller if it is destroyed while the fetch is suspended.
QCoro::Task<void> AwarenessController::read(QPointer<AwarenessController> self,
                                            std::shared_ptr<AwarenessFetching> fetcher,
                                            std::optional<QString> cursor, std::int64_t number,
                                            std::stop_token stop) {
    LedgerResult<AwarenessResult> outcome = std::unexpected(LedgerViewerError::unreachable);
    try {
        auto fetching = fetcher->awarenessSummary(std::move(cursor), stop);
        AwarenessFetch fetched = co_await fetching;
        if (!fetched)
            co_return; // superseded or torn down: no outcome, the model stays as it is
        outcome = std::move(*fetched);
    } catch (...) {
        // A failure that is not the viewer's own reads as "not reachable".
    }
    // The controller may have gone during the wait, so it is checked only now, after the last
    // suspension.
    if (self)
        self->finish(number, outcome);
}

void AwarenessController::finish(std::int64_t read, const LedgerResult<AwarenessResult> &result) {
    AwarenessModel next = model_;
    // If the model refuses the result, nothing is published and the timer is left alone.
    if (!next.finish(read, result, now_()))
        return;
    publish(std::move(next));
    scheduleResolvedRerender();
}

// Replaces the earlier timer with one for the current end time. The model itself does not change
// then; the signal makes listeners look again at a later time.
void AwarenessController::scheduleResolvedRerender() {
    if (resolvedTimer_) {
        resolvedTimer_->cancel();
        resolvedTimer_.reset();
    }
    const std::optional<QDateTime> until = model_.resolvedUntil();
    if (!until)
        return;
    const double d = double(now_().msecsTo(*until)) / 1000.0;
    if (d <= 0)
        return;
    QPointer<AwarenessController> self(this);
    // The extra 0.1 s makes the timer fire after the end and not just before it: 12 s left gives
    // 12.1 s.
    resolvedTimer_ = scheduler_->after(d + 0.1, [self] {
        if (self)
            emit self->modelChanged();
    });
}

void AwarenessController::scheduleBlockedRerender() {
    if (blockedTimer_) {
        blockedTimer_->cancel();
        blockedTimer_.reset();
    }
    // The notice is asked for at the current time, so publish() must have stored it before this
    // runs.
    const std::optional<AwarenessBlockedNotice> notice = model_.notice(now_());
    if (!notice)
        return;
    const double d = double(now_().msecsTo(notice->until)) / 1000.0;
    if (d <= 0)
        return;
    QPointer<AwarenessController> self(this);
    blockedTimer_ = scheduler_->after(d + 0.1, [self] {
        if (self)
            emit self->modelChanged();
    });
}

bool AwarenessController::isFresh(const QDateTime &now) const {
    const std::optional<AwarenessModel::Current> current = model_.current();
    if (!current)
        return false;
    // The end of validity is exclusive: at that very moment the reading is no longer fresh.
    if (model_.validUntil() && now >= *model_.validUntil())
        return false;
    const int minutes = check_.minutes();
    if (minutes < 1)
        return true; // without a periodic check, fresh until the viewer's validity ends
    // With a 15-minute check the limit is 15 × 60 × 1000 = 900000 ms, and a reading exactly that
    // old still counts as fresh.
    return current->readAt.msecsTo(now) <= qint64(minutes) * 60 * 1000;
}

// Must run again after the setting changes, as the interval is read only here. The old timer is
// cancelled first, so two never run side by side, and a setting of 0 leaves none.
void AwarenessController::applyCheckSetting() {
    if (periodic_) {
        periodic_->cancel();
        periodic_.reset();
    }
    const int minutes = check_.minutes();
    if (minutes < 1)
        return;
    QPointer<AwarenessController> self(this);
    periodic_ = scheduler_->every(double(minutes) * 60, [self] {
        if (self)
            self->refresh();
    });
}

void AwarenessController::noteGate(const QString &requestId,
                                   const std::optional<DecisionGate> &gate) {
    if (!gate)
        return;
    std::optional<AwarenessArmedState> state;
    if (gate->kind == DecisionGate::Kind::armedSecondApprover)
        state = AwarenessArmedState::secondApproval;
    else if (gate->kind == DecisionGate::Kind::waitingDistinctReviewer)
        state = AwarenessArmedState::waitingDistinctReviewer;
    else
        return; // refusals are recorded by the caller; the other answers mark nothing
    AwarenessModel next = model_;
    next.setArmed(requestId, state);
    publish(std::move(next));
}

void AwarenessController::noteBlockedByPolicy(const std::optional<QString> &reason) {
    AwarenessModel next = model_;
    next.noteBlockedByPolicy(reason, now_());
    publish(std::move(next));
    // Last, because it reads the notice from the stored model.
    scheduleBlockedRerender();
}

void AwarenessController::syncArmed(const QList<AwarenessRecordArm> &records) {
    // Record id to prompt, of the pending records whose id is a UUID; the later one wins.
    std::map<QString, std::optional<QString>> prompts;
    for (const AwarenessRecordArm &record : records) {
        if (record.isPending && parseUUIDText(record.id.toStdString()))
            prompts[record.id] = record.confirmationPrompt;
    }
    // The loop walks the held requests of model_ while the marks go into the copy. A held request
    // without a matching record keeps its mark.
    AwarenessModel next = model_;
    for (const AwarenessHeldRequest &request : model_.held()) {
        const auto found = prompts.find(request.id);
        if (found != prompts.end())
            next.setArmed(request.id, AwarenessArmedStates::matching(found->second));
    }
    publish(std::move(next));
}

void AwarenessController::setLeadDecision(const QString &id) {
    // An empty id is ignored, so this can replace the lead but not clear it; the same id again
    // sends no signal.
    if (id.isEmpty() || leadDecisionId_ == id)
        return;
    leadDecisionId_ = id;
    emit leadDecisionIdChanged();
}

std::int64_t AwarenessController::badgeCount() const {
    const std::optional<AwarenessModel::Current> current = model_.current();
    // Two held requests and a summary total of 3 give 5; before the first summary only the held
    // ones count.
    return model_.held().size() + (current ? current->summary.counts.needsYouTotal : 0);
}

std::optional<QDateTime> AwarenessController::asOf() const {
    return model_.readAt();
}

} // namespace overbrow
