#pragma once

// The policy document: protected files, an ordered list of rules and a default effect, with
// its JSON form (`policy.json`), the built-in starter policy and the size limits.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick {

// A rule's command condition. With both parts a command must satisfy both; with neither,
// every command does.
struct CommandMatcher {
    std::optional<std::string> glob;
    std::optional<std::string> regex;

    static CommandMatcher withGlob(std::string glob) { return {std::move(glob), std::nullopt}; }
    static CommandMatcher withRegex(std::string regex) { return {std::nullopt, std::move(regex)}; }

    // A string is a glob; an object holds an optional "glob" and an optional "regex".
    static std::expected<CommandMatcher, PolicyError> fromJSON(const JSONValue &json);
    // A glob alone is written as a plain string, anything else as an object.
    JSONValue json() const;

    // The glob must match the whole command, the regular expression somewhere in it. The
    // glob sees runs of spaces and tabs as one space and none at either end, as the shell
    // reads them.
    bool matches(std::string_view command) const;

    bool operator==(const CommandMatcher &) const = default;
};

struct ProtectedPaths {
    std::vector<std::string> paths; // glob patterns, in order
    PolicyEffect effect = PolicyEffect::block;
    bool operator==(const ProtectedPaths &) const = default;
};

// One rule. An absent list sets no condition; a present but empty list is one nothing meets.
struct PolicyRuleSpec {
    std::optional<std::string> id;
    std::optional<std::string> description;
    std::optional<std::vector<std::string>> agents;
    std::optional<std::vector<LedgerActionKind>> actions;
    std::optional<CommandMatcher> command;
    std::optional<std::vector<std::string>> paths;
    std::optional<PolicyRisk> minRisk;
    PolicyEffect effect = PolicyEffect::ask;
    std::optional<std::string> reason;
    std::optional<std::vector<ToolCategory>> categories;
    std::optional<std::vector<std::string>> mcpServers;
    std::optional<std::vector<std::string>> notMcpServers;
    std::optional<PolicyScope> scope;

    static std::expected<PolicyRuleSpec, PolicyError> fromJSON(const JSONValue &json);
    JSONValue json() const;

    bool operator==(const PolicyRuleSpec &) const = default;
};

struct PolicyLimits {
    std::int64_t maxBytes = 65536;
    std::int64_t maxRules = 100;
    std::int64_t maxPathsPerList = 50;

    static const PolicyLimits recovered;
    bool operator==(const PolicyLimits &) const = default;
};
inline const PolicyLimits PolicyLimits::recovered{65536, 100, 50};

// A policy read from text fails either as JSON or as a policy.
using PolicyTextError = std::variant<JSONParseError, PolicyError>;

struct PolicyDocument {
    std::uint32_t version = 1;
    std::optional<ProtectedPaths> protectedPaths;
    std::vector<PolicyRuleSpec> rules;
    std::optional<PolicyEffect> defaults; // absent means ask

    // Any fault in shape or text fails the whole reading with PolicyError::malformedDocument;
    // unknown keys are ignored.
    static std::expected<PolicyDocument, PolicyError> fromJSON(const JSONValue &json);
    static std::expected<PolicyDocument, PolicyTextError> fromJSONText(std::string_view text);
    JSONValue json() const;

    // The built-in starter policy; reading it never fails.
    static const PolicyDocument &starter();
    static PolicyDocument starterOrgRules(const std::vector<std::string> &mcpAllowlist);

    // One text per limit the document exceeds; empty when it is within them.
    std::vector<std::string> validationIssues(std::int64_t byteCount,
                                              const PolicyLimits &limits) const;

    bool operator==(const PolicyDocument &) const = default;
};

extern const std::string_view starterPolicyJSON;
std::string starterOrgRulesJSON(const std::vector<std::string> &mcpAllowlist);

} // namespace tarnwick
