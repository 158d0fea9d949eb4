/*
 * Decides whether the command of a held request may become a session allow rule, and turns the
 * answer into reply JSON and display text. SessionGrant::offer is a chain of early returns over
 * the verdict, the agent and tool, and then the payload; the first check that fails names the
 * refusal, and only the end of the chain builds a grant. The disclosure and the reply line read
 * the same two strings of that grant, so the rule shown and the rule sent cannot drift apart.
 */
#include "Overbrow/Intake/SessionGrant.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Intake/HookSinkRecords.h"

#include "TarnwickProtocol/Redaction/SecretRedaction.h"

namespace overbrow {

namespace {
constexpr std::string_view claudeAgent = "claude-code";
constexpr std::string_view bashTool = "Bash";

SessionGrantOffer refused(SessionGrantRefusal refusal) {
    return SessionGrantOffer::notOffered(refusal);
}
} // namespace

std::string sessionGrantRefusalReason(SessionGrantRefusal refusal) {
    switch (refusal) {
    case SessionGrantRefusal::noPolicyVerdict:
        return "no saved-policy verdict covers this request";
    case SessionGrantRefusal::policyBlocks:
        return "the saved policy blocks this request";
    case SessionGrantRefusal::policyRequiresSecond:
        return "the saved policy requires a second approval every time";
    case SessionGrantRefusal::unsupportedAgent:
        return "session rules are only sent to Claude Code";
    case SessionGrantRefusal::unsupportedTool:
        return "only an exact Bash command can be allowed for a session, never a whole tool";
    case SessionGrantRefusal::noCommand:
        return "the request carries no command";
    case SessionGrantRefusal::sandboxDisabled:
        return "this call turns the sandbox off";
    case SessionGrantRefusal::commandNotDisplayable:
        return "the command cannot be shown exactly (multi-line, edge spaces or non-ASCII)";
    case SessionGrantRefusal::commandHasWildcard:
        return "the command contains *, which a rule reads as a wildcard";
    case SessionGrantRefusal::commandTooLong:
        return "the command is longer than " + std::to_string(SessionGrant::maxRuleLength) +
               " characters";
    case SessionGrantRefusal::commandContainsSecret:
        return "the command appears to contain a secret";
    }
    // The switch has no default, which lets a compiler warn when a new refusal lacks its text;
    // only a value outside the enumeration gets here.
    return {};
}

// The command goes between the parentheses without escaping: "echo (a)" reads Bash(echo (a)).
std::string SessionGrant::disclosure() const {
    return toolName + "(" + ruleContent + ")";
}

SessionGrantOffer SessionGrant::offer(std::string_view agent,
                                      const std::optional<std::string> &toolName,
                                      std::string_view payloadJSON,
                                      const std::optional<tarnwick::PolicyVerdict> &verdict) {
    using tarnwick::PolicyEffect;
    // A missing verdict refuses instead of counting as an allow. Policy comes before the agent and
    // tool checks, so a blocked request reports the policy even when its agent is unsupported too.
    if (!verdict)
        return refused(SessionGrantRefusal::noPolicyVerdict);
    if (verdict->effect == PolicyEffect::requireSecond)
        return refused(SessionGrantRefusal::policyRequiresSecond);
    if (verdict->effect == PolicyEffect::block)
        return refused(SessionGrantRefusal::policyBlocks);
    if (agent != claudeAgent)
        return refused(SessionGrantRefusal::unsupportedAgent);
    if (!toolName || *toolName != bashTool)
        return refused(SessionGrantRefusal::unsupportedTool);

    // The rule's text is taken from the payload, not from the toolName argument, so the payload
    // must itself name Bash. A payload that disagrees, does not parse or has no usable input is
    // refused as noCommand.
    const auto payload = tarnwick::JSONValue::parse(payloadJSON);
    if (!payload)
        return refused(SessionGrantRefusal::noCommand);
    const tarnwick::JSONValue *payloadTool = (*payload)["tool_name"];
    if (!payloadTool || !payloadTool->stringValue() || *payloadTool->stringValue() != bashTool)
        return refused(SessionGrantRefusal::noCommand);
    const tarnwick::JSONValue *input = (*payload)["tool_input"];
    if (!input || !input->objectValue() || input->objectValue()->empty())
        return refused(SessionGrantRefusal::noCommand);
    const tarnwick::JSONValue *commandValue = (*input)["command"];
    if (!commandValue || !commandValue->stringValue())
        return refused(SessionGrantRefusal::noCommand);
    // Only an absent member or a literal false passes. True, null and the string "false" all
    // refuse, since anything unexpected is read as the sandbox being off.
    if (const tarnwick::JSONValue *sandbox = (*input)["dangerouslyDisableSandbox"];
        sandbox && !(*sandbox == tarnwick::JSONValue(false)))
        return refused(SessionGrantRefusal::sandboxDisabled);

    const std::string &command = *commandValue->stringValue();
    // Covers the empty command as well as one of spaces only, which also makes front() and back()
    // valid further down.
    if (command.find_first_not_of(' ') == std::string::npos)
        return refused(SessionGrantRefusal::noCommand);
    // The accepted range is 0x20 to 0x7E, so a tab (0x09), a line feed (0x0A) and DEL (0x7F)
    // refuse the command.
    for (const char c : command) {
        const auto byte = static_cast<unsigned char>(c);
        // Every byte of a multi-byte sequence is at or above 0x80, so this also catches
        // any character outside ASCII.
        if (byte < 0x20 || byte >= 0x7F)
            return refused(SessionGrantRefusal::commandNotDisplayable);
    }
    if (command.front() == ' ' || command.back() == ' ')
        return refused(SessionGrantRefusal::commandNotDisplayable);
    if (command.find('*') != std::string::npos)
        return refused(SessionGrantRefusal::commandHasWildcard);
    // Only ASCII is left at this point, so bytes equal characters: 200 pass, 201 are refused.
    if (command.size() > maxRuleLength)
        return refused(SessionGrantRefusal::commandTooLong);
    // The redactor serves as a detector: any change it makes means a secret was found. Its output
    // is dropped, because a rule with altered text would no longer be the user's command.
    if (tarnwick::SecretRedactor::redact(command) != command)
        return refused(SessionGrantRefusal::commandContainsSecret);
    return SessionGrantOffer::offered(SessionGrant{std::string(bashTool), command});
}

// Built from the inside out: rule, update, decision, envelope. The decision's "behavior" allows
// the waiting call, while the one in the update belongs to the added rule, which the "session"
// destination limits.
std::string SessionGrant::replyLine() const {
    using tarnwick::JSONValue;
    // The bare command and the tool name travel as separate members; the Bash(...) form is for
    // display only.
    const JSONValue rule =
        JSONValue::object({{"ruleContent", ruleContent}, {"toolName", toolName}});
    const JSONValue update = JSONValue::object({{"behavior", "allow"},
                                                {"destination", "session"},
                                                {"rules", JSONValue::array({rule})},
                                                {"type", "addRules"}});
    const JSONValue decision = JSONValue::object(
        {{"behavior", "allow"}, {"updatedPermissions", JSONValue::array({update})}});
    return JSONValue::object({{"hookSpecificOutput",
                               JSONValue::object({{"decision", decision},
                                                  {"hookEventName", "PermissionRequest"}})}})
        .canonical();
}

// Worked out afresh on each call from the request's own fields, so a changed verdict shows in the
// next offer.
SessionGrantOffer HookPendingRequest::sessionGrantOffer() const {
    return SessionGrant::offer(agent, toolName, payloadJSON, policyVerdict);
}

namespace SessionGrantCopy {
std::string hint(const SessionGrantOffer &offer) {
    return DesktopWords::reword(offer.isOffered() ? hintWithGrant : hintWithoutGrant);
}

// The reasons carry no full stop because it is added here: "No session allow: this call turns the
// sandbox off."
std::string unavailable(SessionGrantRefusal refusal) {
    return "No session allow: " + sessionGrantRefusalReason(refusal) + ".";
}
} // namespace SessionGrantCopy

} // namespace overbrow
