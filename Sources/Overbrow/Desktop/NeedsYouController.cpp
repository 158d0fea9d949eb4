/*
 * Runs the inbox of waiting decisions and lessons: it reads them from the ledger, opens the row a
 * route asks for, and carries the operator's writes from an opened flow through confirmation to an
 * outcome. State changes follow one pattern: copy the value, change the copy, publish it, which
 * signals only real differences. Reads and sends are coroutines that hold the controller through a
 * shared pointer and work on its current state once they resume. A finished read settles a pending
 * route, and a settled write can start a new read.
 */
#include "Overbrow/Desktop/NeedsYouController.h"

#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Desktop/InboxRouteResolution.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/LedgerViewer/LedgerReadOutcome.h"

namespace overbrow {

namespace {

// Row keys of decisions are this prefix followed by the id: "decision:42" stands for decision 42.
const QString decisionPrefix = QStringLiteral("decision:");

} // namespace

// The controller must be owned by a shared pointer, because the methods that start tasks call
// shared_from_this, which throws on an object without such an owner. A null hub selects the shared
// one.
std::shared_ptr<NeedsYouController> NeedsYouController::make(LedgerViewerClient client,
                                                             OperatorWriteClient writeClient,
                                                             NotificationHub *hub) {
    return std::make_shared<NeedsYouController>(Made{}, std::move(client), std::move(writeClient),
                                                hub ? *hub : NotificationHub::shared());
}

// Members are initialised in the order the class declares them, so base_ has to come before
// client_ there; otherwise it would be read from a client already moved from.
NeedsYouController::NeedsYouController(Made, LedgerViewerClient client,
                                       OperatorWriteClient writeClient, NotificationHub &hub)
    : base_(client.base()), client_(std::move(client)), writeClient_(std::move(writeClient)),
      hub_(hub) {}

// The field is assigned before the signal goes out, so a directly connected slot reads the new
// value. An equal value emits nothing, which lets callers publish without checking for a change
// first.
template <typename T>
void NeedsYouController::publish(T &field, T value, void (NeedsYouController::*changed)()) {
    if (field == value)
        return;
    field = std::move(value);
    emit(this->*changed)();
}

void NeedsYouController::setWrites(OperatorWriteState next) {
    publish(writes_, std::move(next), &NeedsYouController::writesChanged);
}

// Holds what the latest accepted read brought. After a failed one it is an empty payload, not the
// previous list.
NeedsPayload NeedsYouController::payload() const {
    return lastPayload_.value_or(NeedsPayload());
}

void NeedsYouController::refresh() {
    NeedsYouModel next = model_;
    const int number = next.begin();
    // Published before the read starts: a QCoro task runs at once up to its first suspension, and
    // finishRead hands the number back to the model that issued it.
    publish(model_, std::move(next), &NeedsYouController::modelChanged);
    reads_.add(read(shared_from_this(), number));
}

// Each task holds the controller while it runs and lets go of it before it ends: the lists of
// tasks that the controller keeps would otherwise keep it alive for good.
QCoro::Task<> NeedsYouController::read(std::shared_ptr<NeedsYouController> self, int number) {
    auto reading = ledgerReadOutcome(self->client_.needsAttention());
    const LedgerResult<NeedsPayload> result = co_await reading;
    self->finishRead(number, result);
    self.reset();
}

void NeedsYouController::finishRead(int number, const LedgerResult<NeedsPayload> &result) {
    NeedsYouModel next = model_;
    // A result the model turns down leaves the payload and the pending route as they were.
    if (!next.finish(number, result))
        return;
    publish(model_, std::move(next), &NeedsYouController::modelChanged);
    // A failure clears the payload. The route is resolved last, when model and payload both
    // reflect this read.
    publish(lastPayload_, result ? std::optional(*result) : std::nullopt,
            &NeedsYouController::lastPayloadChanged);
    resolvePendingRoute();
}

// Any route clears the old note, but kinds other than decision and lesson stop there and leave an
// earlier pending route in place.
void NeedsYouController::applyRoute(const MainRoute &route) {
    publish(routeNote_, std::optional<QString>(), &NeedsYouController::routeNoteChanged);
    if (route.kind != MainRoute::Kind::decision && route.kind != MainRoute::Kind::lesson)
        return;
    publish(pendingRoute_, std::optional(route), &NeedsYouController::pendingRouteChanged);
    // A read already under way will resolve the route when it finishes, so a second one is started
    // only when none is running.
    if (!model_.isLoading())
        refresh();
}

void NeedsYouController::resolvePendingRoute() {
    if (!pendingRoute_)
        return;
    // Stays pending for any phase other than loaded, failed or unreachable.
    InboxRouteResolution::Read read = InboxRouteResolution::Pending{};
    if (const auto *loaded = std::get_if<NeedsYouModel::Loaded>(&model_.phase))
        read = loaded->payload;
    else if (std::holds_alternative<NeedsYouModel::Failed>(model_.phase) ||
             std::holds_alternative<NeedsYouModel::Unreachable>(model_.phase))
        read = InboxRouteResolution::Unavailable{};
    const InboxRouteResolution resolution = InboxRouteResolution::resolve(*pendingRoute_, read, {});
    switch (resolution.kind) {
    case InboxRouteResolution::Kind::waitForRead:
        // Returning here skips the clearing at the end, so the route is tried again after the next
        // accepted read. The other outcomes use it up.
        return;
    case InboxRouteResolution::Kind::expand:
        openRow(resolution.key);
        break;
    case InboxRouteResolution::Kind::noLongerWaiting:
        publish(routeNote_, std::optional(AppCopy::Routing::noLongerWaiting()),
                &NeedsYouController::routeNoteChanged);
        break;
    case InboxRouteResolution::Kind::highlightHeld:
    case InboxRouteResolution::Kind::nothing:
        break;
    }
    publish(pendingRoute_, std::optional<MainRoute>(), &NeedsYouController::pendingRouteChanged);
}

void NeedsYouController::openRow(const QString &key) {
    publish(expanded_, std::optional(key), &NeedsYouController::expandedChanged);
    if (key.startsWith(decisionPrefix)) {
        NotchReturnAim aim = notchAim_;
        aim.noteDecisionExpanded(key.mid(decisionPrefix.size()).toStdString());
        publish(notchAim_, std::move(aim), &NeedsYouController::notchAimChanged);
    }
    // An open flow and its typed reason do not carry over to the newly opened row.
    cancelFlow();
}

void NeedsYouController::toggleDetail(const QString &key) {
    if (expanded_ == key) {
        publish(expanded_, std::optional<QString>(), &NeedsYouController::expandedChanged);
        cancelFlow();
    } else {
        openRow(key);
    }
}

// Only opens the flow, with an empty reason; nothing is sent before confirm.
void NeedsYouController::approve(const QString &decisionId) {
    setReasonText({});
    OperatorWriteState next = writes_;
    next.open(OperatorWriteKind::acceptDecision(decisionId), payload());
    setWrites(std::move(next));
}

void NeedsYouController::retire(const QString &decisionId) {
    setReasonText({});
    OperatorWriteState next = writes_;
    next.open(OperatorWriteKind::retireDecision(decisionId), payload());
    setWrites(std::move(next));
}

void NeedsYouController::promote(const QString &lessonId, const QString &to) {
    setReasonText({});
    OperatorWriteState next = writes_;
    // When the flow does not open, the copy is dropped and the published writes stay unchanged.
    if (!next.open(OperatorWriteKind::promoteLesson(lessonId, to), payload()))
        return;
    // Read before the state is moved away. Only a report still being checked needs the lesson
    // fetched.
    const bool checking = next.flow()->report == LessonReport::checking();
    setWrites(std::move(next));
    if (checking)
        reads_.add(lookUpReport(shared_from_this(), lessonId, to));
}

QCoro::Task<> NeedsYouController::lookUpReport(std::shared_ptr<NeedsYouController> self,
                                               QString lessonId, QString to) {
    auto reading = ledgerReadOutcome(self->client_.getLesson(lessonId));
    const LedgerResult<LedgerLessonDetail> lesson = co_await reading;
    // An unreadable lesson leaves the report unknown.
    const LessonReport report = lesson ? LessonReport::select(lessonId, *lesson)
                                       : LessonReport::unavailable(LessonReportGap::readFailed);
    // Taken only while the same promotion still waits for its report.
    OperatorWriteState next = self->writes_;
    // The state was copied after the await, so changes made while the lesson was being read are
    // kept.
    next.resolveReport(lessonId, to, report);
    self->setWrites(std::move(next));
    self.reset();
}

void NeedsYouController::setReasonText(const QString &text) {
    publish(reasonText_, text, &NeedsYouController::reasonTextChanged);
}

void NeedsYouController::cancelFlow() {
    OperatorWriteState next = writes_;
    next.cancelFlow();
    setWrites(std::move(next));
    setReasonText({});
}

void NeedsYouController::confirm() {
    // Both results change the state: a refusal is stored for display, an accepted write goes on to
    // send.
    OperatorWriteState next = writes_;
    const std::optional<OperatorWrite> write = next.confirm(reasonText_, payload());
    setWrites(std::move(next));
    if (!write)
        return; // a refusal, which the flow now shows; the reason stays for correcting
    setReasonText({});
    // Comes after setWrites because send starts from a fresh copy of the published state.
    send(*write);
}

void NeedsYouController::send(const OperatorWrite &write) {
    OperatorWriteState next = writes_;
    // Without an attempt number nothing is sent or published. With one, the number travels with
    // the task and returns with the outcome.
    const std::optional<int> attempt = next.beginSend(write.requestId);
    if (!attempt)
        return;
    setWrites(std::move(next));
    sends_.add(perform(shared_from_this(), write, *attempt));
}

QCoro::Task<> NeedsYouController::perform(std::shared_ptr<NeedsYouController> self,
                                          OperatorWrite write, int attempt) {
    std::optional<OperatorWriteOutcome> outcome;
    try {
        auto sending = self->writeClient_.perform(write);
        outcome = co_await sending;
    } catch (...) {
        // The client reports every failure as an outcome; nothing else is known of the write.
        outcome = OperatorWriteOutcome::unconfirmed();
    }
    if (outcome) {
        // Copied only now, so that flows and other sends that changed during the wait are not
        // overwritten.
        OperatorWriteState next = self->writes_;
        const OperatorFinishEffect effect = next.finish(write.requestId, attempt, *outcome);
        self->setWrites(std::move(next));
        // The hub hears of a write only when its effect asks for both a refresh and applied; the
        // new read is started first.
        if (effect.refresh) {
            self->refresh();
            if (effect.applied)
                self->hub_.post(AwarenessController::operatorWriteSettled);
        }
    }
    self.reset();
}

void NeedsYouController::retry(const QString &requestId) {
    OperatorWriteState next = writes_;
    const std::optional<OperatorWrite> write = next.retry(requestId, payload());
    // Published even when no write comes back, so whatever retry changed in the state is shown.
    setWrites(std::move(next));
    if (write)
        send(*write);
}

void NeedsYouController::dismiss(const QString &requestId) {
    OperatorWriteState next = writes_;
    next.dismiss(requestId);
    setWrites(std::move(next));
}

} // namespace overbrow
