#pragma once

// The real program in a home of its own (HOME and the XDG folders in a temporary folder), on
// the offscreen platform with its debug lines on: the tests wait for those lines, send it
// signals and read what it wrote.

#include "Support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>

#include <signal.h>
#include <sys/stat.h>

namespace startuptest {

inline QString q(const std::filesystem::path &p) {
    return QString::fromStdString(p.string());
}

inline QString program() {
    return qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/Sources/Overbrow/overbrow";
}

inline QString standIn(const QString &name) {
    return qEnvironmentVariable("OVERBROW_TEST_SOURCE_DIR") + "/Tests/StandIns/" + name;
}

// Whether the process is gone (or a zombie nobody reaps, which it is not here).
inline bool gone(qint64 pid) {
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
    // Forgets what the program wrote, before it starts again in the same home.
    void clearOutput() { err_.clear(); }

private:
    testsupport::TempDir dir_;
    QString home_;
    QProcessEnvironment env_;
    QProcess process_;
    QString err_;
};

inline qsizetype indexOf(const QStringList &lines, const char *line) {
    return lines.indexOf(QString(line));
}

// Whether the program can have a network namespace of its own, where the workspace service's
// fixed loopback port is private to the test.
inline bool privateNetworkAvailable() {
    QProcess probe;
    probe.start("unshare", {"-rn", "sh", "-c", "ip link set lo up"});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

} // namespace startuptest
