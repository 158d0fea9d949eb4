// The membership file and its store: the session key, the checked changes, the bytes on disk,
// and what a failed read or write leaves behind.

#include "Tabs/WorkspacesTestSupport.h"

#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Tabs/Workspaces/StableSessionKey.h"
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipStore.h"

#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>

using namespace overbrow;
using workspacestest::session;
using workspacestest::SessionSpec;

namespace {

using Change = WorkspaceMembershipChange;

// Both texts are compared with the refusals in full, so a change to the store's wording has to be
// made here too.
const QString untrustworthy = QStringLiteral("This directory is not a trustworthy absolute path.");
const QString notSaved = QStringLiteral("That workspace is not in the saved list.");

// A store in a folder of its own with two saved workspaces.
struct Saved {
    // The order of these members matters: `folder` is built from `dir` and `store` from `folder`,
    // and C++ initialises members in the order they are declared. Destruction runs backwards, so
    // the store goes before its folder does.
    testsupport::TempDir dir;
    std::filesystem::path folder = dir / "app" / "workspaces";
    WorkspaceMembershipStore store{folder};
    // The first save happens here, so each test that uses this fixture starts with a real file on
    // disk as well as a record in memory.
    Saved() { store.replaceWorkspaces({{"ws_a", "Alpha"}, {"ws_b", "Beta"}}); }
    // Reads the disk and not the store's record, which lets a test tell what was written from what
    // is only remembered.
    std::string bytes() const { return testsupport::readFile(store.fileURL()); }
};

// The mask drops the file type bits, leaving a value such as 0600 to compare with. A path that
// cannot be examined gives -1, which matches no permission, so a missing file fails the
// comparison.
int mode(const std::filesystem::path &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// The two forms of the key differ in their separator: a session id gives `agent:id`, while the
// fallback gives `agent|pid|tty`. The id is trimmed first, so " s-9\n" ends up as "codex:s-9".
TEST(WorkspaceMembershipStore, StableKeysPreferTheAgentsOwnSessionId) {
    EXPECT_EQ(WorkspaceMembership::stableSessionKey(session({.sessionID = " s-9\n"})), "codex:s-9");
    // An id made of blanks counts as none. The key then comes from the pid 42 and the terminal
    // ttys001 that `SessionSpec` fills in.
    EXPECT_EQ(WorkspaceMembership::stableSessionKey(session({.sessionID = "  "})),
              "codex|42|ttys001");
    // A missing pid or terminal keeps its place as "-", so the fallback still has three parts and
    // a pid cannot be taken for a terminal.
    EXPECT_EQ(WorkspaceMembership::stableSessionKey(
                  session({.agent = "pi", .pid = std::nullopt, .tty = std::nullopt})),
              "pi|-|-");
    EXPECT_EQ(WorkspaceMembership::stableSessionKey(session({.tty = std::nullopt})), "codex|42|-");
}

TEST(WorkspaceMembershipStore, ANewStoreIsEmptyAndTheFirstChangeMakesFolderAndFile) {
    testsupport::TempDir dir;
    const auto folder = dir / "a" / "b" / "workspaces";
    WorkspaceMembershipStore store(folder);
    EXPECT_EQ(store.record(), WorkspaceMembershipRecord());
    EXPECT_EQ(store.lastError(), std::nullopt);
    // Opening a store and reading from it must leave the disk alone; both missing parents and the
    // folder itself appear with the first change below.
    EXPECT_FALSE(std::filesystem::exists(folder));
    store.replaceWorkspaces({{"ws_a", "Alpha"}});
    // Folder and file are open to their owner alone, and the modes are checked exactly, so a wider
    // or a narrower one fails.
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(store.fileURL()), 0600);
    // A save goes through this temporary name, and nothing of it may remain once the save has
    // succeeded.
    EXPECT_FALSE(std::filesystem::exists(folder / "membership.tmp"));
    // The second store has only the file to go by, so equal records show that what was written can
    // be read back whole.
    EXPECT_EQ(WorkspaceMembershipStore(folder).record(), store.record());
    EXPECT_EQ(WorkspaceMembershipStore::defaultDirectory("/home/ana"),
              std::filesystem::path("/home/ana/.local/share/TarnwickVantrel/workspaces"));
}

TEST(WorkspaceMembershipStore, ApproveAndRevokeCheckTheWorkspaceAndTheFolder) {
    Saved s;
    // The path is acceptable here, so the refusal can only come from the unknown workspace id.
    EXPECT_EQ(s.store.approve("/src/api", "ws_x"), Change::refused(notSaved));
    // Ids in a list given to `replaceWorkspaces` are trimmed, but the id passed to `approve` is
    // not: " ws_a" with its blank matches nothing.
    EXPECT_EQ(s.store.approve("/src/api", " ws_a"), Change::refused(notSaved)) << "ids are exact";
    // Each path fails in its own way: the root itself, a tilde that is not expanded, a relative
    // path, a climb through "..", and nothing but blanks.
    for (const char *path : {"/", "~/src", "src/api", "/src/../etc", "  "})
        EXPECT_EQ(s.store.approve(path, "ws_a"), Change::refused(untrustworthy)) << path;

    // The path is brought to one normal form before it is kept: the outer blanks go, the doubled
    // slash becomes one and the last slash is dropped, which leaves "/src/api".
    EXPECT_EQ(s.store.approve("  /src//api/ \n", "ws_a"), Change::saved());
    EXPECT_EQ(s.store.record().mappings, (QList<ApprovedRepositoryMapping>{{"/src/api", "ws_a"}}));
    // Approving it again for the same workspace writes nothing.
    std::filesystem::remove(s.store.fileURL());
    EXPECT_EQ(s.store.approve("/src/api", "ws_a"), Change::saved());
    // The file was removed just before the repeated approval, so any write would have brought it
    // back.
    EXPECT_FALSE(std::filesystem::exists(s.store.fileURL()));
    // A directory belongs to one workspace at a time. The trailing slash does not get around that,
    // and the refusal names the holder by its name, not by its id.
    EXPECT_EQ(s.store.approve("/src/api/", "ws_b"),
              Change::refused("This directory is already approved for Alpha."));

    // The path is judged before it is looked up, so a relative path gets the path refusal even
    // though "/src/api" is approved.
    EXPECT_EQ(s.store.revoke("src/api"), Change::refused(untrustworthy));
    EXPECT_EQ(s.store.revoke("/src/web"), Change::refused("This directory is not approved."));
    EXPECT_EQ(s.store.revoke("/src/api/"), Change::saved());
    EXPECT_TRUE(s.store.record().mappings.isEmpty());
    // Revoking twice is refused, whereas approving twice for the same workspace is accepted.
    EXPECT_EQ(s.store.revoke("/src/api"), Change::refused("This directory is not approved."));
}

TEST(WorkspaceMembershipStore, HandEditedMappingsAreMatchedByTheirNormalForm) {
    Saved s;
    // The same directory appears twice in different spellings, "/src/api/" for ws_gone and
    // "//src/api" for ws_b, beside a relative path that `approve` would have refused.
    const std::string file =
        R"({"assignments":{},"mappings":[{"repositoryPath":"/src/api/","workspaceId":"ws_gone"},)"
        R"({"repositoryPath":"relative","workspaceId":"ws_a"},)"
        R"({"repositoryPath":"//src/api","workspaceId":"ws_b"}],)"
        R"("workspaces":[{"id":"ws_a","name":"Alpha"},{"id":"ws_b","name":"Beta"}]})";
    // The file changes behind the store's back. The store answers from memory, so the edit counts
    // only after `load`.
    s.dir.write("app/workspaces/membership.json", file);
    s.store.load();
    EXPECT_EQ(s.store.approve("/src/api", "ws_a"),
              Change::refused("This directory is already approved for ws_gone."))
        << "the holder's id stands in for a name no saved workspace carries";
    // One revoke takes out both spellings, since each has the normal form "/src/api". The relative
    // entry has no such form and stays, so loading does not drop mappings it could not have
    // approved itself.
    EXPECT_EQ(s.store.revoke("/src/api"), Change::saved());
    EXPECT_EQ(s.store.record().mappings, (QList<ApprovedRepositoryMapping>{{"relative", "ws_a"}}));
}

TEST(WorkspaceMembershipStore, AssignmentsAreKeptUnderTheTrimmedKey) {
    Saved s;
    EXPECT_EQ(s.store.assign(" codex:s-1 ", "ws_x"), Change::refused(notSaved));
    // A key that is empty once trimmed is refused, otherwise unrelated sessions without an
    // identity would share one entry.
    EXPECT_EQ(s.store.assign(" \n", "ws_a"),
              Change::refused("This session has no identity to save."));
    EXPECT_EQ(s.store.assign(" codex:s-1 ", "ws_a"), Change::saved());
    // Given a session, the store works out the key itself, here "codex:s-1", the same as the
    // trimmed text above. The second assignment therefore replaces the first, and unlike an
    // approval it is not refused because another workspace holds it.
    EXPECT_EQ(s.store.assign(session({.sessionID = "s-1"}), "ws_b"), Change::saved());
    EXPECT_EQ(s.store.record().assignments, (std::map<QString, QString>{{"codex:s-1", "ws_b"}}));
    EXPECT_EQ(s.store.clearAssignment("codex:s-1\t"), Change::saved());
    // The entry went with the call before, which had a tab after its key, so this shows that
    // clearing trims too and that clearing nothing is a refusal.
    EXPECT_EQ(s.store.clearAssignment(session({.sessionID = "s-1"})),
              Change::refused("This session has no saved assignment."));
}

TEST(WorkspaceMembershipStore, ReplacingTheListTrimsDedupesAndPrunes) {
    Saved s;
    ASSERT_EQ(s.store.approve("/src/api", "ws_a"), Change::saved());
    ASSERT_EQ(s.store.approve("/src/web", "ws_b"), Change::saved());
    ASSERT_EQ(s.store.assign("k1", "ws_a"), Change::saved());
    ASSERT_EQ(s.store.assign("k2", "ws_b"), Change::saved());
    // Traced entry by entry: " ws_b \n" is trimmed to "ws_b" and its blank name falls back to the
    // id; the second "ws_b" is a duplicate and is dropped, name and all; the blank id is dropped.
    // That leaves ws_b alone, so the approval of /src/api and the assignment k1, both of ws_a, are
    // pruned.
    s.store.replaceWorkspaces({{" ws_b \n", "  "}, {"ws_b", "Second"}, {"  ", "Blank"}});
    EXPECT_EQ(s.store.record().workspaces, (QList<DurableWorkspaceRecord>{{"ws_b", "ws_b"}}));
    EXPECT_EQ(s.store.record().mappings, (QList<ApprovedRepositoryMapping>{{"/src/web", "ws_b"}}));
    EXPECT_EQ(s.store.record().assignments, (std::map<QString, QString>{{"k2", "ws_b"}}));
    // The whole text is compared, so the order of the keys, the lack of blanks between them and
    // the slashes written as `\/` are all fixed by this line.
    EXPECT_EQ(s.bytes(),
              R"({"assignments":{"k2":"ws_b"},"mappings":[{"repositoryPath":"\/src\/web",)"
              R"("workspaceId":"ws_b"}],"workspaces":[{"id":"ws_b","name":"ws_b"}]})");
}

// An empty list still empties the membership, but what it held is moved aside first.
TEST(WorkspaceMembershipStore, AnEmptyListKeepsThePreviousMembershipAside) {
    Saved s;
    ASSERT_EQ(s.store.assign("k1", "ws_a"), Change::saved());
    // Taken before the list is emptied, as the kept copy has to match these bytes exactly and not
    // merely hold an equal record.
    const std::string before = s.bytes();
    s.store.replaceWorkspaces({});
    EXPECT_EQ(s.store.record(), WorkspaceMembershipRecord());
    // All three keys are written even when they hold nothing; a file without "assignments" would
    // count as unreadable at the next start.
    EXPECT_EQ(s.bytes(), R"({"assignments":{},"mappings":[],"workspaces":[]})");
    EXPECT_EQ(testsupport::readFile(s.store.previousFileURL()), before);
    // A second empty list finds nothing to keep and leaves the kept one alone.
    s.store.replaceWorkspaces({});
    EXPECT_EQ(testsupport::readFile(s.store.previousFileURL()), before);
    // Nor does a service that comes back and then answers with nothing again: the file then
    // holds only the listed workspaces, none of the user's approvals or assignments.
    s.store.replaceWorkspaces({{"ws_a", "Alpha"}});
    s.store.replaceWorkspaces({});
    EXPECT_EQ(testsupport::readFile(s.store.previousFileURL()), before);
    // An unreadable file is kept aside as it stands.
    s.dir.write("app/workspaces/membership.json", "{hand edited");
    // The store has not loaded the edited file and its own record is empty, so what is worth
    // keeping has to be decided from the file on disk. This time the earlier kept copy is
    // replaced.
    s.store.replaceWorkspaces({});
    EXPECT_EQ(testsupport::readFile(s.store.previousFileURL()), "{hand edited");
}

TEST(WorkspaceMembershipStore, AnUnreadableFileStartsEmptyAndIsKeptAsideUntilTheUserActs) {
    struct Case {
        const char *name;
        // The damage is done to the disk only. The fixture's own store has already read the good
        // file, so the test opens a second store afterwards to meet the damage.
        std::function<void(const Saved &)> damage;
        QString why;
    };
    const Case cases[] = {
        {"a typo",
         [](const Saved &s) {
             // This is well-formed JSON, but one absent key is enough to make the whole file
             // unreadable; the parts that are there are not used.
             s.dir.write("app/workspaces/membership.json", R"({"mappings":[],"workspaces":[]})");
         },
         "\"assignments\" is missing"},
        {"a folder",
         [](const Saved &s) {
             // A folder under the file's name cannot be read as a file, and with something inside
             // it is not empty. It must still be possible to move it aside.
             std::filesystem::remove(s.store.fileURL());
             std::filesystem::create_directories(s.store.fileURL() / "inside");
         },
         "cannot read "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Saved s;
        c.damage(s);
        WorkspaceMembershipStore store(s.folder);
        EXPECT_EQ(store.record(), WorkspaceMembershipRecord());
        ASSERT_TRUE(store.lastError());
        // The wording follows the state: "is unreadable" while the file still lies in its place,
        // "was unreadable" once the next save has moved it aside.
        EXPECT_TRUE(
            store.lastError()->startsWith("The workspace membership file is unreadable (" + c.why))
            << store.lastError()->toStdString();

        // The refresh writes the service's list, and the unreadable file is kept as it was.
        store.replaceWorkspaces({{"ws_a", "Alpha"}});
        // The end of the kept name is not fixed, so the folder is searched for its beginning.
        std::vector<std::filesystem::path> aside;
        for (const auto &item : std::filesystem::directory_iterator(s.folder))
            if (item.path().filename().string().starts_with("membership.json.corrupt-"))
                aside.push_back(item.path());
        // Exactly one copy is expected, and the check has to stop the test on failure because
        // `aside[0]` is read below.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(WorkspaceMembershipStore(s.folder).record().workspaces.size(), 1);
        ASSERT_TRUE(store.lastError());
        EXPECT_TRUE(store.lastError()->startsWith("The workspace membership file was unreadable (" +
                                                  c.why));
        EXPECT_TRUE(store.lastError()->endsWith(" It was kept as " +
                                                QString::fromStdString(aside[0].string()) +
                                                " and the membership started empty."));
        // It stays through the next refresh, and goes with the user's own change.
        store.replaceWorkspaces({{"ws_a", "Alpha"}});
        // A refresh runs without the user, so it must not wipe a message the user may not have
        // seen yet.
        EXPECT_TRUE(store.lastError().has_value());
        EXPECT_EQ(store.assign("k1", "ws_a"), Change::saved());
        EXPECT_EQ(store.lastError(), std::nullopt);
    }
}

// Dotfile managers make the membership a link: it is neither followed nor replaced.
TEST(WorkspaceMembershipStore, ALinkIsRefusedAndNothingIsWrittenThroughOrOverIt) {
    Saved s;
    ASSERT_EQ(s.store.assign("k1", "ws_a"), Change::saved());
    // The target holds a valid membership with an assignment. Had the link been followed, the
    // record would not be empty, so the emptiness below really tests the refusal.
    const auto kept = s.dir.write("dotfiles/membership.json", s.bytes());
    std::filesystem::remove(s.store.fileURL());
    std::filesystem::create_symlink(kept, s.store.fileURL());

    WorkspaceMembershipStore store(s.folder);
    EXPECT_EQ(store.record(), WorkspaceMembershipRecord());
    EXPECT_EQ(store.lastError(), "The workspace membership file is unreadable (cannot read " +
                                     QString::fromStdString(store.fileURL().string()) +
                                     ": it is a link, which is not followed). Starting empty.");
    const std::string before = testsupport::readFile(kept);
    store.replaceWorkspaces({{"ws_b", "Beta"}});
    // `saved` means that the change was accepted into the record; whether it reached the disk has
    // to be read from `lastError`.
    EXPECT_EQ(store.approve("/src/api", "ws_b"), Change::saved());
    EXPECT_EQ(store.record().mappings.size(), 1); // in memory only
    EXPECT_EQ(store.lastError(), "The workspace membership file could not be written (" +
                                     QString::fromStdString(store.fileURL().string()) +
                                     " is a link, which is not followed; it was left alone).");
    // Two things could go wrong here, the link being replaced by a plain file or its target being
    // overwritten, and each has its own check.
    EXPECT_TRUE(std::filesystem::is_symlink(store.fileURL()));
    EXPECT_EQ(testsupport::readFile(kept), before);
}

TEST(WorkspaceMembershipStore, ALeftoverTemporaryFileIsReplaced) {
    Saved s;
    // Stands for a save that was cut off halfway; it must neither block the next save nor end up
    // in the file.
    s.dir.write("app/workspaces/membership.tmp", "half a save");
    EXPECT_EQ(s.store.assign("k1", "ws_a"), Change::saved());
    EXPECT_EQ(s.store.lastError(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(s.folder / "membership.tmp"));
    EXPECT_EQ(WorkspaceMembershipStore(s.folder).record().assignments.size(), 1u);
}

TEST(WorkspaceMembershipStore, AFailedWriteKeepsTheChangeInMemory) {
    // The folder cannot be made: a file stands in its way.
    testsupport::TempDir dir;
    dir.write("app", "not a folder");
    WorkspaceMembershipStore blocked(dir / "app" / "workspaces");
    // The list is accepted although no folder can be made for it, which is why the approval below
    // finds ws_a.
    blocked.replaceWorkspaces({{"ws_a", "Alpha"}});
    ASSERT_TRUE(blocked.lastError());
    EXPECT_TRUE(blocked.lastError()->startsWith(
        "The workspace membership file could not be written (cannot create folder "));
    EXPECT_EQ(blocked.approve("/src/api", "ws_a"), Change::saved());
    EXPECT_EQ(blocked.record().mappings.size(), 1);

    // The temporary file cannot be made: a folder holds its name.
    Saved s;
    // The folder is not empty, so it cannot simply be removed to free the name. The message for
    // this failure carries no reason in brackets, unlike the other two.
    std::filesystem::create_directories(s.folder / "membership.tmp" / "inside");
    EXPECT_EQ(s.store.assign("k1", "ws_a"), Change::saved());
    EXPECT_EQ(s.store.lastError(), "The workspace membership file could not be written.");
    EXPECT_EQ(s.store.record().assignments.size(), 1u);

    // The replace fails: a folder holds the file's name.
    Saved r;
    // The store read its file before the folder took its place, so the save gets as far as the
    // final replace. A store opened afterwards would find the folder unreadable and move it aside
    // instead.
    std::filesystem::remove(r.store.fileURL());
    std::filesystem::create_directories(r.store.fileURL() / "inside");
    r.store.replaceWorkspaces({{"ws_a", "Alpha"}});
    ASSERT_TRUE(r.store.lastError());
    EXPECT_TRUE(r.store.lastError()->startsWith(
        "The workspace membership file could not be written (cannot replace "));
}
