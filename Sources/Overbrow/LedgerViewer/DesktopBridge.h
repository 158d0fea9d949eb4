#pragma once

// The words of the session-to-investigation bridge: the stable external id by which the
// companion tool knows an agent session of this machine, a queued line of a session's
// activity, and the one state the bridge publishes.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace overbrow {

struct PendingObservation {
    QString summary;
    IntakeTime timestamp;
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
// Over the session's key (agent, pid, terminal) and its session id.
QString externalID(const RegistrySession &session);

} // namespace DesktopBridge

} // namespace overbrow
