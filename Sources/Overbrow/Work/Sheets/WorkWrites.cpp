/*
 * Turns each workspace write into an argument list for the command-line tool and runs it as a
 * coroutine. A write method builds its list with the matching static builder and passes it to
 * `checked` with the identifiers it contains. `checked` either ends in `refused` or hands the list
 * to `run`, which is `runTool` unless the caller replaced it. The static builders check nothing
 * themselves, so a list only gets the identifier check by going through `checked`.
 */
#include "Overbrow/Work/Sheets/WorkWrites.h"

#include <QRegularExpression>

namespace overbrow {

namespace TA = TarnwickActions;

namespace {

// An error that is not an `ActionError` has to be a `LaunchError`, because `std::get` throws on
// any other alternative.
WorkWriteError fromRunError(const TA::RunError &error) {
    if (const auto *action = std::get_if<TA::ActionError>(&error))
        return *action;
    return std::get<TA::LaunchError>(error);
}

// Takes the list by value so that the coroutine frame owns it across the `co_await`.
QCoro::Task<WorkWriteResult> runTool(QStringList arguments) {
    QStringList full{QStringLiteral("--output"), QStringLiteral("json")};
    // The output option stands before the verb: `update-task t1 --status done` runs as `--output
    // json update-task t1 --status done`.
    full += arguments;
    const auto result = co_await TA::run(std::move(full));
    if (!result)
        co_return std::unexpected(fromRunError(result.error()));
    co_return WorkWriteResult{};
}

QCoro::Task<WorkWriteResult> refused(QString value) {
    co_return std::unexpected(WorkWriteError(WorkFailure::UnsafeIdentifier{std::move(value)}));
}

} // namespace

WorkWrites::Run WorkWrites::defaultRun() {
    return [](QStringList arguments) { return runTool(std::move(arguments)); };
}

// The first class needs one letter or digit, so an empty text and `--title` both fail, while
// `task-12` passes. `\z` matches only at the very end; `$` would also let a trailing newline
// through.
bool WorkWrites::isIdentifier(const QString &text) {
    static const QRegularExpression shape(QStringLiteral("\\A[\\p{L}\\p{N}][^\\s\\p{C}]*\\z"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return shape.match(text).hasMatch();
}

QCoro::Task<WorkWriteResult> WorkWrites::checked(QStringList identifiers,
                                                 QStringList arguments) const {
    // Stops at the first identifier that fails, and that one is reported; `run` is not called
    // before all have passed.
    for (const QString &id : identifiers) {
        if (!isIdentifier(id))
            return refused(id);
    }
    return run(std::move(arguments));
}

QStringList WorkWrites::createTaskArguments(const QString &workspaceID, const QString &title,
                                            const QString &description,
                                            const std::optional<QString> &assigneeID) {
    QStringList list{QStringLiteral("create-task"), QStringLiteral("--workspace"), workspaceID,
                     QStringLiteral("--title"), title};
    if (!description.isEmpty())
        list << QStringLiteral("--description") << description;
    if (assigneeID)
        list << QStringLiteral("--assignee-id") << *assigneeID << QStringLiteral("--assignee-type")
             << QStringLiteral("agent");
    return list;
}

QStringList WorkWrites::acceptDecisionArguments(const QString &decisionID, const QString &reason) {
    // The ID is a positional argument, so one with a leading dash could be taken for an option.
    QStringList list{QStringLiteral("accept-decision"), decisionID};
    if (!reason.isEmpty())
        list << QStringLiteral("--reason") << reason;
    return list;
}

QStringList WorkWrites::setTaskStatusArguments(const QString &taskID, const QString &status) {
    return {QStringLiteral("update-task"), taskID, QStringLiteral("--status"), status};
}

QStringList WorkWrites::addFileSourceArguments(const QString &workspaceID, const QString &title,
                                               const QString &path) {
    return {QStringLiteral("add-artifact"),
            QStringLiteral("--workspace"),
            workspaceID,
            QStringLiteral("--type"),
            QStringLiteral("file"),
            QStringLiteral("--title"),
            title,
            QStringLiteral("--uri"),
            path};
}

QCoro::Task<WorkWriteResult>
WorkWrites::createTask(const QString &workspaceID, const QString &title, const QString &description,
                       const std::optional<QString> &assigneeID) const {
    QStringList ids{workspaceID};
    // Without an assignee only the workspace is checked, but an assignee that is present and empty
    // is refused.
    if (assigneeID)
        ids << *assigneeID;
    return checked(ids, createTaskArguments(workspaceID, title, description, assigneeID));
}

QCoro::Task<WorkWriteResult> WorkWrites::acceptDecision(const QString &decisionID,
                                                        const QString &reason) const {
    return checked({decisionID}, acceptDecisionArguments(decisionID, reason));
}

QCoro::Task<WorkWriteResult> WorkWrites::setTaskStatus(const QString &taskID,
                                                       const QString &status) const {
    return checked({taskID}, setTaskStatusArguments(taskID, status));
}

QCoro::Task<WorkWriteResult> WorkWrites::addFileSource(const QString &workspaceID,
                                                       const QString &title,
                                                       const QString &path) const {
    return checked({workspaceID}, addFileSourceArguments(workspaceID, title, path));
}

} // namespace overbrow
