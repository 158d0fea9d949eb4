#include "TarnwickProtocol/Hooks/ShellSegmentation.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/ClassifierWords.h"
#include "TarnwickProtocol/Hooks/PathText.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/TextScan.h"

#include <algorithm>
#include <deque>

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
    visit(word.value);
    if (!isRelativeName(word)) {
        return;
    }
    for (const auto &folder : place.folders) {
        *place.namesBuilt += folder.size() + word.value.size() + 1;
        if (overBudget(place)) {
            return;
        }
        visit(folder + "/" + word.value);
    }
}

// Whether a name, read from the folder the line started in, lies outside the repository.
bool isOutside(std::string_view name, const std::optional<std::string> &repo) {
    if (name.starts_with("~") || name.find_first_of("$`") != std::string_view::npos) {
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

// ----- Brace expansion, as bash does it before anything else: "{..,x}/y" names "../y" and
// "x/y". The words it yields are bounded; a word that yields more is not read.

constexpr std::size_t maxBraceWords = 1024;
constexpr std::size_t maxBraceBytes = std::size_t(4) << 20;

std::size_t braceClose(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::vector<std::string_view> braceParts(std::string_view inside) {
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const char c = inside[i];
        if (c == '\\') {
            ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(inside.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(inside.substr(start));
    return parts;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<long long> braceNumber(std::string_view text) {
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) {
        return std::nullopt;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

// "{1..9}", "{a..e}", "{10..1..3}": false when the inside is no sequence.
bool braceSequence(std::string_view inside, std::vector<std::string> &items, bool &over) {
    const std::size_t dots = inside.find("..");
    if (dots == std::string_view::npos) {
        return false;
    }
    const std::string_view from = inside.substr(0, dots);
    std::string_view to = inside.substr(dots + 2);
    long long step = 1;
    if (const std::size_t more = to.find(".."); more != std::string_view::npos) {
        const auto parsed = braceNumber(to.substr(more + 2));
        if (!parsed) {
            return false;
        }
        step = *parsed == 0 ? 1 : (*parsed < 0 ? -*parsed : *parsed);
        to = to.substr(0, more);
    }
    long long first = 0;
    long long last = 0;
    bool letters = false;
    if (const auto a = braceNumber(from), b = braceNumber(to); a && b) {
        first = *a;
        last = *b;
    } else if (from.size() == 1 && to.size() == 1 && isLetter(from[0]) && isLetter(to[0])) {
        first = from[0];
        last = to[0];
        letters = true;
    } else {
        return false;
    }
    const long long span = first <= last ? last - first : first - last;
    if (span / step + 1 > static_cast<long long>(maxBraceWords)) {
        over = true;
        return true;
    }
    for (long long n = first; first <= last ? n <= last : n >= last;
         n += first <= last ? step : -step) {
        items.push_back(letters ? std::string(1, static_cast<char>(n)) : std::to_string(n));
    }
    return true;
}

// The words that brace expansion makes of `text`; false when they would be too many.
bool braceExpand(std::string_view text, std::vector<std::string> &out, int depth) {
    if (depth > 16) {
        return false;
    }
    std::vector<std::string> results{std::string()};
    std::size_t bytes = 0;
    const auto append = [&](std::string_view piece) {
        for (auto &r : results) {
            r.append(piece);
        }
        bytes += piece.size() * results.size();
        return bytes <= maxBraceBytes;
    };
    std::size_t literal = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            const std::size_t close = braceClose(text, i + 1);
            i = close == std::string_view::npos ? text.size() : close + 1;
            continue;
        }
        if (c != '{') {
            ++i;
            continue;
        }
        const std::size_t close = braceClose(text, i);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view inside = text.substr(i + 1, close - i - 1);
        std::vector<std::string> alternatives;
        bool over = false;
        const auto parts = braceParts(inside);
        if (parts.size() >= 2) {
            for (const auto part : parts) {
                if (!braceExpand(part, alternatives, depth + 1) ||
                    alternatives.size() > maxBraceWords) {
                    return false;
                }
            }
        } else if (!braceSequence(inside, alternatives, over)) {
            ++i; // a "{" that opens no expansion is itself
            continue;
        }
        if (over || !append(text.substr(literal, i - literal))) {
            return false;
        }
        if (results.size() * alternatives.size() > maxBraceWords) {
            return false;
        }
        std::vector<std::string> crossed;
        crossed.reserve(results.size() * alternatives.size());
        for (const auto &r : results) {
            for (const auto &a : alternatives) {
                crossed.push_back(r + a);
                bytes += crossed.back().size();
            }
        }
        if (bytes > maxBraceBytes) {
            return false;
        }
        results = std::move(crossed);
        i = close + 1;
        literal = i;
    }
    if (!append(text.substr(literal))) {
        return false;
    }
    out.insert(out.end(), std::make_move_iterator(results.begin()),
               std::make_move_iterator(results.end()));
    return out.size() <= maxBraceWords;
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

// A command that reads whole folders reads the secrets in one it names ("~/.ssh").
bool namesSecretFile(const shell::Word &word, const WritePlace &place, bool wholeFolders) {
    const auto secret = [&](const std::string &name) {
        return isSecretPath(name) || (wholeFolders && isSecretPath(name + "/"));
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
            continue;
        }
        if (token.op != "<<" && token.op != "<<-" && token.op != "<<<" &&
            namesNetworkConnection(token.word)) {
            floor = std::max(floor, PolicyRisk::e);
        }
        if (redirectionWritesFile(token)) {
            floor = std::max(floor, writeTargetClass(token.word, place));
        } else if (token.op == "<" && namesSecretFile(token.word, place, false)) {
            floor = std::max(floor, PolicyRisk::e); // a read of a secret file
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
        ++first;
    }
    if (first == words.size()) {
        return floor;
    }
    // The arguments as brace expansion leaves them; the command word is left as written.
    std::deque<shell::Word> expanded;
    std::vector<const shell::Word *> argumentWords{words[first]};
    for (std::size_t i = first + 1; i < words.size(); ++i) {
        const std::string &value = words[i]->value;
        if (value.find('{') == std::string::npos) {
            argumentWords.push_back(words[i]);
            continue;
        }
        std::vector<std::string> alternatives;
        if (!braceExpand(value, alternatives, 0) ||
            argumentWords.size() + alternatives.size() > maxBraceWords) {
            return PolicyRisk::d;
        }
        for (auto &alternative : alternatives) {
            shell::Word &word = expanded.emplace_back(*words[i]);
            word.runs.clear();
            word.value = std::move(alternative);
            argumentWords.push_back(&word);
        }
    }
    std::vector<std::string> tokens;
    tokens.reserve(argumentWords.size());
    for (const auto *word : argumentWords) {
        tokens.push_back(word->value);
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
    if (words[first]->expands) {
        return PolicyRisk::d;
    }
    const bool git = basename(tokens[0]) == "git";
    PolicyRisk base = git ? gitClass(tokens, place) : commandClass(tokens[0], tokens, place);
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
                                    [](const Token &token) { return !token.bodyRuns.empty(); });
    if (spans.empty() && !bodies) {
        return whenEmpty;
    }
    PolicyRisk highest = PolicyRisk::r;
    for (const auto &span : spans) {
        highest = std::max(highest, simpleCommandClass(script, span, place));
        if (highest == PolicyRisk::d || overBudget(place)) {
            return PolicyRisk::d;
        }
    }
    // Here-document bodies are expanded when their command runs, after the cd commands before
    // it; the folders a line may be in only grow, so those at its end cover every body.
    for (const auto &token : script.tokens) {
        highest = std::max(highest, runsClass(token.bodyRuns, place));
    }
    return overBudget(place) ? PolicyRisk::d : highest;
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
    eachPlacing(written, place, [&](const std::string &path) {
        risk = std::max(risk, editPathClass(path, place.repo));
    });
    // "$HOME/.bashrc" or "`pwd`/x" names a place only the shell knows, like "~/...".
    if (written.expands || written.value.find_first_of("$`") != std::string::npos ||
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
