/*
 * Turns a chosen agent and an armoured packet into a child process launch, one pure step at a
 * time. The agent kind gives a command word, and the word, packet and folder give a Command. That
 * Command is described to the policy in shortened form, and the verdict becomes either leave to go
 * on or a refusal text. The same Command is then made into the launch request, so what was judged
 * and what is started share one source. Nothing here starts a process or keeps state.
 */
#include "Overbrow/Stores/HandoffLaunch.h"

#include "Overbrow/Foundation/Text.h"

namespace overbrow::HandoffLaunch {

std::optional<QString> cliWord(const std::optional<tarnwick::AgentKind> &agent) {
    if (!agent)
        return std::nullopt;
    switch (*agent) {
    case tarnwick::AgentKind::claudeCode:
        return QStringLiteral("claude");
    case tarnwick::AgentKind::codex:
        return QStringLiteral("codex");
    case tarnwick::AgentKind::gemini:
        return QStringLiteral("gemini");
    case tarnwick::AgentKind::cursor:
    case tarnwick::AgentKind::copilot:
    case tarnwick::AgentKind::other:
        break;
    }
    return std::nullopt;
}

QString unmappedName(const std::optional<tarnwick::AgentKind> &agent) {
    if (!agent)
        return QStringLiteral("this destination");
    return QString::fromUtf8(tarnwick::rawValue(*agent));
}

Command command(const QString &cli, const QString &armored,
                const std::optional<QString> &workingDirectory) {
    Command result;
    result.executable = QStringLiteral("/usr/bin/env");
    result.arguments = {cli, QStringLiteral("-p"), armored};
    // The trimmed text serves only for the test; the folder itself is stored as given, outer
    // spaces included.
    if (workingDirectory && !Text::trimmedHorizontal(*workingDirectory).isEmpty())
        result.workingDirectory = workingDirectory;
    return result;
}

QString gateCommandLine(const Command &command) {
    // The executable is env, so the name a policy rule should see is the first argument: for
    // "claude" the line reads "claude -p <handoff packet>".
    const QString program =
        command.arguments.isEmpty() ? command.executable : command.arguments.first();
    return program + QStringLiteral(" -p <handoff packet>");
}

tarnwick::PolicyVerdict gateVerdict(const tarnwick::PolicyDocument &document,
                                    const Command &command) {
    tarnwick::PolicyRequest request;
    request.agent = "you";
    request.tool = "handoff-launch";
    request.action = tarnwick::LedgerActionKind::command;
    request.command = gateCommandLine(command).toStdString();
    request.risk = tarnwick::PolicyRisk::d;
    return tarnwick::evaluate(document, request);
}

namespace {

QString detail(const QString &text, const tarnwick::PolicyVerdict &verdict) {
    QStringList parts{text};
    // An absent rule or reason leaves no dangling dash: with rule r1 and no reason the text ends
    // in "rule r1".
    if (verdict.ruleID)
        parts << QStringLiteral("rule ") + QString::fromStdString(*verdict.ruleID);
    if (verdict.reason && !verdict.reason->empty())
        parts << QStringLiteral("reason: ") + QString::fromStdString(*verdict.reason);
    return parts.join(QStringLiteral(" \u2014 "));
}

} // namespace

std::expected<void, QString> gateDecision(const tarnwick::PolicyVerdict &verdict) {
    switch (verdict.effect) {
    case tarnwick::PolicyEffect::allow:
    case tarnwick::PolicyEffect::ask:
        return {};
    case tarnwick::PolicyEffect::requireSecond:
        return std::unexpected(
            detail(QStringLiteral("refused by policy \u2014 a saved rule requires a second "
                                  "person, and this launch has no two-press confirm surface"),
                   verdict));
    // Block shares the return after the switch, so a value outside the listed effects is refused
    // as well.
    case tarnwick::PolicyEffect::block:
        break;
    }
    return std::unexpected(
        detail(QStringLiteral("refused by policy \u2014 a saved block rule governs this launch"),
               verdict));
}

LaunchRequest launchRequest(const Command &command) {
    LaunchRequest request;
    request.executable = command.executable;
    request.arguments = command.arguments;
    if (command.workingDirectory && !command.workingDirectory->isEmpty())
        request.workingDirectory = *command.workingDirectory;
    request.environment = command.environment;
    request.discardStandardOutput = true;
    return request;
}

} // namespace overbrow::HandoffLaunch
