#pragma once

// Whether an agent is set up to send its hook events to this system's socket: the hook
// script, the agent's own hook configuration, the socket file, and another notch app's hooks
// beside ours. It only reads: no file is created, changed or removed.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QObject>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

enum class HookAgentKind { claudeCode, codex };

namespace HookAgentKinds {
inline constexpr std::array<HookAgentKind, 2> allCases{HookAgentKind::claudeCode,
                                                       HookAgentKind::codex};
std::string rawValue(HookAgentKind kind); // also its id
std::optional<HookAgentKind> fromRawValue(std::string_view raw);
std::string agentWord(HookAgentKind kind);
std::string label(HookAgentKind kind);
// The agent's hook configuration file under the home folder.
std::string configPath(HookAgentKind kind, const std::string &home);
// The hook points whose entries are looked at, in the agent's order.
std::vector<std::string> eventNames(HookAgentKind kind);
// "SessionStart", "PreToolUse" … "Other".
std::string pascalName(tarnwick::HookEventKind kind);
// What an agent's hook entry runs: the hook script's path quoted for sh, then the agent word.
// A path without a single quote reads "'path' word".
std::string expectedCommand(HookAgentKind kind, const std::string &scriptPath);
// Whether one element of an event's list runs the command: as its own "command", or as the
// "command" of an item of its "hooks" list.
bool runsCommand(const tarnwick::JSONValue &element, const std::string &command);
// Whether the item's "command" is exactly the text.
bool hasCommand(const tarnwick::JSONValue &item, const std::string &command);
} // namespace HookAgentKinds

// The text in single quotes for sh, a single quote inside written as '\''.
std::string shellQuoted(std::string_view text);

struct HookInstallStatus {
    HookAgentKind kind = HookAgentKind::claudeCode;
    bool scriptPresent = false;
    bool entriesPresent = false;
    bool socketPresent = false;
    bool configReadable = false;
    bool configPresent = false;
    bool tarnwickCoexistence = false;
    // Why the configuration could not be read ("not a regular file", "too large to read" …);
    // empty when it was read, also when it then did not parse.
    std::string configProblem;

    // "script ✓ · our entries ✗ · sink socket ✓ · no config yet …"; a configuration that
    // could not be read names why: "config unreadable (not a regular file)".
    std::string summary() const;

    bool operator==(const HookInstallStatus &) const = default;
};

class NotchHookInstaller {
public:
    // A configuration file longer than this is not read.
    static constexpr std::size_t maxConfigBytes = 1024 * 1024;

    // The user's home folder when none is given (the application folder then follows the
    // platform's data folder, as the socket server's default path does).
    explicit NotchHookInstaller(std::optional<std::string> homeDirectory = std::nullopt);

    const std::string &home() const { return home_; }
    const std::string &agentsDirectory() const { return agentsDirectory_; }
    const std::string &socketPath() const { return socketPath_; }
    const std::string &scriptPath() const { return scriptPath_; }

    HookInstallStatus readStatus(HookAgentKind kind) const;

    // One warning text when another notch app's marker occurs as a text anywhere in the
    // configuration; empty otherwise.
    static std::vector<std::string> coexistenceWarnings(const tarnwick::JSONValue &config,
                                                        const std::string &configFile);

private:
    std::string home_;
    std::string agentsDirectory_;
    std::string socketPath_;
    std::string scriptPath_;
};

// The observable status of one selected agent, for the notch views (main thread).
class HookInstallerModel : public QObject {
    Q_OBJECT
public:
    explicit HookInstallerModel(const NotchHookInstaller &installer, QObject *parent = nullptr);

    HookAgentKind agentKind() const { return agentKind_; }
    // Another kind refreshes the status; the same kind again does nothing more.
    void setAgentKind(HookAgentKind kind);
    const std::optional<HookInstallStatus> &status() const { return status_; }
    const std::optional<std::string> &lastResult() const { return lastResult_; }
    const std::optional<std::string> &lastError() const { return lastError_; }
    const NotchHookInstaller &installer() const { return installer_; }

    void refresh();

    // Installs our hooks for the agent, or removes them, after choosing it; then reads its
    // status again. The outcome's lines go to lastResult, a refusal to lastError; `source` is
    // whoever asked, so that the outcome shows where it was asked for.
    void install(HookAgentKind kind, const QObject *source = nullptr);
    void uninstall(HookAgentKind kind, const QObject *source = nullptr);
    const QObject *outcomeSource() const { return outcomeSource_; }
    // The program the hook script runs: overbrow-hook beside this program unless set.
    const std::string &hookProgram() const { return hookProgram_; }
    void setHookProgram(std::string path) { hookProgram_ = std::move(path); }

signals:
    void agentKindChanged();
    void statusChanged();
    void lastResultChanged();
    void lastErrorChanged();
    // Emitted after every install or removal, once lastResult and lastError hold its outcome.
    void outcomeChanged();

private:
    NotchHookInstaller installer_;
    HookAgentKind agentKind_ = HookAgentKind::claudeCode;
    std::optional<HookInstallStatus> status_;
    std::optional<std::string> lastResult_;
    std::optional<std::string> lastError_;
    std::string hookProgram_;
    const QObject *outcomeSource_ = nullptr;

    void act(bool install, HookAgentKind kind, const QObject *source);
    void finish(const QObject *source, std::optional<std::string> result,
                std::optional<std::string> error);
};

} // namespace overbrow
