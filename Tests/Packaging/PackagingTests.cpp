// The install rules and the Debian package, from this build folder: what an install into a
// temporary prefix holds and how the installed program knows itself, and the package as
// apt would install it, unpacked into a temporary root and started there.

#include "Overbrow/Design/ApplicationIcon.h"
#include "Overbrow/Platform/ApplicationPackage.h"
#include "Overbrow/Platform/LoginItem.h"
#include "Overbrow/Shell/ApplicationNames.h"
#include "Support/TempDir.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>

using namespace overbrow;
namespace fs = std::filesystem;

namespace {

// An exitCode of -1 stands for a program that never started or that crashed. In the first case err
// holds QProcess's own message instead of the program's output.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the program ends, with no time limit. Output is read only afterwards, which works
// because QProcess keeps draining both pipes while it waits, so a program that prints a lot does
// not stall.
Outcome run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // An empty program name, which tool() returns for something not found, also ends here and
    // gives -1.
    if (!process.waitForStarted(-1))
        return {-1, {}, process.errorString()};
    // A program that reads standard input now meets end-of-file. Without this it could wait for
    // input, and the unlimited wait below would never return.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    // After a crash exitCode() has no valid meaning, so it is replaced by -1 and cannot pass for a
    // 0.
    const bool normal = process.exitStatus() == QProcess::NormalExit;
    return {normal ? process.exitCode() : -1, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString q(const fs::path &path) {
    return QString::fromStdString(path.string());
}

// Empty when the variable is unset, so the paths built on it would then start at the file system's
// root.
QString buildFolder() {
    return qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR");
}

QString buildProgram() {
    return buildFolder() + QStringLiteral("/Sources/Overbrow/overbrow");
}

// Empty when the program is not on the PATH. The callers differ in what they make of that: lintian
// is skipped, while a missing desktop-file-validate fails the test.
QString tool(const char *name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The [Desktop Entry] group's keys.
std::map<QString, QString> desktopEntry(const fs::path &path) {
    // A key that occurs twice keeps its last value. Callers look keys up with [], which yields an
    // empty string for an absent key, so a missing key shows up as a failed comparison.
    std::map<QString, QString> keys;
    bool inGroup = false;
    for (const QString &line : QString::fromStdString(testsupport::readFile(path)).split('\n')) {
        // Each header switches the group on or off, so an Exec in a later action group cannot
        // overwrite the main one. In "Exec=/usr/bin/overbrow" the sign is at 4: the key is the
        // first four characters and the value starts at 5. Lines with no sign, or with nothing
        // before it, are dropped.
        if (line.startsWith('['))
            inGroup = line == QStringLiteral("[Desktop Entry]");
        else if (const qsizetype equals = line.indexOf('='); inGroup && equals > 0)
            keys[line.left(equals)] = line.mid(equals + 1);
    }
    return keys;
}

// The installed entry, icons and documents under a data folder (PREFIX/share).
void expectInstalledData(const fs::path &share) {
    const QString id = QLatin1String(ApplicationPackage::desktopId);
    // The first arg() fills both %1 places, so a side of 48 leads to icons/hicolor/48x48/apps/.
    for (const int side : ApplicationIcon::themeSides) {
        const fs::path png =
            share /
            QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(side).arg(id).toStdString();
        // An image that is missing or cannot be decoded loads as a null QImage of size 0x0, so
        // this one comparison covers presence, format and dimensions.
        EXPECT_EQ(QImage(q(png)).size(), QSize(side, side)) << png;
    }
    EXPECT_TRUE(
        fs::is_regular_file(share / ("icons/hicolor/scalable/apps/" + id.toStdString() + ".svg")));
    EXPECT_TRUE(fs::is_regular_file(share / "doc/overbrow/copyright"));
    EXPECT_TRUE(fs::is_regular_file(share / "doc/overbrow/changelog.gz"));
    // The manual page is the program's own usage.
    const Outcome manual =
        run(QStringLiteral("gzip"), {QStringLiteral("-dc"), q(share / "man/man1/overbrow.1.gz")});
    EXPECT_EQ(manual.exitCode, 0) << manual.err.toStdString();
    // The literal reads \-\-sample once C++ has taken its escapes: manual page source writes an
    // option's hyphens with backslashes, and a search for plain --sample would miss it.
    EXPECT_TRUE(manual.out.contains(QStringLiteral("\\-\\-sample")));
    EXPECT_TRUE(manual.out.contains(QStringLiteral("\\-\\-version")));

    const fs::path entry = share / ("applications/" + id.toStdString() + ".desktop");
    const Outcome validate = run(tool("desktop-file-validate"), {q(entry)});
    EXPECT_EQ(validate.exitCode, 0)
        << "desktop-file-validate (desktop-file-utils): " << validate.out.toStdString()
        << validate.err.toStdString();
    // The exit code alone would let remarks printed beside a successful result through, so the
    // output has to be empty as well.
    EXPECT_EQ(validate.out, QString());
    auto keys = desktopEntry(entry);
    EXPECT_EQ(keys[QStringLiteral("Icon")], id);
    EXPECT_EQ(keys[QStringLiteral("Categories")], QStringLiteral("Development;"));
    // The window manager ties the windows to the entry by the class of their WM_CLASS, which
    // the application's name gives.
    ApplicationNames::apply();
    EXPECT_EQ(keys[QStringLiteral("StartupWMClass")], QGuiApplication::applicationName());
}

// The folder above bin counts as the prefix. For opt/tool/bin/overbrow that is opt/tool, which
// holds the entry; for opt/tool/share/bin/overbrow it is opt/tool/share, where the entry would
// have to sit under a second share folder, so the answer is no.
TEST(InstalledLocation, AProgramIsInstalledWhereItsPrefixHoldsTheDesktopEntry) {
    testsupport::TempDir dir;
    const std::string entry = "share/applications/app.vantrel.notch.desktop";
    dir.write("opt/tool/" + entry, "[Desktop Entry]\n");
    dir.write("build/" + entry + ".in", "");
    fs::create_directories(dir / "other/share/applications/app.vantrel.notch.desktop");
    for (const char *program :
         {"opt/tool/bin/overbrow", "opt/tool/share/bin/overbrow", "build/Sources/Overbrow/overbrow",
          "build/bin/overbrow", "other/bin/overbrow"})
        dir.write(program, "");
    // Each row holds the program's path, whether it runs from an AppImage, and the expected
    // answer. The first and last build/Sources rows share a path, so only the AppImage flag can
    // turn the answer to true.
    const std::tuple<std::string, bool, bool> cases[] = {
        {"opt/tool/bin/overbrow", false, true},
        {"opt/tool/share/bin/overbrow", false, false},
        {"build/Sources/Overbrow/overbrow", false, false},
        {"build/bin/overbrow", false, false},            // the entry's template is no entry
        {"other/bin/overbrow", false, false},            // nor is a folder of that name
        {"build/Sources/Overbrow/overbrow", true, true}, // an AppImage's mount
    };
    for (const auto &[path, appImage, installed] : cases)
        EXPECT_EQ(ApplicationPackage::isInstalledLocation(q(dir / path), appImage), installed)
            << path;
}

// An install into a prefix with characters the desktop entry format reserves: the menu entry
// and the login item both start the installed program by its path; the build folder's copy
// stays unable to register.
TEST(Install, APrefixGetsTheProgramItsEntryAndItsIcon) {
    testsupport::TempDir dir;
    // In an Exec line a space separates arguments and a percent sign starts a field code, so this
    // name fails if either is written unescaped.
    const fs::path prefix = dir / "my apps 100%";
    const Outcome install =
        run(QStringLiteral(OVERBROW_CMAKE),
            {QStringLiteral("--install"), buildFolder(), QStringLiteral("--prefix"), q(prefix)});
    ASSERT_EQ(install.exitCode, 0) << install.out.toStdString() << install.err.toStdString();

    const QString program = q(prefix / "bin/overbrow");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    // The hook is expected in the prefix only if this build folder has one.
    if (QFileInfo::exists(buildFolder() + QStringLiteral("/Sources/Overbrow/overbrow-hook"))) {
        EXPECT_TRUE(QFileInfo(q(prefix / "bin/overbrow-hook")).isExecutable());
    }
    expectInstalledData(prefix / "share");
    auto keys = desktopEntry(prefix / "share/applications/app.vantrel.notch.desktop");
    // The same function gives the expected value here and for the login item below, so the two
    // entries must agree on quoting. TryExec is a plain path and is compared unquoted.
    EXPECT_EQ(keys[QStringLiteral("Exec")], AutostartLoginItem::execValue(program));
    EXPECT_EQ(keys[QStringLiteral("TryExec")], program);

    // A folder inside the temporary one keeps the registration away from the user's real autostart
    // entries.
    const QString autostart = q(dir / "autostart");
    AutostartLoginItem installed(autostart, program,
                                 ApplicationPackage::isInstalledLocation(program, false));
    EXPECT_EQ(installed.status(), LoginItemService::Status::notRegistered);
    // Registration has to succeed before the entry is read back, hence the assertion that stops
    // the test.
    ASSERT_TRUE(installed.registerApplication());
    EXPECT_EQ(installed.status(), LoginItemService::Status::enabled);
    EXPECT_EQ(desktopEntry(installed.entryPath().toStdString())[QStringLiteral("Exec")],
              AutostartLoginItem::execValue(program));

    // This item shares the autostart folder that already holds the entry registered above. Its
    // notFound status therefore comes from the program's location, not from an empty folder.
    AutostartLoginItem bare(autostart, buildProgram(),
                            ApplicationPackage::isInstalledLocation(buildProgram(), false));
    EXPECT_EQ(bare.status(), LoginItemService::Status::notFound);
    EXPECT_FALSE(bare.registerApplication());
    // And so does this test program, which runs from the build folder too.
    EXPECT_EQ(LoginItemService::mainApplication().status(), LoginItemService::Status::notFound);
}

// The package as `scripts/package` makes it, from this build's programs: its files, its
// fields, lintian's verdict, and the program started out of the unpacked package.
TEST(DebianPackage, HoldsTheInstallUnderUsrAndStartsFromAnUnpackedRoot) {
    testsupport::TempDir dir;
    // The -B option sends the package into the temporary folder, so the build folder does not
    // collect it.
    const Outcome pack = run(QStringLiteral(OVERBROW_CPACK),
                             {QStringLiteral("--config"), buildFolder() + "/CPackConfig.cmake",
                              QStringLiteral("-B"), q(dir.path())});
    ASSERT_EQ(pack.exitCode, 0) << pack.out.toStdString() << pack.err.toStdString();
    const QString deb = q(dir / ("overbrow_" OVERBROW_VERSION "_amd64.deb"));
    ASSERT_TRUE(QFileInfo(deb).isFile()) << pack.out.toStdString();

    const Outcome listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    QStringList files;
    // The listing ends in a newline. Keeping the empty part after it would give an empty path,
    // which fails the ./usr/ check.
    for (const QString &line : listing.out.split('\n', Qt::SkipEmptyParts)) {
        // The path is the last column of each line, so taking the text after the final space works
        // as long as no packaged path contains a space.
        const QString path = line.section(' ', -1);
        EXPECT_TRUE(path.startsWith(QStringLiteral("./usr/"))) << path.toStdString();
        files << path;
    }
    // The list is searched for whole paths: ./usr/bin/overbrow-hook does not satisfy the search
    // for ./usr/bin/overbrow.
    for (const char *expected :
         {"./usr/bin/overbrow", "./usr/share/applications/app.vantrel.notch.desktop",
          "./usr/share/icons/hicolor/48x48/apps/app.vantrel.notch.png",
          "./usr/share/icons/hicolor/scalable/apps/app.vantrel.notch.svg",
          "./usr/share/doc/overbrow/copyright", "./usr/share/doc/overbrow/changelog.gz",
          "./usr/share/man/man1/overbrow.1.gz"})
        EXPECT_TRUE(files.contains(QLatin1String(expected))) << expected << "\n"
                                                             << listing.out.toStdString();

    // Asked for several fields, dpkg-deb prints each with its name in front; for a single field it
    // prints the bare value, and the "Version: " match below would fail.
    const Outcome fields = run(QStringLiteral("dpkg-deb"),
                               {QStringLiteral("--field"), deb, QStringLiteral("Version"),
                                QStringLiteral("Architecture"), QStringLiteral("Depends")});
    // The newline in the pattern ends the version, so a value with a further suffix is not
    // accepted.
    EXPECT_TRUE(fields.out.contains(QStringLiteral("Version: " OVERBROW_VERSION "\n")))
        << fields.out.toStdString();
    EXPECT_TRUE(fields.out.contains(QStringLiteral("Architecture: amd64\n")));
    // Read from what the programs link, with the window-system plugins Qt loads at run time.
    for (const char *dependency :
         {"libqt6core6", "libqt6widgets6", "libsodium23", "libc6", "qt6-qpa-plugins"})
        EXPECT_TRUE(fields.out.contains(QLatin1String(dependency))) << dependency << "\n"
                                                                    << fields.out.toStdString();
    // The changelog's newest entry is this version.
    EXPECT_TRUE(QString::fromStdString(
                    testsupport::readFile(testsupport::sourceDir() / "packaging/changelog"))
                    .startsWith(QStringLiteral("overbrow (" OVERBROW_VERSION ") ")));

    if (const QString lintian = tool("lintian"); !lintian.isEmpty()) {
        // Only lintian's errors make the exit code nonzero; its warnings do not fail the test.
        const Outcome verdict = run(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error"),
                                              QStringLiteral("--no-tag-display-limit"), deb});
        EXPECT_EQ(verdict.exitCode, 0) << verdict.out.toStdString() << verdict.err.toStdString();
    }

    const fs::path root = dir / "root";
    // Extraction only unpacks the files: it runs no maintainer scripts and leaves the system's
    // package database alone, so no root rights are needed.
    ASSERT_EQ(run(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), deb, q(root)}).exitCode,
              0);
    const QString program = q(root / "usr/bin/overbrow");
    const Outcome sections = run(QStringLiteral("readelf"), {QStringLiteral("-S"), program});
    EXPECT_FALSE(sections.out.contains(QStringLiteral(".debug_info"))) << "not stripped";
    // The entry names the final place under /usr, not the temporary root, so the test starts the
    // unpacked program by its own path instead of through Exec.
    EXPECT_EQ(
        desktopEntry(root /
                     "usr/share/applications/app.vantrel.notch.desktop")[QStringLiteral("Exec")],
        QStringLiteral("/usr/bin/overbrow"));
    expectInstalledData(root / "usr/share");

    // With no display to reach, --version must answer before a window system is needed.
    // QT_QPA_PLATFORM goes too, since a value such as offscreen from the test run would let the
    // program start without a display and hide a failure.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const Outcome version = run(program, {QStringLiteral("--version")}, environment);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    // Compared in full, so an extra line on standard output fails too.
    EXPECT_EQ(version.out, QStringLiteral("overbrow " OVERBROW_VERSION "\n"));
}

} // namespace
