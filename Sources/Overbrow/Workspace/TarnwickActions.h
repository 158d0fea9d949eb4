#pragma once

// The runner of the product's command-line tool `tarnwick`: where the tool is found, the
// environment it runs in, and how what it prints becomes a JSON object or an error.

#include "Overbrow/Foundation/ChildProcess.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace overbrow::TarnwickActions {

// The error of a tool run.
class ActionError {
public:
    enum class Kind { failed, mayHaveCreated, missingCLI, invalidResult };

    static ActionError failed(QString message) {
        return ActionError(Kind::failed, std::move(message));
    }
    static ActionError mayHaveCreated(QString message) {
        return ActionError(Kind::mayHaveCreated, std::move(message));
    }
    static ActionError missingCLI() { return ActionError(Kind::missingCLI); }
    static ActionError invalidResult() { return ActionError(Kind::invalidResult); }

    Kind kind() const { return kind_; }
    const QString &message() const { return message_; }
    QString errorDescription() const;

    bool operator==(const ActionError &) const = default;

private:
    explicit ActionError(Kind kind, QString message = {})
        : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    QString message_;
};

// The tool could not be started at all; carries the system's own words.
struct LaunchError {
    QString description;
    bool operator==(const LaunchError &) const = default;
};

using RunError = std::variant<ActionError, LaunchError>;
QString localizedDescription(const RunError &error);

using Result = tarnwick::JSONObject;
using overbrow::Environment;

// A candidate executable and what its version query printed.
struct VersionEntry {
    QString path;
    QString version;
    bool operator==(const VersionEntry &) const = default;
};

// Running the tool. Both run off the calling thread; the caller's thread never blocks.

// Runs the tool once with exactly these arguments (no shell, nothing added) and reads its
// result. The executable is the override when given, else the one `resolveExecutable` picks.
// No time limit: callers that need one apply their own deadline.
QCoro::Task<std::expected<Result, RunError>>
run(QStringList arguments, std::optional<QString> executableOverride = std::nullopt);
// Asks the tool for a share link of the workspace.
QCoro::Task<std::expected<QString, RunError>> createInvitationLink(QString workspaceID);
// The version text of the tool that `run` would use, or nothing.
QCoro::Task<std::optional<QString>> reportedVersion();

// Finding the tool. These block their thread while version queries run: call them off the
// GUI thread.

// `probeLimit` bounds each candidate's version query.
std::optional<QString>
resolveExecutable(std::chrono::milliseconds probeLimit = std::chrono::seconds(5));
QStringList candidatePaths(const QString &home, const std::optional<QString> &path);
// What the executable prints for "--version"; empty when it cannot start, fails, or does
// not answer within `limit` (it is then ended, politely first).
QString executableVersion(const QString &path,
                          std::chrono::milliseconds limit = std::chrono::seconds(5));
QList<std::int64_t> versionParts(const QString &version);
std::optional<QString> preferredExecutable(const QList<VersionEntry> &versions);

// The environment every child of the tool gets: `base` with PATH led by the usual tool
// folders and the executable's own folder.
Environment commandEnvironment(const Environment &base, const QString &executable,
                               const QString &home);

// The running application's environment.
Environment processEnvironment();

// The error of a failed run from its failure text and its arguments.
ActionError actionError(const QString &failureText, const QStringList &arguments);

// Reading what the tool prints.

// The whole output when it is one JSON object, else the last line that holds one.
std::expected<Result, ActionError> decodeResult(const QByteArray &output);
// The plain message of a failure text (the "error"/"message" of the tool's error object when
// it prints one).
QString failureMessage(const QString &text);
// A JSON string with something left after trimming, trimmed.
std::optional<QString> nonemptyString(const tarnwick::JSONValue *value);
std::optional<QString> workspaceIdentifier(const Result &result);
// The "link" member when it is an https address with a fragment, exactly as printed.
std::optional<QString> invitationLink(const Result &result);

// The runs of characters that are not white space / not line breaks, in order.
QStringList splitWords(const QString &text);
QStringList splitLines(const QString &text);

// The sentence used when a failure says nothing a user could act on.
QString genericFailureSentence();

} // namespace overbrow::TarnwickActions
