#include "TarnwickProtocol/Hooks/ShellSegmentation.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/PathText.h"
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

PolicyRisk scriptClass(const shell::Script &script, WritePlace place, PolicyRisk whenEmpty);

// The commands that substitutions run, in the folder the shell is in; one that runs nothing is
// harmless.
PolicyRisk runsClass(const std::vector<shell::Script> &runs, const WritePlace &place) {
    PolicyRisk highest = PolicyRisk::r;
    for (const auto &run : runs) {
        highest = std::max(highest, scriptClass(run, place, PolicyRisk::r));
    }
    return highest;
}

bool isAbsoluteOrHome(std::string_view path) {
    return path.starts_with("/") || path.starts_with("~");
}

// Whether the shell reads the name from its working folder.
bool isRelativeName(const shell::Word &word) {
    return !word.value.empty() && !isAbsoluteOrHome(word.value) && !word.value.starts_with("$");
}

// Every name under which the shell may open the word: as written, and, when it is relative,
// from each folder the line may have moved to.
template <typename Visit>
void eachPlacing(const shell::Word &word, const WritePlace &place, Visit visit) {
    visit(word.value);
    if (!isRelativeName(word)) {
        return;
    }
    for (const auto &folder : place.folders) {
        visit(folder + "/" + word.value);
    }
}

// Each cd may double the folders a line can be in; past this many, one counts as unknown.
constexpr std::size_t maxFolders = 64;

// Where `cd` or `pushd` may leave the shell; `popd` and anything read from the shell's own
// state ("cd -", "cd $d") lead to a folder that only the running shell knows.
void followFolderChange(const std::vector<const shell::Word *> &words, std::size_t first,
                        WritePlace &place) {
    const shell::Word &command = *words[first];
    if (command.expands ||
        (command.value != "cd" && command.value != "pushd" && command.value != "popd")) {
        return;
    }
    if (command.value == "popd") {
        place.unknownFolder = true;
        return;
    }
    const shell::Word *operand = nullptr;
    bool options = true;
    for (std::size_t i = first + 1; i < words.size(); ++i) {
        const std::string &v = words[i]->value;
        if (options && v == "--") {
            options = false;
        } else if (options && v.size() > 1 && v[0] == '-' && !words[i]->expands) {
            if (command.value == "pushd" && v != "-n") {
                place.unknownFolder = true; // "-N" picks an entry of the folder stack
                return;
            }
        } else {
            operand = words[i];
            break;
        }
    }
    std::vector<std::string> reached;
    if (!operand) {
        if (command.value == "pushd") {
            place.unknownFolder = true; // swaps the top two entries of the stack
            return;
        }
        reached.emplace_back("~");
    } else if (operand->expands || operand->value == "-" || operand->value.starts_with("+")) {
        place.unknownFolder = true;
        return;
    } else if (operand->value.empty()) {
        return; // bash stays where it is
    } else {
        eachPlacing(*operand, place, [&](std::string folder) { reached.push_back(folder); });
    }
    for (auto &folder : reached) {
        if (std::find(place.folders.begin(), place.folders.end(), folder) != place.folders.end()) {
            continue;
        }
        if (place.folders.size() >= maxFolders) {
            place.unknownFolder = true;
            return;
        }
        place.folders.push_back(std::move(folder));
    }
}

bool namesSecretFile(const shell::Word &word, const WritePlace &place) {
    bool secret = isSecretPath(word.raw);
    eachPlacing(word, place,
                [&](const std::string &name) { secret = secret || isSecretPath(name); });
    return secret;
}

PolicyRisk simpleCommandClass(const shell::Script &script, shell::CommandSpan span,
                              WritePlace &place) {
    PolicyRisk floor = PolicyRisk::r;
    std::vector<const shell::Word *> words;
    for (std::size_t i = span.first; i < span.last; ++i) {
        const Token &token = script.tokens[i];
        if (token.kind == TokenKind::paren) {
            // A subshell, a group or a pattern: its first word is no listed command.
            return PolicyRisk::d;
        }
        floor = std::max(floor, runsClass(token.word.runs, place));
        if (token.kind == TokenKind::word) {
            words.push_back(&token.word);
        } else if (writesFile(token.op) && !duplicatesDescriptor(token)) {
            floor = std::max(floor, writeTargetClass(token.word, place));
        } else if (token.op == "<" && namesSecretFile(token.word, place)) {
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
        if (subscriptRunsCommand(std::string_view(words[first]->value).substr(name->size()))) {
            return PolicyRisk::d;
        }
        ++first;
    }
    if (first == words.size()) {
        return floor;
    }
    std::vector<std::string> tokens;
    tokens.reserve(words.size() - first);
    bool namesGitFolder = false;
    for (std::size_t i = first; i < words.size(); ++i) {
        tokens.push_back(words[i]->value);
        if (i == first) {
            continue;
        }
        // Reading a secret file through the shell is the read of that file.
        if (namesSecretFile(*words[i], place)) {
            floor = std::max(floor, PolicyRisk::e);
        }
        eachPlacing(*words[i], place, [&](const std::string &name) {
            namesGitFolder = namesGitFolder || path::isInsideGitFolder(name);
        });
    }
    // A command word built from an expansion ("$x/ls", "$()rm") names a program only the
    // shell will know.
    if (words[first]->expands) {
        return PolicyRisk::d;
    }
    const bool git = basename(tokens[0]) == "git";
    const PolicyRisk base = git ? gitClass(tokens, place) : commandClass(tokens[0], tokens, place);
    followFolderChange(words, first, place);
    // A command that is not only reading may write what it names; in a repository's own
    // folder that is a hook or a setting that runs programs at git's next step.
    if (!git && base != PolicyRisk::r && namesGitFolder) {
        return PolicyRisk::d;
    }
    return std::max(floor, base);
}

PolicyRisk scriptClass(const shell::Script &script, WritePlace place, PolicyRisk whenEmpty) {
    const auto spans = shell::commands(script);
    const bool bodies = std::any_of(script.tokens.begin(), script.tokens.end(),
                                    [](const Token &token) { return !token.bodyRuns.empty(); });
    if (spans.empty() && !bodies) {
        return whenEmpty;
    }
    PolicyRisk highest = PolicyRisk::r;
    for (const auto &span : spans) {
        highest = std::max(highest, simpleCommandClass(script, span, place));
        if (highest == PolicyRisk::d) {
            return highest;
        }
    }
    // Here-document bodies are expanded when their command runs, after the cd commands before
    // it; the folders a line may be in only grow, so those at its end cover every body.
    for (const auto &token : script.tokens) {
        highest = std::max(highest, runsClass(token.bodyRuns, place));
    }
    return highest;
}

PolicyRisk readingClass(std::string_view text, const std::optional<std::string> &repo,
                        PolicyRisk whenEmpty) {
    const auto reading = shell::read(text);
    if (reading.tooDeep) {
        return PolicyRisk::d;
    }
    return scriptClass(reading.script, WritePlace{repo, {}, false}, whenEmpty);
}

} // namespace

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

bool subscriptRunsCommand(std::string_view text) {
    const std::size_t open = text.find('[');
    return open != std::string_view::npos && (text.find("$(", open) != std::string_view::npos ||
                                              text.find('`', open) != std::string_view::npos);
}

PolicyRisk writeTargetClass(const shell::Word &written, const WritePlace &place) {
    if (written.value.empty() && !written.expands) {
        return PolicyRisk::r; // the shell refuses an empty name
    }
    if (!written.expands && isNullDevice(written.value)) {
        return PolicyRisk::r;
    }
    PolicyRisk risk = PolicyRisk::r;
    eachPlacing(written, place, [&](const std::string &path) {
        risk = std::max(risk, editPathClass(path, place.repo));
    });
    // "$HOME/.bashrc" or "`pwd`/x" names a place only the shell knows, like "~/...".
    if (written.expands || written.value.find_first_of("$`") != std::string::npos ||
        (place.unknownFolder && isRelativeName(written))) {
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

PolicyRisk bashClass(std::string_view line, const std::optional<std::string> &repo) {
    return readingClass(line, repo, PolicyRisk::d);
}

} // namespace tarnwick::ActionClassifier
