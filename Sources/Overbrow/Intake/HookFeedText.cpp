// The text rules of the hook feed: one line for a tool call, the reported working folder and
// the limit messages of an agent's events.

#include "Overbrow/Intake/HookFeed.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <span>
#include <utility>

namespace overbrow {

namespace {

constexpr std::int64_t lineCharacters = 100;

// Flattens before cutting, so the 100 characters are counted on the one-line text.
std::string clean(std::string_view text) {
    return tarnwick::truncateChars(tarnwick::flatten(text), lineCharacters);
}

// The input member that a tool's name selects; nothing for a tool the table does not name.
std::optional<std::vector<std::string_view>> selectedMembers(std::string_view tool) {
    using Members = std::vector<std::string_view>;
    static const std::pair<std::vector<std::string_view>, Members> table[] = {
        {{"Bash", "PowerShell"}, {"command"}},
        {{"Edit", "Write", "MultiEdit", "NotebookEdit", "Read", "unified_read",
          "str_replace_editor", "str_replace_based_edit_tool"},
         {"file_path", "notebook_path"}},
        {{"WebFetch"}, {"url"}},
        {{"WebSearch"}, {"query"}},
        {{"Glob", "Grep"}, {"pattern"}},
    };
    // Names are compared exactly, case included, and the first match wins; `bash` therefore finds
    // nothing and is treated as an unknown tool.
    for (const auto &[tools, members] : table)
        for (const std::string_view name : tools)
            if (name == tool)
                return members;
    return std::nullopt;
}

} // namespace

// Without a tool name, or with one outside the table, the text lists the input's members; a known
// tool gives one member. `Bash` with {"command": "ls", "timeout": 5} gives `ls`, while an unknown
// tool with the same input gives `command: ls, timeout: 5`. A known tool whose members hold no
// string gives an empty text, not the list, and the summaries built on it are then empty too.
std::string HookFeed::primaryText(const std::optional<std::string> &tool,
                                  const std::optional<tarnwick::JSONValue> &input) {
    if (!input)
        return {};
    if (!tool)
        return sortedKeyValueText(*input);
    const auto members = selectedMembers(*tool);
    if (!members)
        return sortedKeyValueText(*input);
    // The first member stands; a second one is the fall-back when the first is no string.
    for (const std::string_view key : *members) {
        const tarnwick::JSONValue *value = (*input)[key];
        if (value && value->stringValue())
            return *value->stringValue();
    }
    return {};
}

std::string HookFeed::sortedKeyValueText(const tarnwick::JSONValue &value) {
    const tarnwick::JSONObject *object = value.objectValue();
    if (!object)
        return value.canonical();
    // The object keeps its members in key byte order already.
    std::string text;
    bool first = true;
    for (const auto &[key, member] : *object) {
        if (!first)
            text += ", ";
        first = false;
        text += key;
        text += ": ";
        // A string goes in bare, without quotes or escapes; other values go in as JSON text.
        if (const std::string *string = member.stringValue())
            text += *string;
        else
            text += member.canonical();
    }
    return text;
}

// Redacts twice: first on the JSON, where a value still stands beside its key, then on the
// resulting line. The cut comes last, so a secret that crosses the 100-character mark is still
// whole when the redactor looks for it.
std::string HookFeed::summary(const tarnwick::HookEvent &event) {
    std::optional<tarnwick::JSONValue> input;
    if (event.toolInput)
        input = tarnwick::SecretRedactor::redactJSON(*event.toolInput);
    const std::string primary = primaryText(event.toolName, input);
    if (primary.empty())
        return {};
    return tarnwick::truncateChars(tarnwick::redactSecrets(primary), lineCharacters);
}

std::string HookFeed::reviewSummary(const tarnwick::HookEvent &event) {
    const std::string primary = primaryText(event.toolName, event.toolInput);
    if (primary.empty())
        return {};
    return tarnwick::truncateChars(tarnwick::maskSecretsForReview(primary), lineCharacters);
}

// The first half comes from the unredacted input, so this text must not be shown or stored the way
// a row's summary is.
std::string HookFeed::classifierSummary(const tarnwick::HookEvent &event) {
    const std::string primary = primaryText(event.toolName, event.toolInput);
    if (primary.empty())
        return {};
    return clean(primary) + " " + summary(event);
}

std::optional<std::string> HookFeed::envelopeCWD(const std::optional<std::string> &cwd) {
    if (!cwd)
        return std::nullopt;
    std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(*cwd);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

// Takes the first of `message`, `detail` and `error` that is a string with more than white space;
// {"message": " ", "error": "quota"} gives `quota`. Other event kinds return before the payload is
// parsed.
std::optional<std::string> HookFeed::limitMessageText(const HookFeedEntry &entry) {
    if (entry.kind != tarnwick::HookEventKind::notification &&
        entry.kind != tarnwick::HookEventKind::stopFailure)
        return std::nullopt;
    const auto payload = tarnwick::JSONValue::parse(entry.payloadJSON);
    if (!payload)
        return std::nullopt;
    for (const std::string_view key : {"message", "detail", "error"}) {
        const tarnwick::JSONValue *value = (*payload)[key];
        if (!value || !value->stringValue())
            continue;
        std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(*value->stringValue());
        if (!trimmed.empty())
            return trimmed;
    }
    return std::nullopt;
}

std::optional<HookLimitHit> HookFeed::limitPhraseHit(std::string_view text) {
    const std::string lowered = tarnwick::text::lowercased(text);
    const std::pair<HookLimitKind, std::span<const std::string_view>> tables[] = {
        {HookLimitKind::usageLimit, usageLimitPhrases},
        {HookLimitKind::rateLimit, rateLimitPhrases},
        {HookLimitKind::quota, quotaPhrases},
        {HookLimitKind::contextLow, contextLowPhrases},
    };
    // Table order decides when several phrases occur. In the usage table the longer phrase has to
    // stand first: `Usage limit reached` hits `usage limit reached`, but with the order swapped
    // the shorter `usage limit` would match first.
    for (const auto &[kind, phrases] : tables)
        for (const std::string_view phrase : phrases)
            if (lowered.find(phrase) != std::string::npos)
                return HookLimitHit{kind, std::string(phrase)};
    return std::nullopt;
}

} // namespace overbrow
