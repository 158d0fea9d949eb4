#include "AgentStandIns.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/NotificationHub.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>

using namespace overbrow;
using namespace agentstest;
using H = TarnwickHarnessID;
using Status = TarnwickAgentService::HarnessStatus;
using Start = TarnwickAgentService::ViewerStart;

TEST_F(AgentFixture, StartUpReadyAtTheFirstListeningReportAndStoppedAtQuit) {
    installTools({"tarnwick"});
    // With the probe answering no, readiness can come only from the tool's own listening report.
    viewerUp = false;
    auto service = makeService();
    EXPECT_EQ(QCoro::waitFor(service->startUp(bin + "/tarnwick", io.environment)), Start::ready);
    EXPECT_FALSE(service->upInProgress());
    EXPECT_EQ(service->startupFailure(), std::nullopt);
    EXPECT_EQ(callsOf("tarnwick").first().args,
              (QStringList{"up", "--no-open", "--output", "json", "--no-connect"}));
    // Start-up is over but the child runs on, so the service still owns it. Ownership ends only
    // when the child has gone, which is why the end is waited for.
    EXPECT_TRUE(service->ownsRunningService());
    service->stopOwnedUp();
    EXPECT_TRUE(waitUntil([&] { return !service->ownsRunningService(); }));
}

// Covers a tool that exits without a listening report. An address already in use counts as ready,
// and so does a clean exit when the probe answers. Otherwise start-up fails, with the message from
// the tool's JSON error if there is one and a general text if not.
TEST_F(AgentFixture, StartUpOutcomesWhenTheToolExits) {
    installTools({"tarnwick"});
    viewerUp = false;
    struct Case {
        const char *rule;
        bool viewerAnswers;
        Start expected;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {R"({"match":["up"],"exit":1,"stderr":"Error: listen EADDRINUSE 127.0.0.1:9415"})", false,
         Start::ready, std::nullopt},
        {R"({"match":["up"],"exit":0,"stdout":"started nothing\n"})", true, Start::ready,
         std::nullopt},
        {R"({"match":["up"],"exit":3,"stderr":"{\"error\":{\"message\":\"Port refused. Run tarnwick doctor.\"}}"})",
         false, Start::failed, QString("Port refused.")},
        {R"({"match":["up"],"exit":0})", false, Start::failed, QString("Tarnwick did not start.")},
    };
    for (const Case &c : cases) {
        // Rewrites the rule file for each case, and a new service below keeps one case's failure
        // text out of the next.
        rules("tarnwick", QString(R"({"rules":[%1]})").arg(c.rule));
        viewerUp = c.viewerAnswers;
        auto service = makeService();
        EXPECT_EQ(QCoro::waitFor(service->startUp(bin + "/tarnwick", io.environment)), c.expected)
            << c.rule;
        EXPECT_EQ(service->startupFailure(), c.failure) << c.rule;
        EXPECT_FALSE(service->upInProgress()) << c.rule;
    }
}

TEST_F(AgentFixture, StartUpOfAMissingToolOwnsNothing) {
    auto service = makeService();
    // Records whether the flag was ever raised, as a brief true and false again would not show in
    // the final state.
    bool everUp = false;
    QObject::connect(service.get(), &TarnwickAgentService::upInProgressChanged,
                     [&] { everUp = everUp || service->upInProgress(); });
    EXPECT_EQ(QCoro::waitFor(service->startUp(bin + "/missing", io.environment)), Start::failed);
    EXPECT_TRUE(service->startupFailure().has_value());
    EXPECT_FALSE(service->startupFailure()->isEmpty());
    EXPECT_FALSE(everUp);
    EXPECT_FALSE(service->ownsRunningService());
}

// The tool hangs without reporting, so the 200 ms deadline passes. Preparation still finishes,
// with "still starting" as a provisional failure and the child kept. Once the probe answers, the
// late connect registers the allowed harness and clears the failure.
TEST_F(AgentFixture, SlowServiceIsStillStartingThenTheLateConnectConnects) {
    installTools({"tarnwick", "claude"});
    rules("tarnwick", R"({"rules":[{"match":["up","--no-connect"],"hang":true}]})");
    viewerUp = false;
    answerConsent({H::claudeCode});
    auto timings = fastTimings();
    timings.startupDeadline = std::chrono::milliseconds(200);
    auto service = makeService(timings);
    int connected = 0;
    // Subscribed before preparation starts, so that no notification can be missed.
    NotificationHub::shared().observe(TarnwickAgentService::agentsDidConnect, service.get(),
                                      [&](const QVariant &) { ++connected; });
    QCoro::waitFor(service->prepare());
    EXPECT_TRUE(service->prepareFinished());
    EXPECT_TRUE(service->upInProgress());
    EXPECT_EQ(service->startupFailure(), QString("Tarnwick is still starting."));
    // Only the probe changes; the tool itself stays silent. The late connect therefore has to find
    // this out by asking again, every 30 ms here.
    viewerUp = true;
    ASSERT_TRUE(waitUntil([&] { return connected == 1; }));
    EXPECT_EQ(service->startupFailure(), std::nullopt);
    EXPECT_FALSE(service->upInProgress());
    EXPECT_EQ(service->state(H::claudeCode), Status::connected());
    service->stopOwnedUp();
}

// Two deadlines run one after the other: after 100 ms preparation returns with the start-up still
// in progress, and after 300 ms of late connecting the service gives up and the failure becomes
// final.
TEST_F(AgentFixture, LateConnectGivesUpWhenTheServiceStaysSilent) {
    installTools({"tarnwick"});
    rules("tarnwick", R"({"rules":[{"match":["up","--no-connect"],"hang":true}]})");
    viewerUp = false;
    answerConsent({});
    auto timings = fastTimings();
    timings.startupDeadline = std::chrono::milliseconds(100);
    timings.lateConnectDeadline = std::chrono::milliseconds(300);
    auto service = makeService(timings);
    QCoro::waitFor(service->prepare());
    ASSERT_TRUE(waitUntil([&] { return !service->upInProgress(); }));
    EXPECT_EQ(service->startupFailure(), QString("Tarnwick did not start."));
    service->stopOwnedUp();
}

TEST_F(AgentFixture, QuitDuringTheStartUpWaitReturnsAtOncePublishingNothing) {
    installTools({"tarnwick"});
    rules("tarnwick", R"({"rules":[{"match":["up"],"hang":true}]})");
    viewerUp = false;
    auto timings = fastTimings();
    // Kept at a minute so that a prompt return can be due only to `stopOwnedUp`, not to the
    // deadline.
    timings.startupDeadline = std::chrono::milliseconds(60000);
    answerConsent({});
    auto service = makeService(timings);
    // Not awaited yet: the preparation has to be suspended in its start-up wait when the stop
    // arrives.
    auto preparing = service->prepare();
    ASSERT_TRUE(waitUntil([&] { return service->upInProgress(); }));
    const auto failure = service->startupFailure();
    service->stopOwnedUp();
    QCoro::waitFor(std::move(preparing));
    EXPECT_TRUE(service->prepareFinished());
    // Stopping on purpose is not a start-up failure, so the published text must be the one from
    // before the stop.
    EXPECT_EQ(service->startupFailure(), failure);
    EXPECT_FALSE(service->upInProgress());
    EXPECT_TRUE(waitUntil([&] { return !service->ownsRunningService(); }));
}

TEST_F(AgentFixture, PreparationWithoutTheToolFailsEveryInstalledHarness) {
    // The configuration file alone makes Claude Code count as installed, without a `claude` on the
    // PATH. Codex has neither, so it stays "not installed" and does not get the error.
    writeHome(".claude.json", "{}");
    answerConsent({H::claudeCode});
    auto service = makeService();
    EXPECT_TRUE(QCoro::waitFor(service->waitForConsent()));
    QCoro::waitFor(service->prepare());
    const QString missing = "Tarnwick CLI was not found. Install Tarnwick and try again.";
    EXPECT_EQ(service->startupFailure(), missing);
    EXPECT_EQ(service->state(H::claudeCode), Status::failed(missing));
    EXPECT_EQ(service->state(H::codex), Status::notInstalled());
    EXPECT_TRUE(service->prepareFinished());
    // Without the tool the preparation ends before it asks whether the service is up.
    EXPECT_EQ(viewerProbes, 0);
}

TEST_F(AgentFixture, PreparationRunsOnceAndConnectsOnlyAllowedHarnesses) {
    installTools({"tarnwick", "claude", "pi"});
    answerConsent({H::claudeCode}, {H::pi});
    setRegistered("pi", true);
    auto service = makeService();
    // The second call comes before the first is awaited. Both must complete, yet the recorded
    // calls below show the work of a single run.
    auto first = service->prepare();
    auto second = service->prepare();
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(service->state(H::claudeCode), Status::connected());
    EXPECT_EQ(service->state(H::pi), Status::connected()); // found configured, left alone
    // Just the lookup ran; nothing was added or removed for a harness the user had disconnected.
    EXPECT_EQ(callsOf("pi"), (QList<Call>{{"pi", {"mcp", "list"}}}));
    // The probe answers yes by default, so the service counts as running and `up` is not needed.
    EXPECT_EQ(callsOf("tarnwick").size(), 0);
    EXPECT_EQ(service->startupFailure(), std::nullopt);
    // Once prepared, neither another preparation nor a detection probes the service again.
    const int probes = viewerProbes;
    QCoro::waitFor(service->prepare());
    QCoro::waitFor(service->detect());
    EXPECT_EQ(viewerProbes, probes);
}

TEST_F(AgentFixture, PrepareBeforeConsentDoesNothingAndTheAnswerReleasesTheWait) {
    auto service = makeService();
    QCoro::waitFor(service->prepare());
    EXPECT_FALSE(service->prepareFinished());
    EXPECT_TRUE(service->needsConsent());
    bool released = false;
    // The lambda object is gone at the end of this statement while its coroutine is still
    // suspended. It therefore captures nothing and takes pointers as parameters, which are copied
    // into the coroutine's frame.
    detach([](TarnwickAgentService *s, bool *done) -> QCoro::Task<> {
        *done = co_await s->waitForConsent();
    }(service.get(), &released));
    // `waitForConsent` must still be suspended here, or the release after the answer would prove
    // nothing.
    EXPECT_FALSE(released);
    service->answerConsent({H::codex}, {}, true);
    EXPECT_TRUE(waitUntil([&] { return released; }));
    EXPECT_FALSE(service->needsConsent());
    EXPECT_TRUE(service->listsSessions());
}

// The two harnesses are found in different ways: codex by its executable and its registration,
// Claude Code by the `tarnwick` entry in its configuration file. No consent has been given, so
// detection does not depend on it.
TEST_F(AgentFixture, DetectBeforePreparationPublishesInstalledAndConfigured) {
    installTools({"tarnwick", "codex"});
    setRegistered("codex", true);
    writeHome(".claude.json", R"({"mcpServers":{"tarnwick":{"command":"t"}}})");
    auto service = makeService();
    QCoro::waitFor(service->detect());
    EXPECT_EQ(service->installed(), (TarnwickAgentService::HarnessSet{H::codex, H::claudeCode}));
    EXPECT_EQ(service->state(H::codex), Status::connected());
    EXPECT_EQ(service->state(H::claudeCode), Status::connected());
    EXPECT_EQ(service->state(H::grok), Status::notInstalled());
    EXPECT_TRUE(service->prepareFinished());
}

namespace {

// A loopback server that answers every request with one fixed status line.
class FixedAnswer : public QTcpServer {
public:
    explicit FixedAnswer(QByteArray status) : status_(std::move(status)) {
        // Port 0 lets the system pick a free port, which `url` then reads back, so parallel runs
        // do not collide.
        listen(QHostAddress::LocalHost, 0);
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    // Sent at the first bytes received, without parsing the request. The Location
                    // header matters for the 302 case: it gives a client that follows redirects
                    // somewhere else to go.
                    socket->write("HTTP/1.1 " + status_ +
                                  "\r\nLocation: http://127.0.0.1:1/health\r\n"
                                  "Content-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/health").arg(serverPort())); }

private:
    QByteArray status_;
};

} // namespace

// Success means exactly 200. A 204 is refused although it is a success status, and a 302 counts as
// no answer.
TEST(TarnwickAgentHealth, OnlyA200Answers) {
    const std::pair<QByteArray, bool> cases[] = {
        {"200 OK", true}, {"204 No Content", false}, {"302 Found", false}, {"500 Oops", false}};
    for (const auto &[status, answers] : cases) {
        FixedAnswer server(status);
        EXPECT_EQ(QCoro::waitFor(
                      TarnwickAgentService::healthAnswers(server.url(), std::chrono::seconds(2))),
                  answers)
            << status.toStdString();
    }
    QTcpServer closed;
    // Listening first and closing again yields a port that was just free, so the probe meets a
    // refused connection.
    closed.listen(QHostAddress::LocalHost, 0);
    const QUrl gone(QString("http://127.0.0.1:%1/health").arg(closed.serverPort()));
    closed.close();
    EXPECT_FALSE(
        QCoro::waitFor(TarnwickAgentService::healthAnswers(gone, std::chrono::seconds(2))));
}

TEST_F(AgentFixture, LookupsAndRememberedId) {
    installTools({"tarnwick", "pi"});
    // A folder named `pi` on the search path, which must not be taken for the executable.
    QDir().mkpath(scratch.path().string().c_str() + QString("/folder/pi"));
    auto service = makeService();
    const QString tool = bin + "/tarnwick";
    // The bare name `tarnwick` gives the known tool path, even one that does not exist like
    // `/x/tarnwick`. An absolute path is returned as it is.
    EXPECT_EQ(service->launchPath("tarnwick", tool, ""), tool);
    EXPECT_EQ(service->launchPath("tarnwick", "/x/tarnwick", ""), "/x/tarnwick");
    EXPECT_EQ(service->launchPath("/abs/claude", tool, ""), "/abs/claude");
    const QString folder = QString::fromStdString((scratch.path() / "folder").string());
    // The search passes over the empty entries, the folder holding a directory `pi` and the
    // relative entry, and finds the tool in the last one.
    EXPECT_EQ(TarnwickAgentService::executable("pi", "::" + folder + ":relative:" + bin),
              bin + "/pi");
    EXPECT_EQ(TarnwickAgentService::executable("pi", folder), std::nullopt);

    // Surrounding white space is trimmed on reading, and an id of nothing but blanks counts as
    // none.
    defaults->setString(TarnwickAgentService::thisMacWorkspaceIdKey, "  ws-1 \n");
    EXPECT_EQ(TarnwickAgentService::rememberedThisMacWorkspaceId(*defaults), QString("ws-1"));
    defaults->setString(TarnwickAgentService::thisMacWorkspaceIdKey, "   ");
    EXPECT_EQ(TarnwickAgentService::rememberedThisMacWorkspaceId(*defaults), std::nullopt);
    int writes = 0;
    QObject::connect(defaults.get(), &UserDefaults::changed, [&] { ++writes; });
    // The id is trimmed before it is stored: " ws-2 " is written as "ws-2". The second call finds
    // the same value and writes nothing, so one change is signalled.
    TarnwickAgentService::rememberThisMacWorkspaceId(" ws-2 ", *defaults);
    TarnwickAgentService::rememberThisMacWorkspaceId("ws-2", *defaults);
    EXPECT_EQ(writes, 1);
}
