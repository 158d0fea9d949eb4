/*
 * Checks a settings store that keeps typed values in one JSON file and rewrites that file when a
 * value changes. Reads are strict about type, and a mismatch looks like a missing key. A file that
 * can't be parsed is moved aside before a new one is written; if the move fails, the store works
 * from memory and leaves the file untouched. Further tests cover links, FIFOs, change signals and
 * the shared store, which depends on the current home.
 */
#include "Overbrow/Foundation/UserDefaults.h"

#include "Support/LackingRename.h"
#include "Support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <sys/stat.h>

using namespace overbrow;
using testsupport::TempDir;

namespace {

QString pathIn(const TempDir &dir, const char *name = "defaults.json") {
    return QString::fromStdString((dir / name).string());
}

} // namespace

TEST(UserDefaults, StoresEachTypeAndReadsItBackFromTheFile) {
    TempDir dir;
    const QString path = pathIn(dir, "nested/TarnwickVantrel/defaults.json");
    {
        // This store is gone before the file is examined, so the values checked further down come
        // from a second store that had to read them from disk.
        UserDefaults defaults(path);
        defaults.setBool(QStringLiteral("tarnwick.desktop.listSessions"), true);
        defaults.setInteger(QStringLiteral("tarnwick.desktop.consentVersion"), 2);
        defaults.setDouble(QStringLiteral("ratio"), 0.25);
        defaults.setDouble(QStringLiteral("whole"), 3.0);
        defaults.setString(QStringLiteral("tarnwick.desktop.selectedWorkspace"),
                           QStringLiteral("ws_ü"));
        defaults.setStringArray(QStringLiteral("tarnwick.desktop.allowedAgents"),
                                {QStringLiteral("claude"), QStringLiteral("codex")});
        // The length is given because the first byte is zero and would otherwise end the string at
        // once. The four bytes 00 FF 68 69 become "AP9oaQ==" in the file.
        defaults.setData(QStringLiteral("blob"), QByteArray("\x00\xFFhi", 4));
        EXPECT_TRUE(defaults.lastWriteSucceeded());
    }
    // Keys are written in sorted order, not in the order they were set, and the double 3.0 appears
    // as plain 3, which still reads back as a double.
    EXPECT_EQ(
        testsupport::readFile((dir / "nested/TarnwickVantrel/defaults.json")),
        R"({"blob":"AP9oaQ==","ratio":0.25,"tarnwick.desktop.allowedAgents":["claude","codex"],)"
        R"("tarnwick.desktop.consentVersion":2,"tarnwick.desktop.listSessions":true,)"
        R"("tarnwick.desktop.selectedWorkspace":"ws_ü","whole":3})");
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    // The mask drops the file type bits. Settings are readable and writable by their owner alone,
    // and the folder the store had to create is likewise closed to others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((dir / "nested/TarnwickVantrel").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    UserDefaults reread(path);
    EXPECT_EQ(reread.boolValue(QStringLiteral("tarnwick.desktop.listSessions")), true);
    EXPECT_EQ(reread.integerValue(QStringLiteral("tarnwick.desktop.consentVersion")), 2);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(reread.doubleValue(QStringLiteral("whole")), 3.0);
    // A whole number can be read as a double, but 1.5 can't be read as an integer, as the next
    // test shows.
    EXPECT_EQ(reread.doubleValue(QStringLiteral("tarnwick.desktop.consentVersion")), 2.0);
    EXPECT_EQ(reread.stringValue(QStringLiteral("tarnwick.desktop.selectedWorkspace")),
              QStringLiteral("ws_ü"));
    EXPECT_EQ(reread.stringArrayValue(QStringLiteral("tarnwick.desktop.allowedAgents")),
              (QStringList{QStringLiteral("claude"), QStringLiteral("codex")}));
    EXPECT_EQ(reread.dataValue(QStringLiteral("blob")), QByteArray("\x00\xFFhi", 4));
}

TEST(UserDefaults, AValueOfAnotherTypeReadsAsAbsent) {
    TempDir dir;
    dir.write(
        "defaults.json",
        R"({"flag":"true","count":1.5,"name":7,"list":["a",1],"data":"not base64!","n":null})");
    UserDefaults defaults(pathIn(dir));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("flag")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("flag")), QStringLiteral("true"));
    EXPECT_FALSE(defaults.integerValue(QStringLiteral("count")));
    EXPECT_EQ(defaults.doubleValue(QStringLiteral("count")), 1.5);
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("name")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("name")));
    // One element that isn't a string makes the whole list absent; the sound "a" isn't returned
    // alone.
    EXPECT_FALSE(defaults.stringArrayValue(QStringLiteral("list")));
    EXPECT_FALSE(defaults.dataValue(QStringLiteral("data")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("n")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("missing")));
    // Keys are taken exactly as given.
    EXPECT_FALSE(defaults.stringValue(QStringLiteral("Flag")));
    EXPECT_FALSE(defaults.stringValue(QStringLiteral(" flag")));
}

// The files kept aside in the folder, by name.
static std::vector<std::string> keptAside(const TempDir &dir) {
    std::vector<std::string> names;
    for (const auto &item : std::filesystem::directory_iterator(dir.path()))
        if (item.path().filename().string().starts_with("defaults.json.corrupt-"))
            names.push_back(item.path().filename().string());
    return names;
}

TEST(UserDefaults, ADamagedFileIsKeptAsideBeforeAnythingIsWritten) {
    // In turn: a trailing comma, valid JSON that isn't an object, an empty file, and a complete
    // object followed by more text.
    const char *cases[] = {R"({"app.vantrel.notch.presentation":"notch",})", "[1,2]", "",
                           "{\"a\":1} trailing"};
    for (const char *contents : cases) {
        SCOPED_TRACE(contents);
        TempDir dir;
        dir.write("defaults.json", contents);
        UserDefaults defaults(pathIn(dir));
        // The last case does begin with a readable "a", so this also shows that nothing is taken
        // over from a damaged file.
        EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
        // No setter has run yet: the damaged file is moved when the store reads it, not at the
        // first write.
        const auto aside = keptAside(dir);
        // The checks below index aside[0], so a wrong count must end the test here.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(testsupport::readFile(dir / aside[0]), contents);
        ASSERT_TRUE(defaults.fileProblem());
        EXPECT_TRUE(defaults.fileProblem()->startsWith(
            QStringLiteral("The settings file could not be read (")));
        EXPECT_TRUE(defaults.fileProblem()->endsWith(
            QStringLiteral("It was kept as ") + pathIn(dir, aside[0].c_str()) + QLatin1Char('.')));

        // The new file holds b alone, and the second comparison of the kept copy shows that this
        // write didn't touch it.
        defaults.setInteger(QStringLiteral("b"), 1);
        EXPECT_TRUE(defaults.lastWriteSucceeded());
        EXPECT_EQ(testsupport::readFile(dir / "defaults.json"), R"({"b":1})");
        EXPECT_EQ(testsupport::readFile(dir / aside[0]), contents);
        // A store over the sound file finds nothing wrong.
        EXPECT_EQ(UserDefaults(pathIn(dir)).fileProblem(), std::nullopt);
    }
}

TEST(UserDefaults, AFileThatCannotBeSetAsideIsNeverWrittenOver) {
    TempDir dir;
    dir.write("defaults.json", "{\"kept\":true,}");
    // This has to be in place before the store is opened, because the move is attempted then.
    // EACCES makes the move fail outright, unlike EINVAL or ENOSYS, for which a hard link takes
    // over.
    testsupport::LackingRename noRename(EACCES);
    UserDefaults defaults(pathIn(dir));
    ASSERT_TRUE(defaults.fileProblem());
    EXPECT_TRUE(defaults.fileProblem()->contains(QStringLiteral("could not be set aside")));
    defaults.setBool(QStringLiteral("b"), true);
    // The setter changes the value in memory even though the write is refused, so callers learn of
    // the failure only by asking here.
    EXPECT_FALSE(defaults.lastWriteSucceeded());
    EXPECT_EQ(defaults.boolValue(QStringLiteral("b")), true); // kept in memory
    EXPECT_EQ(testsupport::readFile(dir / "defaults.json"), "{\"kept\":true,}");
    EXPECT_TRUE(keptAside(dir).empty());
}

// Dotfile managers keep the file elsewhere and link it here: the damaged file is kept beside
// itself and the link keeps leading to the new one.
TEST(UserDefaults, ADamagedFileBehindALinkIsKeptWhereItIs) {
    TempDir dir;
    const auto target = dir.write("dotfiles/defaults.json", "{,}");
    std::filesystem::create_symlink(target, dir / "defaults.json");
    UserDefaults defaults(pathIn(dir));
    ASSERT_TRUE(defaults.fileProblem());
    defaults.setInteger(QStringLiteral("b"), 2);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "defaults.json"));
    // The write went through the link into its target; replacing the link by a plain file would
    // have left "{,}" here or nothing at all.
    EXPECT_EQ(testsupport::readFile(target), R"({"b":2})");
    std::vector<std::string> aside;
    for (const auto &item : std::filesystem::directory_iterator(dir / "dotfiles"))
        if (item.path().filename() != "defaults.json")
            aside.push_back(testsupport::readFile(item.path()));
    // Comparing the whole list proves that exactly one other file lies beside the target and that
    // it holds the damaged text. Its name isn't checked.
    EXPECT_EQ(aside, std::vector<std::string>{"{,}"});
}

// A FIFO at the name would hold the GUI thread for as long as nothing writes to it.
TEST(UserDefaults, AFifoAtTheNameIsUnreadableAtOnce) {
    TempDir dir;
    std::optional<QString> problem;
    // The store lives only inside the callback, so the problem text is copied out for the checks
    // that follow.
    EXPECT_TRUE(testsupport::returnsBesideAFifo(
        dir / "defaults.json", [&] { problem = UserDefaults(pathIn(dir)).fileProblem(); }));
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains(QStringLiteral("it is not a regular file")))
        << problem->toStdString();
}

TEST(UserDefaults, SignalsChangesAndRemovals) {
    TempDir dir;
    UserDefaults defaults(pathIn(dir));
    QStringList spy;
    // The lambda runs directly inside the setter that emits the signal, so no event loop has to
    // turn before the list is counted.
    QObject::connect(&defaults, &UserDefaults::changed, [&](const QString &key) { spy << key; });
    defaults.setString(QStringLiteral("k"), QStringLiteral("v"));
    defaults.setString(QStringLiteral("k"), QStringLiteral("v")); // unchanged: no signal
    defaults.setBool(QStringLiteral("k"), false);
    defaults.remove(QStringLiteral("k"));
    defaults.remove(QStringLiteral("k")); // nothing to remove
    // The three signals come from the first string, the change from string to bool under the same
    // key, and the first removal.
    ASSERT_EQ(spy.count(), 3);
    for (const auto &key : spy)
        EXPECT_EQ(key, QStringLiteral("k"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("k")));
    // Removing the last key leaves an empty object, not a missing file.
    EXPECT_EQ(testsupport::readFile(dir / "defaults.json"), "{}");
}

TEST(UserDefaults, TheSharedStoreLivesInTheConfigurationFolder) {
    const QString expected = testsupport::currentHome().qpath() +
                             QStringLiteral("/.config/TarnwickVantrel/defaults.json");
    EXPECT_EQ(UserDefaults::standardFilePath(), expected);
    auto &shared = UserDefaults::standard();
    EXPECT_EQ(&shared, &UserDefaults::standard());
    EXPECT_EQ(shared.filePath(), expected);
    // The exact comparison below holds only if no earlier code has stored another key in this
    // home.
    shared.setString(QStringLiteral("tarnwick.desktop.thisMacWorkspaceId"), QStringLiteral("ws_1"));
    EXPECT_EQ(testsupport::readFile(expected.toStdString()),
              R"({"tarnwick.desktop.thisMacWorkspaceId":"ws_1"})");

    // Another home gives a store of its own; the earlier one stays usable.
    testsupport::TempHome other;
    // While the second home is current, standard() returns a different object. The reference taken
    // before must stay valid, so the earlier store can't be destroyed or pointed at the new file.
    EXPECT_NE(&UserDefaults::standard(), &shared);
    EXPECT_FALSE(
        UserDefaults::standard().contains(QStringLiteral("tarnwick.desktop.thisMacWorkspaceId")));
    EXPECT_EQ(shared.stringValue(QStringLiteral("tarnwick.desktop.thisMacWorkspaceId")),
              QStringLiteral("ws_1"));
}
