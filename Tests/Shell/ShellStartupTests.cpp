// The real program, started on the offscreen platform: the order of its start-up and its
// orderly stop. Its debug lines (OVERBROW_DEBUG) are the ready signals the tests wait for.

#include "Support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace {

QString q(const std::filesystem::path &p) {
    return QString::fromStdString(p.string());
}

QString program() {
    return qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/Sources/Overbrow/overbrow";
}

QString standIn(const QString &name) {
    return qEnvironmentVariable("OVERBROW_TEST_SOURCE_DIR") + "/Tests/StandIns/" + name;
}

// Whether the process is gone (or a zombie nobody reaps, which it is not here).
bool gone(qint64 pid) {
    return ::kill(pid_t(pid), 0) != 0;
}

// The program in a home of its own; its standard error is read as it comes.
class App {
public:
    App() : home_(q(dir_.path() / "home")) {
        QDir().mkpath(home_ + "/.config/TarnwickVantrel");
        QDir().mkpath(home_ + "/.runtime");
        ::chmod((home_ + "/.runtime").toLocal8Bit().constData(), 0700);
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("HOME", home_);
        env_.insert("XDG_CONFIG_HOME", home_ + "/.config");
        env_.insert("XDG_DATA_HOME", home_ + "/.local/share");
        env_.insert("XDG_STATE_HOME", home_ + "/.local/state");
        env_.insert("XDG_CACHE_HOME", home_ + "/.cache");
        env_.insert("XDG_RUNTIME_DIR", home_ + "/.runtime");
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("OVERBROW_DEBUG", "1");
        env_.remove("TARNWICK_SAMPLE");
        // No session bus, not even the machine's: the program then claims its one instance in
        // this home's runtime folder, apart from every other run.
        env_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_ + "/.runtime/no-bus");
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { err_ += QString::fromUtf8(process_.readAllStandardError()); });
    }
    ~App() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    const QString &home() const { return home_; }
    const testsupport::TempDir &dir() const { return dir_; }
    QProcessEnvironment &env() { return env_; }
    void answeredConsent() {
        QFile f(home_ + "/.config/TarnwickVantrel/defaults.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"tarnwick.desktop.consentVersion":1,"tarnwick.desktop.listSessions":false})");
    }

    void start(const QString &executable, const QStringList &arguments) {
        process_.setProcessEnvironment(env_);
        process_.start(executable, arguments);
        ASSERT_TRUE(process_.waitForStarted(10000)) << process_.errorString().toStdString();
    }
    void start(const QStringList &arguments = {}) { start(program(), arguments); }

    // Waits for a debug line; false when the program ends or 30 s pass without it.
    bool waitFor(const QString &line) {
        QDeadlineTimer deadline(30000);
        while (!err_.contains("overbrow: " + line + "\n")) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return err_.contains("overbrow: " + line + "\n");
            process_.waitForReadyRead(200);
            QCoreApplication::processEvents();
        }
        return true;
    }
    // The debug lines in the order they came.
    QStringList lines() const {
        QStringList out;
        for (const QString &l : err_.split('\n'))
            if (l.startsWith("overbrow: "))
                out << l.mid(10);
        return out;
    }
    // Sends the signal and waits for the orderly end; the exit code.
    int stop(int signal) {
        ::kill(pid_t(process_.processId()), signal);
        if (!process_.waitForFinished(15000))
            return -1;
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }
    // Waits for the program to end by itself; false when 15 s pass.
    bool waitForEnd() {
        if (!process_.waitForFinished(15000))
            return false;
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return true;
    }
    QString output() const { return err_; }

private:
    testsupport::TempDir dir_;
    QString home_;
    QProcessEnvironment env_;
    QProcess process_;
    QString err_;
};

qsizetype indexOf(const QStringList &lines, const char *line) {
    return lines.indexOf(QString(line));
}

} // namespace

TEST(Startup, SampleModeStartsEverythingButTheRefresh) {
    for (const auto &[arguments, sampleVariable] :
         {std::pair{QStringList{"--sample"}, false}, std::pair{QStringList{}, true}}) {
        App app;
        if (sampleVariable)
            app.env().insert("TARNWICK_SAMPLE", "1");
        app.start(arguments);
        ASSERT_TRUE(app.waitFor("sample mode: no refresh")) << app.output().toStdString();
        EXPECT_EQ(app.lines(),
                  (QStringList{"instance claimed in the runtime folder", "notch panel shown",
                               "work window shown", "sample mode: no refresh"}));
        EXPECT_EQ(app.stop(SIGTERM), 0) << app.output().toStdString();
        EXPECT_EQ(app.lines().mid(4), (QStringList{"stopping", "stopped"}));
    }
}

TEST(Startup, AFirstRunWaitsForTheConsentAndPreparesNothing) {
    App app;
    // A stand-in tool on the path that would record any run.
    const QString bin = app.home() + "/.local/bin";
    QDir().mkpath(bin);
    const QString calls = app.home() + "/calls.jsonl";
    QFile config(app.home() + "/tarnwick.json");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QString(R"({"log":"%1"})").arg(calls).toUtf8());
    config.close();
    QFile tool(bin + "/tarnwick");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write(QString("#!/bin/sh\nTARNWICK_STANDIN_CONFIG='%1' exec '%2' '%3' \"$@\"\n")
                   .arg(config.fileName(), OVERBROW_PYTHON3, standIn("tarnwick_standin.py"))
                   .toUtf8());
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    app.start();
    ASSERT_TRUE(app.waitFor("waiting for consent")) << app.output().toStdString();
    // SIGHUP, as at the end of a session, ends it through the same orderly quit.
    EXPECT_EQ(app.stop(SIGHUP), 0) << app.output().toStdString();
    EXPECT_EQ(indexOf(app.lines(), "preparing"), -1);
    EXPECT_NE(indexOf(app.lines(), "stopped"), -1);
    // The program has ended, so nothing can still come: the tool never ran `up`.
    QFile log(calls);
    const QString runs = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : "";
    EXPECT_FALSE(runs.contains("\"up\"")) << runs.toStdString();
}

// Whether the program can have a network namespace of its own, where the workspace service's
// fixed loopback port is private to the test.
bool privateNetworkAvailable() {
    QProcess probe;
    probe.start("unshare", {"-rn", "sh", "-c", "ip link set lo up"});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

// A stand-in `tarnwick` on the program's path whose `up` starts and owns the stand-in
// workspace service on the fixed port, and the consent already answered.
struct LiveStandIns {
    QString calls;
    QString requests;
    QString pidFile;

    explicit LiveStandIns(App &app) {
        app.answeredConsent();
        const QString bin = app.home() + "/.local/bin";
        QDir().mkpath(bin);
        calls = app.home() + "/calls.jsonl";
        requests = app.home() + "/requests.jsonl";
        pidFile = app.home() + "/service.pid";
        QFile config(app.home() + "/tarnwick.json");
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        const QString upProgram =
            QString(R"(["%1","%2","--port","9415","--log","%3","--pid-file","%4",)"
                    R"("--announce","{\"viewerUrl\":\"http://127.0.0.1:9415\"}"])")
                .arg(OVERBROW_PYTHON3, standIn("workspace_service.py"), requests, pidFile);
        config.write(QString(R"({"log":"%1","version":"1.4.0","exec":{"up":%2}})")
                         .arg(calls, upProgram)
                         .toUtf8());
        config.close();
        QFile tool(bin + "/tarnwick");
        EXPECT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(QString("#!/bin/sh\nTARNWICK_STANDIN_CONFIG='%1' exec '%2' '%3' \"$@\"\n")
                       .arg(config.fileName(), OVERBROW_PYTHON3, standIn("tarnwick_standin.py"))
                       .toUtf8());
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        // No agent harness on the path: only the tool and the system's programs.
        app.env().insert("PATH", bin + ":/usr/bin:/bin");
    }

    // The program in its own network namespace.
    static void start(App &app) {
        app.start("unshare", {"-rn", "sh", "-c", "ip link set lo up && exec \"$0\"", program()});
    }

    // The process id of the service that `up` started; 0 when there is none.
    qint64 service() const {
        QFile pid(pidFile);
        return pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed().toLongLong() : 0;
    }
};

// Waits for a process that is not our child to end; false when 15 s pass.
bool ends(qint64 pid) {
    QDeadlineTimer deadline(15000);
    while (!gone(pid) && !deadline.hasExpired())
        QThread::msleep(20);
    return gone(pid);
}

// Consent (stored), preparation (`tarnwick up` starts and owns the stand-in service), the
// first read, and a SIGTERM that stops the owned service.
TEST(Startup, LiveModeConsentsPreparesRefreshesAndStopsTheOwnedService) {
    if (!privateNetworkAvailable())
        GTEST_SKIP() << "no private network namespace here (unshare -rn)";

    App app;
    LiveStandIns standIns(app);
    LiveStandIns::start(app);
    ASSERT_TRUE(app.waitFor("refreshed")) << app.output().toStdString();
    const QStringList lines = app.lines();
    const qsizetype consent = indexOf(lines, "consent given");
    const qsizetype preparing = indexOf(lines, "preparing");
    const qsizetype prepared = indexOf(lines, "prepared");
    const qsizetype refreshing = indexOf(lines, "refreshing");
    EXPECT_EQ(indexOf(lines, "work window shown"), consent - 2) << app.output().toStdString();
    EXPECT_LT(consent, preparing);
    EXPECT_LT(preparing, prepared);
    EXPECT_LT(prepared, refreshing);
    EXPECT_LT(refreshing, indexOf(lines, "refreshed"));

    // Preparation ran `up`, and the first read went to the service it started.
    QFile log(standIns.calls);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(R"(["up", "--no-open")"));
    QFile served(standIns.requests);
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(served.readAll()).contains("list_workspaces"));
    const qint64 service = standIns.service();
    ASSERT_GT(service, 0);
    ASSERT_FALSE(gone(service));

    EXPECT_EQ(app.stop(SIGTERM), 0) << app.output().toStdString();
    EXPECT_NE(indexOf(app.lines(), "stopped"), -1);
    // The owned service received its termination request; it ends on its own.
    EXPECT_TRUE(ends(service));
}

// At the end of an X session the display goes away before anything asks the program to quit;
// the window system then ends the program from inside its event loop, and the service that
// the program started must not outlive it.
TEST(Startup, LosingTheDisplayStillStopsTheOwnedService) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb here";
    if (!privateNetworkAvailable())
        GTEST_SKIP() << "no private network namespace here (unshare -rn)";

    // A display of its own; Xvfb prints its number once it accepts connections.
    QProcess display;
    display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    ASSERT_TRUE(display.waitForStarted(10000));
    QByteArray number;
    QDeadlineTimer ready(30000);
    while (!number.contains('\n') && !ready.hasExpired() && display.state() == QProcess::Running) {
        display.waitForReadyRead(200);
        number += display.readAllStandardOutput();
    }
    ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start";

    App app;
    LiveStandIns standIns(app);
    app.env().insert("QT_QPA_PLATFORM", "xcb");
    app.env().insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    LiveStandIns::start(app);
    ASSERT_TRUE(app.waitFor("refreshed")) << app.output().toStdString();
    const qint64 service = standIns.service();
    ASSERT_GT(service, 0);

    display.terminate();
    ASSERT_TRUE(display.waitForFinished(15000));
    EXPECT_TRUE(app.waitForEnd()) << app.output().toStdString();
    EXPECT_NE(indexOf(app.lines(), "stopped"), -1) << app.output().toStdString();
    const bool stopped = ends(service);
    if (!stopped)
        ::kill(pid_t(service), SIGKILL);
    EXPECT_TRUE(stopped);
}
