// The real program, started on the offscreen platform: the order of its start-up and its
// orderly stop. Its debug lines (OVERBROW_DEBUG) are the ready signals the tests wait for.

#include "Shell/StartupApp.h"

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

using namespace startuptest;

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
