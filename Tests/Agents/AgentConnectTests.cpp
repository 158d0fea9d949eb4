#include "AgentStandIns.h"

#include "Overbrow/Agents/TarnwickAgentSettings.h"

#include <QCoroTask>

#include <sys/stat.h>

using namespace overbrow;
using namespace agentstest;
using H = TarnwickHarnessID;
using Status = TarnwickAgentService::HarnessStatus;

namespace {

Call call(const QString &tool, const QStringList &args) {
    return {tool, args};
}

} // namespace

TEST_F(AgentFixture, ConnectBeforeConsentChangesNothing) {
    // Both tools are present, so only the missing consent answer can be what holds the commands
    // back.
    installTools({"tarnwick", "claude"});
    auto service = makeService();
    QCoro::waitFor(service->connect(H::claudeCode));
    QCoro::waitFor(service->disconnect(H::claudeCode));
    // The keys have to be absent altogether; an empty list stored under either would already count
    // as a change.
    EXPECT_FALSE(defaults->contains(WorkConsentStore::allowedAgentsKey));
    EXPECT_FALSE(defaults->contains(WorkConsentStore::disconnectedAgentsKey));
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(AgentFixture, ConnectClaudeRunsItsOwnAddCommand) {
    installTools({"tarnwick", "claude"});
    // An empty set is still an answer: consent has been given with no harness chosen. Connecting
    // by hand then works and adds the harness to the allowed ones, as mayAutoConnect shows below.
    answerConsent({});
    auto service = makeService();
    QCoro::waitFor(service->connect(H::claudeCode));
    EXPECT_EQ(service->state(H::claudeCode), Status::connected());
    EXPECT_TRUE(service->connecting().empty());
    EXPECT_TRUE(service->installed().contains(H::claudeCode));
    // The full list is compared, so for this harness there is no listing before or after the add.
    // The server is registered by the tool's absolute path, not by its bare name.
    EXPECT_EQ(calls(), (QList<Call>{call("claude", {"mcp", "add", "--scope", "user", "tarnwick",
                                                    "--", bin + "/tarnwick", "mcp"})}));
    EXPECT_TRUE(WorkConsentStore(*defaults).mayAutoConnect(H::claudeCode));
    EXPECT_EQ(TarnwickAgentSettings::detail(H::claudeCode, *service), "Connected");
    EXPECT_TRUE(TarnwickAgentSettings::offersDisconnect(H::claudeCode, *service));
}

TEST_F(AgentFixture, ConnectOfAMissingHarnessOrToolSaysSo) {
    installTools({"tarnwick"});
    answerConsent({});
    auto service = makeService();
    QCoro::waitFor(service->connect(H::grok));
    EXPECT_EQ(service->state(H::grok), Status::notInstalled());
    EXPECT_FALSE(service->installed().contains(H::grok));
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_FALSE(TarnwickAgentSettings::offersConnect(H::grok, *service));

    // Now both the harness and the tool are missing, and the message is about the tool, so that
    // check comes before the one for the harness.
    QFile::remove(bin + "/tarnwick");
    QCoro::waitFor(service->connect(H::grok));
    EXPECT_EQ(service->state(H::grok),
              Status::failed("Tarnwick CLI was not found. Install Tarnwick and try again."));
}

TEST_F(AgentFixture, CodexConnectGoesThroughUpRepairsMarkersAndRetriesWithEnrollment) {
    installTools({"tarnwick", "codex"});
    // The begin marker has no matching end. The repair has to drop that one line and keep "b = 2"
    // after it, giving "a = 1\nb = 2\n".
    const QString toml =
        writeHome(".codex/config.toml", "a = 1\n# BEGIN tarnwick-connect\nb = 2\n");
    ::chmod(toml.toLocal8Bit().constData(), 0640);
    // The rule counts once, so the first connect fails for want of an enrolled agent and the
    // second, with --enroll, succeeds.
    rules("tarnwick", R"({"rules":[{"match":["connect"],"times":1,"exit":1,
        "stderr":"{\"error\":{\"message\":\"No Enrolled Recipient Agent. Run tarnwick connect --enroll.\"}}"}]})");
    answerConsent({H::codex});
    auto service = makeService();
    QCoro::waitFor(service->connect(H::codex));
    EXPECT_EQ(service->state(H::codex), Status::connected());
    const QString tool = bin + "/tarnwick";
    // Traced in order: a listing, the service brought up, a second listing, the connect that is
    // refused, and the same connect repeated with --enroll. The adding is left to the tarnwick
    // tool; codex itself is only asked to list.
    EXPECT_EQ(calls(), (QList<Call>{
                           call("codex", {"mcp", "list"}),
                           call("tarnwick", {"up", "--no-open", "--output", "json"}),
                           call("codex", {"mcp", "list"}),
                           call("tarnwick", {"connect", "--harness", "codex", "--output", "json"}),
                           call("tarnwick",
                                {"connect", "--harness", "codex", "--output", "json", "--enroll"}),
                       }));
    EXPECT_EQ(testsupport::readFile(toml.toStdString()), "a = 1\nb = 2\n");
    struct stat info {};
    ASSERT_EQ(::stat(toml.toLocal8Bit().constData(), &info), 0);
    // The mask leaves only the permission bits, so the mode set above must outlive the rewrite of
    // the file.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(AgentFixture, EnrollmentIsNotRetriedForGrokAndFailuresLoseCommandLines) {
    installTools({"tarnwick", "grok"});
    // The same complaint that makes Codex retry with enrollment. Here it ends the attempt, and the
    // reported state keeps the first sentence but loses the one that tells the user to run a
    // command.
    rules("grok", R"({"rules":[{"match":["add"],"exit":1,
        "stderr":"No enrolled recipient agent. Run `tarnwick onboard` first."}]})");
    answerConsent({});
    auto service = makeService();
    QCoro::waitFor(service->connect(H::grok));
    EXPECT_EQ(service->state(H::grok), Status::failed("No enrolled recipient agent."));
    EXPECT_EQ(callsOf("grok").size(), 2); // the check and one add, no retry
}

TEST_F(AgentFixture, ConflictThatIsAlreadyConfiguredEndsConnected) {
    installTools({"tarnwick", "pi"});
    // The first listing has no entry, so an add is tried; it fails with a conflict. The one-time
    // rule is then used up, the next listing shows the server, and that outweighs the failed add.
    rules("pi", R"({"rules":[{"match":["add"],"exit":1,"stderr":"configuration conflict"},
                              {"match":["list"],"times":1,"stdout":"none\n"},
                              {"match":["list"],"stdout":"  tarnwick: x mcp\n"}]})");
    answerConsent({});
    auto service = makeService();
    QCoro::waitFor(service->connect(H::pi));
    EXPECT_EQ(service->state(H::pi), Status::connected());
}

TEST_F(AgentFixture, ConnectRefusedWhileStartingTheServiceOnlyRecordsTheChoice) {
    installTools({"tarnwick", "claude"});
    rules("tarnwick", R"({"rules":[{"match":["up"],"hang":true}]})");
    viewerUp = false;
    answerConsent({});
    auto service = makeService();
    // The task is kept rather than awaited, because the up command hangs by its rule and the
    // connect below has to arrive while it is still running.
    auto start = service->startUp(bin + "/tarnwick", io.environment);
    ASSERT_TRUE(waitUntil([&] { return service->upInProgress(); }));
    EXPECT_EQ(TarnwickAgentSettings::detail(H::claudeCode, *service),
              "Tarnwick is still starting.");
    QCoro::waitFor(service->connect(H::claudeCode));
    EXPECT_TRUE(WorkConsentStore(*defaults)
                    .agents(WorkConsentStore::allowedAgentsKey)
                    .contains(H::claudeCode));
    EXPECT_TRUE(service->connecting().empty());
    EXPECT_TRUE(callsOf("claude").isEmpty());
    // Ends the hanging command before its task is awaited on the next line.
    service->stopOwnedUp();
    EXPECT_EQ(QCoro::waitFor(std::move(start)), TarnwickAgentService::ViewerStart::stillStarting);
}

TEST_F(AgentFixture, ConnectThatRunsOutOfTimeSaysSo) {
    installTools({"tarnwick", "claude"});
    rules("claude", R"({"rules":[{"match":["add"],"hang":true,"ignoreTerm":true}]})");
    answerConsent({});
    auto timings = fastTimings();
    timings.commandTimeout = 0.3;
    auto service = makeService(timings);
    QCoro::waitFor(service->connect(H::claudeCode));
    EXPECT_EQ(service->state(H::claudeCode),
              Status::failed("Connecting Claude Code took too long. Try again from Settings."));
}

TEST_F(AgentFixture, DisconnectPiThatStillListsTheServer) {
    installTools({"tarnwick", "pi"});
    // The remove has no rule and succeeds, yet the listing still shows the server. The service
    // goes by the listing and reports a failure.
    rules("pi", R"({"rules":[{"match":["list"],"stdout":"tarnwick: t mcp\n"}]})");
    answerConsent({H::pi});
    auto service = makeService();
    QCoro::waitFor(service->disconnect(H::pi));
    EXPECT_EQ(service->state(H::pi), Status::failed("Pi still has a Tarnwick connection."));
    EXPECT_EQ(callsOf("pi").first(), call("pi", {"mcp", "remove", "tarnwick"}));
    // The user's choice is stored even though the removal failed: Pi moves from the allowed to the
    // disconnected harnesses, so the failed state and the stored wish stand side by side.
    WorkConsentStore store(*defaults);
    EXPECT_TRUE(store.agents(WorkConsentStore::disconnectedAgentsKey).contains(H::pi));
    EXPECT_FALSE(store.agents(WorkConsentStore::allowedAgentsKey).contains(H::pi));
}

TEST_F(AgentFixture, DisconnectFailuresAndSuccess) {
    installTools({"tarnwick", "claude", "codex"});
    answerConsent({H::claudeCode});
    setRegistered("codex", true);
    auto service = makeService();
    QCoro::waitFor(service->disconnect(H::codex));
    // A clean disconnect leaves no state at all rather than a status of its own.
    EXPECT_EQ(service->state(H::codex), std::nullopt);
    EXPECT_EQ(callsOf("codex").first(), call("codex", {"mcp", "remove", "tarnwick"}));

    // Set after the service was made, and it still applies to the next run. Of the message only
    // "Could not remove." is kept; the advice about a command option is cut.
    rules("claude", R"({"rules":[{"match":["remove"],"exit":1,
        "stderr":"Could not remove. Use --scope project instead."}]})");
    QCoro::waitFor(service->disconnect(H::claudeCode));
    EXPECT_EQ(service->state(H::claudeCode), Status::failed("Could not remove."));
    EXPECT_EQ(callsOf("claude").first(),
              call("claude", {"mcp", "remove", "--scope", "user", "tarnwick"}));
    QFile::remove(bin + "/claude");
    QCoro::waitFor(service->disconnect(H::claudeCode));
    EXPECT_EQ(service->state(H::claudeCode), Status::failed("Claude Code was not found."));
}

TEST_F(AgentFixture, DisconnectIsRefusedWhileAConnectOfTheSameHarnessRuns) {
    installTools({"tarnwick", "claude"});
    answerConsent({});
    auto service = makeService();
    // A QCoro task runs at once up to its first suspension, so the harness is already marked as
    // connecting on the next line, before anything is awaited.
    auto connecting = service->connect(H::claudeCode);
    ASSERT_TRUE(service->connecting().contains(H::claudeCode));
    EXPECT_EQ(TarnwickAgentSettings::detail(H::claudeCode, *service), "Connecting…");
    // Returns without queueing anything for later: once the connect ends, the harness is connected
    // and still allowed, and the add is the only command claude was given.
    QCoro::waitFor(service->disconnect(H::claudeCode));
    EXPECT_TRUE(service->disconnecting().empty());
    QCoro::waitFor(std::move(connecting));
    EXPECT_EQ(service->state(H::claudeCode), Status::connected());
    WorkConsentStore store(*defaults);
    EXPECT_TRUE(store.agents(WorkConsentStore::allowedAgentsKey).contains(H::claudeCode));
    EXPECT_FALSE(store.agents(WorkConsentStore::disconnectedAgentsKey).contains(H::claudeCode));
    EXPECT_TRUE(callsOf("claude").size() == 1);
}

TEST_F(AgentFixture, OpenCodeUnsafeSettingsAreNeverEdited) {
    installTools({"tarnwick", "opencode"});
    // The comment line makes this more than plain JSON, and parsing and writing it back would lose
    // that line. The service has to refuse both ways, and the file is compared byte for byte at
    // the end.
    const QByteArray commented = "{\n // mine\n \"mcp\": {\"tarnwick\": {}}\n}\n";
    const QString jsonc = writeHome(".config/opencode/opencode.jsonc", commented);
    answerConsent({H::opencode});
    auto service = makeService();
    QCoro::waitFor(service->connect(H::opencode));
    EXPECT_EQ(service->state(H::opencode),
              Status::failed("The OpenCode Tarnwick entry could not be read safely."));
    EXPECT_TRUE(callsOf("tarnwick").isEmpty()); // neither `up` nor `connect`
    QCoro::waitFor(service->disconnect(H::opencode));
    EXPECT_EQ(service->state(H::opencode),
              Status::failed("The OpenCode Tarnwick entry could not be removed safely."));
    // Still offered after the failure, so the user can try again once the file has been changed.
    EXPECT_TRUE(TarnwickAgentSettings::offersDisconnect(H::opencode, *service));
    EXPECT_EQ(testsupport::readFile(jsonc.toStdString()), commented.toStdString());
}

TEST_F(AgentFixture, OpenCodeDisconnectEditsTheSettingsKeepingModeAndLink) {
    // There is no opencode tool here, so disconnecting must work through the settings file alone.
    // With no file yet either, the first call has nothing to remove and ends without a state.
    installTools({"tarnwick"});
    answerConsent({H::opencode});
    auto service = makeService();
    QCoro::waitFor(service->disconnect(H::opencode));
    EXPECT_EQ(service->state(H::opencode), std::nullopt);

    const QString real =
        writeHome("dotfiles/opencode.json", R"({"theme":"x","mcp":{"tarnwick":{"type":"local"}}})");
    ::chmod(real.toLocal8Bit().constData(), 0600);
    QDir().mkpath(homePath(".config/opencode"));
    const QString link = homePath(".config/opencode/opencode.json");
    // The settings path is a link to a file elsewhere. Replacing the path itself would leave a
    // plain file there, so the test checks that the link survives and that the edit lands in the
    // real file, with its mode and other keys kept.
    ASSERT_TRUE(QFile::link(real, link));
    QCoro::waitFor(service->disconnect(H::opencode));
    EXPECT_EQ(service->state(H::opencode), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    auto text = testsupport::readFile(real.toStdString());
    EXPECT_EQ(text.find("tarnwick"), std::string::npos);
    EXPECT_NE(text.find("\"theme\""), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(real.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AgentFixture, ListingsAndDisconnectsThatRunOutOfTime) {
    installTools({"tarnwick", "pi", "grok"});
    rules("pi", R"({"rules":[{"match":["list"],"stdout":"tarnwick: t mcp\n","hang":true,
                              "ready":"pi-listed"}]})");
    rules("grok", R"({"rules":[{"match":["remove"],"hang":true}]})");
    answerConsent({});
    auto timings = fastTimings();
    timings.commandTimeout = 0.3;
    // A listing stopped at its limit still counts for what it printed. Only a run in which the
    // stand-in printed before the limit (it marks a file once it has) shows that, and a loaded
    // machine may start it later than any fixed limit: such a run is repeated with a longer one.
    bool judged = false;
    // Doubles from 0.3 while below 30, so there are at most seven tries, the last at 19.2 seconds.
    for (timings.listTimeout = 0.3; timings.listTimeout < 30 && !judged; timings.listTimeout *= 2) {
        // The mark and the recorded calls are cleared so that each try is judged on its own run.
        QFile::remove(state + "/pi-listed");
        clearCalls();
        auto service = makeService(timings);
        QCoro::waitFor(service->connect(H::pi));
        if (QFileInfo::exists(state + "/pi-listed")) {
            EXPECT_EQ(service->state(H::pi), Status::connected());
            // The printed listing was enough; no add followed it.
            EXPECT_EQ(callsOf("pi").size(), 1);
            judged = true;
        }
    }
    EXPECT_TRUE(judged) << "the listing never got as far as its ready mark";
    auto service = makeService(timings);
    QCoro::waitFor(service->disconnect(H::grok));
    EXPECT_EQ(service->state(H::grok), Status::failed("Disconnecting Grok took too long."));
    // A harness that timed out must leave this set.
    EXPECT_TRUE(service->disconnecting().empty());
}
