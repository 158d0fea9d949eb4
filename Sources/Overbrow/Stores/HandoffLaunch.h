#pragma once

// Carrying out a composed handoff: a fresh agent of the destination's kind started with the
// armoured packet as its prompt, in the session's working folder, after the same policy
// evaluation that governs agents' tool calls. The launch's course, the command and the pure
// steps from a draft to a decision live here; the store runs them.

#include "Overbrow/Foundation/ChildProcess.h"

#include "TarnwickProtocol/Handoff/HandoffPacket.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>

namespace overbrow::HandoffLaunch {

struct State {
    enum class Kind { idle, launching, running, completed, failed, refused };
    Kind kind = Kind::idle;
    std::optional<int> exitStatus; // completed (always 0); failed when the child exited
    QString reason;                // failed, refused

    static State idle() { return {}; }
    static State launching() { return {Kind::launching, std::nullopt, {}}; }
    static State running() { return {Kind::running, std::nullopt, {}}; }
    static State completed() { return {Kind::completed, 0, {}}; }
    static State failed(std::optional<int> status, QString reason) {
        return {Kind::failed, status, std::move(reason)};
    }
    static State refused(QString reason) {
        return {Kind::refused, std::nullopt, std::move(reason)};
    }
    // Launching or running: nothing new may start.
    bool isBusy() const { return kind == Kind::launching || kind == Kind::running; }
    bool operator==(const State &) const = default;
};

struct Command {
    QString executable;
    QStringList arguments;
    std::optional<QString> workingDirectory;
    std::optional<Environment> environment; // absent: this process's own
    bool operator==(const Command &) const = default;
};

// "claude", "codex", "gemini"; the other kinds and an absent agent have none.
std::optional<QString> cliWord(const std::optional<tarnwick::AgentKind> &agent);
// "cursor", "copilot", "other" for those kinds; "this destination" for an absent agent.
QString unmappedName(const std::optional<tarnwick::AgentKind> &agent);

// "/usr/bin/env" with the word, "-p" and the whole armour (one argument), in the folder when
// it is not blank.
Command command(const QString &cli, const QString &armored,
                const std::optional<QString> &workingDirectory);
// The word followed by " -p <handoff packet>": the armour never reaches the policy.
QString gateCommandLine(const Command &command);
// The command as agent "you", tool "handoff-launch", action command, risk d.
tarnwick::PolicyVerdict gateVerdict(const tarnwick::PolicyDocument &document,
                                    const Command &command);
// Allow and ask proceed (the Start press is the user's own act); require-second and block
// refuse with their reason.
std::expected<void, QString> gateDecision(const tarnwick::PolicyVerdict &verdict);
// The child's launch: standard input and output on the null device, standard error piped.
LaunchRequest launchRequest(const Command &command);

} // namespace overbrow::HandoffLaunch
