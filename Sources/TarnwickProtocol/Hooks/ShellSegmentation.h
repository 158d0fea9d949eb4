#pragma once

// Cuts a shell command line into simple commands as bash reads it (ShellLexer.h; nothing is
// expanded or run) and classes the line by its riskiest simple command, counting the commands
// that substitutions in it run.

#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {
struct Token;
struct Word;
} // namespace tarnwick::shell

namespace tarnwick::ActionClassifier {

struct ShellSegment {
    std::string text;     // trimmed of spaces and tabs, never empty in a result
    std::string joinedBy; // "", ";", "|", "||" or "&&"
    bool operator==(const ShellSegment &) const = default;
};

// Splits at every white-space character; quotes and backslashes are ordinary characters.
std::vector<std::string> tokenize(std::string_view text);
// The simple commands at the top level of a line, cut at its control operators. Comments and
// here-document bodies are not part of any segment's text.
std::vector<ShellSegment> segment(std::string_view line);

// A line is classed from the words bash reads (quotes removed), no lower than each command
// its substitutions run, no lower than an edit of each file its output redirections
// ("x > path", ">>", ">|", ">&", "&>", "<>") write, and no lower than a read of each secret
// file it names; `repo` is the repository edits are measured against.
PolicyRisk bashClass(std::string_view line, const std::optional<std::string> &repo = std::nullopt);

// The class of writing to a file a command names: an edit of that path, read from each folder
// the line may be in, and outside the repository when only the shell knows the name
// ("$HOME/x", or a relative name after "cd $d").
PolicyRisk writeTargetClass(const shell::Word &target, const WritePlace &place);

// Whether a redirection writes the file it names ("> f", ">> f", ">| f", "&> f", "<> f", ">& f"
// unless f is a descriptor).
bool redirectionWritesFile(const shell::Token &redirect);

// Assigning these variables changes which programs later commands run, or how.
bool isRiskyEnvironmentName(std::string_view name);
// The risky variables that name a program, a library or settings that name programs: a
// command run under one of them runs what it names (PATH, LD_PRELOAD, GIT_SSH_COMMAND,
// RUSTC_WORKSPACE_WRAPPER, SWIFT_EXEC).
bool namesProgramSetting(std::string_view name);

// bash evaluates an array subscript as arithmetic after expanding it, so a text that names
// "a[$(cmd)]" runs cmd wherever bash evaluates it: as a variable's name (printf -v, test -v)
// or as the value of a variable that an arithmetic expansion reads ("$((x))").
bool subscriptRunsCommand(std::string_view text);

} // namespace tarnwick::ActionClassifier
