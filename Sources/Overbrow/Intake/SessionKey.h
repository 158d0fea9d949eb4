#pragma once

// The identity of one agent session as the hook socket server sees it: the frame's agent
// word, the agent's own session id, and the process id and terminal the hook script reports.
// A stop frame, a queued follow-up and a usage-limit notice carry one.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <cstdint>
#include <optional>
#include <string>

namespace overbrow {

struct SessionKey {
    std::string agent;
    std::optional<std::string> sessionID;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;

    // Same agent word, and no field that both keys carry with different values.
    bool matches(const SessionKey &other) const;

    // "agent" always; "sessionID", "pid" (a number) and "tty" only when present.
    tarnwick::JSONValue json() const;
    // Requires a string "agent"; the other members may be absent or null, and a member of
    // another type makes the record unreadable.
    static std::optional<SessionKey> fromJSON(const tarnwick::JSONValue &value);

    bool operator==(const SessionKey &) const = default;
};

} // namespace overbrow
