#include "TarnwickProtocol/Hooks/CommandSpelling.h"

#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/BraceExpansion.h"
#include "TarnwickProtocol/Hooks/ClassifierWords.h"
#include "TarnwickProtocol/Hooks/CodeFileWrites.h"
#include "TarnwickProtocol/Hooks/CommandOptions.h"
#include "TarnwickProtocol/Hooks/PathText.h"
#include "TarnwickProtocol/Hooks/ProgramScripts.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"
#include "TarnwickProtocol/Hooks/ShellValues.h"
#include "TarnwickProtocol/Hooks/WrittenFiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_set>

namespace tarnwick::ActionClassifier {

namespace {

using shell::appendEscaped;
using Words = std::vector<std::string>;
using WordSpan = std::span<const std::string>;

// Scripts inside scripts (eval, `bash -c`, an interpreter's strings, an alias) are followed
// this deep; a line nested deeper is cut short.
constexpr int maxDepth = 16;
// An alias that names an alias is followed this many times.
constexpr int maxAliasRounds = 16;
// A variable the line assigns again and again keeps this many of its values, and a command
// whose words may take several values is read with this many of them.
constexpr std::size_t maxValuesPerName = 16;
constexpr std::size_t maxAlternatives = 16;
constexpr std::size_t maxShiftedParameters = 4096;
// What a substitution prints is worked out for scripts up to this size; a longer one prints
// what only the running shell knows.
constexpr std::size_t maxPrintedScript = 16384;
// A function is read anew for this many calls; later ones are read once with any arguments.
constexpr std::size_t maxCallsRead = 256;
// xargs and parallel run this many commands as their input gives them; the rest are read once
// with an item only the running shell knows.
constexpr std::size_t maxInputCommands = 256;
// A line may be in at most this many folders; past them, in one only the shell knows.
constexpr std::size_t maxFolders = 64;
// One word expands to at most this many bytes; a longer one is taken as unknown.
constexpr std::size_t maxWord = std::size_t(1) << 20;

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
    tcl,
    m4,
    dc,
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
    if (isOneOf(name, {"tclsh", "wish", "jimsh"}) || name.starts_with("tclsh8")) {
        return tcl;
    }
    if (name == "m4" || name == "gm4") {
        return m4;
    }
    if (name == "dc") {
        return dc;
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
// vim's options that take a value; "-s" takes its script file, except in Ex mode ("ex",
// "vim -e", "vim -E"), where it is silent mode.
constexpr std::array<OptionSpec, 12> vimSpecs(OptionValue scriptIn) {
    return {
        OptionSpec{'c', "", OptionValue::required}, OptionSpec{0, "cmd", OptionValue::required},
        OptionSpec{'S', "", OptionValue::required}, OptionSpec{'u', "", OptionValue::required},
        OptionSpec{'U', "", OptionValue::required}, OptionSpec{'i', "", OptionValue::required},
        OptionSpec{'T', "", OptionValue::required}, OptionSpec{'w', "", OptionValue::required},
        OptionSpec{'W', "", OptionValue::required}, OptionSpec{'s', "", scriptIn},
        OptionSpec{'t', "", OptionValue::required}, OptionSpec{'q', "", OptionValue::required},
    };
}
constexpr auto vimOptions = vimSpecs(OptionValue::required);
constexpr auto vimExOptions = vimSpecs(OptionValue::none);
constexpr std::array tclOptions{OptionSpec{0, "encoding", OptionValue::required}};
constexpr std::array m4Options{
    OptionSpec{'D', "define", OptionValue::required},
    OptionSpec{'U', "undefine", OptionValue::required},
    OptionSpec{'I', "include", OptionValue::required},
    OptionSpec{'F', "freeze-state", OptionValue::required},
    OptionSpec{'R', "reload-state", OptionValue::required},
    OptionSpec{'o', "error-output", OptionValue::required},
    OptionSpec{'l', "arglength", OptionValue::required},
    OptionSpec{'L', "nesting-limit", OptionValue::required},
    OptionSpec{'t', "trace", OptionValue::required},
    OptionSpec{'d', "debug", OptionValue::optional},
    OptionSpec{0, "debugfile", OptionValue::optional},
};
constexpr std::array dcOptions{
    OptionSpec{'e', "expression", OptionValue::required},
    OptionSpec{'f', "file", OptionValue::required},
};
constexpr std::array sedReadOptions{
    OptionSpec{'i', "in-place", OptionValue::optional},
    OptionSpec{'e', "expression", OptionValue::required},
    OptionSpec{'f', "file", OptionValue::required},
    OptionSpec{'l', "line-length", OptionValue::required},
    OptionSpec{0, "sandbox", OptionValue::none},
};

// ----- Texts that programs print or run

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
                    while (end < format.size() && end < i + 5 &&
                           shell::hexDigitValue(format[end]) < 16) {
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

// Whether code reads its input: awk's rules always do; the other languages name their
// standard input or a function that reads it.
bool codeReadsInput(std::string_view code, Interpreter language) {
    if (language == Interpreter::awk) {
        return true;
    }
    static constexpr std::array<std::string_view, 12> readers{
        "stdin", "STDIN",    "input(",         "fileinput", "<>",       "gets",
        "ARGF",  "readline", "readFileSync(0", "io.read",   "io.lines", "expect"};
    return std::any_of(readers.begin(), readers.end(), [&](std::string_view reader) {
        return code.find(reader) != std::string_view::npos;
    });
}

// Code that names more commands than this is read for the first of them (each is read to its
// end, and the ends of nested ones coincide).
constexpr std::size_t maxCodeCommands = 64;

// The shell commands of m4's "syscmd(...)" and "esyscmd(...)" ("m4_syscmd" with -P), each
// argument with one level of m4's quotes taken off.
std::vector<std::string> m4Commands(std::string_view s) {
    std::vector<std::string> commands;
    for (std::size_t at = s.find("syscmd(");
         at != std::string_view::npos && commands.size() < maxCodeCommands;
         at = s.find("syscmd(", at + 1)) {
        std::size_t name = at;
        if (name > 0 && s[name - 1] == 'e') {
            --name;
        }
        if (name >= 3 && s.substr(name - 3, 3) == "m4_") {
            name -= 3;
        }
        if (name > 0 && isIdentifierByte(s[name - 1])) {
            continue;
        }
        std::size_t k = at + 7;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t' || s[k] == '\n')) {
            ++k;
        }
        std::string command;
        int quotes = 0;
        int parens = 0;
        for (; k < s.size(); ++k) {
            const char c = s[k];
            if (quotes > 0) {
                quotes += c == '`' ? 1 : c == '\'' ? -1 : 0;
                if (quotes > 0 || c != '\'') {
                    command += c;
                }
            } else if (c == '`') {
                quotes = 1;
            } else if ((c == ')' && parens == 0) || (c == ',' && parens == 0)) {
                break;
            } else {
                parens += c == '(' ? 1 : c == ')' ? -1 : 0;
                command += c;
            }
        }
        if (k >= s.size()) {
            // m4 stops at an argument list the text never closes and runs none of it; any
            // later call stands inside this one.
            break;
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

// dc's "!": the rest of the line is a shell command ("!<", "!>" and "!=" compare).
std::vector<std::string> dcCommands(std::string_view s) {
    std::vector<std::string> commands;
    for (std::size_t i = s.find('!'); i != std::string_view::npos; i = s.find('!', i + 1)) {
        if (i + 1 < s.size() && (s[i + 1] == '<' || s[i + 1] == '>' || s[i + 1] == '=')) {
            continue;
        }
        std::size_t end = s.find_first_of("\n]", i + 1);
        end = end == std::string_view::npos ? s.size() : end;
        commands.emplace_back(s.substr(i + 1, end - i - 1));
        i = end - 1;
    }
    return commands;
}

// The words of a Tcl command from `i` to its end (a line end, ";", or the "]" or "}" that
// closes what holds it): braces quote as they stand, double quotes with their escapes, and a
// substitution ("$name", "[cmd]") is text only the running script knows.
Words tclWords(std::string_view s, std::size_t i) {
    Words words;
    const auto substitution = [&](std::size_t &k, std::string &word) {
        if (s[k] == '[') {
            int depth = 0;
            for (; k < s.size(); ++k) {
                depth += s[k] == '[' ? 1 : s[k] == ']' ? -1 : 0;
                if (depth == 0) {
                    break;
                }
            }
            ++k;
        } else { // "$name", "${name}", "$a(b)"
            ++k;
            if (k < s.size() && s[k] == '{') {
                k = std::min(s.find('}', k), s.size() - 1) + 1;
            } else {
                while (k < s.size() && (isIdentifierByte(s[k]) || s[k] == ':')) {
                    ++k;
                }
            }
        }
        word += shell::unknownText;
    };
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' ||
                                (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n'))) {
            i += s[i] == '\\' ? 2 : 1;
        }
        if (i >= s.size() || s[i] == '\n' || s[i] == ';' || s[i] == ']' || s[i] == '}') {
            break;
        }
        std::string word;
        if (s[i] == '{') {
            int depth = 0;
            std::size_t k = i;
            for (; k < s.size(); ++k) {
                depth += s[k] == '{' ? 1 : s[k] == '}' ? -1 : 0;
                if (depth == 0) {
                    break;
                }
            }
            word = s.substr(i + 1, std::min(k, s.size()) - i - 1);
            i = k + 1;
        } else if (s[i] == '"') {
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != '"') {
                if (s[k] == '\\' && k + 1 < s.size()) {
                    word += s[k + 1];
                    k += 2;
                } else if (s[k] == '[' || s[k] == '$') {
                    substitution(k, word);
                } else {
                    word += s[k++];
                }
            }
            i = k + 1;
        } else {
            while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != ';' &&
                   s[i] != ']' && s[i] != '}') {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    word += s[i + 1];
                    i += 2;
                } else if (s[i] == '[' || s[i] == '$') {
                    substitution(i, word);
                } else {
                    word += s[i++];
                }
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// A command Tcl or expect code runs: an argument vector, or (`shellLine`) one line for sh.
struct TclCommand {
    Words argv;
    bool shellLine = false;
};

// Tcl's `exec` and `open "|cmd"`, expect's `spawn` and `system`, wherever a command of the
// code may stand (a body, a substitution, a quoted text).
std::vector<TclCommand> tclCommands(std::string_view s, bool expect) {
    std::vector<TclCommand> commands;
    for (std::size_t i = 0; i < s.size() && commands.size() < maxCodeCommands; ++i) {
        if (!isIdentifierByte(s[i]) ||
            (i > 0 && std::string_view(" \t\n;[{\"").find(s[i - 1]) == std::string_view::npos)) {
            continue;
        }
        std::size_t end = i;
        while (end < s.size() && isIdentifierByte(s[end])) {
            ++end;
        }
        const std::string_view name = s.substr(i, end - i);
        i = end - 1;
        if (end >= s.size() || (s[end] != ' ' && s[end] != '\t')) {
            continue;
        }
        const bool runs = name == "exec" || (expect && name == "spawn");
        if (!runs && name != "open" && !(expect && name == "system")) {
            continue;
        }
        Words words = tclWords(s, end);
        if (name == "system") {
            std::string text;
            for (const auto &w : words) {
                text += (text.empty() ? "" : " ") + w;
            }
            commands.push_back({{std::move(text)}, true});
            continue;
        }
        if (name == "open") {
            if (!words.empty() && words[0].starts_with("|")) {
                const std::string inner = words[0].substr(1);
                commands.push_back({tclWords(inner, 0), false});
            }
            continue;
        }
        // exec's and spawn's own options, then the command with exec's pipes and redirections.
        std::size_t first = 0;
        while (first < words.size() && words[first].starts_with("-")) {
            if (words[first++] == "--") {
                break;
            }
        }
        words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(first));
        const bool plumbing = std::any_of(words.begin(), words.end(), [](const std::string &w) {
            return w.starts_with("|") || w.starts_with("<") || w.starts_with(">") ||
                   w.starts_with("2>") || w == "&";
        });
        if (!plumbing) {
            commands.push_back({std::move(words), false});
            continue;
        }
        std::string text;
        for (const auto &w : words) {
            const bool op = w.starts_with("|") || w.starts_with("<") || w.starts_with(">") ||
                            w.starts_with("2>") || w == "&";
            std::string quoted = "'";
            for (const char c : w) {
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            }
            text += (text.empty() ? "" : " ") + (op ? w : quoted + "'");
        }
        commands.push_back({{std::move(text)}, true});
    }
    return commands;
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

// The words a command gives: its token, and for "NAME=(...)" the tokens of the list. (A
// token's place fits 32 bits, as its offsets do; a command of a million words keeps a million
// of these.)
struct Item {
    std::uint32_t token = 0;
    std::uint32_t listFrom = 0;
    std::uint32_t listTo = 0;
    bool list = false;
};

bool isReservedWord(std::string_view word) {
    return isOneOf(word, {"if",    "then",  "else", "elif",   "fi",   "do",      "done",
                          "while", "until", "for",  "select", "case", "esac",    "in",
                          "!",     "{",     "}",    "coproc", "time", "function"});
}

// Reserved words after which the next word is a command word.
bool leadsToCommand(std::string_view word) {
    return isOneOf(word, {"if", "then", "else", "elif", "do", "while", "until", "!", "{", "}",
                          "time", "coproc"});
}

bool isDeclaration(std::string_view word) {
    return isOneOf(word, {"declare", "typeset", "local", "export", "readonly"});
}

// "NAME=value" split: the name, the subscript, whether it appends, the value as written.
struct Assignment {
    std::string name;
    std::optional<std::string> subscript;
    bool appends = false;
    std::string_view value;
};

std::optional<Assignment> assignmentOf(std::string_view raw) {
    std::size_t i = 0;
    while (i < raw.size() &&
           (raw[i] == '_' || (raw[i] >= 'a' && raw[i] <= 'z') || (raw[i] >= 'A' && raw[i] <= 'Z') ||
            (i > 0 && raw[i] >= '0' && raw[i] <= '9'))) {
        ++i;
    }
    if (i == 0) {
        return std::nullopt;
    }
    Assignment a;
    a.name = raw.substr(0, i);
    if (i < raw.size() && raw[i] == '[') {
        const std::size_t close = raw.find(']', i);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        a.subscript = std::string(raw.substr(i + 1, close - i - 1));
        i = close + 1;
    }
    if (i < raw.size() && raw[i] == '+') {
        a.appends = true;
        ++i;
    }
    if (i >= raw.size() || raw[i] != '=') {
        return std::nullopt;
    }
    a.value = raw.substr(i + 1);
    return a;
}

// "NAME=value", "NAME+=value" or "NAME[i]=value" as bash takes an assignment.
bool isAssignment(const shell::Word &word) {
    return assignmentOf(word.raw).has_value();
}

// "NAME=", "NAME+=" or "NAME[...]=" directly before "(": an array's list.
bool opensList(const shell::Token &word, const shell::Token &next) {
    const std::string_view raw = word.word.raw;
    return next.kind == shell::TokenKind::paren && next.op == "(" && next.begin == word.end &&
           raw.ends_with("=") && assignmentOf(raw).has_value();
}

// Where the compound command that begins at token `first` ends: the token that closes it.
std::optional<std::size_t> compoundEnd(const shell::Script &s, std::size_t first) {
    const auto &tokens = s.tokens;
    if (first >= tokens.size()) {
        return std::nullopt;
    }
    if (tokens[first].kind == shell::TokenKind::paren && tokens[first].op == "(") {
        int depth = 0;
        for (std::size_t i = first; i < tokens.size(); ++i) {
            if (tokens[i].kind != shell::TokenKind::paren) {
                continue;
            }
            depth += tokens[i].op == "(" ? 1 : tokens[i].op == ")" ? -1 : 0;
            if (depth == 0) {
                return i;
            }
        }
        return std::nullopt;
    }
    std::vector<std::string_view> closers;
    for (std::size_t i = first; i < tokens.size(); ++i) {
        const shell::Token &t = tokens[i];
        if (t.kind != shell::TokenKind::word || t.word.quoted) {
            continue;
        }
        const shell::Token *before = i > 0 ? &tokens[i - 1] : nullptr;
        const bool commandPlace = i == first || !before || before->kind != shell::TokenKind::word ||
                                  (!before->word.quoted && leadsToCommand(before->word.raw));
        if (!commandPlace) {
            continue;
        }
        const std::string_view w = t.word.raw;
        if (!closers.empty() && w == closers.back()) {
            closers.pop_back();
            if (closers.empty()) {
                return i;
            }
            continue;
        }
        if (w == "{") {
            closers.push_back("}");
        } else if (w == "if") {
            closers.push_back("fi");
        } else if (w == "case") {
            closers.push_back("esac");
        } else if (isOneOf(w, {"for", "while", "until", "select"})) {
            closers.push_back("done");
        } else if (i == first) {
            return std::nullopt; // no compound command
        }
    }
    return std::nullopt;
}

// Programs whose standard output the reader knows to be empty.
bool printsNothing(std::string_view name) {
    return isOneOf(name,
                   {":",       "true",      "false",   "cd",      "export",   "unset",    "set",
                    "shift",   "local",     "declare", "typeset", "readonly", "shopt",    "read",
                    "mapfile", "readarray", "test",    "[",       "[[",       "mkdir",    "touch",
                    "rm",      "rmdir",     "cp",      "mv",      "ln",       "chmod",    "chown",
                    "sleep",   "wait",      "exit",    "return",  "break",    "continue", "alias",
                    "unalias", "trap",      "umask"});
}

const std::string unknownOutput(1, shell::unknownText);

// ----- The reader

// git aliases by their lower-case names, each with the values the line gives it.
using Aliases = std::map<std::string, std::vector<std::string>>;

class Reader : public shell::ValueSource {
public:
    explicit Reader(std::size_t budget) : budget_(budget) {}

    void line(std::string_view text, int depth) {
        if (cutShort || runsUnknownCommand) {
            return;
        }
        if (depth > maxDepth) {
            cutShort = true;
            return;
        }
        // Shell code that holds text only the running shell knows may be any command.
        if (shell::holdsUnknownText(text)) {
            unknownCommand();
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
        script(reading.script, depth, text);
    }

    std::vector<std::string> spellings;
    std::vector<WordsSpelling> wordsSpellings;
    std::vector<std::string> written;
    std::vector<WrittenPattern> writtenPatterns;
    bool cutShort = false;
    bool runsUnknownCommand = false;
    bool hiddenToo = false; // the line turns on dotglob, or GLOBIGNORE, which does

    // ----- The values the line gives its parameters

    const shell::ParameterValues &parameter(std::string_view name) override {
        const std::string key = referredName(name);
        if (const auto v = variables_.find(key); v != variables_.end()) {
            return v->second;
        }
        // The policy names the session's home "~" and its folder ".".
        static const shell::ParameterValues home = shell::ParameterValues::text("~");
        static const shell::ParameterValues here = shell::ParameterValues::text(".");
        return key == "HOME" ? home : key == "PWD" ? here : shell::ParameterValues::none();
    }

    const shell::ParameterValues &positional() override { return positional_.back(); }

    std::optional<std::string> printed(std::string_view script) override {
        if (printDepth_ >= maxDepth || script.size() > maxPrintedScript) {
            return std::nullopt;
        }
        // A script without expansions prints the same whatever the values: read once.
        const bool literal = script.find_first_of("$`") == std::string_view::npos;
        if (literal) {
            if (const auto known = printedLiterally_.find(script);
                known != printedLiterally_.end()) {
                return known->second;
            }
        }
        ++printDepth_;
        auto out = printedBy(script);
        --printDepth_;
        if (literal && printedLiterally_.size() < 4096) {
            printedLiterally_.emplace(std::string(script), out);
        }
        return out;
    }

    std::string substitutedFile(std::string_view script, bool reads) override {
        const std::size_t n = substituted_.size();
        std::string name = "/dev/fd/" + std::to_string(n < 50 ? 63 - n : 1000 + n);
        std::string content = unknownOutput;
        if (reads) {
            if (auto text = printed(script)) {
                content = std::move(*text);
            }
        }
        substituted_[name] = std::move(content);
        return name;
    }

    void assign(std::string_view name, std::string value) override {
        setVariable(name, {{{std::move(value)}, false, true}}, false);
    }

private:
    // What a command gets on its input, when the line shows it; text only the running shell
    // knows is `unknownText`.
    using Input = std::optional<std::string>;

    // The line runs a command only the running shell knows, unless that command is in a word
    // that is only guessed to be shell code.
    void unknownCommand() {
        if (guessing_ == 0) {
            runsUnknownCommand = true;
        }
    }

    // The variable a name stands for once the line's namerefs are followed (a few steps, as a
    // loop of references leads nowhere).
    std::string referredName(std::string_view name) const {
        std::string key(name);
        for (int n = 0; n < 8; ++n) {
            const auto ref = namerefs_.find(key);
            if (ref == namerefs_.end()) {
                break;
            }
            key = ref->second;
        }
        return key;
    }

    // Assignments in a condition, a loop, a subshell or a pipeline may or may not happen; the
    // values they give are added to what a parameter may hold.
    bool certain() const { return uncertain_ == 0 && compound_ == 0; }

    void setVariable(std::string_view name, std::vector<shell::ParameterValue> values,
                     bool isCertain) {
        const std::string key = referredName(name);
        for (auto &value : values) {
            for (auto &item : value.items) {
                if (lowercased_.contains(key)) {
                    item = asciiLowercase(item);
                } else if (uppercased_.contains(key)) {
                    std::transform(item.begin(), item.end(), item.begin(), [](char c) {
                        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
                    });
                }
                if (!consume(item.size())) {
                    return;
                }
            }
        }
        auto &held = variables_[key];
        if (isCertain) {
            held.known = std::move(values);
            held.unknown = false;
            return;
        }
        for (auto &value : values) {
            if (std::find(held.known.begin(), held.known.end(), value) != held.known.end()) {
                continue;
            }
            // The last value given always stands last; past a few, it takes the last place.
            if (held.known.size() < maxValuesPerName) {
                held.known.push_back(std::move(value));
            } else {
                held.known.back() = std::move(value);
            }
        }
    }

    // A word's fields for each of its values; braces expanded first. Braces that make more
    // words than are followed leave the line unread.
    std::vector<Words> expanded(const shell::Word &word) {
        const shell::BraceLimits braceLimits{1024, std::min(std::size_t(1) << 20, budget_)};
        if (!word.expands) {
            const auto braces = shell::expandBraces(word, braceLimits);
            std::size_t bytes = 0;
            for (const auto &e : braces ? *braces : std::vector<shell::Word>()) {
                bytes += e.value.size() + 1;
            }
            if (!braces || !consume(bytes)) {
                cutShort = true;
                return {};
            }
            Words one;
            one.reserve(braces->size());
            for (const auto &e : *braces) {
                one.emplace_back(e.value);
            }
            return {std::move(one)};
        }
        std::vector<std::string> raws;
        if (shell::mayExpandBraces(word.raw)) {
            auto braces = shell::expandBraces(std::string_view(word.raw), braceLimits);
            if (!braces) {
                cutShort = true;
                return {};
            }
            raws = std::move(*braces);
        } else {
            raws.emplace_back(word.raw);
        }
        std::vector<Words> alternatives{Words{}};
        for (const auto &raw : raws) {
            alternatives =
                combined(std::move(alternatives), shell::expandWord(raw, *this, limits()));
            std::size_t bytes = 0;
            for (const auto &list : alternatives) {
                bytes += joinedSize(list);
            }
            if (!consume(bytes)) {
                return {};
            }
        }
        return alternatives;
    }

    // Each list of `lists` followed by each of `next`, at most maxAlternatives of them; past
    // that, `next` is one field that only the running shell knows.
    static std::vector<Words> combined(std::vector<Words> lists, const std::vector<Words> &next) {
        if (next.size() == 1) {
            for (auto &list : lists) {
                list.insert(list.end(), next[0].begin(), next[0].end());
            }
            return lists;
        }
        if (next.empty() || lists.size() * next.size() > maxAlternatives) {
            for (auto &list : lists) {
                list.push_back(unknownOutput);
            }
            return lists;
        }
        std::vector<Words> out;
        for (const auto &list : lists) {
            for (const auto &n : next) {
                Words both = list;
                both.insert(both.end(), n.begin(), n.end());
                out.push_back(std::move(both));
            }
        }
        return out;
    }

    shell::ExpansionLimits limits() const { return {maxAlternatives, std::min(budget_, maxWord)}; }

    // Each value of an assignment's right side.
    std::vector<shell::ParameterValue> assignedValues(const shell::Script &s, const Item &item,
                                                      const Assignment &a) {
        std::vector<shell::ParameterValue> values;
        if (item.list) {
            std::vector<Words> lists{Words{}};
            for (std::size_t t = item.listFrom; t < item.listTo; ++t) {
                if (s.tokens[t].kind != shell::TokenKind::word) {
                    continue;
                }
                // "[k]=v" in a list sets one element; its place is not followed here.
                const shell::Word &w = s.tokens[t].word;
                shell::Word element = w;
                if (w.raw.starts_with("[") && w.raw.find("]=") != std::string::npos) {
                    element.raw = w.raw.substr(w.raw.find("]=") + 2);
                }
                lists = combined(std::move(lists), expanded(element));
            }
            for (auto &list : lists) {
                values.push_back({std::move(list), true, true});
            }
        } else {
            for (auto &text : shell::expandValue(a.value, *this, limits())) {
                values.push_back({{std::move(text)}, false, true});
            }
        }
        if (!a.appends && !a.subscript) {
            return values;
        }
        // Appending or setting one element: each value the parameter held, changed.
        const shell::ParameterValues held = parameter(a.name); // a copy: it is about to change
        std::vector<shell::ParameterValue> before = held.known;
        if (held.unknown) {
            before.push_back({{unknownOutput}, item.list, true});
        }
        std::optional<long long> index;
        if (a.subscript) {
            const auto subscripts = shell::expandValue(*a.subscript, *this, limits());
            if (subscripts.size() == 1 && !subscripts[0].empty() &&
                std::all_of(subscripts[0].begin(), subscripts[0].end(),
                            [](char c) { return c >= '0' && c <= '9'; }) &&
                subscripts[0].size() < 6) {
                index = std::stoll(subscripts[0]);
            }
        }
        std::vector<shell::ParameterValue> out;
        for (const auto &old : before) {
            for (const auto &value : values) {
                shell::ParameterValue v = old;
                if (!v.set) {
                    v = {{}, false, true};
                }
                if (a.subscript) {
                    v.array = true;
                    const std::string text = value.items.empty() ? std::string() : value.items[0];
                    if (!index) {
                        v.items.push_back(unknownOutput);
                    } else {
                        const auto at = static_cast<std::size_t>(*index);
                        if (v.items.size() <= at) {
                            v.items.resize(at + 1);
                        }
                        v.items[at] = a.appends ? v.items[at] + text : text;
                    }
                } else if (value.array) {
                    v.array = true;
                    v.items.insert(v.items.end(), value.items.begin(), value.items.end());
                } else if (v.items.empty()) {
                    v.items = value.items;
                } else {
                    v.items[0] += value.items.empty() ? std::string() : value.items[0];
                }
                out.push_back(std::move(v));
                if (out.size() >= maxAlternatives) {
                    return out;
                }
            }
        }
        return out;
    }

    void assignItem(const shell::Script &s, const Item &item, bool isCertain) {
        const auto a = assignmentOf(s.tokens[item.token].word.raw);
        if (!a) {
            return;
        }
        setVariable(a->name, assignedValues(s, item, *a), isCertain && !a->subscript);
    }

    void script(const shell::Script &s, int depth, std::string_view source = {}) {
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
        const int uncertainBefore = uncertain_;
        const int compoundBefore = compound_;
        std::vector<int> subshells; // the compound depth at each "(" that opens a subshell
        const auto spans = shell::commands(s);
        const auto control = [&](std::size_t i) -> std::string_view {
            return i < s.tokens.size() && s.tokens[i].kind == shell::TokenKind::control
                       ? std::string_view(s.tokens[i].op)
                       : std::string_view();
        };
        Input piped;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const auto span = spans[k];
            // A command only the running shell knows may be any: nothing read after it
            // changes what the line may do.
            if (cutShort || runsUnknownCommand) {
                break;
            }
            if (const std::size_t end = functionDefinition(s, span.first, depth, source)) {
                while (k + 1 < spans.size() && spans[k + 1].first <= end) {
                    ++k;
                }
                piped.reset();
                continue;
            }
            const std::string_view before = span.first > 0 ? control(span.first - 1) : "";
            const std::string_view after = control(span.last);
            const bool pipedIn = before == "|" || before == "|&";
            const bool pipedOut = after == "|" || after == "|&";
            // A command after "&&" or "||", in a pipeline or in the background may not run,
            // or runs in a subshell of its own.
            const bool conditional =
                pipedIn || pipedOut || before == "&&" || before == "||" || after == "&";
            uncertain_ += conditional ? 1 : 0;
            Input input;
            if (pipedIn) {
                input = std::move(piped);
            }
            piped.reset();
            std::vector<Item> items;
            for (std::size_t i = span.first; i < span.last; ++i) {
                const shell::Token &token = s.tokens[i];
                ++uncertain_; // a substitution runs in a subshell
                for (const auto &run : token.word.runs) {
                    script(run, depth + 1);
                }
                --uncertain_;
                if (token.kind == shell::TokenKind::word) {
                    if (i + 1 < span.last && opensList(token, s.tokens[i + 1])) {
                        std::size_t close = i + 2;
                        for (int level = 1; close < span.last; ++close) {
                            const auto &t = s.tokens[close];
                            if (t.kind == shell::TokenKind::paren) {
                                level += t.op == "(" ? 1 : t.op == ")" ? -1 : 0;
                                if (level == 0) {
                                    break;
                                }
                            }
                        }
                        items.push_back(
                            {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 2),
                             static_cast<std::uint32_t>(std::min(close, span.last)), true});
                        i = std::min(close, span.last);
                        continue;
                    }
                    items.push_back({static_cast<std::uint32_t>(i)});
                    continue;
                }
                if (token.kind == shell::TokenKind::paren) {
                    command(s, items, input, depth);
                    if (token.op == "(" && items.empty()) {
                        subshells.push_back(compound_);
                        ++uncertain_;
                    } else if (token.op == ")" && !subshells.empty() &&
                               subshells.back() == compound_) {
                        subshells.pop_back();
                        --uncertain_;
                    }
                    items.clear();
                } else if (redirectionWritesFile(token)) {
                    redirectTarget(token.word);
                } else if (token.op == "<<<") {
                    const auto values = shell::expandValue(token.word.raw, *this, limits());
                    input = (values.size() == 1 ? values[0] : unknownOutput) + "\n";
                } else if (token.op == "<<" || token.op == "<<-") {
                    const auto body = bodyOf.find(i);
                    input.reset();
                    if (body != bodyOf.end()) {
                        // An unquoted delimiter: the body's expansions are done as it is read.
                        const auto values = token.word.quoted
                                                ? std::vector<std::string>{*body->second}
                                                : shell::expandBody(*body->second, *this, limits());
                        input = values.size() == 1 ? values[0] : unknownOutput;
                    }
                } else if (token.op == "<") {
                    input = fileContent(token.word);
                }
            }
            Input printed = command(s, items, input, depth);
            if (pipedOut) {
                piped = std::move(printed);
            }
            uncertain_ -= conditional ? 1 : 0;
        }
        uncertain_ = uncertainBefore;
        compound_ = compoundBefore;
        for (const auto &token : s.tokens) {
            for (const auto &run : token.bodyRuns()) {
                script(run, depth + 1);
            }
        }
    }

    // What a file the line names holds, when the line shows it: a process substitution's.
    Input fileContent(const shell::Word &word) {
        const auto names = shell::expandValue(word.raw, *this, limits());
        if (names.size() == 1) {
            if (const auto known = substituted_.find(names[0]); known != substituted_.end()) {
                return known->second;
            }
        }
        return std::nullopt;
    }

    // "NAME () BODY" and "function NAME [()] BODY" at token `first`: the body is kept for the
    // calls and read once as it stands; the token that ends it, or 0 for no definition.
    std::size_t functionDefinition(const shell::Script &s, std::size_t first, int depth,
                                   std::string_view source) {
        const auto &tokens = s.tokens;
        const auto isParen = [&](std::size_t i, std::string_view op) {
            return i < tokens.size() && tokens[i].kind == shell::TokenKind::paren &&
                   tokens[i].op == op;
        };
        if (first >= tokens.size() || tokens[first].kind != shell::TokenKind::word ||
            source.empty()) {
            return 0;
        }
        std::size_t at = first;
        const bool keyword = !tokens[first].word.quoted && tokens[first].word.raw == "function";
        if (keyword) {
            ++at;
            if (at >= tokens.size() || tokens[at].kind != shell::TokenKind::word) {
                return 0;
            }
        }
        const shell::Word &name = tokens[at].word;
        std::size_t body = at + 1;
        if (isParen(body, "(") && isParen(body + 1, ")")) {
            body += 2;
        } else if (!keyword) {
            return 0;
        }
        if (name.expands || name.raw.find_first_of("=\"'\\") != std::string::npos ||
            name.raw.empty()) {
            return 0;
        }
        while (body < tokens.size() && tokens[body].kind == shell::TokenKind::control &&
               tokens[body].op == "\n") {
            ++body;
        }
        const auto end = compoundEnd(s, body);
        if (!end || tokens[*end].end > source.size() || tokens[*end].end < tokens[body].begin) {
            return 0;
        }
        std::string text(source.substr(tokens[body].begin, tokens[*end].end - tokens[body].begin));
        if (!consume(text.size())) {
            return 0;
        }
        functions_[name.value.str()] = text;
        definedAt_[name.value.str()] = depth;
        return *end;
    }

public:
    // The functions the line defines and never calls are read as they stand, without
    // arguments, in case a later line calls them.
    void uncalledFunctions() {
        for (bool more = true; more && !cutShort && !runsUnknownCommand;) {
            more = false;
            for (const auto &[name, depth] : std::map(definedAt_)) {
                if (calls_[name] > 0 || cutShort) {
                    continue;
                }
                calls_[name] = 1;
                more = true;
                const std::string body = functions_[name];
                positional_.push_back(shell::ParameterValues::of({{}, true, true}));
                ++uncertain_;
                line(body, depth + 1);
                --uncertain_;
                positional_.pop_back();
            }
        }
    }

private:
    // One simple command as the shell reads it, from its words; what it prints.
    Input command(const shell::Script &s, const std::vector<Item> &items, const Input &input,
                  int depth) {
        if (items.empty() || cutShort) {
            return std::nullopt;
        }
        std::size_t first = 0;
        std::vector<const Item *> assignments;
        Words lead; // reserved words and assignments, spelt before the command
        for (; first < items.size(); ++first) {
            const shell::Word &w = s.tokens[items[first].token].word;
            if (!w.quoted && isReservedWord(w.raw)) {
                const std::string_view word = w.raw;
                if (isOneOf(word, {"if", "while", "until", "for", "select", "case"})) {
                    ++compound_;
                } else if (isOneOf(word, {"fi", "done", "esac"}) && compound_ > 0) {
                    --compound_;
                }
                if (word == "for" || word == "select") {
                    loop(s, items, first);
                    return std::string();
                }
                if (word == "case" || word == "in" || word == "function") {
                    return std::string(); // "case WORD in PATTERN": no command
                }
                lead.emplace_back(w.value);
                continue;
            }
            if (isAssignment(w)) {
                assignments.push_back(&items[first]);
                lead.emplace_back(w.value);
                continue;
            }
            break;
        }
        if (first == items.size()) {
            for (const Item *a : assignments) {
                assignItem(s, *a, certain());
            }
            if (!lead.empty()) {
                add(spellings, joined(lead));
            }
            return std::string();
        }
        const shell::Word &commandWord = s.tokens[items[first].token].word;
        const bool declares = !commandWord.quoted && isDeclaration(commandWord.raw);
        // The command's words: several possible values make several commands.
        std::vector<Words> alternatives{Words{}};
        alternatives[0].reserve(items.size() - first);
        for (std::size_t i = first; i < items.size() && !cutShort; ++i) {
            const shell::Token &token = s.tokens[items[i].token];
            if (declares && i > first && items[i].list) {
                alternatives = combined(std::move(alternatives), {Words{token.word.value.str()}});
                continue;
            }
            if (!token.word.expands && !shell::mayExpandBraces(token.word.raw)) {
                for (auto &words : alternatives) {
                    words.emplace_back(token.word.value);
                }
                continue;
            }
            alternatives = combined(std::move(alternatives), expanded(token.word));
        }
        if (cutShort) {
            return std::nullopt;
        }
        if (declares) {
            declaration(s, items, first, alternatives[0]);
        }
        // Assignments before a command hold while it runs ("IFS=, read a b"); afterwards what
        // they gave is one more value their names may hold.
        std::vector<std::pair<std::string, shell::ParameterValues>> before;
        for (const Item *a : assignments) {
            if (const auto assignment = assignmentOf(s.tokens[a->token].word.raw)) {
                before.emplace_back(assignment->name, parameter(assignment->name));
                assignItem(s, *a, true);
            }
        }
        struct Restore {
            Reader &reader;
            std::vector<std::pair<std::string, shell::ParameterValues>> &before;
            ~Restore() {
                for (auto it = before.rbegin(); it != before.rend(); ++it) {
                    const shell::ParameterValues given = reader.parameter(it->first);
                    reader.variables_[it->first] = std::move(it->second);
                    reader.setVariable(it->first, given.known, false);
                }
            }
        } restore{*this, before};
        Input printed;
        for (std::size_t n = 0; n < alternatives.size() && !cutShort; ++n) {
            Words &words = alternatives[n];
            if (!lead.empty()) {
                Words spelt = lead;
                spelt.insert(spelt.end(), words.begin(), words.end());
                add(spellings, joined(spelt));
            } else {
                add(spellings, joined(words));
            }
            if (words.empty()) {
                continue;
            }
            Input out;
            if (const auto f = functions_.find(words[0]); f != functions_.end()) {
                out = call(f->first, f->second, words, depth);
            } else {
                out = run(words, input, depth);
            }
            printed = n == 0 ? std::move(out) : (printed == out ? printed : Input(unknownOutput));
        }
        return printed;
    }

    // A function called with arguments: its body with them as the positional parameters. Past
    // a number of calls, the body is read once more with arguments only the running shell
    // knows, which stand for those of every later call.
    Input call(const std::string &name, const std::string &body, WordSpan words, int depth) {
        std::size_t &calls = calls_[name];
        if (calls > maxCallsRead) {
            return unknownOutput;
        }
        const bool any = ++calls > maxCallsRead;
        positional_.push_back(
            any ? shell::ParameterValues{}
                : shell::ParameterValues::of({Words(words.begin() + 1, words.end()), true, true}));
        const std::string text = body; // the call may define the function again
        uncertain_ += any ? 1 : 0;
        line(text, depth + 1);
        uncertain_ -= any ? 1 : 0;
        positional_.pop_back();
        return unknownOutput;
    }

    // `for NAME in WORDS` and `select`: NAME takes each of the words (or of "$@").
    void loop(const shell::Script &s, const std::vector<Item> &items, std::size_t at) {
        if (at + 1 >= items.size()) {
            return;
        }
        const shell::Word &name = s.tokens[items[at + 1].token].word;
        std::vector<shell::ParameterValue> values;
        bool known = true;
        if (at + 2 < items.size() && s.tokens[items[at + 2].token].word.raw == "in") {
            for (std::size_t i = at + 3; i < items.size(); ++i) {
                const auto fields = expanded(s.tokens[items[i].token].word);
                if (fields.size() != 1) {
                    known = false;
                }
                for (const auto &list : fields) {
                    for (const auto &field : list) {
                        values.push_back({{field}, false, true});
                    }
                }
            }
        } else {
            const shell::ParameterValues &all = positional();
            known = !all.unknown;
            for (const auto &list : all.known) {
                for (const auto &field : list.items) {
                    values.push_back({{field}, false, true});
                }
            }
            if (all.unknown) {
                values.push_back({{unknownOutput}, false, true});
            }
        }
        if (values.size() > maxValuesPerName) {
            values.resize(maxValuesPerName - 1);
            values.push_back({{unknownOutput}, false, true});
        }
        // A list of words the loop certainly goes through: the name holds one of them.
        const bool replaces = known && !values.empty() && uncertain_ == 0 && compound_ == 1;
        if (replaces) {
            setVariable(name.value, std::move(values), true);
            return;
        }
        setVariable(name.value, std::move(values), false);
    }

    // `declare`, `local`, `export` and the like: their options, then their assignments.
    void declaration(const shell::Script &s, const std::vector<Item> &items, std::size_t at,
                     const Words &words) {
        std::string flags;
        const bool local = s.tokens[items[at].token].word.raw == "local";
        for (std::size_t i = at + 1; i < items.size(); ++i) {
            const shell::Word &w = s.tokens[items[i].token].word;
            const std::string_view raw = w.raw;
            if (raw.size() > 1 && (raw[0] == '-' || raw[0] == '+') && !w.expands) {
                if (raw[0] == '-') {
                    flags += raw.substr(1);
                }
                continue;
            }
            const auto a = assignmentOf(raw);
            if (!a) {
                continue;
            }
            if (flags.find('n') != std::string::npos && !a->subscript) {
                const auto target = shell::expandValue(a->value, *this, limits());
                if (target.size() == 1 && !target[0].empty()) {
                    namerefs_[a->name] = target[0];
                }
                continue;
            }
            if (flags.find('l') != std::string::npos) {
                lowercased_.insert(a->name);
                uppercased_.erase(a->name);
            } else if (flags.find('u') != std::string::npos) {
                uppercased_.insert(a->name);
                lowercased_.erase(a->name);
            }
            assignItem(s, items[i], certain() && !local);
        }
        (void)words;
    }

    // What a script prints, when the line shows it: echo and printf with words whose values
    // are known, cat of a here-document or here-string, and commands that print nothing.
    std::optional<std::string> printedBy(std::string_view script) {
        const shell::Reading reading = shell::read(script);
        if (!reading.complete || reading.tooDeep) {
            return std::nullopt;
        }
        const auto &tokens = reading.script.tokens;
        std::map<std::size_t, std::pair<const std::string *, bool>> bodyOf;
        std::vector<std::size_t> documents;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].kind == shell::TokenKind::redirect &&
                (tokens[i].op == "<<" || tokens[i].op == "<<-")) {
                documents.push_back(i);
            } else if (!tokens[i].bodies().empty() &&
                       tokens[i].bodies().size() == documents.size()) {
                for (std::size_t d = 0; d < documents.size(); ++d) {
                    bodyOf[documents[d]] = {&tokens[i].bodies()[d],
                                            tokens[documents[d]].word.quoted};
                }
                documents.clear();
            }
        }
        std::string out;
        for (const auto &span : shell::commands(reading.script)) {
            if (span.last < tokens.size() && tokens[span.last].kind == shell::TokenKind::control &&
                (tokens[span.last].op == "|" || tokens[span.last].op == "|&")) {
                return std::nullopt;
            }
            Words words;
            Input input;
            bool toFile = false;
            bool leading = true;
            for (std::size_t i = span.first; i < span.last; ++i) {
                const shell::Token &t = tokens[i];
                if (t.kind == shell::TokenKind::paren) {
                    return std::nullopt;
                }
                if (t.kind == shell::TokenKind::redirect) {
                    if (redirectionWritesFile(t) && (t.fd().empty() || t.fd() == "1")) {
                        toFile = true;
                    } else if (t.op == "<<<") {
                        const auto values = shell::expandValue(t.word.raw, *this, limits());
                        input = values.size() == 1 ? Input(values[0] + "\n") : std::nullopt;
                    } else if (t.op == "<<" || t.op == "<<-") {
                        const auto body = bodyOf.find(i);
                        if (body == bodyOf.end()) {
                            return std::nullopt;
                        }
                        const auto values =
                            body->second.second
                                ? std::vector<std::string>{*body->second.first}
                                : shell::expandBody(*body->second.first, *this, limits());
                        input = values.size() == 1 ? Input(values[0]) : std::nullopt;
                    }
                    continue;
                }
                if (leading && isAssignment(t.word)) {
                    continue;
                }
                leading = false;
                const auto fields = t.word.expands ? shell::expandWord(t.word.raw, *this, limits())
                                                   : std::vector<Words>{Words{t.word.value.str()}};
                if (fields.size() != 1) {
                    return std::nullopt;
                }
                words.insert(words.end(), fields[0].begin(), fields[0].end());
            }
            if (words.empty() || toFile) {
                continue;
            }
            const WordSpan args = WordSpan(words).subspan(1);
            if (words[0] == "echo") {
                out += echoText(args);
            } else if (words[0] == "printf") {
                out += printfText(args);
            } else if (words[0] == "cat" && args.empty() && input) {
                out += *input;
            } else if (!printsNothing(words[0])) {
                return std::nullopt;
            }
            if (out.size() > budget_) {
                return std::nullopt;
            }
        }
        return out;
    }

    // "NAME=value" as `env` or `export` give it, for the rest of the line.
    void assignText(std::string_view assignment) {
        const std::size_t equals = assignment.find('=');
        if (equals == std::string_view::npos) {
            return;
        }
        setVariable(assignment.substr(0, equals),
                    {{{std::string(assignment.substr(equals + 1))}, false, true}}, false);
    }

    // Each value a variable may hold as one text, without the ones only the shell knows.
    std::vector<std::string> knownTexts(std::string_view name) {
        std::vector<std::string> out;
        for (const auto &value : parameter(name).known) {
            if (!value.items.empty()) {
                out.push_back(value.items[0]);
            }
        }
        return out;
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
            ~Restore() { reader.namesFromInput_ = fromInput; }
        } restore{*this, namesFromInput_};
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
            if (shell::holdsUnknownText(w[0])) {
                // A program only the running shell knows may be any program.
                unknownCommand();
                program(w);
                return unknownOutput;
            }
            name = namesUnlistedProgram(w[0]) ? w[0] : ActionClassifier::basename(w[0]);
            const WordSpan args = w.subspan(1);
            if (givesValues(name, args, input)) {
                program(w);
                return std::string();
            }
            if (name == "source" || name == ".") {
                program(w);
                if (!args.empty()) {
                    if (const Input content = knownFile(args[0], input)) {
                        withArguments(args.subspan(1), args.size() > 1,
                                      [&] { line(*content, depth + 1); });
                    }
                }
                return unknownOutput;
            }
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
                return unknownOutput;
            }
            if (isShell(name)) {
                program(w);
                shellCommand(args, input, depth);
                return unknownOutput;
            }
            if (const Interpreter language = interpreterOf(name); language != Interpreter::none) {
                program(w);
                interpreterCommand(language, args, input, depth, name == "ex");
                return unknownOutput;
            }
            if (name == "sed") {
                program(w);
                sedCommand(args, input, depth);
                return unknownOutput;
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
                        assignText(a);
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
                if (rest.empty() && input) {
                    line(*input, depth + 1); // the remote shell reads its commands
                } else {
                    line(joined(rest), depth + 1);
                }
                return unknownOutput;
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
                return unknownOutput;
            }
            if (isOneOf(name, {"cd", "pushd", "popd"})) {
                program(w);
                changeFolder(name, args);
                return name == "cd" ? std::string() : unknownOutput;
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
                const bool isXargs = name == "xargs";
                const auto specs = isXargs ? std::span<const OptionSpec>(xargsOptions)
                                           : std::span<const OptionSpec>(parallelOptions);
                const std::size_t begins = afterOptions(args, specs, 0);
                next = args.subspan(begins);
                const auto opts = readArguments(args.first(begins), specs);
                bool listsGiven = false;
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
                    listsGiven = inputs != next.end();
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
                        if (filled.size() == 1 && next.empty()) {
                            line(value, depth + 1); // no command: each input is one
                            continue;
                        }
                        add(spellings, joined(filled));
                        run(filled, std::nullopt, depth + 1);
                    }
                }
                if (!listsGiven) {
                    const Input fed = inputCommands(isXargs, opts, WordSpan(next), input, depth);
                    if (fed) {
                        return fed;
                    }
                }
                // What it runs names files that its input holds, which the line does not show.
                namesFromInput_ = true;
                if (next.empty()) {
                    return unknownOutput;
                }
            } else if (isOneOf(name, {"sudo", "doas"})) {
                const std::size_t begins = afterOptions(args, sudoOptions, 0);
                for (const auto &a : readArguments(args.first(begins), sudoOptions)) {
                    if (a.isOption && a.spec && a.value && a.spec->shortName == 'D') {
                        const std::string folder(*a.value);
                        changeFolder("cd", WordSpan(&folder, 1));
                    }
                }
                next = args.subspan(begins);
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
            } else if (name == "command" &&
                       std::any_of(
                           args.begin(),
                           args.begin() + static_cast<std::ptrdiff_t>(afterOptions(args, {}, 0)),
                           [](const std::string &a) {
                               return a != "--" && a.find_first_of("vV") != std::string::npos;
                           })) {
                program(w); // "command -v NAME" only tells what NAME is
                return unknownOutput;
            } else if (isOneOf(name, {"command", "builtin", "nohup", "setsid", "unbuffer",
                                      "caffeinate", "time", "chronic", "eatmydata", "fakeroot",
                                      "torsocks", "tsocks", "catchsegv", "nocache"})) {
                next = args.subspan(afterOptions(args, {}, 0));
            } else if (name == "git") {
                gitCommand(w, depth, 0);
                return unknownOutput;
            } else {
                program(w);
                if (const Input ran = readsCommands(name, args, input, depth)) {
                    return ran;
                }
                if (!runsNoOperand().contains(name)) {
                    unknownOperands(w, input, depth);
                }
                return printsNothing(name) ? std::string() : unknownOutput;
            }
            unwrapTo(next);
        }
        return std::nullopt;
    }

    // ----- Builtins that give values, and the commands a program reads from its input

    // Runs `f` with `args` as the positional parameters, or with those it has when `given`
    // is false.
    template <typename F> void withArguments(WordSpan args, bool given, F f) {
        if (!given) {
            f();
            return;
        }
        positional_.push_back(
            shell::ParameterValues::of({Words(args.begin(), args.end()), true, true}));
        f();
        positional_.pop_back();
    }

    // What a file the line names holds, when the line shows it: a process substitution, or
    // the command's own input.
    Input knownFile(std::string_view name, const Input &input) {
        if (const auto known = substituted_.find(std::string(name)); known != substituted_.end()) {
            return known->second;
        }
        if (name == "/dev/stdin" || name == "/dev/fd/0" || name == "/proc/self/fd/0") {
            return input;
        }
        return std::nullopt;
    }

    void setPositional(Words words) {
        shell::ParameterValues &now = positional_.back();
        shell::ParameterValue value{std::move(words), true, true};
        if (certain()) {
            now = shell::ParameterValues::of(std::move(value));
        } else if (std::find(now.known.begin(), now.known.end(), value) == now.known.end() &&
                   now.known.size() < maxValuesPerName) {
            now.known.push_back(std::move(value));
        }
    }

    // `set`, `shift`, `unset`, `read`, `mapfile`, `printf -v`: the values they give; false for
    // any other command.
    bool givesValues(const std::string &name, WordSpan args, const Input &input) {
        if (name == "set") {
            for (std::size_t i = 0; i < args.size(); ++i) {
                const std::string &a = args[i];
                if (a == "--" || a == "-") {
                    setPositional(
                        Words(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end()));
                    return true;
                }
                if (a.size() > 1 && (a[0] == '-' || a[0] == '+')) {
                    // "o" in a bundle takes the next word ("set -euo pipefail").
                    i += static_cast<std::size_t>(std::count(a.begin() + 1, a.end(), 'o'));
                    continue;
                }
                setPositional(Words(args.begin() + static_cast<std::ptrdiff_t>(i), args.end()));
                return true;
            }
            return true;
        }
        if (name == "shift") {
            std::size_t n = 1;
            if (!args.empty()) {
                const auto values = std::string_view(args[0]);
                if (values.empty() || values.size() > 6 ||
                    !std::all_of(values.begin(), values.end(),
                                 [](char c) { return c >= '0' && c <= '9'; })) {
                    positional_.back() = {};
                    return true;
                }
                n = std::stoul(args[0]);
            }
            shell::ParameterValues &now = positional_.back();
            // A long list shifted again and again would be moved again and again: past a few
            // thousand parameters, what is left is taken as unknown.
            if (std::any_of(now.known.begin(), now.known.end(), [](const auto &value) {
                    return value.items.size() > maxShiftedParameters;
                })) {
                now = {};
                return true;
            }
            for (auto &value : now.known) {
                if (n <= value.items.size()) {
                    value.items.erase(value.items.begin(),
                                      value.items.begin() + static_cast<std::ptrdiff_t>(n));
                }
            }
            return true;
        }
        if (name == "unset") {
            bool functions = false;
            for (const auto &a : args) {
                if (a == "-f") {
                    functions = true;
                } else if (a == "-n" || a == "-v") {
                    continue;
                } else if (functions) {
                    functions_.erase(a);
                } else {
                    namerefs_.erase(a);
                    setVariable(a, {{{}, false, false}}, certain());
                }
            }
            return true;
        }
        if (name == "read") {
            readCommand(args, input);
            return true;
        }
        if (name == "mapfile" || name == "readarray") {
            mapfileCommand(args, input);
            return true;
        }
        if (name == "printf" && !args.empty() && args[0].starts_with("-v")) {
            // "printf -v NAME FORMAT ARGS...": NAME takes what it would print.
            const bool attached = args[0].size() > 2;
            if (!attached && args.size() < 2) {
                return true;
            }
            const std::string variable = attached ? args[0].substr(2) : args[1];
            const WordSpan rest = args.subspan(attached ? 1 : 2);
            std::string value = printfText(rest);
            const std::size_t open = variable.find('[');
            if (open != std::string::npos) {
                setVariable(variable.substr(0, open), {{{unknownOutput}, true, true}}, false);
            } else if (std::all_of(variable.begin(), variable.end(), isNameByte)) {
                setVariable(variable, {{{std::move(value)}, false, true}}, certain());
            }
            return true;
        }
        return false;
    }

    static bool isNameByte(char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9');
    }

    std::string ifs() {
        const shell::ParameterValues &v = parameter("IFS");
        if (v.unknown || v.known.size() != 1 || !v.known[0].set || v.known[0].items.empty()) {
            return " \t\n";
        }
        return v.known[0].items[0];
    }

    // `read [-r] [-a ARRAY] [-d DELIM] [-n N] ... [NAME...]`: the names take the fields of the
    // first line of its input, the last one the rest of the line.
    void readCommand(WordSpan args, const Input &input) {
        bool raw = false;
        std::optional<std::string> array;
        char delimiter = '\n';
        std::optional<std::size_t> count;
        std::size_t i = 0;
        for (; i < args.size(); ++i) {
            const std::string &a = args[i];
            if (a == "--") {
                ++i;
                break;
            }
            if (a.size() < 2 || a[0] != '-') {
                break;
            }
            for (std::size_t k = 1; k < a.size(); ++k) {
                const char letter = a[k];
                if (letter == 'r') {
                    raw = true;
                    continue;
                }
                if (std::string_view("adinNptu").find(letter) == std::string_view::npos) {
                    continue;
                }
                // The option's value: the rest of the word, or the next word.
                std::string value;
                if (k + 1 < a.size()) {
                    value = a.substr(k + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                }
                if (letter == 'a') {
                    array = value;
                } else if (letter == 'd') {
                    delimiter = value.empty() ? '\0' : value[0];
                } else if ((letter == 'n' || letter == 'N') && !value.empty() && value.size() < 7 &&
                           std::all_of(value.begin(), value.end(),
                                       [](char c) { return c >= '0' && c <= '9'; })) {
                    count = std::stoul(value);
                }
                break;
            }
        }
        Words names(args.begin() + static_cast<std::ptrdiff_t>(std::min(i, args.size())),
                    args.end());
        const bool isCertain = certain();
        if (!input || shell::holdsUnknownText(*input)) {
            // What it reads only the running shell knows.
            for (const auto &n : array ? Words{*array} : names.empty() ? Words{"REPLY"} : names) {
                setVariable(n, {{{unknownOutput}, bool(array), true}}, isCertain);
            }
            return;
        }
        std::string text = input->substr(0, input->find(delimiter));
        if (count && *count < text.size()) {
            text.resize(*count);
        }
        if (!raw) {
            std::string unescaped;
            for (std::size_t k = 0; k < text.size(); ++k) {
                if (text[k] == '\\' && k + 1 < text.size()) {
                    ++k;
                }
                unescaped += text[k];
            }
            text = std::move(unescaped);
        }
        const std::string separators = ifs();
        if (array) {
            setVariable(*array, {{shell::splitFields(text, separators), true, true}}, isCertain);
            return;
        }
        if (names.empty()) {
            setVariable("REPLY", {{{text}, false, true}}, isCertain);
            return;
        }
        // Each name but the last takes one field; the last takes the rest, trimmed.
        const auto isSeparator = [&](char c) { return separators.find(c) != std::string::npos; };
        std::size_t at = 0;
        for (std::size_t n = 0; n < names.size(); ++n) {
            while (at < text.size() && isSeparator(text[at]) &&
                   (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) {
                ++at;
            }
            std::string value;
            if (n + 1 == names.size()) {
                value = text.substr(std::min(at, text.size()));
                while (!value.empty() && isSeparator(value.back()) &&
                       (value.back() == ' ' || value.back() == '\t' || value.back() == '\n')) {
                    value.pop_back();
                }
            } else {
                const std::size_t end = std::min(text.size(), [&] {
                    std::size_t e = at;
                    while (e < text.size() && !isSeparator(text[e])) {
                        ++e;
                    }
                    return e;
                }());
                value = text.substr(std::min(at, text.size()), end - std::min(at, end));
                at = end + (end < text.size() ? 1 : 0);
            }
            setVariable(names[n], {{{std::move(value)}, false, true}}, isCertain);
        }
    }

    // `mapfile [-t] [-d DELIM] [ARRAY]`: the lines of its input as an array.
    void mapfileCommand(WordSpan args, const Input &input) {
        bool strip = false;
        char delimiter = '\n';
        std::string name = "MAPFILE";
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string &a = args[i];
            if (a == "-t") {
                strip = true;
            } else if (a == "-d" && i + 1 < args.size()) {
                delimiter = args[i + 1].empty() ? '\0' : args[i + 1][0];
                ++i;
            } else if (isOneOf(a, {"-n", "-O", "-s", "-u", "-C", "-c"})) {
                ++i;
            } else if (!a.starts_with("-")) {
                name = a;
            }
        }
        if (!input || shell::holdsUnknownText(*input)) {
            setVariable(name, {{{unknownOutput}, true, true}}, certain());
            return;
        }
        Words lines;
        std::size_t start = 0;
        while (start < input->size()) {
            std::size_t end = input->find(delimiter, start);
            end = end == std::string::npos ? input->size() : end;
            lines.push_back(
                input->substr(start, end - start + (strip || end == input->size() ? 0 : 1)));
            start = end + 1;
        }
        setVariable(name, {{std::move(lines), true, true}}, certain());
    }

    // The items xargs reads from its input: words apart by blanks, quotes and backslashes
    // kept together as xargs reads them (or split at NUL bytes or one delimiter), or, by
    // lines, whole lines. A line equal to the end-of-file string ends the input.
    static std::vector<Words> xargsLines(std::string_view text, bool nul,
                                         std::optional<char> delimiter, bool wholeLines,
                                         const std::optional<std::string> &eof) {
        std::vector<Words> lines;
        if (nul || delimiter) {
            Words items;
            const char cut = nul ? '\0' : *delimiter;
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find(cut, start);
                end = end == std::string_view::npos ? text.size() : end;
                items.emplace_back(text.substr(start, end - start));
                start = end + 1;
            }
            lines.push_back(std::move(items));
            return lines;
        }
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string_view::npos ? text.size() : end;
            std::string_view line = text.substr(start, end - start);
            start = end + 1;
            if (eof && line == *eof) {
                break;
            }
            Words items;
            if (wholeLines) {
                while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                    line.remove_prefix(1);
                }
                if (!line.empty()) {
                    items.emplace_back(line);
                }
            } else {
                std::string item;
                bool have = false;
                char quote = 0;
                for (std::size_t i = 0; i < line.size(); ++i) {
                    const char c = line[i];
                    if (quote) {
                        if (c == quote) {
                            quote = 0;
                        } else {
                            item += c;
                        }
                    } else if (c == '\'' || c == '"') {
                        quote = c;
                        have = true;
                    } else if (c == '\\' && i + 1 < line.size()) {
                        item += line[++i];
                        have = true;
                    } else if (c == ' ' || c == '\t') {
                        if (have) {
                            items.push_back(std::move(item));
                            item.clear();
                            have = false;
                        }
                    } else {
                        item += c;
                        have = true;
                    }
                }
                if (have) {
                    items.push_back(std::move(item));
                }
            }
            lines.push_back(std::move(items));
        }
        return lines;
    }

    static std::optional<std::size_t> smallNumber(std::string_view text) {
        if (text.empty() || text.size() > 6 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        return std::stoul(std::string(text));
    }

    // The commands xargs or parallel runs with the items of their input: all of them after
    // the command's words, -n of them or -L lines at a time, or each line in place of the -I
    // string. With an input the line does not show, the command is spelt with an item only
    // the running shell knows; nothing is returned then, and the command is read on.
    Input inputCommands(bool isXargs, const std::vector<ReadArgument> &opts, WordSpan command,
                        const Input &input, int depth) {
        bool nul = false;
        std::optional<char> delimiter;
        std::optional<std::string> replace;
        std::optional<std::size_t> perCommand;
        bool byLines = !isXargs; // parallel takes one line as one item
        std::optional<std::string> eof;
        bool fromFile = false;
        Input feed = input;
        for (const auto &a : opts) {
            if (!a.isOption || !a.spec) {
                continue;
            }
            const std::string value = a.value ? std::string(*a.value) : std::string();
            switch (a.spec->shortName) {
            case '0':
                nul = true;
                break;
            case 'd':
                if (value == "\\n") {
                    delimiter = '\n';
                } else if (value == "\\0") {
                    delimiter = '\0';
                } else if (value == "\\t") {
                    delimiter = '\t';
                } else if (!value.empty()) {
                    delimiter = value[0];
                }
                break;
            case 'I':
                replace = a.value ? value : std::string("{}");
                break;
            case 'i':
                replace = value.empty() ? std::string("{}") : value;
                break;
            case 'n':
            case 'N':
                perCommand = smallNumber(value);
                break;
            case 'L':
            case 'l':
                byLines = true;
                perCommand = value.empty() ? std::optional<std::size_t>(1) : smallNumber(value);
                break;
            case 'E':
            case 'e':
                eof = value;
                break;
            case 'a':
                fromFile = true;
                feed = knownFile(value, input);
                break;
            default:
                break;
            }
        }
        if (!isXargs && !replace &&
            std::find(command.begin(), command.end(), "{}") != command.end()) {
            replace = "{}";
        }
        const auto fill = [&](const Words &items) {
            Words words;
            if (command.empty() && isXargs) {
                words.emplace_back("echo");
            }
            words.insert(words.end(), command.begin(), command.end());
            if (replace) {
                const std::string with = joined(items);
                for (auto &word : words) {
                    for (std::size_t at = word.find(*replace);
                         at != std::string::npos && !replace->empty();
                         at = word.find(*replace, at + with.size())) {
                        word.replace(at, replace->size(), with);
                    }
                }
                if (!isXargs &&
                    std::find(command.begin(), command.end(), *replace) == command.end()) {
                    words.insert(words.end(), items.begin(), items.end());
                }
            } else {
                words.insert(words.end(), items.begin(), items.end());
            }
            return words;
        };
        const bool unknown =
            !feed || (fromFile && !feed) || *feed == unknownOutput || *feed == unknownOutput + "\n";
        if (unknown) {
            if (command.empty() && !isXargs) {
                unknownCommand(); // parallel runs each line of its input
                return unknownOutput;
            }
            add(spellings, joined(fill({unknownOutput})));
            // Its written files are those of any name; "{}" marks where the names go.
            const bool before = namesFromInput_;
            namesFromInput_ = true;
            Words withInput(command.begin(), command.end());
            if (!replace) {
                withInput.emplace_back("{}");
            } else {
                for (auto &word : withInput) {
                    if (word.find(*replace) != std::string::npos) {
                        word = "{}";
                    }
                }
            }
            if (!withInput.empty()) {
                run(withInput, std::nullopt, depth + 1);
            }
            namesFromInput_ = before;
            return std::nullopt;
        }
        const auto lines = xargsLines(*feed, nul, delimiter, replace.has_value() || !isXargs, eof);
        std::vector<Words> groups;
        if (replace || (!isXargs && !perCommand)) {
            for (const auto &items : lines) {
                if (!items.empty()) {
                    groups.push_back(items);
                }
            }
        } else {
            Words all;
            std::size_t linesInGroup = 0;
            for (const auto &items : lines) {
                all.insert(all.end(), items.begin(), items.end());
                ++linesInGroup;
                if (byLines && perCommand && linesInGroup >= *perCommand) {
                    groups.push_back(std::move(all));
                    all.clear();
                    linesInGroup = 0;
                }
            }
            if (!byLines && perCommand && *perCommand > 0) {
                for (std::size_t at = 0; at < all.size(); at += *perCommand) {
                    groups.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                                        all.begin() + static_cast<std::ptrdiff_t>(
                                                          std::min(all.size(), at + *perCommand)));
                }
            } else if (!all.empty() || groups.empty()) {
                groups.push_back(std::move(all));
            }
        }
        if (groups.size() > maxInputCommands) {
            groups.resize(maxInputCommands);
            groups.push_back({unknownOutput});
        }
        for (const auto &items : groups) {
            if (cutShort) {
                break;
            }
            if (command.empty() && !isXargs) {
                line(joined(items), depth + 1); // parallel's input lines are commands
                continue;
            }
            const Words words = fill(items);
            add(spellings, joined(words));
            run(words, std::nullopt, depth + 1);
        }
        return unknownOutput;
    }

    // Programs that run commands they read: a makefile's recipes (make -f -, --eval), at and
    // batch, a crontab, and the shell escapes of ed, ftp, gdb, psql, mysql and sqlite3 (whose
    // database file it writes). What they print; nothing when the program is none of them,
    // or when it is read further as an unknown program.
    Input readsCommands(const std::string &name, WordSpan args, const Input &input, int depth) {
        const auto value = [&](std::size_t &i,
                               std::string_view option) -> std::optional<std::string> {
            const std::string &a = args[i];
            if (a == option) {
                return i + 1 < args.size() ? std::optional(args[++i]) : std::nullopt;
            }
            if (option.starts_with("--") && a.starts_with(std::string(option) + "=")) {
                return a.substr(option.size() + 1);
            }
            if (option.size() == 2 && option[1] != '-' && a.starts_with(option) && a.size() > 2) {
                return a.substr(2);
            }
            return std::nullopt;
        };
        const auto fileText = [&](const std::string &file) {
            return file == "-" ? input : knownFile(file, input);
        };
        const auto runAll = [&](const std::vector<std::string> &commands) {
            for (const auto &c : commands) {
                line(c, depth + 1);
            }
        };
        if (name == "make" || name == "gmake") {
            std::vector<Input> texts;
            std::vector<std::pair<std::string, std::string>> given;
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (auto f = value(i, "-f");
                    f || (f = value(i, "--file")) || (f = value(i, "--makefile"))) {
                    texts.push_back(fileText(*f));
                } else if (auto e = value(i, "-E"); e || (e = value(i, "--eval"))) {
                    texts.emplace_back(*e);
                } else if (isAssignmentText(args[i])) {
                    const std::size_t equals = args[i].find('=');
                    given.emplace_back(args[i].substr(0, equals), args[i].substr(equals + 1));
                }
            }
            for (const auto &text : texts) {
                if (text) {
                    runAll(makefileCommands(*text, given));
                }
            }
            return std::nullopt;
        }
        if (name == "at" || name == "batch") {
            Input script = input;
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (const auto f = value(i, "-f")) {
                    script = fileText(*f);
                }
            }
            if (script) {
                line(*script, depth + 1);
            }
            return unknownOutput;
        }
        if (name == "crontab") {
            std::optional<std::string> file;
            for (std::size_t i = 0; i < args.size(); ++i) {
                const std::string &a = args[i];
                if (a == "-u") {
                    ++i;
                } else if (isOneOf(a, {"-l", "-r", "-e", "-i", "-T", "-V"})) {
                    return std::nullopt; // lists, removes or edits the table
                } else if (!a.starts_with("-") || a == "-") {
                    file = a;
                }
            }
            if (const Input table = fileText(file.value_or("-"))) {
                runAll(crontabCommands(*table));
            }
            return std::string();
        }
        std::optional<EscapeDialect> dialect;
        if (isOneOf(name, {"ed", "red"})) {
            dialect = EscapeDialect::ed;
        } else if (isOneOf(name, {"ftp", "sftp", "lftp"})) {
            dialect = EscapeDialect::ftp;
        } else if (name == "gdb") {
            dialect = EscapeDialect::gdb;
        } else if (name == "psql") {
            dialect = EscapeDialect::psql;
        } else if (isOneOf(name, {"mysql", "mariadb"})) {
            dialect = EscapeDialect::mysql;
        } else if (isOneOf(name, {"sqlite3", "sqlite", "duckdb"})) {
            dialect = EscapeDialect::sqlite;
        }
        if (!dialect) {
            return std::nullopt;
        }
        std::vector<Input> texts;
        bool given = false;
        if (*dialect == EscapeDialect::sqlite) {
            std::optional<std::string> database;
            bool readOnly = false;
            for (std::size_t i = 0; i < args.size(); ++i) {
                const std::string &a = args[i];
                const std::string option = a.starts_with("--") ? a.substr(1) : a;
                if (option == "-cmd" && i + 1 < args.size()) {
                    texts.emplace_back(args[++i]);
                } else if (option == "-init" && i + 1 < args.size()) {
                    texts.push_back(fileText(args[++i]));
                } else if (isOneOf(option, {"-separator", "-newline", "-nullvalue", "-mmap",
                                            "-maxsize", "-vfs", "-nonce", "-heap"})) {
                    ++i;
                } else if (isOneOf(option, {"-lookaside", "-pagecache"})) {
                    i += 2;
                } else if (option == "-readonly") {
                    readOnly = true;
                } else if (option.starts_with("-A") && option.find('x') != std::string::npos) {
                    writtenName({".", Reach::anyBelow, true}); // an archive extracted here
                } else if (a.starts_with("-") && a.size() > 1) {
                    continue;
                } else if (!database) {
                    database = a;
                } else {
                    texts.emplace_back(a);
                    given = true;
                }
            }
            if (database && !database->empty() && *database != ":memory:") {
                const std::string file = sqliteFileName(*database, &readOnly);
                if (!readOnly && !file.empty()) {
                    writtenName({file});
                }
            }
            if (!given) {
                texts.push_back(input);
            }
            for (const auto &text : texts) {
                if (text) {
                    runAll(escapedCommands(*text, *dialect));
                    for (const auto &file : sqliteWrites(*text)) {
                        writtenName({file});
                    }
                }
            }
            return std::nullopt;
        }
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::optional<std::string> text;
            std::optional<std::string> file;
            if (*dialect == EscapeDialect::gdb) {
                if (!(text = value(i, "-ex")) && !(text = value(i, "--eval-command"))) {
                    if (!(file = value(i, "-x"))) {
                        file = value(i, "--command");
                    }
                }
            } else if (*dialect == EscapeDialect::psql) {
                if (!(text = value(i, "-c")) && !(text = value(i, "--command"))) {
                    if (!(file = value(i, "-f"))) {
                        file = value(i, "--file");
                    }
                }
            } else if (*dialect == EscapeDialect::mysql) {
                if (!(text = value(i, "-e"))) {
                    text = value(i, "--execute");
                }
            } else if (*dialect == EscapeDialect::ftp) {
                file = value(i, "-b");
            }
            if (text) {
                texts.emplace_back(text);
                given = true;
            } else if (file) {
                texts.push_back(fileText(*file));
                given = true;
            }
        }
        if (!given) {
            texts.push_back(input);
        }
        for (const auto &text : texts) {
            if (text) {
                runAll(escapedCommands(*text, *dialect));
            }
        }
        return std::nullopt;
    }

    // A program this reader does not know may run any run of its words as a command: rules
    // meet its words from any word on, each word that names a program the reader follows is
    // read as the command it begins, and each word that holds shell code as a line.
    void unknownOperands(WordSpan w, const Input &input, int depth) {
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
                // It may hand its input on; where the command it would run is unknown, that
                // is a guess too.
                ++guessing_;
                run(w.subspan(i), input, depth + 1);
                --guessing_;
            }
            if (holdsShellCode(w[i])) {
                // Only a guess: a command it would run unread does not make the line unknown.
                const std::size_t equals = w[i].find('=');
                ++guessing_;
                line(w[i].starts_with("-") && equals != std::string::npos ? w[i].substr(equals + 1)
                                                                          : w[i],
                     depth + 1);
                --guessing_;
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
            // "bash -c CODE NAME ARGS...": ARGS are the code's positional parameters.
            withArguments(args.subspan(std::min(i + 2, args.size())), true,
                          [&] { line(args[i], depth + 1); });
            return;
        }
        if (!fromInput && i < args.size()) {
            // A script file: read when the line shows what it holds.
            if (const Input content = knownFile(args[i], input)) {
                withArguments(args.subspan(i + 1), true, [&] { line(*content, depth + 1); });
            }
            return;
        }
        if (input) {
            withArguments(args.subspan(std::min(i, args.size())), true,
                          [&] { line(*input, depth + 1); });
        }
    }

    // The code an interpreter is given in an option, an operand or its input: its strings are
    // what it may hand to a shell or run as an argument vector.
    void interpreterCommand(Interpreter language, WordSpan args, const Input &input, int depth,
                            bool exMode = false) {
        using enum Interpreter;
        // Code that runs commands and reads its input runs what the input holds.
        struct Restore {
            const Input *&held;
            const Input *before;
            ~Restore() { held = before; }
        } restore{codeInput_, codeInput_};
        codeInput_ = &input;
        // perl and ruby with -n or -p run their code once for each line of their input.
        const bool before = codeLoops_;
        codeLoops_ = (language == perl || language == ruby) &&
                     std::any_of(args.begin(), args.end(), [](const std::string &a) {
                         return a.size() > 1 && a[0] == '-' && a[1] != '-' &&
                                a.substr(1, a.find('e') == std::string::npos ? std::string::npos
                                                                             : a.find('e') - 1)
                                        .find_first_of("np") != std::string::npos;
                     });
        struct RestoreLoops {
            bool &held;
            bool before;
            ~RestoreLoops() { held = before; }
        } restoreLoops{codeLoops_, before};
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
            // "-e", "-E" and "-es" (or the name "ex") turn on Ex mode.
            exMode = exMode || std::any_of(args.begin(), args.end(), [](const std::string &a) {
                         return a.size() > 1 && a[0] == '-' && a[1] != '-' &&
                                a.find_first_of("eE") != std::string::npos;
                     });
            specs = exMode ? std::span<const OptionSpec>(vimExOptions) : vimOptions;
            codeLetters = "c";
            break;
        case tcl:
            specs = tclOptions;
            codeLetters = "";
            break;
        case m4:
            specs = m4Options;
            codeLetters = "";
            break;
        case dc:
            specs = dcOptions;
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
            } else if (letter == 'f' && (language == awk || language == expect || language == php ||
                                         language == dc)) {
                // A script file: read when the line shows what it holds.
                fileGiven = true;
                if (const Input content = knownFile(*a.value, input)) {
                    code(*content, language, depth);
                }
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
            // In Ex mode ("vim -es", ex) it reads its commands from its input, line by line.
            if (input && !shell::holdsUnknownText(*input)) {
                std::size_t start = 0;
                while (start < input->size()) {
                    std::size_t end = input->find('\n', start);
                    end = end == std::string::npos ? input->size() : end;
                    code(std::string_view(*input).substr(start, end - start), language, depth);
                    start = end + 1;
                }
            } else if (input) {
                unknownCommand();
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
        if (!codeGiven && !fileGiven && (operands.empty() || operands[0] == "-") && input) {
            code(*input, language, depth);
        } else if (!codeGiven && !fileGiven) {
            // A script in a file the line shows (a process substitution, the input by name);
            // m4 and dc read each of their operands in turn.
            const std::size_t files = language == m4 || language == dc ? operands.size() : 1;
            for (std::size_t i = 0; i < files && i < operands.size(); ++i) {
                if (const Input content = knownFile(operands[i], input)) {
                    code(*content, language, depth);
                }
            }
        }
    }

    void code(std::string_view text, Interpreter language, int depth) {
        if (depth + 1 > maxDepth) {
            cutShort = true;
            return;
        }
        if (language != Interpreter::vim) {
            for (const auto &file : filesWrittenByCode(text)) {
                writtenName(file);
            }
        }
        // Code that only the running shell knows may run anything.
        if (!text.empty() && text.find_first_not_of(std::string(1, shell::unknownText) + " \n") ==
                                 std::string_view::npos) {
            unknownCommand();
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
        if (language == Interpreter::m4 || language == Interpreter::dc) {
            const auto commands = language == Interpreter::m4 ? m4Commands(text) : dcCommands(text);
            cutShort = cutShort || commands.size() >= maxCodeCommands;
            for (const auto &command : commands) {
                line(command, depth + 1);
            }
            return;
        }
        if (language == Interpreter::tcl || language == Interpreter::expect) {
            const auto commands = tclCommands(text, language == Interpreter::expect);
            cutShort = cutShort || commands.size() >= maxCodeCommands;
            for (const auto &command : commands) {
                if (command.shellLine) {
                    line(command.argv[0], depth + 1);
                } else if (!command.argv.empty()) {
                    run(command.argv, std::nullopt, depth + 1);
                }
            }
            if (language == Interpreter::tcl) {
                return;
            }
        }
        if (!codeMayRunCommands(text, language)) {
            return;
        }
        if (codeInput_ && *codeInput_ && (codeLoops_ || codeReadsInput(text, language)) &&
            std::string_view(**codeInput_) != text) {
            line(**codeInput_, depth + 1);
        }
        for (const auto &run : codeStrings(text).runs) {
            for (const auto &literal : run) {
                line(literal, depth + 1);
            }
            if (run.size() > 1) {
                Words argv{"(code)"};
                argv.insert(argv.end(), run.begin(), run.end());
                unknownOperands(argv, std::nullopt, depth + 1);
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
                    for (const auto &v : knownTexts(a.value->substr(equals + 1))) {
                        defineAlias(aliases, std::string(a.value->substr(0, equals)) + "=" + v);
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

    void noteLineSetting(std::string setting) {
        if (lineSettings_.size() < maxValuesPerName * 4 && consume(setting.size()) &&
            std::find(lineSettings_.begin(), lineSettings_.end(), setting) == lineSettings_.end()) {
            lineSettings_.push_back(std::move(setting));
        }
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

    // The settings git reads from its environment, each as "key=value" (or "key" alone).
    std::vector<std::string> environmentSettings() {
        std::vector<std::string> settings;
        for (const auto &entry : variables_) {
            const std::string &name = entry.first;
            if (name.starts_with("GIT_CONFIG_KEY_")) {
                const auto values = knownTexts("GIT_CONFIG_VALUE_" + name.substr(15));
                for (const auto &key : knownTexts(name)) {
                    for (const auto &value : values) {
                        settings.push_back(key + "=" + value);
                    }
                }
            } else if (name == "GIT_CONFIG_PARAMETERS") {
                for (const auto &value : knownTexts(name)) {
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
                            settings.push_back(quoted[k] + "=" + quoted[k + 1]);
                            ++k;
                        } else {
                            settings.push_back(quoted[k]);
                        }
                    }
                }
            }
        }
        return settings;
    }

    void environmentAliases(Aliases &aliases) {
        for (const auto &setting : environmentSettings()) {
            defineAlias(aliases, setting);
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
            // `git config [--global | --local | ...] NAME VALUE`, and `git config set`: an
            // alias, or a setting later git commands of the line read.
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
                noteLineSetting(operands[0] + "=" + operands[1]);
            }
        } else if (subcommand == "remote" && !rest.empty() && rest[0] == "add") {
            // `git remote add --mirror[=push] NAME URL` makes the remote mirror.
            bool mirrors = false;
            std::optional<std::string> remote;
            for (std::size_t i = 1; i < rest.size(); ++i) {
                if (rest[i] == "--mirror" || rest[i] == "--mirror=push") {
                    mirrors = true;
                } else if (isOneOf(rest[i], {"-t", "-m", "--track", "--master"})) {
                    ++i;
                } else if (!rest[i].starts_with("-") && !remote) {
                    remote = rest[i];
                }
            }
            if (mirrors && remote) {
                noteLineSetting("remote." + *remote + ".mirror=true");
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
                assignText(a);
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
            } else if ((a == "-C" || a == "--chdir") && next) {
                // The command runs in that folder, and what it writes lies there.
                changeFolder("cd", WordSpan(next, 1));
                used = 2;
            } else if (a.starts_with("--chdir=") || (a.starts_with("-C") && a.size() > 2)) {
                const std::string folder = a.substr(a.starts_with("-C") ? 2 : 8);
                changeFolder("cd", WordSpan(&folder, 1));
            } else if ((a == "-u" || a == "--unset") && next) {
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
        bool settingsForce = false;
        if (name == "git") {
            ArgumentReader global(args, gitGlobalOptions(), exactStyle);
            std::size_t used = 0;
            std::vector<std::string> settings;
            for (ReadArgument a; global.next(a) && a.isOption;) {
                used += a.value && a.written.find('=') == std::string::npos ? 2 : 1;
                if (a.spec && a.value && a.spec->shortName == 'c') {
                    settings.emplace_back(*a.value);
                } else if (a.spec && a.value && a.spec->longName == "config-env") {
                    const std::size_t equals = a.value->rfind('=');
                    for (const auto &v : equals == std::string_view::npos
                                             ? std::vector<std::string>{}
                                             : knownTexts(a.value->substr(equals + 1))) {
                        settings.push_back(std::string(a.value->substr(0, equals)) + "=" + v);
                    }
                }
            }
            args = args.subspan(std::min(used, args.size()));
            if (!args.empty()) {
                lead.push_back(args[0]);
                specs = gitOptions(args[0]);
                args = args.subspan(1);
            }
            if (lead.size() == 2 && isOneOf(lead[1], {"push", "send-pack", "http-push"})) {
                const auto env = environmentSettings();
                settings.insert(settings.end(), env.begin(), env.end());
                settings.insert(settings.end(), lineSettings_.begin(), lineSettings_.end());
                settingsForce = std::any_of(settings.begin(), settings.end(), gitSettingForcesPush);
            }
        } else if (name == "rm") {
            specs = rmOptions();
        }
        JoinedWords plain(joinedSize(lead) + joinedSize(args));
        plain.add(lead);
        plain.add(args);
        add(spellings, plain.take());
        // git's own pushes by another name push as "git push" does.
        if (lead.size() == 2 && (lead[1] == "send-pack" || lead[1] == "http-push")) {
            lead[1] = "push";
            specs = gitOptions("push");
            JoinedWords pushed(joinedSize(lead) + joinedSize(args));
            pushed.add(lead);
            pushed.add(args);
            add(spellings, pushed.take());
        }
        if (specs.empty()) {
            return;
        }
        // Each spelling reads the arguments afresh rather than keeping a record of each.
        // A push that forces by its refspecs, by mirroring or by the settings it runs under
        // is spelt as forcing too.
        bool impliedForce = settingsForce;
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
        // Short options in any order and beside others: each ordered pair of the letters given
        // alone, so that a rule written for "-rf" meets "-dfr" and "-vrf" as well.
        for (auto &spelt : pairSpellings(lead, args, specs, impliedForce)) {
            add(spellings, std::move(spelt));
        }
    }

    static std::vector<std::string> pairSpellings(const Words &lead, WordSpan args,
                                                  std::span<const OptionSpec> specs,
                                                  bool impliedForce) {
        const auto [letters, rest] = shortParts(args, specs, impliedForce);
        std::vector<std::string> out;
        // Two letters are spelt already, in the written and in sorted order.
        if (letters.size() < 3 || letters.size() > 8) {
            return out;
        }
        for (const char first : letters) {
            for (const char second : letters) {
                if (first != second) {
                    out.push_back(bundled(lead, std::string{first, second}, rest));
                }
            }
        }
        return out;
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

    // The valueless short letters of the arguments, each once in the order given ("f" first
    // for a push that forces otherwise), and the other arguments spelt as options or as they
    // are.
    static std::pair<std::string, JoinedWords>
    shortParts(WordSpan args, std::span<const OptionSpec> specs, bool impliedForce) {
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
        return {std::move(bundle), std::move(rest)};
    }

    static std::string bundled(const Words &lead, std::string_view bundle,
                               const JoinedWords &rest) {
        JoinedWords out(joinedSize(lead) + bundle.size() + 2 + rest.text().size());
        out.add(lead);
        if (!bundle.empty()) {
            out.add("-" + std::string(bundle));
        }
        if (!rest.empty()) {
            out.add(rest.text());
        }
        return out.take();
    }

    static std::string shortSpelling(const Words &lead, WordSpan args,
                                     std::span<const OptionSpec> specs, bool impliedForce,
                                     bool sorted) {
        auto [bundle, rest] = shortParts(args, specs, impliedForce);
        if (sorted) {
            std::sort(bundle.begin(), bundle.end());
        }
        return bundled(lead, bundle, rest);
    }

    // The files the program writes or removes. Run by xargs or parallel with an input the line
    // does not show, "{}" stands for the names that input holds: any.
    void collectWrites(WordSpan words) {
        const WrittenNameSink sink = [this](const WrittenName &n) { writtenName(n); };
        if (!namesFromInput_) {
            eachFileWrittenBy(words, sink);
            return;
        }
        Words own;
        own.reserve(words.size() + 1); // room for the unknown names' stand-in
        own.assign(words.begin(), words.end());
        if (own.back() == "{}" && std::count(own.begin(), own.end(), "{}") == 1) {
            own.pop_back();
        }
        std::replace(own.begin(), own.end(), std::string("{}"), std::string(anyName));
        eachFileWrittenWithUnknownOperands(std::move(own), sink);
    }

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

    // Where `cd`, `pushd` and `popd` may leave the shell, as the classifier follows them: the
    // folder the line started in stays possible (a cd may fail), and one that only the
    // running shell knows ("cd $d", "cd -", "popd" of a stack the line did not fill) makes
    // every name written after it lie anywhere.
    void changeFolder(const std::string &name, WordSpan args) {
        if (unknownFolder_ && folders_.size() >= maxFolders) {
            return; // anywhere already
        }
        if (name == "popd") {
            if (pushes_ > 0) {
                --pushes_;
            } else {
                unknownFolder_ = true;
            }
            return;
        }
        const std::string *operand = nullptr;
        bool options = true;
        for (const auto &a : args) {
            if (options && a == "--") {
                options = false;
            } else if (options && a.size() > 1 && a[0] == '-') {
                if (name == "pushd" && a != "-n") {
                    unknownFolder_ = true; // "-N" picks an entry of the stack
                    return;
                }
            } else {
                operand = &a;
                break;
            }
        }
        if (!operand) {
            if (name == "pushd") {
                unknownFolder_ = unknownFolder_ || pushes_ == 0; // swaps the top two entries
                return;
            }
            addFolder("~");
            return;
        }
        if (shell::holdsUnknownText(*operand) || *operand == "-" || operand->starts_with("+")) {
            unknownFolder_ = true;
            return;
        }
        if (operand->empty()) {
            return;
        }
        if (name == "pushd") {
            ++pushes_;
        }
        const std::string target = plainName(*operand);
        const bool absolute = target.starts_with("/") || target.starts_with("~");
        // Going up never fails: the line is then in the folders above those it was in.
        if (!absolute && path::collapse(target).text.empty()) {
            std::vector<std::string> above{target};
            for (const auto &folder : folders_) {
                above.push_back(folder + "/" + target);
            }
            folders_.clear();
            for (auto &folder : above) {
                addFolder(std::move(folder));
            }
            return;
        }
        std::vector<std::string> reached{target};
        if (!absolute) {
            for (const auto &folder : folders_) {
                reached.push_back(folder + "/" + target);
            }
            // A name that cd looks up in CDPATH.
            if (!target.starts_with("./") && !target.starts_with("../") && target != "." &&
                target != "..") {
                const shell::ParameterValues &cdpath = parameter("CDPATH");
                unknownFolder_ =
                    unknownFolder_ || (cdpath.unknown && variables_.contains("CDPATH"));
                for (const auto &value : cdpath.known) {
                    for (const auto &entry :
                         value.items.empty() ? Words{} : shell::splitFields(value.items[0], ":")) {
                        reached.push_back(entry + "/" + target);
                    }
                }
            }
        }
        for (const auto &folder : reached) {
            addFolder(folder);
        }
    }

    void addFolder(std::string folder) {
        const path::CollapsedPath collapsed = path::collapse(folder);
        std::string kept = collapsed.climbsAbove ? std::move(folder) : collapsed.text;
        if (kept.empty() || std::find(folders_.begin(), folders_.end(), kept) != folders_.end()) {
            return;
        }
        if (folders_.size() >= maxFolders || !consume(kept.size())) {
            unknownFolder_ = true;
            return;
        }
        folders_.push_back(std::move(kept));
    }

    // A written name, read from each folder the line may be in when it writes.
    void writtenName(const WrittenName &n) {
        std::string plain = plainName(n.name);
        const bool relative = !plain.starts_with("/") && !plain.starts_with("~") &&
                              !plain.starts_with(std::string(1, shell::unknownText)) &&
                              plain != std::string(anyName).substr(0, plain.size());
        if (relative && (unknownFolder_ || !folders_.empty())) {
            const std::string under = plain.starts_with("./") ? plain.substr(2) : plain;
            for (std::size_t f = 0; f < folders_.size() && !cutShort; ++f) {
                writtenAt(folders_[f] + "/" + under, n);
            }
            if (unknownFolder_) {
                writtenAt(unknownOutput + "/" + under, n);
            }
        }
        writtenAt(std::move(plain), n);
    }

    void writtenAt(std::string plain, const WrittenName &n) {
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
    // The values the line gives its variables, the names that refer to others ("declare -n"),
    // those whose values are kept in one letter case, the positional parameters of each call
    // (the line's own are unknown), the functions it defines and the files its process
    // substitutions name.
    std::map<std::string, shell::ParameterValues, std::less<>> variables_;
    std::map<std::string, std::string, std::less<>> namerefs_;
    std::set<std::string, std::less<>> lowercased_;
    std::set<std::string, std::less<>> uppercased_;
    std::vector<shell::ParameterValues> positional_{shell::ParameterValues{}};
    std::map<std::string, std::string, std::less<>> functions_;
    std::map<std::string, std::size_t, std::less<>> calls_; // calls read, by function
    std::map<std::string, int, std::less<>> definedAt_;     // the depth each was defined at
    std::map<std::string, std::string> substituted_;
    std::map<std::string, std::optional<std::string>, std::less<>> printedLiterally_;
    int uncertain_ = 0; // inside a condition, a subshell or a pipeline
    int compound_ = 0;  // inside "if", a loop or "case"
    int printDepth_ = 0;
    Aliases lineAliases_;
    Places writtenPlaces_; // of `written`
    Places patternPlaces_; // of `writtenPatterns`, by name and reach
    // Inside the command that xargs or parallel runs with an input the line does not show.
    bool namesFromInput_ = false;
    // The input of the interpreter whose code is being read, and whether the code runs for
    // each of its lines.
    const Input *codeInput_ = nullptr;
    bool codeLoops_ = false;
    // Inside a word of an unknown program read as shell code, which it may never run.
    int guessing_ = 0;
    // Settings that git commands on the line give for the git commands after them.
    std::vector<std::string> lineSettings_;
    // The folders the line may have moved to, besides the one it started in.
    std::vector<std::string> folders_;
    bool unknownFolder_ = false;
    int pushes_ = 0; // folders pushd put on the stack, which popd may go back from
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
    reader.uncalledFunctions();
    CommandReading reading{std::move(reader.spellings),
                           std::move(reader.wordsSpellings),
                           std::move(reader.written),
                           std::move(reader.writtenPatterns),
                           reader.cutShort,
                           reader.runsUnknownCommand};
    std::sort(reading.spellings.begin(), reading.spellings.end());
    reading.spellings.erase(std::unique(reading.spellings.begin(), reading.spellings.end()),
                            reading.spellings.end());
    return reading;
}

} // namespace tarnwick::ActionClassifier
