#pragma once

// Connecting an agent to the notch: the hook script in the application folder's agents
// folder, and our entries in the agent's own hook settings, added or taken out in place.
// Every other member and every other program's entries keep their bytes; a settings file that
// cannot be read or understood is refused and left untouched; a changed file is written
// atomically (through a link, to the link's target) after a copy of what it held.

#include "Overbrow/Intake/HookInstaller.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

struct HookInstallError {
    enum class Kind {
        hookProgramMissing, // overbrow-hook is not beside this program
        settingsUnusable,   // the agent's settings file cannot be read or edited
        writeFailed,        // a file could not be written or removed
    };
    Kind kind = Kind::writeFailed;
    std::string message;

    bool operator==(const HookInstallError &) const = default;
};

struct HookInstallReport {
    bool changed = false;
    // The first line sums up; the others say what was written, kept or removed.
    std::vector<std::string> lines;

    std::string text() const; // the lines, joined with line feeds
};

// What the installer says.
namespace HookInstallCopy {
std::string installed(HookAgentKind kind);
std::string alreadyInstalled(HookAgentKind kind);
std::string removed(HookAgentKind kind);
std::string nothingToRemove(HookAgentKind kind);
std::string wroteScript(const std::string &script, const std::string &program);
std::string removedScript(const std::string &script);
std::string keptScript(const std::string &script, HookAgentKind user);
std::string keptScriptUnread(const std::string &script, HookAgentKind other,
                             const std::string &otherSettings);
std::string createdSettings(const std::string &settings, std::size_t events);
std::string addedEntries(const std::string &settings, std::size_t events);
std::string removedEntries(const std::string &settings);
std::string keptCopy(const std::string &copy);
std::string codexTrust();
std::string hookProgramMissing(const std::string &program);
std::string settingsUnusable(bool installing, HookAgentKind kind, const std::string &settings,
                             const std::string &why);
std::string writeFailed(const std::string &path, int error);
} // namespace HookInstallCopy

class HookInstallWriter {
public:
    static constexpr std::string_view hookProgramName = "overbrow-hook";
    // Seconds an agent lets the permission request's hook run: longer than the socket server
    // holds the request, so that the server's own answer (or its silence) always arrives.
    static constexpr int permissionRequestTimeout = 360;

    // Paths from the status reader; the hook program is what the script runs.
    HookInstallWriter(const NotchHookInstaller &installer, std::string hookProgram);

    // overbrow-hook in the folder of the running program.
    static std::string hookProgramBesideThisProgram();

    const std::string &hookProgram() const { return hookProgram_; }
    // The hook script: it runs the hook program with the agent's word, and when the program
    // has gone it lets the agent carry on.
    std::string scriptText() const;
    // The events our entries are added for, by name, in order.
    static std::vector<std::string> eventNames();

    // Writes the hook script and adds our entries for every event that lacks one. Nothing is
    // written when everything is in place already.
    std::expected<HookInstallReport, HookInstallError> install(HookAgentKind kind) const;
    // Takes exactly our entries out of the agent's settings, and the hook script too unless
    // the other agent's settings still run it (or could not be read to tell).
    std::expected<HookInstallReport, HookInstallError> uninstall(HookAgentKind kind) const;

    // The settings text with our entries for the events added, or taken out; the same text
    // when there is nothing to do; why not, in words, when the text cannot be edited.
    static std::expected<std::string, std::string> withEntries(std::string_view text,
                                                               const std::string &command);
    static std::expected<std::string, std::string> withoutEntries(std::string_view text,
                                                                  const std::string &command);

private:
    NotchHookInstaller installer_;
    std::string hookProgram_;
};

// What `overbrow --install-hooks AGENT` and `--uninstall-hooks AGENT` do in the user's home
// with overbrow-hook beside this program: the lines of what was done on standard output and
// exit 0 (also when there was nothing to do), or why not on standard error and exit 1.
struct HookCommandOutcome {
    std::string out;
    std::string err;
    int exitCode = 0;
};
HookCommandOutcome runHookCommand(bool install, std::string_view agentWord);

} // namespace overbrow
