// The git side of the Workspaces tab: grouping, the plan's names, the guards, the runner's
// outcomes, and prepare and checkpoint over a scripted runner and over a real repository whose
// hooks must never run.

#include "Tabs/WorkspacesTestSupport.h"

#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Tabs/Workspaces/CheckpointBoard.h"
#include "Overbrow/Tabs/Workspaces/WorkspacesView.h"
#include "Overbrow/Tabs/Workspaces/WorktreeBoard.h"

#include "Support/TempDir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace overbrow;
using workspacestest::HookedRepository;
using workspacestest::ScriptedGit;
using workspacestest::session;

namespace {

using Call = ScriptedGit::Call;
using Prepare = WorktreeBoard::PrepareResult;

QString path(const std::filesystem::path &p) {
    return QString::fromStdString(p.string());
}

// A stand-in for git: a shell script in the folder.
QString script(const testsupport::TempDir &dir, const std::string &name, const std::string &body) {
    // The file needs its execute bit, because the runner starts it by path as it would start git,
    // and the first line hands the body to the shell.
    const auto file = dir.write(name, "#!/bin/sh\n" + body);
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return path(file);
}

// The title and the id reach the plan separately: the first session carries "Fix login" for the
// slug, the second only supplies its id through planID. The 16 characters of that id show up in
// the branch as the first 12, "3f2a9c0d1e7b".
WorktreeBoard::Plan planIn(const QString &directory, const QString &root) {
    return WorktreeBoard::plan(session({.sessionID = "3f2a9c0d1e7b4a5c", .taskTitle = "Fix login"}),
                               directory, root,
                               WorkspacesView::planID(session({.sessionID = "3f2a9c0d1e7b4a5c"})));
}

} // namespace

TEST(WorktreeBoard, GroupsShareATrimmedFolderAndTheHomelessComeLast) {
    using workspacestest::SessionSpec;
    // The pid tells the sessions apart, and `last` is the activity in seconds that orders the
    // groups.
    const auto s = [](std::uint32_t pid, std::optional<std::string> directory, int last) {
        return session({.pid = pid, .workingDirectory = std::move(directory), .last = last});
    };
    // A folder of spaces counts as no folder. This session is the most recent of all (99), so its
    // group coming last shows that activity does not lift the homeless group.
    const auto blank = s(1, "   ", 99);
    const auto none = s(2, std::nullopt, 50);
    // Once trimmed, this is the folder of b2, so both must land in one group.
    const auto b1 = s(3, " /src/b ", 10);
    const auto a = s(4, "/src/a", 20);
    const auto b2 = s(5, "/src/b", 20);
    const auto c = s(6, "/src/c", 5);
    // A group ranks by its newest session: /src/b holds 10 and 20 and so ties with /src/a at 20,
    // while /src/c has 5. Inside a group activity does not reorder: b1 (10) stays before b2 (20),
    // and blank (99) before none (50).
    const auto groups = WorktreeBoard::groups({blank, none, b1, c, a, b2});
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0], (WorktreeBoard::Group{"/src/a", {a}})) << "equal activity: by folder";
    EXPECT_EQ(groups[1], (WorktreeBoard::Group{"/src/b", {b1, b2}}));
    EXPECT_EQ(groups[2], (WorktreeBoard::Group{"/src/c", {c}}));
    EXPECT_EQ(groups[3], (WorktreeBoard::Group{std::nullopt, {blank, none}}));
    EXPECT_EQ(groups[3].id(), "no-directory");
    EXPECT_EQ(groups[1].id(), "/src/b");
    EXPECT_TRUE(WorktreeBoard::groups({}).empty());
}

TEST(WorktreeBoard, SlugsPlanIdsAndThePlan) {
    // A slug keeps ASCII letters and digits in lower case, up to 24 of them, and falls back to
    // "work" when nothing is left. The last row shows that the cut follows the filtering: "abc123"
    // and the 18 letters d to u make 24, and only v is lost. Cutting the raw title first would
    // leave 12.
    const std::pair<std::optional<QString>, QString> slugs[] = {
        {std::nullopt, "work"},
        {"Fix Login #42", "fixlogin42"},
        {QString::fromUtf8("Überprüfung"), "berprfung"},
        {"?!...", "work"},
        {QString(40, u'x'), QString(24, u'x')},
        {"A b C 1 2 3 d e f g h i j k l m n o p q r s t u v", "abc123defghijklmnopqrstu"},
    };
    for (const auto &[title, slug] : slugs)
        EXPECT_EQ(WorktreeBoard::branchSlug(title), slug) << title.value_or("(none)").toStdString();

    // The id is lowered and loses its dash, as a slug does.
    EXPECT_EQ(WorkspacesView::planID(session({.sessionID = "3F2A-9c0d"})), "3f2a9c0d");
    EXPECT_EQ(WorkspacesView::planID(session({.sessionID = ""})), "session")
        << "an empty id is used";
    // Without a session id the agent, pid and terminal are joined instead; an id that is present
    // but empty does not take this path.
    EXPECT_EQ(WorkspacesView::planID(session({})), "codex42ttys001");
    // Nothing usable remains here, since the question mark is filtered out and the other two parts
    // are absent.
    EXPECT_EQ(
        WorkspacesView::planID(session({.agent = "?", .pid = std::nullopt, .tty = std::nullopt})),
        "session");

    // The trailing slash stays in the plan's repository folder but must not empty the name taken
    // from it, "api". The worktree's folder is that name and the branch, with the branch's slash
    // turned into a dash so that it stays one folder directly under the root.
    const auto plan = planIn("/Users/dev/src/api/", "/r/worktrees");
    EXPECT_EQ(plan, (WorktreeBoard::Plan{
                        "/Users/dev/src/api/", "api", "tarnwick/fixlogin-codex-3f2a9c0d1e7b",
                        "/r/worktrees/api-tarnwick-fixlogin-codex-3f2a9c0d1e7b", std::nullopt}));
    // Only the title is slugged; the agent's name goes into the branch as it stands, space
    // included. The missing title gives "work".
    const auto spaced = WorktreeBoard::plan(session({.agent = "my agent"}), "/src/api", "/r", "x");
    EXPECT_EQ(spaced.branch, "tarnwick/work-my agent-x");
}

TEST(WorktreeBoard, MergeBranchesAndCommitIdentifiers) {
    // The NUL is joined on as a QChar because a plain literal would end at it. U+2028 is a line
    // separator outside ASCII, so a check for ASCII blanks alone would let it through.
    const std::pair<QString, bool> branches[] = {
        {"", false},
        {"-x", false},
        {"a..b", false},
        {"a b", false},
        {"a\tb", false},
        {QString("a") + QChar(0) + "b", false},
        {QString::fromUtf8("a\u2028b"), false},
        {"tarnwick/fix-codex-3f2a9c0d1e7b", true},
    };
    for (const auto &[branch, ok] : branches)
        EXPECT_EQ(WorktreeBoard::isMergeBranch(branch), ok) << branch.toStdString();

    // A commit is 7 to 64 lower-case hex digits after trimming. The rows sit on both edges (6 and
    // 7, 64 and 65), and "abcdefg" has the right length but a letter that is not hex.
    const std::pair<QString, std::optional<QString>> shas[] = {
        {"abcdef0", "abcdef0"},
        {QString(64, u'a'), QString(64, u'a')},
        {" abcdef0\n", "abcdef0"},
        {"abcdef", std::nullopt},
        {QString(65, u'a'), std::nullopt},
        {"ABCDEF0", std::nullopt},
        {"abcdefg", std::nullopt},
    };
    for (const auto &[text, sha] : shas)
        EXPECT_EQ(CheckpointBoard::commitSHA(text), sha) << text.toStdString();
    EXPECT_TRUE(QRegularExpression("^refs/tarnwick-shell/checkpoint/[0-9a-f]{12}$")
                    .match(CheckpointBoard::newRefName())
                    .hasMatch());
}

TEST(WorktreeBoard, TheAllowedRootResolvesLinksAndDotDot) {
    testsupport::TempDir dir;
    const QString root = path(dir / "worktrees");
    std::filesystem::create_directories(dir / "worktrees" / "inside");
    std::filesystem::create_directories(dir / "outside");
    // By its text this path lies under the root, but the link leads out, so comparing strings is
    // not enough.
    std::filesystem::create_symlink(dir / "outside", dir / "worktrees" / "escape");
    std::filesystem::create_symlink(dir / "worktrees" / "inside", dir / "worktrees" / "alias");
    // A path that does not exist yet must pass, since a worktree is checked before git makes it.
    // The links in the part that does exist still count, which is why "/escape/deeper" fails
    // though nothing is there. "worktrees2/x" shares the root's text but not its folder, so the
    // comparison has to respect whole path components.
    const std::pair<QString, bool> cases[] = {
        {root, true},
        {root + "/", true},
        {" " + root + "/inside\n", true},
        {root + "/not-yet/made", true},
        {root + "/alias/x", true},
        {root + "2/x", false},
        {root + "/../x", false},
        {root + "/inside/../../outside", false},
        {root + "/escape", false},
        {root + "/escape/deeper", false},
        {"worktrees/inside", false},
    };
    for (const auto &[candidate, inside] : cases)
        EXPECT_EQ(WorktreeBoard::isInsideAllowedRoot(candidate, root), inside)
            << candidate.toStdString();
    // A relative root allows nothing, not even an absolute path that ends in the same names.
    EXPECT_FALSE(WorktreeBoard::isInsideAllowedRoot(root + "/inside", "worktrees"));
    EXPECT_EQ(WorktreeBoard::worktreesRoot(),
              QString::fromStdString(LocalPaths::vantrelRoot()) + "/worktrees");
}

// The runner's outcomes, over stand-ins for git that behave as each case needs.
TEST(WorktreeBoard, TheRunnerTurnsEveryEndIntoAnOutcome) {
    testsupport::TempDir dir;
    const QString here = path(dir.path());
    const auto run = [&](const std::string &body,
                         std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
        static int n = 0;
        return WorktreeBoard::runner(script(dir, "git" + std::to_string(++n), body),
                                     deadline)(here, {"status"});
    };
    EXPECT_EQ(run("printf 'abc\\n'\n"), GitOutcome("abc\n"))
        << "success keeps the output as printed";
    // With nothing on the error stream, the trimmed standard output serves as the message.
    EXPECT_EQ(run("printf 'error: x\\n'\nexit 1\n"), GitOutcome(std::unexpect, "error: x"));
    // When both streams have text the error stream wins, and "out" is dropped.
    EXPECT_EQ(run("echo out\necho ' err ' >&2\nexit 2\n"), GitOutcome(std::unexpect, "err"));
    EXPECT_EQ(run("exit 128\n"), GitOutcome(std::unexpect, "git exited 128"));
    // `exec` puts sleep in the shell's own process, so ending that process leaves no child behind
    // that still holds the output open.
    EXPECT_EQ(run("exec sleep 600\n", std::chrono::milliseconds(300)),
              GitOutcome(std::unexpect, "git did not finish within 0.3 seconds"));
    // Every run turns hooks and the file-system monitor off before the caller's arguments.
    EXPECT_EQ(
        run("printf '%s|' \"$@\"; pwd\n"),
        GitOutcome("-c|core.hooksPath=/dev/null|-c|core.fsmonitor=false|status|" + here + "\n"));
    // The working folder does not exist, so git cannot start there. The test asks only for some
    // message, not for its wording.
    const GitOutcome missing =
        WorktreeBoard::runner("/usr/bin/git", std::chrono::seconds(60))(here + "/gone", {"status"});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().isEmpty());
}

TEST(WorktreeBoard, PrepareRunsHeadThenWorktreeAdd) {
    testsupport::TempDir dir;
    const auto plan = planIn("/src/api", path(dir / "worktrees"));
    ScriptedGit git;
    // Unconfirmed, the plan comes back as a preview and git is not called at all.
    EXPECT_EQ(WorktreeBoard::prepare(plan, false, git.runner()), Prepare::preview(plan));
    EXPECT_TRUE(git.calls().empty());

    git.answer = [](const Call &call) {
        return call.arguments.front() == "rev-parse" ? GitOutcome(" abc1234 \n") : GitOutcome("");
    };
    auto created = plan;
    created.baseCommit = "abc1234";
    EXPECT_EQ(WorktreeBoard::prepare(plan, true, git.runner()), Prepare::created(created));
    // The commit is read first so that the result can name it. Both commands run in the
    // repository, because the worktree's folder does not exist before the second one.
    EXPECT_EQ(git.calls(),
              (std::vector<Call>{
                  {"/src/api", {"rev-parse", "HEAD"}},
                  {"/src/api", {"worktree", "add", "-b", plan.branch, plan.worktreePath, "HEAD"}},
              }));

    // A successful exit with blank output is still refused, and there is no commit to report.
    git.answer = [](const Call &) { return GitOutcome(" \n"); };
    EXPECT_EQ(WorktreeBoard::prepare(plan, true, git.runner()),
              Prepare::refused("git rev-parse returned no commit"));
    // Here the first command succeeds and the second fails; git's own message becomes the refusal.
    git.answer = [](const Call &call) {
        return call.arguments.front() == "rev-parse"
                   ? GitOutcome("abc1234\n")
                   : GitOutcome(std::unexpect, "fatal: a branch named 'x' already exists");
    };
    EXPECT_EQ(WorktreeBoard::prepare(plan, true, git.runner()),
              Prepare::refused("fatal: a branch named 'x' already exists"));

    // A relative folder would run git in the application's own working folder.
    ScriptedGit untouched;
    EXPECT_EQ(WorktreeBoard::prepare(planIn("src/api", "/r"), true, untouched.runner()),
              Prepare::refused("This directory is not a trustworthy absolute path."));
    EXPECT_TRUE(untouched.calls().empty());
}

TEST(CheckpointBoard, SaveChecksConfirmationRootAndCommit) {
    testsupport::TempDir dir;
    const QString root = path(dir / "worktrees");
    const QString inside = root + "/api-x";
    ScriptedGit git;
    // Confirmation is checked before the root: the same outside folder gives a plain preview here
    // and a refusal once confirmed. Neither reaches git.
    EXPECT_EQ(CheckpointBoard::save(false, "/elsewhere", root, git.runner()),
              GitOutcome("Preview only. Nothing is saved."));
    EXPECT_EQ(CheckpointBoard::save(true, "/elsewhere", root, git.runner()),
              GitOutcome(std::unexpect, "Refused: directory is outside the allowed root"));
    EXPECT_TRUE(git.calls().empty());
    // Each of these comes from a git that reports success, so the format check alone must stop
    // them: upper case, one digit too few, one too many.
    for (const QString &head : {QString("ABCDEF0"), QString("abcdef"), QString(65, u'a')}) {
        git.answer = [head](const Call &) { return GitOutcome(head); };
        EXPECT_EQ(CheckpointBoard::save(true, inside, root, git.runner()),
                  GitOutcome(std::unexpect, "git rev-parse returned no commit"));
    }
    git.answer = [](const Call &call) {
        return call.arguments.front() == "rev-parse" ? GitOutcome("abcdef0\n") : GitOutcome("");
    };
    EXPECT_EQ(CheckpointBoard::save(true, inside, root, git.runner()), GitOutcome("abcdef0"));
    // The ref's last part is new for each save, so only its prefix can be compared. The size is
    // asserted first because the lines below index into the list.
    const Call update = git.calls().back();
    EXPECT_EQ(update.directory, inside);
    ASSERT_EQ(update.arguments.size(), 3);
    EXPECT_EQ(update.arguments[0], "update-ref");
    EXPECT_TRUE(update.arguments[1].startsWith("refs/tarnwick-shell/checkpoint/"));
    EXPECT_EQ(update.arguments[2], "abcdef0");
    // The longest accepted commit passes the check, so the failure comes from update-ref, and its
    // message is returned instead of the commit.
    git.answer = [](const Call &call) {
        return call.arguments.front() == "rev-parse" ? GitOutcome(QString(64, u'f'))
                                                     : GitOutcome(std::unexpect, "fatal: locked");
    };
    EXPECT_EQ(CheckpointBoard::save(true, inside, root, git.runner()),
              GitOutcome(std::unexpect, "fatal: locked"));
}

// In a real repository: the worktree is made and checkpoints kept, and none of the hooks that
// an agent could have left in the repository runs, though plain git would run them.
TEST(WorktreeBoard, RealGitMakesWorktreesAndCheckpointsWithoutHooks) {
    HookedRepository repo;
    const QString root = path(repo.dir / "worktrees");
    const auto plan = planIn(repo.folder, root);
    const Prepare made = WorktreeBoard::prepare(plan, true, WorktreeBoard::git);
    ASSERT_EQ(made.kind, Prepare::Kind::created) << made.message.toStdString();
    const QString head = workspacestest::gitHere(repo.folder, {"rev-parse", "HEAD"});
    EXPECT_EQ(made.plan.baseCommit, head);
    EXPECT_EQ(workspacestest::gitHere(plan.worktreePath, {"branch", "--show-current"}),
              plan.branch);
    EXPECT_EQ(WorkspacesView::prepareNote(made),
              "Worktree created at " + plan.worktreePath + " from " + head + ".");

    // The same plan names the same branch, which now exists, so git refuses. Only the branch's
    // name is looked for, as the rest of the sentence is git's own.
    const Prepare again = WorktreeBoard::prepare(plan, true, WorktreeBoard::git);
    ASSERT_EQ(again.kind, Prepare::Kind::refused);
    EXPECT_TRUE(again.message.contains(plan.branch)) << again.message.toStdString();

    EXPECT_EQ(CheckpointBoard::save(true, plan.worktreePath, root, WorktreeBoard::git),
              GitOutcome(head));
    // Saving an unchanged commit again returns the same commit but must keep a second ref.
    EXPECT_EQ(CheckpointBoard::save(true, plan.worktreePath, root, WorktreeBoard::git),
              GitOutcome(head));
    // Linked worktrees share these refs with their repository, so checkpoints saved in the
    // worktree can be listed from the main folder.
    const QStringList refs =
        workspacestest::gitHere(repo.folder, {"for-each-ref", "--format=%(refname) %(objectname)",
                                              "refs/tarnwick-shell/checkpoint/"})
            .split('\n');
    ASSERT_EQ(refs.size(), 2) << refs.join('\n').toStdString();
    EXPECT_NE(refs[0], refs[1]);
    for (const QString &ref : refs)
        EXPECT_TRUE(ref.endsWith(" " + head)) << ref.toStdString();
    // This has to come before the plain git run below, which leaves the mark on purpose.
    EXPECT_FALSE(repo.hooksRan()) << testsupport::readFile(repo.marker);

    // The hooks are live: git without the runner's settings runs them.
    CommandRequest plain;
    plain.launch.executable = "/usr/bin/git";
    plain.launch.arguments = {"update-ref", "refs/heads/plain", head};
    plain.launch.workingDirectory = repo.folder;
    plain.timeout = std::chrono::seconds(60);
    // Without this control the check above would also pass if the hooks could not run at all.
    EXPECT_EQ(CommandRunner::blockingRun(plain).exitCode, 0);
    EXPECT_TRUE(repo.hooksRan());
}

// Preparing may be the first write into a new application folder: the folders above the
// worktree are made private before git makes the worktree, and a repository folder that is gone
// is named as such.
TEST(WorktreeBoard, PrepareMakesTheFoldersAboveTheWorktreePrivateAndNamesAFolderThatIsGone) {
    HookedRepository repo;
    const std::filesystem::path application = repo.dir / "TarnwickVantrel";
    const auto plan = planIn(repo.folder, path(application / "worktrees"));
    // Under this mask an ordinary new folder would be 0755, so the 0700 expected below can come
    // only from prepare and not from a strict mask of the test's environment. The mask belongs to
    // the whole process and is put back at once.
    const mode_t previous = ::umask(022);
    const Prepare made = WorktreeBoard::prepare(plan, true, WorktreeBoard::git);
    ::umask(previous);
    ASSERT_EQ(made.kind, Prepare::Kind::created) << made.message.toStdString();
    for (const auto &folder : {application, application / "worktrees"})
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << folder;

    // The path is absolute, so it passes the check that stops relative folders and is refused only
    // because nothing is there.
    const QString gone = path(repo.dir / "gone");
    const Prepare refused = WorktreeBoard::prepare(planIn(gone, path(application / "worktrees")),
                                                   true, WorktreeBoard::git);
    EXPECT_EQ(refused, Prepare::refused("The folder “" + gone + "” does not exist"));
}
