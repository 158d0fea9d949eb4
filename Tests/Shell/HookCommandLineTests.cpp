// `overbrow --install-hooks` and `--uninstall-hooks` as a user runs them: the real program,
// in a home of its own and without a display, with an overbrow-hook beside it.

#include "Overbrow/Intake/HookInstallWriter.h"
#include "Overbrow/Intake/HookInstaller.h"

#include "Support/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>

using namespace overbrow;
namespace fs = std::filesystem;

namespace {

struct Ran {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The program linked (or copied) into a folder of its own, so that "beside overbrow" is that
// folder; the home, the data folder and the rest point into the test's folder, and there is
// no display to open: an attempt to open one would end the program.
class Program {
public:
    Program() {
        const fs::path built = qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR").toStdString() +
                               "/Sources/Overbrow/overbrow";
        fs::create_directories(bin());
        std::error_code error;
        fs::create_hard_link(built, bin() / "overbrow", error);
        if (error)
            fs::copy_file(built, bin() / "overbrow");
        hook = dir.write("bin/overbrow-hook", "#!/bin/sh\ncat >/dev/null\n");
        fs::permissions(hook, fs::perms::owner_all);
        env = QProcessEnvironment::systemEnvironment();
        const QString h = QString::fromStdString(home().string());
        env.insert("HOME", h);
        env.insert("XDG_CONFIG_HOME", h + "/.config");
        env.insert("XDG_DATA_HOME", h + "/.local/share");
        env.insert("XDG_STATE_HOME", h + "/.local/state");
        env.insert("XDG_CACHE_HOME", h + "/.cache");
        env.insert("XDG_RUNTIME_DIR", h + "/.runtime");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
    }

    testsupport::TempDir dir;
    fs::path hook;
    QProcessEnvironment env;

    fs::path bin() const { return dir.path() / "bin"; }
    fs::path home() const { return dir.path() / "home"; }
    NotchHookInstaller installer() const { return NotchHookInstaller(home().string()); }

    Ran run(const QStringList &arguments) const {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProgram(QString::fromStdString((bin() / "overbrow").string()));
        process.setArguments(arguments);
        process.start();
        process.closeWriteChannel();
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }
};

} // namespace

TEST(HookCommandLine, InstallsAndRemovesWithoutADisplay) {
    Program program;
    const NotchHookInstaller installer = program.installer();
    const std::string settings =
        HookAgentKinds::configPath(HookAgentKind::claudeCode, program.home().string());

    const Ran installed = program.run({"--install-hooks", "claude-code"});
    EXPECT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_EQ(installed.err, "");
    EXPECT_TRUE(installed.out.starts_with(
        HookInstallCopy::installed(HookAgentKind::claudeCode) + "\n" +
        HookInstallCopy::wroteScript(installer.scriptPath(), program.hook.string())))
        << installed.out;
    EXPECT_NE(installed.out.find(HookInstallCopy::createdSettings(
                  settings, HookInstallWriter::eventNames().size())),
              std::string::npos);
    EXPECT_TRUE(installer.readStatus(HookAgentKind::claudeCode).entriesPresent);
    const std::string written = testsupport::readFile(settings);

    const Ran again = program.run({"--install-hooks=claude-code"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, HookInstallCopy::alreadyInstalled(HookAgentKind::claudeCode) + "\n");
    EXPECT_EQ(testsupport::readFile(settings), written);

    const Ran codex = program.run({"--install-hooks", "codex"});
    EXPECT_EQ(codex.exitCode, 0) << codex.err;
    EXPECT_TRUE(codex.out.ends_with(HookInstallCopy::codexTrust() + "\n")) << codex.out;

    const Ran claudeGone = program.run({"--uninstall-hooks", "claude-code"});
    EXPECT_EQ(claudeGone.exitCode, 0) << claudeGone.err;
    EXPECT_TRUE(claudeGone.out.ends_with(
        HookInstallCopy::keptScript(installer.scriptPath(), HookAgentKind::codex) + "\n"))
        << claudeGone.out;
    EXPECT_FALSE(installer.readStatus(HookAgentKind::claudeCode).entriesPresent);

    // A settings file that is no JSON is refused and left as it is.
    const std::string hooksJSON =
        HookAgentKinds::configPath(HookAgentKind::codex, program.home().string());
    program.dir.write(fs::relative(hooksJSON, program.dir.path()).string(), "{\"hooks\": {,}\n");
    const Ran refused = program.run({"--uninstall-hooks", "codex"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("is not valid JSON"), std::string::npos) << refused.err;
    EXPECT_EQ(testsupport::readFile(hooksJSON), "{\"hooks\": {,}\n");

    // Without overbrow-hook beside the program nothing is installed.
    fs::remove(program.hook);
    const Ran missing = program.run({"--install-hooks", "claude-code"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, HookInstallCopy::hookProgramMissing(program.hook.string()) + "\n");
    EXPECT_FALSE(installer.readStatus(HookAgentKind::claudeCode).entriesPresent);

    // An agent the installer does not know is a mistake in the command line.
    const Ran unknown = program.run({"--install-hooks", "gemini"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("gemini"), std::string::npos) << unknown.err;
}
