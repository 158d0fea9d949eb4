/*
 * Turns policy documents into typed values and back, builds the two starter documents and reports
 * exceeded limits. Text is parsed to a JSONValue, then PolicyDocument::fromJSON checks the
 * top-level members and hands each rule to PolicyRuleSpec::fromJSON, which in turn hands a command
 * condition to CommandMatcher::fromJSON. A fault at any level ends the whole reading, so no partly
 * read policy is returned. The json() methods go the other way and leave out what is unset.
 * Reading does not apply the size limits; a caller asks for those separately through
 * validationIssues.
 */
#include "TarnwickProtocol/Policy/Policy.h"

#include <cstdlib>

namespace tarnwick {

// The adjacent literals join into one JSON text, which must stay readable because starter() aborts
// on a fault. Rule order counts, since evaluation takes the first rule that matches: "swift test
// deploy" meets "deploys" before "tests-ok" and so needs a second person.
const std::string_view starterPolicyJSON =
    R"({"version":1,"protectedPaths":{"paths":[".env*","infra/**","*.pem"],"effect":"block"},)"
    R"("rules":[ {"id":"no-force-push","actions":["command"],"command":{"glob":"git push*--force*"},)"
    R"("effect":"block","reason":"No force pushes"}, {"id":"deploys","command":{"regex":)"
    R"(".*(deploy|migrate).*"},"effect":"require_second","reason":"Deploys need a second person"},)"
    R"( {"id":"tests-ok","actions":["command"],"command":"swift test*","effect":"allow"}]})";

namespace {

using Fault = std::unexpected<PolicyError>;
// One value serves every reader here, because an unexpected<PolicyError> converts to an expected
// of any value type with that error.
constexpr Fault malformed{PolicyError::malformedDocument};

// Reads an optional string member: absent stays absent, anything but a string fails.
bool readString(const JSONObject &object, std::string_view key, std::optional<std::string> &out) {
    const auto *member = object.find(key);
    if (!member) {
        return true;
    }
    const auto *text = member->stringValue();
    if (!text) {
        return false;
    }
    // Written only on success, so an absent member stays distinct from an empty string.
    out = *text;
    return true;
}

// All or nothing: ["a", 1] gives no list rather than a shortened one. An empty array gives a
// present, empty vector, which a rule treats differently from an absent list.
std::optional<std::vector<std::string>> stringArray(const JSONValue &value) {
    const auto *array = value.arrayValue();
    if (!array) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const auto &element : *array) {
        const auto *text = element.stringValue();
        if (!text) {
            return std::nullopt;
        }
        texts.push_back(*text);
    }
    return texts;
}

// Absent and faulty both leave `out` without a value, so only the returned bool tells them apart:
// true for absent, false for a member that is not an array of strings.
bool readList(const JSONObject &object, std::string_view key,
              std::optional<std::vector<std::string>> &out) {
    const auto *member = object.find(key);
    if (!member) {
        return true;
    }
    out = stringArray(*member);
    return out.has_value();
}

// Reads the texts through readList, then converts each one. An unknown name fails the list instead
// of being skipped, since dropping it would change what the rule matches.
template <typename E>
bool readEnumList(const JSONObject &object, std::string_view key,
                  std::optional<std::vector<E>> &out) {
    std::optional<std::vector<std::string>> texts;
    if (!readList(object, key, texts)) {
        return false;
    }
    if (!texts) {
        return true;
    }
    std::vector<E> values;
    for (const auto &text : *texts) {
        const auto value = fromRawValue<E>(text);
        if (!value) {
            return false;
        }
        values.push_back(*value);
    }
    // Reached only when every text converted, so `out` never holds part of a list; an empty array
    // arrives here as an empty list.
    out = std::move(values);
    return true;
}

// The effect of the protected paths and of the defaults: never "allow".
std::expected<PolicyEffect, PolicyError> guardedEffect(const JSONValue &value) {
    const auto *text = value.stringValue();
    if (!text) {
        return malformed;
    }
    const auto effect = policyEffectFromWire(*text);
    // An unknown effect and a known but disallowed one give the same error, so callers cannot tell
    // which it was.
    if (!effect || *effect == PolicyEffect::allow) {
        return malformed;
    }
    return *effect;
}

JSONValue textArray(const std::vector<std::string> &texts) {
    JSONArray array;
    array.reserve(texts.size());
    for (const auto &t : texts) {
        array.emplace_back(t);
    }
    return array;
}

template <typename E> JSONValue wireArray(const std::vector<E> &values) {
    JSONArray array;
    for (auto value : values) {
        array.emplace_back(rawValue(value));
    }
    return array;
}

} // namespace

// Accepts both spellings of the condition: "swift test*" sets the glob alone, while an object sets
// whichever of the two members it has. An empty object is accepted and gives a matcher with no
// condition on the text. Patterns are stored as written; nothing here checks their syntax.
std::expected<CommandMatcher, PolicyError> CommandMatcher::fromJSON(const JSONValue &json) {
    if (const auto *glob = json.stringValue()) {
        return CommandMatcher::withGlob(*glob);
    }
    const auto *object = json.objectValue();
    if (!object) {
        return malformed;
    }
    CommandMatcher matcher;
    if (!readString(*object, "glob", matcher.glob) ||
        !readString(*object, "regex", matcher.regex)) {
        return malformed;
    }
    return matcher;
}

JSONValue CommandMatcher::json() const {
    // A matcher read from {"glob":"x"} is therefore written back as "x". The JSON differs, but
    // reading it again gives an equal matcher.
    if (glob && !regex) {
        return *glob;
    }
    JSONObject object;
    if (glob) {
        object.set("glob", *glob);
    }
    if (regex) {
        object.set("regex", *regex);
    }
    return object;
}

// Only "effect" is required. Each other member may be missing, which leaves its field unset, but
// one that is present with a wrong type or an unknown enum name fails the rule.
std::expected<PolicyRuleSpec, PolicyError> PolicyRuleSpec::fromJSON(const JSONValue &json) {
    const auto *object = json.objectValue();
    if (!object) {
        return malformed;
    }
    PolicyRuleSpec rule;
    if (!readString(*object, "id", rule.id) ||
        !readString(*object, "description", rule.description) ||
        !readList(*object, "agents", rule.agents) ||
        !readEnumList(*object, "actions", rule.actions)) {
        return malformed;
    }
    // Absent and empty differ here: without "command" a rule can match a request that has no
    // command, while "command":{} still requires one.
    if (const auto *command = object->find("command")) {
        auto matcher = CommandMatcher::fromJSON(*command);
        if (!matcher) {
            return malformed;
        }
        rule.command = std::move(*matcher);
    }
    if (!readList(*object, "paths", rule.paths)) {
        return malformed;
    }
    if (const auto *minRisk = object->find("minRisk")) {
        const auto *text = minRisk->stringValue();
        if (!text) {
            return malformed;
        }
        const auto risk = policyRiskFromWire(*text);
        if (!risk) {
            return malformed;
        }
        rule.minRisk = *risk;
    }
    // The field's default of ask does not stand in for a missing effect; such a rule is refused.
    const auto *effect = object->find("effect");
    if (!effect || !effect->stringValue()) {
        return malformed;
    }
    const auto effectValue = policyEffectFromWire(*effect->stringValue());
    if (!effectValue) {
        return malformed;
    }
    rule.effect = *effectValue;
    if (!readString(*object, "reason", rule.reason) ||
        !readEnumList(*object, "categories", rule.categories) ||
        !readList(*object, "mcpServers", rule.mcpServers) ||
        !readList(*object, "notMcpServers", rule.notMcpServers)) {
        return malformed;
    }
    if (const auto *scope = object->find("scope")) {
        const auto *text = scope->stringValue();
        // A member that is not a string becomes nullopt, so the one check below covers both a
        // wrong type and an unknown name.
        const auto value = text ? fromRawValue<PolicyScope>(*text) : std::nullopt;
        if (!value) {
            return malformed;
        }
        rule.scope = *value;
    }
    return rule;
}

// Unset fields are left out, while a list that is set but empty is written as []. Reading the
// result back thus keeps the difference between no condition and an empty one.
JSONValue PolicyRuleSpec::json() const {
    JSONObject object;
    if (id) {
        object.set("id", *id);
    }
    if (description) {
        object.set("description", *description);
    }
    if (agents) {
        object.set("agents", textArray(*agents));
    }
    if (actions) {
        object.set("actions", wireArray(*actions));
    }
    if (command) {
        object.set("command", command->json());
    }
    if (paths) {
        object.set("paths", textArray(*paths));
    }
    if (minRisk) {
        object.set("minRisk", rawWire(*minRisk));
    }
    // Written without a test because the reader refuses a rule that lacks it.
    object.set("effect", rawValue(effect));
    if (reason) {
        object.set("reason", *reason);
    }
    if (categories) {
        object.set("categories", wireArray(*categories));
    }
    if (mcpServers) {
        object.set("mcpServers", textArray(*mcpServers));
    }
    if (notMcpServers) {
        object.set("notMcpServers", textArray(*notMcpServers));
    }
    if (scope) {
        object.set("scope", rawValue(*scope));
    }
    return object;
}

std::expected<PolicyDocument, PolicyError> PolicyDocument::fromJSON(const JSONValue &json) {
    const auto *object = json.objectValue();
    if (!object || object->empty()) {
        return malformed;
    }
    PolicyDocument document;
    const auto *version = object->find("version");
    // The kind is tested before intValue() is dereferenced below, so a version given as the string
    // "1" ends here.
    if (!version || version->kind() != JSONValue::Kind::integer) {
        return malformed;
    }
    const auto number = *version->intValue();
    // Limiting the number to 1 or 2 also makes the cast to an unsigned 32-bit value exact, with no
    // negative or oversized number left. Both versions are read the same way from here on.
    if (number != 1 && number != 2) {
        return malformed;
    }
    document.version = static_cast<std::uint32_t>(number);

    if (const auto *protectedValue = object->find("protectedPaths")) {
        const auto *guarded = protectedValue->objectValue();
        // An empty object is refused, although leaving the member out is fine. Once present, it
        // needs both "paths" and "effect"; "paths" may be an empty array.
        if (!guarded || guarded->empty()) {
            return malformed;
        }
        const auto *paths = guarded->find("paths");
        const auto *effect = guarded->find("effect");
        if (!paths || !effect) {
            return malformed;
        }
        auto texts = stringArray(*paths);
        auto effectValue = guardedEffect(*effect);
        if (!texts || !effectValue) {
            return malformed;
        }
        document.protectedPaths = ProtectedPaths{std::move(*texts), *effectValue};
    }
    if (const auto *defaults = object->find("defaults")) {
        const auto *members = defaults->objectValue();
        if (!members) {
            return malformed;
        }
        // Unlike protectedPaths, an empty "defaults" object is accepted. It leaves the field
        // unset, just as a missing member does, and evaluation then falls back to ask.
        if (const auto *effect = members->find("effect")) {
            auto effectValue = guardedEffect(*effect);
            if (!effectValue) {
                return malformed;
            }
            document.defaults = *effectValue;
        }
    }
    if (const auto *rules = object->find("rules")) {
        const auto *array = rules->arrayValue();
        if (!array) {
            return malformed;
        }
        // Document order is kept because evaluation takes the first matching rule. One bad rule
        // fails the document, so a policy never loads with a rule silently missing.
        for (const auto &element : *array) {
            auto rule = PolicyRuleSpec::fromJSON(element);
            if (!rule) {
                return malformed;
            }
            document.rules.push_back(std::move(*rule));
        }
    }
    return document;
}

// The error variant tells the caller which stage failed: a JSONParseError means the text is not
// JSON, a PolicyError means the JSON is not a policy.
std::expected<PolicyDocument, PolicyTextError> PolicyDocument::fromJSONText(std::string_view text) {
    auto value = JSONValue::parse(text);
    if (!value) {
        return std::unexpected(PolicyTextError(value.error()));
    }
    auto document = fromJSON(*value);
    if (!document) {
        return std::unexpected(PolicyTextError(document.error()));
    }
    // The returned expected has a different error type from `document`, so the value is moved out
    // explicitly; returning *document would copy it.
    return std::move(*document);
}

JSONValue PolicyDocument::json() const {
    JSONObject object;
    object.set("version", static_cast<long long>(version));
    if (defaults) {
        object.set("defaults", JSONValue::object({{"effect", rawValue(*defaults)}}));
    }
    if (protectedPaths) {
        object.set("protectedPaths",
                   JSONValue::object({{"paths", textArray(protectedPaths->paths)},
                                      {"effect", rawValue(protectedPaths->effect)}}));
    }
    JSONArray rulesArray;
    for (const auto &rule : rules) {
        rulesArray.push_back(rule.json());
    }
    // Written even when there are no rules, so a document read without "rules" comes back with
    // "rules":[].
    object.set("rules", std::move(rulesArray));
    return object;
}

const PolicyDocument &PolicyDocument::starter() {
    // Read once, on the first call; the language makes that initialisation thread-safe, and later
    // calls return the same object. An edit to the literal that breaks reading shows up as an
    // abort on that first call.
    static const PolicyDocument document = [] {
        auto read = fromJSONText(starterPolicyJSON);
        if (!read) {
            std::abort(); // the built-in text always reads
        }
        return std::move(*read);
    }();
    return document;
}

std::string starterOrgRulesJSON(const std::vector<std::string> &mcpAllowlist) {
    std::string allowlist;
    for (std::size_t i = 0; i < mcpAllowlist.size(); ++i) {
        if (i) {
            allowlist += ',';
        }
        // canonical() gives the entry as a JSON string with its quotes and escapes, so a quote or
        // backslash in a server name cannot break the surrounding text.
        allowlist += JSONValue(mcpAllowlist[i]).canonical();
    }
    // Encoded like the allowlist entries, which supplies the quotes that the literal ending in
    // "regex": leaves out. "rm -rf build" meets the first alternative and "git push origin
    // --force" the second.
    const std::string destructive =
        JSONValue(".*(rm +-(rf|fr) .*|git +push.*(--force|-f).*|git +reset.*--hard.*).*")
            .canonical();
    std::string text = R"({"version":2,"rules":[)"
                       R"({"id":"starter-deny-secret-writes","actions":["fileEdit"],)"
                       R"("paths":[".env",".env.*","**/.env","**/.env.*","**/*.pem","**/id_rsa*"],)"
                       R"("effect":"block","reason":"Secret files are never edited by an agent"},)"
                       R"({"id":"starter-second-approver-migrations","actions":["fileEdit"],)"
                       R"("paths":["**/migrations/**"],"effect":"require_second",)"
                       R"("reason":"Migrations need a second person"},)"
                       R"({"id":"starter-second-approver-destructive-shell","actions":["command"],)"
                       R"("command":{"regex":)";
    text += destructive;
    text += R"(},"effect":"require_second",)"
            R"("reason":"Destructive shell commands need a second person"},)"
            R"({"id":"starter-deny-unlisted-mcp","categories":["mcp"],)";
    // With ["files"] the rule skips requests to that server. With no entries the member is left
    // out, and the rule meets every request in the mcp category.
    if (!allowlist.empty()) {
        text += R"("notMcpServers":[)" + allowlist + "],";
    }
    text += R"("effect":"block","reason":"MCP servers outside the allowlist are denied"}]})";
    return text;
}

// Goes through the JSON text instead of filling the fields directly, so the document always equals
// what reading that text gives. It is returned by value, since it depends on the allowlist.
PolicyDocument PolicyDocument::starterOrgRules(const std::vector<std::string> &mcpAllowlist) {
    auto read = fromJSONText(starterOrgRulesJSON(mcpAllowlist));
    if (!read) {
        std::abort(); // escaped entries always give a readable document
    }
    return std::move(*read);
}

// The caller supplies the byte count because a document does not keep the text it was read from.
// Every check runs, so one call can report several issues, and each limit is inclusive: with a
// maxRules of 100, 100 rules pass and 101 give "too many rules (101; at most 100)".
std::vector<std::string> PolicyDocument::validationIssues(std::int64_t byteCount,
                                                          const PolicyLimits &limits) const {
    std::vector<std::string> issues;
    const auto number = [](std::int64_t n) { return std::to_string(n); };
    if (byteCount > limits.maxBytes) {
        issues.push_back("policy file is larger than " + number(limits.maxBytes) + " bytes");
    }
    if (static_cast<std::int64_t>(rules.size()) > limits.maxRules) {
        issues.push_back("too many rules (" + number(static_cast<std::int64_t>(rules.size())) +
                         "; at most " + number(limits.maxRules) + ")");
    }
    if (protectedPaths) {
        if (static_cast<std::int64_t>(protectedPaths->paths.size()) > limits.maxPathsPerList) {
            issues.push_back("protectedPaths.paths has too many entries (at most " +
                             number(limits.maxPathsPerList) + ")");
        }
        // Reading already refuses this effect, so the check matters for documents built or changed
        // in code; the same holds for `defaults` below.
        if (protectedPaths->effect == PolicyEffect::allow) {
            issues.push_back("protectedPaths.effect cannot be \"allow\"");
        }
    }
    // An unset default compares unequal to allow and so gives no issue.
    if (defaults == PolicyEffect::allow) {
        issues.push_back("defaults.effect cannot be \"allow\": write explicit allow rules instead");
    }
    // Each rule over the limit adds its own entry, and rules without an id all appear as
    // "(unnamed)".
    for (const auto &rule : rules) {
        if (rule.paths && static_cast<std::int64_t>(rule.paths->size()) > limits.maxPathsPerList) {
            issues.push_back("rule " + rule.id.value_or("(unnamed)") +
                             ".paths has too many entries (at most " +
                             number(limits.maxPathsPerList) + ")");
        }
    }
    return issues;
}

} // namespace tarnwick
