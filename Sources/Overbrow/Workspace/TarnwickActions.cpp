// Running the tool and reading how it ended.

#include "Overbrow/Workspace/TarnwickActions.h"

#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Workspace/TarnwickFailureCopy.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace overbrow::TarnwickActions {

namespace {

// Lookups block on version queries and runs on the tool; they get threads of their own
// rather than the shared pool's.
QThreadPool &toolPool() {
    // Built once, on first use, and never deleted: a QThreadPool's destructor waits for its
    // running threads, so destroying this one at exit could hang on a tool that has not ended.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // A run keeps its thread until the tool ends, so with eight in progress a ninth run or
        // version lookup waits in the queue.
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

QString homeFolder() {
    return QDir::homePath();
}

// The run itself, on a thread of the tool pool.
std::expected<Result, RunError> blockingRunTool(const QStringList &arguments,
                                                const std::optional<QString> &override) {
    // An override skips the lookup, and with it the version queries that lookup may block on.
    const std::optional<QString> executable = override ? override : resolveExecutable();
    if (!executable)
        return std::unexpected(RunError(ActionError::missingCLI()));

    CommandRequest request;
    request.launch.executable = *executable;
    request.launch.arguments = arguments;
    request.launch.environment =
        commandEnvironment(currentEnvironment(), *executable, homeFolder());
    // Held whole: the result is read only once the tool has ended.
    request.captureLimit = std::numeric_limits<qsizetype>::max();
    const TarnwickCommandResult outcome = CommandRunner::blockingRun(request);

    // Without an exit code there is no outcome to interpret, so the standard error text is passed
    // on as it is, bypassing the wording done by `actionError`.
    if (!outcome.exitCode)
        return std::unexpected(RunError(LaunchError{outcome.standardError}));
    // Exit code 0 is not enough for success: output that `decodeResult` rejects still ends as an
    // error.
    if (*outcome.exitCode == 0) {
        auto decoded = decodeResult(outcome.standardOutputBytes);
        if (!decoded)
            return std::unexpected(RunError(decoded.error()));
        return std::move(*decoded);
    }
    // Bytes that are not UTF-8 say nothing that could be worded for the user.
    const QString output = Text::fromUtf8Strict(outcome.standardOutputBytes).value_or(QString());
    const QString error = Text::fromUtf8Strict(outcome.standardErrorBytes).value_or(QString());
    // Standard error wins; standard output is used only when the former is blank, which includes
    // bytes that failed to decode above. With exit code 1, a blank error and "quota reached" on
    // output, the failure text is "quota reached".
    const QString &failure = Text::isBlank(error) ? output : error;
    return std::unexpected(RunError(actionError(failure, arguments)));
}

} // namespace

ActionError actionError(const QString &failureText, const QStringList &arguments) {
    const bool creating = !arguments.isEmpty() && arguments.front() == u"create-workspace";
    const QString message = TarnwickFailureCopy::message(failureText, creating);
    // Both conditions are needed: the same failure text after `invite-teammate` gives a plain
    // `failed`, since that command creates no workspace.
    if (creating && TarnwickFailureCopy::nextAction(failureText) == u"retry_hosted_create")
        return ActionError::mayHaveCreated(message);
    return ActionError::failed(message);
}

QCoro::Task<std::expected<Result, RunError>> run(QStringList arguments,
                                                 std::optional<QString> executableOverride) {
    // The lambda captures copies, so the worker never reads the coroutine's frame, which may be
    // gone before the tool ends.
    auto future = QtConcurrent::run(&toolPool(), [arguments, executableOverride] {
        return blockingRunTool(arguments, executableOverride);
    });
    co_return co_await future;
}

QCoro::Task<std::expected<QString, RunError>> createInvitationLink(QString workspaceID) {
    QStringList arguments;
    arguments << QStringLiteral("invite-teammate") << workspaceID << QStringLiteral("--no-connect")
              << QStringLiteral("--output") << QStringLiteral("json");
    auto result = co_await run(std::move(arguments));
    if (!result)
        co_return std::unexpected(result.error());
    // A run that succeeded but printed no acceptable link is reported as `invalidResult`, never as
    // an empty link.
    if (auto link = invitationLink(*result))
        co_return *link;
    co_return std::unexpected(RunError(ActionError::invalidResult()));
}

QCoro::Task<std::optional<QString>> reportedVersion() {
    auto future = QtConcurrent::run(&toolPool(), []() -> std::optional<QString> {
        const auto executable = resolveExecutable();
        if (!executable)
            return std::nullopt;
        // `executableVersion` signals failure with an empty text, which becomes nothing here, just
        // like a tool that was not found.
        const QString version = Text::trimmed(executableVersion(*executable));
        if (version.isEmpty())
            return std::nullopt;
        return version;
    });
    co_return co_await future;
}

} // namespace overbrow::TarnwickActions
