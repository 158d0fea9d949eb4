#pragma once

// Gives an agent's tool call one risk class from four texts only (tool name, summary, main
// argument, repository path) by fixed word lists and per-command tables. Reads no file and keeps
// no state; every operation is total and may be called from any thread.

#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::ActionClassifier {

class LineValues;

// `detail` is the call's main argument: the command line of a shell tool, the path of a read or
// edit tool, the patch of "apply_patch". An absent text counts as empty, except `repoPath`.
PolicyRisk classify(const std::optional<std::string> &tool,
                    const std::optional<std::string> &summary,
                    const std::optional<std::string> &detail,
                    const std::optional<std::string> &repoPath);

std::vector<ToolCategory> toolCategories(std::string_view tool);
// The server of an "mcp__server__tool" name; nothing for other names.
std::optional<std::string> mcpServerName(std::string_view tool);
bool isSecretPath(std::string_view path);
// Whether a command is harmless enough to run without asking.
bool isBatchable(const std::optional<std::string> &command);

// The class of one git command line; tokens[0] is the git executable.
PolicyRisk gitClass(const std::vector<std::string> &tokens);

// ----- Lower layers, declared for the tests and the shell segmentation

// Where the files a command writes lie: the repository that writes are measured against, and
// the folders that earlier `cd` commands of the same line may have moved the shell to, which
// relative names may be read from. The folder the line started in always stays possible: a
// `cd` can fail, or run in a subshell of a pipeline.
struct WritePlace {
    std::optional<std::string> repo;
    std::vector<std::string> folders; // besides the starting one
    bool unknownFolder = false;       // one of them is a folder only the running shell knows
    // The folders that CDPATH names once the line set it: `cd dl` may then move to one of them
    // ("CDPATH=/tmp; cd dl" to /tmp/dl). Unknown when its value is one only the shell knows.
    std::vector<std::string> cdpath;
    bool cdpathUnknown = false;
    // The bytes of names built from those folders so far, shared by every copy made while
    // one line is read: long runs of `cd` and long names must not make a line cost more
    // than a bounded amount of work. A line that would is classed as running a program.
    std::shared_ptr<std::size_t> namesBuilt = std::make_shared<std::size_t>(0);
    // The values the line's assignments give its variables (ShellSegmentation.cpp), shared
    // by every copy; whether the command being read runs whenever the line does; the folders
    // `pushd` put on the stack; and whether a git setting the line gave makes its pushes
    // force ("git config remote.origin.push +main:main").
    std::shared_ptr<LineValues> values;
    bool certain = true;
    int pushes = 0;
    bool pushForces = false;
};

// Whether a folder a command is told to work in ("git -C", "npm --prefix", a cd before it)
// may lie outside the repository, measured from each folder the line may be in.
bool leavesRepository(std::string_view folder, const WritePlace &place);

// The class of one simple command whose command word is not git.
PolicyRisk commandClass(std::string_view word, const std::vector<std::string> &tokens);
// Whether a command word names a program outside the system's program folders ("./cat",
// "tools/ls", "/tmp/dl/git"), where its base name says nothing of what it runs.
bool namesUnlistedProgram(std::string_view word);
// Whether the command reads whole folders it names (grep -r, rg), secrets in them included.
bool readsFoldersWhole(const std::vector<std::string> &tokens);
// Whether the command runs the code of a project (its tests, its manifest), so that where
// it runs decides what it runs.
bool runsProjectCode(const std::vector<std::string> &tokens);
// With the place that a file named by an option (sort -o, git diff --output=) is measured
// against: a read-only command whose options run a program or write a file is classed as
// doing so.
PolicyRisk commandClass(std::string_view word, const std::vector<std::string> &tokens,
                        const WritePlace &place);
PolicyRisk gitClass(const std::vector<std::string> &tokens, const WritePlace &place);
// The last "/"-piece, then the last "\"-piece.
std::string basename(std::string_view text);

// The highest class a command could have when its words holding `shell::unknownText` take any
// value: the command's own table decides what an unknown word could make it (any option of
// git, the sub-command of a family, the operands of find, wget and rsync, the options of the
// test runners and of the reading commands that run programs); a word that no table reads
// raises nothing, and no unknown word meets a test on the words themselves (a destructive
// word, an SQL probe, a secret's name). `known` is the class with the words as they stand.
PolicyRisk unknownWordsClass(const std::vector<std::string> &tokens, PolicyRisk known);
// Whether a git setting ("key=value", or "key" alone for true) makes pushes force: a "+"
// refspec for a remote's pushes, or a remote that mirrors.
bool gitSettingForcesPush(std::string_view setting);
// A git command that gives such a setting for the git commands after it (`git config`,
// `git remote add --mirror`) marks the place.
void notePushSettings(const std::vector<std::string> &tokens, WritePlace &place);

// The class of a write to one path. Paths are collapsed lexically ("." and ".." segments)
// before the inside-the-repository test; a path that begins with "~" is outside; a path in a
// repository's ".git" folder is classed as running a program.
PolicyRisk editPathClass(std::string_view path, const std::optional<std::string> &repo);
// The class of a write through a name that bash may expand as a pattern: the highest class
// of an edit of any file it can name.
PolicyRisk editPatternClass(std::string_view pattern, const std::optional<std::string> &repo);
// Whether a name, or some file a pattern can name, is a secret file.
bool mayNameSecretPath(std::string_view pattern);
PolicyRisk patchClass(std::string_view patch, const std::optional<std::string> &repo);
PolicyRisk mcpClass(std::string_view toolPart);
bool riskCheck(std::string_view text);
bool matchesExclusion(std::string_view command);

} // namespace tarnwick::ActionClassifier
