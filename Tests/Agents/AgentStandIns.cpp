#include "AgentStandIns.h"

#include "Support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <filesystem>

using namespace overbrow;

namespace agentstest {

namespace {
QString q(const std::filesystem::path &p) {
    return QString::fromStdString(p.string());
}
} // namespace

// The callbacks capture `this` or a pointer to `runner`, so a service made from `io` must be gone
// before the fixture is. In the tests it is a local of the test body, which dies first.
AgentFixture::AgentFixture() {
    home = testsupport::currentHome().qpath();
    bin = q(scratch.path() / "bin");
    state = q(scratch.path() / "state");
    QDir().mkpath(bin);
    QDir().mkpath(state);
    defaults = std::make_unique<UserDefaults>(q(scratch.path() / "defaults.json"));
    // Short waits, so that stopping a child or draining its output does not slow the tests.
    runner.grace = std::chrono::milliseconds(200);
    runner.drainWait = std::chrono::milliseconds(300);

    io.home = home;
    io.workingDirectory = q(scratch.path());
    io.environment = {
        {"PATH", bin + ":/usr/bin:/bin"}, {"HOME", home}, {"STANDIN_AGENT_DIR", state}};
    const QString tool = bin + "/tarnwick";
    // Looks at the file on each call: the tool is missing until `installTools` has linked it.
    io.tarnwick = [tool]() -> std::optional<QString> {
        if (QFileInfo(tool).isExecutable())
            return tool;
        return std::nullopt;
    };
    io.executable = [](const QString &name, const QString &path) {
        return TarnwickAgentService::executable(name, path);
    };
    // Passed by pointer, so a later change to `runner` still applies to the next command.
    RunnerTimings *timings = &runner;
    io.run = [timings](QString executable, QStringList arguments, Environment environment,
                       double timeout) {
        return CommandRunner::runToExit(std::move(executable), std::move(arguments),
                                        std::move(environment), timeout, *timings);
    };
    io.launch = [](const LaunchRequest &request) { return ChildProcess::launch(request); };
    // Counts each probe and answers with the flag as it is at that moment, which lets a test bring
    // the service up halfway through.
    io.viewerIsUp = [this]() -> QCoro::Task<bool> {
        ++viewerProbes;
        co_return viewerUp;
    };
    io.sessions = [](const QString &, const Environment &) { return TarnwickSessionReading{}; };
}

// Each name becomes a symbolic link to the same script.
void AgentFixture::installTools(const QStringList &names) {
    const QString script =
        q(testsupport::sourceDir() / "Tests" / "StandIns" / "agents" / "agenttool.py");
    for (const QString &name : names)
        QFile::link(script, bin + "/" + name);
}

// Truncating replaces the tool's earlier rules, so a test can change them between runs. A failed
// ASSERT leaves only this helper, not the calling test.
void AgentFixture::rules(const QString &tool, const QString &json) {
    QFile file(state + "/" + tool + ".json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json.toUtf8());
}

// The log holds one JSON object per line. No log means no tool has run, which gives an empty list.
// Blank and unparsable lines are skipped, such as the empty piece after the last newline; a line
// that parses must have a string `tool` and an array `args` of strings, because both are
// dereferenced.
QList<Call> AgentFixture::calls() const {
    QList<Call> result;
    QFile file(state + "/calls.jsonl");
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        auto value = tarnwick::JSONValue::parse(line.toStdString());
        if (!value)
            continue;
        Call call;
        call.tool = QString::fromStdString(*(*value)["tool"]->stringValue());
        for (const auto &arg : *(*value)["args"]->arrayValue())
            call.args << QString::fromStdString(*arg.stringValue());
        result << call;
    }
    return result;
}

QList<Call> AgentFixture::callsOf(const QString &tool) const {
    QList<Call> result;
    for (const Call &call : calls()) {
        if (call.tool == tool)
            result << call;
    }
    return result;
}

// Deleting the log is enough, since `calls` takes a missing file as no calls.
void AgentFixture::clearCalls() {
    QFile::remove(state + "/calls.jsonl");
}

// Registration is the mere existence of a marker file: `registered-pi` stands for pi, and its
// contents do not matter.
bool AgentFixture::registered(const QString &harness) const {
    return QFileInfo::exists(state + "/registered-" + harness);
}

void AgentFixture::setRegistered(const QString &harness, bool on) {
    const QString path = state + "/registered-" + harness;
    if (on) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
        QFile::remove(path);
    }
}

QString AgentFixture::writeHome(const QString &relative, const QByteArray &contents) {
    const QString path = home + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    return path;
}

QString AgentFixture::homePath(const QString &relative) const {
    return home + "/" + relative;
}

// Writes the stored answer straight into the defaults, as if the user had consented earlier,
// without going through a service. Tests call it before making the service that should find it.
void AgentFixture::answerConsent(const std::set<TarnwickHarnessID> &allowed,
                                 const std::set<TarnwickHarnessID> &disconnected,
                                 bool listSessions) {
    WorkConsentStore store(*defaults);
    store.save(allowed, WorkConsentStore::allowedAgentsKey);
    store.save(disconnected, WorkConsentStore::disconnectedAgentsKey);
    defaults->setBool(WorkConsentStore::listSessionsKey, listSessions);
    defaults->setInteger(WorkConsentStore::consentVersionKey, 1);
}

std::unique_ptr<TarnwickAgentService> AgentFixture::makeService(TarnwickAgentTimings timings) {
    return std::make_unique<TarnwickAgentService>(*defaults, io, timings);
}

// Short polls with long deadlines: success is noticed within milliseconds, while a slow machine
// does not fail a test by itself.
TarnwickAgentTimings AgentFixture::fastTimings() {
    TarnwickAgentTimings t;
    t.commandTimeout = 10;
    t.listTimeout = 10;
    // The start-up waits end at the stand-in's listening report or exit; their deadlines only
    // bound a test that goes wrong. Tests of the deadlines themselves shorten them with a
    // stand-in that never reports.
    t.startupDeadline = std::chrono::milliseconds(60000);
    t.startupPoll = std::chrono::milliseconds(20);
    t.drainGrace = std::chrono::milliseconds(300);
    t.lateConnectDeadline = std::chrono::milliseconds(60000);
    t.lateConnectInterval = std::chrono::milliseconds(30);
    t.watchInterval = std::chrono::milliseconds(50);
    return t;
}

void letEventsRun(int ms) {
    // The condition never holds, so the loop runs for the full time; the false result is expected
    // and dropped.
    static_cast<void>(waitUntil([] { return false; }, ms));
}

} // namespace agentstest
