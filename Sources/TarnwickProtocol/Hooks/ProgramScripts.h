#pragma once

// What programs that run what they read take as commands, read on the text alone: the recipes
// of a makefile, the entries of a crontab, the shell escapes of interactive programs (ed's and
// ftp's "!cmd", gdb's "shell", psql's and mysql's "\!", sqlite3's ".shell" and ".system"), and
// the files sqlite3's commands write. The command reader hands each command to the shell's
// reading, as it does for `echo ... | sh`.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::ActionClassifier {

// The shell lines the recipes of a makefile run (every rule's, since which goals run depends
// on what is built), and the commands of its "$(shell ...)" calls, with the makefile's own
// variables and `given` (the command line's "NAME=value") expanded as make expands them; a
// variable it does not define is empty, as in make.
std::vector<std::string>
makefileCommands(std::string_view makefile,
                 const std::vector<std::pair<std::string, std::string>> &given);

// The commands of a crontab: each entry's command after its five time fields or its "@word".
std::vector<std::string> crontabCommands(std::string_view table);

enum class EscapeDialect : unsigned char {
    ed,     // ed and ex: "!cmd", "w !cmd", "r !cmd", "e !cmd"
    ftp,    // ftp, sftp, lftp: "!cmd"
    gdb,    // "shell cmd", "!cmd", "pipe ... | cmd"
    psql,   // "\! cmd", "\o |cmd", "\g |cmd"
    mysql,  // "\! cmd", "system cmd"
    sqlite, // ".shell cmd", ".system cmd", ".output |cmd", ".once |cmd"
};

// The shell commands a script of one of these programs runs.
std::vector<std::string> escapedCommands(std::string_view script, EscapeDialect dialect);

// The files sqlite3's commands and SQL write: ".output F", ".once F", ".save F", ".backup
// [DB] F", ".clone F", ".log F", ".open F", "ATTACH 'F'", "VACUUM INTO 'F'", each URI
// ("file:F?mode=rwc") as the file it names.
std::vector<std::string> sqliteWrites(std::string_view script);

// The file a database name of sqlite3 opens: a URI ("file:%2Eenv?mode=rwc",
// "file:///abs/path") as its decoded path; `readOnly` is set true for "mode=ro". Other names as
// they are.
std::string sqliteFileName(std::string_view name, bool *readOnly = nullptr);

} // namespace tarnwick::ActionClassifier
