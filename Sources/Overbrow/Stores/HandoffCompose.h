#pragma once

// The values and pure steps of composing a handoff from an agent session: the request that
// the Agents tab gathers, the composed draft, why composing fails, and the parts of the
// packet drawn from the session's hook events (observations, limit reason, caps line).

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include "TarnwickProtocol/Handoff/HandoffPacket.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace overbrow {

struct HandoffComposeRequest {
    RegistrySession session;
    std::vector<std::string> summaries;         // the session's events, oldest first
    std::vector<tarnwick::HookEventKind> kinds; // the same events' kinds

    // The feed entries of the session (same agent word; pids and terminals equal, an absent
    // one equal only to an absent one), in feed order; nothing when none is left.
    static std::optional<HandoffComposeRequest> gather(const RegistrySession &session,
                                                       const std::vector<HookFeedEntry> &entries);

    bool operator==(const HandoffComposeRequest &) const = default;
};

namespace HandoffCompose {

struct Draft {
    tarnwick::HandoffPacket packet; // signed
    std::string armored;
    std::string nonce; // cleaned
    std::vector<std::string> capsProblems;
    int omittedSummaries = 0;
    bool operator==(const Draft &) const = default;
};

// The claims cap of a packet.
inline constexpr int claimsCap = 24;

enum class Failure {
    badPacketID,
    noWorkingDirectory,
    noCommit,
    secretMarker,
    tooLarge,
    signingFailed,
};
QString message(Failure failure);

// Joined with blanks and lower-cased: "usage limit", else "rate limit", else "context"
// together with "full", "low" or "left".
std::optional<tarnwick::HandoffReason> limitReason(const std::vector<std::string> &summaries);
// "Tarnwick observed: preToolUse ×2, postToolUse ×1" (kinds counted in order of first
// appearance); nothing without kinds.
std::optional<std::string> sawText(const std::vector<tarnwick::HookEventKind> &kinds);
// The observation claim (when there are kinds) and then the oldest non-empty summaries,
// flattened and cut to 400 characters, up to the claims cap; with how many did not fit.
std::pair<std::vector<tarnwick::HandoffClaim>, int>
claims(const std::vector<std::string> &summaries, const std::vector<tarnwick::HookEventKind> &kinds,
       const std::string &sessionTarget);
// The line under the preview: the warnings' count or "ok", and the encoded size.
std::string capsSummary(const tarnwick::HandoffPacket &packet,
                        const std::vector<std::string> &capsProblems);
// The reason a session is handed over for: failed after a failed stop, else a limit the
// summaries mention, else manual after a stop or session end, else stuck.
tarnwick::HandoffReason reason(tarnwick::HookEventKind lastKind,
                               const std::vector<std::string> &summaries);

} // namespace HandoffCompose

} // namespace overbrow
