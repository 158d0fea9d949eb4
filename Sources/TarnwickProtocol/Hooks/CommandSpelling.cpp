#include "TarnwickProtocol/Hooks/CommandSpelling.h"

#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/BraceExpansion.h"
#include "TarnwickProtocol/Hooks/CommandOptions.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"
#include "TarnwickProtocol/Hooks/WrittenFiles.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>

namespace tarnwick::ActionClassifier {

namespace {

using Words = std::vector<std::string>;

constexpr int maxDepth = 8;

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

std::string joined(std::span<const std::string> words) {
    std::string out;
    for (const auto &w : words) {
        if (!out.empty()) {
            out += ' ';
        }
        out += w;
    }
    return out;
}

// "NAME=value" as bash takes an assignment before a command word.
bool isAssignment(const shell::Word &word) {
    const std::size_t equals = word.raw.find('=');
    if (equals == std::string::npos || equals == 0) {
        return false;
    }
    const std::string_view name = std::string_view(word.raw).substr(0, equals);
    if (name[0] >= '0' && name[0] <= '9') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9');
    });
}

bool isAssignmentText(std::string_view text) {
    shell::Word word;
    word.raw = text;
    return isAssignment(word);
}

// The options of the programs that run another command, and where that command begins.
constexpr std::array xargsOptions{
    OptionSpec{'0', "null", OptionValue::none},
    OptionSpec{'a', "arg-file", OptionValue::required},
    OptionSpec{'d', "delimiter", OptionValue::required},
    OptionSpec{'E', "", OptionValue::required},
    OptionSpec{'e', "eof", OptionValue::optional},
    OptionSpec{'I', "", OptionValue::required},
    OptionSpec{'i', "replace", OptionValue::optional},
    OptionSpec{'L', "max-lines", OptionValue::required},
    OptionSpec{'l', "", OptionValue::optional},
    OptionSpec{'n', "max-args", OptionValue::required},
    OptionSpec{'P', "max-procs", OptionValue::required},
    OptionSpec{'s', "max-chars", OptionValue::required},
    OptionSpec{0, "process-slot-var", OptionValue::required},
};
constexpr std::array sudoOptions{
    OptionSpec{'u', "user", OptionValue::required},
    OptionSpec{'g', "group", OptionValue::required},
    OptionSpec{'h', "host", OptionValue::required},
    OptionSpec{'p', "prompt", OptionValue::required},
    OptionSpec{'C', "close-from", OptionValue::required},
    OptionSpec{'r', "role", OptionValue::required},
    OptionSpec{'t', "type", OptionValue::required},
    OptionSpec{'U', "other-user", OptionValue::required},
    OptionSpec{'D', "chdir", OptionValue::required},
    OptionSpec{'R', "chroot", OptionValue::required},
    OptionSpec{'T', "command-timeout", OptionValue::required},
};
constexpr std::array timeoutOptions{
    OptionSpec{'s', "signal", OptionValue::required},
    OptionSpec{'k', "kill-after", OptionValue::required},
};
constexpr std::array niceOptions{OptionSpec{'n', "adjustment", OptionValue::required}};
constexpr std::array stdbufOptions{
    OptionSpec{'i', "input", OptionValue::required},
    OptionSpec{'o', "output", OptionValue::required},
    OptionSpec{'e', "error", OptionValue::required},
};
constexpr std::array ioniceOptions{
    OptionSpec{'c', "class", OptionValue::required},
    OptionSpec{'n', "classdata", OptionValue::required},
};
constexpr std::array execOptions{OptionSpec{'a', "", OptionValue::required}};
constexpr std::array flockOptions{
    OptionSpec{'w', "timeout", OptionValue::required},
    OptionSpec{'E', "conflict-exit-code", OptionValue::required},
    OptionSpec{'c', "command", OptionValue::required},
};
constexpr std::array sshOptions{
    OptionSpec{'b', "", OptionValue::required}, OptionSpec{'c', "", OptionValue::required},
    OptionSpec{'D', "", OptionValue::required}, OptionSpec{'E', "", OptionValue::required},
    OptionSpec{'e', "", OptionValue::required}, OptionSpec{'F', "", OptionValue::required},
    OptionSpec{'I', "", OptionValue::required}, OptionSpec{'i', "", OptionValue::required},
    OptionSpec{'J', "", OptionValue::required}, OptionSpec{'L', "", OptionValue::required},
    OptionSpec{'l', "", OptionValue::required}, OptionSpec{'m', "", OptionValue::required},
    OptionSpec{'O', "", OptionValue::required}, OptionSpec{'o', "", OptionValue::required},
    OptionSpec{'p', "", OptionValue::required}, OptionSpec{'Q', "", OptionValue::required},
    OptionSpec{'R', "", OptionValue::required}, OptionSpec{'S', "", OptionValue::required},
    OptionSpec{'W', "", OptionValue::required}, OptionSpec{'w', "", OptionValue::required},
};
constexpr std::array suOptions{
    OptionSpec{'c', "command", OptionValue::required},
    OptionSpec{'s', "shell", OptionValue::required},
    OptionSpec{'g', "group", OptionValue::required},
};

class Reader {
public:
    explicit Reader(std::size_t budget) : budget_(budget) {}

    void line(std::string_view text, int depth) {
        if (depth > maxDepth) {
            return;
        }
        script(shell::read(text).script, depth);
    }

    std::vector<std::string> spellings;
    std::vector<std::string> written;
    std::vector<WrittenPattern> writtenPatterns;
    bool hiddenToo = false; // the line turns on dotglob, or GLOBIGNORE, which does

private:
    void script(const shell::Script &s, int depth) {
        if (depth > maxDepth) {
            return;
        }
        for (const auto &span : shell::commands(s)) {
            std::vector<const shell::Word *> words;
            for (std::size_t i = span.first; i < span.last; ++i) {
                const shell::Token &token = s.tokens[i];
                for (const auto &run : token.word.runs) {
                    script(run, depth + 1);
                }
                if (token.kind == shell::TokenKind::word) {
                    words.push_back(&token.word);
                } else if (token.kind == shell::TokenKind::paren) {
                    command(words, depth);
                    words.clear();
                } else if (redirectionWritesFile(token)) {
                    redirectTarget(token.word);
                }
            }
            command(words, depth);
        }
        for (const auto &token : s.tokens) {
            for (const auto &run : token.bodyRuns) {
                script(run, depth + 1);
            }
        }
    }

    void command(const std::vector<const shell::Word *> &words, int depth) {
        if (words.empty()) {
            return;
        }
        Words read;
        std::size_t first = 0;
        for (const auto *w : words) {
            read.push_back(w->value);
        }
        add(spellings, joined(read));
        // Leading assignments and reserved words run nothing of their own.
        while (first < words.size() &&
               (isAssignment(*words[first]) ||
                (!words[first]->quoted &&
                 isOneOf(words[first]->raw,
                         {"if", "then", "else", "elif", "do", "while", "until", "!", "{", "}"})))) {
            ++first;
        }
        stripped(Words(read.begin() + static_cast<std::ptrdiff_t>(first), read.end()), depth);
    }

    // After the wrappers that only run the command after them.
    void stripped(Words w, int depth) {
        bool fromInput = false;
        for (int rounds = 0; rounds < 16 && !w.empty(); ++rounds) {
            const std::string name =
                namesUnlistedProgram(w[0]) ? w[0] : ActionClassifier::basename(w[0]);
            const std::span<const std::string> args(w.begin() + 1, w.end());
            if (name == "eval") {
                line(joined(args), depth + 1);
                return;
            }
            if (isOneOf(name, {"bash", "sh", "zsh", "dash", "ksh"})) {
                // "-c STRING": the string is a script; any bundle holding "c" gives it.
                for (std::size_t i = 0; i < args.size() && args[i].starts_with("-"); ++i) {
                    if (!args[i].starts_with("--") && args[i].find('c') != std::string::npos &&
                        i + 1 < args.size()) {
                        line(args[i + 1], depth + 1);
                        return;
                    }
                }
                break;
            }
            if (name == "su" || name == "flock") {
                const auto opts =
                    readArguments(args, name == "su" ? std::span<const OptionSpec>(suOptions)
                                                     : std::span<const OptionSpec>(flockOptions));
                for (const auto &a : opts) {
                    if (a.isOption && a.spec && a.spec->shortName == 'c' && a.value) {
                        line(*a.value, depth + 1);
                        return;
                    }
                }
                if (name == "su") {
                    break;
                }
                w = after(args, flockOptions, 1); // the lock file, then the command
                continue;
            }
            if (name == "ssh") {
                const Words rest = after(args, sshOptions, 1); // the host, then the command
                line(joined(rest), depth + 1);
                return;
            }
            if (name == "watch") {
                const auto opts = readArguments(args, {}, exactStyle);
                line(joined(operandsOf(opts)), depth + 1);
                return;
            }
            if (name == "find") {
                findCommands(args, depth);
                break;
            }
            if (name == "env") {
                w = envCommand(args);
            } else if (name == "xargs") {
                w = after(args, xargsOptions, 0);
                fromInput = true; // its operands come from its input
            } else if (isOneOf(name, {"sudo", "doas"})) {
                w = after(args, sudoOptions, 0);
            } else if (name == "timeout") {
                w = after(args, timeoutOptions, 1); // the duration
            } else if (name == "nice") {
                w = after(args, niceOptions, 0);
            } else if (name == "stdbuf") {
                w = after(args, stdbufOptions, 0);
            } else if (name == "ionice") {
                w = after(args, ioniceOptions, 0);
            } else if (isOneOf(name, {"chrt", "taskset"})) {
                w = after(args, {}, 1); // the priority or the processor mask
            } else if (name == "exec") {
                w = after(args, execOptions, 0);
            } else if (isOneOf(name, {"command", "builtin", "nohup", "setsid", "unbuffer",
                                      "caffeinate", "time"})) {
                w = after(args, {}, 0);
            } else {
                break;
            }
            add(spellings, joined(w));
        }
        if (!w.empty()) {
            program(std::move(w), fromInput);
        }
    }

    // The command after the options (and `skip` further operands) of a wrapper; its options
    // end at the first operand.
    static Words after(std::span<const std::string> args, std::span<const OptionSpec> specs,
                       std::size_t skip) {
        std::size_t i = 0;
        while (i < args.size()) {
            const std::string &a = args[i];
            if (a == "--") {
                ++i;
                break;
            }
            if (a.size() < 2 || a[0] != '-') {
                break;
            }
            // Read alone, an option whose value is the next argument has none yet.
            const auto one = readArguments(args.subspan(i, 1), specs);
            const bool takesNext = !one.empty() && one.back().spec &&
                                   one.back().spec->value == OptionValue::required &&
                                   !one.back().value;
            i += takesNext ? 2 : 1;
        }
        i = std::min(i + skip, args.size());
        return Words(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    }

    // `env [OPTION]... [NAME=VALUE]... COMMAND`; "-S STRING" splits the string into the
    // words of the command.
    static Words envCommand(std::span<const std::string> args) {
        std::size_t i = 0;
        while (i < args.size()) {
            const std::string &a = args[i];
            const std::string *next = i + 1 < args.size() ? &args[i + 1] : nullptr;
            if (a == "--") {
                ++i;
                break;
            }
            if (isAssignmentText(a)) {
                ++i;
                continue;
            }
            if (a.size() < 2 || a[0] != '-') {
                break;
            }
            std::optional<std::string> split;
            std::size_t used = 1;
            if (a.starts_with("--split-string=")) {
                split = a.substr(15);
            } else if (a == "--split-string" && next) {
                split = *next;
                used = 2;
            } else if (!a.starts_with("--") && a.find('S') != std::string::npos) {
                const std::size_t at = a.find('S');
                if (at + 1 < a.size()) {
                    split = a.substr(at + 1);
                } else if (next) {
                    split = *next;
                    used = 2;
                }
            } else if ((a == "-u" || a == "-C" || a == "--unset" || a == "--chdir") && next) {
                used = 2;
            }
            if (split) {
                Words words = tokenize(*split);
                words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i + used),
                             args.end());
                return envCommand(words);
            }
            i += used;
        }
        return Words(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())),
                     args.end());
    }

    // `find ... -exec CMD {} ;`: each command it runs.
    void findCommands(std::span<const std::string> args, int depth) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (!isOneOf(args[i], {"-exec", "-execdir", "-ok", "-okdir"})) {
                continue;
            }
            Words run;
            for (++i; i < args.size() && args[i] != ";" && args[i] != "+"; ++i) {
                run.push_back(args[i]);
            }
            if (!run.empty()) {
                add(spellings, joined(run));
                stripped(std::move(run), depth + 1);
            }
        }
    }

    void program(Words w, bool fromInput = false) {
        collectWrites(w, fromInput);
        std::string name = namesUnlistedProgram(w[0]) ? w[0] : ActionClassifier::basename(w[0]);
        Words lead{name};
        std::span<const std::string> args(w.begin() + 1, w.end());
        std::span<const OptionSpec> specs;
        Words globals;
        if (name == "git") {
            const auto read = readArguments(args, gitGlobalOptions(), exactStyle);
            std::size_t used = 0;
            for (const auto &a : read) {
                if (!a.isOption) {
                    break;
                }
                used += a.value && a.written.find('=') == std::string::npos ? 2 : 1;
            }
            args = args.subspan(std::min(used, args.size()));
            if (!args.empty()) {
                lead.push_back(args[0]);
                specs = gitOptions(args[0]);
                args = args.subspan(1);
            }
        } else if (name == "rm") {
            specs = rmOptions();
        }
        Words plain = lead;
        plain.insert(plain.end(), args.begin(), args.end());
        add(spellings, joined(plain));
        if (specs.empty()) {
            return;
        }
        const auto read = readArguments(args, specs);
        // A push that forces by its refspecs or by mirroring is spelt as forcing too.
        const bool impliedForce = lead.size() == 2 && lead[1] == "push" &&
                                  (hasOption(read, "mirror") ||
                                   std::any_of(read.begin(), read.end(), [](const ReadArgument &a) {
                                       return !a.isOption && a.written.starts_with("+");
                                   }));
        add(spellings, longSpelling(lead, read, specs, impliedForce));
        add(spellings, shortSpelling(lead, read, specs, impliedForce, false));
        add(spellings, shortSpelling(lead, read, specs, impliedForce, true));
    }

    // The first letter of the table that names the same long option ("-R" is "-r" for rm).
    static char shortLetter(const OptionSpec &spec, std::span<const OptionSpec> specs) {
        if (spec.longName.empty()) {
            return spec.shortName;
        }
        for (const auto &other : specs) {
            if (other.longName == spec.longName && other.shortName) {
                return other.shortName;
            }
        }
        return 0;
    }

    static std::string longSpelling(const Words &lead, const std::vector<ReadArgument> &read,
                                    std::span<const OptionSpec> specs, bool impliedForce) {
        Words out = lead;
        if (impliedForce) {
            out.emplace_back("--force");
        }
        for (const auto &a : read) {
            if (!a.isOption || !a.spec) {
                out.push_back(a.written);
                continue;
            }
            if (a.spec->longName.empty()) {
                out.push_back(std::string("-") + shortLetter(*a.spec, specs));
            } else {
                out.push_back("--" + std::string(a.spec->longName));
            }
            if (a.value) {
                if (a.spec->value == OptionValue::optional) {
                    out.back() += "=" + *a.value;
                } else {
                    out.push_back(*a.value);
                }
            }
        }
        return joined(out);
    }

    static std::string shortSpelling(const Words &lead, const std::vector<ReadArgument> &read,
                                     std::span<const OptionSpec> specs, bool impliedForce,
                                     bool sorted) {
        std::string bundle = impliedForce ? "f" : "";
        Words rest;
        for (const auto &a : read) {
            const char letter = a.isOption && a.spec ? shortLetter(*a.spec, specs) : 0;
            if (letter && !a.value) {
                if (bundle.find(letter) == std::string::npos) {
                    bundle += letter;
                }
                continue;
            }
            if (!a.isOption || !a.spec) {
                rest.push_back(a.written);
            } else if (letter) {
                rest.push_back(std::string("-") + letter);
                rest.push_back(*a.value);
            } else {
                rest.push_back("--" + std::string(a.spec->longName) +
                               (a.value ? "=" + *a.value : ""));
            }
        }
        if (sorted) {
            std::sort(bundle.begin(), bundle.end());
        }
        Words out = lead;
        if (!bundle.empty()) {
            out.push_back("-" + bundle);
        }
        out.insert(out.end(), rest.begin(), rest.end());
        return joined(out);
    }

    // The files the program writes or removes.
    void collectWrites(const Words &words, bool fromInput) {
        const WrittenFiles files =
            fromInput ? filesWrittenWithUnknownOperands(words) : filesWrittenBy(words);
        for (const auto &n : files.names) {
            writtenName(n);
        }
    }

    // A redirection's target, as brace expansion makes it.
    void redirectTarget(const shell::Word &target) {
        const auto expanded = shell::expandBraces(target);
        if (!expanded) {
            writtenName({".", Reach::anyBelow, true}); // a name too long to read: anything
            return;
        }
        for (const auto &word : *expanded) {
            writtenName({word.value});
        }
    }

    void writtenName(const WrittenName &n) {
        std::string plain = plainName(n.name);
        add(written, plain);
        if ((n.reach != Reach::name || path::holdsPattern(plain)) &&
            patternsSeen_.insert({plain, n.reach}).second) {
            if (plain.size() > budget_) {
                budget_ = 0;
                return;
            }
            budget_ -= plain.size();
            // The names a program comes upon in a folder may be hidden ones.
            const bool anyBelow = n.reach == Reach::anyBelow;
            writtenPatterns.push_back({std::move(plain),
                                       {hiddenToo || n.hiddenToo || anyBelow, anyBelow, true},
                                       n.reach == Reach::wholeFolder});
        }
    }

    std::set<std::pair<std::string, Reach>> patternsSeen_;

    void add(std::vector<std::string> &to, std::string text) {
        if (text.empty() || text.size() > budget_) {
            budget_ = 0;
            return;
        }
        budget_ -= text.size();
        to.push_back(std::move(text));
    }

    std::size_t budget_;
};

// Each spelling is at most a few times its command, and a command nested in eval or `bash -c`
// is read at most maxDepth times over.
std::size_t budgetFor(std::string_view line) {
    return 16 * line.size() + 4096;
}

} // namespace

CommandReading readCommandLine(std::string_view line) {
    Reader reader(budgetFor(line));
    reader.hiddenToo = line.find("dotglob") != std::string_view::npos ||
                       line.find("GLOBIGNORE") != std::string_view::npos;
    // bash drops NUL bytes from a script it reads; an argument ends at the first one.
    if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
        reader.line(shell::withoutNulBytes(line), 0);
        reader.line(line.substr(0, nul), 0);
    } else {
        reader.line(line, 0);
    }
    CommandReading reading{std::move(reader.spellings), std::move(reader.written),
                           std::move(reader.writtenPatterns)};
    std::sort(reading.spellings.begin(), reading.spellings.end());
    reading.spellings.erase(std::unique(reading.spellings.begin(), reading.spellings.end()),
                            reading.spellings.end());
    return reading;
}

} // namespace tarnwick::ActionClassifier
