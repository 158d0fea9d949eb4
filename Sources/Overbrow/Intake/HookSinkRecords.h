#pragma once

// The values that cross the boundary of the hook socket server: its state and counters, a
// parsed frame, a held permission request, the user's decision, how a held request ended,
// the results of settling, and what a connection wants after a line or at its peer's end.

#include "Overbrow/Intake/IntakeTypes.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>

namespace overbrow {

struct SessionGrantOffer;

struct HookSinkState {
    enum class Kind { listening, failed, idle, stopped };
    Kind kind = Kind::idle;
    // The socket path while listening, the start failure's message when failed.
    std::string text;

    static HookSinkState listening(std::string path) { return {Kind::listening, std::move(path)}; }
    static HookSinkState failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static HookSinkState idle() { return {}; }
    static HookSinkState stopped() { return {Kind::stopped, {}}; }

    bool isListening() const { return kind == Kind::listening; }

    bool operator==(const HookSinkState &) const = default;
};

// Counters that start at zero and only grow.
struct HookSinkStats {
    std::int64_t connections = 0; // accepted connections
    std::int64_t received = 0;    // lines whose hook event parsed
    std::int64_t parseErrors = 0; // lines rejected as unparseable or without an event object

    bool operator==(const HookSinkStats &) const = default;
};

// Who sent a frame, as its envelope says. These are labels: nothing ever signals or looks up
// a process by them.
struct HookEventSource {
    std::string agent = "claude-code";
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;

    bool operator==(const HookEventSource &) const = default;
};

struct HookFrame {
    HookEventSource source;
    tarnwick::HookEvent event;
    std::string eventJSON; // canonical text of the frame's "event" object
    std::optional<QUuid> pendingID;

    bool operator==(const HookFrame &) const = default;
};

// One held permission request; every field is fixed when it is registered.
struct HookPendingRequest {
    QUuid id;
    std::string agent;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;
    std::optional<std::string> toolName;
    std::string summary;     // the review summary: masked, one line, at most 100 characters
    std::string payloadJSON; // canonical text of the frame's event object
    int connectionFD = -1;
    IntakeTime receivedAt;
    IntakeTime expiresAt;
    double waitTimeout = 0;
    std::optional<tarnwick::PolicyRisk> classification;
    std::optional<tarnwick::PolicyVerdict> policyVerdict;
    // Why the starter policy gave the verdict although the user's policy file is there (the
    // file could not be read or is not a valid policy); none when the file was in force or
    // there was none.
    std::optional<std::string> policyFileProblem;
    std::optional<tarnwick::JSONValue> permissionSuggestions;

    // Whether a session rule can be offered for this request (include SessionGrant.h).
    SessionGrantOffer sessionGrantOffer() const;

    bool operator==(const HookPendingRequest &) const = default;
};

struct HookApprovalDecision {
    enum class Kind { deny, allowOnce, allowAlwaysSession };
    Kind kind = Kind::allowOnce;
    std::optional<std::string> reason; // deny only

    static HookApprovalDecision deny(std::optional<std::string> reason = std::nullopt) {
        return {Kind::deny, std::move(reason)};
    }
    static HookApprovalDecision allowOnce() { return {Kind::allowOnce, {}}; }
    static HookApprovalDecision allowAlwaysSession() { return {Kind::allowAlwaysSession, {}}; }

    bool isAllow() const { return kind != Kind::deny; }

    bool operator==(const HookApprovalDecision &) const = default;
};

struct HookRequestOutcome {
    enum class Kind { decided, expired, hookGone, appQuit };
    Kind kind = Kind::expired;
    HookApprovalDecision decision; // decided only

    static HookRequestOutcome decided(HookApprovalDecision decision) {
        return {Kind::decided, std::move(decision)};
    }
    static HookRequestOutcome expired() { return {Kind::expired, {}}; }
    static HookRequestOutcome hookGone() { return {Kind::hookGone, {}}; }
    static HookRequestOutcome appQuit() { return {Kind::appQuit, {}}; }

    bool operator==(const HookRequestOutcome &o) const {
        return kind == o.kind && (kind != Kind::decided || decision == o.decision);
    }
};

// Reported once for every held request, whatever ended it.
struct HookApprovalResolution {
    QUuid id;
    HookRequestOutcome outcome;
    IntakeTime at;
    // Whether the decision's reply line reached the agent's connection. A decision is
    // reported once its write has ended; a failed write reports false. Always false for the
    // outcomes that write nothing.
    bool delivered = false;

    bool operator==(const HookApprovalResolution &) const = default;
};

enum class HookSettleResult { applied, alreadySettled, unknown, notOffered };
enum class HookSettleReason { appQuit };
enum class HookLineDisposition { close, hold, stopReply };
enum class HookEOFDisposition { close, holdForReply };
enum class HookCloseReason { peerEOF, readError, serverStop, timedOut, replied };

} // namespace overbrow
