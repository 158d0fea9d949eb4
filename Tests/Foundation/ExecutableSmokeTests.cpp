#include "Support/TempHome.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

namespace {

QString executablePath() {
    return qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") +
           QStringLiteral("/Sources/Overbrow/overbrow");
}

// Starts the built program on the offscreen platform in a home of its own.
class RunningApp {
public:
    explicit RunningApp(const QStringList &arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = home_.qpath();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/.runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("TARNWICK_SAMPLE"));
        process_.setProcessEnvironment(env);
        process_.setProgram(executablePath());
        process_.setArguments(arguments);
        process_.start();
    }
    ~RunningApp() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QProcess &process() { return process_; }

private:
    testsupport::TempHome home_;
    QProcess process_;
};

} // namespace

TEST(Executable, KeepsRunningAndEndsCleanlyOnTerminationRequests) {
    for (const auto &[arguments, signal] :
         {std::pair{QStringList{}, SIGTERM},
          std::pair{QStringList{QStringLiteral("--sample")}, SIGINT}}) {
        RunningApp app(arguments);
        auto &p = app.process();
        ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
        // Still running a second later: the main loop runs.
        EXPECT_FALSE(p.waitForFinished(1000)) << p.readAllStandardError().toStdString();
        ASSERT_EQ(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}
