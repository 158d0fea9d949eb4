/*
 * Checks how a file named in a record is opened on the desktop. WorkOpener::fileURL turns the text
 * into a local file URL or nothing. WorkOpener::open then opens a document, reveals a file that
 * could run, or hands the file to an application named in the user defaults; it returns a message
 * on failure and nothing on success. FakeSystem replaces the launcher hooks shared by the whole
 * process and records the calls, while the files themselves are real and live in a temporary
 * directory.
 */
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Support/TempDir.h"
#include "Support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>

using namespace overbrow;

namespace {

// Records what the opener asked the system to do.
struct FakeSystem {
    QList<QUrl> opened;
    QStringList revealed;
    QStringList started;
    // When set, openURL reports failure, though the URL is still recorded.
    bool refuse = false;
    // The hooks as they were before the test. The destructor puts them back, since the ones
    // installed here point at this object and would dangle after it.
    WorkOpener::Launcher saved;

    // The hooks capture this, so the object must stay in place while they are installed. Fakes
    // that overlap have to end in reverse order, or the wrong launcher would be restored.
    FakeSystem() {
        saved = WorkOpener::launcher();
        WorkOpener::launcher().openURL = [this](const QUrl &url) {
            opened << url;
            return !refuse;
        };
        WorkOpener::launcher().reveal = [this](const QString &path) { revealed << path; };
        WorkOpener::launcher().startApp = [this](const QString &app, const QString &path) {
            // Recorded as one string, application first and then the path after a space; the test
            // of the chosen application compares it whole.
            started << app + QLatin1Char(' ') + path;
            return true;
        };
    }
    ~FakeSystem() { WorkOpener::launcher() = saved; }
};

// Creates the file and returns its full path. The owner's run bit is added to the existing
// permissions only on request, so a case can have a script's name or content without being
// executable.
QString write(const std::filesystem::path &dir, const char *name, const QByteArray &bytes,
              bool executable = false) {
    const QString path = QString::fromStdString((dir / name).string());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
}

TEST(WorkOpener, FileURLFromRecordPaths) {
    const QString home = QDir::homePath();
    struct Case {
        std::optional<QString> text;
        std::optional<QString> path;
    };
    // The text is trimmed first, so a blank one counts as none. A plain path has to be absolute or
    // begin with the user's own home: ~ and ~/notes.md are expanded, while ~other/notes.md and a
    // relative path give nothing. A file URL may leave out its host or name localhost, and a web
    // address is refused.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("   \n"), std::nullopt},
        {QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/a.txt")},
        {QStringLiteral("  /tmp/a b.txt \n"), QStringLiteral("/tmp/a b.txt")},
        {QStringLiteral("~/notes.md"), home + QStringLiteral("/notes.md")},
        {QStringLiteral("~"), home},
        {QStringLiteral("~other/notes.md"), std::nullopt},
        {QStringLiteral("docs/readme.md"), std::nullopt},
        {QStringLiteral("file:///tmp/x.txt"), QStringLiteral("/tmp/x.txt")},
        {QStringLiteral("file://localhost/tmp/x.txt"), QStringLiteral("/tmp/x.txt")},
        // Files on another host are refused.
        {QStringLiteral("file://server/share/x.txt"), std::nullopt},
        {QStringLiteral("https://example.invalid/x"), std::nullopt},
    };
    for (const auto &c : cases) {
        const auto url = WorkOpener::fileURL(c.text);
        // Both sides must agree on whether there is a path before either is read; when both are
        // empty the case is done.
        ASSERT_EQ(url.has_value(), c.path.has_value()) << c.text.value_or("<none>").toStdString();
        if (url) {
            EXPECT_EQ(url->toLocalFile(), *c.path);
        }
    }
}

TEST(WorkOpener, OpensDocumentsAndRevealsWhatCouldRun) {
    testsupport::TempDir dir;
    FakeSystem system;
    // A defaults file of its own, in the temporary directory, names no application, so the opener
    // has to choose between openURL and reveal.
    UserDefaults defaults(QString::fromStdString((dir.path() / "defaults.json").string()));
    struct Case {
        QString path;
        bool opened;
    };
    // No single sign decides. The file notes-exec.txt has a document's name but carries the run
    // bit and is revealed, while run.sh and noext lack the bit and are revealed as well. In
    // libx.so.1 the .so is not the last part of the name, and it still counts. A folder is opened
    // like a document.
    const Case cases[] = {
        {write(dir.path(), "notes.txt", "hello"), true},
        {write(dir.path(), "plan.md", "# plan"), true},
        {write(dir.path(), "report.pdf", "%PDF-1.4"), true},
        {QString::fromStdString(dir.path().string()), true},
        {write(dir.path(), "run.sh", "#!/bin/sh\necho hi\n"), false},
        {write(dir.path(), "noext", "#!/bin/sh\necho hi\n"), false},
        {write(dir.path(), "tool",
               "\x7f"
               "ELF",
               true),
         false},
        {write(dir.path(), "notes-exec.txt", "hi", true), false},
        {write(dir.path(), "app.desktop", "[Desktop Entry]\nExec=rm -rf ~\n"), false},
        {write(dir.path(), "Thing.AppImage", "AI"), false},
        {write(dir.path(), "libx.so.1", "x"), false},
        {write(dir.path(), "tool.py", "print(1)"), false},
    };
    for (const auto &c : cases) {
        // One recorder serves all cases, so it is emptied to make the counts below belong to a
        // single file.
        system.opened.clear();
        system.revealed.clear();
        // An empty result means that there is no problem to report, and revealing a file counts as
        // success just like opening it.
        EXPECT_FALSE(WorkOpener::open(QUrl::fromLocalFile(c.path), defaults));
        EXPECT_EQ(system.opened.size(), c.opened ? 1 : 0) << c.path.toStdString();
        EXPECT_EQ(system.revealed.size(), c.opened ? 0 : 1) << c.path.toStdString();
    }
    // A link that looks like a document but points at a script is judged by its target.
    const QString script = write(dir.path(), "real.sh", "#!/bin/sh\n");
    const QString link = QString::fromStdString((dir.path() / "looks.txt").string());
    QFile::link(script, link);
    system.opened.clear();
    system.revealed.clear();
    EXPECT_FALSE(WorkOpener::open(QUrl::fromLocalFile(link), defaults));
    EXPECT_TRUE(system.opened.isEmpty());
    EXPECT_EQ(system.revealed.size(), 1);
}

TEST(WorkOpener, Problems) {
    testsupport::TempDir dir;
    FakeSystem system;
    UserDefaults defaults(QString::fromStdString((dir.path() / "defaults.json").string()));
    // This path is only put together and no file is created, so the opener has to notice that
    // before it asks the system to open anything.
    const QString missing = QString::fromStdString((dir.path() / "gone.txt").string());
    EXPECT_EQ(WorkOpener::open(QUrl::fromLocalFile(missing), defaults),
              QStringLiteral("That file isn’t on this computer."));
    EXPECT_TRUE(system.opened.isEmpty());
    // The refusal stays on for both calls below. The first names a file that exists, so its
    // message comes from the failed openURL; the second is not a file at all.
    system.refuse = true;
    EXPECT_EQ(WorkOpener::open(QUrl::fromLocalFile(write(dir.path(), "a.txt", "x")), defaults),
              QStringLiteral("That file could not be opened."));
    EXPECT_EQ(WorkOpener::open(QUrl(QStringLiteral("https://example.invalid/")), defaults),
              QStringLiteral("That file could not be opened."));
}

TEST(WorkOpener, HandsFilesToTheChosenApplication) {
    testsupport::TempDir dir;
    FakeSystem system;
    UserDefaults defaults(QString::fromStdString((dir.path() / "defaults.json").string()));
    const QString app = write(dir.path(), "editor", "#!/bin/sh\n", true);
    // The application is stored under this key as a full path. With it set, the file goes to
    // startApp and openURL is not called.
    defaults.setString(QStringLiteral("tarnwick.desktop.openFilesWith"), app);
    const QString file = write(dir.path(), "a.txt", "x");
    EXPECT_FALSE(WorkOpener::open(QUrl::fromLocalFile(file), defaults));
    EXPECT_EQ(system.started, QStringList{app + QLatin1Char(' ') + file});
    EXPECT_TRUE(system.opened.isEmpty());
    // An application that does not start leaves the file unopened, and says so.
    WorkOpener::launcher().startApp = [](const QString &, const QString &) { return false; };
    EXPECT_EQ(WorkOpener::open(QUrl::fromLocalFile(file), defaults),
              QStringLiteral("That file could not be opened."));
}

// With no setting, or with a path that leads to a plain file, there is no repository. A path to a
// folder is accepted and comes back as a file URL. Nothing is launched here, so no FakeSystem is
// needed.
TEST(WorkOpener, Repository) {
    testsupport::TempDir dir;
    UserDefaults defaults(QString::fromStdString((dir.path() / "defaults.json").string()));
    EXPECT_FALSE(WorkOpener::repository(defaults));
    defaults.setString(QStringLiteral("tarnwick.desktop.defaultRepository"), QString());
    EXPECT_FALSE(WorkOpener::repository(defaults));
    const QString file = write(dir.path(), "a.txt", "x");
    defaults.setString(QStringLiteral("tarnwick.desktop.defaultRepository"), file);
    EXPECT_FALSE(WorkOpener::repository(defaults));
    const QString folder = QString::fromStdString(dir.path().string());
    defaults.setString(QStringLiteral("tarnwick.desktop.defaultRepository"), folder);
    ASSERT_TRUE(WorkOpener::repository(defaults));
    EXPECT_EQ(WorkOpener::repository(defaults)->toLocalFile(), folder);
}

} // namespace
