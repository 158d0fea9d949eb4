/*
 * Checks the preferences that act outside the work window: the appearance of the application,
 * which files may be opened and with what, and the sentence made from an update check. Most tests
 * are tables of input and expected result. The opener tests write small files into a temporary
 * folder, since the verdict depends on the name, the contents and the permissions of a real file.
 * Appearance and the opener's launcher are state of the whole process, so the tests end with the
 * system palette and the saved launcher in place.
 */
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkAppearance.h"
#include "Overbrow/Work/Glance/WorkUpdateCheck.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkOpener.h"
#include "Support/FifoFeeder.h"
#include "Support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace overbrow;
using tarnwick::JSONValue;

namespace {

// Creates the file with any missing parent folders and returns its full path, so a name such as
// "bin/editor" works in an empty folder. The owner's execute bit is added on request, because the
// editor tests tell programs from plain files by it.
QString write(const testsupport::TempDir &dir, const QString &name, const QByteArray &bytes = "x",
              bool executable = false) {
    const QString path = QString::fromStdString(dir.path().string()) + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    return path;
}

TEST(WorkAppearance, StoredChoiceAppliesToTheWholeApplication) {
    auto &defaults = UserDefaults::standard();
    // Taken before the first apply, as the palette that the system cases must bring back.
    const QPalette system = QApplication::palette();
    struct Case {
        std::optional<QString> stored;
        bool dark;
        bool isSystem;
    };
    // Worked out from the palette instead of assumed, so the table holds on a light and on a dark
    // desktop.
    const bool systemDark = WorkColor::isDark(system);
    const Case cases[] = {
        {QStringLiteral("Dark"), true, false},
        {QStringLiteral("Light"), false, false},
        {QStringLiteral("System"), systemDark, true},
        {QStringLiteral("dark"), systemDark, true}, // the stored text is compared exactly
        {std::nullopt, systemDark, true},
    };
    // The cases run in one process, so each starts from the appearance the one before it left:
    // "System" must undo "Light", for example. The last case removes the key, which leaves the
    // application on the system palette.
    for (const Case &c : cases) {
        if (c.stored)
            defaults.setString(WorkAppearance::key, *c.stored);
        else
            defaults.remove(WorkAppearance::key);
        WorkAppearance::apply(defaults);
        EXPECT_EQ(WorkColor::isDarkAppearance(), c.dark)
            << c.stored.value_or("<none>").toStdString();
        if (c.isSystem) {
            EXPECT_EQ(QApplication::palette(), system);
        }
    }
    QStringList raw;
    for (const WorkAppearance a : WorkAppearance::allCases())
        raw << a.rawValue();
    EXPECT_EQ(raw, (QStringList{"System", "Light", "Dark"}));
    EXPECT_FALSE(WorkAppearance::fromRawValue(QStringLiteral("Sepia")));
}

// The files all hold the same single byte, so the verdict can differ only by name. The ending is
// matched without regard to case, as photo.PNG shows. Office documents and unknown or missing
// endings are refused along with scripts and installers.
TEST(WorkOpener, OnlyTextImagesAndPDFsOpenByDefault) {
    testsupport::TempDir dir;
    struct Case {
        const char *name;
        bool safe;
    };
    const Case cases[] = {
        {"notes.txt", true},   {"plan.md", true},        {"photo.PNG", true},
        {"shot.jpeg", true},   {"report.pdf", true},     {"Setup.PKG", false},
        {"run.sh", false},     {"tool.py", false},       {"noextension", false},
        {"data.xyzzy", false}, {"Thing.command", false}, {"link.webloc", false},
        {"sheet.docx", false}, {"lib.jar", false},
    };
    for (const Case &c : cases) {
        const QString path = write(dir, QString::fromUtf8(c.name));
        EXPECT_EQ(WorkOpener::isSafeToOpenByDefault(QUrl::fromLocalFile(path)), c.safe) << c.name;
    }
}

// The content that tells a script by its first bytes is read only from a regular file: a
// FIFO that takes the file's place is never waited on, so its writer's script is never read.
TEST(WorkOpener, AFileSwappedForAFIFOIsJudgedWithoutWaiting) {
    testsupport::TempDir dir;
    // This name has no ending, so the file is judged by its contents; the first check below makes
    // sure that plain words count as a document before the swapping starts.
    const QString notes = write(dir, QStringLiteral("kept/notes"), "plain words\n");
    const testsupport::FifoFeeder fifo(dir / "kept/fifo", "#!/bin/sh\nrm -rf ~\n");
    const std::filesystem::path name = dir / "readme";
    EXPECT_EQ(WorkOpener::kindOf(notes), WorkOpener::Kind::document);
    int runnable = 0;
    {
        // What a call meets under this name depends on timing, so kindOf is asked 1000 times while
        // the swap is alive. One runnable answer would mean that the script offered by the FIFO
        // was read.
        const testsupport::NameSwap swap(name, fifo.path(), notes.toStdString());
        for (int i = 0; i < 1000; ++i)
            runnable += WorkOpener::kindOf(QString::fromStdString(name.string())) ==
                        WorkOpener::Kind::runnable;
    }
    EXPECT_EQ(runnable, 0);
}

TEST(WorkOpener, AStaleChosenApplicationIsIgnoredAndScriptsAreRevealed) {
    testsupport::TempDir dir;
    UserDefaults defaults(QString::fromStdString((dir.path() / "defaults.json").string()));
    // The launcher is shared by the whole process, and the functions set below hold references to
    // local lists. It must be restored before the test returns; the checks here are all EXPECT, so
    // a failing one still reaches that last line.
    const auto saved = WorkOpener::launcher();
    QStringList started, opened, revealed;
    WorkOpener::launcher().startApp = [&](const QString &app, const QString &) {
        started << app;
        return true;
    };
    WorkOpener::launcher().openURL = [&](const QUrl &url) {
        opened << url.toLocalFile();
        return true;
    };
    WorkOpener::launcher().reveal = [&](const QString &path) { revealed << path; };

    const QString app = write(dir, QStringLiteral("bin/editor"), "#!/bin/sh\n", true);
    // The stored path is checked each time it is read. The same key gives the application while
    // the file exists and nothing once the file is removed, although the setting itself is
    // unchanged.
    defaults.setString(WorkOpener::openFilesWithKey, app);
    EXPECT_EQ(WorkOpener::chosenApplication(defaults), QUrl::fromLocalFile(app));
    QFile::remove(app);
    EXPECT_FALSE(WorkOpener::chosenApplication(defaults));

    const QString script = write(dir, QStringLiteral("deploy.sh"), "#!/bin/sh\n");
    const QString sheet = write(dir, QStringLiteral("budget.ods"), "PK");
    // The key still names the removed editor here. Neither the script nor the spreadsheet is of a
    // kind that opens by default, so open returns false for both, starts nothing and shows each
    // file in its folder instead.
    EXPECT_FALSE(WorkOpener::open(QUrl::fromLocalFile(script), defaults));
    EXPECT_FALSE(WorkOpener::open(QUrl::fromLocalFile(sheet), defaults));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(revealed, (QStringList{script, sheet}));

    defaults.setString(WorkOpener::openFilesWithKey, QString());
    EXPECT_FALSE(WorkOpener::chosenApplication(defaults));
    WorkOpener::launcher() = saved;
}

// The order comes from the opener's own list of editors and not from the folders searched: folder
// a is given first, yet code from folder b stands before subl from folder a.
TEST(WorkOpener, InstalledEditorsInTheirOrder) {
    testsupport::TempDir dir;
    const QString a = QString::fromStdString((dir.path() / "a").string());
    const QString b = QString::fromStdString((dir.path() / "b").string());
    // Neither folder has been created yet, and a missing folder simply adds no editors.
    EXPECT_TRUE(WorkOpener::installedEditors({a, b}).empty());
    const QString subl = write(dir, QStringLiteral("a/subl"), "#!/bin/sh\n", true);
    const QString code = write(dir, QStringLiteral("b/code"), "#!/bin/sh\n", true);
    write(dir, QStringLiteral("a/zed"), "not runnable"); // not executable: not an editor
    const auto editors = WorkOpener::installedEditors({a, b});
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_EQ(editors[0], (WorkEditor{code, QStringLiteral("code"), QUrl::fromLocalFile(code)}));
    EXPECT_EQ(editors[1], (WorkEditor{subl, QStringLiteral("subl"), QUrl::fromLocalFile(subl)}));
}

// An update counts as available only with a Boolean true and a target. The link is kept only for
// an available update whose address begins with "https" in lower case. An installed version that
// is missing, or is a number such as 3, is worded as "this version".
TEST(WorkUpdateCheck, SummarySentenceAndReleaseNotes) {
    struct Case {
        const char *name;
        JSONValue result;
        const char *text;
        std::optional<QString> notes;
    };
    const Case cases[] = {
        {"update available",
         JSONValue::object({{"installed", "1.4.0"},
                            {"target", "1.5.0"},
                            {"updateAvailable", true},
                            {"notesUrl", "https://example.invalid/notes"}}),
         "Tarnwick 1.5.0 is available. You have 1.4.0.",
         QStringLiteral("https://example.invalid/notes")},
        {"up to date drops the link",
         JSONValue::object({{"installed", "1.4.0"},
                            {"target", "1.5.0"},
                            {"updateAvailable", false},
                            {"notesUrl", "https://example.invalid/notes"}}),
         "Tarnwick 1.4.0 is up to date.", std::nullopt},
        {"empty answer", JSONValue::object(), "Tarnwick this version is up to date.", std::nullopt},
        {"available without a target reads as up to date",
         JSONValue::object({{"installed", "1.4.0"}, {"updateAvailable", true}}),
         "Tarnwick 1.4.0 is up to date.", std::nullopt},
        {"the text true is not a Boolean",
         JSONValue::object({{"installed", "1.4.0"}, {"target", "2"}, {"updateAvailable", "true"}}),
         "Tarnwick 1.4.0 is up to date.", std::nullopt},
        {"unencrypted notes give no link",
         JSONValue::object({{"installed", 3},
                            {"target", "1.5.0"},
                            {"updateAvailable", true},
                            {"notesUrl", "http://example.invalid/notes"}}),
         "Tarnwick 1.5.0 is available. You have this version.", std::nullopt},
        {"the scheme is compared as written",
         JSONValue::object({{"installed", "1"},
                            {"target", "2"},
                            {"updateAvailable", true},
                            {"notesUrl", "HTTPS://example.invalid/notes"}}),
         "Tarnwick 2 is available. You have 1.", std::nullopt},
    };
    for (const Case &c : cases) {
        // The result is dereferenced without a check, so every row must hold a JSON object, if
        // only an empty one.
        const auto summary = WorkUpdateCheck::summary(*c.result.objectValue());
        EXPECT_EQ(summary.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(summary.notes.has_value(), c.notes.has_value()) << c.name;
        // Presence was compared just above; the addresses are compared only when both exist, so a
        // mismatch is reported without reading an empty optional.
        if (summary.notes && c.notes) {
            EXPECT_EQ(summary.notes->toString(), *c.notes) << c.name;
        }
    }
}

} // namespace
