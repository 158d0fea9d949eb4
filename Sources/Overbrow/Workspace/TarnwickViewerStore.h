#pragma once

// The one observable store of what the workspace service says: the workspaces, the selected
// one, its context and agent sessions, and the loading and failure state of the last read.
// It lives on the GUI thread. Every property has a getter and a change signal that is emitted
// after the change and only when the value changed; `willChange` comes before every change.

#include "Overbrow/Workspace/TarnwickRecords.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace overbrow {

class UserDefaults;

class TarnwickViewerStore : public QObject {
    Q_OBJECT
public:
    static inline const QString selectedWorkspaceKey =
        QStringLiteral("tarnwick.desktop.selectedWorkspace");

    // Starts loading (isLoading true) and empty; makes no call until refresh().
    TarnwickViewerStore(TarnwickViewerClient client, UserDefaults &defaults,
                        QObject *parent = nullptr);

    const QList<TarnwickWorkspace> &workspaces() const { return workspaces_; }
    const std::optional<QString> &selectedWorkspaceID() const { return selectedWorkspaceID_; }
    const std::optional<TarnwickWorkspaceContext> &context() const { return context_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    const std::optional<QDateTime> &lastUpdated() const { return lastUpdated_; }
    const QList<TarnwickAgentSession> &agentSessions() const { return agentSessions_; }
    bool sessionsTruncated() const { return sessionsTruncated_; }
    const std::optional<QString> &sessionsError() const { return sessionsError_; }

    // Reloads the workspaces, keeps or chooses the selection and reloads its context and
    // sessions. Never fails: a failure is published. A later refresh or selection supersedes
    // this one, whose replies are then dropped; the awaiting caller resumes either way.
    QCoro::Task<> refresh();
    // Selects a listed workspace, remembers it and reloads its context and sessions. An id
    // that is not listed changes nothing.
    QCoro::Task<> selectWorkspace(QString id);

    // Where "now" comes from; tests fix it.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

signals:
    void willChange();
    void workspacesChanged();
    void selectedWorkspaceIDChanged();
    void contextChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void lastUpdatedChanged();
    void agentSessionsChanged();
    void sessionsTruncatedChanged();
    void sessionsErrorChanged();

private:
    QCoro::Task<> loadSelected(QString id, qint64 token);
    QCoro::Task<> loadSessions(QString id, qint64 token);
    bool isCurrent(qint64 token) const { return generation_ == token; }
    QString failureText(const TarnwickClientError &error) const;

    void setWorkspaces(QList<TarnwickWorkspace> value);
    void setSelectedWorkspaceID(std::optional<QString> value);
    void setContext(std::optional<TarnwickWorkspaceContext> value);
    void setIsLoading(bool value);
    void setErrorMessage(std::optional<QString> value);
    void setLastUpdated(std::optional<QDateTime> value);
    void setAgentSessions(QList<TarnwickAgentSession> value);
    void setSessionsTruncated(bool value);
    void setSessionsError(std::optional<QString> value);

    TarnwickViewerClient client_;
    UserDefaults &defaults_;
    std::function<QDateTime()> clock_;
    qint64 generation_ = 0;

    QList<TarnwickWorkspace> workspaces_;
    std::optional<QString> selectedWorkspaceID_;
    std::optional<TarnwickWorkspaceContext> context_;
    bool isLoading_ = true;
    std::optional<QString> errorMessage_;
    std::optional<QDateTime> lastUpdated_;
    QList<TarnwickAgentSession> agentSessions_;
    bool sessionsTruncated_ = false;
    std::optional<QString> sessionsError_;
};

} // namespace overbrow
