#pragma once

#include "Overbrow/Workspace/TarnwickHarnessID.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace overbrow {

// How a harness gets connected to the tool's server.
enum class TarnwickHarnessConnect { tarnwickConnect, claudeMCP, grokMCP, piMCP };

// One harness found on this Mac.
struct TarnwickHarnessFact {
    TarnwickHarnessID harness;
    bool installed = true;
    TarnwickHarnessConnect connect;

    TarnwickHarnessID id() const { return harness; }
    bool operator==(const TarnwickHarnessFact &) const = default;
};

// A program to run (a bare name that the caller resolves to a path) and its arguments,
// passed as they stand, without a shell.
struct TarnwickAgentCommand {
    QString executableName;
    QStringList arguments;
    bool operator==(const TarnwickAgentCommand &) const = default;
};

// What the tool's `up` output says about the workspace service.
struct TarnwickUpOutcome {
    enum class Kind { listening, failed };
    Kind kind = Kind::failed;
    std::optional<QString> viewerURL; // listening: the link the tool reported, trimmed
    QString message;                  // failed: the sentence for the user

    static TarnwickUpOutcome listening(std::optional<QString> url) {
        return {Kind::listening, std::move(url), {}};
    }
    static TarnwickUpOutcome failed(QString text) { return {Kind::failed, {}, std::move(text)}; }
    bool isListening() const { return kind == Kind::listening; }
    bool operator==(const TarnwickUpOutcome &) const = default;
};

// What a connect command's result says.
struct TarnwickConnectOutcome {
    enum class Kind { connected, failed };
    Kind kind = Kind::failed;
    QString message; // failed only

    static TarnwickConnectOutcome connected() { return {Kind::connected, {}}; }
    static TarnwickConnectOutcome failed(QString text) { return {Kind::failed, std::move(text)}; }
    bool operator==(const TarnwickConnectOutcome &) const = default;
};

// Everything known about the harnesses that needs no process, file or network: detection
// rules, the exact command lines, the reading of the tool's output, and the text edits of the
// agents' settings files. Pure functions, safe on any thread.
namespace TarnwickAgents {

// The text of a harness's JSON settings file, as far as rewriting it is concerned.
enum class TarnwickConfigText { absent, tarnwick, other, unsafe };

std::vector<TarnwickHarnessFact> installed(const QString &home,
                                           const std::function<bool(const QString &)> &fileExists,
                                           const std::function<bool(const QString &)> &executable);

QStringList upArguments();

std::optional<TarnwickAgentCommand> connectCommand(TarnwickHarnessID harness, bool installed,
                                                   const QString &tarnwickExecutable, bool enroll);
std::optional<TarnwickAgentCommand> disconnectCommand(TarnwickHarnessID harness, bool installed);

TarnwickUpOutcome interpretUp(std::optional<std::int32_t> exitCode, const QString &standardOutput,
                              const QString &standardError);
TarnwickConnectOutcome interpretConnect(std::int32_t exitCode, const QString &standardOutput,
                                        const QString &standardError);

bool needsEnrollment(const QString &text);
bool isConfigurationConflict(const QString &text);
bool piAlreadyListed(const QString &listing);
bool grokAlreadyListed(const QString &listing);

bool configurationHasTarnwick(const QString &text);
TarnwickConfigText classifiedConfig(const std::optional<QString> &text);

QString removingUnbalancedTarnwickMarkers(const QString &text);
// The settings text without the tool's server entry, or nothing when there is nothing to
// write (no entry, or a text that cannot be edited safely).
std::optional<QString> removingTarnwickServer(const QString &jsonText);

// Pieces of the rules above, public so that their edge cases can be checked on their own.
std::optional<TarnwickUpOutcome> listeningOutcome(const tarnwick::JSONObject &object);
std::optional<QString> nonempty(const tarnwick::JSONValue *value);
bool reportsExistingListener(const QString &text);
QString startupFailure(const QString &standardOutput, const QString &standardError);
bool listIncludesTarnwick(const QString &listing);
const tarnwick::JSONObject *jsonObject(const tarnwick::JSONObject &object,
                                       std::initializer_list<const char *> path);
// A JSON document as the agents' strict readers take it: UTF-8, no comments, no trailing
// commas, an object or an array at the top.
std::optional<tarnwick::JSONValue> readJSONDocument(const QByteArray &bytes);
// A stable, indented form with keys in order, ending without a line feed.
QString prettyJSON(const tarnwick::JSONValue &value);

// Texts of the agent roster.
inline const QString noneConnected = QStringLiteral("No agent connected");
inline const QString noSessionYet = QStringLiteral("No session yet");
inline const QString waitingForSession = QStringLiteral("No session in this workspace yet.");
inline const QString settingsHint =
    QStringLiteral("Open Settings to connect Codex, Claude Code, OpenCode, Grok, or Pi.");
inline const QString reloadHint = QStringLiteral(
    "A session shows up in the sidebar after you reload the agent or start a new one.");

} // namespace TarnwickAgents
} // namespace overbrow
