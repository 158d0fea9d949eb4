/*
 * Holds the fixed word lists that commands, tool names and environment variables are compared
 * with. Each accessor builds its set on the first call and returns a reference to that one
 * constant object, so later calls cost no allocation and the initialisation is thread-safe. The
 * functions do not depend on each other and carry no matching logic: how a word is cut out and
 * compared is up to the caller.
 */
#include "TarnwickProtocol/Hooks/ClassifierWords.h"

namespace tarnwick::ActionClassifier::words {

const WordSet &readTools() {
    static const WordSet set{"Read", "Glob", "Grep", "LS", "NotebookRead"};
    return set;
}
const WordSet &editTools() {
    static const WordSet set{"Edit", "Write", "MultiEdit", "str_replace_editor"};
    return set;
}
const WordSet &networkTools() {
    static const WordSet set{"WebFetch", "WebSearch"};
    return set;
}
const WordSet &planningTools() {
    static const WordSet set{"TodoWrite", "Task", "Agent", "ExitPlanMode"};
    return set;
}
const WordSet &shellTools() {
    static const WordSet set{"Bash", "PowerShell", "local_shell_call", "bash", "zsh", "sh"};
    return set;
}
// Entries are whole command lines with their arguments, so a lookup by first word alone would find
// "pwd" but not "git status".
const WordSet &batchableCommands() {
    static const WordSet set{"pwd", "git status", "git diff", "git diff --stat", "git log -1"};
    return set;
}
// "[" is the other name of test and needs its own entry.
const WordSet &readOnlyCommands() {
    static const WordSet set{"ls",   "cat",  "head",     "tail",    "grep", "egrep",  "fgrep",
                             "rg",   "pwd",  "wc",       "which",   "echo", "printf", "uniq",
                             "cut",  "tr",   "basename", "dirname", "date", "whoami", "tree",
                             "stat", "file", "du",       "df",      "true", "false",  "test",
                             "[",    "cd",   "sort"};
    return set;
}
// sudo and doas delete nothing themselves, but run another command with another user's rights.
const WordSet &destructiveTokens() {
    static const WordSet set{"rm",    "rmdir", "sudo",    "doas",     "dd",
                             "shred", "pkill", "killall", "truncate", "diskutil"};
    return set;
}
// Built from moneyWordList, so a word is added there and not here.
const WordSet &moneyWords() {
    static const WordSet set(moneyWordList);
    return set;
}
const WordSet &leavesMacTokens() {
    static const WordSet set{"curl", "wget",   "scp",    "sftp", "ssh",
                             "nc",   "netcat", "telnet", "ftp",  "rsync"};
    return set;
}
const WordSet &publishTokens() {
    static const WordSet set{"deploy", "migrate", "publish",  "release",
                             "upload", "rollout", "terraform"};
    return set;
}
// These are actions of find that delete files, start other commands or write their output to a
// named file, which turns a plain search into a change.
const WordSet &findDangerousFlags() {
    // "-ok" runs its command after asking, as "-okdir" does.
    static const WordSet set{"-delete", "-exec",    "-execdir", "-okdir", "-ok",
                             "-fprint", "-fprint0", "-fprintf", "-fls"};
    return set;
}

// Variables that can change which program runs, or what it loads or is told to do, though the
// command line looks the same. PATH picks the binary behind a bare name, BASH_ENV names a script
// that a non-interactive bash reads first, and HOME moves the place where many tools look for
// their settings.
const WordSet &programSettings() {
    static const WordSet set{
        // the shell and the loader
        "PATH", "BASH_ENV", "ENV", "SHELL", "SHELLOPTS", "BASHOPTS", "PS4", "PROMPT_COMMAND",
        "BASH_LOADABLES_PATH", "HOME", "XDG_CONFIG_HOME",
        // programs that other programs start
        "EDITOR", "VISUAL", "PAGER", "MANPAGER", "BROWSER", "LESSOPEN", "LESSCLOSE", "SUDO_ASKPASS",
        "SSH_ASKPASS", "RSYNC_RSH", "RSYNC_CONNECT_PROG", "WGETRC", "CURL_HOME", "CC", "CXX", "CPP",
        "LD", "AR", "AS", "CFLAGS", "CXXFLAGS", "LDFLAGS", "MAKE", "MAKEFLAGS",
        // git
        "GIT_EXTERNAL_DIFF", "GIT_SSH", "GIT_SSH_COMMAND", "GIT_ASKPASS", "GIT_PAGER", "GIT_EDITOR",
        "GIT_SEQUENCE_EDITOR", "GIT_EXEC_PATH", "GIT_PROXY_COMMAND", "GIT_CONFIG_PARAMETERS",
        "GIT_CONFIG", "GIT_TEMPLATE_DIR", "GIT_DIR", "GIT_COMMON_DIR", "GH_EDITOR", "GH_BROWSER",
        "GH_PAGER", "GH_CONFIG_DIR",
        // rust
        "RUSTFLAGS",
        // node
        "NODE_OPTIONS",
        // python
        "PYTEST_ADDOPTS", "PYTEST_PLUGINS", "PYTHONBREAKPOINT", "PYTHONUSERBASE", "PYTHONSTARTUP",
        "PYTHONWARNINGS",
        // go
        "GOFLAGS", "GOTOOLCHAIN", "GOROOT", "GOENV",
        // swift and the toolchains it finds
        "TOOLCHAINS", "DEVELOPER_DIR",
        // kubernetes and terraform
        "KUBE_EDITOR", "TF_CLI_CONFIG_FILE", "TERRAFORM_CONFIG"};
    return set;
}
// Full names, all beginning with "CARGO_". They set output style, incremental builds, job count,
// network use and logging, and do not name a program to run.
const WordSet &harmlessUnderProgramPrefixes() {
    static const WordSet set{"CARGO_TERM_COLOR",         "CARGO_TERM_VERBOSE", "CARGO_TERM_QUIET",
                             "CARGO_TERM_PROGRESS_WHEN", "CARGO_INCREMENTAL",  "CARGO_BUILD_JOBS",
                             "CARGO_NET_OFFLINE",        "CARGO_NET_RETRY",    "CARGO_LOG"};
    return set;
}

} // namespace tarnwick::ActionClassifier::words
