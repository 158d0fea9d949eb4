// The notch shell started by the real program in a home of its own: the ways of switching it
// on (and that it stays off otherwise), its hook socket taking frames into the history, a held
// request peeking at once, the orderly quit that closes held requests without a reply and
// removes the socket, a socket that another program holds, and the first launch.

#include "Shell/StartupApp.h"

#include "Intake/IntakeTestSupport.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace startuptest;

namespace {

QString dataFolder(const App &app) {
    return app.home() + "/.local/share/TarnwickVantrel";
}

std::string socketPath(const App &app) {
    return (dataFolder(app) + "/agents/hook.sock").toStdString();
}

void writeDefaults(const App &app, const QByteArray &json) {
    QFile file(app.home() + "/.config/TarnwickVantrel/defaults.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}

// No workspace tool on the path, so that nothing serves a workspace.
void withoutTheTool(App &app) {
    app.env().insert("PATH", "/usr/bin:/bin");
}

// Whether a file of the history holds the text; waits until one does or 15 s pass.
bool historyHolds(const App &app, const QString &text) {
    QDeadlineTimer deadline(15000);
    do {
        QDirIterator files(dataFolder(app) + "/history", {"*.jsonl"}, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
                return true;
        }
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

// A listener of the test's own on the socket path, as another build of the app would hold it.
class ForeignListener {
public:
    explicit ForeignListener(const std::string &path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::permissions(std::filesystem::path(path).parent_path(),
                                     std::filesystem::perms::owner_all);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        listening_ =
            fd_ >= 0 &&
            ::bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(fd_, 4) == 0;
    }
    ~ForeignListener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

} // namespace

TEST(NotchShellStartup, EachWayTurnsItOnAndWithoutOneTheStartUpIsAsBefore) {
    struct Case {
        const char *name;
        std::function<void(App &)> set;
        bool on;
        QStringList arguments = {};
    };
    const Case cases[] = {
        {"the command line", [](App &) {}, true, {"--notch-shell"}},
        {"the content mode's variable",
         [](App &app) { app.env().insert("TARNWICK_NOTCH_LEGACY", " Yes\n"); }, true},
        {"the Work setting",
         [](App &app) { writeDefaults(app, R"({"tarnwick.desktop.notchShell":true})"); }, true},
        {"nothing", [](App &) {}, false},
        {"the variable at 0", [](App &app) { app.env().insert("TARNWICK_NOTCH_LEGACY", "0"); },
         false},
        {"the Work setting off",
         [](App &app) { writeDefaults(app, R"({"tarnwick.desktop.notchShell":false})"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        withoutTheTool(app);
        c.set(app);
        app.start(c.arguments);
        ASSERT_TRUE(app.waitFor("waiting for consent")) << app.output().toStdString();
        if (c.on) {
            ASSERT_TRUE(app.waitFor("notch shell: awareness placed")) << app.output().toStdString();
            EXPECT_TRUE(std::filesystem::is_socket(socketPath(app)));
        } else {
            EXPECT_EQ(app.lines(),
                      (QStringList{"instance claimed in the runtime folder", "notch panel shown",
                                   "work window shown", "waiting for consent"}));
            EXPECT_FALSE(std::filesystem::exists(dataFolder(app).toStdString()));
        }
        EXPECT_EQ(app.stop(SIGTERM), 0) << app.output().toStdString();
    }
}

TEST(NotchShellStartup, TheSocketTakesFramesAndQuittingClosesHeldRequestsAndRemovesIt) {
    App app;
    withoutTheTool(app);
    app.env().insert("TARNWICK_NOTCH_LEGACY", "1");
    app.start();
    ASSERT_TRUE(app.waitFor("notch shell: awareness placed")) << app.output().toStdString();
    const QStringList lines = app.lines();
    // The intake is up before the panel that shows it.
    EXPECT_LT(indexOf(lines, "notch shell: hook sink listening"),
              indexOf(lines, "notch panel shown"));
    EXPECT_LT(indexOf(lines, "notch shell: history attached"), indexOf(lines, "notch panel shown"));
    const std::string path = socketPath(app);
    ASSERT_TRUE(std::filesystem::is_socket(path));

    // A session event is taken and its connection closed without a reply; the history keeps it.
    {
        intaketest::HookClient agent(path);
        ASSERT_TRUE(agent.connected());
        agent.send(intaketest::frameLine(intaketest::eventNamed("SessionStart", "shell-run-1")));
        EXPECT_EQ(agent.readToEnd(10000), std::optional<std::string>(""));
    }
    EXPECT_TRUE(historyHolds(app, "shell-run-1"));

    // A permission request is held and peeks at once; the quit settles it without a reply.
    intaketest::HookClient held(path);
    ASSERT_TRUE(held.connected());
    held.send(
        intaketest::frameLine(intaketest::bashPermission("git push origin main", "shell-run-1")));
    ASSERT_TRUE(app.waitFor("notch shell: approval peek shown")) << app.output().toStdString();
    EXPECT_EQ(app.stop(SIGTERM), 0) << app.output().toStdString();
    EXPECT_EQ(held.readToEnd(5000), std::optional<std::string>(""));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(indexOf(app.lines(), "stopped"), -1);
}

TEST(NotchShellStartup, ASocketThatAnotherProgramHoldsIsToldAndLeftAlone) {
    App app;
    withoutTheTool(app);
    app.env().insert("TARNWICK_NOTCH_LEGACY", "1");
    const std::string path = socketPath(app);
    ForeignListener other(path);
    ASSERT_TRUE(other.listening());
    app.start();
    ASSERT_TRUE(app.waitFor("notch shell: awareness placed")) << app.output().toStdString();
    EXPECT_NE(indexOf(app.lines(), "notch shell: hook sink failed"), -1);
    EXPECT_TRUE(app.output().contains(
        "overbrow: Another copy of Tarnwick is already listening on the hook socket "
        "~/.local/share/TarnwickVantrel/agents/hook.sock, so this one takes none of your "
        "agents’ requests. Quit the other copy, then press Retry in the Agents tab.\n"))
        << app.output().toStdString();
    EXPECT_EQ(app.stop(SIGTERM), 0) << app.output().toStdString();
    // The other program's socket stays where it was.
    EXPECT_TRUE(std::filesystem::is_socket(path));
}

TEST(NotchShellStartup, TheFirstLaunchPresentsTheOnboardingAndTheNextKeepsTheSinkSwitch) {
    App app;
    withoutTheTool(app);
    app.env().insert("TARNWICK_NOTCH_LEGACY", "1");
    // Where the program can have a loopback of its own, nothing there serves a workspace, so
    // the Work window stays closed.
    const bool privateNetwork = privateNetworkAvailable();
    const auto launch = [&] {
        if (privateNetwork)
            app.start("unshare",
                      {"-rn", "sh", "-c", "ip link set lo up && exec \"$0\"", program()});
        else
            app.start();
    };
    launch();
    ASSERT_TRUE(app.waitFor("notch shell: onboarding presented")) << app.output().toStdString();
    if (privateNetwork) {
        EXPECT_TRUE(app.waitFor("work window left closed: no workspace service"))
            << app.output().toStdString();
        EXPECT_EQ(indexOf(app.lines(), "work window shown"), -1);
    }
    EXPECT_EQ(app.stop(SIGTERM), 0) << app.output().toStdString();

    // The same home again, with the sink switched off for the launch: no onboarding, and no
    // socket.
    QFile stored(app.home() + "/.config/TarnwickVantrel/defaults.json");
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    QJsonObject defaults = QJsonDocument::fromJson(stored.readAll()).object();
    stored.close();
    EXPECT_EQ(defaults.value("TarnwickVantrel.OnboardingAutoPresented"), QJsonValue(true));
    defaults.insert("TarnwickVantrel.HookSinkEnabled", false);
    writeDefaults(app, QJsonDocument(defaults).toJson());
    app.clearOutput();
    launch();
    // The launch goes on to wait for consent only once the shell is in place.
    ASSERT_TRUE(app.waitFor("waiting for consent")) << app.output().toStdString();
    EXPECT_NE(indexOf(app.lines(), "notch shell: awareness placed"), -1);
    EXPECT_NE(indexOf(app.lines(), "notch shell: hook sink off at launch"), -1);
    EXPECT_EQ(indexOf(app.lines(), "notch shell: onboarding presented"), -1);
    EXPECT_FALSE(std::filesystem::exists(socketPath(app)));
    EXPECT_EQ(app.stop(SIGTERM), 0) << app.output().toStdString();
}
