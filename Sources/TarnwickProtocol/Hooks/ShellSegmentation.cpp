#include "TarnwickProtocol/Hooks/ShellSegmentation.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/TextScan.h"

#include <algorithm>

namespace tarnwick::ActionClassifier {

namespace {

using shell::Token;
using shell::TokenKind;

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

bool writesFile(std::string_view op) {
    return op == ">" || op == ">>" || op == ">|" || op == ">&" || op == "&>" || op == "&>>" ||
           op == "<>";
}

// ">&2", ">&-": a descriptor, not a file.
bool duplicatesDescriptor(const Token &redirect) {
    if ((redirect.op != ">&" && redirect.op != "<&") || redirect.word.expands) {
        return false;
    }
    const std::string &target = redirect.word.value;
    return target == "-" ||
           (!target.empty() &&
            std::all_of(target.begin(), target.end(), [](char d) { return d >= '0' && d <= '9'; }));
}

PolicyRisk scriptClass(const shell::Script &script, const std::optional<std::string> &repo,
                       PolicyRisk whenEmpty);

// The commands that substitutions run; one that runs nothing is harmless.
PolicyRisk runsClass(const std::vector<shell::Script> &runs,
                     const std::optional<std::string> &repo) {
    PolicyRisk highest = PolicyRisk::r;
    for (const auto &run : runs) {
        highest = std::max(highest, scriptClass(run, repo, PolicyRisk::r));
    }
    return highest;
}

PolicyRisk simpleCommandClass(const shell::Script &script, shell::CommandSpan span,
                              const std::optional<std::string> &repo) {
    PolicyRisk floor = PolicyRisk::r;
    std::vector<const shell::Word *> words;
    for (std::size_t i = span.first; i < span.last; ++i) {
        const Token &token = script.tokens[i];
        if (token.kind == TokenKind::paren) {
            // A subshell, a group or a pattern: its first word is no listed command.
            return PolicyRisk::d;
        }
        floor = std::max(floor, runsClass(token.word.runs, repo));
        if (token.kind == TokenKind::word) {
            words.push_back(&token.word);
        } else if (writesFile(token.op) && !duplicatesDescriptor(token)) {
            floor = std::max(floor, writeTargetClass(token.word, repo));
        } else if (token.op == "<" &&
                   (isSecretPath(token.word.value) || isSecretPath(token.word.raw))) {
            floor = std::max(floor, PolicyRisk::e); // a read of a secret file
        }
    }

    std::size_t first = 0;
    while (first < words.size()) {
        const auto name = assignmentName(words[first]->raw);
        if (!name) {
            break;
        }
        if (isRiskyEnvironmentName(*name)) {
            floor = std::max(floor, PolicyRisk::e);
        }
        ++first;
    }
    if (first == words.size()) {
        return floor;
    }
    std::vector<std::string> tokens;
    tokens.reserve(words.size() - first);
    for (std::size_t i = first; i < words.size(); ++i) {
        tokens.push_back(words[i]->value);
        // Reading a secret file through the shell is the read of that file.
        if (i > first && (isSecretPath(words[i]->value) || isSecretPath(words[i]->raw))) {
            floor = std::max(floor, PolicyRisk::e);
        }
    }
    // A command word built from an expansion ("$x/ls", "$()rm") names a program only the
    // shell will know.
    if (words[first]->expands) {
        return PolicyRisk::d;
    }
    const PolicyRisk base = basename(tokens[0]) == "git" ? gitClass(tokens, repo)
                                                         : commandClass(tokens[0], tokens, repo);
    return std::max(floor, base);
}

PolicyRisk scriptClass(const shell::Script &script, const std::optional<std::string> &repo,
                       PolicyRisk whenEmpty) {
    const auto spans = shell::commands(script);
    PolicyRisk highest = PolicyRisk::r;
    bool bodies = false;
    for (const auto &token : script.tokens) {
        if (!token.bodyRuns.empty()) {
            bodies = true;
            highest = std::max(highest, runsClass(token.bodyRuns, repo));
        }
    }
    if (spans.empty() && !bodies) {
        return whenEmpty;
    }
    for (const auto &span : spans) {
        highest = std::max(highest, simpleCommandClass(script, span, repo));
        if (highest == PolicyRisk::d) {
            break;
        }
    }
    return highest;
}

PolicyRisk readingClass(std::string_view text, const std::optional<std::string> &repo,
                        PolicyRisk whenEmpty) {
    const auto reading = shell::read(text);
    if (reading.tooDeep) {
        return PolicyRisk::d;
    }
    return scriptClass(reading.script, repo, whenEmpty);
}

} // namespace

PolicyRisk writeTargetClass(const shell::Word &target, const std::optional<std::string> &repo) {
    const std::string &path = target.value;
    if (path.empty() && !target.expands) {
        return PolicyRisk::r; // the shell refuses an empty name
    }
    if (!target.expands && isNullDevice(path)) {
        return PolicyRisk::r;
    }
    PolicyRisk risk = editPathClass(path, repo);
    // "$HOME/.bashrc" or "`pwd`/x" names a place only the shell knows, like "~/...".
    if (target.expands || path.find_first_of("$`") != std::string::npos) {
        risk = std::max(risk, PolicyRisk::e);
    }
    return risk;
}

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
    const auto reading = shell::read(line);
    std::vector<ShellSegment> appended;
    std::string pendingJoin; // the separator recorded on the next segment
    std::optional<std::size_t> textBegin;
    std::size_t textEnd = 0;

    const auto finish = [&](std::string_view separator) {
        const std::string_view text =
            textBegin ? line.substr(*textBegin, textEnd - *textBegin) : std::string_view();
        if (!text.empty() || !appended.empty()) {
            appended.push_back({std::string(text), pendingJoin});
        }
        textBegin.reset();
        pendingJoin = std::string(separator);
    };

    // "||" and "&&" are recognised only when their two characters stand side by side, also
    // across two operators that touch ("|&&" is "|", then "&&").
    char pendingOperator = 0;
    std::size_t operatorEnd = std::string::npos;
    for (const auto &token : reading.script.tokens) {
        if (token.kind != TokenKind::control) {
            if (!textBegin) {
                textBegin = token.begin;
            }
            textEnd = token.end;
            pendingOperator = 0;
            continue;
        }
        char carried = token.begin == operatorEnd ? pendingOperator : 0;
        for (const char c : token.op) {
            const char previous = carried;
            carried = 0;
            if (c == '\n') {
                finish("");
            } else if (c == ';') {
                finish(";");
            } else if (c == '|') {
                if (previous == '|') {
                    if (!appended.empty()) {
                        appended.back().joinedBy = "||";
                    }
                } else {
                    finish("|");
                    carried = '|';
                }
            } else if (c == '&') {
                if (previous == '&') {
                    if (!appended.empty()) {
                        appended.back().joinedBy = "&&";
                    }
                } else {
                    finish("");
                    carried = '&';
                }
            }
        }
        pendingOperator = carried;
        operatorEnd = token.end;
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
    for (const auto &token : shell::read(text).script.tokens) {
        if (token.kind != TokenKind::redirect || !writesFile(token.op) ||
            duplicatesDescriptor(token)) {
            continue;
        }
        if (token.word.value.empty() || isNullDevice(token.word.value)) {
            continue;
        }
        targets.push_back(token.word.value);
    }
    return targets;
}

PolicyRisk segmentClass(const ShellSegment &seg, const std::optional<std::string> &repo) {
    return readingClass(seg.text, repo, PolicyRisk::r);
}

PolicyRisk bashClass(std::string_view line, const std::optional<std::string> &repo) {
    return readingClass(line, repo, PolicyRisk::d);
}

} // namespace tarnwick::ActionClassifier
