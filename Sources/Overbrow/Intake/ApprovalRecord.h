#pragma once

// The approval centre's record of one held permission request, the result of a gated
// decision, and the deciding interface through which the awareness surfaces reach the
// centre.

#include "Overbrow/Intake/HookSinkRecords.h"

#include <QUuid>

#include <optional>
#include <string>
#include <string_view>

namespace overbrow {

struct ApprovalState {
    enum class Kind { decided, pending, expired, hookGone, appQuit };
    Kind kind = Kind::pending;
    HookApprovalDecision decision; // decided only

    static ApprovalState decided(HookApprovalDecision decision) {
        return {Kind::decided, std::move(decision)};
    }
    static ApprovalState pending() { return {}; }
    static ApprovalState expired() { return {Kind::expired, {}}; }
    static ApprovalState hookGone() { return {Kind::hookGone, {}}; }
    static ApprovalState appQuit() { return {Kind::appQuit, {}}; }

    bool operator==(const ApprovalState &o) const {
        return kind == o.kind && (kind != Kind::decided || decision == o.decision);
    }
};

struct ApprovalRecord {
    QUuid id;
    HookPendingRequest request; // as the feed published it; never changed
    ApprovalState state;
    IntakeTime stateAt; // receivedAt while pending, the resolution's time afterwards
    // Armed: a session allow waits for its confirmation (no prompt), or an allow waits for a
    // second approval (the prompt says which).
    bool awaitingAllowAlwaysConfirm = false;
    std::optional<std::string> confirmationPrompt;
    std::optional<HookApprovalDecision> refusedDecisionAttempt; // set once, never cleared

    bool isPending() const { return state.kind == ApprovalState::Kind::pending; }
    bool isSessionGrantArmed() const { return awaitingAllowAlwaysConfirm && !confirmationPrompt; }
    // The request's tool input, every member on one line and masked for review.
    std::optional<std::string> sanitizedOperationText() const;

    bool operator==(const ApprovalRecord &) const = default;
};

struct PolicyRefusal {
    std::optional<std::string> ruleID;
    std::optional<std::string> reason;
    bool operator==(const PolicyRefusal &) const = default;
};

struct DecisionGate {
    enum class Kind {
        armedSecondApprover,
        waitingDistinctReviewer,
        refused,
        sessionGrantNotOffered,
        applied,
        notPending,
        alreadySettled,
    };
    Kind kind = Kind::notPending;
    std::optional<std::string> prompt; // the two waiting cases
    PolicyRefusal refusal;             // refused
    std::string reason;                // sessionGrantNotOffered

    static DecisionGate armedSecondApprover(std::optional<std::string> prompt) {
        return {Kind::armedSecondApprover, std::move(prompt), {}, {}};
    }
    static DecisionGate waitingDistinctReviewer(std::optional<std::string> prompt) {
        return {Kind::waitingDistinctReviewer, std::move(prompt), {}, {}};
    }
    static DecisionGate refused(PolicyRefusal refusal) {
        return {Kind::refused, {}, std::move(refusal), {}};
    }
    static DecisionGate sessionGrantNotOffered(std::string reason) {
        return {Kind::sessionGrantNotOffered, {}, {}, std::move(reason)};
    }
    static DecisionGate applied() { return {Kind::applied, {}, {}, {}}; }
    static DecisionGate notPending() { return {Kind::notPending, {}, {}, {}}; }
    static DecisionGate alreadySettled() { return {Kind::alreadySettled, {}, {}, {}}; }

    bool operator==(const DecisionGate &) const = default;
};

// How the awareness surfaces decide a held request; the approval centre answers through its
// own gate.
class AwarenessDeciding {
public:
    virtual ~AwarenessDeciding() = default;
    virtual DecisionGate decideGated(const QUuid &id, const HookApprovalDecision &decision) = 0;
};

} // namespace overbrow
