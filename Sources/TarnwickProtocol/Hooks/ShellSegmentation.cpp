#include "TarnwickProtocol/Hooks/ShellSegmentation.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/TextScan.h"

#include <algorithm>

namespace tarnwick::ActionClassifier {

namespace {

// A character whose first scalar has the White_Space property (a CR LF pair included).
bool isWhiteSpaceCharacter(std::string_view character) {
    std::size_t pos = 0;
    return !character.empty() && text::isWhitespaceOrNewline(text::nextScalar(character, pos));
}

bool isRiskyEnvironmentName(std::string_view name) {
    if (name == "PATH" || name == "IFS" || name == "SHELL" || name == "ENV") {
        return true;
    }
    for (std::string_view prefix : {"LD_", "DYLD_", "BASH_", "GIT_"}) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// The name of an environment assignment ("NAME=value"), or nothing when the token is none.
std::optional<std::string_view> assignmentName(std::string_view token) {
    const std::size_t firstEquals = token.find('=');
    if (firstEquals == std::string_view::npos) {
        return std::nullopt;
    }
    // "=" must stand somewhere after the first character.
    const std::size_t afterFirst = scan::characterEnd(token, 0);
    if (token.find('=', afterFirst) == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = token.substr(0, firstEquals);
    std::size_t pos = 0;
    while (pos < name.size()) {
        const char32_t c = text::nextScalar(name, pos);
        if (!(c == '_' || scan::isLetterOrNumber(c) || scan::isCombiningMark(c))) {
            return std::nullopt;
        }
    }
    return name;
}

bool isNullDevice(std::string_view target) {
    return target == "/dev/null" || target == "/dev/stdout" || target == "/dev/stderr" ||
           target == "/dev/tty" || target.starts_with("/dev/fd/");
}

} // namespace

std::vector<std::string> tokenize(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = scan::characterEnd(text, pos);
        if (isWhiteSpaceCharacter(text.substr(pos, end - pos))) {
            if (pos > start) {
                tokens.emplace_back(text.substr(start, pos - start));
            }
            start = end;
        }
        pos = end;
    }
    if (text.size() > start) {
        tokens.emplace_back(text.substr(start));
    }
    return tokens;
}

std::vector<ShellSegment> segment(std::string_view line) {
    std::vector<ShellSegment> appended;
    std::string current;
    std::string openQuote; // the quote character, when one is open
    bool escaped = false;
    char pendingOperator = 0;
    std::string pendingJoin; // the separator recorded on the next segment
    // An unquoted ">" just appended: a "|" or "&" right after it belongs to the redirection
    // (">|", ">&"), and its target stays in this segment, where it is classed as an edit.
    bool afterRedirect = false;
    // An unquoted "$" just appended: an apostrophe right after it opens $'...', inside which a
    // backslash escapes as it does in double quotes. In plain single quotes it is an ordinary
    // character, so 'a\' ends the quote as the shell ends it.
    bool afterDollar = false;
    bool escapingQuote = false; // the open quote is " or $'

    const auto finish = [&](std::string_view separator) {
        const auto trimmed = scan::trimSpacesAndTabs(current);
        if (!trimmed.empty() || !appended.empty()) {
            appended.push_back({std::string(trimmed), pendingJoin});
        }
        current.clear();
        pendingJoin = std::string(separator);
    };

    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t end = scan::characterEnd(line, pos);
        const std::string_view c = line.substr(pos, end - pos);
        pos = end;
        const char previousOperator = pendingOperator;
        pendingOperator = 0;
        const bool redirecting = afterRedirect;
        const bool dollar = afterDollar;
        afterRedirect = false;
        afterDollar = false;

        if (escaped) {
            current.append(c);
            escaped = false;
        } else if (c == "\\" && (openQuote.empty() || escapingQuote)) {
            current.append(c);
            escaped = true;
        } else if (!openQuote.empty()) {
            current.append(c);
            if (c == openQuote) {
                openQuote.clear();
            }
        } else if (c == "'" || c == "\"") {
            current.append(c);
            openQuote = std::string(c);
            escapingQuote = c == "\"" || dollar;
        } else if (redirecting && (c == "|" || c == "&")) {
            current.append(c);
        } else if (c == "\n") {
            finish("");
        } else if (c == ";") {
            finish(";");
        } else if (c == "|") {
            if (previousOperator == '|') {
                if (!appended.empty()) {
                    appended.back().joinedBy = "||";
                }
            } else {
                finish("|");
                pendingOperator = '|';
            }
        } else if (c == "&") {
            if (previousOperator == '&') {
                if (!appended.empty()) {
                    appended.back().joinedBy = "&&";
                }
            } else {
                finish("");
                pendingOperator = '&';
            }
        } else {
            current.append(c);
            afterRedirect = c == ">";
            afterDollar = c == "$";
        }
    }
    finish("");

    std::vector<ShellSegment> result;
    for (auto &s : appended) {
        if (!s.text.empty()) {
            result.push_back(std::move(s));
        }
    }
    return result;
}

std::vector<std::string> redirectionTargets(std::string_view text) {
    std::vector<std::string> targets;
    char quote = 0;
    bool escapingQuote = false; // the open quote is " or $'
    bool escaped = false;
    bool afterDollar = false; // an unquoted "$" just passed
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        const bool dollar = afterDollar;
        afterDollar = false;
        if (escaped) {
            escaped = false;
            ++pos;
            continue;
        }
        if (c == '\\' && (!quote || escapingQuote)) {
            escaped = true;
            ++pos;
            continue;
        }
        if (quote) {
            if (c == quote) {
                quote = 0;
            }
            ++pos;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            escapingQuote = c == '"' || dollar;
            ++pos;
            continue;
        }
        if (c != '>') {
            afterDollar = c == '$';
            ++pos;
            continue;
        }
        // An output redirection: ">", ">>", ">|" or ">&".
        ++pos;
        bool duplicates = false;
        if (pos < text.size() && (text[pos] == '>' || text[pos] == '|')) {
            ++pos;
        } else if (pos < text.size() && text[pos] == '&') {
            duplicates = true;
            ++pos;
        }
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
        // The target word runs to the next unquoted blank or operator; quotes are dropped.
        std::string target;
        char targetQuote = 0;
        bool targetEscapingQuote = false;
        bool targetEscaped = false;
        while (pos < text.size()) {
            const char t = text[pos];
            if (targetEscaped) {
                target += t;
                targetEscaped = false;
            } else if (t == '\\' && (!targetQuote || targetEscapingQuote)) {
                targetEscaped = true;
            } else if (targetQuote) {
                if (t == targetQuote) {
                    targetQuote = 0;
                } else {
                    target += t;
                }
            } else if (t == '\'' || t == '"') {
                targetQuote = t;
                targetEscapingQuote = t == '"' || (!target.empty() && target.back() == '$');
                if (t == '\'' && targetEscapingQuote) {
                    target.pop_back(); // the "$" of $'...' is quoting, not text
                }
            } else if (t == ' ' || t == '\t' || t == '\n' || t == '\r' || t == '<' || t == '>' ||
                       t == ';' || t == '|' || t == '&') {
                break;
            } else {
                target += t;
            }
            ++pos;
        }
        if (target.empty() || isNullDevice(target)) {
            continue;
        }
        if (duplicates && (target == "-" || std::all_of(target.begin(), target.end(), [](char d) {
                               return d >= '0' && d <= '9';
                           }))) {
            continue; // ">&2", ">&-": a file descriptor, not a file
        }
        targets.push_back(std::move(target));
    }
    return targets;
}

PolicyRisk segmentClass(const ShellSegment &seg, const std::optional<std::string> &repo) {
    std::vector<std::string> tokens = tokenize(seg.text);
    if (tokens.empty()) {
        return PolicyRisk::r;
    }
    PolicyRisk floor = PolicyRisk::r;
    for (const auto &target : redirectionTargets(seg.text)) {
        floor = std::max(floor, editPathClass(target, repo));
        // "$HOME/.bashrc" or "`pwd`/x" names a place only the shell knows, like "~/...".
        if (target.find_first_of("$`") != std::string::npos) {
            floor = std::max(floor, PolicyRisk::e);
        }
    }
    std::size_t first = 0;
    while (first < tokens.size()) {
        const auto name = assignmentName(tokens[first]);
        if (!name) {
            break;
        }
        if (isRiskyEnvironmentName(*name)) {
            return std::max(floor, PolicyRisk::e);
        }
        ++first;
    }
    if (first == tokens.size()) {
        return floor;
    }
    tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(first));
    const PolicyRisk base =
        basename(tokens[0]) == "git" ? gitClass(tokens) : commandClass(tokens[0], tokens);
    return std::max(floor, base);
}

PolicyRisk bashClass(std::string_view line, const std::optional<std::string> &repo) {
    const auto segments = segment(line);
    if (segments.empty()) {
        return PolicyRisk::d;
    }
    PolicyRisk highest = PolicyRisk::r;
    for (const auto &s : segments) {
        highest = std::max(highest, segmentClass(s, repo));
        if (highest == PolicyRisk::d) {
            break;
        }
    }
    return highest;
}

} // namespace tarnwick::ActionClassifier
