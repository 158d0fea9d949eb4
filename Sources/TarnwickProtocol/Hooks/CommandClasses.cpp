// Risk classes of one simple command, per tool family.

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/ClassifierWords.h"
#include "TarnwickProtocol/Hooks/TextScan.h"

#include <algorithm>
#include <initializer_list>

namespace tarnwick::ActionClassifier {

namespace {

using Tokens = std::vector<std::string>;

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool includes(const Tokens &tokens, std::initializer_list<std::string_view> list) {
    return std::any_of(tokens.begin(), tokens.end(),
                       [&](const std::string &t) { return isOneOf(t, list); });
}

std::string joined(const Tokens &tokens) {
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (i) {
            out += ' ';
        }
        out += tokens[i];
    }
    return out;
}

const std::string *arg(const Tokens &tokens, std::size_t index) {
    return index + 1 < tokens.size() ? &tokens[index + 1] : nullptr;
}

bool argIs(const Tokens &tokens, std::size_t index, std::initializer_list<std::string_view> list) {
    const auto *a = arg(tokens, index);
    return a && isOneOf(*a, list);
}

Tokens argsOf(const Tokens &tokens) {
    return tokens.size() > 1 ? Tokens(tokens.begin() + 1, tokens.end()) : Tokens{};
}

// Does some word (maximal run of letters and numbers, with their combining marks) of some
// token belong to the set?
bool wordsContainAnyOf(const Tokens &tokens, const words::WordSet &set) {
    for (const auto &token : tokens) {
        std::size_t pos = 0;
        std::size_t wordStart = std::string::npos;
        while (pos <= token.size()) {
            std::size_t next = pos;
            bool inWord = false;
            if (pos < token.size()) {
                const char32_t c = text::nextScalar(token, next);
                inWord = scan::isLetterOrNumber(c) ||
                         (wordStart != std::string::npos && scan::isCombiningMark(c));
            }
            if (inWord) {
                if (wordStart == std::string::npos) {
                    wordStart = pos;
                }
            } else if (wordStart != std::string::npos) {
                if (set.contains(std::string_view(token).substr(wordStart, pos - wordStart))) {
                    return true;
                }
                wordStart = std::string::npos;
            }
            if (pos == token.size()) {
                break;
            }
            pos = next;
        }
    }
    return false;
}

PolicyRisk ghClass(const Tokens &tokens) {
    using enum PolicyRisk;
    if (tokens.size() < 2) {
        return d;
    }
    const Tokens args = argsOf(tokens);
    if (includes(args, {"--field", "--raw-field", "--input"})) {
        return e;
    }
    const std::string &a0 = args[0];
    if (isOneOf(a0, {"view", "list"})) {
        return r;
    }
    if (a0 == "repo") {
        if (argIs(tokens, 1, {"view", "list", "clone", "fork"})) {
            return r;
        }
        return argIs(tokens, 1, {"create"}) ? e : d;
    }
    if (a0 == "release") {
        if (argIs(tokens, 1, {"view", "list", "download"})) {
            return r;
        }
        return argIs(tokens, 1, {"create", "upload", "edit", "delete"}) ? e : d;
    }
    if (a0 == "pr" || a0 == "issue") {
        // The second argument, tested as the second entry of the argument list.
        return args.size() >= 2 && isOneOf(args[1], {"view", "list"}) ? r : d;
    }
    if (a0 == "run") {
        if (argIs(tokens, 1, {"view", "list", "watch", "download"})) {
            return r;
        }
        return argIs(tokens, 1, {"rerun", "cancel"}) ? e : d;
    }
    return d;
}

PolicyRisk swiftClass(const Tokens &tokens) {
    using enum PolicyRisk;
    if (tokens.size() < 2) {
        return d;
    }
    const Tokens args = argsOf(tokens);
    if (includes(args, {"--output-file", "--append-output"})) {
        return v;
    }
    const std::string &a0 = args[0];
    if (isOneOf(a0, {"test", "lint", "--version", "-version"})) {
        return r;
    }
    if (a0 == "package") {
        if (argIs(tokens, 1, {"describe", "dump-package"})) {
            return r;
        }
        return argIs(tokens, 1, {"resolve", "update"}) ? v : d;
    }
    return a0 == "build" ? v : d;
}

PolicyRisk nodeClass(const Tokens &tokens) {
    using enum PolicyRisk;
    if (argIs(tokens, 0, {"test", "lint", "typecheck", "check"})) {
        return r;
    }
    if (argIs(tokens, 0, {"install", "update", "upgrade", "list"})) {
        return v;
    }
    return argIs(tokens, 0, {"publish"}) ? f : d;
}

PolicyRisk pythonClass(const Tokens &tokens) {
    using enum PolicyRisk;
    if (argIs(tokens, 0, {"pytest", "unittest"})) {
        return r;
    }
    return argIs(tokens, 0, {"-m"}) && argIs(tokens, 1, {"pytest", "unittest"}) ? r : d;
}

PolicyRisk vercelClass(const Tokens &tokens) {
    return argIs(tokens, 0, {"--version", "version", "status", "logs", "doctor", "whoami"})
               ? PolicyRisk::r
               : PolicyRisk::d;
}

PolicyRisk supabaseClass(const Tokens &tokens) {
    return argIs(tokens, 0, {"status"}) ? PolicyRisk::r : PolicyRisk::d;
}

PolicyRisk terraformClass(const Tokens &tokens) {
    using enum PolicyRisk;
    if (argIs(tokens, 0, {"plan", "show", "version"})) {
        return r;
    }
    return argIs(tokens, 0, {"apply"}) ? f : d;
}

PolicyRisk kubectlClass(const Tokens &tokens) {
    using enum PolicyRisk;
    if (argIs(tokens, 0, {"get", "describe", "logs", "version", "config", "view"})) {
        return r;
    }
    return argIs(tokens, 0, {"apply"}) ? f : d;
}

PolicyRisk helmClass(const Tokens &tokens) {
    using enum PolicyRisk;
    if (argIs(tokens, 0, {"list", "status", "get", "version"})) {
        return r;
    }
    return argIs(tokens, 0, {"install", "upgrade"}) ? f : d;
}

bool wgetWritesOutsideRepo(const Tokens &args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        std::optional<std::string_view> target;
        if ((a == "--output-document" || a == "-O" || a == "--directory-prefix" || a == "-P") &&
            i + 1 < args.size()) {
            target = args[i + 1];
        } else if (a.starts_with("--output-document=")) {
            target = std::string_view(a).substr(18);
        } else if (a.starts_with("--directory-prefix=")) {
            target = std::string_view(a).substr(19);
        }
        if (target) {
            return target->starts_with("/") || target->starts_with("..");
        }
    }
    return false;
}

PolicyRisk wgetClass(const Tokens &tokens) {
    return wgetWritesOutsideRepo(argsOf(tokens)) ? PolicyRisk::d : PolicyRisk::e;
}

bool rsyncDeletesOrMoves(const Tokens &args) {
    return std::any_of(args.begin(), args.end(), [](const std::string &a) {
        return a == "--delete" || a.starts_with("--delete-") || a == "--remove-sent-files" ||
               a == "--remove-source-files";
    });
}

PolicyRisk openClass(const Tokens &args) {
    const std::string text = joined(args);
    for (auto scheme : words::openExternalSchemes) {
        std::string spaced(1, ' ');
        spaced += scheme;
        if (text.starts_with(scheme) || text.find(spaced) != std::string::npos) {
            return PolicyRisk::e;
        }
    }
    return PolicyRisk::v;
}

} // namespace

std::string basename(std::string_view text) {
    const auto lastPiece = [](std::string_view s, char separator) {
        std::string_view last;
        bool found = false;
        std::size_t start = 0;
        while (start <= s.size()) {
            std::size_t end = s.find(separator, start);
            if (end == std::string_view::npos) {
                end = s.size();
            }
            if (end > start) {
                last = s.substr(start, end - start);
                found = true;
            }
            start = end + 1;
        }
        return found ? std::string(last) : std::string(s);
    };
    return lastPiece(lastPiece(text, '/'), '\\');
}

PolicyRisk commandClass(std::string_view word, const std::vector<std::string> &tokens) {
    using enum PolicyRisk;
    if (wordsContainAnyOf(tokens, words::destructiveTokens())) {
        return d;
    }
    const std::string line = joined(tokens);
    const std::string lower = text::lowercased(line);
    for (auto probe : words::sqlDestructiveProbes) {
        if (lower.find(probe) != std::string::npos) {
            return d;
        }
    }
    for (auto marker : words::pipeIntoShellMarkers) {
        if (line.find(marker) != std::string::npos) {
            return d;
        }
    }
    const std::string name = basename(word);
    if (name == "gh") {
        return ghClass(tokens);
    }
    if (name == "swift") {
        return swiftClass(tokens);
    }
    if (isOneOf(name, {"npm", "npx", "pnpm", "yarn", "bun"})) {
        return nodeClass(tokens);
    }
    if (name == "python" || name == "python3") {
        return pythonClass(tokens);
    }
    if (name == "vercel" || name == "fly") {
        return vercelClass(tokens);
    }
    if (name == "supabase") {
        return supabaseClass(tokens);
    }
    if (name == "terraform") {
        return terraformClass(tokens);
    }
    if (name == "kubectl") {
        return kubectlClass(tokens);
    }
    if (name == "helm") {
        return helmClass(tokens);
    }
    if (name == "wget") {
        return wgetClass(tokens);
    }
    if (name == "rsync") {
        return rsyncDeletesOrMoves(argsOf(tokens)) ? d : e;
    }
    if (name == "open") {
        return openClass(argsOf(tokens));
    }
    if (name == "find") {
        const Tokens args = argsOf(tokens);
        return std::any_of(
                   args.begin(), args.end(),
                   [](const std::string &a) { return words::findDangerousFlags().contains(a); })
                   ? d
                   : r;
    }
    if (words::readOnlyCommands().contains(name)) {
        return r;
    }
    for (auto prefix : words::multiWordReadOnlyPrefixes) {
        if (scan::hasPrefixChars(line, prefix)) {
            return r;
        }
    }
    if (wordsContainAnyOf(tokens, words::leavesMacTokens())) {
        return e;
    }
    if (wordsContainAnyOf(tokens, words::moneyWords()) ||
        wordsContainAnyOf(tokens, words::publishTokens())) {
        return f;
    }
    return d;
}

PolicyRisk gitClass(const std::vector<std::string> &tokens) {
    using enum PolicyRisk;
    if (tokens.size() < 2) {
        return d;
    }
    std::size_t i = 1;
    while (i < tokens.size()) {
        const std::string &t = tokens[i];
        if (t == "-C" || t == "--git-dir" || t == "--work-tree") {
            i += 2;
        } else if (t.starts_with("-")) {
            i += 1;
        } else {
            break;
        }
    }
    if (i >= tokens.size()) {
        return d;
    }
    const std::string &sub = tokens[i];
    const Tokens rest(tokens.begin() + static_cast<std::ptrdiff_t>(i) + 1, tokens.end());
    if (includes(rest, {"--hard"})) {
        return d;
    }
    if (isOneOf(sub,
                {"status", "log", "diff", "show", "blame", "rev-parse", "ls-files", "ls-remote",
                 "describe", "cat-file", "reflog", "shortlog", "grep", "whatchanged", "worktree",
                 "hash-object", "for-each-ref", "merge-base", "get-url"})) {
        return r;
    }
    if (sub == "branch" || sub == "tag") {
        return includes(rest, {"-d", "-D", "--delete"}) ? d : r;
    }
    if (sub == "remote") {
        return includes(rest, {"add", "remove", "set-url", "--delete", "--move", "--copy"}) ? v : r;
    }
    if (sub == "config") {
        return v;
    }
    if (isOneOf(sub, {"add", "commit", "checkout", "switch", "restore", "mv", "apply", "revert",
                      "cherry-pick", "stash", "am", "reset", "rebase"})) {
        return v;
    }
    if (sub == "push") {
        return includes(rest, {"--force", "-f", "--delete-force"}) ? d : f;
    }
    if (sub == "merge") {
        return f;
    }
    return d;
}

} // namespace tarnwick::ActionClassifier
