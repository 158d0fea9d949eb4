/*
 * Groups sessions by working folder, derives a worktree plan for a session, and makes that
 * worktree by running git as a child process. Grouping, planning and the branch test work on their
 * arguments alone, while the root test also reads the file system to resolve links. Git is reached
 * through a runner passed in by the caller, and a failed run comes back as message text that a
 * refusal carries on unchanged. Making a worktree goes in a fixed order: check the folder, read
 * the head commit, make the parent folders, then add the worktree.
 */
#include "Overbrow/Tabs/Workspaces/WorktreeBoard.h"

#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/StoreFiles.h"
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipStore.h"
#include "Overbrow/Workspace/TarnwickRecords.h"
#include "Overbrow/Workspace/WorkspaceMembership.h"

#include <QHash>
#include <QProcess>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>

namespace overbrow {

namespace {

// The folder in its resolved form, without a trailing slash (the root keeps its one).
std::optional<QString> resolvedFolder(const QString &text) {
    // The overload with an error code reports a failure here instead of throwing. The root test
    // treats the empty result as outside the root.
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::path(text.toStdString()), error);
    if (error)
        return std::nullopt;
    QString path = QString::fromStdString(resolved.string());
    // Both sides of the root test must have the same form, or "/a/b/" and "/a/b" would compare as
    // different folders.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString lastPathComponent(const QString &path) {
    // Skipping empty parts makes "/src/app/" give "app". The root has no parts and gives "/", and
    // empty text stays empty.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        return parts.last();
    return path.startsWith(u'/') ? QStringLiteral("/") : QString();
}

} // namespace

GitOutcome WorktreeBoard::git(const QString &directory, const QStringList &arguments) {
    // Built on the first call and shared by later ones; C++ guards this initialization when
    // several threads arrive at once.
    static const GitRunner standard = runner(QStringLiteral("/usr/bin/git"), gitDeadline);
    return standard(directory, arguments);
}

GitRunner WorktreeBoard::runner(QString executable, std::chrono::milliseconds deadline) {
    // The lambda holds its own executable and deadline, so the runner stays valid after this call
    // returns.
    return [executable = std::move(executable), deadline](const QString &directory,
                                                          const QStringList &arguments) {
        CommandRequest request;
        request.launch.executable = executable;
        // git takes "-c" settings only ahead of the subcommand, so they have to come before the
        // caller's arguments.
        request.launch.arguments =
            QStringList{QStringLiteral("-c"),
                        QStringLiteral("core.hooksPath=") + QProcess::nullDevice(),
                        QStringLiteral("-c"), QStringLiteral("core.fsmonitor=false")} +
            arguments;
        request.launch.workingDirectory = directory;
        request.timeout = deadline;
        const TarnwickCommandResult result = CommandRunner::blockingRun(request);
        // The order of these tests matters: the timeout is reported first, and the exit code may
        // be read only once it is known to exist. The deadline is turned into seconds, so 300000
        // ms reads "300" and 1500 ms reads "1.5".
        if (result.timedOut)
            return GitOutcome(std::unexpect,
                              QStringLiteral("git did not finish within %1 seconds")
                                  .arg(QString::number(double(deadline.count()) / 1000.0)));
        if (!result.exitCode) // it never started; the error says why
            return GitOutcome(std::unexpect, result.standardError);
        if (*result.exitCode == 0)
            return GitOutcome(result.standardOutput);
        // Standard error is preferred, but git prints some failures, such as merge conflicts, on
        // standard output. The bare exit code is used only when both are blank.
        for (const QString &stream : {result.standardError, result.standardOutput})
            if (const QString text = Text::trimmed(stream); !text.isEmpty())
                return GitOutcome(std::unexpect, text);
        return GitOutcome(std::unexpect, QStringLiteral("git exited %1").arg(*result.exitCode));
    };
}

QThreadPool &WorktreeBoard::actionPool() {
    // The pool is never deleted, so no destructor waits at exit for a git run still going. At most
    // four runs go at once; further ones queue.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(4);
        return made;
    }();
    return *pool;
}

QString WorktreeBoard::worktreesRoot() {
    return QString::fromStdString(LocalPaths::vantrelRoot()) + QStringLiteral("/worktrees");
}

QString WorktreeBoard::Group::id() const {
    return directory.value_or(QStringLiteral("no-directory"));
}

std::vector<WorktreeBoard::Group>
WorktreeBoard::groups(const std::vector<RegistrySession> &sessions) {
    std::vector<Group> keyed;
    // Holds positions rather than pointers, because growing the vector moves its groups. Composing
    // the key puts "é" written as one character or as "e" plus an accent into one group, which
    // keeps the spelling seen first.
    QHash<QString, std::size_t> groupOf; // composed form of the folder to its group
    Group homeless;
    for (const RegistrySession &session : sessions) {
        const QString directory =
            Text::trimmed(QString::fromStdString(session.workingDirectory.value_or("")));
        if (directory.isEmpty()) {
            homeless.sessions.push_back(session);
            continue;
        }
        const QString composed = directory.normalized(QString::NormalizationForm_C);
        auto found = groupOf.find(composed);
        if (found == groupOf.end()) {
            found = groupOf.insert(composed, keyed.size());
            keyed.push_back({directory, {}});
        }
        keyed[*found].sessions.push_back(session);
    }
    const auto latest = [](const Group &group) {
        IntakeTime newest = IntakeTime::min();
        for (const RegistrySession &session : group.sessions)
            newest = std::max(newest, session.lastActivity);
        return newest;
    };
    // Sorting makes the positions in groupOf stale, so it must come after the last lookup. The
    // group without a folder is added afterwards, which keeps it last however recent its sessions
    // are.
    std::ranges::stable_sort(keyed, [&](const Group &a, const Group &b) {
        const IntakeTime ta = latest(a);
        const IntakeTime tb = latest(b);
        if (ta != tb)
            return ta > tb;
        return standardTextLess(*a.directory, *b.directory);
    });
    if (!homeless.sessions.empty())
        keyed.push_back(std::move(homeless));
    return keyed;
}

QString WorktreeBoard::branchSlug(const std::optional<QString> &title) {
    if (!title)
        return QStringLiteral("work");
    // "Fix login #42" becomes "fixlogin42". A title with no such letters or digits, for example
    // one wholly in Cyrillic, falls back to "work".
    QString slug;
    for (const char32_t scalar : title->toLower().toUcs4()) {
        if ((scalar >= U'0' && scalar <= U'9') || (scalar >= U'a' && scalar <= U'z'))
            slug += QChar(char16_t(scalar));
        if (slug.size() == 24)
            break;
    }
    return slug.isEmpty() ? QStringLiteral("work") : slug;
}

bool WorktreeBoard::isMergeBranch(const QString &branch) {
    // git would read a leading "-" as an option and ".." as a commit range instead of a branch
    // name.
    if (branch.isEmpty() || branch.startsWith(u'-') || branch.contains(QStringLiteral("..")))
        return false;
    for (const char32_t scalar : branch.toUcs4())
        if (scalar == 0 || Text::isWhiteSpace(scalar))
            return false;
    return true;
}

bool WorktreeBoard::isInsideAllowedRoot(const QString &path, const QString &allowedRoot) {
    const QString candidate = Text::trimmed(path);
    const QString root = Text::trimmed(allowedRoot);
    // Checked before resolving, since a relative path would depend on the application's own
    // working folder.
    if (!candidate.startsWith(u'/') || !root.startsWith(u'/'))
        return false;
    const std::optional<QString> resolvedPath = resolvedFolder(candidate);
    const std::optional<QString> resolvedRoot = resolvedFolder(root);
    if (!resolvedPath || !resolvedRoot)
        return false;
    if (*resolvedPath == *resolvedRoot)
        return true;
    // The root "/" already ends in a slash; a second one would give "//", which no resolved path
    // starts with.
    const QString prefix = resolvedRoot->endsWith(u'/') ? *resolvedRoot : *resolvedRoot + u'/';
    return resolvedPath->startsWith(prefix);
}

WorktreeBoard::Plan WorktreeBoard::plan(const RegistrySession &session, const QString &directory,
                                        const QString &worktreesRoot, const QString &planID) {
    Plan plan;
    plan.directory = directory;
    plan.repoName = lastPathComponent(directory);
    std::optional<QString> title;
    if (session.taskTitle)
        title = QString::fromStdString(*session.taskTitle);
    // With the title "Fix login", agent "x" and plan id "0123456789abcdef", the branch is
    // "tarnwick/fixlogin-x-0123456789ab". For the folder "/src/app" the worktree is then
    // "app-tarnwick-fixlogin-x-0123456789ab" under the root; replacing the slash keeps it one
    // folder deep.
    plan.branch = QStringLiteral("tarnwick/") + branchSlug(title) + u'-' +
                  QString::fromStdString(session.key.agent) + u'-' + planID.left(12);
    plan.worktreePath =
        worktreesRoot + u'/' + plan.repoName + u'-' + QString(plan.branch).replace(u'/', u'-');
    return plan;
}

WorktreeBoard::PrepareResult WorktreeBoard::prepare(const Plan &plan, bool confirm,
                                                    const GitRunner &git) {
    if (!confirm)
        return PrepareResult::preview(plan);
    // A relative folder would run git in the application's own working folder.
    if (!WorkspaceMembership::normalizeRepositoryPath(plan.directory))
        return PrepareResult::refused(WorkspaceMembershipStore::untrustworthyPath);
    // Read before anything is made, so a folder that is no repository, or one without commits, is
    // refused with nothing left on disk.
    const GitOutcome head =
        git(plan.directory, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    if (!head)
        return PrepareResult::refused(head.error());
    const QString commit = Text::trimmed(*head);
    if (commit.isEmpty())
        return PrepareResult::refused(QStringLiteral("git rev-parse returned no commit"));
    // git would make the missing folders above the worktree with the ordinary mode; the
    // application folder among them holds private files, so they are made private first.
    const std::filesystem::path worktree = plan.worktreePath.toStdString();
    if (auto folders = StoreFiles::makeFolders(worktree.parent_path()); !folders)
        return PrepareResult::refused(QString::fromStdString(folders.error().description));
    // "-b" refuses a branch that already exists, so preparing the same plan again ends in git's
    // message and leaves the existing branch alone.
    const GitOutcome made = git(plan.directory, {QStringLiteral("worktree"), QStringLiteral("add"),
                                                 QStringLiteral("-b"), plan.branch,
                                                 plan.worktreePath, QStringLiteral("HEAD")});
    if (!made)
        return PrepareResult::refused(made.error());
    Plan created = plan;
    created.baseCommit = commit;
    return PrepareResult::created(std::move(created));
}

} // namespace overbrow
