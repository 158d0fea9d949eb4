#include "TarnwickProtocol/Hooks/ShellSegmentation.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/BraceExpansion.h"
#include "TarnwickProtocol/Hooks/ClassifierWords.h"
#include "TarnwickProtocol/Hooks/NamePatterns.h"
#include "TarnwickProtocol/Hooks/PathText.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellValues.h"
#include "TarnwickProtocol/Hooks/TextScan.h"

#include <algorithm>
#include <deque>
#include <map>

namespace tarnwick::ActionClassifier {

// The values plain assignments of the line give its variables, for the commands after them.
// Each value given is kept (a class is the highest of them); a variable set only where the
// line may not reach, or never set, may also hold one only the running shell knows.
class LineValues final : public shell::ValueSource {
public:
    void add(std::string_view name, std::vector<std::string> values, bool certain) {
        auto &held = variables_[std::string(name)];
        held.unknown = held.unknown && !certain;
        for (auto &value : values) {
            shell::ParameterValue v{{std::move(value)}, false, true};
            if (held.known.size() < 16 &&
                std::find(held.known.begin(), held.known.end(), v) == held.known.end()) {
                held.known.push_back(std::move(v));
            }
        }
    }

    const shell::ParameterValues &parameter(std::string_view name) override {
        if (const auto v = variables_.find(std::string(name)); v != variables_.end()) {
            return v->second;
        }
        static const shell::ParameterValues home = shell::ParameterValues::text("~");
        static const shell::ParameterValues here = shell::ParameterValues::text(".");
        return name == "HOME" ? home : name == "PWD" ? here : shell::ParameterValues::none();
    }
    const shell::ParameterValues &positional() override { return shell::ParameterValues::none(); }
    std::optional<std::string> printed(std::string_view) override { return std::nullopt; }
    std::string substitutedFile(std::string_view, bool) override { return "/dev/fd/63"; }
    void assign(std::string_view name, std::string value) override {
        add(name, {std::move(value)}, false);
    }

private:
    std::map<std::string, shell::ParameterValues> variables_;
};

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

// bash itself opens a connection for "/dev/tcp/host/port" and "/dev/udp/host/port", in a
// redirection of any direction; a name that only the shell knows may be one.
bool namesNetworkConnection(const shell::Word &target) {
    const std::string_view name = target.value;
    return name.starts_with("/dev/tcp/") || name.starts_with("/dev/udp/") ||
           (target.expands && name.starts_with("/dev/"));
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
    const std::string_view target = redirect.word.value;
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
        WritePlace inner = place;
        inner.certain = false; // a subshell's assignments stay in it
        highest = std::max(highest, scriptClass(run, std::move(inner), PolicyRisk::r));
    }
    return highest;
}

bool isAbsoluteOrHome(std::string_view path) {
    return path.starts_with("/") || path.starts_with("~");
}

// Whether the shell reads the name from its working folder.
bool isRelativeName(const shell::Word &word) {
    return !word.value.empty() && !isAbsoluteOrHome(word.value) && !word.value.starts_with("$") &&
           !word.value.starts_with(std::string_view(&shell::unknownText, 1));
}

// Past this many bytes of names built from the folders a line moved to, the line is classed
// as running a program rather than read any further.
constexpr std::size_t maxNamesBuilt = std::size_t(2) << 20;

bool overBudget(const WritePlace &place) {
    return *place.namesBuilt > maxNamesBuilt;
}

// Every name under which the shell may open the word: as written, and, when it is relative,
// from each folder the line may have moved to.
template <typename Visit>
void eachPlacing(const shell::Word &word, const WritePlace &place, Visit visit) {
    visit(word.value.str());
    if (!isRelativeName(word)) {
        return;
    }
    for (const auto &folder : place.folders) {
        *place.namesBuilt += folder.size() + word.value.size() + 1;
        if (overBudget(place)) {
            return;
        }
        visit(folder + "/" + word.value.str());
    }
}

// Whether a name, read from the folder the line started in, lies outside the repository.
bool isOutside(std::string_view name, const std::optional<std::string> &repo) {
    if (name.starts_with("~") || name.find_first_of("$`\x1a") != std::string_view::npos) {
        return true;
    }
    const path::CollapsedPath collapsed = path::collapse(name);
    if (!name.starts_with("/")) {
        return collapsed.climbsAbove;
    }
    if (!repo) {
        return true;
    }
    if (repo->empty()) {
        return false;
    }
    const std::string root = path::collapse(*repo).text;
    if (collapsed.text == root || root == "/") {
        return false;
    }
    return !collapsed.text.starts_with(root + "/");
}

// Whether the shell may be in a folder outside the repository when a command runs.
bool placeLeavesRepository(const WritePlace &place) {
    return place.unknownFolder ||
           std::any_of(place.folders.begin(), place.folders.end(),
                       [&](const std::string &folder) { return isOutside(folder, place.repo); });
}

// A command whose brace expansions make more words than this is not read.
constexpr std::size_t maxBraceWords = 1024;

// Appends the words bash makes of `word` by brace expansion ("{..,x}/y" names "../y" and
// "x/y") to `out`, keeping new ones in `store` and counting their bytes against the line's
// budget; false when they are too many to read.
bool appendBraceWords(const shell::Word &word, const WritePlace &place,
                      std::deque<shell::Word> &store, std::vector<const shell::Word *> &out) {
    if (!shell::mayExpandBraces(word.raw)) {
        out.push_back(&word);
        return true;
    }
    auto expanded = shell::expandBraces(word);
    if (!expanded || out.size() + expanded->size() > maxBraceWords) {
        return false;
    }
    for (auto &w : *expanded) {
        *place.namesBuilt += w.raw.size() + 1;
        w.runs.clear(); // counted with the word they came from
        store.push_back(std::move(w));
        out.push_back(&store.back());
    }
    return !overBudget(place);
}

// Whether cd looks a folder up in CDPATH: a name that does not begin with "/", "./" or "../"
// and is not "." or "..".
bool searchesCdpath(std::string_view folder) {
    return !folder.starts_with("/") && !folder.starts_with("./") && !folder.starts_with("../") &&
           folder != "." && folder != "..";
}

// "CDPATH=a:b": the folders it names, an empty entry being the folder the shell is in.
void noteCdpath(const shell::Word &assignment, std::string_view value, WritePlace &place) {
    place.cdpath.clear();
    place.cdpathUnknown = assignment.expands;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(':', start), value.size());
        if (end > start) {
            place.cdpath.emplace_back(value.substr(start, end - start));
        }
        start = end + 1;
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
        // Back to a folder the line pushed from, which the line may be in already; or to one
        // on a stack the line did not fill.
        if (place.pushes > 0) {
            --place.pushes;
        } else {
            place.unknownFolder = true;
        }
        return;
    }
    const shell::Word *operand = nullptr;
    bool options = true;
    for (std::size_t i = first + 1; i < words.size(); ++i) {
        const std::string_view v = words[i]->value;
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
            // Swaps the top two entries of the stack.
            place.unknownFolder = place.unknownFolder || place.pushes == 0;
            return;
        }
        reached.emplace_back("~");
    } else if (operand->expands || operand->value == "-" || operand->value.starts_with("+")) {
        place.unknownFolder = true;
        return;
    } else if (operand->value.empty()) {
        return; // bash stays where it is
    } else {
        place.pushes += command.value == "pushd" ? 1 : 0;
        eachPlacing(*operand, place, [&](std::string folder) { reached.push_back(folder); });
        if (searchesCdpath(operand->value)) {
            if (place.cdpathUnknown) {
                place.unknownFolder = true;
                return;
            }
            for (const auto &entry : place.cdpath) {
                shell::Word candidate;
                candidate.value = entry + "/" + operand->value.str();
                eachPlacing(candidate, place,
                            [&](std::string folder) { reached.push_back(folder); });
            }
        }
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

// Whether bash may expand the word as a pattern. A name taken from a command's words, whose
// quotes are gone, is taken as one when it holds a "*", "?" or "[".
bool mayBePattern(const shell::Word &word) {
    return word.raw.empty() ? path::holdsPattern(word.value)
                            : shell::holdsUnquotedPattern(word.raw);
}

// A command that reads whole folders reads the secrets in one it names ("~/.ssh").
bool namesSecretFile(const shell::Word &word, const WritePlace &place, bool wholeFolders) {
    const bool pattern = mayBePattern(word);
    const auto secret = [&](const std::string &name) {
        return (pattern ? mayNameSecretPath(name) : isSecretPath(name)) ||
               (wholeFolders && isSecretPath(name + "/"));
    };
    bool found = isSecretPath(word.raw);
    eachPlacing(word, place, [&](const std::string &name) { found = found || secret(name); });
    return found;
}

// Settings that make a test runner load code from where they point.
bool pointsRunnerElsewhere(std::string_view name, std::string_view value, const WritePlace &place) {
    // "--require", "--import" and "--loader" run any file; added pytest options and plugins,
    // npm settings, go flags and rust wrappers, runners and linker flags point anywhere.
    if (namesProgramSetting(name) || text::lowercased(name).starts_with("npm_config_")) {
        return true;
    }
    if (name != "PYTHONPATH" && name != "PYTHONHOME" && name != "NODE_PATH") {
        return false;
    }
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(':', start);
        if (end == std::string_view::npos) {
            end = value.size();
        }
        if (leavesRepository(value.substr(start, end - start), place)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

PolicyRisk wordsClass(std::vector<const shell::Word *> argumentWords, WritePlace &place,
                      PolicyRisk floor, bool runnerPointedElsewhere);

// `certain`: the command runs whenever the line does (it is no part of a condition or a
// pipeline), so the variables it assigns hold what it gives them.
PolicyRisk simpleCommandClass(const shell::Script &script, shell::CommandSpan span,
                              WritePlace &place, bool certain) {
    PolicyRisk floor = PolicyRisk::r;
    std::vector<const shell::Word *> words;
    words.reserve(static_cast<std::size_t>(
        std::count_if(script.tokens.begin() + static_cast<std::ptrdiff_t>(span.first),
                      script.tokens.begin() + static_cast<std::ptrdiff_t>(span.last),
                      [](const Token &token) { return token.kind == TokenKind::word; })));
    for (std::size_t i = span.first; i < span.last; ++i) {
        const Token &token = script.tokens[i];
        if (token.kind == TokenKind::paren) {
            // A subshell, a group or a pattern: its first word is no listed command.
            return PolicyRisk::d;
        }
        floor = std::max(floor, runsClass(token.word.runs, place));
        if (token.kind == TokenKind::word) {
            words.push_back(&token.word);
            continue;
        }
        if (token.op == "<<" || token.op == "<<-" || token.op == "<<<") {
            continue; // a delimiter or a string: no file
        }
        // A target that brace expansion makes into several words is refused by bash; each of
        // them is judged all the same.
        std::deque<shell::Word> store;
        std::vector<const shell::Word *> targets;
        if (!appendBraceWords(token.word, place, store, targets)) {
            return PolicyRisk::d;
        }
        if (targets.empty()) {
            targets.push_back(&token.word);
        }
        for (const auto *target : targets) {
            if (namesNetworkConnection(*target)) {
                floor = std::max(floor, PolicyRisk::e);
            }
            if (redirectionWritesFile(token)) {
                floor = std::max(floor, writeTargetClass(*target, place));
            } else if (token.op == "<" && namesSecretFile(*target, place, false)) {
                floor = std::max(floor, PolicyRisk::e); // a read of a secret file
            }
        }
    }

    std::size_t first = 0;
    bool runnerPointedElsewhere = false;
    while (first < words.size()) {
        const auto name = assignmentName(words[first]->raw);
        if (!name) {
            break;
        }
        if (namesProgramSetting(*name)) {
            // Whatever runs under it, this line or later in it, runs what it names.
            floor = PolicyRisk::d;
        } else if (isRiskyEnvironmentName(*name)) {
            floor = std::max(floor, PolicyRisk::e);
        }
        const std::string_view value = std::string_view(words[first]->value).substr(name->size());
        // A value that holds "a[$(cmd)]" as its own text; one built by a substitution holds
        // whatever the substitution prints, which the line does not show.
        if (words[first]->runs.empty() && subscriptRunsCommand(value)) {
            return PolicyRisk::d;
        }
        runnerPointedElsewhere =
            runnerPointedElsewhere || pointsRunnerElsewhere(*name, value.substr(1), place);
        // Set for one command or for the rest of the line, it moves every later cd.
        if (*name == "CDPATH") {
            noteCdpath(*words[first], value.substr(1), place);
        }
        ++first;
    }
    // What assignments give is known to the commands after them (before a command, only to
    // its environment, which is kept too: a class is the highest of the values).
    for (std::size_t i = 0; i < first; ++i) {
        const std::string_view raw = words[i]->raw;
        const std::size_t equals = raw.find('=');
        place.values->add(raw.substr(0, equals),
                          shell::expandValue(raw.substr(equals + 1), *place.values),
                          certain && first == words.size());
    }
    if (first == words.size()) {
        return floor;
    }
    // The words as brace expansion leaves them, the command word included.
    std::deque<shell::Word> expanded;
    std::vector<const shell::Word *> argumentWords;
    if (std::none_of(words.begin() + static_cast<std::ptrdiff_t>(first), words.end(),
                     [](const shell::Word *w) { return shell::mayExpandBraces(w->raw); })) {
        // Without braces they are the words themselves, in the list they are in.
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first));
        argumentWords = std::move(words);
    } else {
        for (std::size_t i = first; i < words.size(); ++i) {
            if (!appendBraceWords(*words[i], place, expanded, argumentWords)) {
                return PolicyRisk::d;
            }
        }
    }
    if (argumentWords.empty()) {
        return floor;
    }
    // Words with expansions, expanded with what the line gives: several possible values are
    // several commands, and a part only the running shell knows stays unknown text.
    if (std::none_of(argumentWords.begin(), argumentWords.end(),
                     [](const shell::Word *w) { return w->expands; })) {
        return wordsClass(std::move(argumentWords), place, floor, runnerPointedElsewhere);
    }
    std::deque<shell::Word> valued;
    std::vector<std::vector<const shell::Word *>> alternatives(1);
    for (const auto *word : argumentWords) {
        if (!word->expands) {
            for (auto &list : alternatives) {
                list.push_back(word);
            }
            continue;
        }
        auto fields = shell::expandWord(word->raw, *place.values);
        if (alternatives.size() * fields.size() > 16) {
            fields = {{std::string(1, shell::unknownText)}};
        }
        const auto made = [&](const std::vector<std::string> &field,
                              std::vector<const shell::Word *> &list) {
            for (const auto &text : field) {
                shell::Word w;
                w.raw = text;
                w.value = text;
                w.expands = shell::holdsUnknownText(text);
                w.quoted = true;
                *place.namesBuilt += text.size() + 1;
                valued.push_back(std::move(w));
                list.push_back(&valued.back());
            }
        };
        if (fields.size() == 1) {
            for (auto &list : alternatives) {
                made(fields[0], list);
            }
            if (overBudget(place)) {
                return PolicyRisk::d;
            }
            continue;
        }
        std::vector<std::vector<const shell::Word *>> next;
        for (const auto &list : alternatives) {
            for (const auto &field : fields) {
                auto longer = list;
                made(field, longer);
                next.push_back(std::move(longer));
            }
        }
        alternatives = std::move(next);
        if (overBudget(place)) {
            return PolicyRisk::d;
        }
    }
    PolicyRisk highest = floor;
    for (auto &list : alternatives) {
        if (list.empty()) {
            continue;
        }
        highest =
            std::max(highest, wordsClass(std::move(list), place, floor, runnerPointedElsewhere));
        if (highest == PolicyRisk::d) {
            break;
        }
    }
    return highest;
}

// The class of one command from its words, with its floor from its assignments and
// redirections.
PolicyRisk wordsClass(std::vector<const shell::Word *> argumentWords, WritePlace &place,
                      PolicyRisk floor, bool runnerPointedElsewhere) {
    // `command NAME ...` and `builtin NAME ...` run NAME as its words say (past a function of
    // that name), and the keyword `time` runs the command after it; `command -v` and `-V` only
    // tell what a name is.
    // (A quoted "time" is the program of that name, not the keyword.)
    while (argumentWords.size() > 1 && !argumentWords[0]->expands &&
           !(argumentWords[0]->quoted && argumentWords[0]->value == "time") &&
           (argumentWords[0]->value == "command" || argumentWords[0]->value == "builtin" ||
            argumentWords[0]->value == "time")) {
        const std::string_view wrapper = argumentWords[0]->value;
        const std::string_view letters = wrapper == "command" ? "pvV"
                                         : wrapper == "time"  ? "p"
                                                              : "";
        std::size_t skip = 1;
        bool describes = false;
        bool unlisted = false;
        for (; skip < argumentWords.size(); ++skip) {
            const shell::Word &w = *argumentWords[skip];
            if (w.expands || w.value.size() < 2 || w.value[0] != '-') {
                break;
            }
            if (w.value == "--") {
                ++skip;
                break;
            }
            const std::string_view given = std::string_view(w.value).substr(1);
            unlisted = given.find_first_not_of(letters) != std::string_view::npos;
            describes = describes || given.find_first_of("vV") != std::string_view::npos;
            if (unlisted) {
                break;
            }
        }
        if (unlisted) {
            break; // an option the shell refuses, or another program's
        }
        if (describes) {
            return floor;
        }
        argumentWords.erase(argumentWords.begin(),
                            argumentWords.begin() + static_cast<std::ptrdiff_t>(skip));
        if (argumentWords.empty()) {
            return floor;
        }
    }
    std::vector<std::string> tokens;
    tokens.reserve(argumentWords.size());
    for (const auto *word : argumentWords) {
        tokens.emplace_back(word->value);
    }
    const bool wholeFolders = readsFoldersWhole(tokens);
    bool namesGitFolder = false;
    for (std::size_t i = 1; i < argumentWords.size(); ++i) {
        // Reading a secret file through the shell is the read of that file.
        if (namesSecretFile(*argumentWords[i], place, wholeFolders)) {
            floor = std::max(floor, PolicyRisk::e);
        }
        eachPlacing(*argumentWords[i], place, [&](const std::string &name) {
            namesGitFolder = namesGitFolder || path::isInsideGitFolder(name);
        });
    }
    // A command word built from an expansion ("$x/ls", "$()rm") names a program only the
    // shell will know.
    if (argumentWords[0]->expands) {
        return PolicyRisk::d;
    }
    const bool git = basename(tokens[0]) == "git";
    PolicyRisk base = git ? gitClass(tokens, place) : commandClass(tokens[0], tokens, place);
    // A word only the running shell knows may be any word: the highest class the command's
    // table gives for some word in its place.
    base = std::max(base, unknownWordsClass(tokens, base));
    if (git) {
        notePushSettings(tokens, place);
    }
    // Where git or a test runner runs decides what it runs: another repository's settings and
    // hooks, another project's tests.
    if ((git || runsProjectCode(tokens)) &&
        (runnerPointedElsewhere || placeLeavesRepository(place))) {
        base = PolicyRisk::d;
    }
    followFolderChange(argumentWords, 0, place);
    if (overBudget(place)) {
        return PolicyRisk::d;
    }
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
                                    [](const Token &token) { return !token.bodyRuns().empty(); });
    if (spans.empty() && !bodies) {
        return whenEmpty;
    }
    PolicyRisk highest = PolicyRisk::r;
    const auto control = [&](std::size_t i) -> std::string_view {
        return i < script.tokens.size() && script.tokens[i].kind == TokenKind::control
                   ? std::string_view(script.tokens[i].op)
                   : std::string_view();
    };
    for (const auto &span : spans) {
        const std::string_view before = span.first > 0 ? control(span.first - 1) : "";
        const std::string_view after = control(span.last);
        const bool certain = place.certain && before != "&&" && before != "||" && before != "|" &&
                             before != "|&" && after != "|" && after != "|&" && after != "&";
        highest = std::max(highest, simpleCommandClass(script, span, place, certain));
        if (highest == PolicyRisk::d || overBudget(place)) {
            return PolicyRisk::d;
        }
    }
    // Here-document bodies are expanded when their command runs, after the cd commands before
    // it; the folders a line may be in only grow, so those at its end cover every body.
    for (const auto &token : script.tokens) {
        highest = std::max(highest, runsClass(token.bodyRuns(), place));
    }
    return overBudget(place) ? PolicyRisk::d : highest;
}

PolicyRisk readingClass(std::string_view text, const std::optional<std::string> &repo,
                        PolicyRisk whenEmpty) {
    const auto reading = shell::read(text);
    if (reading.tooDeep) {
        return PolicyRisk::d;
    }
    WritePlace place;
    place.repo = repo;
    place.values = std::make_shared<LineValues>();
    return scriptClass(reading.script, std::move(place), whenEmpty);
}

} // namespace

bool namesProgramSetting(std::string_view name) {
    if (words::programSettings().contains(name)) {
        return true;
    }
    for (std::string_view prefix : words::programSettingPrefixes) {
        if (name.starts_with(prefix) && !words::harmlessUnderProgramPrefixes().contains(name)) {
            return true;
        }
    }
    return false;
}

bool redirectionWritesFile(const shell::Token &redirect) {
    return redirect.kind == TokenKind::redirect && writesFile(redirect.op) &&
           !duplicatesDescriptor(redirect);
}

bool isRiskyEnvironmentName(std::string_view name) {
    if (namesProgramSetting(name) || name == "IFS") {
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

bool leavesRepository(std::string_view folder, const WritePlace &place) {
    if (folder.empty()) {
        return false; // the folder the command is already in
    }
    shell::Word word;
    word.value = folder;
    bool leaves = place.unknownFolder && isRelativeName(word);
    eachPlacing(word, place,
                [&](const std::string &name) { leaves = leaves || isOutside(name, place.repo); });
    return leaves || overBudget(place);
}

PolicyRisk writeTargetClass(const shell::Word &written, const WritePlace &place) {
    if (written.value.empty() && !written.expands) {
        return PolicyRisk::r; // the shell refuses an empty name
    }
    if (!written.expands && isNullDevice(written.value)) {
        return PolicyRisk::r;
    }
    PolicyRisk risk = PolicyRisk::r;
    const bool pattern = mayBePattern(written);
    eachPlacing(written, place, [&](const std::string &path) {
        risk = std::max(risk, pattern ? editPatternClass(path, place.repo)
                                      : editPathClass(path, place.repo));
    });
    // "$HOME/.bashrc" or "`pwd`/x" names a place only the shell knows, like "~/...".
    if (written.expands || written.value.find_first_of("$`\x1a") != std::string::npos ||
        (place.unknownFolder && isRelativeName(written))) {
        risk = std::max(risk, PolicyRisk::e);
        if (path::isGitConfigurationFile(written.value)) {
            risk = PolicyRisk::d; // "$HOME/.gitconfig"
        }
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
        for (const char c : std::string_view(token.op)) {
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
