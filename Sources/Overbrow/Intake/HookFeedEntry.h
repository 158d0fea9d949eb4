#pragma once

// One row of the hook feed: a hook event as the notch views show it, with the outcome of the
// held request it opened once that request has ended.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionKey.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QUuid>

#include <cstdint>
#include <optional>
#include <string>

namespace overbrow {

enum class HookEntryOutcome { allowed, allowedAlwaysSession, denied, expired, hookGone, appQuit };

enum class HookLimitKind { usageLimit, rateLimit, quota, contextLow };

struct HookLimitHit {
    HookLimitKind kind = HookLimitKind::usageLimit;
    std::string matchedPhrase;
    bool operator==(const HookLimitHit &) const = default;
};

struct HookFeedEntry {
    QUuid id; // the held request's id when the frame opened one, else a fresh id
    IntakeTime timestamp;
    std::string agent;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;
    tarnwick::HookEventKind kind = tarnwick::HookEventKind::other;
    std::optional<std::string> rawName;
    std::optional<std::string> toolName;
    std::string summary;     // redacted, one line, at most 100 characters
    std::string payloadJSON; // canonical text of the event object
    std::optional<tarnwick::HookPermissionMode> permissionMode;
    bool hasSuggestions = false;
    std::optional<std::string> sessionID;
    std::optional<HookEntryOutcome> outcome;
    std::optional<IntakeTime> outcomeAt;
    std::optional<std::string> cwd;

    SessionKey sessionKey() const { return SessionKey{agent, sessionID, pid, tty}; }

    bool operator==(const HookFeedEntry &) const = default;
};

} // namespace overbrow
