/*
 * Starts bash in a forked child, either plainly for runBash or confined for readWithBash. The
 * confined path first screens the script with bashMayRead, then puts a tracing preamble before it,
 * so that bash reports each command it reaches on descriptor 3 and skips it. The trace goes to a
 * file in a temporary folder and is parsed back into command texts once bash has ended. Both paths
 * share spawnBash, whose negative results separate a bash that never ran from one stopped by a
 * signal.
 */
#include "Support/Bash.h"

#include "Support/TempDir.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Holds borrowed pointers to the output paths, which must outlive the spawnBash call.
struct Spawn {
    std::vector<std::string> args; // after "bash --norc --noprofile"
    std::filesystem::path folder;
    const std::filesystem::path *output = nullptr;
    const std::filesystem::path *trace = nullptr; // descriptor 3
    bool confined = false;
};

// Soft and hard limit are set alike, so an unprivileged script cannot raise its limit again.
void limit(int resource, rlim_t value) {
    const rlimit bound{value, value};
    setrlimit(resource, &bound);
}

// In the child: only async-signal-safe calls until execve.
[[noreturn]] void becomeBash(const char *bash, char **argv, char **envp, const Spawn &spawn,
                             int out, int trace) {
    if (chdir(spawn.folder.c_str()) != 0) {
        _exit(126);
    }
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(null, 2);
    // Descriptor 3 is filled last: the null or output descriptor may itself be number 3, and by
    // now it has been copied to where it is needed.
    if (trace >= 0) {
        dup2(trace, 3);
    }
    if (spawn.confined) {
        // A process group of its own, numbered like the child, is what lets the parent kill
        // everything left over with one call.
        setpgid(0, 0);
        // No network for a "/dev/tcp/..." that bash would open itself; where user namespaces
        // are not allowed the rest of the confinement still holds.
        unshare(CLONE_NEWUSER | CLONE_NEWNET);
        // The CPU limit stops a script that spins, and the alarm, which survives execve, stops one
        // that merely waits. The others are 1 GiB of address space and 16 MiB per file.
        limit(RLIMIT_CPU, 10);
        limit(RLIMIT_AS, rlim_t(1) << 30);
        limit(RLIMIT_FSIZE, rlim_t(16) << 20);
        alarm(20);
    }
    execve(bash, argv, envp);
    _exit(127);
}

constexpr int stoppedBySignal = -2;

// The exit status, stoppedBySignal, or -1 when bash could not run.
int spawnBash(const Spawn &spawn) {
    const char *bash = bashPath();
    if (!bash) {
        return -1;
    }
    std::vector<std::string> args = spawn.args;
    args.insert(args.begin(), {"bash", "--norc", "--noprofile"});
    // The pointers refer into args, which must not change from here on. All of this is built
    // before the fork because the child may not allocate memory.
    std::vector<char *> argv;
    for (auto &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::string home = "HOME=" + spawn.folder.string();
    std::string temp = "TMPDIR=" + spawn.folder.string();
    // Confined, no program can be found by name either.
    std::string pathVar =
        spawn.confined ? "PATH=" + (spawn.folder / "no-programs").string() : "PATH=/usr/bin:/bin";
    std::string locale = "LC_ALL=C.UTF-8";
    // These four are the whole environment, so nothing set for the test run, such as BASH_ENV, can
    // alter what bash does.
    char *envp[] = {home.data(), temp.data(), pathVar.data(), locale.data(), nullptr};
    const int out =
        spawn.output ? open(spawn.output->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    const int trace =
        spawn.trace ? open(spawn.trace->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    const pid_t child = fork();
    if (child == 0) {
        becomeBash(bash, argv.data(), envp, spawn, out, trace);
    }
    for (const int fd : {out, trace}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    if (spawn.confined && child > 0) {
        kill(-child, SIGKILL); // whatever it left running
    }
    if (!waited) {
        return -1;
    }
    // An exit with 3 gives 3; a death by SIGALRM gives -2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : stoppedBySignal;
}

// One word as bash's trace prints a value: bare, in single quotes (a quote inside as '\''),
// or in $'...' with C escapes; it ends at a line end outside quotes.
std::string tracedValue(std::string_view text, std::size_t &pos) {
    std::string value;
    while (pos < text.size() && text[pos] != '\n') {
        const char c = text[pos];
        if (c == '\'') {
            // A missing closing quote, as in a trace cut short by a limit, takes the rest of the
            // text. pos may then end one past the size, which the callers' bounds checks allow
            // for.
            const std::size_t close = text.find('\'', pos + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            value.append(text.substr(pos + 1, end - pos - 1));
            pos = end + 1;
        } else if (c == '\\' && pos + 1 < text.size()) {
            value += text[pos + 1];
            pos += 2;
        } else if (c == '$' && pos + 1 < text.size() && text[pos + 1] == '\'') {
            pos += 2;
            while (pos < text.size() && text[pos] != '\'') {
                if (text[pos] != '\\' || pos + 1 >= text.size()) {
                    value += text[pos++];
                    continue;
                }
                const char e = text[pos + 1];
                pos += 2;
                // The two strings run in parallel: "n" is at index 5 in the first, and the newline
                // is at index 5 in the second.
                const std::string_view plain = "abeEfnrtv";
                const std::string_view meant = "\a\b\x1b\x1b\f\n\r\t\v";
                if (const auto k = plain.find(e); k != std::string_view::npos) {
                    value += meant[k];
                } else if (e >= '0' && e <= '7') {
                    // Up to three octal digits: \101 goes 1, then 8, then 65, which is "A".
                    int code = e - '0';
                    for (int n = 1;
                         n < 3 && pos < text.size() && text[pos] >= '0' && text[pos] <= '7'; ++n) {
                        code = code * 8 + (text[pos++] - '0');
                    }
                    value += static_cast<char>(code);
                } else {
                    value += e; // "\\", "\'", '\"'
                }
            }
            ++pos;
        } else {
            value += c;
            ++pos;
        }
    }
    return value;
}

std::string nonce() {
    static std::mt19937_64 random{std::random_device{}()};
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    for (int i = 0; i < 12; ++i) {
        out += letters[random() % letters.size()];
    }
    return out;
}

// Letters and digits alone count as part of a word, so "for" is not found in "before" but is found
// in "for_each" or inside quotes. That errs towards refusing a script.
bool hasWord(std::string_view script, std::string_view word) {
    for (std::size_t at = script.find(word); at != std::string_view::npos;
         at = script.find(word, at + 1)) {
        const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(script[at - 1]));
        const std::size_t end = at + word.size();
        const bool after =
            end >= script.size() || !std::isalnum(static_cast<unsigned char>(script[end]));
        if (before && after) {
            return true;
        }
    }
    return false;
}

} // namespace

const char *bashPath() {
    for (const char *path : {"/bin/bash", "/usr/bin/bash"}) {
        if (access(path, X_OK) == 0) {
            return path;
        }
    }
    return nullptr;
}

// Callers here need no distinction between a signal and a failed start, so both become -1.
int runBash(std::vector<std::string> args, const std::filesystem::path &folder,
            const std::filesystem::path *output) {
    const int status = spawnBash({std::move(args), folder, output, nullptr, false});
    return status < 0 ? -1 : status;
}

bool bashMayRead(std::string_view script) {
    // The script travels as a C string argument, which a NUL would cut short.
    if (script.size() > 16384 || script.find('\0') != std::string_view::npos) {
        return false;
    }
    // Each of these may start a process; a loop may start them without end.
    const auto forks = std::count_if(script.begin(), script.end(), [](char c) {
        return c == '|' || c == '&' || c == '(' || c == '`' || c == '<' || c == '>';
    });
    return forks <= 64 && !hasWord(script, "while") && !hasWord(script, "until") &&
           !hasWord(script, "for") && !hasWord(script, "select") && !hasWord(script, "coproc");
}

BashReading readWithBash(std::string_view script) {
    BashReading reading;
    if (!bashPath() || !bashMayRead(script)) {
        return reading;
    }
    TempDir dir;
    // The random mark keeps text from the script from passing as a trace line.
    const std::string mark = nonce();
    // Each command bash reaches runs the trap first; the trap's status 1 makes bash skip it
    // (extdebug), and the trace prints the trap's assignment with the command's text.
    const std::string preamble = "BASH_XTRACEFD=3\nPS4='@" + mark +
                                 " '\nshopt -s extdebug\nset -x\n"
                                 "trap 'C=$BASH_COMMAND; ((0))' DEBUG\n";
    const auto trace = dir / "trace";
    const int status = spawnBash(
        {{"-r", "-c", preamble + std::string(script)}, dir.path(), nullptr, &trace, true});
    // A refused script leaves both flags false. One stopped by a signal counts as available but
    // not finished, and keeps the commands traced until then.
    reading.available = status != -1;
    reading.finished = status >= 0;
    const std::string traced = readFile(trace);
    const std::string lead = mark + " C=";
    std::size_t pos = 0;
    while (pos < traced.size()) {
        // Bash repeats the first character of PS4 for each level of nesting, so "@" and "@@"
        // before the mark are both accepted. A line with no "@" is passed over.
        const std::size_t start = traced.find_first_not_of('@', pos);
        if (start != pos && start != std::string::npos &&
            std::string_view(traced).substr(start, lead.size()) == lead) {
            pos = start + lead.size();
            reading.commands.push_back(tracedValue(traced, pos));
        }
        // The search starts after the parsed value, since a quoted command may span several lines
        // that must not be read as trace lines.
        const std::size_t eol = traced.find('\n', pos);
        pos = eol == std::string::npos ? traced.size() : eol + 1;
    }
    return reading;
}

} // namespace testsupport
