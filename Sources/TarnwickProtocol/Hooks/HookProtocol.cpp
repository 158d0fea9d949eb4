/*
 * Turns hook traffic between JSON text and typed values, in both directions. Incoming,
 * HookEvent::parse takes a frame laid out as hookFrame writes it, with the process details outside
 * and the agent's own event nested inside, and leaves out members of the wrong kind instead of
 * failing. Outgoing, a HookDecision becomes the permission reply, stopReply builds the differently
 * shaped stop reply, and HookReply::parse reads either shape back. The text helpers cut and trim
 * by Unicode scalar, so a limit does not split a character's bytes. The batch functions reduce a
 * tool call to canonical arguments and hash them, so that equal calls get equal keys.
 */
#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/TextScan.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr std::array<std::string_view, 11> eventWireNames{
    "SessionStart", "SessionEnd",         "UserPromptSubmit",  "PreToolUse",
    "PostToolUse",  "PostToolUseFailure", "PermissionRequest", "Notification",
    "Stop",         "StopFailure",        "SubagentStop"};

// Indexed by the event kind's ordinal, so the order must follow the enum. It has one entry more
// than the wire names, because "other" has a text to show but no wire name of its own.
constexpr std::array<std::string_view, 12> eventDisplayNames{
    "sessionStart", "sessionEnd",         "userPromptSubmit",  "preToolUse",
    "postToolUse",  "postToolUseFailure", "permissionRequest", "notification",
    "stop",         "stopFailure",        "subagentStop",      "other"};

// A row's position is its mode's Kind value: fromRaw casts the index to Kind, and rawValue and
// plainName index by it. Reordering the rows without the enum would silently swap modes.
// Kind::other has no row, so both readers must handle it before indexing.
struct ModeRow {
    std::string_view wire;
    std::string_view plain;
};
constexpr std::array<ModeRow, 6> modeRows{{{"default", "default"},
                                           {"plan", "plan"},
                                           {"acceptEdits", "accept edits"},
                                           {"auto", "auto"},
                                           {"bypassPermissions", "bypass permissions"},
                                           {"dontAsk", "don't ask"}}};

// A null object, an absent key and a member that is not a string all give nullopt. HookReply's
// getters rely on the null case and pass decisionObject() on unchecked.
std::optional<std::string> stringMember(const JSONObject *object, std::string_view key) {
    if (!object) {
        return std::nullopt;
    }
    if (const auto *member = object->find(key); member && member->stringValue()) {
        return *member->stringValue();
    }
    return std::nullopt;
}

std::optional<std::string> stringMember(const JSONValue &object, std::string_view key) {
    return stringMember(object.objectValue(), key);
}

// Returns a view into `text`, so the caller must keep that text alive. A count of zero or less
// gives an empty view, and a count beyond the end gives the whole text.
std::string_view prefixScalars(std::string_view text, std::int64_t count) {
    if (count <= 0) {
        return {};
    }
    std::size_t pos = 0;
    for (std::int64_t n = 0; n < count && pos < text.size(); ++n) {
        text::nextScalar(text, pos);
    }
    return text.substr(0, pos);
}

std::string_view trimWhiteSpaceScalars(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!text::isWhitespaceOrNewline(text::nextScalar(text, next))) {
            break;
        }
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them finds the
        // scalar's first byte. For a text ending in E3 80 80 (U+3000), `start` moves from the last
        // 80 back to E3, and the three bytes are then tested as one scalar.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        std::size_t at = start;
        if (!text::isWhitespaceOrNewline(text::nextScalar(text, at))) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

} // namespace

HookEventKind hookEventKindFromRaw(std::string_view name) {
    return caseWithText<HookEventKind>(eventWireNames, name).value_or(HookEventKind::other);
}

std::string_view tarnwickName(HookEventKind kind) {
    return eventDisplayNames[ordinal(kind)];
}

HookPermissionMode HookPermissionMode::fromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < modeRows.size(); ++i) {
        if (modeRows[i].wire == raw) {
            return HookPermissionMode(static_cast<Kind>(i));
        }
    }
    // An unknown mode keeps its text, so rawValue gives back exactly what was received.
    return other(std::string(raw));
}

std::string HookPermissionMode::rawValue() const {
    if (kind == Kind::other) {
        return otherText;
    }
    return std::string(modeRows[static_cast<std::size_t>(kind)].wire);
}

std::string_view HookPermissionMode::plainName() const {
    if (kind == Kind::other) {
        return "unknown";
    }
    return modeRows[static_cast<std::size_t>(kind)].plain;
}

// Everything but the default and plan modes counts, including a mode that fromRaw did not
// recognise.
bool HookPermissionMode::claudeDecidesPermissions() const {
    return kind != Kind::defaultMode && kind != Kind::plan;
}

bool isCodexToken(std::string_view text) {
    return std::find(codexTokens.begin(), codexTokens.end(), text) != codexTokens.end();
}

// Fails only when the frame or its "event" member is not an object. Any other missing or mistyped
// member leaves its field as constructed, so callers must check each field they need.
std::optional<HookEvent> HookEvent::parse(const JSONValue &frame) {
    if (!frame.objectValue()) {
        return std::nullopt;
    }
    const JSONValue *eventValue = frame["event"];
    if (!eventValue || !eventValue->objectValue()) {
        return std::nullopt;
    }
    const JSONValue &e = *eventValue;
    HookEvent event(HookEventKind::other);

    if (auto id = stringMember(e, "session_id"); id && !id->empty()) {
        event.sessionID = std::move(id);
    }
    // An unrecognised name still gives an event, of kind other, and rawName keeps the name as
    // sent.
    if (auto name = stringMember(e, "hook_event_name")) {
        event.hookEventName = hookEventKindFromRaw(*name);
        event.rawName = std::move(name);
    }
    event.transcriptPath = stringMember(e, "transcript_path");
    event.cwd = stringMember(e, "cwd");
    event.toolName = stringMember(e, "tool_name");
    event.toolUseID = stringMember(e, "tool_use_id");
    event.promptID = stringMember(e, "prompt_id");
    event.messageID = stringMember(e, "message_id");
    event.agentID = stringMember(e, "agent_id");
    if (const auto *input = e["tool_input"]) {
        event.toolInput = *input;
    }
    event.source = stringMember(e, "source");
    event.reason = stringMember(e, "reason");
    event.lastAssistantMessage = stringMember(e, "last_assistant_message");
    event.notificationType = stringMember(e, "notification_type");
    event.errorText = stringMember(e, "error");
    event.errorType = stringMember(e, "error_type");
    if (const auto *active = e["stop_hook_active"]) {
        event.stopHookActive = active->boolValue();
    }
    if (const auto *suggestions = e["permission_suggestions"]) {
        event.permissionSuggestions = *suggestions;
    }
    if (auto mode = stringMember(e, "permission_mode")) {
        event.permissionMode = HookPermissionMode::fromRaw(*mode);
    }

    // The process id, terminal and agent are read from the outer frame, not from the event inside
    // it.
    if (const auto *pid = frame["pid"]) {
        if (pid->kind() == JSONValue::Kind::integer) {
            const auto value = *pid->intValue();
            // The range check comes before the narrowing cast: 4294967296 would otherwise wrap to
            // process id 0.
            if (value >= 0 && value <= 0xFFFFFFFFLL) {
                event.pid = static_cast<std::uint32_t>(value);
            }
        }
    }
    if (auto tty = stringMember(frame, "tty")) {
        const auto trimmed = scan::trimSpacesAndTabs(*tty);
        if (trimmed != "?" && trimmed != "??") {
            event.tty = std::move(tty);
        }
    }
    auto agent = stringMember(frame, "agent");
    event.agent = (agent && !agent->empty()) ? std::move(*agent) : std::string("claude-code");
    return event;
}

// Builds the line by hand in a fixed member order. Both strings go through the JSON escaper, so a
// quote or line break in them cannot end the string or the line early; the closing newline ends
// the frame.
std::string hookFrame(std::uint32_t pid, std::string_view tty, std::string_view agent,
                      const JSONValue &event) {
    std::string line = "{\"pid\":" + std::to_string(pid) + ",\"tty\":";
    JSONValue::appendEscapedString(line, tty);
    line += ",\"agent\":";
    JSONValue::appendEscapedString(line, agent);
    line += ",\"event\":";
    event.appendCanonical(line);
    line += "}\n";
    return line;
}

// A space is written only once a later visible scalar arrives, which drops white space at both
// ends and shrinks each inner run to one space: " a \n b " becomes "a b". Redaction runs before
// and after this step, since joining lines can bring a key and its value together.
std::string flatten(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = text::nextScalar(text, pos);
        if (text::isWhitespaceOrNewline(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.empty()) {
            out += ' ';
        }
        pendingSpace = false;
        out.append(text.substr(start, pos - start));
    }
    return out;
}

// Counts scalars, not visible characters: "e" followed by a combining accent is two, so a count of
// 1 keeps the bare "e".
std::string truncateChars(std::string_view text, std::int64_t count) {
    return std::string(prefixScalars(text, count));
}

std::string prefixChars(std::string_view text, std::int64_t count) {
    return truncateChars(text, count);
}

JSONValue HookDecision::decisionObject() const {
    switch (kind) {
    case Kind::allow:
        return JSONValue::object({{"behavior", "allow"}});
    case Kind::allowAlways:
        // The added rule holds just a tool name, with no arguments, and its destination is the
        // session.
        return JSONValue::object(
            {{"behavior", "allow"},
             {"updatedPermissions",
              JSONValue::array({JSONValue::object(
                  {{"type", "addRules"},
                   {"rules", JSONValue::array({JSONValue::object({{"toolName", rule}})})},
                   {"behavior", "allow"},
                   {"destination", "session"}})})}});
    case Kind::deny: {
        JSONObject object{{"behavior", "deny"}, {"interrupt", false}};
        // Without a reason the member is left out altogether; a reason of nothing but white space
        // still gives an empty message.
        if (reason) {
            object.set("message", sanitizeDenyMessage(*reason));
        }
        return object;
    }
    case Kind::answerQuestions: {
        JSONObject map;
        for (const auto &[key, value] : answers) {
            map.set(key, value); // a later pair with the same key wins
        }
        return JSONValue::object({{"answers", std::move(map)}});
    }
    }
    return JSONValue::object();
}

std::string HookDecision::reply() const {
    return JSONValue::object({{"hookSpecificOutput",
                               JSONValue::object({{"decision", decisionObject()},
                                                  {"hookEventName", "PermissionRequest"}})}})
        .canonical();
}

std::string stopReply(std::string_view prompt) {
    std::string reason(stopReplyLead);
    reason.append(prompt);
    return JSONValue::object({{"decision", "block"}, {"reason", std::move(reason)}}).canonical();
}

// Trims before cutting, so leading white space does not use up the length limit.
std::string sanitizeDenyMessage(std::string_view reason) {
    return std::string(prefixScalars(trimWhiteSpaceScalars(reason), denyMessageMax));
}

std::optional<HookReply> HookReply::parse(std::string_view text) {
    auto value = JSONValue::parse(text);
    if (!value || !value->objectValue()) {
        return std::nullopt;
    }
    HookReply reply;
    if (const auto *specific = (*value)["hookSpecificOutput"];
        specific && specific->objectValue()) {
        HookSpecificOutput output;
        if (const auto *decision = (*specific)["decision"]) {
            output.decision = *decision;
        }
        output.hookEventName = stringMember(*specific, "hookEventName");
        reply.hookSpecificOutput = std::move(output);
    }
    reply.decision = stringMember(*value, "decision");
    reply.reason = stringMember(*value, "reason");
    return reply;
}

// The pointer leads into this reply and is valid only while the reply lives unchanged. It is null
// when the decision is absent or is not an object.
const JSONObject *HookReply::decisionObject() const {
    if (!hookSpecificOutput || !hookSpecificOutput->decision) {
        return nullptr;
    }
    return hookSpecificOutput->decision->objectValue();
}

std::optional<std::string> HookReply::behavior() const {
    return stringMember(decisionObject(), "behavior");
}

std::optional<std::string> HookReply::message() const {
    return stringMember(decisionObject(), "message");
}

const JSONObject *HookReply::answers() const {
    const auto *object = decisionObject();
    if (!object) {
        return nullptr;
    }
    const auto *a = object->find("answers");
    return a ? a->objectValue() : nullptr;
}

// The nested behavior is tested before the top-level decision, so a reply with behavior "deny" and
// decision "block" is summed up as "deny". An absent value equals none of the texts and falls
// through to "other".
std::string HookReply::decisionSummary() const {
    const auto b = behavior();
    if (b == "allow") {
        return "allow";
    }
    if (b == "deny") {
        return "deny";
    }
    if (decision == "block") {
        return "stop-block";
    }
    return "other";
}

// An empty reply is not the same as none: it gives the reply prefix with nothing after it.
std::string denialText(const std::optional<std::string> &reply) {
    if (!reply) {
        return std::string(notApprovedText);
    }
    return std::string(notApprovedReplyPrefix) + *reply;
}

// Gives the part of a call that decides whether two calls are the same, or nullopt when the call
// must not be batched. For the two shells only the command counts:
// {"command":"ls","description":"x"} and {"command":"ls"} both become {"command":"ls"}. A command
// with a line break is not batchable. Other tools keep their whole input.
std::optional<JSONValue> canonicalArguments(std::string_view tool,
                                            const std::optional<JSONValue> &toolInput) {
    if (!toolInput || tool == askUserQuestionTool) {
        return std::nullopt;
    }
    if (tool != "Bash" && tool != "PowerShell") {
        return toolInput;
    }
    const auto *object = toolInput->objectValue();
    if (!object || object->empty()) {
        return std::nullopt;
    }
    const auto *command = object->find("command");
    if (!command || !command->stringValue()) {
        return std::nullopt;
    }
    const std::string &text = *command->stringValue();
    if (text.find_first_of("\n\r") != std::string::npos) {
        return std::nullopt;
    }
    return JSONValue::object({{"command", text}});
}

bool isBatchable(std::string_view tool, const std::optional<JSONValue> &toolInput) {
    return canonicalArguments(tool, toolInput).has_value();
}

// Hashing the canonical text means equal arguments give equal keys. A call that cannot be batched
// gets the tool name in both parts, so all such calls of one tool share a key; isBatchable tells
// them from the rest.
BatchKey batchKey(std::string_view tool, const std::optional<JSONValue> &toolInput) {
    const auto args = canonicalArguments(tool, toolInput);
    if (!args) {
        return {std::string(tool), std::string(tool)};
    }
    std::string hex = crypto::sha256Hex(args->canonical());
    // Upper-cases the hex digits by ASCII arithmetic, independent of locale: 'a' is 97, and 97 -
    // 32 is 65, 'A'.
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return (c >= 'a' && c <= 'f') ? static_cast<char>(c - 32) : c; });
    return {std::string(tool), std::move(hex)};
}

} // namespace tarnwick
