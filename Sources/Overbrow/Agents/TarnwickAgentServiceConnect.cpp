// Connecting and disconnecting the harnesses, and the checks and repairs of their settings.

#include "Overbrow/Agents/AgentSettingsFile.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/XDGFolders.h"
#include "Overbrow/Workspace/TarnwickActions.h"
#include "Overbrow/Workspace/TarnwickFailureCopy.h"

namespace overbrow {

namespace {

const QString toolMissing =
    QStringLiteral("Tarnwick CLI was not found. Install Tarnwick and try again.");
const QString removedUnsafely =
    QStringLiteral("The OpenCode Tarnwick entry could not be removed safely.");

// Yields an empty string when the environment has no PATH entry; the lookups then receive that
// empty path.
QString pathOf(const Environment &environment) {
    return environment.value(QStringLiteral("PATH"));
}

// Marks the harnesses for which the tool's own `up` is tried before the single connect, and for
// which a failed connect may be repeated with enrollment.
bool viaTool(TarnwickHarnessID h) {
    return h == TarnwickHarnessID::codex || h == TarnwickHarnessID::opencode;
}

} // namespace

// MARK: the user's connect and disconnect

QCoro::Task<> TarnwickAgentService::connect(TarnwickHarnessID h) {
    // Runs in stages: store the permission, find the tool, confirm the harness is installed, try
    // `up` where it applies, then let connectOne verify or finish the job. Each early return after
    // insertConnecting has to take the harness out again.
    if (!consent_.consentAnswered())
        co_return;
    // Stored before the busy check on purpose: a request made while the service is still starting
    // does not connect now, but the permission is there when connectInstalled asks for it.
    consent_.allow(h);
    if (connecting_.contains(h) || disconnecting_.contains(h) || upInProgress_)
        co_return;
    Self self(this);
    // Entered before the first co_await, so a second request arriving during the tool lookup finds
    // the harness busy and returns.
    insertConnecting(h);
    const std::optional<QString> tool = co_await resolvedTarnwick();
    if (!self)
        co_return;
    if (!tool) {
        setState(h, HarnessStatus::failed(toolMissing));
        removeConnecting(h);
        co_return;
    }
    const Environment environment = commandEnvironment(tool);
    const std::vector<TarnwickHarnessID> found = installedAgents(environment);
    // Installation is checked anew at each request, because the harness may have been added or
    // removed since the last detection. Both branches bring installed_ up to date.
    if (std::find(found.begin(), found.end(), h) == found.end()) {
        HarnessSet without = installed_;
        without.erase(h);
        setInstalled(without);
        setState(h, HarnessStatus::notInstalled());
        removeConnecting(h);
        co_return;
    }
    HarnessSet with = installed_;
    with.insert(h);
    setInstalled(with);
    // Nothing is reported from this step. If `up` wrote the entry, connectOne finds it and runs no
    // further command; if `up` was skipped or failed, connectOne runs the harness's own connect.
    if (viaTool(h)) {
        co_await connectThroughUp(*tool, environment);
        if (!self)
            co_return;
    }
    co_await connectOne(h, *tool, environment, true);
    if (!self)
        co_return;
    removeConnecting(h);
}

// Withdraws the permission, removes the connection and then checks that it is really gone.
// OpenCode is handled by editing its settings files, the others by running a command.
QCoro::Task<> TarnwickAgentService::disconnect(TarnwickHarnessID h) {
    if (!consent_.consentAnswered())
        co_return;
    // A connect or disconnect still running for this harness would finish after this one and
    // could leave it connected while the stored choice says disconnected.
    if (connecting_.contains(h) || disconnecting_.contains(h))
        co_return;
    Self self(this);
    // The refusal is stored before any work, so the harness stays disallowed for automatic
    // connection even if the command below fails.
    consent_.disallow(h);
    insertDisconnecting(h);
    // A missing tool does not end a disconnect as it ends a connect: the OpenCode branch needs no
    // tool, and the other lookup receives an empty string in its place.
    const std::optional<QString> tool = co_await resolvedTarnwick();
    if (!self)
        co_return;
    const Environment environment = commandEnvironment(tool);
    if (h == TarnwickHarnessID::opencode) {
        const OpenCodeRemoval removal = removeOpenCodeTarnwick(io_.home);
        if (removal.kind == OpenCodeRemovalKind::failed)
            setState(h, HarnessStatus::failed(removal.message));
        else
            clearState(h);
        removeDisconnecting(h);
        co_return;
    }
    const std::optional<TarnwickAgentCommand> command = TarnwickAgents::disconnectCommand(h, true);
    const std::optional<QString> path =
        command ? launchPath(command->executableName, tool.value_or(QString()), pathOf(environment))
                : std::nullopt;
    if (!path) {
        setState(h, HarnessStatus::failed(h.label() + QStringLiteral(" was not found.")));
        removeDisconnecting(h);
        co_return;
    }
    const TarnwickCommandResult result =
        co_await io_.run(*path, command->arguments, environment, timings_.commandTimeout);
    if (!self)
        co_return;
    // Success needs a finished command with exit code 0. The timeout is tested first, so it gets
    // its own message whatever exit code was recorded; a missing exit code otherwise means the
    // command did not finish.
    if (result.timedOut || !result.exitCode || *result.exitCode != 0) {
        if (result.timedOut) {
            setState(h, HarnessStatus::failed(QStringLiteral("Disconnecting ") + h.label() +
                                              QStringLiteral(" took too long.")));
        } else if (!result.exitCode) {
            setState(h, HarnessStatus::failed(
                            result.standardError.isEmpty()
                                ? QStringLiteral("The disconnect command did not finish.")
                                : result.standardError));
        } else {
            // Some commands print their error on standard output. If standard error holds only
            // blanks, the other stream supplies the text.
            const QString &text = result.standardError.trimmed().isEmpty() ? result.standardOutput
                                                                           : result.standardError;
            setState(h, HarnessStatus::failed(TarnwickFailureCopy::message(text, false)));
        }
        removeDisconnecting(h);
        co_return;
    }
    // Done before the check below, so that `codex mcp list` reads the settings with their markers
    // already repaired.
    if (h == TarnwickHarnessID::codex)
        repairCodexMarkers(io_.home);
    // Exit code 0 alone is not taken as proof. An entry that is still configured turns the result
    // into a failure instead of a cleared state.
    const bool still = co_await alreadyConfigured(h, environment);
    if (!self)
        co_return;
    if (still)
        setState(h, HarnessStatus::failed(h.label() +
                                          QStringLiteral(" still has a Tarnwick connection.")));
    else
        clearState(h);
    removeDisconnecting(h);
}

// MARK: automatic connection

QCoro::Task<> TarnwickAgentService::connectInstalled(std::vector<TarnwickHarnessID> harnesses,
                                                     QString tarnwick, Environment environment,
                                                     std::stop_token token) {
    // Tries `up` once for the harnesses it covers, then settles each remaining one in turn. For
    // example, with codex allowed and grok not, codex goes through connectOne, while grok is only
    // checked and shown as connected if its listing already has an entry.
    if (halted(token))
        co_return;
    Self self(this);
    co_await connectThroughUp(tarnwick, environment);
    if (!self)
        co_return;
    for (TarnwickHarnessID h : harnesses) {
        // The stop takes effect between two harnesses. The token is not handed to connectOne, so a
        // command already running is left to finish or time out.
        if (halted(token))
            co_return;
        // A harness the user is connecting or disconnecting at this moment belongs to that flow;
        // touching it here would mix two results in states_.
        if (connecting_.contains(h) || disconnecting_.contains(h))
            continue;
        if (auto current = state(h); current && current->isConnected())
            continue;
        if (consent_.mayAutoConnect(h)) {
            co_await connectOne(h, tarnwick, environment, false);
        } else {
            // Without permission nothing is changed in the harness's settings. The check merely
            // shows a connection that already exists, or clears an outdated status.
            const bool configured = co_await alreadyConfigured(h, environment);
            if (!self)
                co_return;
            if (configured)
                setState(h, HarnessStatus::connected());
            else
                clearState(h);
        }
        if (!self)
            co_return;
    }
}

// Runs `up` only if it is permitted for every harness it would connect and at least one of them
// still lacks its entry. upArguments takes no harness, so the run cannot be narrowed: with codex
// allowed and opencode refused, the whole step is skipped and codex is left to connectOne.
QCoro::Task<> TarnwickAgentService::connectThroughUp(QString tarnwick, Environment environment) {
    const std::vector<TarnwickHarnessID> list = upConnects(environment);
    if (list.empty() || !mayConnectAll(list))
        co_return;
    Self self(this);
    bool allConfigured = true;
    for (TarnwickHarnessID h : list) {
        const bool configured = co_await alreadyConfigured(h, environment);
        if (!self)
            co_return;
        allConfigured = allConfigured && configured;
    }
    if (allConfigured)
        co_return;
    const bool hasOpenCode =
        std::find(list.begin(), list.end(), TarnwickHarnessID::opencode) != list.end();
    // An OpenCode file that cannot be read or parsed must not be handed to a command that may edit
    // it. Giving up here also skips codex, which connectOne can still connect on its own.
    if (hasOpenCode && openCodeConfigIsUnsafe(io_.home))
        co_return;
    // Probed last, right before the run, because the configuration checks above can take many
    // seconds.
    const bool up = co_await io_.viewerIsUp();
    if (!self || !up || stopRequested_)
        co_return;
    // The consent may have changed while the checks ran.
    if (!mayConnectAll(list))
        co_return;
    // Unbalanced markers are taken out before the tool gets to work on the same file.
    if (std::find(list.begin(), list.end(), TarnwickHarnessID::codex) != list.end())
        repairCodexMarkers(io_.home);
    // The outcome shows in the harnesses' own configuration, checked afterwards.
    const QStringList arguments = TarnwickAgents::upArguments();
    co_await io_.run(tarnwick, arguments, environment, timings_.commandTimeout);
}

// Connects one harness with as few commands as possible: accept an existing entry, otherwise
// connect, and repeat with enrollment only if the failure asks for it. The user's connect and the
// automatic pass share it, and the final status is left in states_.
QCoro::Task<> TarnwickAgentService::connectOne(TarnwickHarnessID h, QString tarnwick,
                                               Environment environment, bool userRequested) {
    Self self(this);
    // The user's connect has already done this, and a set keeps one entry; the automatic pass
    // relies on it to mark the harness busy.
    insertConnecting(h);
    if (h == TarnwickHarnessID::opencode && openCodeConfigIsUnsafe(io_.home)) {
        setState(h, HarnessStatus::failed(
                        QStringLiteral("The OpenCode Tarnwick entry could not be read safely.")));
        removeConnecting(h);
        co_return;
    }
    const bool configured = co_await alreadyConfigured(h, environment);
    if (!self)
        co_return;
    if (configured) {
        setState(h, HarnessStatus::connected());
        removeConnecting(h);
        co_return;
    }
    const QString openCodeFolder = io_.home + QStringLiteral("/.config/opencode");
    // When both files exist, the check above read only opencode.jsonc and found no entry there, so
    // one in opencode.json has gone unnoticed until now. It is removed only at the user's request,
    // never by the automatic pass.
    if (userRequested && h == TarnwickHarnessID::opencode &&
        AgentSettingsFile::exists(openCodeFolder + QStringLiteral("/opencode.jsonc"))) {
        // A stale entry in the other file would shadow the one the tool writes.
        auto other = AgentSettingsFile::readText(openCodeFolder + QStringLiteral("/opencode.json"));
        if (other && TarnwickAgents::configurationHasTarnwick(*other)) {
            const OpenCodeRemoval removal = removeOpenCodeTarnwick(io_.home);
            if (removal.kind == OpenCodeRemovalKind::failed) {
                setState(h, HarnessStatus::failed(removal.message));
                removeConnecting(h);
                co_return;
            }
        }
    }
    if (h == TarnwickHarnessID::codex)
        repairCodexMarkers(io_.home);
    // The first attempt goes without enrollment. Its outcome is not returned but read back from
    // states_ below.
    co_await runConnect(h, tarnwick, environment, false);
    if (!self)
        co_return;
    // Repeated at most once, and only for codex and opencode. The second outcome overwrites the
    // first in states_.
    if (auto s = state(h);
        s && s->isFailed() && TarnwickAgents::needsEnrollment(s->message) && viaTool(h)) {
        co_await runConnect(h, tarnwick, environment, true);
        if (!self)
            co_return;
    }
    // A conflict can mean that the entry is already there. If the settings confirm it, the goal is
    // reached and the failure becomes connected; otherwise the failure stays.
    if (auto s = state(h);
        s && s->isFailed() && TarnwickAgents::isConfigurationConflict(s->message)) {
        const bool nowConfigured = co_await alreadyConfigured(h, environment);
        if (!self)
            co_return;
        if (nowConfigured)
            setState(h, HarnessStatus::connected());
    }
    // The command line is stripped only now, because needsEnrollment and isConfigurationConflict
    // have to judge the message as the command gave it.
    if (auto s = state(h); s && s->isFailed())
        setState(h, HarnessStatus::failed(TarnwickFailureCopy::withoutCommandLine(s->message)));
    removeConnecting(h);
}

// Makes a single attempt and writes its outcome to states_, where connectOne picks it up. It
// leaves connecting_ alone; the caller entered the harness and must remove it.
QCoro::Task<> TarnwickAgentService::runConnect(TarnwickHarnessID h, QString tarnwick,
                                               Environment environment, bool enroll) {
    const std::optional<TarnwickAgentCommand> command =
        TarnwickAgents::connectCommand(h, true, tarnwick, enroll);
    const std::optional<QString> path =
        command ? launchPath(command->executableName, tarnwick, pathOf(environment)) : std::nullopt;
    // Covers two cases: no connect command exists for this harness, or its executable could not be
    // located.
    if (!path) {
        setState(h, HarnessStatus::failed(h.label() + QStringLiteral(" was not found.")));
        co_return;
    }
    Self self(this);
    const TarnwickCommandResult result =
        co_await io_.run(*path, command->arguments, environment, timings_.commandTimeout);
    if (!self)
        co_return;
    if (result.timedOut) {
        setState(h,
                 HarnessStatus::failed(QStringLiteral("Connecting ") + h.label() +
                                       QStringLiteral(" took too long. Try again from Settings.")));
    } else if (!result.exitCode) {
        const QString text = result.standardError.trimmed();
        setState(
            h, HarnessStatus::failed(
                   text.isEmpty() ? QStringLiteral("The connect command did not finish.") : text));
    } else {
        // Both output streams go into the verdict along with the exit code, so the code alone does
        // not decide between connected and failed.
        const TarnwickConnectOutcome outcome = TarnwickAgents::interpretConnect(
            *result.exitCode, result.standardOutput, result.standardError);
        if (outcome.kind == TarnwickConnectOutcome::Kind::connected)
            setState(h, HarnessStatus::connected());
        else
            setState(h, HarnessStatus::failed(outcome.message));
    }
}

// MARK: checks and repairs of the agents' settings

QString TarnwickAgentService::openCodeConfigPath(const QString &home) {
    // opencode.jsonc wins when both files exist. If neither does, the opencode.json path is
    // returned, so callers must expect a path with no file behind it.
    const QString folder = home + QStringLiteral("/.config/opencode");
    const QString jsonc = folder + QStringLiteral("/opencode.jsonc");
    if (AgentSettingsFile::exists(jsonc))
        return jsonc;
    return folder + QStringLiteral("/opencode.json");
}

// Answers from the harness's own configuration and not from states_, which is why the flows use it
// to verify a command's effect. Codex, grok and pi are asked through their listing; Claude Code
// and OpenCode are read from their settings files. A missing executable or unreadable file counts
// as not configured.
QCoro::Task<bool> TarnwickAgentService::alreadyConfigured(TarnwickHarnessID h,
                                                          Environment environment) {
    switch (h) {
    case TarnwickHarnessID::codex:
    case TarnwickHarnessID::grok:
    case TarnwickHarnessID::pi: {
        const QString name = h == TarnwickHarnessID::codex  ? QStringLiteral("codex")
                             : h == TarnwickHarnessID::grok ? QStringLiteral("grok")
                                                            : QStringLiteral("pi");
        // The lookup uses the PATH of the passed environment, the same one the command then runs
        // with.
        const std::optional<QString> exe = io_.executable(name, pathOf(environment));
        if (!exe)
            co_return false;
        // Judged only by what the listing printed, even when it ran out of time.
        const QStringList arguments{QStringLiteral("mcp"), QStringLiteral("list")};
        const TarnwickCommandResult result =
            co_await io_.run(*exe, arguments, environment, timings_.listTimeout);
        co_return TarnwickAgents::listIncludesTarnwick(result.standardOutput);
    }
    case TarnwickHarnessID::claudeCode: {
        auto text = AgentSettingsFile::readText(io_.home + QStringLiteral("/.claude.json"));
        co_return text &&TarnwickAgents::configurationHasTarnwick(*text);
    }
    case TarnwickHarnessID::opencode: {
        auto text = AgentSettingsFile::readText(openCodeConfigPath(io_.home));
        co_return text &&TarnwickAgents::configurationHasTarnwick(*text);
    }
    }
    co_return false;
}

// A missing file is fine, since there is nothing in it to damage. True means a file exists that
// cannot be read or does not parse as a JSON document, and connecting then stops before anything
// edits it.
bool TarnwickAgentService::openCodeConfigIsUnsafe(const QString &home) {
    const QString path = openCodeConfigPath(home);
    if (!AgentSettingsFile::exists(path))
        return false;
    auto text = AgentSettingsFile::readText(path);
    if (!text)
        return true;
    return !TarnwickAgents::readJSONDocument(text->toUtf8()).has_value();
}

// Takes unbalanced Tarnwick markers out of the Codex settings. A missing or unreadable file is
// left alone without any report.
void TarnwickAgentService::repairCodexMarkers(const QString &home) {
    const QString path = home + QStringLiteral("/.codex/config.toml");
    auto text = AgentSettingsFile::readText(path);
    if (!text)
        return;
    const QString repaired = TarnwickAgents::removingUnbalancedTarnwickMarkers(*text);
    // Written only if the repair changed something, so an intact settings file is not rewritten on
    // every connect.
    if (repaired != *text)
        AgentSettingsFile::replaceText(path, repaired); // a failed write leaves the file as it was
}

// Goes through both possible OpenCode files, because an entry may sit in either or in both. If
// opencode.jsonc has none and opencode.json has one, the first is skipped, the second is edited
// and the result is removed.
TarnwickAgentService::OpenCodeRemoval
TarnwickAgentService::removeOpenCodeTarnwick(const QString &home) {
    OpenCodeRemoval result{OpenCodeRemovalKind::nothingToRemove, {}};
    const QString folder = home + QStringLiteral("/.config/opencode");
    const QStringList names{QStringLiteral("opencode.jsonc"), QStringLiteral("opencode.json")};
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!AgentSettingsFile::exists(path))
            continue;
        auto text = AgentSettingsFile::readText(path);
        // A file that does not parse is never edited. The check comes before the search for an
        // entry, so even a broken file without one ends in failed.
        if (!text || !TarnwickAgents::readJSONDocument(text->toUtf8()))
            return {OpenCodeRemovalKind::failed, removedUnsafely};
        if (!TarnwickAgents::configurationHasTarnwick(*text))
            continue;
        auto edited = TarnwickAgents::removingTarnwickServer(*text);
        if (!edited)
            return {OpenCodeRemovalKind::failed, removedUnsafely};
        if (!AgentSettingsFile::replaceText(path, *edited))
            return {OpenCodeRemovalKind::failed,
                    QStringLiteral("The OpenCode Tarnwick entry could not be removed.")};
        // Once set, this survives a second file that is missing or has no entry, since those cases
        // only continue the loop.
        result = {OpenCodeRemovalKind::removed, {}};
    }
    return result;
}

// Predicts which harnesses an `up` run would connect, judging by the folders and files present and
// not by installed executables. The list may be empty, and connectThroughUp then does nothing.
std::vector<TarnwickHarnessID>
TarnwickAgentService::upConnects(const Environment &environment) const {
    // HOME from the command's environment takes precedence, because that is the home the launched
    // tool will see; the stored home fills in when it is empty.
    const QString envHome = environment.value(QStringLiteral("HOME"));
    const QString home = envHome.isEmpty() ? io_.home : envHome;
    const QString envConfig = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    const QString config = XDGFolders::configHome(envConfig, home);
    std::vector<TarnwickHarnessID> list;
    if (AgentSettingsFile::exists(home + QStringLiteral("/.codex")))
        list.push_back(TarnwickHarnessID::codex);
    // Either trace is enough: the OpenCode folder under the configuration home, or an
    // opencode.json in the working directory.
    if (AgentSettingsFile::exists(config + QStringLiteral("/opencode")) ||
        AgentSettingsFile::exists(io_.workingDirectory + QStringLiteral("/opencode.json")))
        list.push_back(TarnwickHarnessID::opencode);
    return list;
}

// One refusal is enough for false. An empty list gives true, so connectThroughUp tests for
// emptiness separately.
bool TarnwickAgentService::mayConnectAll(const std::vector<TarnwickHarnessID> &harnesses) const {
    for (TarnwickHarnessID h : harnesses) {
        if (!consent_.mayAutoConnect(h))
            return false;
    }
    return true;
}

} // namespace overbrow
