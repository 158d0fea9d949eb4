// The Workspaces tab over a notch store of its own fed hook events: its three sections, the
// membership controls with their notes, and the plan buttons with git's outcomes.

#include "Tabs/WorkspacesTestSupport.h"

#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Tabs/SessionChromeRow.h"
#include "Overbrow/Tabs/Workspaces/WorkspacesPieces.h"
#include "Overbrow/Tabs/Workspaces/WorkspacesView.h"

#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace overbrow;
using workspacestest::button;
using workspacestest::showsText;
using workspacestest::texts;

namespace {

using Sources = WorkspaceMembershipModel::Sources;

// The workspace service's answer to every refresh; titles never come.
Sources listing(std::expected<QList<DurableWorkspaceRecord>, QString> answer) {
    // The closure keeps its own copy of the answer, so it can serve one refresh after another once
    // the argument is gone.
    return {
        [answer]() -> QCoro::Task<WorkspaceMembershipModel::WorkspaceList> { co_return answer; },
        []() -> QCoro::Task<WorkspaceMembershipModel::TitleMap> {
            // Titles fail in every test here, so whatever these tests see of the workspaces does
            // not depend on them.
            co_return std::unexpected(QStringLiteral("no viewer"));
        }};
}

const QList<DurableWorkspaceRecord> twoWorkspaces{{"ws_alpha", "Alpha"}, {"ws_beta", "Beta"}};

// A tab over the rig's store, with its membership in a folder of its own, shown 560 wide and
// refreshed once.
struct Tab {
    // The view holds a pointer to the rig's store and works in a folder under `dir`. Declared
    // last, it is destroyed first, while both still exist.
    workspacestest::FeedRig rig;
    testsupport::TempDir dir;
    std::unique_ptr<WorkspacesView> view;

    // An empty `git` or `root` leaves the choice to the view: the test with a real repository runs
    // the real git that way, while the scripted test passes both.
    explicit Tab(Sources sources, GitRunner git = {}, std::function<QString()> root = {}) {
        // The view's clock stands at 125 seconds and the rig's prompts arrive at 0, so a session's
        // age reads "2m".
        view = std::make_unique<WorkspacesView>(
            WorkspacesView::Parts{&rig.app, dir / "workspaces", std::move(sources), std::move(git),
                                  std::move(root), [] { return workspacestest::at(125); }});
        tabstest::show(view.get(), 560);
        // Showing the view starts the first refresh. Until it is done the listed workspaces are
        // not saved, and approvals or assignments for them would be refused.
        EXPECT_TRUE(testsupport::waitUntil([&] { return view->finishedRefreshes() == 1; }));
        settle();
    }
    void settle() { tabstest::settle(view.get()); }
    QWidget *widget() const { return view.get(); }
    bool shows(const QString &text) const { return showsText(view.get(), text); }
    // The click may rebuild the page, so the returned pointer is good for telling whether the
    // button was found, not for reading its new state.
    QAbstractButton *press(const QString &name) {
        QAbstractButton *found = button(view.get(), name);
        EXPECT_NE(found, nullptr) << name.toStdString() << " in\n"
                                  << texts(view.get()).join('\n').toStdString();
        // The expectation above does not end the function, so a missing button must not be
        // clicked.
        if (found)
            found->click();
        settle();
        return found;
    }
    // The action is triggered directly and the menu is not opened, which would wait for input.
    void choose(const QString &menu, const QString &item) {
        auto *pill = qobject_cast<MenuPill *>(button(view.get(), menu));
        ASSERT_NE(pill, nullptr) << menu.toStdString();
        QStringList items;
        for (QAction *action : pill->menu()->actions()) {
            items << action->text();
            if (action->text() == item) {
                // The choice may rebuild the page along with this menu, so the function returns at
                // once and does not touch the remaining actions.
                action->trigger();
                settle();
                return;
            }
        }
        // Reached when no action carries the text; the items gathered on the way show what the
        // menu offered.
        ADD_FAILURE() << item.toStdString() << " not in " << items.join(", ").toStdString();
    }
    // Presses a plan button and waits for its git run to come back.
    void run(const QString &name, const QString &key) {
        // Button names are the action and the key joined by a bar, for example
        // "merge|codex|7|ttys007".
        QAbstractButton *pressed = press(name + "|" + key);
        ASSERT_NE(pressed, nullptr);
        // An action that ends in a preview starts no git run, so this wait is then over at once.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !view->isRunning(key); }));
        settle();
    }
};

} // namespace

TEST(WorkspacesView, TheEmptyTabExplainsEverySection) {
    Tab tab(listing(QList<DurableWorkspaceRecord>{}));
    // With no sessions the header has no colon and no list of states behind the count.
    for (const char *text :
         {"No durable workspaces",
          "Sessions stay unassigned until a workspace record exists. This view does not create "
          "one.",
          "Unassigned", "No unassigned session", "0 local sessions", "No local sessions yet."})
        EXPECT_TRUE(tab.shows(text)) << text;
    tabstest::saveShot(tab.widget(), "workspaces-empty");
}

TEST(WorkspacesView, SessionsWaitUnassignedWhileNoWorkspaceIsSaved) {
    Tab tab(listing(QList<DurableWorkspaceRecord>{}));
    // One session has a folder and the other has none; both must wait as unassigned, and the
    // second says so in place of a path.
    tab.rig.prompt({"codex", 7, "ttys007"}, "s-1", "/src/api", "Fix login");
    tab.rig.prompt({"claude-code", 8, "ttys008"}, "s-2", std::nullopt, "Write docs");
    tab.settle();
    EXPECT_TRUE(tab.shows("A session stays here until a workspace exists and you assign it."));
    EXPECT_TRUE(tab.shows("No working directory"));
    EXPECT_TRUE(tab.shows("2 local sessions: 2 working"));
    // The key in this name is the stable session key, built from the agent and its session id. The
    // plan buttons use the picker key instead.
    EXPECT_EQ(button(tab.widget(), "assign|codex:s-1"), nullptr) << "no workspace to assign to";
}

TEST(WorkspacesView, DurableWorkspacesListTheirFoldersAndSessions) {
    Tab tab(listing(twoWorkspaces));
    ASSERT_EQ(tab.view->membership().approve("/src/api", "ws_alpha"),
              WorkspaceMembershipChange::saved());
    ASSERT_EQ(tab.view->membership().approve("/src/web", "ws_alpha"),
              WorkspaceMembershipChange::saved());
    // "/src/api/server" lies below the approved "/src/api", which places the session in Alpha.
    // "/src/other" shares only "/src" with the approvals, so that session stays unassigned.
    tab.rig.prompt({"codex", 7, "ttys007"}, "s-1", "/src/api/server", "Fix login");
    tab.rig.prompt({"claude-code", 8, "ttys008"}, "s-2", "/src/other", "Write docs");
    tab.settle();
    // Beta has neither folders nor sessions, so its two empty sentences appear next to Alpha's
    // filled lists.
    for (const char *text :
         {"2 workspaces", "Alpha", "/src/api", "/src/web", "Beta", "No approved repository",
          "No investigation is linked to a session in this workspace", "Fix login",
          "/src/api/server", "No associated session", "Unassigned", "Write docs", "2m"})
        EXPECT_TRUE(tab.shows(text)) << text;
    EXPECT_EQ(button(tab.widget(), "revoke|/src/api")->accessibleName(),
              "Remove approval for /src/api");
    EXPECT_EQ(button(tab.widget(), "unassign|codex:s-1"), nullptr)
        << "placed by its folder, not by hand";
    tabstest::saveShot(tab.widget(), "workspaces-durable");

    tab.press("revoke|/src/api");
    // Whole texts are compared, so the session's "/src/api/server" further down the page does not
    // count as "/src/api".
    EXPECT_FALSE(tab.shows("/src/api"));
    EXPECT_TRUE(tab.shows("Fix login")) << "the session goes back to the unassigned ones";
    // Membership by folder is worked out from the approvals and not stored, so the session can be
    // assigned as soon as the approval is gone.
    EXPECT_NE(button(tab.widget(), "assign|codex:s-1"), nullptr);
}

TEST(WorkspacesView, MenusAssignAndApproveAndRefusalsBecomeNotes) {
    Tab tab(listing(twoWorkspaces));
    WorkspaceMembershipModel &membership = tab.view->membership();
    ASSERT_EQ(membership.approve("/src/web", "ws_beta"), WorkspaceMembershipChange::saved());
    // Three kinds of folder: one below an approved folder, one that is relative, and none at all.
    tab.rig.prompt({"codex", 7, "ttys007"}, "s-1", "/src/web/app", "Fix login");
    tab.rig.prompt({"grok", 9, "ttys009"}, "s-3", "src/relative", "Tidy");
    tab.rig.prompt({"pi", 10, "ttys010"}, "s-4", std::nullopt, "Plan");
    tab.settle();
    // In Beta by its folder, and a hand assignment to Alpha wins over that.
    EXPECT_EQ(button(tab.widget(), "unassign|codex:s-1"), nullptr);
    // Goes to the model and not through a menu, since a session already placed in Beta is the case
    // of interest. The tab has to follow a change it did not start itself.
    ASSERT_EQ(membership.assign(QString("codex:s-1"), "ws_alpha"),
              WorkspaceMembershipChange::saved());
    tab.settle();
    QAbstractButton *clear = button(tab.widget(), "unassign|codex:s-1");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->accessibleName(), "Remove assignment for Fix login");
    tab.press("unassign|codex:s-1");
    EXPECT_EQ(button(tab.widget(), "unassign|codex:s-1"), nullptr) << "back in Beta by its folder";
    // The hand assignment is really gone from the record; the session is in Beta again only
    // because of its folder.
    EXPECT_TRUE(membership.record().assignments.empty());

    // A relative folder and no folder: assignable, not approvable.
    auto *assign = qobject_cast<MenuPill *>(button(tab.widget(), "assign|grok:s-3"));
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->accessibleName(), "Assign Tidy to a workspace");
    // One entry for each saved workspace, in the order of the list, so index 1 is Beta.
    ASSERT_EQ(assign->menu()->actions().size(), 2);
    EXPECT_EQ(assign->menu()->actions()[1]->text(), "Assign to Beta");
    // An approval needs an absolute path, so the button is left out where it could only be
    // refused. Assigning goes by the session's key and needs no folder.
    EXPECT_EQ(button(tab.widget(), "approve|grok:s-3"), nullptr);
    EXPECT_EQ(button(tab.widget(), "approve|pi:s-4"), nullptr);
    EXPECT_TRUE(tab.shows("src/relative"));
    EXPECT_TRUE(tab.shows("No working directory"));

    // Inside approved folders of both workspaces the session stays unassigned; approving its
    // folder, already Beta's, is refused under its row, and the next accepted change for it
    // takes the note away.
    ASSERT_EQ(membership.approve("/src", "ws_alpha"), WorkspaceMembershipChange::saved());
    // "/src/web/app" now lies in Alpha by "/src" and in Beta by "/src/web" and by its own
    // approval. The closest match does not win: any claim from two workspaces leaves the session
    // unassigned.
    ASSERT_EQ(membership.approve("/src/web/app", "ws_beta"), WorkspaceMembershipChange::saved());
    tab.settle();
    QAbstractButton *approve = button(tab.widget(), "approve|codex:s-1");
    ASSERT_NE(approve, nullptr);
    EXPECT_EQ(approve->accessibleName(), "Approve the directory of Fix login for a workspace");
    // The menu still offers Alpha although Beta holds the folder; the refusal comes from the store
    // and is shown under the session's row.
    tab.choose("approve|codex:s-1", "Approve directory for Alpha");
    EXPECT_TRUE(tab.shows("This directory is already approved for Beta."));
    tabstest::saveShot(tab.widget(), "workspaces-unassigned");
    tab.choose("assign|codex:s-1", "Assign to Beta");
    EXPECT_FALSE(tab.shows("This directory is already approved for Beta."));
    // An assignment by hand settles what the folders left open, so it can now be taken back by
    // hand.
    EXPECT_NE(button(tab.widget(), "unassign|codex:s-1"), nullptr);
}

// An accepted change whose write failed says so under its line.
TEST(WorkspacesView, AChangeThatWasNotWrittenShowsTheFileError) {
    Tab tab(listing(twoWorkspaces));
    tab.rig.prompt({"codex", 7, "ttys007"}, "s-1", "/src/api", "Fix login");
    tab.settle();
    // The view read its folder at the start. With a plain file under that name, the next save
    // cannot make the folder again.
    std::filesystem::remove_all(tab.dir / "workspaces");
    tab.dir.write("workspaces", "a file in the folder's place");
    tab.choose("assign|codex:s-1", "Assign to Beta");
    // The choice holds in memory although it did not reach the disk, so the note is a warning and
    // not a refusal.
    EXPECT_EQ(tab.view->membership().record().assignments.size(), 1u);
    const auto &note = tab.view->membershipNotes().value("codex:s-1");
    EXPECT_TRUE(note.startsWith("The workspace membership file could not be written ("))
        << note.toStdString();
    EXPECT_TRUE(tab.shows(note));
}

TEST(WorkspacesView, AFailedListingShowsUnderTheHeaderAndKeepsTheMembership) {
    testsupport::TempDir dir;
    {
        // The inner block ends the store's life before the view opens the same folder, so the view
        // can learn of Alpha only from the file.
        WorkspaceMembershipStore store(dir / "workspaces");
        store.replaceWorkspaces({{"ws_alpha", "Alpha"}});
    }
    workspacestest::FeedRig rig;
    WorkspacesView view(
        WorkspacesView::Parts{&rig.app,
                              dir / "workspaces",
                              listing(std::unexpected(QString("Could not connect to the server."))),
                              {},
                              {},
                              {}});
    // The view has been built but not shown, and it is the showing that starts a refresh.
    EXPECT_TRUE(showsText(&view, "1 workspaces")) << "read from the file before any refresh";
    tabstest::show(&view, 560);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.finishedRefreshes() == 1; }));
    EXPECT_TRUE(showsText(&view, "Could not connect to the server."));
    // A failed listing must not be treated as an empty one: an empty list would clear the
    // workspaces along with their approvals and assignments.
    EXPECT_TRUE(showsText(&view, "Alpha"));
    // Each showing refreshes again.
    view.hide();
    // The count goes from 1 to 2, so the second showing ran a refresh of its own after the failed
    // one.
    view.show();
    EXPECT_TRUE(testsupport::waitUntil([&] { return view.finishedRefreshes() == 2; }));
}

// The plan buttons in a real repository: every outcome is a note under the plan, the buttons
// wait while git runs, and no hook of the repository ever runs.
TEST(WorkspacesView, PlanButtonsRunGitAndNoteEachOutcome) {
    workspacestest::HookedRepository repo;
    Tab tab(listing(QList<DurableWorkspaceRecord>{}));
    const RegistrySessionKey key{"codex", 7, "ttys007"};
    // The session id is longer than the branch name needs: of "3f2a9c0d1e7b4a5c" only the first
    // twelve characters, "3f2a9c0d1e7b", are used. The title "Fix login" becomes "fixlogin".
    tab.rig.prompt(key, "3f2a9c0d1e7b4a5c", repo.folder.toStdString(), "Fix login");
    tab.rig.prompt({"claude-code", 8, "ttys008"}, "s-2", std::nullopt, "Write docs");
    tab.settle();
    // Plans are filed under the picker key, and the buttons, the notes and `isRunning` all use
    // this same text.
    const QString note = QString::fromStdString(key.pickerKey());
    // The list is kept in a variable because `it` points into it until the plan has been made.
    const auto session = tab.rig.app.registrySessions();
    const auto it =
        std::ranges::find_if(session, [&](const RegistrySession &s) { return s.key == key; });
    ASSERT_NE(it, session.end());
    // The plan is worked out without running git, so the branch and path can be checked before
    // anything exists.
    const WorktreeBoard::Plan plan = tab.view->planFor(*it, repo.folder);
    EXPECT_EQ(plan.branch, "tarnwick/fixlogin-codex-3f2a9c0d1e7b");
    for (const QString &text :
         {QString("2 local sessions: 2 working"), repo.folder, plan.branch, plan.worktreePath,
          QString("No working directory"), QString("No working directory yet")})
        EXPECT_TRUE(tab.shows(text)) << text.toStdString();

    // `press` is used here instead of `run`, because the test wants to look at the buttons before
    // git has finished.
    QAbstractButton *prepare = tab.press("prepare|" + note);
    ASSERT_NE(prepare, nullptr);
    // While git runs (unless it was done before the page was laid out) the buttons wait.
    if (tab.view->isRunning(note)) {
        for (const char *name : {"prepare|", "mergePreview|", "merge|", "checkpoint|", "undo|"})
            EXPECT_FALSE(button(tab.widget(), name + note)->isEnabled()) << name;
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab.view->isRunning(note); }));
    tab.settle();
    // The note names the commit the worktree started from, and that is the repository's own HEAD.
    const QString head = workspacestest::gitHere(repo.folder, {"rev-parse", "HEAD"});
    EXPECT_EQ(tab.view->prepareNotes().value(note),
              "Worktree created at " + plan.worktreePath + " from " + head + ".");
    EXPECT_TRUE(button(tab.widget(), "prepare|" + note)->isEnabled());

    // The preview starts no git run, so there is nothing to wait for before reading its note.
    tab.press("mergePreview|" + note);
    EXPECT_EQ(tab.view->mergeNotes().value(note),
              "Preview only. Nothing is merged. Branch " + plan.branch + ".");
    // The worktree has the plan's branch checked out and nothing was committed since, so git finds
    // nothing to merge and its own words become the note.
    tab.run("merge", note);
    EXPECT_EQ(tab.view->mergeNotes().value(note), "Already up to date.");

    // Nothing has been saved yet, so undo has no commit to go back to and stays a preview.
    tab.run("undo", note);
    EXPECT_EQ(tab.view->checkpointNotes().value(note), "Preview only. Nothing is restored.");
    // The checkpoint is the id of the worktree's current HEAD, still the commit it started from.
    // It is kept under the same key for the undo that follows.
    tab.run("checkpoint", note);
    EXPECT_EQ(tab.view->checkpointNotes().value(note), "Checkpoint " + head + ".");
    EXPECT_EQ(tab.view->checkpointSHAs().value(note), head);

    // Work after the checkpoint, then back to it.
    repo.dir.write("after", "x");
    // An empty commit moves HEAD without touching a file, which is all the undo needs to have
    // something to go back over.
    workspacestest::gitHere(plan.worktreePath, {"commit", "-q", "--allow-empty", "-m", "later"});
    tab.run("undo", note);
    EXPECT_EQ(tab.view->checkpointNotes().value(note), "Reset kept the checkpoint " + head + ".");
    // Asked of git itself: the note alone would not prove that HEAD moved back to the checkpoint.
    EXPECT_EQ(workspacestest::gitHere(plan.worktreePath, {"rev-parse", "HEAD"}), head);

    // A merge that makes a commit: the plan's branch into another one checked out there.
    workspacestest::gitHere(plan.worktreePath, {"commit", "-q", "--allow-empty", "-m", "work"});
    // "side" starts from the old head, so the plan's branch is one commit ahead of what is checked
    // out. Merging it then has real work to do and produces a merge commit.
    workspacestest::gitHere(plan.worktreePath, {"checkout", "-q", "-b", "side", head});
    tab.run("merge", note);
    EXPECT_TRUE(tab.view->mergeNotes().value(note).startsWith("Merge made by"))
        << tab.view->mergeNotes().value(note).toStdString();

    // A second prepare is refused by git, in git's words.
    tab.run("prepare", note);
    EXPECT_TRUE(tab.view->prepareNotes().value(note).contains("already exists"))
        << tab.view->prepareNotes().value(note).toStdString();
    EXPECT_TRUE(tab.shows(tab.view->prepareNotes().value(note)));
    // Commits made by hand ran with hooks turned off, so a mark could only come from the git runs
    // the tab started: creating the worktree, the merges, the checkpoint and the resets.
    EXPECT_FALSE(repo.hooksRan()) << testsupport::readFile(repo.marker);
    tabstest::saveShot(tab.widget(), "workspaces-plans");
}

// Merge, checkpoint and undo stay previews for a folder that is not inside the worktrees root;
// a branch with a blank is refused; git's silence gets the tab's own sentences.
TEST(WorkspacesView, ActionsOutsideTheRootStayPreviewsAndNothingRuns) {
    testsupport::TempDir root;
    workspacestest::ScriptedGit git;
    // Only `rev-parse` gets words back, with a line end that must be trimmed from the note. Other
    // commands succeed in silence, which brings out the tab's own sentences.
    git.answer = [](const workspacestest::ScriptedGit::Call &call) {
        return call.arguments.front() == "rev-parse" ? GitOutcome("abcdef0123\n") : GitOutcome("");
    };
    const QString worktrees = QString::fromStdString((root / "worktrees").string());
    // The runner refers to `git`, which is declared before the tab and so outlives it.
    Tab tab(listing(QList<DurableWorkspaceRecord>{}), git.runner(),
            [worktrees] { return worktrees; });
    const RegistrySessionKey escaped{"codex", 7, "ttys007"};
    // The blank in the agent's name passes into the branch name, and that is what gets the merge
    // refused below.
    const RegistrySessionKey spaced{"my agent", 8, "ttys008"};
    tab.rig.prompt(escaped, "s-1", "/src/api", "Fix login");
    tab.rig.prompt(spaced, "s-2", "/src/web", "Docs");
    tab.settle();
    // The first plan's folder is a link under the root that points elsewhere.
    std::filesystem::create_directories(root / "elsewhere");
    std::filesystem::create_directories(root / "worktrees");
    // The link's name must be exactly the one the plan gives its folder: the repository's folder
    // "api", then the branch with its slash turned into a dash. By its text the path is inside the
    // root; only resolving the link shows that it leads out.
    std::filesystem::create_symlink(root / "elsewhere",
                                    root / "worktrees" / "api-tarnwick-fixlogin-codex-s1");
    const QString out = QString::fromStdString(escaped.pickerKey());
    tab.run("merge", out);
    EXPECT_EQ(tab.view->mergeNotes().value(out),
              "Preview only. Nothing is merged. Branch tarnwick/fixlogin-codex-s1.");
    tab.run("checkpoint", out);
    EXPECT_EQ(tab.view->checkpointNotes().value(out), "Preview only. Nothing is saved.");
    EXPECT_TRUE(tab.view->checkpointSHAs().isEmpty());
    tab.run("undo", out);
    EXPECT_EQ(tab.view->checkpointNotes().value(out), "Preview only. Nothing is restored.");
    // None of the three actions reached git, not even to read a commit id for the checkpoint.
    EXPECT_TRUE(git.calls().empty());

    const QString in = QString::fromStdString(spaced.pickerKey());
    tab.run("merge", in);
    EXPECT_EQ(tab.view->mergeNotes().value(in), "Refused: bad branch name");
    // The branch name is checked before git is started, so the refusal leaves no call behind.
    EXPECT_TRUE(git.calls().empty());
    // Checkpoint and undo do not pass the branch name to git, so the bad name stops only the
    // merge. The plan's folder does not exist on disk, yet it counts as inside the root.
    tab.run("checkpoint", in);
    EXPECT_EQ(tab.view->checkpointNotes().value(in), "Checkpoint abcdef0123.");
    tab.run("undo", in);
    EXPECT_EQ(tab.view->checkpointNotes().value(in), "Reset kept the checkpoint abcdef0123.");
    // Undo resets to the trimmed id saved by the checkpoint. With `--keep`, git gives up rather
    // than overwrite local changes.
    EXPECT_EQ(git.calls().back().arguments, (QStringList{"reset", "--keep", "abcdef0123"}));

    // A branch that passes, with a merge that prints nothing.
    tab.rig.prompt({"pi", 9, "ttys009"}, "s-3", "/src/app", "Ship");
    tab.settle();
    // The picker key written out: agent, pid and terminal, even though this session has an id of
    // its own.
    const QString ok = "pi|9|ttys009";
    tab.run("merge", ok);
    EXPECT_EQ(tab.view->mergeNotes().value(ok), "Merge finished for tarnwick/ship-pi-s3.");
    // The call is compared whole, folder included: the merge must run in the plan's worktree and
    // not in "/src/app". `--no-edit` keeps git from opening an editor that nobody would close.
    EXPECT_EQ(git.calls().back(), (workspacestest::ScriptedGit::Call{
                                      worktrees + "/app-tarnwick-ship-pi-s3",
                                      {"merge", "--no-ff", "--no-edit", "tarnwick/ship-pi-s3"}}));
}

// Both functions are static and work from a count and a summary alone, so no view is needed. An
// empty summary drops the colon as well.
TEST(WorkspacesView, TheLocalHeaderReadsItsCounts) {
    EXPECT_EQ(WorkspacesView::localHeader(0, ""), "0 local sessions");
    EXPECT_EQ(WorkspacesView::localHeader(3, "1 working, 2 done"),
              "3 local sessions: 1 working, 2 done");
    EXPECT_EQ(WorkspacesView::localHeaderLabel(0, ""), "0 local sessions by directory");
    // The noun stays in the plural for a count of 1, and the label differs from the visible header
    // only by the words "by directory".
    EXPECT_EQ(WorkspacesView::localHeaderLabel(1, "1 waiting on you"),
              "1 local sessions by directory: 1 waiting on you");
}
