/*
 * Builds the fixed surroundings of the shell's tests: a viewer client that answers from a table,
 * agent operations that find and start nothing, and a panel environment that stands still. A test
 * fills the replies first, by serveWorkspace or by hand, and then takes a client, because the
 * client works on a copy of the table. The counters are shared instead, so a test can read them
 * while the code under test holds the client or the operations.
 */
#include "ShellTestSupport.h"

#include <QThread>

using namespace overbrow;
using tarnwick::JSONValue;

namespace shelltest {

namespace {
JSONValue ok(JSONValue result) {
    return JSONValue::object({{"ok", true}, {"result", std::move(result)}});
}
} // namespace

// Captures copies rather than this, so the client may outlive the FakeService. Replies changed
// later do not reach a client already made, but calls through any client add to the same counts.
TarnwickViewerClient FakeService::client() const {
    auto replies = this->replies;
    auto calls = this->calls;
    return TarnwickViewerClient(
        [replies, calls](QNetworkRequest, QByteArray body)
            -> QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>> {
            const auto call = JSONValue::parse(body.toStdString());
            // Expects each body to be a JSON object with a text under "method"; nothing else in
            // the request affects the reply.
            const std::string method = *(*call)["method"]->stringValue();
            // Counted before the lookup, so methods without a canned reply are counted too.
            ++(*calls)[method];
            const auto it = replies.find(method);
            const JSONValue reply =
                it != replies.end()
                    ? it->second
                    : JSONValue::object({{"ok", false}, {"message", "Unknown method."}});
            // Even an unknown method answers with status 200; the failure is told only by "ok":
            // false in the envelope.
            co_return TarnwickHTTPReply{200, QByteArray::fromStdString(reply.canonical())};
        });
}

int FakeService::count(const std::string &method) const {
    // Looks up with find, so asking about a method never called adds no entry.
    const auto it = calls->find(method);
    return it == calls->end() ? 0 : it->second;
}

// Replaces the replies of three methods, which agree on the workspace "ws_1". Zero gives an empty
// needsYou list.
void FakeService::serveWorkspace(int needsYou) {
    const JSONValue workspace = JSONValue::object({{"id", "ws_1"}, {"name", "Desktop app"}});
    tarnwick::JSONArray items;
    for (int i = 0; i < needsYou; ++i)
        items.push_back(JSONValue::object({{"id", "need_" + std::to_string(i)},
                                           {"kind", "decision"},
                                           {"summary", "Choose"},
                                           {"status", "open"},
                                           {"reason", "proposed_decision_actionable"}}));
    replies["list_workspaces"] = ok(JSONValue::array({workspace}));
    replies["get_workspace_context"] = ok(JSONValue::object({
        {"workspace", workspace},
        {"openTasks", JSONValue::array()},
        {"findings", JSONValue::array()},
        {"proposedDecisions", JSONValue::array()},
        {"acceptedDecisions", JSONValue::array()},
        {"artifacts", JSONValue::array()},
        {"needsYou", JSONValue(std::move(items))},
        {"needsAttention", JSONValue::array()},
        {"participants", JSONValue::array()},
        {"provenanceSummary", JSONValue::array()},
        {"attentionCoverage", JSONValue::object({{"completeUnderRules", true}})},
        {"slices", JSONValue::object({{"tasks", JSONValue::object({{"truncated", false}})}})},
    }));
    replies["list_agent_sessions"] = ok(JSONValue::object(
        {{"workspaceId", "ws_1"}, {"sessions", JSONValue::array()}, {"truncated", false}}));
}

TarnwickAgentIO QuietAgentIO::io() const {
    TarnwickAgentIO io;
    io.home = QDir::homePath();
    io.workingDirectory = QDir::currentPath();
    // A folder that should not exist, so a search along this PATH finds no real program of the
    // machine.
    io.environment = {{"PATH", "/nonexistent"}};
    auto counter = lookups;
    // Only lookups of this tool are counted; executable below also finds nothing but leaves the
    // counter alone.
    io.tarnwick = [counter]() -> std::optional<QString> {
        ++*counter;
        return std::nullopt;
    };
    io.executable = [](const QString &, const QString &) -> std::optional<QString> {
        return std::nullopt;
    };
    io.run = [](QString, QStringList, Environment, double) -> QCoro::Task<TarnwickCommandResult> {
        co_return TarnwickCommandResult{};
    };
    io.launch = [](const LaunchRequest &) -> std::expected<std::unique_ptr<ChildProcess>, QString> {
        return std::unexpected(QStringLiteral("no launches in tests"));
    };
    io.viewerIsUp = []() -> QCoro::Task<bool> { co_return false; };
    io.sessions = [](const QString &, const Environment &) { return TarnwickSessionReading{}; };
    return io;
}

// Several passes, because handling one event can post another. It does not wait for timers or
// processes; waitUntil is for those.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

overbrow::PanelEnvironment stillPanelEnvironment() {
    using namespace overbrow;
    PanelEnvironment env;
    // Time never advances, so any span measured with this clock is zero.
    env.clock = [] { return 100.0; };
    env.cursor = [] { return QPoint(720, 600); };
    env.screens = [] {
        NotchScreenSnapshot screen;
        screen.id = 1;
        screen.frame = {0, 0, 1440, 900};
        screen.visibleFrame = {0, 0, 1440, 875};
        return std::vector<NotchScreenSnapshot>{screen};
    };
    // The same 900 as the height of the screen above; change both together.
    env.space = [] { return ScreenSpace(900); };
    return env;
}

} // namespace shelltest
