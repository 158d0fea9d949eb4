#pragma once

// The words of the session-to-investigation bridge: what it takes of the hook feed, the
// stable external id by which the companion tool knows an agent session of this machine, a
// queued line of a session's activity, and the one state the bridge publishes.

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace overbrow {

using BridgeTime = std::chrono::system_clock::time_point;

// What the bridge reads of one session of the hook feed: its key (agent, process id,
// terminal) and the agent's own session id.
struct BridgeSession {
    std::string agent;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;
    std::optional<std::string> sessionID;
    bool operator==(const BridgeSession &) const = default;
};

// What the bridge reads of one row of the hook feed: the session key it belongs to, when it
// came and its one-line summary (already redacted by the feed).
struct BridgeEvent {
    std::string agent;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;
    BridgeTime timestamp;
    std::string summary;
    bool operator==(const BridgeEvent &) const = default;
};

struct PendingObservation {
    QString summary;
    BridgeTime timestamp;
    bool operator==(const PendingObservation &) const = default;
};

struct BridgeState {
    enum class Case { bridged, unavailable, idle };
    Case kind = Case::idle;
    int sessions = 0; // bridged
    QString reason;   // unavailable

    static BridgeState bridged(int sessions) { return {Case::bridged, sessions, {}}; }
    static BridgeState unavailable(QString reason) { return {Case::unavailable, 0, reason}; }
    static BridgeState idle() { return {}; }
    bool operator==(const BridgeState &) const = default;
};

namespace DesktopBridge {

inline constexpr qsizetype maxExternalIDLength = 200;

// "-" for an absent or blank segment; otherwise every scalar beyond ASCII letters, digits,
// "-", "." and "_" becomes "-", so a segment never holds ":".
QString sanitizeSegment(const std::optional<QString> &segment);
// "notch:<agent>:<pid>:<tty>:<session id>", each segment sanitised, shortened to at most 200
// characters by trimming the longest segment first.
QString serializeExternalID(const QString &agent, std::optional<std::uint32_t> pid,
                            const std::optional<QString> &tty,
                            const std::optional<QString> &sessionID);
QString externalID(const BridgeSession &session);

} // namespace DesktopBridge

} // namespace overbrow
