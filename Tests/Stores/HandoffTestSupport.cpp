/*
 * Builds the fixtures that handoff tests start from. Packets come from one sample that
 * signedPacket() signs with a fixed key, and repositories are made by running the real git in a
 * given folder. compose() drives a store through one request and blocks until it settles.
 * AgentStandIn changes the process environment so that programs looked up by name resolve to a
 * script, then reads back what that script logged. RecordingLauncher stands in where nothing
 * should run, leaving the test to play the agent's exit.
 */
#include "Stores/HandoffTestSupport.h"

#include "Overbrow/Foundation/CommandRunner.h"
#include "Support/Wait.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QFile>

#include <gtest/gtest.h>

namespace handofftest {

using namespace overbrow;

// The cast has to be explicit, since std::chrono does not turn floating-point seconds into a
// coarser integer duration by itself.
IntakeTime at(double seconds) {
    return IntakeTime(
        std::chrono::duration_cast<IntakeTime::duration>(std::chrono::duration<double>(seconds)));
}

// Built on the first call and shared afterwards, so references stay valid for the rest of the run.
// The result of fromSeed is dereferenced unchecked, which relies on a 32-byte seed being accepted.
const tarnwick::HandoffSigner &signer() {
    static const tarnwick::HandoffSigner key =
        *tarnwick::HandoffSigner::fromSeed(std::string(32, '\7'));
    return key;
}

// The escape is octal: '\11' is the byte 9, not 11.
const tarnwick::HandoffSigner &otherSigner() {
    static const tarnwick::HandoffSigner key =
        *tarnwick::HandoffSigner::fromSeed(std::string(32, '\11'));
    return key;
}

// A negative `remaining` gives a packet that has already expired at `now`.
tarnwick::HandoffPacket livePacket(double now, double remaining) {
    tarnwick::HandoffPacket p;
    p.schemaVersion = 1;
    p.id = "0123456789ab";
    p.createdAt = now - 3600;
    p.expiresAt = now + remaining;
    p.task = "Finish the parser rewrite";
    p.repoName = "overbrow";
    p.baseCommit = "0123456789abcdef0123456789abcdef01234567";
    // The branch is derived from the id, and the code location below copies branch and commit, so
    // both must be set before it. A test that changes one of them later has to change the copies
    // too.
    p.branch = std::string(tarnwick::handoffBranchPrefix) + p.id;
    p.code = {p.branch, p.baseCommit, tarnwick::CodeLocationKind::thisMac, std::nullopt};
    p.context = {{{"test run", "ctest -R Parser"}, "The parser tests pass"}};
    p.remaining = {"Handle nested quotes"};
    p.contract = {"Keep the public interface"};
    p.receivingInstructions = "Start from the failing test";
    p.fromAgent = tarnwick::AgentKind::claudeCode;
    p.fromSession = "session-1";
    p.reason = tarnwick::HandoffReason::usageLimit;
    p.destination = {tarnwick::AgentKind::claudeCode, tarnwick::DestinationKind::localAgent,
                     std::nullopt, std::nullopt};
    p.senderName = "Ada";
    return p;
}

// Uses signer(); a test that needs a packet under the other key signs livePacket() with
// otherSigner() itself.
tarnwick::HandoffPacket signedPacket(double now, double remaining) {
    return signer().signDeterministic(livePacket(now, remaining));
}

std::string git(const std::filesystem::path &folder, const QStringList &arguments) {
    CommandRequest request;
    request.launch.executable = QStringLiteral("/usr/bin/git");
    // The identity goes in as `-c` options, which git takes only before the subcommand. With it,
    // commits work on a machine that has no git user configured.
    request.launch.arguments =
        QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Test"), QStringLiteral("-c"),
                    QStringLiteral("user.email=test@example.invalid")} +
        arguments;
    request.launch.workingDirectory = QString::fromStdString(folder.string());
    request.timeout = std::chrono::seconds(60);
    const TarnwickCommandResult result = CommandRunner::blockingRun(request);
    // ASSERT_EQ cannot be used in a function that returns a value, so a failing git marks the test
    // as failed but still returns whatever it printed.
    EXPECT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    return result.standardOutput.trimmed().toStdString();
}

std::string makeRepository(const std::filesystem::path &folder, bool commit) {
    std::filesystem::create_directories(folder);
    git(folder, {QStringLiteral("init"), QStringLiteral("-q")});
    // Without a commit HEAD names nothing yet, and `rev-parse HEAD` would fail, so the empty id is
    // returned first.
    if (!commit)
        return {};
    git(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                 QStringLiteral("-m"), QStringLiteral("start")});
    return git(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
}

RegistrySession session(std::string agent, std::optional<std::string> folder,
                        std::optional<std::string> title) {
    // Process id, terminal and session id are fixed, so two sessions of the same agent get the
    // same key. Title and folder go in here in the opposite order to this function's parameters;
    // both are optional strings, so a swap would still compile.
    return RegistrySession::make({std::move(agent), 4242, std::string("ttys001")},
                                 RegistrySession::State::working, at(kNow),
                                 tarnwick::HookEventKind::preToolUse, std::string("sess-1"),
                                 std::nullopt, std::move(title), std::move(folder), true);
}

HandoffComposeRequest request(RegistrySession session, std::vector<std::string> summaries,
                              std::vector<tarnwick::HookEventKind> kinds) {
    return {std::move(session), std::move(summaries), std::move(kinds)};
}

// True also when composing ended in an error, so callers check which of draft or error they got.
// False means the wait ran out, or the store settled with neither.
bool compose(HandoffComposeStore &store, HandoffComposeRequest request) {
    store.setPendingRequest(std::move(request));
    store.consumePendingRequest();
    return testsupport::waitUntil([&] { return !store.isComposing(); }) &&
           (store.draft() || store.composeError());
}

namespace {

QString q(const std::filesystem::path &path) {
    return QString::fromStdString(path.string());
}

} // namespace

// The old values are read in the initializer list, before the body overwrites them. The
// environment belongs to the whole process, so two of these objects must not overlap unless they
// are destroyed in reverse order.
AgentStandIn::AgentStandIn()
    : savedPath_(qgetenv("PATH")), savedState_(qgetenv("STANDIN_AGENT_DIR")) {
    std::filesystem::create_directories(dir_ / "bin");
    std::filesystem::create_directories(dir_ / "state");
    const QString script =
        q(testsupport::sourceDir() / "Tests" / "StandIns" / "agents" / "agenttool.py");
    for (const char *name : {"claude", "codex", "gemini"})
        QFile::link(script, q(dir_ / "bin" / name));
    // The links come first and shadow any agent of the same name in the system folders. Those stay
    // on the path for ordinary tools, while the rest of the caller's path is dropped.
    qputenv("PATH", (q(dir_ / "bin") + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
    qputenv("STANDIN_AGENT_DIR", q(dir_ / "state").toLocal8Bit());
}

AgentStandIn::~AgentStandIn() {
    qputenv("PATH", savedPath_);
    // qgetenv gives an empty value for an unset variable, so empty is put back as unset.
    if (savedState_.isEmpty())
        qunsetenv("STANDIN_AGENT_DIR");
    else
        qputenv("STANDIN_AGENT_DIR", savedState_);
}

// Replaces earlier rules for the tool. A failed ASSERT leaves only this function; the calling test
// runs on.
void AgentStandIn::rules(const QString &tool, const QString &json) const {
    QFile file(q(dir_ / "state" / (tool.toStdString() + ".json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json.toUtf8());
}

QList<AgentStandIn::Call> AgentStandIn::calls() const {
    QList<Call> result;
    QFile file(q(dir_ / "state" / "calls.jsonl"));
    // No log yet means no calls, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        auto value = tarnwick::JSONValue::parse(line.toStdString());
        // Splitting after the final line feed leaves an empty last piece, skipped here along with
        // lines that do not parse. A line that does parse must hold the strings `tool` and `cwd`
        // and an array of strings `args`, as they are read unchecked below.
        if (line.trimmed().isEmpty() || !value)
            continue;
        Call call;
        call.tool = QString::fromStdString(*(*value)["tool"]->stringValue());
        call.cwd = QString::fromStdString(*(*value)["cwd"]->stringValue());
        for (const auto &arg : *(*value)["args"]->arrayValue())
            call.args << QString::fromStdString(*arg.stringValue());
        result << call;
    }
    return result;
}

bool AgentStandIn::exists(const QString &name) const {
    return std::filesystem::exists(dir_ / "state" / name.toStdString());
}

// A refusal records nothing. Otherwise the three lists grow together, so one index finds a
// command, its handler and its stop token. The handler is not called here: a test calls it to play
// the agent's exit.
std::expected<void, QString> RecordingLauncher::run(const HandoffLaunch::Command &command,
                                                    std::stop_token stop, ExitHandler onExit) {
    if (refuseWith)
        return std::unexpected(*refuseWith);
    commands.push_back(command);
    handlers.push_back(std::move(onExit));
    stops.push_back(std::move(stop));
    return {};
}

} // namespace handofftest
