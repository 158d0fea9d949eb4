#pragma once

// What the policy does with one agent action: protected paths first, then the rules in order,
// then the default. Pure and total.

#include "TarnwickProtocol/Policy/Policy.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct PolicyRequest {
    std::string agent;
    std::string tool; // carried; no rule condition reads it
    LedgerActionKind action = LedgerActionKind::other;
    std::optional<std::string> command;
    std::vector<std::string> files;
    PolicyRisk risk = PolicyRisk::d;
    std::optional<std::string> mcpServer;
    std::vector<ToolCategory> categories;

    bool operator==(const PolicyRequest &) const = default;
};

struct PolicyVerdict {
    PolicyEffect effect = PolicyEffect::ask;
    std::optional<std::string> ruleID;
    VerdictSource source = VerdictSource::defaults;
    std::optional<std::string> reason;
    bool oversize = false;

    bool operator==(const PolicyVerdict &) const = default;
};

PolicyVerdict evaluate(const PolicyDocument &document, const PolicyRequest &request);
// Without approval an allow verdict is only an ask.
PolicyVerdict evaluate(const PolicyDocument &document, const PolicyRequest &request, bool approved);

// The whole text matches: "*" any run of scalars (across "/"), "?" one scalar, anything else
// itself. Time at most proportional to pattern length times text length.
bool globMatch(std::string_view pattern, std::string_view text);

// The policy's own regular-expression subset, matched anywhere in the text: ".", literal
// scalars, "?", "+" and "*" after one scalar, and groups of alternatives "(a|b)". Decided by a
// set-of-states simulation, so time is linear in the text for a given pattern.
bool regexMatch(std::string_view pattern, std::string_view text);

// Whether bash reads the command line as anything but one simple command (ShellLexer.h): a
// control operator or line end, a redirection or here-document, a parenthesis, a command or
// process substitution anywhere, an unclosed quote, or a carriage return outside quotes
// (a line end to some shells). Such a command is never allowed by a command pattern.
bool isCompoundCommand(std::string_view command);

} // namespace tarnwick
