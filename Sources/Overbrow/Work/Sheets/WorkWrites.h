#pragma once

// The workspace writes of the live Work dialogs: each runs the command-line tool once with
// its own verb and argument list, each argument one process argument.

#include "Overbrow/Work/Sheets/WorkFailure.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace overbrow {

struct WorkWrites {
    // Runs the tool with the argument list; the default puts "--output" "json" in front and
    // drops the JSON object the tool prints.
    using Run = std::function<QCoro::Task<WorkWriteResult>(QStringList arguments)>;
    Run run = defaultRun();
    static Run defaultRun();

    // Each checks the workspace identifiers it passes on (`isIdentifier`) and fails with
    // `UnsafeIdentifier` without running anything when one is not shaped like an identifier.
    QCoro::Task<WorkWriteResult> createTask(const QString &workspaceID, const QString &title,
                                            const QString &description,
                                            const std::optional<QString> &assigneeID) const;
    QCoro::Task<WorkWriteResult> acceptDecision(const QString &decisionID,
                                                const QString &reason) const;
    QCoro::Task<WorkWriteResult> setTaskStatus(const QString &taskID, const QString &status) const;
    QCoro::Task<WorkWriteResult> addFileSource(const QString &workspaceID, const QString &title,
                                               const QString &path) const;

    // The argument lists, without the output option. An empty description or reason is left
    // out rather than sent empty.
    static QStringList createTaskArguments(const QString &workspaceID, const QString &title,
                                           const QString &description,
                                           const std::optional<QString> &assigneeID);
    static QStringList acceptDecisionArguments(const QString &decisionID, const QString &reason);
    static QStringList setTaskStatusArguments(const QString &taskID, const QString &status);
    static QStringList addFileSourceArguments(const QString &workspaceID, const QString &title,
                                              const QString &path);

    // An identifier the tool can never read as an option or as two arguments: it begins with
    // a letter or a digit and holds no white space or control characters.
    static bool isIdentifier(const QString &text);

private:
    QCoro::Task<WorkWriteResult> checked(QStringList identifiers, QStringList arguments) const;
};

} // namespace overbrow
