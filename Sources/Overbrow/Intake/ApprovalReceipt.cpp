/*
 * Reduces a settled request to a flat receipt of text fields, moves that receipt to and from JSON,
 * and derives a ledger chain record from it. make() turns the request and its end state into
 * words; chainEntry() then works from those words alone, so a receipt read back by fromJSON() maps
 * the same way as a fresh one, apart from its new record id. The words are therefore a shared
 * format: chainEntry() compares against strings that the helpers here produce, and changing one
 * side alone sends records into the fallback branches.
 */
#include "Overbrow/Intake/ApprovalReceipt.h"

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Core/UnicodeText.h"

#include <QUuid>

namespace overbrow {

namespace {

std::string decisionText(const ApprovalState &state, bool refusedAllow) {
    // Tested before the state, because a refused allow is settled as a deny: the state alone would
    // read "deny" and credit the operator with the policy's answer.
    if (refusedAllow)
        return "blockedByPolicy";
    // States other than decided carry a default-made decision, so its kind must not be read for
    // them.
    if (state.kind != ApprovalState::Kind::decided)
        return "none";
    switch (state.decision.kind) {
    case HookApprovalDecision::Kind::allowOnce:
        return "allow";
    case HookApprovalDecision::Kind::allowAlwaysSession:
        return "allowAlways(session)";
    case HookApprovalDecision::Kind::deny:
        return "deny";
    }
    return "none";
}

std::string expiryText(const ApprovalState &state) {
    switch (state.kind) {
    case ApprovalState::Kind::decided:
        return "decided";
    case ApprovalState::Kind::expired:
        return "expired";
    case ApprovalState::Kind::hookGone:
        return "hookGone";
    case ApprovalState::Kind::appQuit:
        return "appQuit";
    case ApprovalState::Kind::pending:
        break;
    }
    return "pending";
}

std::string outcomeText(const ApprovalState &state, bool delivered) {
    // An undelivered answer gives "none" here although decisionText() still names the choice: a
    // deny whose reply was lost has the decision "deny" and the outcome "none".
    if (state.kind != ApprovalState::Kind::decided || !delivered)
        return "none";
    return state.decision.kind == HookApprovalDecision::Kind::deny ? "denied" : "allowed";
}

// Names must match exactly, case included: "Bash" is a command, while "bash", an unlisted tool or
// no tool at all falls to other.
tarnwick::LedgerActionKind actionKind(const std::optional<std::string> &tool) {
    using tarnwick::LedgerActionKind;
    if (!tool)
        return LedgerActionKind::other;
    if (*tool == "Edit" || *tool == "Write" || *tool == "MultiEdit" || *tool == "NotebookEdit")
        return LedgerActionKind::fileEdit;
    if (*tool == "WebFetch" || *tool == "WebSearch")
        return LedgerActionKind::network;
    if (*tool == "Bash")
        return LedgerActionKind::command;
    return LedgerActionKind::other;
}

// Unknown letters, and the word "none" that make() writes for an unclassified request, give no
// risk at all rather than a low one.
std::optional<tarnwick::LedgerRisk> risk(const std::optional<std::string> &letter) {
    if (!letter)
        return std::nullopt;
    if (*letter == "r")
        return tarnwick::LedgerRisk::low;
    if (*letter == "v")
        return tarnwick::LedgerRisk::medium;
    if (*letter == "e" || *letter == "f" || *letter == "d")
        return tarnwick::LedgerRisk::high;
    return std::nullopt;
}

// make() writes the word "none" where there is no rule or effect, while the chain record leaves
// the field unset; this converts one convention into the other.
std::optional<std::string> unlessNone(const std::optional<std::string> &text) {
    if (!text || *text == "none")
        return std::nullopt;
    return text;
}

std::optional<std::string> optionalText(const tarnwick::JSONValue &object, std::string_view key) {
    const tarnwick::JSONValue *member = object[key];
    if (!member || !member->stringValue())
        return std::nullopt;
    return *member->stringValue();
}

} // namespace

ApprovalReceipt ApprovalReceipt::make(const HookPendingRequest &request, const ApprovalState &state,
                                      IntakeTime at, bool refusedAllow, bool delivered) {
    ApprovalReceipt receipt;
    receipt.timestamp = receiptTimeText(at);
    receipt.decision = decisionText(state, refusedAllow);
    receipt.agent = request.agent;
    receipt.toolName = request.toolName;
    receipt.summaryDigest = receiptDigestHex(request.payloadJSON);
    receipt.expiryState = expiryText(state);
    receipt.id = uuidText(request.id);
    receipt.riskClass = request.classification
                            ? std::string(tarnwick::rawWire(*request.classification))
                            : std::string("none");
    // A verdict can exist without a rule id; this then stays "none" while policyEffect below still
    // names the effect.
    receipt.matchedRule = request.policyVerdict && request.policyVerdict->ruleID
                              ? *request.policyVerdict->ruleID
                              : std::string("none");
    receipt.policyEffect = request.policyVerdict
                               ? std::string(tarnwick::rawValue(request.policyVerdict->effect))
                               : std::string("none");
    receipt.outcome = outcomeText(state, delivered);
    return receipt;
}

tarnwick::JSONValue ApprovalReceipt::json() const {
    tarnwick::JSONObject object;
    object.set("timestamp", timestamp);
    object.set("decision", decision);
    object.set("agent", agent);
    if (toolName)
        object.set("toolName", *toolName);
    object.set("summaryDigest", summaryDigest);
    object.set("expiryState", expiryState);
    object.set("id", id);
    // The JSON key differs from the field's name, so fromJSON() has to read the same "class".
    if (riskClass)
        object.set("class", *riskClass);
    if (matchedRule)
        object.set("matchedRule", *matchedRule);
    if (policyEffect)
        object.set("policyEffect", *policyEffect);
    if (outcome)
        object.set("outcome", *outcome);
    return object;
}

std::optional<ApprovalReceipt> ApprovalReceipt::fromJSON(const tarnwick::JSONValue &value) {
    if (!value.objectValue())
        return std::nullopt;
    ApprovalReceipt receipt;
    // Pairs each mandatory key with the address of its field, so that one loop both checks and
    // fills. The first missing or non-text member rejects the whole receipt; an empty string
    // passes.
    const std::pair<std::string_view, std::string *> required[] = {
        {"timestamp", &receipt.timestamp},
        {"decision", &receipt.decision},
        {"agent", &receipt.agent},
        {"summaryDigest", &receipt.summaryDigest},
        {"expiryState", &receipt.expiryState},
        {"id", &receipt.id},
    };
    for (const auto &[key, field] : required) {
        auto text = optionalText(value, key);
        if (!text)
            return std::nullopt;
        *field = std::move(*text);
    }
    receipt.toolName = optionalText(value, "toolName");
    receipt.riskClass = optionalText(value, "class");
    receipt.matchedRule = optionalText(value, "matchedRule");
    receipt.policyEffect = optionalText(value, "policyEffect");
    receipt.outcome = optionalText(value, "outcome");
    return receipt;
}

tarnwick::LedgerChainEntry ApprovalReceipt::chainEntry() const {
    using namespace tarnwick;
    LedgerChainEntry entry;
    entry.seq = 0;
    entry.id = uuidText(QUuid::createUuid());
    // Hashes the request's id, which stays the same however often the record is built, whereas the
    // record id above is new on each call. Records of one request are matched by this hash.
    entry.requestKeyHash = requestKeyHashHex(id);
    entry.timestamp = timestamp;
    entry.agent = agent;
    entry.toolName = toolName ? *toolName : std::string("unknown");
    entry.actionKind = actionKind(toolName);
    entry.summary = "";
    entry.summaryDigest = summaryDigest;
    entry.risk = risk(riskClass);
    // The decision word picks both the ledger decision and who made it: the operator, the matched
    // rule, or the system for a request that ended unanswered. For example, "none" with the expiry
    // state "hookGone" becomes observed, decided by the system actor "hookGone".
    if (decision == "allow" || decision == "allowAlways(session)") {
        entry.decision = LedgerDecision::allowed;
        entry.decidedBy = LedgerActor{LedgerActorKind::user, "operator"};
    } else if (decision == "deny") {
        entry.decision = LedgerDecision::denied;
        entry.decidedBy = LedgerActor{LedgerActorKind::user, "operator"};
    } else if (decision == "blockedByPolicy") {
        entry.decision = LedgerDecision::blockedByPolicy;
        entry.decidedBy = LedgerActor{LedgerActorKind::policyRule, matchedRule.value_or("none")};
    } else {
        entry.decision =
            expiryState == "expired" ? LedgerDecision::expired : LedgerDecision::observed;
        entry.decidedBy = LedgerActor{LedgerActorKind::system, expiryState};
    }
    // An absent outcome compares unequal to both words, so it leaves entry.outcome at its default
    // just as "none" does.
    if (outcome == "allowed")
        entry.outcome = LedgerOutcome::allowed;
    else if (outcome == "denied")
        entry.outcome = LedgerOutcome::denied;
    entry.surface = LedgerSurface::notch;
    entry.policyRule = unlessNone(matchedRule);
    entry.policyEffect = unlessNone(policyEffect);
    // Enforcement depends on the outcome, not the decision. A blocked allow whose deny was
    // delivered has the outcome "denied" and counts as enforced; undelivered, it has "none" and is
    // only observed. A line read back without the member is treated like "none".
    entry.enforcement = (!outcome || outcome->empty() || *outcome == "none")
                            ? LedgerEnforcement::observedOnly
                            : LedgerEnforcement::enforced;
    entry.prevHash = std::string(genesisPrevHash);
    entry.hash = "";
    return entry;
}

// Differs from requestKeyHashHex() only in letter case, so the two results for the same text do
// not compare equal as strings.
std::string receiptDigestHex(std::string_view text) {
    return tarnwick::text::uppercased(tarnwick::crypto::sha256Hex(text));
}

std::string requestKeyHashHex(std::string_view text) {
    return tarnwick::crypto::sha256Hex(text);
}

} // namespace overbrow
