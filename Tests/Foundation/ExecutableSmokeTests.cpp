#include "Support/TempHome.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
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
        // No session bus, not even the machine's: the program claims its one instance in this
        // home's runtime folder, apart from every other run.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + home + QStringLiteral("/.runtime/no-bus"));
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

// Whether the process catches both termination requests, read from its status in /proc: the
// sign that the program has installed its handlers, so that a request sent now reaches the
// event loop instead of ending the process the default way.
bool catchesTerminationRequests(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("SigCgt:"))
            continue;
        bool ok = false;
        const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        const auto caught = [mask](int signal) { return (mask >> (signal - 1)) & 1; };
        return ok && caught(SIGTERM) && caught(SIGINT);
    }
    return false;
}

} // namespace

TEST(Executable, KeepsRunningAndEndsCleanlyOnTerminationRequests) {
    for (const auto &[arguments, signal] :
         {std::pair{QStringList{}, SIGTERM},
          std::pair{QStringList{QStringLiteral("--sample")}, SIGINT}}) {
        RunningApp app(arguments);
        auto &p = app.process();
        ASSERT_TRUE(p.waitForStarted(10000)) << p.errorString().toStdString();
        QDeadlineTimer limit(20000);
        while (!catchesTerminationRequests(p.processId()) && p.state() == QProcess::Running &&
               !limit.hasExpired())
            p.waitForFinished(10);
        ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        ASSERT_TRUE(catchesTerminationRequests(p.processId()));
        ::kill(pid_t(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
}
