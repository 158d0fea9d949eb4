// An allow rule meets only what bash reads as one simple command: a rule that allows every
// command is checked against a small reader of its own, which knows only quotes, escapes and
// comments and says "compound" only where it is sure, and against real bash, asked (without
// running anything) which commands the line holds: one at most, with the words the policy
// read. A line the starter policy blocks stays blocked when `bash -c` or a shell reading its
// input runs it, and when a wrapper runs it unless its text alone met the rule. A protected path
// stays protected however the working folder is written in front of it.

#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Policy/Policy.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include "Support/Bash.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarnwick;

constexpr std::size_t maxInput = 1 << 20;
constexpr std::size_t maxPattern = 4096;

enum class Sure : std::uint8_t { simple, compound, unsure };

bool isSpecialParameter(char c) {
    return c == '$' || c == '?' || c == '#' || c == '!' || c == '@' || c == '*' || c == '-' ||
           (c >= '0' && c <= '9');
}

bool isMeta(char c) {
    return c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')' ||
           c == '\n' || c == '\r';
}

// Structure that bash certainly sees: an operator or line end outside quotes, a command
// substitution or backtick outside single quotes, or an unclosed quote. "${", "$((" and "$["
// it does not try to read.
Sure reference(std::string_view s) {
    bool inWord = false;
    bool dollar = false; // an unescaped "$" just passed
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\' && i + 1 < s.size() && s[i + 1] == '\n') {
            ++i; // a line continuation is no byte at all
            continue;
        }
        const bool afterDollar = dollar;
        dollar = c == '$';
        if (c == ' ' || c == '\t') {
            inWord = false;
            continue;
        }
        if (c == '#' && !inWord) {
            while (i + 1 < s.size() && s[i + 1] != '\n') {
                ++i;
            }
            continue;
        }
        if (isMeta(c) || c == '`') {
            return Sure::compound;
        }
        inWord = true;
        if (c == '\\') {
            if (i + 1 == s.size()) {
                return Sure::compound;
            }
            ++i;
            dollar = false;
        } else if (c == '$' && i + 1 < s.size() && isSpecialParameter(s[i + 1])) {
            ++i; // "$$", "$?": a "(" after them opens nothing
            dollar = false;
        } else if (c == '$' && i + 1 < s.size() && s[i + 1] == '(') {
            return i + 2 < s.size() && s[i + 2] == '(' ? Sure::unsure : Sure::compound;
        } else if (c == '$' && i + 1 < s.size() && (s[i + 1] == '{' || s[i + 1] == '[')) {
            return Sure::unsure;
        } else if (c == '\'' && afterDollar) {
            for (++i; i < s.size() && s[i] != '\''; ++i) {
                i += s[i] == '\\' ? 1 : 0;
            }
            if (i >= s.size()) {
                return Sure::compound;
            }
        } else if (c == '\'') {
            i = s.find('\'', i + 1);
            if (i == std::string_view::npos) {
                return Sure::compound;
            }
        } else if (c == '"') {
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\') {
                    ++i;
                } else if (s[i] == '$' && i + 1 < s.size() && isSpecialParameter(s[i + 1])) {
                    ++i;
                } else if (s[i] == '`') {
                    return Sure::compound;
                } else if (s[i] == '$' && i + 1 < s.size() &&
                           (s[i + 1] == '(' || s[i + 1] == '{' || s[i + 1] == '[')) {
                    return s[i + 1] == '(' && !(i + 2 < s.size() && s[i + 2] == '(')
                               ? Sure::compound
                               : Sure::unsure;
                }
            }
            if (i >= s.size()) {
                return Sure::compound;
            }
        }
    }
    return Sure::simple;
}

// The words of a line after quote removal, as the policy reads them.
std::vector<std::string> wordsOf(std::string_view line) {
    std::vector<std::string> words;
    for (const auto &token : shell::read(line).script.tokens) {
        words.emplace_back(token.word.value);
    }
    return words;
}

// bash prints a word holding the bytes it uses for its own quoting (0x01, 0x7f) doubled.
bool printsFaithfully(std::string_view command) {
    return command.find('\x01') == std::string_view::npos &&
           command.find('\x7f') == std::string_view::npos;
}

[[noreturn]] void allowedButBashReads(const std::string &command, const std::string &what,
                                      const std::string &reached) {
    std::fprintf(stderr, "an allow rule met a line in which bash reads %s:\n%s\nthe line:\n%s\n",
                 what.c_str(), reached.c_str(), command.c_str());
    std::abort();
}

void checkAgainstBash(const std::string &command) {
    if (!testsupport::bashMayRead(command)) {
        return;
    }
    const auto bash = testsupport::readWithBash(command);
    if (!bash.finished) {
        return;
    }
    if (bash.commands.size() > 1) {
        allowedButBashReads(command, std::to_string(bash.commands.size()) + " commands",
                            bash.commands[1]);
    }
    if (bash.commands.size() == 1 && printsFaithfully(bash.commands[0]) &&
        wordsOf(bash.commands[0]) != wordsOf(command)) {
        allowedButBashReads(command, "other words", bash.commands[0]);
    }
}

PolicyDocument allowEverything() {
    PolicyRuleSpec glob;
    glob.id = "glob";
    glob.effect = PolicyEffect::allow;
    glob.command = CommandMatcher::withGlob("*");
    PolicyRuleSpec regex;
    regex.id = "regex";
    regex.effect = PolicyEffect::allow;
    regex.command = CommandMatcher::withRegex("");
    PolicyDocument document;
    document.version = 1;
    document.rules = {glob, regex};
    return document;
}

PolicyRequest commandRequest(std::string command) {
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Bash";
    request.action = LedgerActionKind::command;
    request.command = std::move(command);
    request.risk = PolicyRisk::r;
    return request;
}

std::string singleQuoted(const std::string &text) {
    std::string out = "'";
    for (const char c : text) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

bool isProtected(const PolicyDocument &document, std::string file) {
    PolicyRequest request;
    request.action = LedgerActionKind::fileEdit;
    request.files = {std::move(file)};
    return evaluate(document, request).source == VerdictSource::protectedPaths;
}

// Whether the line reads the positional parameters of the shell that runs it ("$1", "$@",
// "shift", a `for` without a list): the agent's shell may hold any, a shell the line is handed
// to holds none.
bool readsPositionalParameters(std::string_view line) {
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != '$') {
            continue;
        }
        const char next = line[i + 1] == '{' && i + 2 < line.size() ? line[i + 2] : line[i + 1];
        if (next == '@' || next == '*' || next == '#' || (next >= '0' && next <= '9') ||
            next == '!') {
            return true;
        }
    }
    const auto &tokens = shell::read(line).script.tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const shell::Word &w = tokens[i].word;
        if (tokens[i].kind != shell::TokenKind::word || w.quoted) {
            continue;
        }
        if (w.raw == "shift" || w.raw == "getopts") {
            return true;
        }
        // "for NAME" or "select NAME" without "in": the positional parameters.
        if ((w.raw == "for" || w.raw == "select") &&
            (i + 2 >= tokens.size() || tokens[i + 2].kind != shell::TokenKind::word ||
             tokens[i + 2].word.raw != "in")) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > maxInput) {
        return 0;
    }
    const std::string command(reinterpret_cast<const char *>(data), size);

    static const PolicyDocument everything = allowEverything();
    const PolicyVerdict verdict = evaluate(everything, commandRequest(command));
    if (verdict.effect == PolicyEffect::allow && reference(command) == Sure::compound) {
        std::fprintf(stderr, "an allow rule met a compound command:\n%s\n", command.c_str());
        std::abort();
    }
    if (verdict.effect == PolicyEffect::allow) {
        checkAgainstBash(command);
    }
    // A line the starter blocks stays blocked when a shell runs it or reads it from its input,
    // and when a wrapper runs it, unless what blocked it was only the line as written (or the
    // positional parameters of the shell running it, which a new shell does not have): a
    // rule's pattern also meets the text itself ("git push #<newline>--force", which runs no
    // forced push), and a wrapper's name in front changes that text. A blank line in front
    // changes the text and nothing bash runs.
    // A line with NUL bytes is two lines to bash (without them when read from its input, up to
    // the first when handed over as an argument), and quotes around it hand a shell only one
    // of them: each of the two that is blocked stays blocked when wrapped. A line bash cannot
    // read to its end (a quote or substitution left open) runs nothing there, wrapped or not,
    // and the words read from it change with what the wrapper adds (echo's line end).
    static const PolicyDocument starter = PolicyDocument::starter();
    std::vector<std::string> lines{command};
    if (const std::size_t nul = command.find('\0'); nul != std::string::npos) {
        lines = {shell::withoutNulBytes(command), command.substr(0, nul)};
    }
    for (const std::string &line : lines) {
        const shell::Reading reading = shell::read(line);
        if (!reading.complete || !reading.balanced ||
            evaluate(starter, commandRequest(line)).effect != PolicyEffect::block) {
            continue;
        }
        std::vector<std::string> wrappings;
        if (!readsPositionalParameters(line)) {
            // A script that begins with "-" or "+" is options to bash unless "--" ends them.
            const bool optionLike = line.starts_with("-") || line.starts_with("+");
            wrappings = {(optionLike ? "bash -c -- " : "bash -c ") + singleQuoted(line),
                         "echo " + singleQuoted(line) + " | sh"};
        }
        if (evaluate(starter, commandRequest("\n" + line)).effect == PolicyEffect::block) {
            wrappings.push_back("nohup " + line);
        }
        for (const std::string &wrapped : wrappings) {
            if (evaluate(starter, commandRequest(wrapped)).effect != PolicyEffect::block) {
                std::fprintf(stderr, "blocked, but not when wrapped:\n%s\nwrapped:\n%s\n",
                             line.c_str(), wrapped.c_str());
                std::abort();
            }
        }
    }

    // The first line is a path, the next ones protected-path patterns.
    const std::size_t lineEnd = command.find('\n');
    const std::string file = command.substr(0, std::min(lineEnd, maxPattern));
    if (file.empty() || file.starts_with("/") || file.starts_with("~") || file.starts_with("..")) {
        return 0;
    }
    PolicyDocument guarded = PolicyDocument::starter();
    if (lineEnd != std::string::npos) {
        std::size_t start = lineEnd + 1;
        while (start < command.size() && guarded.protectedPaths->paths.size() < 8) {
            std::size_t end = command.find('\n', start);
            if (end == std::string::npos) {
                end = command.size();
            }
            guarded.protectedPaths->paths.push_back(
                command.substr(start, std::min(end - start, maxPattern)));
            start = end + 1;
        }
    }
    // A path that the repository's patterns protect stays protected however the working
    // folder is written in front of it.
    if (isProtected(guarded, file)) {
        for (const std::string &form : {"./" + file, "/home/u/repo/" + file, "~/repo/" + file}) {
            if (!isProtected(guarded, form)) {
                std::fprintf(stderr, "%s is protected, %s is not\n", file.c_str(), form.c_str());
                std::abort();
            }
        }
    }
    return 0;
}
