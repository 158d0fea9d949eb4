#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Policy/RegexProgram.h"

#include <algorithm>

namespace tarnwick {

namespace {

bool listsText(const std::vector<std::string> &list, std::string_view text) {
    return std::any_of(list.begin(), list.end(), [&](const std::string &entry) {
        return text::canonicallyEqual(entry, text);
    });
}

bool ruleMatches(const PolicyRuleSpec &rule, const PolicyRequest &request) {
    if (rule.agents && !listsText(*rule.agents, request.agent)) {
        return false;
    }
    if (rule.actions && std::find(rule.actions->begin(), rule.actions->end(), request.action) ==
                            rule.actions->end()) {
        return false;
    }
    if (rule.command) {
        if (!request.command || !rule.command->matches(*request.command)) {
            return false;
        }
        // A pattern such as "swift test*" must not allow "swift test; rm -rf ~": a command
        // with shell structure never meets an allow rule's command condition.
        if (rule.effect == PolicyEffect::allow && isCompoundCommand(*request.command)) {
            return false;
        }
    }
    if (rule.paths) {
        const bool hit =
            std::any_of(request.files.begin(), request.files.end(), [&](const std::string &file) {
                return std::any_of(rule.paths->begin(), rule.paths->end(),
                                   [&](const std::string &p) { return globMatch(p, file); });
            });
        if (!hit) {
            return false;
        }
    }
    if (rule.minRisk && request.risk < *rule.minRisk) {
        return false;
    }
    if (rule.categories) {
        const bool shared =
            std::any_of(rule.categories->begin(), rule.categories->end(), [&](ToolCategory c) {
                return std::find(request.categories.begin(), request.categories.end(), c) !=
                       request.categories.end();
            });
        if (!shared) {
            return false;
        }
    }
    if (rule.mcpServers &&
        !(request.mcpServer && listsText(*rule.mcpServers, *request.mcpServer))) {
        return false;
    }
    if (rule.notMcpServers && request.mcpServer &&
        listsText(*rule.notMcpServers, *request.mcpServer)) {
        return false;
    }
    return true;
}

} // namespace

bool CommandMatcher::matches(std::string_view command) const {
    return (!glob || globMatch(*glob, command)) && (!regex || regexMatch(*regex, command));
}

namespace {

// Single-point backtracking: at most pattern length times text length steps.
template <typename Sequence> bool globWalk(const Sequence &pattern, const Sequence &text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::optional<std::size_t> star;
    std::size_t m = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p;
            m = t;
            ++p;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star) {
            p = *star + 1;
            ++m;
            t = m;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

bool globMatch(std::string_view pattern, std::string_view text) {
    // In ASCII one byte is one scalar, so the walk can read the bytes themselves.
    if (text::isASCII(pattern) && text::isASCII(text)) {
        return globWalk(pattern, text);
    }
    return globWalk(text::scalars(pattern), text::scalars(text));
}

bool regexMatch(std::string_view pattern, std::string_view text) {
    return RegexProgram(pattern).search(text);
}

bool isCompoundCommand(std::string_view command) {
    char quote = 0;
    bool escaped = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (escaped) {
            escaped = false;
            continue;
        }
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            }
            continue;
        }
        // Inside $'...' a backslash escapes the next character, a quote included.
        if (quote == '$') {
            if (c == '\\') {
                escaped = true;
            } else if (c == '\'') {
                quote = 0;
            }
            continue;
        }
        if (c == '\\') {
            escaped = true;
            continue;
        }
        // Command substitution also runs inside double quotes.
        if (c == '`' || (c == '$' && i + 1 < command.size() && command[i + 1] == '(')) {
            return true;
        }
        if (quote == '"') {
            if (c == '"') {
                quote = 0;
            }
            continue;
        }
        if (c == '$' && i + 1 < command.size() && command[i + 1] == '\'') {
            quote = '$';
            ++i;
            continue;
        }
        switch (c) {
        case '\'':
        case '"':
            quote = c;
            break;
        case ';':
        case '|':
        case '&':
        case '\n':
        case '\r':
        case '>':
        case '<':
            return true;
        default:
            break;
        }
    }
    return false;
}

PolicyVerdict evaluate(const PolicyDocument &document, const PolicyRequest &request) {
    if (document.protectedPaths) {
        for (const auto &pattern : document.protectedPaths->paths) {
            for (const auto &file : request.files) {
                if (globMatch(pattern, file)) {
                    return {document.protectedPaths->effect, std::nullopt,
                            VerdictSource::protectedPaths, std::nullopt, false};
                }
            }
        }
    }
    for (const auto &rule : document.rules) {
        if (ruleMatches(rule, request)) {
            return {rule.effect, rule.id, VerdictSource::rule, rule.reason, false};
        }
    }
    return {document.defaults.value_or(PolicyEffect::ask), std::nullopt, VerdictSource::defaults,
            std::nullopt, false};
}

PolicyVerdict evaluate(const PolicyDocument &document, const PolicyRequest &request,
                       bool approved) {
    PolicyVerdict verdict = evaluate(document, request);
    if (!approved && verdict.effect == PolicyEffect::allow) {
        verdict.effect = PolicyEffect::ask;
    }
    return verdict;
}

} // namespace tarnwick
