#pragma once

// One row per agent session, derived from hook feed rows and the identities of the held
// permission requests. Nothing is stored: callers derive the rows again whenever they need
// them.

#include "Overbrow/Intake/IntakeTypes.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace overbrow {

struct HookFeedEntry;

// The identity of a session as the frames' envelope gives it. The agent's session id is not
// part of it: successive agent sessions on one terminal and process share one row.
struct RegistrySessionKey {
    std::string agent;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;

    // Equal agents; pids and terminals equal unless either side has none.
    bool matches(const std::string &agent, const std::optional<std::uint32_t> &pid,
                 const std::optional<std::string> &tty) const;
    // "codex|42|-": the agent, the pid or "-", the terminal or "-".
    std::string pickerKey() const;

    bool operator==(const RegistrySessionKey &) const = default;
};

struct RegistrySession {
    using Key = RegistrySessionKey;
    enum class State { working, waitingApproval, finished };

    Key key;
    State state = State::working;
    IntakeTime lastActivity;
    IntakeTime firstActivity;
    tarnwick::HookEventKind lastKind = tarnwick::HookEventKind::other;
    std::optional<std::string> sessionID;
    std::optional<std::string> taskTitle;
    std::optional<std::string> workingDirectory;
    bool isLive = true;

    // In the record's memberwise order; an absent first activity is the last activity.
    static RegistrySession make(Key key, State state, IntakeTime lastActivity,
                                tarnwick::HookEventKind lastKind,
                                std::optional<std::string> sessionID,
                                std::optional<IntakeTime> firstActivity,
                                std::optional<std::string> taskTitle,
                                std::optional<std::string> workingDirectory, bool isLive);

    const Key &id() const { return key; }
    // The terminal, else "session" without a pid, else "pid 4711".
    std::string label() const;
    std::string title() const;
    std::string fallbackTitle() const;
    bool isRunning() const { return state != State::finished; }
    double sessionDuration(IntakeTime to) const;
    double lastActivityAge(IntakeTime to) const;
    RegistrySession markingPersisted() const;

    bool operator==(const RegistrySession &) const = default;
};

namespace SessionRegistry {

struct HeldIdentity {
    std::string agent;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;
};

struct Counts {
    std::int64_t total = 0;
    std::int64_t working = 0;
    std::int64_t waiting = 0;
    std::int64_t finished = 0;
    bool operator==(const Counts &) const = default;
};

struct OrbMood {
    std::int64_t runningCount = 0;
    std::int64_t pending = 0;
    bool operator==(const OrbMood &) const = default;
};

// What the registry reads of one row, pointing into a row that outlives the call: feed rows
// and stored history entries are read the same way without being copied.
struct RowView {
    IntakeTime timestamp;
    const std::string *agent;
    std::optional<std::uint32_t> pid;
    const std::optional<std::string> *tty;
    tarnwick::HookEventKind kind;
    const std::optional<std::string> *sessionID;
    const std::optional<std::string> *cwd;
    const std::string *summary;
    const std::string *payloadJSON; // the empty text where the row keeps no payload
};

// Latest activity first (a stable sort without further tie-break).
std::vector<RegistrySession> sessions(const std::vector<HookFeedEntry> &rows,
                                      const std::vector<HeldIdentity> &heldApprovals);
std::vector<RegistrySession> sessionsOfViews(const std::vector<RowView> &rows,
                                             const std::vector<HeldIdentity> &heldApprovals);
bool isTerminal(tarnwick::HookEventKind kind);
std::optional<std::string> taskTitle(const std::optional<std::string> &firstPrompt);
Counts counts(const std::vector<RegistrySession> &sessions);
// Sessions in `working` only.
std::int64_t runningCount(const std::vector<RegistrySession> &sessions);
OrbMood orbMood(const std::vector<RegistrySession> &sessions);
// The live row with an equal key, else the persisted one marked not live.
std::optional<RegistrySession> detailSession(const RegistrySession::Key &key,
                                             const std::vector<RegistrySession> &live,
                                             const std::vector<RegistrySession> &persisted);

} // namespace SessionRegistry

} // namespace overbrow

template <> struct std::hash<overbrow::RegistrySessionKey> {
    std::size_t operator()(const overbrow::RegistrySessionKey &key) const noexcept;
};
