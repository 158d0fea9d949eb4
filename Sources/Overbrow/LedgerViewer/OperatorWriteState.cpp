/*
 * Carries one write from composing to settled. A successful open sets the flow, resolveReport
 * fills in the report for a promotion that needs one, and confirm checks the record again before
 * turning the flow into a queued entry. From there the caller works by request id: beginSend hands
 * out an attempt number, finish takes the outcome for that number, and retry puts a failed or
 * unconfirmed entry back to queued. Confirm removes an older entry for the same target before
 * adding one, so a target has at most one entry.
 */
#include "Overbrow/LedgerViewer/OperatorWriteState.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerRequestID.h"

namespace overbrow {

namespace {

using Case = OperatorWriteKind::Case;

const NeedsDecision *decisionIn(const NeedsPayload &payload, const QString &id) {
    for (const auto &decision : payload.decisions)
        if (decision.id == id)
            return &decision;
    return nullptr;
}

const NeedsLesson *lessonIn(const NeedsPayload &payload, const QString &id) {
    for (const auto &lesson : payload.lessons)
        if (lesson.id == id)
            return &lesson;
    return nullptr;
}

// The update stamp that a write of this kind expects: the record's stamp as the viewer sent
// it, and for a promotion only while `to` is still the lesson's next step.
std::optional<QString> expectedStamp(const OperatorWriteKind &kind, const NeedsPayload &payload) {
    if (kind.isDecision()) {
        const NeedsDecision *decision = decisionIn(payload, kind.targetId);
        return decision ? std::optional(decision->updatedAtRaw) : std::nullopt;
    }
    const NeedsLesson *lesson = lessonIn(payload, kind.targetId);
    // A missing lesson and a lesson that has moved on both give none; confirm and retry look the
    // lesson up again to tell the two apart.
    if (!lesson || LessonLifecycle::nextStep(lesson->status) != kind.to)
        return std::nullopt;
    return lesson->updatedAtRaw;
}

// Only an approval carries a digest. A missing digest and one that is empty after trimming both
// become none, so a blank one never reaches the write.
std::optional<QString> patchDigest(const OperatorWriteKind &kind, const NeedsPayload &payload) {
    if (kind.kind != Case::acceptDecision)
        return std::nullopt;
    const NeedsDecision *decision = decisionIn(payload, kind.targetId);
    if (!decision || !decision->patchDigest)
        return std::nullopt;
    const QString digest = Text::trimmed(*decision->patchDigest);
    return digest.isEmpty() ? std::nullopt : std::optional(digest);
}

bool needsReport(const OperatorWriteKind &kind) {
    return kind.kind == Case::promoteLesson && LessonLifecycle::needsVerificationReport(kind.to);
}

} // namespace

QString OperatorRefusal::copy(const OperatorWriteKind &writeKind) const {
    switch (kind) {
    case Case::emptyReason:
        return writeKind.emptyReasonCopy();
    case Case::recordGone:
        return QStringLiteral(
            "This record isn't in the needs-you read anymore — close this and refresh.");
    case Case::inFlight:
        return QStringLiteral("A write for this record is already out — wait for it to settle.");
    case Case::notNextStep:
        return QStringLiteral("That is not this lesson's next step — nothing was sent.");
    case Case::reportPending:
        return QStringLiteral("Still looking for the verification report — nothing was sent.");
    case Case::noVerificationReport:
        if (writeKind.isDecision())
            return QStringLiteral("Nothing was sent.");
        return lessonReportGapCopy(gap, writeKind.targetId, writeKind.to);
    }
    return {};
}

QString OperatorWriteState::newRequestId() {
    return LedgerRequestID::make(LedgerRequestID::LetterCase::lower);
}

// Queued, sending, sent and unconfirmed entries all block; only a failed one lets a new write
// start. A sent entry therefore holds its target until dismiss removes it, and an unconfirmed one,
// which dismiss leaves alone, has to go through retry first.
bool OperatorWriteState::blocksTarget(const QString &targetKey) const {
    const auto last = entryForTarget(targetKey);
    return last && last->status.kind != OperatorWriteStatus::Case::failed;
}

bool OperatorWriteState::open(const OperatorWriteKind &kind, const NeedsPayload &payload) {
    // The stamp is known only for a record in the payload, and for a promotion only when `to`
    // is the lesson's next step.
    if (!expectedStamp(kind, payload) || blocksTarget(kind.targetKey()))
        return false;
    // A successful open replaces whatever flow was there, along with its refusal; a rejected one
    // has returned above and leaves the old flow as it was.
    flow_ = Flow{kind, std::nullopt,
                 needsReport(kind) ? LessonReport::checking() : LessonReport::notNeeded()};
    return true;
}

bool OperatorWriteState::openApprove(const QString &decisionId, const NeedsPayload &payload) {
    return open(OperatorWriteKind::acceptDecision(decisionId), payload);
}

bool OperatorWriteState::openRetire(const QString &decisionId, const NeedsPayload &payload) {
    return open(OperatorWriteKind::retireDecision(decisionId), payload);
}

bool OperatorWriteState::openPromote(const QString &lessonId, const QString &to,
                                     const NeedsPayload &payload) {
    return open(OperatorWriteKind::promoteLesson(lessonId, to), payload);
}

void OperatorWriteState::cancelFlow() {
    flow_.reset();
}

void OperatorWriteState::resolveReport(const QString &lessonId, const QString &to,
                                       const LessonReport &report) {
    // A report is taken only by the flow it was looked up for, and only while that flow is still
    // checking, so a late answer for another step, or a second answer, changes nothing.
    if (!flow_ || flow_->kind != OperatorWriteKind::promoteLesson(lessonId, to) ||
        flow_->report.kind != LessonReport::Case::checking)
        return;
    flow_->report = report;
    flow_->refused.reset();
}

std::optional<OperatorWrite> OperatorWriteState::confirm(const QString &reason,
                                                         const NeedsPayload &payload,
                                                         const std::function<QString()> &makeId) {
    if (!flow_)
        return std::nullopt;
    const OperatorWriteKind kind = flow_->kind;
    // Refusing keeps the flow open with the cause stored in it, so the user can correct the reason
    // and confirm again.
    const auto refuse = [this](OperatorRefusal refusal) -> std::optional<OperatorWrite> {
        flow_->refused = refusal;
        return std::nullopt;
    };
    // The checks run from reason to target to record to report, and the first that fails is the
    // one stored: a blank reason with a pending report gives emptyReason.
    const QString trimmed = Text::trimmed(reason);
    if (trimmed.isEmpty())
        return refuse(OperatorRefusal::of(OperatorRefusal::Case::emptyReason));
    if (blocksTarget(kind.targetKey()))
        return refuse(OperatorRefusal::of(OperatorRefusal::Case::inFlight));
    const auto stamp = expectedStamp(kind, payload);
    // expectedStamp gives none for two causes. A promotion whose lesson is still in the payload
    // was turned down for its step; otherwise the record itself is missing.
    if (!stamp)
        return refuse(
            OperatorRefusal::of(kind.kind == Case::promoteLesson && lessonIn(payload, kind.targetId)
                                    ? OperatorRefusal::Case::notNextStep
                                    : OperatorRefusal::Case::recordGone));
    std::optional<QString> artifactId;
    if (needsReport(kind)) {
        switch (flow_->report.kind) {
        case LessonReport::Case::found:
            artifactId = flow_->report.artifactId;
            break;
        case LessonReport::Case::unavailable:
            return refuse(OperatorRefusal::noVerificationReport(flow_->report.gap));
        case LessonReport::Case::checking:
            return refuse(OperatorRefusal::of(OperatorRefusal::Case::reportPending));
        case LessonReport::Case::notNeeded:
            return refuse(OperatorRefusal::noVerificationReport(LessonReportGap::noneLinked));
        }
    }
    const QString targetKey = kind.targetKey();
    // blocksTarget has passed, so an entry found here has failed; the new write takes its place.
    entries_.removeIf(
        [&](const OperatorWriteEntry &e) { return e.write.kind.targetKey() == targetKey; });
    OperatorWrite write{makeId ? makeId() : newRequestId(), kind,      trimmed, *stamp,
                        patchDigest(kind, payload),         artifactId};
    entries_.push_back(OperatorWriteEntry{write, OperatorWriteStatus::queued(), 0});
    flow_.reset();
    return write;
}

// The pointer goes into entries_, so use it before the list gains or loses an entry.
OperatorWriteEntry *OperatorWriteState::firstEntry(const QString &requestId) {
    for (auto &e : entries_)
        if (e.requestId() == requestId)
            return &e;
    return nullptr;
}

std::optional<int> OperatorWriteState::beginSend(const QString &requestId) {
    OperatorWriteEntry *e = firstEntry(requestId);
    // Only a queued entry can go out, so a second call for the same write gives none instead of a
    // second attempt. The count survives retry: the first send is attempt 1, the one after a retry
    // is attempt 2.
    if (!e || e->status.kind != OperatorWriteStatus::Case::queued)
        return std::nullopt;
    ++e->attempts;
    e->status = OperatorWriteStatus::sending(e->attempts);
    return e->attempts;
}

OperatorFinishEffect OperatorWriteState::finish(const QString &requestId, int attempt,
                                                const OperatorWriteOutcome &outcome) {
    OperatorWriteEntry *e = firstEntry(requestId);
    // An outcome counts only while its own attempt is out. If attempt 1 ended unconfirmed and a
    // retry is now sending as attempt 2, a late answer for 1 fails this test and leaves the entry
    // alone.
    if (!e || e->status.kind != OperatorWriteStatus::Case::sending || e->status.attempt != attempt)
        return {};
    switch (outcome.kind) {
    case OperatorWriteOutcome::Case::sent:
        e->status = OperatorWriteStatus::sent(outcome.record);
        return {true, true};
    case OperatorWriteOutcome::Case::failed: {
        const OperatorWriteFail fail = outcome.fail.value_or(OperatorWriteFail{});
        e->status = OperatorWriteStatus::failed(fail);
        return {true, fail.triggersRefresh()};
    }
    case OperatorWriteOutcome::Case::unconfirmed:
        e->status = OperatorWriteStatus::unconfirmed();
        return {true, false};
    }
    return {};
}

std::optional<OperatorWrite> OperatorWriteState::retry(const QString &requestId,
                                                       const NeedsPayload &payload) {
    OperatorWriteEntry *e = firstEntry(requestId);
    if (!e)
        return std::nullopt;
    OperatorWrite write = e->write;
    if (e->status.kind == OperatorWriteStatus::Case::failed) {
        // The bridge refused the old stamp or the record moved: the write goes out again with
        // what the last read shows, under the same request id.
        if (const auto stamp = expectedStamp(write.kind, payload))
            write.expectedUpdatedAt = *stamp;
        else if (write.kind.kind == Case::promoteLesson && lessonIn(payload, write.kind.targetId))
            return std::nullopt;
        // If the record is gone from the payload, the write keeps its old stamp, carries no digest
        // and is still queued.
        write.patchDigest = patchDigest(write.kind, payload);
    } else if (e->status.kind != OperatorWriteStatus::Case::unconfirmed) {
        return std::nullopt;
    }
    // A failed write arrives here updated, an unconfirmed one exactly as it last went out, old
    // stamp included.
    e->write = write;
    e->status = OperatorWriteStatus::queued();
    return write;
}

// Queued, sending and unconfirmed entries stay, since their outcome is still open. Removing a sent
// entry frees its target for a new write.
void OperatorWriteState::dismiss(const QString &requestId) {
    entries_.removeIf([&](const OperatorWriteEntry &e) {
        return e.requestId() == requestId && (e.status.kind == OperatorWriteStatus::Case::sent ||
                                              e.status.kind == OperatorWriteStatus::Case::failed);
    });
}

std::optional<OperatorWriteEntry>
OperatorWriteState::entryForTarget(const QString &targetKey) const {
    for (auto it = entries_.crbegin(); it != entries_.crend(); ++it)
        if (it->write.kind.targetKey() == targetKey)
            return *it;
    return std::nullopt;
}

std::optional<OperatorWriteEntry>
OperatorWriteState::entryWithRequestId(const QString &requestId) const {
    for (const auto &e : entries_)
        if (e.requestId() == requestId)
            return e;
    return std::nullopt;
}

} // namespace overbrow
