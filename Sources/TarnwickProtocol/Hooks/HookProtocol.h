#pragma once

// The agents' hook protocol: the frame a hook script writes to the hook socket, the parsed
// event, the reply lines sent back on the same connection, and the text helpers every display
// of hook data uses.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

// For the sending side: how long a hook script waits for a reply line.
inline constexpr std::uint64_t hookDefaultWaitSeconds = 2;
inline constexpr std::uint64_t hookPermissionRequestWaitSeconds = 300;

enum class HookEventKind : std::uint8_t {
    sessionStart,
    sessionEnd,
    userPromptSubmit,
    preToolUse,
    postToolUse,
    postToolUseFailure,
    permissionRequest,
    notification,
    stop,
    stopFailure,
    subagentStop,
    other,
};

template <> constexpr auto allCases<HookEventKind>() {
    using enum HookEventKind;
    return std::array{sessionStart, sessionEnd,         userPromptSubmit,  preToolUse,
                      postToolUse,  postToolUseFailure, permissionRequest, notification,
                      stop,         stopFailure,        subagentStop,      other};
}

// The hook points an agent's hook configuration registers: every kind but `other`.
constexpr std::array<HookEventKind, 11> hookEvents() {
    std::array<HookEventKind, 11> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        kinds[i] = allCases<HookEventKind>()[i];
    }
    return kinds;
}

// Wire name ("PreToolUse") to kind, exactly; any other text is `other`.
HookEventKind hookEventKindFromRaw(std::string_view name);
// The lower-camel display name, equal to the case name.
std::string_view tarnwickName(HookEventKind kind);
// Only a permission request keeps its sender waiting for a decision.
constexpr bool isBlockingWait(HookEventKind kind) {
    return kind == HookEventKind::permissionRequest;
}

// The agent's permission mode; a mode this table does not know is kept with its text.
struct HookPermissionMode {
    enum class Kind : std::uint8_t {
        defaultMode,
        plan,
        acceptEdits,
        autoMode,
        bypassPermissions,
        dontAsk,
        other
    };
    Kind kind = Kind::defaultMode;
    std::string otherText; // only for Kind::other

    HookPermissionMode() = default;
    HookPermissionMode(Kind k) : kind(k) {}
    static HookPermissionMode fromRaw(std::string_view raw);
    static HookPermissionMode other(std::string text) {
        HookPermissionMode mode(Kind::other);
        mode.otherText = std::move(text);
        return mode;
    }

    std::string rawValue() const;
    std::string_view plainName() const;
    // False only in the default and plan modes: otherwise the agent settles permissions.
    bool claudeDecidesPermissions() const;

    bool operator==(const HookPermissionMode &) const = default;
};

inline constexpr std::array<std::string_view, 13> codexTokens{"permission_prompt",
                                                              "elicitation_dialog",
                                                              "agent_needs_input",
                                                              "exec_approval_request",
                                                              "apply_patch_approval_request",
                                                              "request_user_input",
                                                              "exec_command_begin",
                                                              "exec_command_end",
                                                              "custom_tool_call",
                                                              "custom_tool_call_output",
                                                              "local_shell_call",
                                                              "function_call_output",
                                                              "last_agent_message"};
bool isCodexToken(std::string_view text);

// One parsed hook event. The first 23 fields come from the agent's payload, the last three
// from the frame around it.
struct HookEvent {
    HookEventKind hookEventName = HookEventKind::other;
    std::optional<std::string> rawName;
    std::optional<std::string> sessionID;
    std::optional<std::string> cwd;
    std::optional<std::string> transcriptPath;
    std::optional<std::string> toolName;
    std::optional<JSONValue> toolInput;
    std::optional<std::string> toolUseID;
    std::optional<std::string> prompt;  // never filled from a frame
    std::optional<std::string> message; // never filled from a frame
    std::optional<std::string> promptID;
    std::optional<std::string> messageID;
    std::optional<std::string> agentID;
    std::optional<std::string> notificationType;
    std::optional<std::string> source;
    std::optional<std::string> reason;
    std::optional<std::string> lastAssistantMessage;
    std::optional<std::string> errorText;
    std::optional<std::string> errorType;
    std::optional<bool> isSubagent; // never filled from a frame
    std::optional<bool> stopHookActive;
    std::optional<JSONValue> permissionSuggestions;
    std::optional<HookPermissionMode> permissionMode;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;
    std::optional<std::string> agent;

    HookEvent() = default;
    explicit HookEvent(HookEventKind kind) : hookEventName(kind) {}

    // Nothing when the frame is not an object holding an object under "event". Members of the
    // wrong type leave their field absent; after a parse `agent` is always present.
    static std::optional<HookEvent> parse(const JSONValue &frame);

    bool operator==(const HookEvent &) const = default;
};

// The frame line a hook script writes: pid, tty, agent and the canonical event, in that fixed
// order, with the line feed.
std::string hookFrame(std::uint32_t pid, std::string_view tty, std::string_view agent,
                      const JSONValue &event);

// Every run of white space becomes one blank; white space at both ends disappears.
std::string flatten(std::string_view text);
// The first `count` Unicode scalars (the whole text when shorter); no marker. A count below
// zero gives the empty text.
std::string truncateChars(std::string_view text, std::int64_t count);
std::string prefixChars(std::string_view text, std::int64_t count);
// Flattened with its secrets replaced, including a value that the flattening joins to its key.
std::string redactSecrets(std::string_view text);
// The same for a text a person reviews: masked with SecretRedactor::maskForReview, so that a
// secret holding white space or shell structure keeps the command's shape.
std::string maskSecretsForReview(std::string_view text);

// ----- Decisions and reply lines

inline constexpr std::string_view askUserQuestionTool = "AskUserQuestion";
inline constexpr std::int64_t denyMessageMax = 1000;
inline constexpr std::int64_t answerMax = 300;

using AnswerPairs = std::vector<std::pair<std::string, std::string>>;

struct HookDecision {
    enum class Kind : std::uint8_t { allow, allowAlways, deny, answerQuestions };
    Kind kind = Kind::allow;
    std::string rule;                  // allowAlways: the tool name
    std::optional<std::string> reason; // deny
    AnswerPairs answers;               // answerQuestions, in order

    static HookDecision allow() { return {}; }
    static HookDecision allowAlways(std::string rule) {
        HookDecision d;
        d.kind = Kind::allowAlways;
        d.rule = std::move(rule);
        return d;
    }
    static HookDecision deny(std::optional<std::string> reason = std::nullopt) {
        HookDecision d;
        d.kind = Kind::deny;
        d.reason = std::move(reason);
        return d;
    }
    static HookDecision answerQuestions(AnswerPairs answers) {
        HookDecision d;
        d.kind = Kind::answerQuestions;
        d.answers = std::move(answers);
        return d;
    }

    JSONValue decisionObject() const;
    // The PermissionRequest reply line, canonical JSON without the line feed.
    std::string reply() const;

    bool operator==(const HookDecision &) const = default;
};

inline constexpr std::string_view stopReplyLead =
    "The user queued this follow-up while you were working. Do it next:";
// The Stop reply line that blocks the stop and hands the agent the prompt; no line feed.
std::string stopReply(std::string_view prompt);

// The first 4000 scalars, flattened with secrets replaced (as redactSecrets), then the first 300
// scalars.
std::string sanitizeAnswer(std::string_view answer);

// Trims Unicode white space at both ends, then keeps the first 1000 scalars; nothing else.
std::string sanitizeDenyMessage(std::string_view reason);

struct HookSpecificOutput {
    std::optional<JSONValue> decision;
    std::optional<std::string> hookEventName;
    bool operator==(const HookSpecificOutput &) const = default;
};

// Any reply line as read back.
struct HookReply {
    std::optional<HookSpecificOutput> hookSpecificOutput;
    std::optional<std::string> decision;
    std::optional<std::string> reason;

    // Nothing when the text is not JSON or not an object.
    static std::optional<HookReply> parse(std::string_view text);

    const JSONObject *decisionObject() const;
    std::optional<std::string> behavior() const;
    std::optional<std::string> message() const;
    const JSONObject *answers() const;
    bool isStopBlock() const { return decision == "block"; }
    // "allow", "deny", "stop-block" or "other".
    std::string decisionSummary() const;

    bool operator==(const HookReply &) const = default;
};

// ----- People's responses and batch keys

enum class AgentResponse : std::uint8_t {
    deny,
    answer,
    answers,
    approve,
    approveAlways,
    denyWithReason
};

struct AgentDecisionInput {
    std::string toolName;
    std::optional<JSONValue> toolInput = std::nullopt;
    std::optional<std::string> text = std::nullopt;
    std::optional<AnswerPairs> answers = std::nullopt;
};

inline constexpr std::string_view notApprovedText = "The user did not approve this.";
inline constexpr std::string_view notApprovedReplyPrefix =
    "The user did not approve this and replied: ";
std::string denialText(const std::optional<std::string> &reply);

// Matches typed answers to the questions of an AskUserQuestion call: values sanitised, a key
// that names a question (as written or sanitised) becomes that question's full text, one pair
// per key, sorted by the UTF-8 bytes of the keys.
AnswerPairs agentKeys(const AnswerPairs &answers, const JSONValue &input);
std::map<std::string, std::string> agentKeys(const std::map<std::string, std::string> &answers,
                                             const JSONValue &input);

// The decision that a person's response to a held request stands for.
HookDecision decisionFor(AgentResponse response, const AgentDecisionInput &input);

struct BatchKey {
    std::string tool;
    std::string normalizedArgs;
    bool operator==(const BatchKey &) const = default;
};

// The arguments that identify a tool call for grouping; nothing when the call cannot be
// grouped (question calls, multi-line shell commands).
std::optional<JSONValue> canonicalArguments(std::string_view tool,
                                            const std::optional<JSONValue> &toolInput);
bool isBatchable(std::string_view tool, const std::optional<JSONValue> &toolInput);
BatchKey batchKey(std::string_view tool, const std::optional<JSONValue> &toolInput);

} // namespace tarnwick
