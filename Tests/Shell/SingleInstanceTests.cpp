// One application per user: real launches of the program in one user's folders, through a
// session bus of the test's own or through the runtime folder when there is no bus.

#include "Overbrow/Platform/SingleInstance.h"
#include "Overbrow/Shell/CommandLineCopy.h"
#include "Overbrow/Shell/SecondLaunch.h"

#include "Support/PrivateBus.h"
#include "Support/TempDir.h"
#include "Support/TempHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace overbrow;

namespace {

QString program() {
    return qEnvironmentVariable("OVERBROW_TEST_BINARY_DIR") + "/Sources/Overbrow/overbrow";
}

enum class Channel { runtimeFolder, sessionBus };

const char *claimedLine(Channel channel) {
    return channel == Channel::sessionBus ? "instance claimed on the session bus"
                                          : "instance claimed in the runtime folder";
}

// One user's session, shared by the launches of a test: the test's home (its folders point at
// it already) and a bus of the test's own, or, for the runtime folder, an address where no bus
// listens (so that no bus of the machine is found either).
class UserSession {
public:
    explicit UserSession(Channel channel)
        : runtime_(testsupport::currentHome().qpath() + "/.runtime"),
          env_(QProcessEnvironment::systemEnvironment()) {
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        env_.insert("OVERBROW_DEBUG", "1");
        env_.remove("TARNWICK_SAMPLE");
        if (channel == Channel::sessionBus) {
            bus_ = std::make_unique<testsupport::PrivateBus>();
            env_.insert("DBUS_SESSION_BUS_ADDRESS", bus_->address());
        } else {
            env_.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime_ + "/no-bus");
        }
    }

    // False when the machine has no dbus-daemon to give the test a bus.
    bool ready() const { return !bus_ || bus_->running(); }
    const QString &runtime() const { return runtime_; }
    QProcessEnvironment env(bool sampleVariable = false) const {
        QProcessEnvironment env = env_;
        if (sampleVariable)
            env.insert("TARNWICK_SAMPLE", "1");
        return env;
    }

private:
    QString runtime_;
    QProcessEnvironment env_;
    std::unique_ptr<testsupport::PrivateBus> bus_;
};

// One launch of the program; its standard error is read as it comes.
class Launch {
public:
    Launch(const UserSession &session, const QStringList &arguments, bool sampleVariable = false)
        : Launch(session.env(sampleVariable), arguments) {}
    Launch(const QProcessEnvironment &env, const QStringList &arguments) {
        process_.setProcessEnvironment(env);
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { err_ += QString::fromUtf8(process_.readAllStandardError()); });
        process_.start(program(), arguments);
    }
    ~Launch() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits for a line on standard error; false when the program ends without it or a minute
    // passes.
    bool waitFor(const QString &line) { return waitForAny({line}) == 0; }
    // Waits for the first of these lines; its index, or -1.
    int waitForAny(const QStringList &lines) {
        QDeadlineTimer deadline(60000);
        for (;;) {
            for (int i = 0; i < lines.size(); ++i)
                if (err_.contains(lines[i] + "\n"))
                    return i;
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) {
                const QString rest = QString::fromUtf8(process_.readAllStandardError());
                if (rest.isEmpty())
                    return -1;
                err_ += rest;
                continue;
            }
            process_.waitForReadyRead(200);
            QCoreApplication::processEvents();
        }
    }
    bool waitForTrace(const char *line) { return waitFor(QStringLiteral("overbrow: ") + line); }
    // Waits for the end; the exit code, or -1 when it did not end by itself in a minute.
    int end() {
        // (waitForFinished answers false for a process that has already ended.)
        if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(60000))
            return -1;
        if (process_.exitStatus() != QProcess::NormalExit)
            return -1;
        err_ += QString::fromUtf8(process_.readAllStandardError());
        return process_.exitCode();
    }
    // An orderly stop; the exit code.
    int stop() {
        ::kill(pid_t(process_.processId()), SIGTERM);
        return end();
    }
    void killHard() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(60000);
    }
    bool running() const { return process_.state() == QProcess::Running; }
    const QString &err() const { return err_; }

private:
    QProcess process_;
    QString err_;
};

// Runs the body once on each channel, in a session of its own.
void onEachChannel(const std::function<void(Channel, UserSession &)> &body) {
    for (const Channel channel : {Channel::runtimeFolder, Channel::sessionBus}) {
        SCOPED_TRACE(channel == Channel::sessionBus ? "session bus" : "runtime folder");
        UserSession session(channel);
        if (!session.ready()) {
            ADD_FAILURE() << "no dbus-daemon for a bus of the test's own";
            continue;
        }
        body(channel, session);
    }
}

} // namespace

TEST(SingleInstance, ASecondLaunchBringsTheFirstForwardAndEnds) {
    onEachChannel([](Channel channel, UserSession &session) {
        // Live against sample, one way on each channel: the launch says where they differ.
        const bool firstIsSample = channel == Channel::sessionBus;
        Launch first(session, {}, firstIsSample);
        ASSERT_TRUE(first.waitForTrace(claimedLine(channel))) << first.err().toStdString();
        ASSERT_TRUE(first.waitForTrace("work window shown")) << first.err().toStdString();

        Launch second(session, firstIsSample ? QStringList{} : QStringList{"--sample"});
        EXPECT_EQ(second.end(), 0) << second.err().toStdString();
        const QString difference =
            firstIsSample ? CommandLineCopy::runningWith(QStringLiteral("--sample"))
                          : CommandLineCopy::runningWithout(QStringLiteral("--sample"));
        EXPECT_TRUE(
            second.err().contains(CommandLineCopy::alreadyRunning() + "\n" + difference + "\n"))
            << second.err().toStdString();
        // It built nothing of its own.
        EXPECT_FALSE(second.err().contains("notch panel shown")) << second.err().toStdString();
        EXPECT_FALSE(second.err().contains("instance claimed")) << second.err().toStdString();

        EXPECT_TRUE(first.waitForTrace("brought forward")) << first.err().toStdString();
        // The same options say nothing more.
        Launch third(session, firstIsSample ? QStringList{"--sample"} : QStringList{});
        EXPECT_EQ(third.end(), 0) << third.err().toStdString();
        EXPECT_TRUE(third.err().endsWith(CommandLineCopy::alreadyRunning() + "\n"))
            << third.err().toStdString();
        EXPECT_EQ(first.stop(), 0) << first.err().toStdString();
        EXPECT_EQ(first.err().count("overbrow: brought forward\n"), 2) << first.err().toStdString();
    });
}

TEST(SingleInstance, AKilledApplicationDoesNotBlockTheNextLaunch) {
    onEachChannel([](Channel channel, UserSession &session) {
        Launch killed(session, {"--sample"});
        ASSERT_TRUE(killed.waitForTrace(claimedLine(channel))) << killed.err().toStdString();
        killed.killHard();
        if (channel == Channel::runtimeFolder) {
            EXPECT_TRUE(QFileInfo::exists(SingleInstance::socketPath(session.runtime())));
        }

        // Qt's own option reaches Qt: without it this launch would look for a display.
        QProcessEnvironment bare = session.env();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            bare.remove(name);
        Launch next(bare, {"-platform", "offscreen", "--sample"});
        EXPECT_TRUE(next.waitForTrace(claimedLine(channel))) << next.err().toStdString();
        EXPECT_TRUE(next.waitForTrace("work window shown")) << next.err().toStdString();
        EXPECT_EQ(next.stop(), 0) << next.err().toStdString();
    });
}

TEST(SingleInstance, LaunchesAtOnceMakeOneApplication) {
    onEachChannel([](Channel channel, UserSession &session) {
        std::vector<std::unique_ptr<Launch>> launches;
        for (int i = 0; i < 3; ++i)
            launches.push_back(std::make_unique<Launch>(session, QStringList{"--sample"}));
        // One claims; the two others end once it answers.
        const QStringList outcomes{QStringLiteral("overbrow: ") + claimedLine(channel),
                                   CommandLineCopy::alreadyRunning()};
        int claimed = 0, answered = 0;
        for (auto &launch : launches) {
            const int outcome = launch->waitForAny(outcomes);
            EXPECT_NE(outcome, -1) << launch->err().toStdString();
            if (outcome == 0) {
                ++claimed;
                EXPECT_TRUE(launch->waitForTrace("work window shown"))
                    << launch->err().toStdString();
            } else if (outcome == 1) {
                ++answered;
                EXPECT_EQ(launch->end(), 0) << launch->err().toStdString();
            }
        }
        EXPECT_EQ(claimed, 1);
        EXPECT_EQ(answered, 2);
        for (auto &launch : launches) {
            if (launch->running()) {
                EXPECT_EQ(launch->stop(), 0) << launch->err().toStdString();
            }
        }
    });
}

TEST(SingleInstanceClaim, RefusesARuntimeFolderOthersCanReach) {
    testsupport::TempDir dir;
    const QString runtime = QString::fromStdString(dir.path().string());
    ::chmod(QFile::encodeName(runtime).constData(), 0755);
    SingleInstance instance({std::nullopt, runtime});
    const SingleInstance::Claim claim = instance.claim({});
    const auto *unavailable = std::get_if<SingleInstance::Unavailable>(&claim);
    ASSERT_NE(unavailable, nullptr);
    EXPECT_EQ(unavailable->reason, runtime + " is not a private folder of this user");
    EXPECT_FALSE(QFileInfo::exists(runtime + "/TarnwickVantrel"));

    SingleInstance nowhere({std::nullopt, {}});
    const SingleInstance::Claim none = nowhere.claim({});
    ASSERT_TRUE(std::holds_alternative<SingleInstance::Unavailable>(none));
    EXPECT_EQ(std::get<SingleInstance::Unavailable>(none).reason,
              "no session bus and no runtime folder");
}

TEST(SingleInstanceClaim, CarriesBoolsAndTextsOnOneLine) {
    const QVariantMap map{{"--sample", true}, {"--notch-shell", false}, {"note", "ü \" \n"}};
    const QByteArray line = SingleInstance::encode(map);
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(SingleInstance::decode(line.chopped(1)), map);
    for (const QByteArray &bad :
         {QByteArray("[]"), QByteArray("{\"a\":1}"), QByteArray("{\"a\":true,\"a\":false}"),
          QByteArray("{\"a\":"), QByteArray("\xff")})
        EXPECT_EQ(SingleInstance::decode(bad), std::nullopt) << bad.constData();
}

TEST(SecondLaunch, SaysWhatCameOfTheClaim) {
    using Claim = SingleInstance::Claim;
    const QVariantMap launch{{"--sample", true}, {"desktop-startup-id", "menu_TIME5"}};
    const QString running = CommandLineCopy::alreadyRunning() + "\n";
    const struct {
        Claim claim;
        SecondLaunch::Settled settled;
    } cases[] = {
        {SingleInstance::Claimed{SingleInstance::Channel::sessionBus}, {}},
        // Without either channel the application starts all the same, and says so.
        {SingleInstance::Unavailable{"no session bus and no runtime folder"},
         {CommandLineCopy::notTheOnlyOne("no session bus and no runtime folder") + "\n",
          std::nullopt}},
        {SingleInstance::Unanswered{"no answer in time"},
         {CommandLineCopy::runningDoesNotAnswer("no answer in time") + "\n", 1}},
        {SingleInstance::Answered{{{"--sample", true}}}, {running, 0}},
        {SingleInstance::Answered{{{"--sample", false}}},
         {running + CommandLineCopy::runningWithout("--sample") + "\n", 0}},
        // An older application that reports nothing is not contradicted.
        {SingleInstance::Answered{{}}, {running, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SecondLaunch::settle(c.claim, launch), c.settled) << c.settled.err.toStdString();

    EXPECT_EQ(SecondLaunch::launch("menu_TIME5").value("desktop-startup-id"), "menu_TIME5");
    EXPECT_FALSE(SecondLaunch::launch({}).contains("desktop-startup-id"));
    EXPECT_EQ(SecondLaunch::launch({}).value("--sample"), false);
}
