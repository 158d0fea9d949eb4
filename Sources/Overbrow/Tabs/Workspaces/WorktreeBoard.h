#pragma once

// The git side of the Workspaces tab: the runner of git, the grouping of the hook feed's
// sessions by working folder, the plan of a worktree for one session with the rules of its
// branch and folder, making the worktree, and the two guards that every writing git action
// passes: the merge-branch test and the allowed-root test. Nothing here keeps state; git
// writes into the repositories. Every operation that runs git takes the runner, so that a
// caller can stand another in for it.

#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QThreadPool;

namespace overbrow {

// One git run: what it printed on standard output, untouched, or one message text.
using GitOutcome = std::expected<QString, QString>;
// Runs git in a working folder with the arguments (the program's name left out). It blocks
// its thread until git has ended and both streams are read: never call it on the GUI thread.
using GitRunner = std::function<GitOutcome(const QString &directory, const QStringList &arguments)>;

namespace WorktreeBoard {

inline constexpr std::chrono::seconds gitDeadline{300};

// /usr/bin/git under the deadline (see runner).
GitOutcome git(const QString &directory, const QStringList &arguments);
// A runner of `executable`. Every run is "-c core.hooksPath=<null device> -c
// core.fsmonitor=false" followed by the arguments, so that a press in the tab never runs a
// hook or a file-system monitor that an agent wrote into the repository (filter and merge
// drivers that its attributes name still run; git offers no switch for them). The
// environment is the application's, standard input the null device. A run past the deadline
// is ended and fails with "git did not finish within <n> seconds".
GitRunner runner(QString executable, std::chrono::milliseconds deadline);
// The pool that the tab's git actions run on, away from the GUI thread.
QThreadPool &actionPool();

// The application folder's "worktrees" folder, computed afresh at each call; the
// application never creates it (git does, with the first worktree).
QString worktreesRoot();

// The sessions that share one trimmed working folder; the group without a folder has none.
struct Group {
    std::optional<QString> directory;
    std::vector<RegistrySession> sessions; // in input order

    // The folder, or "no-directory".
    QString id() const;
    bool operator==(const Group &) const = default;
};

// Folders with the latest activity first (equal ones by folder text), and the sessions without
// a folder in one group at the end.
std::vector<Group> groups(const std::vector<RegistrySession> &sessions);

// The task title's letters a-z and digits after lower-casing, at most 24 of them; "work" when
// none is left or there is no title.
QString branchSlug(const std::optional<QString> &title);
// Not empty, no leading "-", no "..", no NUL and no white space.
bool isMergeBranch(const QString &branch);
// Whether the path lies in the root (or is it) once both are trimmed, absolute, and resolved:
// links on the longest part that exists, then "." and ".." taken away. So /a/bc is not in /a/b.
bool isInsideAllowedRoot(const QString &path, const QString &allowedRoot);

struct Plan {
    QString directory; // the repository the worktree is made from, where prepare runs git
    QString repoName;  // the folder's last component
    QString branch;    // "tarnwick/<slug>-<agent>-<first 12 of the plan id>"
    QString worktreePath;
    std::optional<QString> baseCommit; // set by a prepare that made the worktree

    bool operator==(const Plan &) const = default;
};

// The plan of one session in its group's folder, under the worktrees root.
Plan plan(const RegistrySession &session, const QString &directory, const QString &worktreesRoot,
          const QString &planID);

struct PrepareResult {
    enum class Kind { preview, created, refused };
    Kind kind = Kind::preview;
    Plan plan;       // preview, created
    QString message; // refused

    static PrepareResult preview(Plan plan) { return {Kind::preview, std::move(plan), {}}; }
    static PrepareResult created(Plan plan) { return {Kind::created, std::move(plan), {}}; }
    static PrepareResult refused(QString message) {
        return {Kind::refused, {}, std::move(message)};
    }
    bool operator==(const PrepareResult &) const = default;
};

// Without confirmation a preview, and nothing runs. Otherwise, in the plan's folder (which
// must be a trustworthy absolute path): the head commit, then a new worktree on a new branch
// from it.
PrepareResult prepare(const Plan &plan, bool confirm, const GitRunner &git);

} // namespace WorktreeBoard

} // namespace overbrow
