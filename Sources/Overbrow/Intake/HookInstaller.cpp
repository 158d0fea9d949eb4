/*
 * Works out whether an agent's settings already run our hook script, and presents that state, with
 * install and uninstall, to listeners through Qt signals. The per-agent helpers turn a kind into a
 * settings path, event names and an exact command; readStatus combines them with what is on disk
 * into one status value and writes nothing. Entries are recognised by comparing the whole command,
 * so quoting, script path and agent word must stay in step with entries already written. The model
 * leaves file changes to HookInstallWriter and reads the disk again after each action.
 */
#include "Overbrow/Intake/HookInstaller.h"

#include "Overbrow/Intake/HookInstallWriter.h"
#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/Platform/FileReads.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <filesystem>
#include <sys/stat.h>

namespace overbrow {

namespace {

// The path operator drops the base when the component is absolute, so pass relative components
// only.
std::string joined(const std::string &base, const std::string &component) {
    return (std::filesystem::path(base) / component).string();
}

// Any kind of file counts; a link counts when what it names exists.
bool anythingAt(const std::string &path) {
    struct stat st {};
    // A failure of any sort, including a folder that may not be searched, reads as absent.
    return ::stat(path.c_str(), &st) == 0;
}

const tarnwick::JSONArray &arrayOrEmpty(const tarnwick::JSONValue *value) {
    // Static, so that the reference returned for a null or non-array value stays valid after the
    // call and callers can loop without a check.
    static const tarnwick::JSONArray empty;
    return value && value->arrayValue() ? *value->arrayValue() : empty;
}

// Searches string values at any depth by recursion. Object keys are not looked at, so a marker
// that appears only as a key does not count.
bool holdsMarker(const tarnwick::JSONValue &value) {
    if (const std::string *text = value.stringValue())
        return text->find("tarnwick-notch-hook") != std::string::npos ||
               text->find("TarnwickNotch") != std::string::npos;
    if (const tarnwick::JSONArray *array = value.arrayValue()) {
        for (const tarnwick::JSONValue &item : *array)
            if (holdsMarker(item))
                return true;
    }
    if (const tarnwick::JSONObject *object = value.objectValue()) {
        for (const auto &[key, member] : *object)
            if (holdsMarker(member))
                return true;
    }
    return false;
}

} // namespace

namespace HookAgentKinds {

std::string rawValue(HookAgentKind kind) {
    return kind == HookAgentKind::claudeCode ? "claudeCode" : "codex";
}

// Exact inverse of rawValue. The agentWord spelling "claude-code" is not accepted here and gives
// nullopt.
std::optional<HookAgentKind> fromRawValue(std::string_view raw) {
    if (raw == "claudeCode")
        return HookAgentKind::claudeCode;
    if (raw == "codex")
        return HookAgentKind::codex;
    return std::nullopt;
}

// This word ends the command stored in the agent's settings. Changing it would stop entries
// written earlier from matching expectedCommand.
std::string agentWord(HookAgentKind kind) {
    return kind == HookAgentKind::claudeCode ? "claude-code" : "codex";
}

std::string label(HookAgentKind kind) {
    return kind == HookAgentKind::claudeCode ? "Claude Code" : "Codex";
}

std::string configPath(HookAgentKind kind, const std::string &home) {
    return joined(home, kind == HookAgentKind::claudeCode ? ".claude/settings.json"
                                                          : ".codex/hooks.json");
}

std::vector<std::string> eventNames(HookAgentKind kind) {
    if (kind == HookAgentKind::codex)
        return {"SessionStart",      "SessionEnd", "UserPromptSubmit", "PreToolUse", "PostToolUse",
                "PermissionRequest", "Stop"};
    std::vector<std::string> names;
    for (const tarnwick::HookEventKind event : tarnwick::hookEvents())
        names.push_back(pascalName(event));
    return names;
}

std::string pascalName(tarnwick::HookEventKind kind) {
    using tarnwick::HookEventKind;
    switch (kind) {
    case HookEventKind::sessionStart:
        return "SessionStart";
    case HookEventKind::sessionEnd:
        return "SessionEnd";
    case HookEventKind::userPromptSubmit:
        return "UserPromptSubmit";
    case HookEventKind::preToolUse:
        return "PreToolUse";
    case HookEventKind::postToolUse:
        return "PostToolUse";
    case HookEventKind::postToolUseFailure:
        return "PostToolUseFailure";
    case HookEventKind::permissionRequest:
        return "PermissionRequest";
    case HookEventKind::notification:
        return "Notification";
    case HookEventKind::stop:
        return "Stop";
    case HookEventKind::stopFailure:
        return "StopFailure";
    case HookEventKind::subagentStop:
        return "SubagentStop";
    case HookEventKind::other:
        return "Other";
    }
    // Reached only by a value outside the enumerators above, which a cast can produce.
    return "Other";
}

// For the script /home/a b/x.sh and Codex this gives '/home/a b/x.sh' codex, with the quotes
// keeping the space inside one shell word.
std::string expectedCommand(HookAgentKind kind, const std::string &scriptPath) {
    return shellQuoted(scriptPath) + " " + agentWord(kind);
}

// The comparison is exact: the same script with other quoting or an extra argument is not taken
// for ours.
bool hasCommand(const tarnwick::JSONValue &item, const std::string &command) {
    const tarnwick::JSONValue *value = item["command"];
    return value && value->stringValue() && *value->stringValue() == command;
}

// Accepts the command on the element itself or one level down in its "hooks" array; deeper nesting
// is not searched.
bool runsCommand(const tarnwick::JSONValue &element, const std::string &command) {
    if (hasCommand(element, command))
        return true;
    for (const tarnwick::JSONValue &item : arrayOrEmpty(element["hooks"]))
        if (hasCommand(item, command))
            return true;
    return false;
}

} // namespace HookAgentKinds

// Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. Empty text becomes '', which is still one
// argument.
std::string shellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string HookInstallStatus::summary() const {
    const auto mark = [](bool on) { return std::string(on ? "\u2713" : "\u2717"); };
    std::string text = "script " + mark(scriptPresent) + " \u00b7 our entries " +
                       mark(entriesPresent) + " \u00b7 sink socket " + mark(socketPresent);
    // A missing config is tested first, because configReadable is false then too and would be
    // reported as unreadable.
    if (!configPresent)
        text += " \u00b7 no config yet";
    else if (!configReadable)
        text +=
            " \u00b7 config unreadable" + (configProblem.empty() ? "" : " (" + configProblem + ")");
    if (tarnwickCoexistence)
        text += " \u00b7 \u26a0\ufe0e Another notch app's hooks present";
    return text;
}

// Members are initialised in the order the class declares them, so agentsDirectory_ must be
// declared before the two paths built from it.
NotchHookInstaller::NotchHookInstaller(std::optional<std::string> homeDirectory)
    : home_(homeDirectory ? *homeDirectory : IntakePaths::homeFolder()),
      agentsDirectory_(IntakePaths::agentsFolder(homeDirectory).string()),
      socketPath_(joined(agentsDirectory_, "hook.sock")),
      scriptPath_(joined(agentsDirectory_, "vantrel-notch-hook.sh")) {}

HookInstallStatus NotchHookInstaller::readStatus(HookAgentKind kind) const {
    HookInstallStatus status;
    status.kind = kind;
    const std::string config = HookAgentKinds::configPath(kind, home_);
    status.scriptPresent = anythingAt(scriptPath_);
    status.socketPresent = anythingAt(socketPath_);
    status.configPresent = anythingAt(config);
    // Each early return leaves the remaining fields at their defaults, so the script and socket
    // results still reach the caller.
    if (!status.configPresent)
        return status;

    // The agents' own files: a link (as dotfile managers make them) is followed, and what it
    // names must be a regular file of a sane size.
    const auto text = FileReads::readWhole(config, FileReads::Links::follow, maxConfigBytes);
    if (!text) {
        status.configProblem = FileReads::reason(text.error(), FileReads::Links::follow);
        return status;
    }
    const auto parsed = tarnwick::JSONValue::parseBytes(*text);
    // Valid JSON with an array or a plain value at the top also counts as unreadable, and
    // configProblem stays as it was because the read itself succeeded.
    if (!parsed || !parsed->objectValue())
        return status;
    status.configReadable = true;

    const std::string expected = HookAgentKinds::expectedCommand(kind, scriptPath_);
    const tarnwick::JSONValue *hooks = (*parsed)["hooks"];
    for (const std::string &name : HookAgentKinds::eventNames(kind)) {
        const tarnwick::JSONValue *event = hooks ? (*hooks)[name] : nullptr;
        for (const tarnwick::JSONValue &element : arrayOrEmpty(event))
            if (HookAgentKinds::runsCommand(element, expected)) {
                // One matching event is enough, so this flag does not show that every event has an
                // entry.
                status.entriesPresent = true;
                break;
            }
        if (status.entriesPresent)
            break;
    }
    status.tarnwickCoexistence = !coexistenceWarnings(*parsed, config).empty();
    return status;
}

std::vector<std::string> NotchHookInstaller::coexistenceWarnings(const tarnwick::JSONValue &config,
                                                                 const std::string &configFile) {
    // The whole document is searched, not just its hooks member.
    if (!holdsMarker(config))
        return {};
    return {"Another notch app's own hooks are present in the config. Our entry is ADDED "
            "alongside; their entries are never modified or removed, and both notch shells will "
            "receive the same events. (" +
            configFile + ")"};
}

HookInstallerModel::HookInstallerModel(const NotchHookInstaller &installer, QObject *parent)
    : QObject(parent), installer_(installer),
      hookProgram_(HookInstallWriter::hookProgramBesideThisProgram()) {
    refresh();
}

// Choosing the current kind again does nothing, not even a new read. Listeners of agentKindChanged
// run before the refresh, while status_ still belongs to the old kind.
void HookInstallerModel::setAgentKind(HookAgentKind kind) {
    const HookAgentKind old = agentKind_;
    if (old == kind)
        return;
    agentKind_ = kind;
    emit agentKindChanged();
    refresh();
}

void HookInstallerModel::refresh() {
    // Only the error is cleared; the last result outlives a refresh.
    if (lastError_) {
        lastError_.reset();
        emit lastErrorChanged();
    }
    const HookInstallStatus next = installer_.readStatus(agentKind_);
    if (status_ != next) {
        status_ = next;
        emit statusChanged();
    }
}

void HookInstallerModel::install(HookAgentKind kind, const QObject *source) {
    act(true, kind, source);
}

void HookInstallerModel::uninstall(HookAgentKind kind, const QObject *source) {
    act(false, kind, source);
}

void HookInstallerModel::act(bool install, HookAgentKind kind, const QObject *source) {
    setAgentKind(kind);
    const HookInstallWriter writer(installer_, hookProgram_);
    const auto outcome = install ? writer.install(kind) : writer.uninstall(kind);
    // Must come before finish, since refresh clears lastError_ and would wipe a failure just
    // recorded.
    refresh();
    if (outcome)
        finish(source, outcome->text(), std::nullopt);
    else
        finish(source, std::nullopt, outcome.error().message);
}

void HookInstallerModel::finish(const QObject *source, std::optional<std::string> result,
                                std::optional<std::string> error) {
    // Set before any signal goes out, so that handlers can tell which source the outcome belongs
    // to.
    outcomeSource_ = source;
    if (lastResult_ != result) {
        lastResult_ = std::move(result);
        emit lastResultChanged();
    }
    if (lastError_ != error) {
        lastError_ = std::move(error);
        emit lastErrorChanged();
    }
    // Emitted even when both texts are unchanged, so repeating an action with the same outcome is
    // still announced.
    emit outcomeChanged();
}

} // namespace overbrow
