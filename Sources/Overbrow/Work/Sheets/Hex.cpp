/*
 * Runs the command-line tool of Hex as child processes and reads its status report. Callers take a
 * path from toolPath, pair it with one of the fixed argument lists and hand both to `run`, which
 * by default forwards to processRun; the text that comes back can go to State::fromJSON. The three
 * function objects at the top are shared, replaceable state, and toolPath searches whatever
 * `candidates` returns at that moment.
 */
#include "Overbrow/Work/Sheets/Hex.h"

#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Platform/ApplicationPackage.h"
#include "Overbrow/Workspace/TarnwickActions.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace overbrow::Hex {

using tarnwick::JSONValue;

namespace {

// The task ends as soon as the open request is made, so its completion does not mean Hex is ready;
// WorkDictation polls the status afterwards for that reason.
QCoro::Task<> launchHidden() {
    // Hex's bundle at its fixed place, else whatever the system knows by its identifier.
    ApplicationPackage::openHidden(QStringLiteral("/Applications/Hex.app"),
                                   QStringLiteral("anomaly.hex"));
    co_return;
}

} // namespace

// WorkDictation copies this as a default argument, so a replacement counts only for objects built
// after it.
Runner run = [](QString executable, QStringList arguments) {
    return processRun(std::move(executable), std::move(arguments));
};
Launcher openInBackground = [] { return launchHidden(); };
std::function<QStringList()> candidates = [] { return standardCandidates(QDir::homePath()); };

QCoro::Task<Result> processRun(QString executable, QStringList arguments) {
    CommandRequest request;
    request.launch.executable = executable;
    request.launch.arguments = arguments;
    request.launch.environment =
        TarnwickActions::commandEnvironment(currentEnvironment(), executable, QDir::homePath());
    // Held whole, as the callers read all of it; no deadline.
    request.captureLimit = std::numeric_limits<qsizetype>::max();
    const TarnwickCommandResult outcome = co_await CommandRunner::run(std::move(request));
    Result result;
    // Without an exit code the status is -1 and both texts stay empty, even if some bytes were
    // captured.
    result.status = outcome.exitCode ? *outcome.exitCode : -1;
    if (outcome.exitCode) {
        // Decoding is all or nothing: one invalid byte empties that text while the status stays,
        // so status 0 can come with empty output.
        result.output = Text::fromUtf8Strict(outcome.standardOutputBytes).value_or(QString());
        result.error = Text::fromUtf8Strict(outcome.standardErrorBytes).value_or(QString());
    }
    co_return result;
}

QStringList standardCandidates(const QString &home) {
    return {QStringLiteral("/Applications/Hex.app/Contents/MacOS/hex"),
            home + QStringLiteral("/Applications/Hex.app/Contents/MacOS/hex"),
            QStringLiteral("/opt/homebrew/bin/hex"), home + QStringLiteral("/.local/bin/hex")};
}

std::optional<QString> toolPath() {
    for (const QString &candidate : candidates()) {
        // isFile rules out directories, which usually carry the execute bit too, and it follows
        // symbolic links, so a linked tool counts.
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

QUrl websiteURL() {
    // The download page of Hex; its address is this application's to choose.
    static const QUrl url(QStringLiteral("https://hex.example/download"));
    return url;
}

// A wrong outer shape gives none, but a missing or mistyped field inside only leaves its default.
// For example {"status":"status","permissions":{"microphone":"ready"}} yields a state with the
// microphone ready, the other two flags false and an empty version.
std::optional<State> State::fromJSON(const QString &text) {
    const auto parsed = JSONValue::parse(text.toStdString());
    if (!parsed || !parsed->objectValue())
        return std::nullopt;
    const JSONValue *status = (*parsed)["status"];
    if (!status || !status->stringValue() || *status->stringValue() != "status")
        return std::nullopt;
    const JSONValue *permissions = (*parsed)["permissions"];
    if (!permissions || !permissions->objectValue())
        return std::nullopt;
    auto isText = [](const JSONValue *value, const char *expected) {
        return value && value->stringValue() && *value->stringValue() == expected;
    };
    State state;
    if (const JSONValue *version = (*parsed)["app_version"]; version && version->stringValue())
        state.version = QString::fromStdString(*version->stringValue());
    state.microphoneReady = isText((*permissions)["microphone"], "ready");
    state.accessibilityReady = isText((*permissions)["accessibility"], "ready");
    const JSONValue *model = (*permissions)["transcription_model"];
    // The model is reported as a boolean, unlike the two permissions above, which are the text
    // "ready".
    state.modelReady = model && model->boolValue().value_or(false);
    return state;
}

QStringList statusArguments() {
    return {QStringLiteral("status"), QStringLiteral("--json")};
}
// This command keeps running for the whole recording and prints the words when it ends.
QStringList dictationStartArguments() {
    return {QStringLiteral("dictation"), QStringLiteral("start"), QStringLiteral("--print")};
}
QStringList dictationStopArguments() {
    return {QStringLiteral("dictation"), QStringLiteral("stop"), QStringLiteral("--print")};
}
QStringList dictationCancelArguments() {
    return {QStringLiteral("dictation"), QStringLiteral("cancel")};
}
QStringList windowShowArguments() {
    return {QStringLiteral("window"), QStringLiteral("show")};
}

} // namespace overbrow::Hex
