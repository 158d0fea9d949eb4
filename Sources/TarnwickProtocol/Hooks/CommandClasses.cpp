// Risk classes of one simple command, per tool family.

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/ClassifierWords.h"
#include "TarnwickProtocol/Hooks/CommandOptions.h"
#include "TarnwickProtocol/Hooks/PathText.h"
#include "TarnwickProtocol/Hooks/RunnerOptions.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"
#include "TarnwickProtocol/Hooks/ShellValues.h"
#include "TarnwickProtocol/Hooks/TextScan.h"
#include "TarnwickProtocol/Hooks/WrittenFiles.h"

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

// `gh repo clone REPO -- FLAGS` hands FLAGS to git clone, where a template folder, a setting
// or an upload program runs code; only flags that shape what is fetched are known harmless.
bool cloneFlagsOnlyFetch(const Tokens &args) {
    const auto dashes = std::find(args.begin(), args.end(), "--");
    if (dashes == args.end()) {
        return true;
    }
    for (auto it = dashes + 1; it != args.end(); ++it) {
        const std::string &a = *it;
        if (isOneOf(a, {"--depth", "--branch", "-b", "--shallow-since", "--filter"})) {
            if (++it == args.end()) {
                return true;
            }
            continue;
        }
        const bool harmless =
            isOneOf(a, {"--single-branch", "--no-single-branch", "--no-tags", "-q", "--quiet",
                        "--shallow-submodules", "--no-shallow-submodules"}) ||
            a.starts_with("--depth=") || a.starts_with("--branch=") ||
            a.starts_with("--shallow-since=") || a.starts_with("--filter=");
        if (!harmless) {
            return false;
        }
    }
    return true;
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
        if (argIs(tokens, 1, {"clone", "fork"}) && !cloneFlagsOnlyFetch(args)) {
            return d;
        }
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

// ----- Options that turn a reading command into one that runs a program or writes a file,
// as each tool's manual lists them.

// What the options of one command do beyond reading.
struct OptionEffects {
    bool runsProgram = false;
    bool leavesMac = false;
    bool setsRiskyVariable = false;  // PATH, IFS, LD_... for the commands after it
    std::vector<std::string> writes; // files (or folders) it writes to
    // Folders (or files in them) whose project code it runs: tests, manifests, settings.
    std::vector<std::string> runsCodeFrom;
};

// Whether `arg` is the long option `name` written whole or shortened to at least `shortest`
// characters (the option parsers of GNU tools and git take unambiguous abbreviations), with
// or without "=value". An attached value is stored in `value`.
bool isLongOption(std::string_view arg, std::string_view name, std::size_t shortest,
                  std::optional<std::string> &value) {
    const std::size_t equals = arg.find('=');
    const std::string_view written = arg.substr(0, equals);
    if (written.size() < shortest || !name.starts_with(written)) {
        return false;
    }
    value.reset();
    if (equals != std::string_view::npos) {
        value = std::string(arg.substr(equals + 1));
    }
    return true;
}

bool isLongOption(std::string_view arg, std::string_view name, std::size_t shortest) {
    std::optional<std::string> value;
    return isLongOption(arg, name, shortest, value);
}

// A long option spelt exactly, "--name" or "--name=value".
bool isExactOption(std::string_view arg, std::string_view name, std::optional<std::string> &value) {
    return isLongOption(arg, name, name.size(), value);
}

// Finds the short option `letter` in a cluster such as "-ro out" or "-roout", where
// `withValue` lists the letters that take the rest of the cluster as their value.
bool hasShortOption(std::string_view arg, char letter, std::string_view withValue,
                    std::optional<std::string> &value) {
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') {
        return false;
    }
    for (std::size_t i = 1; i < arg.size(); ++i) {
        if (arg[i] == letter) {
            value.reset();
            if (i + 1 < arg.size()) {
                value = std::string(arg.substr(i + 1));
            }
            return true;
        }
        if (withValue.find(arg[i]) != std::string_view::npos) {
            return false;
        }
    }
    return false;
}

// The options before "--" of args[from...].
template <typename Visit> void eachOption(const Tokens &args, std::size_t from, Visit visit) {
    for (std::size_t i = from; i < args.size(); ++i) {
        if (args[i] == "--") {
            return;
        }
        if (args[i].size() > 1 && args[i][0] == '-') {
            const std::string *next = i + 1 < args.size() ? &args[i + 1] : nullptr;
            visit(args[i], next);
        }
    }
}

void addWrite(OptionEffects &effects, const std::optional<std::string> &attached,
              const std::string *next) {
    if (attached) {
        effects.writes.push_back(*attached);
    } else if (next) {
        effects.writes.push_back(*next);
    }
}

void addCodeFolder(OptionEffects &effects, const std::optional<std::string> &attached,
                   const std::string *next) {
    if (attached) {
        effects.runsCodeFrom.push_back(*attached);
    } else if (next) {
        effects.runsCodeFrom.push_back(*next);
    }
}

// The variable that `printf -v NAME` assigns instead of printing.
void printfVariable(const Tokens &args, OptionEffects &effects) {
    if (args.empty() || !args[0].starts_with("-v")) {
        return;
    }
    const std::string *name = args[0].size() > 2 ? &args[0] : arg(args, 0);
    if (!name) {
        return;
    }
    const std::string_view written =
        name == &args[0] ? std::string_view(*name).substr(2) : std::string_view(*name);
    // A name that only the shell knows ("$x", "$_") may hold such a subscript itself.
    effects.runsProgram = effects.runsProgram || subscriptRunsCommand(written) ||
                          written.find_first_of("$`\x1a") != std::string_view::npos;
    const std::string_view variable = written.substr(0, written.find('['));
    effects.setsRiskyVariable = isRiskyEnvironmentName(variable);
    effects.runsProgram = effects.runsProgram || namesProgramSetting(variable);
    // A value that an arithmetic expansion of the variable would evaluate.
    for (const auto &a : args) {
        effects.runsProgram = effects.runsProgram || subscriptRunsCommand(a);
    }
}

// `test -v NAME`, wherever the operator stands in the expression.
void testVariables(const Tokens &args, OptionEffects &effects) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-v" && (subscriptRunsCommand(args[i + 1]) ||
                                args[i + 1].find_first_of("$`\x1a") != std::string::npos)) {
            effects.runsProgram = true;
        }
    }
}

// What a test runner's options make it do besides running the tests.
void addRunnerEffects(const RunnerEffects &runner, OptionEffects &effects) {
    effects.runsProgram = effects.runsProgram || runner.runsProgram;
    effects.leavesMac = effects.leavesMac || runner.leavesMac;
    effects.writes.insert(effects.writes.end(), runner.writes.begin(), runner.writes.end());
    effects.runsCodeFrom.insert(effects.runsCodeFrom.end(), runner.runsCodeFrom.begin(),
                                runner.runsCodeFrom.end());
}

OptionEffects readOnlyOptionEffects(const Tokens &tokens) {
    OptionEffects effects;
    const std::string name = basename(tokens[0]);
    const Tokens args = argsOf(tokens);
    const std::string *a0 = arg(tokens, 0);
    std::optional<std::string> value;
    // The files it writes (sort -o, uniq's output, tree -o) are read with every program's.
    for (const auto &written : filesWrittenBy(tokens).names) {
        effects.writes.push_back(written.name);
    }
    if (name == "sort") {
        eachOption(args, 0, [&](const std::string &a, const std::string *) {
            if (isLongOption(a, "--compress-program", 4)) {
                effects.runsProgram = true;
            }
        });
    } else if (name == "rg") {
        eachOption(args, 0, [&](const std::string &a, const std::string *) {
            if (isExactOption(a, "--pre", value) || isExactOption(a, "--hostname-bin", value)) {
                effects.runsProgram = true;
            }
        });
    } else if (name == "cargo" && a0 && *a0 == "test") {
        eachOption(args, 1, [&](const std::string &a, const std::string *next) {
            if (isExactOption(a, "--config", value)) {
                effects.runsProgram = true; // a configured runner runs the tests
            } else if (isExactOption(a, "--target-dir", value)) {
                addWrite(effects, value, next);
            } else if (isExactOption(a, "--manifest-path", value)) {
                addCodeFolder(effects, value, next);
            }
        });
        // After "--" come the options of the test harness, which can write its log to a file.
        const auto dashes = std::find(args.begin(), args.end(), "--");
        if (dashes != args.end()) {
            const auto from = static_cast<std::size_t>(dashes - args.begin()) + 1;
            for (std::size_t i = from; i < args.size(); ++i) {
                if (isExactOption(args[i], "--logfile", value)) {
                    addWrite(effects, value, i + 1 < args.size() ? &args[i + 1] : nullptr);
                }
            }
        }
    } else if (name == "go" && a0 && *a0 == "test") {
        addRunnerEffects(goTestEffects(std::span(args).subspan(1)), effects);
    } else if (name == "pytest") {
        addRunnerEffects(pytestEffects(args), effects);
    } else if ((name == "python" || name == "python3") && a0 && *a0 == "-m" && tokens.size() > 2 &&
               (tokens[2] == "pytest" || tokens[2] == "unittest")) {
        const auto rest = std::span(args).subspan(2);
        addRunnerEffects(tokens[2] == "pytest" ? pytestEffects(rest) : unittestEffects(rest),
                         effects);
    } else if (name == "swift" && a0 && *a0 == "test") {
        addRunnerEffects(swiftTestEffects(std::span(args).subspan(1)), effects);
    } else if (name == "printf") {
        printfVariable(args, effects);
    } else if (name == "test" || name == "[") {
        testVariables(args, effects);
    } else if (isOneOf(name, {"npm", "npx", "pnpm", "yarn", "bun"})) {
        eachOption(args, 0, [&](const std::string &a, const std::string *next) {
            // A shell for the scripts, options for node, or files of settings that name them.
            if (isExactOption(a, "--script-shell", value) ||
                isExactOption(a, "--node-options", value) ||
                isExactOption(a, "--userconfig", value) ||
                isExactOption(a, "--globalconfig", value)) {
                effects.runsProgram = true;
            }
            // The package whose scripts run.
            if (isExactOption(a, "--prefix", value) || isExactOption(a, "--dir", value) ||
                isExactOption(a, "--cwd", value) || hasShortOption(a, 'C', "", value)) {
                addCodeFolder(effects, value, next);
            }
        });
    } else if (name == "swift") {
        eachOption(args, 0, [&](const std::string &a, const std::string *next) {
            if (isExactOption(a, "--package-path", value) || isExactOption(a, "--chdir", value) ||
                (a.size() > 1 && a[1] == 'C' && hasShortOption(a, 'C', "", value))) {
                addCodeFolder(effects, value, next);
            } else if (a.starts_with("-X") || isExactOption(a, "--toolchain", value) ||
                       isExactOption(a, "--sdk", value) || isExactOption(a, "--swift-sdk", value) ||
                       isExactOption(a, "--destination", value) ||
                       isExactOption(a, "--swift-sdks-path", value)) {
                // Flags handed to the compiler and linker (plugins, other tools) and another
                // toolchain run code that is not the package's.
                effects.runsProgram = true;
            } else if (isExactOption(a, "--scratch-path", value) ||
                       isExactOption(a, "--build-path", value) ||
                       isExactOption(a, "--cache-path", value) ||
                       isExactOption(a, "--config-path", value) ||
                       isExactOption(a, "--security-path", value) ||
                       isExactOption(a, "--xunit-output", value) ||
                       isExactOption(a, "--attachments-path", value) ||
                       isExactOption(a, "--experimental-event-stream-output", value)) {
                addWrite(effects, value, next);
            }
        });
    }
    return effects;
}

OptionEffects gitOptionEffects(std::string_view sub, const Tokens &rest) {
    OptionEffects effects;
    std::optional<std::string> value;
    eachOption(rest, 0, [&](const std::string &a, const std::string *) {
        if (sub == "grep") {
            if (hasShortOption(a, 'O', "ABCefm", value) ||
                isLongOption(a, "--open-files-in-pager", 4)) {
                effects.runsProgram = true; // the pager
            }
        } else if (sub == "ls-remote") {
            if (isLongOption(a, "--upload-pack", 3) || isLongOption(a, "--exec", 5)) {
                effects.runsProgram = true;
            }
        } else if (sub == "branch") {
            if (isLongOption(a, "--edit-description", 4)) {
                effects.runsProgram = true; // the editor
            }
        } else if (sub == "tag") {
            if (hasShortOption(a, 'e', "mFu", value) || isLongOption(a, "--edit", 4)) {
                effects.runsProgram = true;
            }
        }
    });
    return effects;
}

// The files git writes ("--output", with "-C" read already), judged from where the line is.
PolicyRisk writtenClass(const Tokens &tokens, const WritePlace &place) {
    PolicyRisk risk = PolicyRisk::r;
    for (const auto &written : filesWrittenBy(tokens).names) {
        shell::Word target;
        target.value = written.name;
        risk = std::max(risk, writeTargetClass(target, place));
    }
    return risk;
}

PolicyRisk optionClass(const OptionEffects &effects, const WritePlace &place) {
    if (effects.runsProgram) {
        return PolicyRisk::d;
    }
    for (const auto &folder : effects.runsCodeFrom) {
        if (leavesRepository(folder, place)) {
            return PolicyRisk::d;
        }
    }
    PolicyRisk risk =
        effects.setsRiskyVariable || effects.leavesMac ? PolicyRisk::e : PolicyRisk::r;
    for (const auto &path : effects.writes) {
        if (path == "-") {
            continue;
        }
        shell::Word target;
        target.value = path;
        risk = std::max(risk, writeTargetClass(target, place));
    }
    return risk;
}

// The settings with which git runs a program it is given: a pager, an editor, hooks, filters,
// helpers, drivers and "!" aliases, as git's configuration manual lists them.
bool namesProgram(std::string_view key) {
    const std::string lower = text::lowercased(key);
    for (std::string_view exact :
         {"core.pager", "core.editor", "core.sshcommand", "core.hookspath", "core.fsmonitor",
          "core.askpass", "core.gitproxy", "core.alternaterefscommand", "sequence.editor",
          "diff.external", "credential.helper", "gpg.program", "uploadpack.packobjectshook",
          "interactive.difffilter", "sendemail.sendmailcmd", "sendemail.smtpserver"}) {
        if (lower == exact) {
            return true;
        }
    }
    for (std::string_view section : {"alias.", "pager.", "filter.", "include.", "includeif."}) {
        if (lower.starts_with(section)) {
            return true;
        }
    }
    const std::size_t firstDot = lower.find('.');
    const std::size_t lastDot = lower.rfind('.');
    if (firstDot == std::string::npos || firstDot == lastDot) {
        return false;
    }
    const std::string_view section = std::string_view(lower).substr(0, firstDot);
    const std::string_view variable = std::string_view(lower).substr(lastDot + 1);
    const std::pair<std::string_view, std::string_view> perName[] = {
        {"diff", "textconv"}, {"diff", "command"},      {"merge", "driver"},
        {"difftool", "cmd"},  {"mergetool", "cmd"},     {"credential", "helper"},
        {"gpg", "program"},   {"remote", "uploadpack"}, {"remote", "receivepack"},
        {"browser", "cmd"},   {"man", "cmd"},
    };
    return std::any_of(std::begin(perName), std::end(perName), [&](const auto &entry) {
        return entry == std::pair{section, variable};
    });
}

// `git config`: a setting git later runs as a program is running one; the file it writes may
// lie anywhere ("--file"); queries only read.
PolicyRisk configClass(const Tokens &rest, const WritePlace &place) {
    using enum PolicyRisk;
    if (includes(rest, {"--get", "--get-all", "--get-regexp", "--get-urlmatch", "--get-color",
                        "--get-colorbool", "--list", "-l"}) ||
        (!rest.empty() && isOneOf(rest[0], {"get", "list"}))) {
        return v;
    }
    OptionEffects effects;
    std::optional<std::string> value;
    eachOption(rest, 0, [&](const std::string &a, const std::string *next) {
        if (isExactOption(a, "--file", value) || hasShortOption(a, 'f', "", value)) {
            addWrite(effects, value, next);
        }
    });
    bool options = true;
    bool program = false;
    std::size_t words = 0;
    for (const auto &a : rest) {
        if (options && a == "--") {
            options = false;
        } else if (!options || !a.starts_with("-")) {
            ++words;
            program = program || namesProgram(a);
        }
    }
    // "git config core.pager" with nothing after the name only reads it.
    const bool writes = words > 1 || includes(rest, {"--unset", "--unset-all", "--add",
                                                     "--replace-all", "--rename-section"});
    if (program && writes) {
        return d;
    }
    return std::max(v, optionClass(effects, place));
}

// `git push`: forcing in any spelling ("-f" in a bundle such as "-fu", "+ref", "--mirror",
// which also deletes what the remote has beyond the local refs) or deleting remote refs
// (":ref", "--delete", "--prune") drops history elsewhere; a receive-pack program runs.
PolicyRisk pushClass(const Tokens &rest) {
    using enum PolicyRisk;
    const auto read = readArguments(rest, gitOptions("push"));
    if (hasOption(read, "force") || hasOption(read, "mirror") || hasOption(read, "delete") ||
        hasOption(read, "prune") || hasOption(read, "receive-pack") || hasOption(read, "exec")) {
        return d;
    }
    for (const auto &a : read) {
        if ((a.isOption && a.written == "--delete-force") ||
            (!a.isOption && (a.written.starts_with("+") || a.written.starts_with(":")))) {
            return d;
        }
    }
    return f;
}

// The first operand of a git sub-command that has sub-commands of its own.
std::string firstOperand(const Tokens &rest) {
    for (const auto &a : rest) {
        if (!a.starts_with("-")) {
            return a;
        }
    }
    return {};
}

PolicyRisk tableClass(std::string_view word, const std::vector<std::string> &tokens);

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
    return commandClass(word, tokens, WritePlace{});
}

bool namesUnlistedProgram(std::string_view word) {
    const std::size_t slash = word.find_last_of("/\\");
    if (slash == std::string_view::npos) {
        return false;
    }
    if (word.find('\\') != std::string_view::npos) {
        return true;
    }
    const std::string folder = path::collapse(word.substr(0, slash)).text;
    return !isOneOf(folder, {"/bin", "/usr/bin", "/usr/local/bin", "/opt/homebrew/bin", "/sbin",
                             "/usr/sbin", "/usr/local/sbin", "/opt/homebrew/sbin"});
}

bool readsFoldersWhole(const std::vector<std::string> &tokens) {
    if (tokens.empty()) {
        return false;
    }
    const std::string name = basename(tokens[0]);
    if (name == "rg") {
        return true;
    }
    if (!isOneOf(name, {"grep", "egrep", "fgrep"})) {
        return false;
    }
    bool recursive = false;
    std::optional<std::string> value;
    eachOption(argsOf(tokens), 0, [&](const std::string &a, const std::string *next) {
        recursive = recursive || hasShortOption(a, 'r', "ABCDdefm", value) ||
                    hasShortOption(a, 'R', "ABCDdefm", value) ||
                    isLongOption(a, "--recursive", 4) ||
                    isLongOption(a, "--dereference-recursive", 4) ||
                    (isLongOption(a, "--directories", 4, value) && value == "recurse") ||
                    (hasShortOption(a, 'd', "ABCDefm", value) &&
                     (value ? *value == "recurse" : next && *next == "recurse"));
    });
    return recursive;
}

bool runsProjectCode(const std::vector<std::string> &tokens) {
    if (tokens.size() < 2) {
        return basename(tokens.empty() ? std::string() : tokens[0]) == "pytest";
    }
    const std::string name = basename(tokens[0]);
    const std::string &a0 = tokens[1];
    if (name == "swift") {
        return a0 == "test" || a0 == "package"; // the manifest is a program
    }
    if (name == "cargo" || name == "go") {
        return a0 == "test";
    }
    if (isOneOf(name, {"npm", "npx", "pnpm", "yarn", "bun"})) {
        return isOneOf(a0, {"test", "lint", "typecheck", "check"});
    }
    if (name == "python" || name == "python3") {
        return isOneOf(a0, {"pytest", "unittest"}) ||
               (a0 == "-m" && argIs(tokens, 1, {"pytest", "unittest"}));
    }
    return name == "pytest";
}

PolicyRisk commandClass(std::string_view word, const std::vector<std::string> &tokens,
                        const WritePlace &place) {
    // Only a program from the system's own folders is the program its name says.
    if (namesUnlistedProgram(word)) {
        return PolicyRisk::d;
    }
    const PolicyRisk base = tableClass(word, tokens);
    if (base != PolicyRisk::r || tokens.empty()) {
        return base;
    }
    return std::max(base, optionClass(readOnlyOptionEffects(tokens), place));
}

namespace {

PolicyRisk tableClass(std::string_view word, const std::vector<std::string> &tokens) {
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
    // Moving along the folder stack reads nothing, as `cd` does (where the line is then, the
    // line's reading follows).
    if (words::readOnlyCommands().contains(name) || isOneOf(name, {"pushd", "popd", "dirs"})) {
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

} // namespace

PolicyRisk gitClass(const std::vector<std::string> &tokens) {
    return gitClass(tokens, WritePlace{});
}

PolicyRisk unknownWordsClass(const std::vector<std::string> &tokens, PolicyRisk known) {
    using enum PolicyRisk;
    const auto unknown = [](const std::string &t) { return shell::holdsUnknownText(t); };
    if (tokens.size() < 2 || std::none_of(tokens.begin() + 1, tokens.end(), unknown)) {
        return known;
    }
    const std::string name = basename(tokens[0]);
    const auto argUnknown = [&](std::size_t index) {
        return index + 1 < tokens.size() && unknown(tokens[index + 1]);
    };
    // Any option may stand there: git's --force and --hard, find's -delete, wget's -O, a test
    // runner's plugins, sort's compression program, tree's output file. Only the value of an
    // option, after its "=" or after an option that takes a text (git's message, count,
    // format), stays the value.
    if (name == "git") {
        for (std::size_t i = 1; i < tokens.size(); ++i) {
            const std::string &t = tokens[i];
            if (!unknown(t)) {
                continue;
            }
            const std::size_t hole = t.find(shell::unknownText);
            const bool optionValue =
                t.starts_with("-") && (t.substr(0, hole).find('=') != std::string::npos ||
                                       (!t.starts_with("--") && hole > 2));
            // "-m MSG", "-am MSG": a bundle whose last letter takes the next word.
            const std::string &before = tokens[i - 1];
            const bool afterTextOption =
                isOneOf(before,
                        {"--message", "--max-count", "--author", "--format", "--pretty", "--grep",
                         "--since", "--until", "--date", "--skip", "--committer"}) ||
                (before.size() >= 2 && before[0] == '-' && before[1] != '-' &&
                 std::string_view("mnSG").find(before.back()) != std::string_view::npos &&
                 std::all_of(before.begin() + 1, before.end(), [](char c) {
                     return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                 }));
            if (!optionValue && !afterTextOption) {
                return d;
            }
        }
        return known;
    }
    if (isOneOf(name, {"gh", "swift", "wget", "rsync", "find", "python", "python3", "pytest",
                       "sort", "rg", "tree"})) {
        return d;
    }
    if ((name == "cargo" || name == "go") && (argUnknown(0) || tokens[1] == "test")) {
        return d;
    }
    // The families decide on their sub-command; an npm script that reads as testing reads
    // its options too.
    if (isOneOf(name, {"npm", "npx", "pnpm", "yarn", "bun"})) {
        return argUnknown(0) || known == r ? d : known;
    }
    if (isOneOf(name, {"vercel", "fly", "supabase", "terraform", "kubectl", "helm"})) {
        return argUnknown(0) ? d : known;
    }
    if (name == "open") {
        return std::max(known, e); // an address of any scheme
    }
    if (name == "uniq") {
        return std::max(known, e); // an output file anywhere
    }
    if (name == "printf") {
        return argUnknown(0) ? d : known; // "-v" and a name whose subscript runs a command
    }
    if (name == "test" || name == "[") {
        for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
            if ((tokens[i] == "-v" || unknown(tokens[i])) && unknown(tokens[i + 1])) {
                return d;
            }
        }
    }
    return known;
}

bool gitSettingForcesPush(std::string_view setting) {
    const std::size_t equals = setting.find('=');
    const std::string key = text::lowercased(setting.substr(0, equals));
    const std::string value = text::lowercased(
        equals == std::string_view::npos ? std::string_view("true") : setting.substr(equals + 1));
    if (!key.starts_with("remote.")) {
        return false;
    }
    if (key.ends_with(".push")) {
        return value.starts_with("+");
    }
    return key.ends_with(".mirror") && isOneOf(value, {"true", "yes", "on", "1", ""});
}

void notePushSettings(const std::vector<std::string> &tokens, WritePlace &place) {
    std::size_t i = 1;
    while (i < tokens.size() && tokens[i].starts_with("-")) {
        i += isOneOf(tokens[i], {"-C", "-c", "--git-dir", "--work-tree", "--config-env"}) ? 2 : 1;
    }
    if (i >= tokens.size()) {
        return;
    }
    const std::string &sub = tokens[i];
    std::vector<std::string> operands;
    bool mirrors = false;
    for (std::size_t k = i + 1; k < tokens.size(); ++k) {
        const std::string &a = tokens[k];
        if (isOneOf(a, {"--file", "-f", "--blob", "--type", "--default", "--comment", "--value",
                        "-t", "-m", "--track", "--master"})) {
            ++k;
        } else if (a == "--mirror" || a == "--mirror=push") {
            mirrors = true;
        } else if (!a.starts_with("-")) {
            operands.push_back(a);
        }
    }
    if (sub == "config") {
        if (!operands.empty() && isOneOf(operands[0], {"set", "add"})) {
            operands.erase(operands.begin());
        }
        if (operands.size() >= 2 && gitSettingForcesPush(operands[0] + "=" + operands[1])) {
            place.pushForces = true;
        }
    } else if (sub == "remote" && mirrors && !operands.empty() && operands[0] == "add") {
        place.pushForces = true;
    }
}

PolicyRisk gitClass(const std::vector<std::string> &tokens, const WritePlace &place) {
    using enum PolicyRisk;
    if (tokens.size() < 2 || namesUnlistedProgram(tokens[0])) {
        return d;
    }
    // "-C DIR" moves git to DIR, where the names it is given are read from.
    WritePlace at = place;
    std::size_t i = 1;
    while (i < tokens.size()) {
        const std::string &t = tokens[i];
        // Another repository brings its own settings and hooks, which name programs.
        std::optional<std::string> folder;
        if ((t == "-C" || t == "--git-dir" || t == "--work-tree") && i + 1 < tokens.size()) {
            folder = tokens[i + 1];
        } else if (t.starts_with("--git-dir=") || t.starts_with("--work-tree=")) {
            folder = t.substr(t.find('=') + 1);
        }
        if (folder && leavesRepository(*folder, at)) {
            return d;
        }
        if (folder && t == "-C" && !folder->empty()) {
            std::vector<std::string> moved{*folder};
            if (!folder->starts_with("/")) {
                for (const auto &from : at.folders) {
                    moved.push_back(from + "/" + *folder);
                }
            }
            at.folders = std::move(moved);
        }
        // A setting given for this run, its value read from the environment, or another
        // folder of git's own programs: what git runs then is not the command it was asked.
        std::optional<std::string> value;
        if (isExactOption(t, "--config-env", value)) {
            const std::string *setting = value ? &*value : arg(tokens, i);
            const std::string key =
                setting ? text::lowercased(std::string_view(*setting).substr(0, setting->find('=')))
                        : std::string();
            // A setting whose value only the environment holds: a program to run, or a
            // remote's pushes that may force.
            if (setting &&
                (namesProgram(key) || (key.starts_with("remote.") &&
                                       (key.ends_with(".push") || key.ends_with(".mirror"))))) {
                return d;
            }
        } else if (t.starts_with("--exec-path=")) {
            return d;
        }
        if (t == "-C" || t == "--git-dir" || t == "--work-tree" ||
            (t == "--config-env" && !value)) {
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
    // An "ext::" address is a command that git runs to reach the remote (once the protocol is
    // allowed, which the line or the settings may do); as a setting, it runs at git's next
    // fetch.
    if (std::any_of(rest.begin(), rest.end(), [&](const std::string &t) {
            return t.starts_with("ext::") || (sub == "config" && t.find("ext::") != t.npos);
        })) {
        return d;
    }
    if (includes(rest, {"--hard"}) ||
        (sub == "reset" && hasOption(readArguments(rest, gitOptions("reset")), "hard"))) {
        return d;
    }
    // Commands that drop history or refs for good: expiring or deleting reflog entries,
    // dropping stashes, removing or pruning worktrees.
    const std::string operand = firstOperand(rest);
    if ((sub == "reflog" && isOneOf(operand, {"expire", "delete"})) ||
        (sub == "stash" && isOneOf(operand, {"drop", "clear"})) ||
        (sub == "worktree" && isOneOf(operand, {"remove", "move", "prune"}))) {
        return d;
    }
    if (sub == "worktree" && operand != "list") {
        if (!isOneOf(operand, {"add", "lock", "unlock", "repair"})) {
            return d;
        }
        // `worktree add PATH` checks a branch out at PATH.
        PolicyRisk risk = v;
        if (operand == "add") {
            const auto read = readArguments(rest, gitOptions("worktree"));
            const auto operands = operandsOf(read);
            if (operands.size() >= 2) {
                shell::Word target;
                target.value = operands[1];
                risk = std::max(risk, writeTargetClass(target, at));
            }
        }
        return risk;
    }
    if (isOneOf(sub,
                {"status", "log", "diff", "show", "blame", "rev-parse", "ls-files", "ls-remote",
                 "describe", "cat-file", "reflog", "shortlog", "grep", "whatchanged", "worktree",
                 "hash-object", "for-each-ref", "merge-base", "get-url"})) {
        return std::max(optionClass(gitOptionEffects(sub, rest), at), writtenClass(tokens, place));
    }
    if (sub == "branch" || sub == "tag") {
        // Deleting a ref, or forcing one onto another commit (which drops what it held).
        const auto read = readArguments(rest, gitOptions(sub));
        if (hasOption(read, "delete") || hasOption(read, "force") ||
            hasShortOnlyOption(read, 'D') || hasShortOnlyOption(read, 'M') ||
            hasShortOnlyOption(read, 'C')) {
            return d;
        }
        // Renaming, copying or pointing a branch at another upstream writes refs.
        const PolicyRisk writes = hasOption(read, "move") || hasOption(read, "copy") ||
                                          hasOption(read, "set-upstream-to") ||
                                          hasOption(read, "unset-upstream")
                                      ? v
                                      : r;
        return std::max(
            {writes, optionClass(gitOptionEffects(sub, rest), at), writtenClass(tokens, place)});
    }
    if (sub == "remote") {
        return includes(rest, {"add", "remove", "set-url", "prune", "--delete", "--move", "--copy"})
                   ? v
                   : r;
    }
    if (sub == "config") {
        return configClass(rest, at);
    }
    // Each line of a rebase's "--exec" runs in a shell.
    if (sub == "rebase" && hasOption(readArguments(rest, gitOptions("rebase")), "exec")) {
        return d;
    }
    if (isOneOf(sub, {"add", "commit", "checkout", "switch", "restore", "mv", "apply", "revert",
                      "cherry-pick", "stash", "am", "reset", "rebase"})) {
        return v;
    }
    if (sub == "push") {
        return place.pushForces ? d : pushClass(rest);
    }
    if (sub == "merge") {
        return f;
    }
    return d;
}

} // namespace tarnwick::ActionClassifier
