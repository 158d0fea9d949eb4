#include "TarnwickProtocol/Hooks/CommandSpelling.h"

#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/BraceExpansion.h"
#include "TarnwickProtocol/Hooks/ClassifierWords.h"
#include "TarnwickProtocol/Hooks/CommandOptions.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"
#include "TarnwickProtocol/Hooks/WrittenFiles.h"

#include <algorithm>
#include <array>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <unordered_set>

namespace tarnwick::ActionClassifier {

namespace {

using Words = std::vector<std::string>;
using WordSpan = std::span<const std::string>;

// Scripts inside scripts (eval, `bash -c`, an interpreter's strings, an alias) are followed
// this deep; a line nested deeper is cut short.
constexpr int maxDepth = 16;
// An alias that names an alias is followed this many times.
constexpr int maxAliasRounds = 16;
// A variable the line assigns again and again keeps this many of its values.
constexpr std::size_t maxValuesPerName = 16;

bool isOneOf(std::string_view text, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The bytes of the words joined by one-byte separators.
std::size_t joinedSize(WordSpan words) {
    std::size_t size = 0;
    for (const auto &word : words) {
        size += word.size() + 1;
    }
    return size;
}

std::string joined(WordSpan words, std::string_view separator = " ") {
    std::string out;
    out.reserve(joinedSize(words) + words.size() * separator.size() - words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) {
            out += separator;
        }
        out += words[i];
    }
    return out;
}

// Words joined by single blanks as they come, without a list of them first.
class JoinedWords {
public:
    JoinedWords() = default;
    // With room for about that many bytes from the start.
    explicit JoinedWords(std::size_t room) { text_.reserve(room); }

    void add(std::string_view word) {
        if (count_++ > 0) {
            text_ += ' ';
        }
        text_ += word;
    }
    void add(WordSpan words) {
        for (const auto &word : words) {
            add(word);
        }
    }
    bool empty() const { return count_ == 0; }
    const std::string &text() const { return text_; }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    std::size_t count_ = 0;
};

std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// "NAME=value" as bash takes an assignment before a command word.
bool isAssignmentText(std::string_view text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        return false;
    }
    const std::string_view name = text.substr(0, equals);
    if (name[0] >= '0' && name[0] <= '9') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9');
    });
}

bool isAssignment(const shell::Word &word) {
    return isAssignmentText(word.raw);
}

// A word that holds more than one word of shell code: a program that hands it to a shell
// runs it as a command line.
bool holdsShellCode(std::string_view word) {
    return word.find_first_of(" \t\n;|&`") != std::string_view::npos ||
           word.find("$(") != std::string_view::npos;
}

// ----- Programs

// Programs that take their operands as data and run none of them.
const words::WordSet &runsNoOperand() {
    static const words::WordSet set{
        ":",         "true",       "false",    "echo",      "printf",   "cat",     "ls",
        "grep",      "egrep",      "fgrep",    "rg",        "ag",       "ack",     "head",
        "tail",      "wc",         "which",    "type",      "whereis",  "uniq",    "cut",
        "tr",        "basename",   "dirname",  "realpath",  "readlink", "date",    "whoami",
        "id",        "tree",       "stat",     "file",      "du",       "df",      "test",
        "[",         "[[",         "]]",       "cd",        "pushd",    "popd",    "pwd",
        "sort",      "cp",         "mv",       "ln",        "install",  "mkdir",   "rmdir",
        "rm",        "unlink",     "shred",    "touch",     "truncate", "chmod",   "chown",
        "chgrp",     "tee",        "dd",       "diff",      "cmp",      "comm",    "jq",
        "yq",        "less",       "more",     "man",       "help",     "unset",   "set",
        "shopt",     "read",       "mapfile",  "readarray", "exit",     "return",  "shift",
        "break",     "continue",   "wait",     "kill",      "jobs",     "fg",      "bg",
        "disown",    "history",    "hash",     "umask",     "ulimit",   "source",  ".",
        "curl",      "wget",       "tar",      "zip",       "unzip",    "gzip",    "gunzip",
        "xz",        "bzip2",      "zstd",     "base64",    "md5sum",   "sha1sum", "sha256sum",
        "sha512sum", "shasum",     "gh",       "glab",      "hub",      "http",    "https",
        "xh",        "scp",        "sftp",     "mktemp",    "sleep",    "seq",     "yes",
        "expr",      "let",        "printenv", "column",    "paste",    "join",    "fold",
        "fmt",       "nl",         "od",       "xxd",       "hexdump",  "strings", "rev",
        "tac",       "shuf",       "split",    "csplit",    "numfmt",   "iconv",   "ps",
        "uname",     "hostname",   "uptime",   "nproc",     "locale",   "tty",     "stty",
        "logger",    "getopts",    "export",   "declare",   "typeset",  "local",   "readonly",
        "alias",     "unalias",    "trap",     "pbcopy",    "pbpaste",  "xclip",   "clear",
        "tput",      "notify-send"};
    return set;
}

bool isShell(std::string_view name) {
    return isOneOf(name, {"bash", "sh", "zsh", "dash", "ksh", "mksh", "ash", "yash", "posh", "hush",
                          "fish", "csh", "tcsh", "pwsh", "powershell", "rbash"});
}

enum class Interpreter : unsigned char {
    none,
    python,
    perl,
    ruby,
    node,
    php,
    lua,
    rscript,
    julia,
    osascript,
    expect,
    awk,
    vim,
    deno,
};

Interpreter interpreterOf(std::string_view name) {
    using enum Interpreter;
    if (name.starts_with("python") || name.starts_with("pypy")) {
        const std::string_view version = name.substr(name.starts_with("python") ? 6 : 4);
        if (std::all_of(version.begin(), version.end(),
                        [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
            return python;
        }
    }
    if (name.starts_with("perl") && std::all_of(name.begin() + 4, name.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.';
        })) {
        return perl;
    }
    if (isOneOf(name, {"ruby", "jruby", "truffleruby"})) {
        return ruby;
    }
    if (isOneOf(name, {"node", "nodejs", "bun", "qjs", "d8"})) {
        return node;
    }
    if (name == "php" || name.starts_with("php")) {
        return php;
    }
    if (isOneOf(name, {"lua", "luajit", "lua5.1", "lua5.2", "lua5.3", "lua5.4"})) {
        return lua;
    }
    if (name == "Rscript" || name == "R") {
        return rscript;
    }
    if (name == "julia") {
        return julia;
    }
    if (name == "osascript") {
        return osascript;
    }
    if (name == "expect") {
        return expect;
    }
    if (isOneOf(name, {"awk", "gawk", "mawk", "nawk", "busybox-awk"})) {
        return awk;
    }
    if (isOneOf(name, {"vim", "vi", "nvim", "ex", "view", "gvim", "vimdiff"})) {
        return vim;
    }
    if (name == "deno") {
        return deno;
    }
    return none;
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
constexpr std::array parallelOptions{
    OptionSpec{'j', "jobs", OptionValue::required},
    OptionSpec{'S', "sshlogin", OptionValue::required},
    OptionSpec{'a', "arg-file", OptionValue::required},
    OptionSpec{'d', "delimiter", OptionValue::required},
    OptionSpec{'E', "", OptionValue::required},
    OptionSpec{'I', "", OptionValue::required},
    OptionSpec{'i', "replace", OptionValue::optional},
    OptionSpec{'n', "max-args", OptionValue::required},
    OptionSpec{'N', "", OptionValue::required},
    OptionSpec{'L', "max-lines", OptionValue::required},
    OptionSpec{'P', "", OptionValue::required},
    OptionSpec{'s', "max-chars", OptionValue::required},
    OptionSpec{'C', "colsep", OptionValue::required},
    OptionSpec{0, "joblog", OptionValue::required},
    OptionSpec{0, "results", OptionValue::required},
    OptionSpec{0, "tmpdir", OptionValue::required},
    OptionSpec{0, "workdir", OptionValue::required},
    OptionSpec{0, "halt", OptionValue::required},
    OptionSpec{0, "delay", OptionValue::required},
    OptionSpec{0, "timeout", OptionValue::required},
    OptionSpec{0, "retries", OptionValue::required},
    OptionSpec{0, "memfree", OptionValue::required},
    OptionSpec{0, "load", OptionValue::required},
    OptionSpec{0, "env", OptionValue::required},
    OptionSpec{0, "block", OptionValue::required},
    OptionSpec{0, "header", OptionValue::required},
    OptionSpec{0, "tagstring", OptionValue::required},
    OptionSpec{0, "basefile", OptionValue::required},
    OptionSpec{0, "sshloginfile", OptionValue::required},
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
// su and runuser: "-c COMMAND" is a line for the user's shell.
constexpr std::array suOptions{
    OptionSpec{'c', "command", OptionValue::required},
    OptionSpec{'s', "shell", OptionValue::required},
    OptionSpec{'g', "group", OptionValue::required},
    OptionSpec{'G', "supp-group", OptionValue::required},
    OptionSpec{'u', "user", OptionValue::required},
    OptionSpec{'w', "whitelist-environment", OptionValue::required},
    OptionSpec{0, "session-command", OptionValue::required},
};
constexpr std::array scriptOptions{
    OptionSpec{'c', "command", OptionValue::required},
    OptionSpec{'E', "echo", OptionValue::required},
    OptionSpec{'I', "log-in", OptionValue::required},
    OptionSpec{'O', "log-out", OptionValue::required},
    OptionSpec{'B', "log-io", OptionValue::required},
    OptionSpec{'T', "log-timing", OptionValue::required},
    OptionSpec{'m', "logging-format", OptionValue::required},
    OptionSpec{'o', "output-limit", OptionValue::required},
    OptionSpec{'t', "timing", OptionValue::optional},
};
constexpr std::array watchOptions{
    OptionSpec{'n', "interval", OptionValue::required},
    OptionSpec{'d', "differences", OptionValue::optional},
    OptionSpec{'q', "equexit", OptionValue::required},
    OptionSpec{'x', "exec", OptionValue::none},
};

// The options of a shell that take the next argument; "-c" makes the first operand the
// script, "-s" or no operand makes it read its script from its input.
bool shellOptionTakesValue(std::string_view option) {
    return isOneOf(option, {"--rcfile", "--init-file", "-C", "--init-command", "--command",
                            "-Command", "-File", "-f", "-ExecutionPolicy", "-WorkingDirectory"});
}

// Interpreter options that take the next argument, and the ones whose value is code.
struct InterpreterOptions {
    std::span<const OptionSpec> specs;
    std::string_view codeLetters; // short options whose value is code
    std::initializer_list<std::string_view> codeNames;
};
constexpr std::array pythonOptions{
    OptionSpec{'c', "", OptionValue::required},
    OptionSpec{'m', "", OptionValue::required},
    OptionSpec{'W', "", OptionValue::required},
    OptionSpec{'X', "", OptionValue::required},
    OptionSpec{0, "check-hash-based-pycs", OptionValue::required},
};
constexpr std::array perlOptions{
    OptionSpec{'i', "", OptionValue::optional}, OptionSpec{'e', "", OptionValue::required},
    OptionSpec{'E', "", OptionValue::required}, OptionSpec{'I', "", OptionValue::required},
    OptionSpec{'M', "", OptionValue::required}, OptionSpec{'m', "", OptionValue::required},
    OptionSpec{'x', "", OptionValue::optional}, OptionSpec{'0', "", OptionValue::optional},
    OptionSpec{'l', "", OptionValue::optional}, OptionSpec{'F', "", OptionValue::optional},
    OptionSpec{'C', "", OptionValue::optional}, OptionSpec{'d', "", OptionValue::optional},
    OptionSpec{'D', "", OptionValue::optional},
};
constexpr std::array rubyOptions{
    OptionSpec{'e', "", OptionValue::required},
    OptionSpec{'r', "", OptionValue::required},
    OptionSpec{'I', "", OptionValue::required},
    OptionSpec{'C', "", OptionValue::required},
    OptionSpec{'E', "encoding", OptionValue::required},
    OptionSpec{'x', "", OptionValue::optional},
    OptionSpec{'0', "", OptionValue::optional},
    OptionSpec{'F', "", OptionValue::optional},
    OptionSpec{'i', "", OptionValue::optional},
    OptionSpec{'T', "", OptionValue::optional},
    OptionSpec{'W', "", OptionValue::optional},
    OptionSpec{0, "enable", OptionValue::required},
    OptionSpec{0, "disable", OptionValue::required},
};
constexpr std::array nodeOptions{
    OptionSpec{'e', "eval", OptionValue::required},
    OptionSpec{'p', "print", OptionValue::required},
    OptionSpec{'r', "require", OptionValue::required},
    OptionSpec{'C', "conditions", OptionValue::required},
    OptionSpec{0, "import", OptionValue::required},
    OptionSpec{0, "loader", OptionValue::required},
    OptionSpec{0, "input-type", OptionValue::required},
    OptionSpec{0, "title", OptionValue::required},
    OptionSpec{0, "env-file", OptionValue::required},
};
constexpr std::array phpOptions{
    OptionSpec{'r', "", OptionValue::required}, OptionSpec{'B', "", OptionValue::required},
    OptionSpec{'R', "", OptionValue::required}, OptionSpec{'E', "", OptionValue::required},
    OptionSpec{'F', "", OptionValue::required}, OptionSpec{'f', "", OptionValue::required},
    OptionSpec{'c', "", OptionValue::required}, OptionSpec{'d', "", OptionValue::required},
    OptionSpec{'z', "", OptionValue::required}, OptionSpec{'t', "", OptionValue::required},
    OptionSpec{'S', "", OptionValue::required},
};
constexpr std::array luaOptions{
    OptionSpec{'e', "", OptionValue::required},
    OptionSpec{'l', "", OptionValue::required},
};
constexpr std::array rscriptOptions{
    OptionSpec{'e', "", OptionValue::required},
};
constexpr std::array juliaOptions{
    OptionSpec{'e', "eval", OptionValue::required},
    OptionSpec{'E', "print", OptionValue::required},
    OptionSpec{'L', "load", OptionValue::required},
    OptionSpec{'t', "threads", OptionValue::required},
    OptionSpec{'J', "sysimage", OptionValue::required},
    OptionSpec{0, "project", OptionValue::optional},
};
constexpr std::array osascriptOptions{
    OptionSpec{'e', "", OptionValue::required},
    OptionSpec{'l', "", OptionValue::required},
    OptionSpec{'s', "", OptionValue::required},
};
constexpr std::array expectOptions{
    OptionSpec{'c', "", OptionValue::required},
    OptionSpec{'f', "", OptionValue::required},
    OptionSpec{'D', "", OptionValue::required},
};
constexpr std::array awkOptions{
    OptionSpec{'F', "field-separator", OptionValue::required},
    OptionSpec{'v', "assign", OptionValue::required},
    OptionSpec{'f', "file", OptionValue::required},
    OptionSpec{'e', "source", OptionValue::required},
    OptionSpec{'i', "include", OptionValue::required},
    OptionSpec{'l', "load", OptionValue::required},
    OptionSpec{'E', "exec", OptionValue::required},
    OptionSpec{'W', "", OptionValue::required},
    OptionSpec{'o', "pretty-print", OptionValue::optional},
    OptionSpec{'p', "profile", OptionValue::optional},
    OptionSpec{'d', "dump-variables", OptionValue::optional},
    OptionSpec{'D', "debug", OptionValue::optional},
    OptionSpec{'L', "lint", OptionValue::optional},
};
constexpr std::array vimOptions{
    OptionSpec{'c', "", OptionValue::required}, OptionSpec{0, "cmd", OptionValue::required},
    OptionSpec{'S', "", OptionValue::required}, OptionSpec{'u', "", OptionValue::required},
    OptionSpec{'U', "", OptionValue::required}, OptionSpec{'i', "", OptionValue::required},
    OptionSpec{'T', "", OptionValue::required}, OptionSpec{'w', "", OptionValue::required},
    OptionSpec{'W', "", OptionValue::required}, OptionSpec{'s', "", OptionValue::required},
    OptionSpec{'t', "", OptionValue::required}, OptionSpec{'q', "", OptionValue::required},
};
constexpr std::array sedReadOptions{
    OptionSpec{'i', "in-place", OptionValue::optional},
    OptionSpec{'e', "expression", OptionValue::required},
    OptionSpec{'f', "file", OptionValue::required},
    OptionSpec{'l', "line-length", OptionValue::required},
    OptionSpec{0, "sandbox", OptionValue::none},
};

// ----- Texts that programs print or run

std::size_t hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::size_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::size_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::size_t>(c - 'A' + 10);
    }
    return 16;
}

// The backslash escapes of echo -e, printf's format and %b, and of most languages' strings.
// Returns false at "\c", after which echo and %b print nothing more.
bool appendEscaped(std::string_view text, std::string &out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case 'e':
        case 'E':
            out += '\x1b';
            break;
        case '\\':
        case '\'':
        case '"':
        case '`':
        case '$':
        case '?':
            out += e;
            break;
        case 'c':
            return false;
        case 'x': {
            std::size_t value = 0;
            std::size_t digits = 0;
            while (digits < 2 && i + 1 < text.size() && hexDigit(text[i + 1]) < 16) {
                value = value * 16 + hexDigit(text[++i]);
                ++digits;
            }
            if (digits == 0) {
                out += "\\x";
            } else {
                out += static_cast<char>(value);
            }
            break;
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            std::size_t value = static_cast<std::size_t>(e - '0');
            for (int digits = 1;
                 digits < 4 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7';
                 ++digits) {
                value = value * 8 + static_cast<std::size_t>(text[++i] - '0');
            }
            out += static_cast<char>(value & 0xff);
            break;
        }
        default:
            out += '\\';
            out += e;
        }
    }
    return true;
}

// What `echo` prints: its operands joined by blanks, escapes read after "-e".
std::string echoText(WordSpan args) {
    bool escapes = false;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.size() < 2 || a[0] != '-' || !std::all_of(a.begin() + 1, a.end(), [](char c) {
                return c == 'n' || c == 'e' || c == 'E';
            })) {
            break;
        }
        for (const char c : std::string_view(a).substr(1)) {
            escapes = c == 'e' ? true : (c == 'E' ? false : escapes);
        }
    }
    std::string out;
    for (std::size_t k = i; k < args.size(); ++k) {
        if (k > i) {
            out += ' ';
        }
        if (!escapes) {
            out += args[k];
        } else if (!appendEscaped(args[k], out)) {
            break;
        }
    }
    return out + "\n";
}

// What `printf FORMAT ARGS...` prints: the format, its escapes read, each conversion given
// the next argument as it is (read for escapes by %b), and the format used again while
// arguments are left.
std::string printfText(WordSpan args) {
    std::size_t first = 0;
    if (first < args.size() && args[first] == "-v") {
        return {}; // assigns a variable; prints nothing
    }
    if (first < args.size() && args[first] == "--") {
        ++first;
    }
    if (first >= args.size()) {
        return {};
    }
    const std::string_view format = args[first];
    std::size_t next = first + 1;
    std::string out;
    for (;;) {
        const std::size_t before = next;
        for (std::size_t i = 0; i < format.size(); ++i) {
            const char c = format[i];
            if (c == '\\') {
                std::size_t end = i + 1;
                if (end < format.size() &&
                    (format[end] == 'x' || (format[end] >= '0' && format[end] <= '7'))) {
                    ++end;
                    while (end < format.size() && end < i + 5 && hexDigit(format[end]) < 16) {
                        ++end;
                    }
                } else {
                    end = std::min(format.size(), end + 1);
                }
                if (!appendEscaped(format.substr(i, end - i), out)) {
                    return out;
                }
                i = end - 1;
                continue;
            }
            if (c != '%' || i + 1 == format.size()) {
                out += c;
                continue;
            }
            std::size_t k = i + 1;
            while (k < format.size() &&
                   std::string_view("-+ #0123456789.*").find(format[k]) != std::string_view::npos) {
                ++k;
            }
            if (k == format.size()) {
                break;
            }
            const char conversion = format[k];
            i = k;
            if (conversion == '%') {
                out += '%';
                continue;
            }
            const std::string argument = next < args.size() ? args[next++] : std::string();
            if (conversion == 'b') {
                if (!appendEscaped(argument, out)) {
                    return out;
                }
            } else {
                out += argument;
            }
        }
        if (next >= args.size() || next == before) {
            return out;
        }
    }
}

// The string literals of a program's code, in any of the usual languages: quoted by ', " or
// ` (Python's triple quotes too), or by Perl's and Ruby's quote operators (qx{...}, %x(...)),
// with their escapes read. Literals that stand next to each other, apart from blanks, commas,
// brackets and the operators that join strings ("+", "."), form one run: the words of an
// argument vector (["git", "push"]) or the pieces of one text ("git push " . "-f").
struct CodeStrings {
    std::vector<std::vector<std::string>> runs;
};

bool isIdentifierByte(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char closingOf(char open) {
    switch (open) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    case '<':
        return '>';
    default:
        return open;
    }
}

CodeStrings codeStrings(std::string_view code) {
    CodeStrings strings;
    bool joinable = false; // only separators since the last literal
    const auto literal = [&](std::string_view raw) {
        std::string value;
        appendEscaped(raw, value);
        if (!joinable || strings.runs.empty()) {
            strings.runs.emplace_back();
        }
        strings.runs.back().push_back(std::move(value));
        joinable = true;
    };
    std::size_t i = 0;
    while (i < code.size()) {
        const char c = code[i];
        // Perl's q, qq, qx, qw and Ruby's %q, %Q, %x, %w, %W and %(...).
        std::size_t quoteOperator = 0;
        if (i == 0 || !isIdentifierByte(code[i - 1])) {
            if (code.substr(i, 2) == "qx" || code.substr(i, 2) == "qq" ||
                code.substr(i, 2) == "qw") {
                quoteOperator = 2;
            } else if (c == 'q') {
                quoteOperator = 1;
            } else if (c == '%' && i + 1 < code.size() &&
                       std::string_view("qQxwWiI").find(code[i + 1]) != std::string_view::npos) {
                quoteOperator = 2;
            } else if (c == '%' && i + 1 < code.size() &&
                       std::string_view("([{<").find(code[i + 1]) != std::string_view::npos) {
                quoteOperator = 1;
            }
        }
        if (quoteOperator && i + quoteOperator < code.size()) {
            const char open = code[i + quoteOperator];
            const bool delimiter = !isIdentifierByte(open) && open != ' ' && open != '\t' &&
                                   open != '\n' && open != ',' && open != ';' && open != '=';
            if (delimiter) {
                const char close = closingOf(open);
                std::size_t end = i + quoteOperator + 1;
                int depth = 1;
                while (end < code.size()) {
                    if (code[end] == '\\') {
                        end += 2;
                        continue;
                    }
                    if (code[end] == close && --depth == 0) {
                        break;
                    }
                    if (open != close && code[end] == open) {
                        ++depth;
                    }
                    ++end;
                }
                end = std::min(end, code.size());
                const std::size_t start = i + quoteOperator + 1;
                const std::string_view raw = code.substr(start, end - start);
                const bool wordList = code.substr(i, quoteOperator) == "qw" ||
                                      (c == '%' && (code[i + 1] == 'w' || code[i + 1] == 'W'));
                if (wordList) {
                    joinable = false;
                    for (const auto &word : tokenize(raw)) {
                        literal(word);
                    }
                } else {
                    literal(raw);
                }
                i = end + 1;
                continue;
            }
        }
        if (c == '\'' || c == '"' || c == '`') {
            const bool triple = code.substr(i, 3) == std::string(3, c);
            const std::size_t start = i + (triple ? 3 : 1);
            std::size_t end = start;
            while (end < code.size()) {
                if (code[end] == '\\') {
                    end += 2;
                    continue;
                }
                if (code[end] == c && (!triple || code.substr(end, 3) == std::string(3, c))) {
                    break;
                }
                ++end;
            }
            end = std::min(end, code.size());
            literal(code.substr(start, end - start));
            i = end + (triple ? 3 : 1);
            continue;
        }
        if (!(c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '+' || c == '.' || c == '[' ||
              c == ']' || c == '(' || c == ')')) {
            joinable = false;
        }
        ++i;
    }
    return strings;
}

// git runs its own commands, and the programs named git-NAME that it ships, before it looks
// for an alias of that name.
// The names, separated by blanks.
constexpr std::string_view gitBuiltinNames =
    "add am annotate apply archive bisect blame branch bugreport bundle cat-file check-attr "
    "check-ignore check-mailmap check-ref-format checkout checkout-index cherry cherry-pick "
    "citool clean clone column commit commit-graph commit-tree config count-objects "
    "credential daemon describe diagnose diff diff-files diff-index diff-tree difftool "
    "fast-export fast-import fetch fetch-pack filter-branch fmt-merge-msg for-each-ref "
    "for-each-repo format-patch fsck fsmonitor--daemon gc get-tar-commit-id grep gui "
    "hash-object help hook http-backend index-pack init instaweb interpret-trailers log "
    "ls-files ls-remote ls-tree mailinfo mailsplit maintenance merge merge-base merge-file "
    "merge-index merge-one-file merge-tree mergetool mktag mktree multi-pack-index mv "
    "name-rev notes pack-objects pack-redundant pack-refs patch-id prune prune-packed pull "
    "push quiltimport range-diff read-tree rebase receive-pack reflog remote repack replace "
    "request-pull rerere reset restore rev-list rev-parse revert rm scalar send-email "
    "send-pack shortlog show show-branch show-index show-ref sparse-checkout stage stash "
    "status stripspace submodule svn switch symbolic-ref tag unpack-file unpack-objects "
    "update-index update-ref update-server-info upload-archive upload-pack var verify-commit "
    "verify-pack verify-tag version whatchanged worktree write-tree";

bool isGitBuiltin(std::string_view name) {
    static const std::vector<std::string> names = tokenize(gitBuiltinNames);
    static const words::WordSet builtins(names);
    return builtins.contains(name);
}

// Whether code can run a command at all: it names one of the ways its language hands a text
// or an argument vector to the system. Code that only prints or computes strings runs none.
bool codeMayRunCommands(std::string_view code, Interpreter language) {
    static constexpr std::array<std::string_view, 16> runners{
        "system", "exec",    "popen",     "spawn",       "subprocess", "shell",
        "qx",     "`",       "Command",   "%x",          "passthru",   "proc_open",
        "Open3",  "execute", "child_pro", "check_output"};
    if (language == Interpreter::awk && code.find('|') != std::string_view::npos) {
        return true; // print ... | "command"
    }
    return std::any_of(runners.begin(), runners.end(), [&](std::string_view runner) {
        return code.find(runner) != std::string_view::npos;
    });
}

// The places of the entries of a list, to tell whether an entry is there already without a
// second copy of each: a table open-addressed by the entries' hashes, at most half full.
class Places {
public:
    // Whether an entry with that hash, for whose place `same` holds, has been noted.
    template <typename Same> bool holds(std::size_t hash, const Same &same) const {
        if (slots_.empty()) {
            return false;
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (slots_[i].place == none) {
                return false;
            }
            if (slots_[i].hash == hash && same(slots_[i].place)) {
                return true;
            }
        }
    }

    void note(std::size_t place, std::size_t hash) {
        if (2 * (count_ + 1) > slots_.size()) {
            std::vector<Slot> old(std::max<std::size_t>(16, 2 * slots_.size()));
            old.swap(slots_);
            for (const Slot &slot : old) {
                if (slot.place != none) {
                    put(slot);
                }
            }
        }
        put({place, hash});
        ++count_;
    }

private:
    static constexpr std::size_t none = std::size_t(-1);
    struct Slot {
        std::size_t place = none;
        std::size_t hash = 0;
    };
    void put(const Slot &slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = slot.hash & mask;
        while (slots_[i].place != none) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// ----- The reader

// git aliases by their lower-case names, each with the values the line gives it.
using Aliases = std::map<std::string, std::vector<std::string>>;

class Reader {
public:
    explicit Reader(std::size_t budget) : budget_(budget) {}

    void line(std::string_view text, int depth) {
        if (cutShort) {
            return;
        }
        if (depth > maxDepth) {
            cutShort = true;
            return;
        }
        // A script inside the line is also met as written, as the line itself is.
        if (depth > 0) {
            std::string_view written = text;
            while (!written.empty() && written.back() == '\n') {
                written.remove_suffix(1);
            }
            add(spellings, std::string(written));
        }
        const shell::Reading reading = shell::read(text);
        if (reading.tooDeep) {
            cutShort = true;
        }
        script(reading.script, depth);
    }

    std::vector<std::string> spellings;
    std::vector<WordsSpelling> wordsSpellings;
    std::vector<std::string> written;
    std::vector<WrittenPattern> writtenPatterns;
    bool cutShort = false;
    bool hiddenToo = false; // the line turns on dotglob, or GLOBIGNORE, which does

private:
    // What a command gets on its input, when the line shows it.
    using Input = std::optional<std::string>;

    void script(const shell::Script &s, int depth) {
        if (depth > maxDepth) {
            cutShort = true;
            return;
        }
        // Each here-document body belongs to the "<<" that named it, in their order, when
        // the line end after them holds as many bodies as this script named documents.
        std::map<std::size_t, const std::string *> bodyOf;
        std::vector<std::size_t> documents;
        for (std::size_t i = 0; i < s.tokens.size(); ++i) {
            const shell::Token &token = s.tokens[i];
            if (token.kind == shell::TokenKind::redirect &&
                (token.op == "<<" || token.op == "<<-")) {
                documents.push_back(i);
            } else if (!token.bodies().empty()) {
                if (token.bodies().size() == documents.size()) {
                    for (std::size_t d = 0; d < documents.size(); ++d) {
                        bodyOf[documents[d]] = &token.bodies()[d];
                    }
                }
                documents.clear();
            }
        }
        Input piped;
        for (const auto &span : shell::commands(s)) {
            if (cutShort) {
                return;
            }
            std::size_t wordsFrom = span.first; // where the words of the next command begin
            Input input;
            const bool pipedIn =
                span.first > 0 && s.tokens[span.first - 1].kind == shell::TokenKind::control &&
                (s.tokens[span.first - 1].op == "|" || s.tokens[span.first - 1].op == "|&");
            if (pipedIn) {
                input = std::move(piped);
            }
            piped.reset();
            for (std::size_t i = span.first; i < span.last; ++i) {
                const shell::Token &token = s.tokens[i];
                for (const auto &run : token.word.runs) {
                    script(run, depth + 1);
                }
                if (token.kind == shell::TokenKind::word) {
                    continue;
                }
                if (token.kind == shell::TokenKind::paren) {
                    command(s, wordsFrom, i, input, depth);
                    wordsFrom = i + 1;
                } else if (redirectionWritesFile(token)) {
                    redirectTarget(token.word);
                } else if (token.op == "<<<") {
                    input = token.word.value.str() + "\n";
                } else if (token.op == "<<" || token.op == "<<-") {
                    const auto body = bodyOf.find(i);
                    input = body == bodyOf.end() ? Input() : Input(*body->second);
                } else if (token.op == "<") {
                    input.reset();
                }
            }
            Input printed = command(s, wordsFrom, span.last, input, depth);
            const bool pipedOut = span.last < s.tokens.size() &&
                                  s.tokens[span.last].kind == shell::TokenKind::control &&
                                  (s.tokens[span.last].op == "|" || s.tokens[span.last].op == "|&");
            if (pipedOut) {
                piped = std::move(printed);
            }
        }
        for (const auto &token : s.tokens) {
            for (const auto &run : token.bodyRuns()) {
                script(run, depth + 1);
            }
        }
    }

    // One simple command as the shell reads it, from the words among the tokens [from, to);
    // what it prints, when that is known.
    Input command(const shell::Script &s, std::size_t from, std::size_t to, const Input &input,
                  int depth) {
        const auto isWord = [](const shell::Token &t) { return t.kind == shell::TokenKind::word; };
        const auto tokens = std::span(s.tokens).subspan(from, to - from);
        const auto words =
            static_cast<std::size_t>(std::count_if(tokens.begin(), tokens.end(), isWord));
        if (words == 0) {
            return std::nullopt;
        }
        Words read;
        read.reserve(words); // one each, more only where braces expand
        std::size_t first = 0;
        bool leading = true;
        for (const auto &token : tokens) {
            if (!isWord(token)) {
                continue;
            }
            const shell::Word *w = &token.word;
            // Leading assignments and reserved words run nothing of their own.
            if (leading &&
                (isAssignment(*w) ||
                 (!w->quoted && isOneOf(w->raw, {"if", "then", "else", "elif", "do", "while",
                                                 "until", "!", "{", "}", "coproc", "time"})))) {
                if (isAssignment(*w)) {
                    assign(w->value);
                }
                read.emplace_back(w->value);
                ++first;
                continue;
            }
            leading = false;
            // The command's words as brace expansion leaves them, the command word included;
            // braces that make more words than are followed leave the line unread.
            if (shell::mayExpandBraces(w->raw)) {
                const auto expanded = shell::expandBraces(
                    *w, shell::BraceLimits{1024, std::min(std::size_t(1) << 20, budget_)});
                std::size_t bytes = 0;
                for (const auto &e : expanded ? *expanded : std::vector<shell::Word>()) {
                    bytes += e.value.size() + 1;
                }
                if (!expanded || !consume(bytes)) {
                    cutShort = true;
                    return std::nullopt;
                }
                for (const auto &e : *expanded) {
                    read.emplace_back(e.value);
                }
                continue;
            }
            read.emplace_back(w->value);
        }
        add(spellings, joined(read));
        const WordSpan rest(read.begin() + static_cast<std::ptrdiff_t>(first), read.end());
        if (rest.empty()) {
            return std::nullopt;
        }
        withKnownValues(rest, depth);
        return run(rest, input, depth);
    }

    // The command once more with the values the line gives its expansions: variables it
    // assigned earlier ("c=--force; git push $c") and substitutions of what an echo or a
    // printf prints ("$(echo git) push"), read again as a line, as the shell splits them.
    void withKnownValues(WordSpan words, int depth) {
        if (cutShort || std::none_of(words.begin(), words.end(), [](const std::string &w) {
                return w.find_first_of("$`") != std::string::npos;
            })) {
            return;
        }
        bool changed = false;
        std::string text;
        for (const auto &word : words) {
            if (!text.empty()) {
                text += ' ';
            }
            text += knownValues(word, changed);
            if (cutShort) {
                return;
            }
        }
        if (changed && consume(text.size())) {
            line(text, depth + 1);
        }
    }

    std::string knownValues(std::string_view word, bool &changed) {
        const auto isNameByte = [](char c) {
            return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   (c >= '0' && c <= '9');
        };
        std::string out;
        std::size_t i = 0;
        while (i < word.size()) {
            const char c = word[i];
            std::optional<std::string> value;
            std::size_t end = i + 1;
            if (c == '$' && i + 1 < word.size() && word[i + 1] == '{') {
                const std::size_t close = word.find('}', i + 2);
                const std::string_view name =
                    word.substr(i + 2, close == std::string_view::npos ? 0 : close - i - 2);
                if (!name.empty() && std::all_of(name.begin(), name.end(), isNameByte)) {
                    value = variable(name);
                    end = close + 1;
                }
            } else if (c == '$' && i + 1 < word.size() && word[i + 1] == '(' &&
                       !(i + 2 < word.size() && word[i + 2] == '(')) {
                const std::size_t close = closingParenthesis(word, i + 2);
                if (close != std::string_view::npos) {
                    value = printedBy(word.substr(i + 2, close - i - 2));
                    end = close + 1;
                }
            } else if (c == '$' && i + 1 < word.size() && isNameByte(word[i + 1]) &&
                       !(word[i + 1] >= '0' && word[i + 1] <= '9')) {
                end = i + 1;
                while (end < word.size() && isNameByte(word[end])) {
                    ++end;
                }
                value = variable(word.substr(i + 1, end - i - 1));
            } else if (c == '`') {
                const std::size_t close = word.find('`', i + 1);
                if (close != std::string_view::npos) {
                    value = printedBy(word.substr(i + 1, close - i - 1));
                    end = close + 1;
                }
            }
            if (value) {
                if (out.size() + value->size() > budget_) {
                    cutShort = true; // more text than the line may make
                    return out;
                }
                out += *value;
                changed = true;
                i = end;
            } else {
                out += c;
                ++i;
            }
        }
        return out;
    }

    std::optional<std::string> variable(std::string_view name) const {
        const auto values = environment_.find(std::string(name));
        if (values == environment_.end() || values->second.empty()) {
            return std::nullopt;
        }
        return values->second.back();
    }

    static std::size_t closingParenthesis(std::string_view text, std::size_t from) {
        int depth = 1;
        for (std::size_t i = from; i < text.size(); ++i) {
            if (text[i] == '(') {
                ++depth;
            } else if (text[i] == ')' && --depth == 0) {
                return i;
            }
        }
        return std::string_view::npos;
    }

    // What one echo or printf prints, without the line ends a substitution drops.
    static std::optional<std::string> printedBy(std::string_view script) {
        const shell::Reading reading = shell::read(script);
        const auto spans = shell::commands(reading.script);
        if (spans.size() != 1) {
            return std::nullopt;
        }
        Words words;
        for (std::size_t i = spans[0].first; i < spans[0].last; ++i) {
            const shell::Token &token = reading.script.tokens[i];
            if (token.kind != shell::TokenKind::word || !token.word.runs.empty()) {
                return std::nullopt;
            }
            words.emplace_back(token.word.value);
        }
        if (words.empty() || (words[0] != "echo" && words[0] != "printf")) {
            return std::nullopt;
        }
        const WordSpan args = WordSpan(words).subspan(1);
        std::string text = words[0] == "echo" ? echoText(args) : printfText(args);
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        return text;
    }

    void assign(std::string_view assignment) {
        const std::size_t equals = assignment.find('=');
        if (equals == std::string_view::npos) {
            return;
        }
        auto &values = environment_[std::string(assignment.substr(0, equals))];
        std::string value(assignment.substr(equals + 1));
        if (!consume(value.size()) ||
            std::find(values.begin(), values.end(), value) != values.end()) {
            return;
        }
        // The last value given always stands last; past a few, it takes the last place.
        if (values.size() < maxValuesPerName) {
            values.push_back(std::move(value));
        } else {
            values.back() = std::move(value);
        }
    }

    // A command after the wrappers that only run the command after them; what it prints,
    // when that is known.
    Input run(WordSpan w, const Input &input, int depth) {
        if (depth > maxDepth) {
            cutShort = true;
            return std::nullopt;
        }
        // An xargs met on the way names its command's files from its input until this run is
        // read.
        struct Restore {
            Reader &reader;
            bool fromInput;
            std::optional<std::vector<std::string>> names;
            ~Restore() {
                reader.namesFromInput_ = fromInput;
                reader.inputNames_ = std::move(names);
            }
        } restore{*this, namesFromInput_, inputNames_};
        // The command under each wrapper is spelt the first time that wrapper is taken off, so
        // that a long run of the same wrapper costs no more than reading it.
        std::unordered_set<std::string> unwrapped;
        std::string name;
        // Where the run of words that read as themselves ends and begins, as last looked at.
        const std::string *plainEnd = nullptr;
        const std::string *plainFrom = nullptr;
        const auto unwrapTo = [&](WordSpan next) {
            if (unwrapped.insert(name).second) {
                add(spellings, joined(next));
            }
            w = next;
        };
        while (!w.empty() && !cutShort) {
            name = namesUnlistedProgram(w[0]) ? w[0] : ActionClassifier::basename(w[0]);
            const WordSpan args = w.subspan(1);
            if (name == "eval") {
                // Words that read again as themselves are the command; others are a line.
                // Each word is looked at once, however many evals stand before it.
                if (args.empty() || args.data() + args.size() != plainEnd ||
                    args.data() < plainFrom) {
                    plainEnd = args.data() + args.size();
                    plainFrom = std::find_if_not(args.rbegin(), args.rend(), readsAsItself).base() -
                                args.begin() + args.data();
                }
                if (plainFrom <= args.data()) {
                    unwrapTo(args);
                    continue;
                }
                line(joined(args), depth + 1);
                return std::nullopt;
            }
            if (isShell(name)) {
                program(w);
                shellCommand(args, input, depth);
                return std::nullopt;
            }
            if (const Interpreter language = interpreterOf(name); language != Interpreter::none) {
                program(w);
                interpreterCommand(language, args, input, depth);
                return std::nullopt;
            }
            if (name == "sed") {
                program(w);
                sedCommand(args, input, depth);
                return std::nullopt;
            }
            if (name == "echo" || name == "printf") {
                program(w);
                return name == "echo" ? echoText(args) : printfText(args);
            }
            if (name == "cat" && args.empty()) {
                program(w);
                return input;
            }
            if (isOneOf(name, {"alias", "trap"})) {
                // An alias's text and a trap's command are shell code the shell runs later.
                for (std::size_t i = 0; i < args.size(); ++i) {
                    if (name == "alias" && args[i].find('=') != std::string::npos) {
                        line(args[i].substr(args[i].find('=') + 1), depth + 1);
                    } else if (name == "trap" && i == 0 && !args[i].starts_with("-")) {
                        line(args[i], depth + 1);
                    }
                }
                program(w);
                return std::nullopt;
            }
            if (isOneOf(name, {"export", "declare", "typeset", "local", "readonly"})) {
                for (const auto &a : args) {
                    if (isAssignmentText(a)) {
                        assign(a);
                    }
                }
                program(w);
                return std::nullopt;
            }
            if (isOneOf(name, {"su", "runuser", "flock", "script"})) {
                if (name == "script") {
                    collectWrites(w); // its typescript and logs
                }
                const std::span<const OptionSpec> specs =
                    name == "flock"    ? std::span<const OptionSpec>(flockOptions)
                    : name == "script" ? std::span<const OptionSpec>(scriptOptions)
                                       : std::span<const OptionSpec>(suOptions);
                const auto opts = readArguments(args, specs);
                for (const auto &a : opts) {
                    if (a.isOption && a.spec && a.value &&
                        (a.spec->shortName == 'c' || a.spec->longName == "session-command")) {
                        line(*a.value, depth + 1);
                    }
                }
                if (name == "flock") {
                    // The lock file, then the command.
                    unwrapTo(args.subspan(afterOptions(args, flockOptions, 1)));
                    continue;
                }
                if (name == "runuser") {
                    // "runuser -u USER [--] COMMAND..."
                    unwrapTo(args.subspan(afterOptions(args, suOptions, 0)));
                    continue;
                }
                return std::nullopt;
            }
            if (name == "ssh") {
                const Words rest = after(args, sshOptions, 1); // the host, then the command
                line(joined(rest), depth + 1);
                return std::nullopt;
            }
            if (name == "watch") {
                // Runs its operands joined by blanks as a line for `sh -c`.
                const auto opts = readArguments(args, watchOptions, OptionStyle{true, true, true});
                line(joined(operandsOf(opts)), depth + 1);
                return std::nullopt;
            }
            if (name == "find") {
                program(w);
                findCommands(args, depth);
                return std::nullopt;
            }
            if (name == "busybox" || name == "toybox") {
                unwrapTo(args); // the applet and its arguments
                continue;
            }
            WordSpan next;
            if (name == "env") {
                held_.push_back(envCommand(args));
                next = held_.back();
            } else if (name == "xargs" || name == "parallel") {
                // What it runs names files that its input holds, when the line shows it.
                namesFromInput_ = true;
                inputNames_ = input ? std::optional(namesOf(*input, args)) : std::nullopt;
                const bool isXargs = name == "xargs";
                const auto specs = isXargs ? std::span<const OptionSpec>(xargsOptions)
                                           : std::span<const OptionSpec>(parallelOptions);
                const std::size_t begins = afterOptions(args, specs, 0);
                next = args.subspan(begins);
                const auto opts = readArguments(args.first(begins), specs);
                const bool replaces =
                    std::any_of(opts.begin(), opts.end(), [](const ReadArgument &a) {
                        return a.isOption && a.spec &&
                               (a.spec->shortName == 'I' || a.spec->shortName == 'i');
                    });
                if (!isXargs) {
                    // The command ends where its lists of inputs begin; each input of the first
                    // list takes the place of "{}", or follows the command's own words.
                    const auto isList = [](const std::string &a) {
                        return a == ":::" || a == "::::" || a == ":::+" || a == "::::+";
                    };
                    const auto inputs = std::find_if(next.begin(), next.end(), isList);
                    const auto firstInput = inputs == next.end() ? inputs : inputs + 1;
                    const WordSpan given(firstInput, std::find_if(firstInput, next.end(), isList));
                    const bool literalInputs = inputs != next.end() && *inputs == ":::";
                    next = next.first(static_cast<std::size_t>(inputs - next.begin()));
                    for (const auto &value : literalInputs ? given : WordSpan()) {
                        if (cutShort) {
                            break;
                        }
                        Words filled(next.begin(), next.end());
                        const auto slot = std::find(filled.begin(), filled.end(), "{}");
                        if (slot == filled.end()) {
                            filled.push_back(value);
                        } else {
                            *slot = value;
                        }
                        add(spellings, joined(filled));
                        run(filled, std::nullopt, depth + 1);
                    }
                }
                // The input comes after the command's own words, unless a placeholder says
                // where it goes.
                if (!replaces && !next.empty() &&
                    std::find(next.begin(), next.end(), "{}") == next.end()) {
                    Words withInput(next.begin(), next.end());
                    withInput.emplace_back("{}");
                    add(spellings, joined(withInput));
                    run(withInput, std::nullopt, depth + 1);
                }
                if (next.empty()) {
                    return std::nullopt;
                }
            } else if (isOneOf(name, {"sudo", "doas"})) {
                next = args.subspan(afterOptions(args, sudoOptions, 0));
            } else if (name == "timeout") {
                next = args.subspan(afterOptions(args, timeoutOptions, 1)); // the duration
            } else if (name == "nice") {
                next = args.subspan(afterOptions(args, niceOptions, 0));
            } else if (name == "stdbuf") {
                next = args.subspan(afterOptions(args, stdbufOptions, 0));
            } else if (name == "ionice") {
                next = args.subspan(afterOptions(args, ioniceOptions, 0));
            } else if (isOneOf(name, {"chrt", "taskset"})) {
                // The priority or the processor mask.
                next = args.subspan(afterOptions(args, {}, 1));
            } else if (name == "exec") {
                next = args.subspan(afterOptions(args, execOptions, 0));
            } else if (isOneOf(name, {"command", "builtin", "nohup", "setsid", "unbuffer",
                                      "caffeinate", "time", "chronic", "eatmydata", "fakeroot",
                                      "torsocks", "tsocks", "catchsegv", "nocache"})) {
                next = args.subspan(afterOptions(args, {}, 0));
            } else if (name == "git") {
                gitCommand(w, depth, 0);
                return std::nullopt;
            } else {
                program(w);
                if (!runsNoOperand().contains(name)) {
                    unknownOperands(w, depth);
                }
                return std::nullopt;
            }
            unwrapTo(next);
        }
        return std::nullopt;
    }

    // A program this reader does not know may run any run of its words as a command: rules
    // meet its words from any word on, each word that names a program the reader follows is
    // read as the command it begins, and each word that holds shell code as a line.
    void unknownOperands(WordSpan w, int depth) {
        WordsSpelling spelling;
        for (const auto &word : w) {
            const std::string collapsed = blanksAsOneSpace(word);
            if (collapsed.empty()) {
                continue;
            }
            if (!spelling.text.empty()) {
                spelling.text += ' ';
            }
            spelling.wordStarts.push_back(spelling.text.size());
            spelling.text += collapsed;
        }
        if (!spelling.wordStarts.empty() &&
            consume(spelling.text.size() + 8 * spelling.wordStarts.size())) {
            wordsSpellings.push_back(std::move(spelling));
        }
        for (std::size_t i = 1; i < w.size() && !cutShort; ++i) {
            const std::string name = ActionClassifier::basename(w[i]);
            if (followsProgram(name)) {
                run(w.subspan(i), std::nullopt, depth + 1);
            }
            if (holdsShellCode(w[i])) {
                const std::size_t equals = w[i].find('=');
                line(w[i].starts_with("-") && equals != std::string::npos ? w[i].substr(equals + 1)
                                                                          : w[i],
                     depth + 1);
            }
        }
    }

    // The programs whose commands this reader reads further than their words.
    static bool followsProgram(std::string_view name) {
        return isOneOf(name, {"git",     "rm",    "eval",   "env",     "xargs",   "parallel",
                              "find",    "sudo",  "doas",   "timeout", "nice",    "exec",
                              "command", "nohup", "setsid", "su",      "runuser", "flock",
                              "script",  "ssh",   "watch",  "busybox", "toybox",  "sed"}) ||
               isShell(name) || interpreterOf(name) != Interpreter::none;
    }

    // `bash [options] [-c STRING | FILE | -s] [ARGUMENT...]`: the string is a script; with
    // no operand, or "-s", the script is what the shell reads from its input.
    void shellCommand(WordSpan args, const Input &input, int depth) {
        bool command = false;
        bool fromInput = false;
        std::size_t i = 0;
        for (; i < args.size(); ++i) {
            const std::string &a = args[i];
            if (a == "--" || a == "-") {
                ++i;
                break;
            }
            if (a.size() < 2 || (a[0] != '-' && a[0] != '+')) {
                break;
            }
            if (shellOptionTakesValue(a)) {
                if (isOneOf(a, {"-C", "--init-command", "--command", "-Command"}) &&
                    i + 1 < args.size()) {
                    line(args[i + 1], depth + 1);
                }
                ++i;
                continue;
            }
            if (a.starts_with("--") ||
                (a.size() > 2 && a[0] == '-' && a[1] >= 'A' && a[1] <= 'Z' && a[2] >= 'a')) {
                if (isOneOf(asciiLowercase(a), {"-command", "-c", "-encodedcommand"})) {
                    command = true;
                }
                continue;
            }
            // A bundle of letters; "o" and "O" take the next argument as their value.
            std::size_t values = 0;
            for (const char c : std::string_view(a).substr(1)) {
                command = command || c == 'c';
                fromInput = fromInput || c == 's';
                values += c == 'o' || c == 'O' ? 1 : 0;
            }
            i += values;
        }
        if (command && i < args.size()) {
            line(args[i], depth + 1);
            return;
        }
        if ((fromInput || i >= args.size()) && input) {
            line(*input, depth + 1);
        }
    }

    // The code an interpreter is given in an option, an operand or its input: its strings are
    // what it may hand to a shell or run as an argument vector.
    void interpreterCommand(Interpreter language, WordSpan args, const Input &input, int depth) {
        using enum Interpreter;
        std::span<const OptionSpec> specs;
        std::string_view codeLetters = "e";
        switch (language) {
        case python:
            specs = pythonOptions;
            codeLetters = "c";
            break;
        case perl:
            specs = perlOptions;
            codeLetters = "eE";
            break;
        case ruby:
            specs = rubyOptions;
            break;
        case node:
            specs = nodeOptions;
            codeLetters = "ep";
            break;
        case php:
            specs = phpOptions;
            codeLetters = "rBRE";
            break;
        case lua:
            specs = luaOptions;
            break;
        case rscript:
            specs = rscriptOptions;
            break;
        case julia:
            specs = juliaOptions;
            codeLetters = "eE";
            break;
        case osascript:
            specs = osascriptOptions;
            break;
        case expect:
            specs = expectOptions;
            codeLetters = "c";
            break;
        case awk:
            specs = awkOptions;
            break;
        case vim:
            specs = vimOptions;
            codeLetters = "c";
            break;
        case deno:
        case none:
            break;
        }
        const auto read = readArguments(args, specs);
        bool codeGiven = false;
        bool fileGiven = false;
        for (const auto &a : read) {
            if (!a.isOption || !a.spec || !a.value) {
                continue;
            }
            const char letter = a.spec->shortName;
            if (letter && codeLetters.find(letter) != std::string_view::npos) {
                code(*a.value, language, depth);
                codeGiven = true;
            } else if (language == awk && letter == 'f') {
                fileGiven = true;
            } else if (language == vim && a.spec->longName == "cmd") {
                code(*a.value, language, depth);
            }
        }
        const auto operands = operandsOf(read);
        if (language == vim) {
            for (const auto &operand : operands) {
                if (operand.starts_with("+")) {
                    code(operand.substr(1), language, depth);
                }
            }
            return;
        }
        if (language == deno) {
            if (operands.size() >= 2 && operands[0] == "eval") {
                code(operands[1], language, depth);
            }
            return;
        }
        if (language == awk) {
            if (!codeGiven && !fileGiven && !operands.empty()) {
                code(operands[0], language, depth);
            }
            return;
        }
        if (!codeGiven && (operands.empty() || operands[0] == "-") && input) {
            code(*input, language, depth);
        }
    }

    void code(std::string_view text, Interpreter language, int depth) {
        if (depth + 1 > maxDepth) {
            cutShort = true;
            return;
        }
        if (language == Interpreter::vim) {
            // ":!cmd" and ":silent !cmd" run cmd in a shell.
            std::string_view command = text;
            while (!command.empty() && (command.front() == ':' || command.front() == ' ')) {
                command.remove_prefix(1);
            }
            for (const std::string_view prefix : {"silent!", "silent", "exe", "execute"}) {
                if (command.starts_with(prefix)) {
                    command.remove_prefix(prefix.size());
                    while (!command.empty() && command.front() == ' ') {
                        command.remove_prefix(1);
                    }
                }
            }
            if (command.starts_with("!")) {
                line(command.substr(1), depth + 1);
            }
        }
        if (!codeMayRunCommands(text, language)) {
            return;
        }
        for (const auto &run : codeStrings(text).runs) {
            for (const auto &literal : run) {
                line(literal, depth + 1);
            }
            if (run.size() > 1) {
                Words argv{"(code)"};
                argv.insert(argv.end(), run.begin(), run.end());
                unknownOperands(argv, depth + 1);
                std::string pieces;
                for (const auto &literal : run) {
                    pieces += literal;
                }
                line(pieces, depth + 1);
            }
        }
    }

    // GNU sed's "e COMMAND" runs COMMAND, a bare "e" runs the line it reads, and the "e" flag
    // of "s" runs what the substitution made; the script is the "-e" texts or the first
    // operand.
    void sedCommand(WordSpan args, const Input &input, int depth) {
        std::string text;
        bool given = false;
        std::optional<std::string_view> firstOperand;
        ArgumentReader reader(args, sedReadOptions);
        for (ReadArgument a; reader.next(a);) {
            if (a.isOption && a.spec && a.value && a.spec->shortName == 'e') {
                text += std::string(*a.value) + "\n";
                given = true;
            } else if (a.isOption && a.spec && a.spec->shortName == 'f') {
                given = true;
            } else if (!a.isOption && !firstOperand) {
                firstOperand = a.written;
            }
        }
        if (!given) {
            if (!firstOperand) {
                return;
            }
            text = *firstOperand;
        }
        sedScript(text, input, depth);
    }

    void sedScript(std::string_view s, const Input &input, int depth) {
        std::size_t i = 0;
        const auto skipBlanks = [&] {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
                ++i;
            }
        };
        const auto toLineEnd = [&] {
            const std::size_t end = s.find('\n', i);
            const std::string_view rest =
                s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
            i = end == std::string_view::npos ? s.size() : end + 1;
            return rest;
        };
        // A delimited part of "s" or an address: up to the unescaped delimiter.
        const auto delimited = [&](char delimiter) {
            std::string part;
            while (i < s.size() && s[i] != delimiter) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    if (s[i + 1] == delimiter) {
                        part += delimiter;
                    } else {
                        part += s.substr(i, 2);
                    }
                    i += 2;
                    continue;
                }
                part += s[i++];
            }
            ++i;
            return part;
        };
        const auto address = [&] {
            skipBlanks();
            if (i < s.size() && (s[i] == '/' || s[i] == '\\')) {
                const char delimiter = s[i] == '\\' && i + 1 < s.size() ? s[i + 1] : '/';
                i += s[i] == '\\' ? 2 : 1;
                delimited(delimiter);
                while (i < s.size() && (s[i] == 'I' || s[i] == 'M')) {
                    ++i;
                }
                return;
            }
            while (i < s.size() &&
                   ((s[i] >= '0' && s[i] <= '9') || s[i] == '$' || s[i] == '~' || s[i] == '+')) {
                ++i;
            }
        };
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == ';' ||
                                    s[i] == '{' || s[i] == '}')) {
                ++i;
            }
            if (i >= s.size()) {
                break;
            }
            address();
            skipBlanks();
            if (i < s.size() && s[i] == ',') {
                ++i;
                address();
            }
            skipBlanks();
            while (i < s.size() && (s[i] == '!' || s[i] == ' ')) {
                ++i;
            }
            if (i >= s.size()) {
                break;
            }
            const char command = s[i++];
            switch (command) {
            case '{':
            case '}':
                break;
            case '#':
            case ':':
            case 'a':
            case 'i':
            case 'c':
            case 'r':
            case 'R':
            case 'w':
            case 'W':
            case 'b':
            case 't':
            case 'T':
                toLineEnd();
                break;
            case 'e': {
                skipBlanks();
                const std::string_view run = toLineEnd();
                if (!run.empty()) {
                    line(run, depth + 1);
                } else if (input) {
                    line(*input, depth + 1); // the pattern space: each line it reads
                }
                break;
            }
            case 's':
            case 'y': {
                if (i >= s.size()) {
                    break;
                }
                const char delimiter = s[i++];
                delimited(delimiter);
                const std::string replacement = delimited(delimiter);
                std::string flags;
                while (i < s.size() && s[i] != ';' && s[i] != '\n' && s[i] != '}') {
                    if (s[i] == 'w') {
                        toLineEnd();
                        break;
                    }
                    flags += s[i++];
                }
                if (command == 's' && flags.find('e') != std::string::npos) {
                    line(replacement, depth + 1);
                }
                break;
            }
            default:
                while (i < s.size() && s[i] != ';' && s[i] != '\n' && s[i] != '}') {
                    ++i;
                }
            }
        }
    }

    // git with the aliases the line defines: by "-c alias.NAME=VALUE", by "--config-env", by
    // GIT_CONFIG_KEY_n and GIT_CONFIG_VALUE_n or GIT_CONFIG_PARAMETERS, or by an earlier
    // `git config alias.NAME VALUE`. A VALUE that begins with "!" is a line for the shell;
    // any other is split into words that take the alias's place.
    //
    // After an alias, `known` holds the aliases already read and `readUpTo` how many of the
    // arguments are git's own options read so far; only the alias's own words are read anew,
    // so that a chain of aliases costs no more than its words. `owned`, when given, holds the
    // words of `w`; the round after the last of an alias's values takes them over instead of
    // copying them, so that a long chain keeps one copy of a long command, not one a round.
    void gitCommand(WordSpan w, int depth, int aliasRounds, Aliases *known = nullptr,
                    std::size_t readUpTo = 0, std::size_t aliasWords = 0, Words *owned = nullptr) {
        const WordSpan args = w.subspan(1);
        Aliases own;
        if (!known) {
            own = lineAliases_;
            environmentAliases(own);
        }
        Aliases &aliases = known ? *known : own;
        const WordSpan unread =
            known ? args.subspan(readUpTo, std::min(aliasWords, args.size() - readUpTo)) : args;
        ArgumentReader global(unread, gitGlobalOptions(), exactStyle);
        std::size_t used = readUpTo;
        for (ReadArgument a; global.next(a) && a.isOption;) {
            used += a.value && a.written.find('=') == std::string::npos ? 2 : 1;
            if (!a.spec || !a.value) {
                continue;
            }
            if (a.spec->shortName == 'c') {
                defineAlias(aliases, *a.value);
            } else if (a.spec->longName == "config-env") {
                // "--config-env=alias.NAME=VARIABLE"
                const std::size_t equals = a.value->rfind('=');
                if (equals != std::string::npos) {
                    const auto values = environment_.find(std::string(a.value->substr(equals + 1)));
                    if (values != environment_.end()) {
                        for (const auto &v : values->second) {
                            defineAlias(aliases, std::string(a.value->substr(0, equals)) + "=" + v);
                        }
                    }
                }
            }
        }
        used = std::min(used, args.size());
        if (used < args.size()) {
            const std::string &subcommand = args[used];
            const auto alias =
                isGitBuiltin(subcommand) ? aliases.end() : aliases.find(asciiLowercase(subcommand));
            if (alias != aliases.end()) {
                if (aliasRounds >= maxAliasRounds) {
                    cutShort = true;
                    return;
                }
                const WordSpan after = args.subspan(used + 1);
                program(w);
                // A copy: the alias's own words may define more aliases.
                const std::vector<std::string> values = alias->second;
                for (std::size_t v = 0; v < values.size(); ++v) {
                    const std::string &value = values[v];
                    if (value.starts_with("!")) {
                        line(value.substr(1) + (after.empty() ? "" : " " + joined(after)),
                             depth + 1);
                        continue;
                    }
                    const Words split = splitGitCommandLine(value);
                    const auto head = static_cast<std::ptrdiff_t>(used + 1);
                    Words expanded;
                    if (owned && v + 1 == values.size()) {
                        // Nothing reads `w` after this: its words move on to the next round.
                        Words rest(after.begin(), after.end());
                        expanded = std::move(*owned);
                        expanded.erase(expanded.begin() + head, expanded.end());
                        expanded.reserve(expanded.size() + split.size() + rest.size());
                        expanded.insert(expanded.end(), split.begin(), split.end());
                        expanded.insert(expanded.end(), std::make_move_iterator(rest.begin()),
                                        std::make_move_iterator(rest.end()));
                    } else {
                        expanded.reserve(used + 1 + split.size() + after.size());
                        expanded.assign(w.begin(), w.begin() + head);
                        expanded.insert(expanded.end(), split.begin(), split.end());
                        expanded.insert(expanded.end(), after.begin(), after.end());
                    }
                    gitCommand(expanded, depth, aliasRounds + 1, &aliases, used, split.size(),
                               &expanded);
                }
                return;
            }
            gitRuns(subcommand, args.subspan(used + 1), depth);
        }
        program(w);
    }

    void defineAlias(Aliases &aliases, std::string_view setting) {
        const std::size_t equals = setting.find('=');
        const std::string key = asciiLowercase(setting.substr(0, equals));
        if (!key.starts_with("alias.") || key.size() == 6) {
            return;
        }
        auto &values = aliases[key.substr(6)];
        const std::string value(equals == std::string_view::npos ? std::string_view()
                                                                 : setting.substr(equals + 1));
        if (std::find(values.begin(), values.end(), value) == values.end()) {
            values.push_back(value);
        }
    }

    // The settings git reads from its environment.
    void environmentAliases(Aliases &aliases) {
        for (const auto &[name, values] : environment_) {
            if (name.starts_with("GIT_CONFIG_KEY_")) {
                const auto paired = environment_.find("GIT_CONFIG_VALUE_" + name.substr(15));
                if (paired == environment_.end()) {
                    continue;
                }
                for (const auto &key : values) {
                    for (const auto &value : paired->second) {
                        defineAlias(aliases, key + "=" + value);
                    }
                }
            } else if (name == "GIT_CONFIG_PARAMETERS") {
                for (const auto &value : values) {
                    // 'key'='value' or 'key=value', one after another.
                    std::vector<std::string> quoted;
                    std::vector<bool> joinedToNext;
                    for (std::size_t i = 0; i < value.size(); ++i) {
                        if (value[i] != '\'') {
                            continue;
                        }
                        const std::size_t end = value.find('\'', i + 1);
                        if (end == std::string::npos) {
                            break;
                        }
                        quoted.push_back(value.substr(i + 1, end - i - 1));
                        joinedToNext.push_back(end + 1 < value.size() && value[end + 1] == '=');
                        i = end;
                    }
                    for (std::size_t k = 0; k < quoted.size(); ++k) {
                        if (joinedToNext[k] && k + 1 < quoted.size()) {
                            defineAlias(aliases, quoted[k] + "=" + quoted[k + 1]);
                            ++k;
                        } else {
                            defineAlias(aliases, quoted[k]);
                        }
                    }
                }
            }
        }
    }

    // git's own splitting of an alias: blanks separate, quotes group, a backslash outside
    // single quotes keeps the next character.
    static Words splitGitCommandLine(std::string_view value) {
        Words words(1);
        char quote = 0;
        for (std::size_t i = 0; i < value.size(); ++i) {
            const char c = value[i];
            if (!quote && (c == ' ' || c == '\t' || c == '\n')) {
                if (!words.back().empty()) {
                    words.emplace_back();
                }
            } else if (!quote && (c == '\'' || c == '"')) {
                quote = c;
            } else if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote != '\'' && i + 1 < value.size()) {
                words.back() += value[++i];
            } else {
                words.back() += c;
            }
        }
        if (words.back().empty()) {
            words.pop_back();
        }
        return words;
    }

    // The git commands that run a command or a line: `bisect run`, `rebase --exec`,
    // `submodule foreach`, the filters of `filter-branch`, `difftool --extcmd`; and the
    // aliases `git config` defines for the rest of the line.
    void gitRuns(const std::string &subcommand, WordSpan rest, int depth) {
        if (subcommand == "bisect" && !rest.empty() && rest[0] == "run") {
            run(rest.subspan(1), std::nullopt, depth + 1);
        } else if (subcommand == "submodule" && !rest.empty() && rest[0] == "foreach") {
            std::size_t i = 1;
            while (i < rest.size() && rest[i].starts_with("-")) {
                ++i;
            }
            line(joined(rest.subspan(std::min(i, rest.size()))), depth + 1);
        } else if (subcommand == "config") {
            // `git config [--global | --local | ...] alias.NAME VALUE`, and `git config set`.
            Words operands;
            for (std::size_t i = 0; i < rest.size(); ++i) {
                if (isOneOf(rest[i], {"--file", "-f", "--blob", "--type", "--default", "--comment",
                                      "--value"})) {
                    ++i;
                } else if (!rest[i].starts_with("-")) {
                    operands.push_back(rest[i]);
                }
            }
            if (!operands.empty() && isOneOf(operands[0], {"set", "add"})) {
                operands.erase(operands.begin());
            }
            if (operands.size() >= 2) {
                defineAlias(lineAliases_, operands[0] + "=" + operands[1]);
            }
        } else {
            for (std::size_t i = 0; i < rest.size(); ++i) {
                const std::string &a = rest[i];
                const bool takesNext = (subcommand == "rebase" && (a == "-x" || a == "--exec")) ||
                                       (subcommand == "filter-branch" && a.starts_with("--") &&
                                        a.ends_with("-filter")) ||
                                       (subcommand == "difftool" && (a == "-x" || a == "--extcmd"));
                if (takesNext && i + 1 < rest.size()) {
                    line(rest[++i], depth + 1);
                } else if (a.starts_with("--exec=") || a.starts_with("--extcmd=")) {
                    line(a.substr(a.find('=') + 1), depth + 1);
                } else if (subcommand == "rebase" && a.starts_with("-x") && a.size() > 2) {
                    line(a.substr(2), depth + 1);
                }
            }
        }
    }

    // Where the command after the options (and `skip` further operands) of a wrapper begins;
    // its options end at the first operand.
    static std::size_t afterOptions(WordSpan args, std::span<const OptionSpec> specs,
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
        return std::min(i + skip, args.size());
    }

    static Words after(WordSpan args, std::span<const OptionSpec> specs, std::size_t skip) {
        const WordSpan rest = args.subspan(afterOptions(args, specs, skip));
        return Words(rest.begin(), rest.end());
    }

    // A word that the shell reads again as the same one word.
    static bool readsAsItself(const std::string &word) {
        return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view("_./,:@%+-").find(c) != std::string_view::npos;
        });
    }

    // `env [OPTION]... [NAME=VALUE]... COMMAND`; "-S STRING" splits the string into the
    // words of the command.
    Words envCommand(WordSpan args) {
        std::size_t i = 0;
        while (i < args.size()) {
            const std::string &a = args[i];
            const std::string *next = i + 1 < args.size() ? &args[i + 1] : nullptr;
            if (a == "--") {
                ++i;
                break;
            }
            if (isAssignmentText(a)) {
                assign(a);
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

    // `find ... -exec CMD {} ;`: each command it runs; "-delete" removes what it finds below
    // the folders it starts from, as "rm -rf" of those folders would.
    void findCommands(WordSpan args, int depth) {
        Words starts;
        std::size_t i = 0;
        while (i < args.size() && (args[i] == "-H" || args[i] == "-L" || args[i] == "-P" ||
                                   args[i].starts_with("-D") || args[i].starts_with("-O"))) {
            i += args[i] == "-D" ? 2 : 1;
        }
        for (; i < args.size() && !args[i].starts_with("-") && args[i] != "(" && args[i] != "!";
             ++i) {
            starts.push_back(args[i]);
        }
        if (starts.empty()) {
            starts.emplace_back(".");
        }
        for (; i < args.size(); ++i) {
            if (args[i] == "-delete") {
                Words remove{"rm", "-rf"};
                remove.insert(remove.end(), starts.begin(), starts.end());
                add(spellings, joined(remove));
                continue;
            }
            if (!isOneOf(args[i], {"-exec", "-execdir", "-ok", "-okdir"})) {
                continue;
            }
            Words runWords;
            for (++i; i < args.size() && args[i] != ";" && args[i] != "+"; ++i) {
                runWords.push_back(args[i]);
            }
            if (!runWords.empty()) {
                add(spellings, joined(runWords));
                run(runWords, std::nullopt, depth + 1);
            }
        }
    }

    void program(WordSpan w) {
        collectWrites(w);
        std::string name = namesUnlistedProgram(w[0]) ? w[0] : ActionClassifier::basename(w[0]);
        Words lead{name};
        WordSpan args = w.subspan(1);
        std::span<const OptionSpec> specs;
        if (name == "git") {
            ArgumentReader global(args, gitGlobalOptions(), exactStyle);
            std::size_t used = 0;
            for (ReadArgument a; global.next(a) && a.isOption;) {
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
        JoinedWords plain(joinedSize(lead) + joinedSize(args));
        plain.add(lead);
        plain.add(args);
        add(spellings, plain.take());
        if (specs.empty()) {
            return;
        }
        // Each spelling reads the arguments afresh rather than keeping a record of each.
        // A push that forces by its refspecs or by mirroring is spelt as forcing too.
        bool impliedForce = false;
        if (lead.size() == 2 && lead[1] == "push") {
            ArgumentReader reader(args, specs);
            for (ReadArgument a; !impliedForce && reader.next(a);) {
                impliedForce = (a.isOption && a.spec && a.spec->longName == "mirror") ||
                               (!a.isOption && a.written.starts_with("+"));
            }
        }
        add(spellings, longSpelling(lead, args, specs, impliedForce));
        add(spellings, shortSpelling(lead, args, specs, impliedForce, false));
        add(spellings, shortSpelling(lead, args, specs, impliedForce, true));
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

    static std::string longSpelling(const Words &lead, WordSpan args,
                                    std::span<const OptionSpec> specs, bool impliedForce) {
        JoinedWords out(joinedSize(lead) + joinedSize(args));
        out.add(lead);
        if (impliedForce) {
            out.add("--force");
        }
        ArgumentReader reader(args, specs);
        for (ReadArgument a; reader.next(a);) {
            if (!a.isOption || !a.spec) {
                out.add(a.written);
                continue;
            }
            std::string option = a.spec->longName.empty()
                                     ? std::string("-") + shortLetter(*a.spec, specs)
                                     : "--" + std::string(a.spec->longName);
            if (a.value && a.spec->value == OptionValue::optional) {
                option += "=" + std::string(*a.value);
            }
            out.add(option);
            if (a.value && a.spec->value != OptionValue::optional) {
                out.add(*a.value);
            }
        }
        return out.take();
    }

    static std::string shortSpelling(const Words &lead, WordSpan args,
                                     std::span<const OptionSpec> specs, bool impliedForce,
                                     bool sorted) {
        std::string bundle = impliedForce ? "f" : "";
        JoinedWords rest(joinedSize(args));
        ArgumentReader reader(args, specs);
        for (ReadArgument a; reader.next(a);) {
            const char letter = a.isOption && a.spec ? shortLetter(*a.spec, specs) : 0;
            if (letter && !a.value) {
                if (bundle.find(letter) == std::string::npos) {
                    bundle += letter;
                }
                continue;
            }
            if (!a.isOption || !a.spec) {
                rest.add(a.written);
            } else if (letter) {
                rest.add(std::string("-") + letter);
                rest.add(*a.value);
            } else {
                rest.add("--" + std::string(a.spec->longName) +
                         (a.value ? "=" + std::string(*a.value) : ""));
            }
        }
        if (sorted) {
            std::sort(bundle.begin(), bundle.end());
        }
        JoinedWords out(joinedSize(lead) + bundle.size() + 2 + rest.text().size());
        out.add(lead);
        if (!bundle.empty()) {
            out.add("-" + bundle);
        }
        if (!rest.empty()) {
            out.add(rest.text());
        }
        return out.take();
    }

    // The files the program writes or removes. Run by xargs or parallel, its words end with
    // the names its input holds ("{}"): those the line shows, or any.
    void collectWrites(WordSpan words) {
        const WrittenNameSink sink = [this](const WrittenName &n) { writtenName(n); };
        if (!namesFromInput_) {
            eachFileWrittenBy(words, sink);
            return;
        }
        Words own;
        own.reserve(words.size() + 1); // room for the unknown names' stand-in
        own.assign(words.begin(), words.end());
        const bool placeholder = std::find(own.begin(), own.end(), "{}") != own.end();
        if (placeholder && own.back() == "{}" && !inputNames_) {
            own.pop_back();
        }
        if (!inputNames_) {
            std::replace(own.begin(), own.end(), std::string("{}"), std::string(anyName));
            eachFileWrittenWithUnknownOperands(std::move(own), sink);
            return;
        }
        for (const auto &name : *inputNames_) {
            Words filled = own;
            std::replace(filled.begin(), filled.end(), std::string("{}"), name);
            if (!placeholder) {
                filled.push_back(name);
            }
            eachFileWrittenBy(filled, sink);
        }
    }

    // The names xargs or parallel reads from an input the line shows: its blank-separated
    // words, or with "-0" its NUL-separated items; a long list is read as one the line does
    // not show.
    static std::vector<std::string> namesOf(const std::string &input, WordSpan options) {
        const bool nul = std::any_of(options.begin(), options.end(), [](const std::string &a) {
            return a == "-0" || a == "--null";
        });
        std::vector<std::string> names;
        std::size_t start = 0;
        while (start < input.size() && names.size() <= maxInputNames) {
            const std::size_t end =
                nul ? std::min(input.find('\0', start), input.size())
                    : std::min(input.find_first_of(" \t\n", start), input.size());
            if (end > start) {
                names.push_back(input.substr(start, end - start));
            }
            start = end + 1;
        }
        return names;
    }
    static constexpr std::size_t maxInputNames = 256;

    // A redirection's target, as brace expansion makes it.
    void redirectTarget(const shell::Word &target) {
        const auto expanded = shell::expandBraces(target);
        if (!expanded) {
            writtenName({".", Reach::anyBelow, true}); // a name too long to read: anything
            return;
        }
        for (const auto &word : *expanded) {
            writtenName({word.value.str()});
        }
    }

    void writtenName(const WrittenName &n) {
        std::string plain = plainName(n.name);
        // A file written many times over is judged once. (Once the budget is spent nothing
        // more is kept, so an entry that found no room may as well be tried again.)
        const std::size_t hash = std::hash<std::string_view>()(plain);
        if (!writtenPlaces_.holds(hash, [&](std::size_t p) { return written[p] == plain; })) {
            const std::size_t place = written.size();
            add(written, plain);
            if (written.size() > place) {
                writtenPlaces_.note(place, hash);
            }
        }
        if (n.reach == Reach::name && !path::holdsPattern(plain)) {
            return;
        }
        const std::size_t patternHash = hash ^ (static_cast<std::size_t>(n.reach) + 1);
        const auto same = [&](std::size_t p) {
            const WrittenPattern &seen = writtenPatterns[p];
            const Reach reach = seen.wholeFolder     ? Reach::wholeFolder
                                : seen.how.wholeTree ? Reach::anyBelow
                                                     : Reach::name;
            return reach == n.reach && seen.pattern == plain;
        };
        if (!patternPlaces_.holds(patternHash, same) && consume(plain.size())) {
            patternPlaces_.note(writtenPatterns.size(), patternHash);
            // The names a program comes upon in a folder may be hidden ones.
            const bool anyBelow = n.reach == Reach::anyBelow;
            writtenPatterns.push_back({std::move(plain),
                                       {hiddenToo || n.hiddenToo || anyBelow, anyBelow, true},
                                       n.reach == Reach::wholeFolder});
        }
    }

    // Takes `bytes` from the budget; false, and the line cut short, when it is spent.
    bool consume(std::size_t bytes) {
        if (bytes > budget_) {
            budget_ = 0;
            cutShort = true;
            return false;
        }
        budget_ -= bytes;
        return true;
    }

    void add(std::vector<std::string> &to, std::string text) {
        if (text.empty()) {
            return;
        }
        if (!consume(text.size())) {
            return;
        }
        // The spellings end sorted and without repeats. A line of the same command again and
        // again spells it again and again: the repeats go before the list would grow, and it
        // grows only when at least half of it is new.
        if (&to == &spellings && to.size() == to.capacity() && to.size() >= 1024) {
            std::sort(to.begin(), to.end());
            to.erase(std::unique(to.begin(), to.end()), to.end());
            if (to.size() > to.capacity() / 2) {
                to.reserve(2 * to.capacity());
            }
        }
        to.push_back(std::move(text));
    }

    std::size_t budget_;
    std::map<std::string, std::vector<std::string>> environment_;
    Aliases lineAliases_;
    Places writtenPlaces_; // of `written`
    Places patternPlaces_; // of `writtenPatterns`, by name and reach
    // Inside the command that xargs or parallel runs, with the names of its input when the line
    // shows them.
    bool namesFromInput_ = false;
    std::optional<std::vector<std::string>> inputNames_;
    // The words of commands unwrapped so far, kept while spans point into them.
    std::deque<Words> held_;
};

// Each spelling is at most a few times its command, and a command nested in eval or `bash -c`
// is read at most maxDepth times over.
std::size_t budgetFor(std::string_view line) {
    return 16 * line.size() + 4096;
}

} // namespace

std::string blanksAsOneSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) {
            out += ' ';
        }
        blank = false;
        out += c;
    }
    return out;
}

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
    CommandReading reading{std::move(reader.spellings), std::move(reader.wordsSpellings),
                           std::move(reader.written), std::move(reader.writtenPatterns),
                           reader.cutShort};
    std::sort(reading.spellings.begin(), reading.spellings.end());
    reading.spellings.erase(std::unique(reading.spellings.begin(), reading.spellings.end()),
                            reading.spellings.end());
    return reading;
}

} // namespace tarnwick::ActionClassifier
