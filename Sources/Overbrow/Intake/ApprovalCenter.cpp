/*
 * Keeps a record for each approval request the feed holds and takes the user's decision back to
 * it. Held requests enter through absorb(); decideGated() applies the policy verdict and any
 * confirmation step before send() passes the decision to the feed's sink. Sending does not settle
 * a record: that happens when the resolution arrives at the other absorb() overload, which also
 * writes the receipt. The request id ties together records_, recordIDs_, refusedAttempts_ and
 * receiptedIDs_.
 */
#include "Overbrow/Intake/ApprovalCenter.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/Intake/ReceiptFile.h"
#include "Overbrow/Intake/SessionGrant.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <algorithm>

namespace overbrow {

namespace {
constexpr const char *noRuleToSend = "this request has no session rule to send";

ApprovalState stateFor(const HookRequestOutcome &outcome) {
    switch (outcome.kind) {
    case HookRequestOutcome::Kind::decided:
        return ApprovalState::decided(outcome.decision);
    case HookRequestOutcome::Kind::expired:
        return ApprovalState::expired();
    case HookRequestOutcome::Kind::hookGone:
        return ApprovalState::hookGone();
    case HookRequestOutcome::Kind::appQuit:
        return ApprovalState::appQuit();
    }
    // Needed for a kind outside the named ones; it ends as expired, so it cannot pass for a
    // decision.
    return ApprovalState::expired();
}
} // namespace

// Gives none when the payload does not parse, when tool_input is missing or null, or when the text
// comes out empty. Masking runs on the flattened text, after keys and values have been joined.
std::optional<std::string> ApprovalRecord::sanitizedOperationText() const {
    const auto payload = tarnwick::JSONValue::parse(request.payloadJSON);
    if (!payload)
        return std::nullopt;
    const tarnwick::JSONValue *input = (*payload)["tool_input"];
    if (!input || input->isNull())
        return std::nullopt;
    std::string text = tarnwick::maskSecretsForReview(HookFeed::sortedKeyValueText(*input));
    if (text.empty())
        return std::nullopt;
    return text;
}

std::string ApprovalCenter::defaultLedgerDirectory(const std::optional<std::string> &home) {
    return IntakePaths::ledgerFolder(home).string();
}

bool ApprovalCenter::defaultDistinctReviewerReader() {
    // A setting that is absent or not a boolean counts as false, so a distinct reviewer is
    // required only when it was turned on.
    return UserDefaults::standard().boolValue(requireDistinctReviewerKey).value_or(false);
}

// ledgerURL_ is built from ledgerDirectory_, and members are initialised in declaration order, so
// the directory must stay declared before it.
ApprovalCenter::ApprovalCenter(HookFeed &feed, std::optional<std::string> ledgerDirectory,
                               std::function<bool()> requireDistinctReviewer, QObject *parent)
    : QObject(parent), feed_(feed),
      ledgerDirectory_(ledgerDirectory ? *ledgerDirectory : defaultLedgerDirectory()),
      ledgerURL_(ledgerDirectory_ / "approvals.jsonl"),
      distinctReviewerReader_(requireDistinctReviewer
                                  ? std::move(requireDistinctReviewer)
                                  : std::function<bool()>(&defaultDistinctReviewerReader)) {
    if (const auto &writer = IntakeSeams::chainWriter())
        chainWriter_ = writer(ledgerDirectory_);
    // Runs before the first absorb(), so the migration is done before this object can append a
    // receipt.
    if (const auto &migration = IntakeSeams::receiptsMigration())
        migrationReport_ = migration(ledgerDirectory_, intakeNow(clock_));

    // Requests held before this object existed sent their signal too early for it, so they are
    // taken in once by hand.
    absorb(feed_.pendingApprovals());
    connect(&feed_, &HookFeed::pendingApprovalsChanged, this,
            [this] { absorb(feed_.pendingApprovals()); });
    connect(&feed_, &HookFeed::lastApprovalResolutionChanged, this, [this] {
        if (const auto &resolution = feed_.lastApprovalResolution())
            absorb(*resolution);
    });
}

ApprovalCenter &ApprovalCenter::shared() {
    // Never deleted, so references stay valid until the process ends. The feed is fetched on the
    // first call only; changing the seam later has no effect here.
    static ApprovalCenter *center = new ApprovalCenter(IntakeSeams::notchFeed()());
    return *center;
}

bool ApprovalCenter::requireDistinctReviewer() const {
    // Asks the reader on each call instead of caching, so a changed setting applies to the next
    // decision.
    return distinctReviewerReader_();
}

std::vector<ApprovalRecord> ApprovalCenter::pendingRecords() const {
    std::vector<ApprovalRecord> pending;
    std::copy_if(records_.begin(), records_.end(), std::back_inserter(pending),
                 [](const ApprovalRecord &record) { return record.isPending(); });
    return pending;
}

std::optional<ApprovalRecord> ApprovalCenter::record(const QUuid &id) const {
    for (const ApprovalRecord &record : records_)
        if (record.id == id)
            return record;
    return std::nullopt;
}

std::optional<tarnwick::PolicyVerdict> ApprovalCenter::policyVerdict(const QUuid &id) const {
    const auto found = record(id);
    return found ? found->request.policyVerdict : std::nullopt;
}

// The pointer leads into records_: use it only until that container next changes, and look the
// record up again after anything that may add or trim records.
ApprovalRecord *ApprovalCenter::firstRecord(const QUuid &id) {
    for (ApprovalRecord &record : records_)
        if (record.id == id)
            return &record;
    return nullptr;
}

ApprovalRecord *ApprovalCenter::pendingRecord(const QUuid &id) {
    for (ApprovalRecord &record : records_)
        if (record.id == id && record.isPending())
            return &record;
    return nullptr;
}

void ApprovalCenter::absorb(const std::vector<HookPendingRequest> &held) {
    bool changed = false;
    // Walks backwards because each new record goes to the front: held requests C, B, A are
    // inserted as A, B, C and end up as C, B, A ahead of the older records.
    for (auto request = held.rbegin(); request != held.rend(); ++request) {
        // An id already known is skipped, so a repeated signal neither duplicates a record nor
        // turns a settled one back to pending.
        if (!recordIDs_.insert(request->id).second)
            continue;
        ApprovalRecord record;
        record.id = request->id;
        record.request = *request;
        record.state = ApprovalState::pending();
        record.stateAt = request->receivedAt;
        records_.insert(records_.begin(), std::move(record));
        changed = true;
    }
    if (changed) {
        trimRecords();
        emit recordsChanged();
    }
}

void ApprovalCenter::trimRecords() {
    // Beyond the capacity the oldest settled records go; a request still waiting for the
    // user keeps its record, or its decision could no longer be made or receipted.
    for (auto it = records_.end(); records_.size() > recordCapacity && it != records_.begin();) {
        // Starts at the oldest record. After an erase, the iterator stands just past the removed
        // place, so this step reaches the next older-to-newer neighbour without skipping one. If
        // every record is pending, the walk ends at the front and the list stays above capacity.
        --it;
        if (!it->isPending()) {
            recordIDs_.erase(it->id);
            it = records_.erase(it);
        }
    }
}

void ApprovalCenter::absorb(const HookApprovalResolution &resolution) {
    ApprovalRecord *record = firstRecord(resolution.id);
    // Makes a repeated resolution harmless: the first one settles the record and writes the
    // receipt, later ones stop here.
    if (!record || !record->isPending())
        return;
    const ApprovalState state = stateFor(resolution.outcome);
    record->state = state;
    record->stateAt = resolution.at;
    record->awaitingAllowAlwaysConfirm = false;
    record->confirmationPrompt.reset();
    std::optional<HookApprovalDecision> refused;
    // An entry here means the user tried to allow something the policy blocks. The outcome itself
    // is only a deny, so this is what lets the receipt show the refused allow; the entry is
    // dropped once used.
    if (const auto it = refusedAttempts_.find(resolution.id); it != refusedAttempts_.end()) {
        refused = it->second;
        refusedAttempts_.erase(it);
    }
    // Copied before the signal, since a slot may call back and change records_, leaving the
    // pointer stale for the receipt.
    const ApprovalRecord settled = *record;
    emit recordsChanged();
    writeReceipt(settled, state, resolution.at, refused.has_value(), resolution.delivered);
}

// The prompt tells the kinds of arming apart: the session confirmation has none, while the
// second-approver and distinct-reviewer steps carry their own text. The signal is emitted only
// when something differs.
void ApprovalCenter::setArming(ApprovalRecord &record, bool armed,
                               std::optional<std::string> prompt) {
    if (record.awaitingAllowAlwaysConfirm == armed && record.confirmationPrompt == prompt)
        return;
    record.awaitingAllowAlwaysConfirm = armed;
    record.confirmationPrompt = std::move(prompt);
    emit recordsChanged();
}

void ApprovalCenter::requestAllowAlwaysConfirm(const QUuid &id) {
    ApprovalRecord *record = pendingRecord(id);
    if (!record || !record->request.sessionGrantOffer().isOffered())
        return;
    // Arming without a prompt also replaces a second-approver prompt, so this step cannot count as
    // the first of the two allows that decideGated() asks for.
    setArming(*record, true, std::nullopt);
}

// Drops any arming, whichever step set it; disarmSessionGrant() leaves a second-approver or
// reviewer prompt in place.
void ApprovalCenter::cancelAllowAlwaysConfirm(const QUuid &id) {
    if (ApprovalRecord *record = firstRecord(id))
        setArming(*record, false, std::nullopt);
}

void ApprovalCenter::disarmSessionGrant(const QUuid &id) {
    ApprovalRecord *record = firstRecord(id);
    if (record && record->isSessionGrantArmed())
        setArming(*record, false, std::nullopt);
}

// Only translates the sink's answer. The record's state is left to absorb(), so applied means the
// sink took the decision.
DecisionGate ApprovalCenter::send(const QUuid &id, const HookApprovalDecision &decision) {
    switch (feed_.sink().decideResult(id, decision)) {
    case HookSettleResult::applied:
        return DecisionGate::applied();
    case HookSettleResult::alreadySettled:
        return DecisionGate::alreadySettled();
    case HookSettleResult::unknown:
        return DecisionGate::notPending();
    case HookSettleResult::notOffered:
        return DecisionGate::sessionGrantNotOffered(noRuleToSend);
    }
    return DecisionGate::notPending();
}

DecisionGate ApprovalCenter::decideGated(const QUuid &id, const HookApprovalDecision &decision) {
    using tarnwick::PolicyEffect;
    ApprovalRecord *record = pendingRecord(id);
    if (!record)
        return firstRecord(id) ? DecisionGate::alreadySettled() : DecisionGate::notPending();
    const std::optional<tarnwick::PolicyVerdict> verdict = record->request.policyVerdict;
    const std::string secondPrompt(secondApproverPrompt);
    const std::string reviewerPrompt(distinctReviewerPrompt);

    // A deny comes before the policy checks: it needs no confirmation, whatever the verdict says.
    if (decision.kind == HookApprovalDecision::Kind::deny) {
        setArming(*record, false, std::nullopt);
        return send(id, decision);
    }

    // Any allow under a blocking verdict is sent as a deny with the rule's reason. The caller gets
    // refused, not applied, although the request has been settled.
    if (verdict && verdict->effect == PolicyEffect::block) {
        const DecisionGate sent = send(id, HookApprovalDecision::deny(verdict->reason));
        if (sent.kind != DecisionGate::Kind::applied)
            return sent.kind == DecisionGate::Kind::alreadySettled ? DecisionGate::alreadySettled()
                                                                   : DecisionGate::notPending();
        // Looked up again because send() can lead to changes in records_ that make the earlier
        // pointer stale.
        record = firstRecord(id);
        record->refusedDecisionAttempt = decision;
        record->awaitingAllowAlwaysConfirm = false;
        record->confirmationPrompt.reset();
        refusedAttempts_[id] = decision;
        emit recordsChanged();
        return DecisionGate::refused(PolicyRefusal{verdict->ruleID, verdict->reason});
    }

    const bool requiresSecond = verdict && verdict->effect == PolicyEffect::requireSecond;
    if (decision.kind == HookApprovalDecision::Kind::allowOnce) {
        if (!requiresSecond) {
            setArming(*record, false, std::nullopt);
            return send(id, decision);
        }
        // With a distinct reviewer required, this branch never sends: repeating the allow gives
        // the same waiting answer each time.
        if (distinctReviewerReader_()) {
            setArming(*record, true, reviewerPrompt);
            return DecisionGate::waitingDistinctReviewer(reviewerPrompt);
        }
        // Two calls are needed: the first finds no matching prompt, arms the record and returns
        // armedSecondApprover, the second finds the prompt and sends. Disarming before the send
        // means that if the sink turns it down, the next allow starts again at the first step.
        if (record->awaitingAllowAlwaysConfirm && record->confirmationPrompt == secondPrompt) {
            setArming(*record, false, std::nullopt);
            return send(id, decision);
        }
        setArming(*record, true, secondPrompt);
        return DecisionGate::armedSecondApprover(secondPrompt);
    }

    // A session allow.
    if (requiresSecond && distinctReviewerReader_()) {
        setArming(*record, true, reviewerPrompt);
        return DecisionGate::waitingDistinctReviewer(reviewerPrompt);
    }
    const SessionGrantOffer offer = record->request.sessionGrantOffer();
    if (!offer.isOffered())
        return DecisionGate::sessionGrantNotOffered(sessionGrantRefusalReason(*offer.refusal));
    // A session allow must follow requestAllowAlwaysConfirm(). Without it the answer is notPending
    // even though the request is still waiting.
    if (!record->isSessionGrantArmed())
        return DecisionGate::notPending();
    // The arming stays on during the send; absorb() clears it when the resolution arrives.
    setArming(*record, true, std::nullopt);
    return send(id, decision);
}

bool ApprovalCenter::decide(const QUuid &id, const HookApprovalDecision &decision) {
    // Arming, waiting and refusal all give false, so false does not mean the request is still
    // open: a blocked allow has already been denied.
    return decideGated(id, decision).kind == DecisionGate::Kind::applied;
}

int ApprovalCenter::settleAllHeld(HookSettleReason reason) {
    HookSink &sink = feed_.sink();
    // Takes in requests the feed has not announced yet; without a record their resolutions would
    // be ignored and leave no receipt.
    absorb(sink.heldRequests());
    const std::vector<HookApprovalResolution> resolutions = sink.settleAllHeld(reason);
    for (const HookApprovalResolution &resolution : resolutions) {
        // Settled and receipted here before the feed is told, so if the feed announces the same
        // resolution again, it finds the record no longer pending.
        absorb(resolution);
        feed_.pendingResolved(resolution);
    }
    return static_cast<int>(resolutions.size());
}

std::expected<void, std::string> ApprovalCenter::append(const ApprovalReceipt &receipt,
                                                        const std::filesystem::path &file) {
    return ReceiptFile::appendLine(file, receipt.json());
}

void ApprovalCenter::writeReceipt(const ApprovalRecord &record, const ApprovalState &state,
                                  IntakeTime at, bool refusedAllow, bool delivered) {
    // One attempt per request, whether it succeeds or not.
    if (!receiptedIDs_.insert(record.id).second)
        return;
    const ApprovalReceipt receipt =
        ApprovalReceipt::make(record.request, state, at, refusedAllow, delivered);
    std::optional<std::string> error;
    if (const auto appended = append(receipt, ledgerURL_); !appended)
        error = "approval ledger write failed: " + appended.error();
    // The chained ledger is tried even when the plain append failed. If both fail, the chain's
    // message is the one kept.
    if (chainWriter_) {
        if (const auto chained = chainWriter_(receipt.chainEntry(), intakeNow(clock_)); !chained)
            error = "chained ledger write failed: " + chained.error().description();
    }
    // Success passes none, which clears the error left by an earlier receipt.
    setLastReceiptError(std::move(error));
}

void ApprovalCenter::setLastReceiptError(std::optional<std::string> text) {
    if (lastReceiptError_ == text)
        return;
    lastReceiptError_ = std::move(text);
    emit lastReceiptErrorChanged();
}

} // namespace overbrow
