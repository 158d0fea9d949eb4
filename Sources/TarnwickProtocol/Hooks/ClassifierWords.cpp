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
const WordSet &batchableCommands() {
    static const WordSet set{"pwd", "git status", "git diff", "git diff --stat", "git log -1"};
    return set;
}
const WordSet &readOnlyCommands() {
    static const WordSet set{"ls",   "cat",  "head",     "tail",    "grep", "egrep",  "fgrep",
                             "rg",   "pwd",  "wc",       "which",   "echo", "printf", "uniq",
                             "cut",  "tr",   "basename", "dirname", "date", "whoami", "tree",
                             "stat", "file", "du",       "df",      "true", "false",  "test",
                             "[",    "cd",   "sort"};
    return set;
}
const WordSet &destructiveTokens() {
    static const WordSet set{"rm",    "rmdir", "sudo",    "doas",     "dd",
                             "shred", "pkill", "killall", "truncate", "diskutil"};
    return set;
}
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
const WordSet &findDangerousFlags() {
    // "-ok" runs its command after asking, as "-okdir" does.
    static const WordSet set{"-delete", "-exec",    "-execdir", "-okdir", "-ok",
                             "-fprint", "-fprint0", "-fprintf", "-fls"};
    return set;
}

} // namespace tarnwick::ActionClassifier::words
