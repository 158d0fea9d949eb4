#pragma once

// The membership as the Workspaces tab reads it: the store's record republished after every
// change, the workspace list refreshed from the workspace service (which prunes and saves),
// and the investigation titles from the ledger viewer. It refreshes only when asked and holds
// no timer. Lives on the main thread.

#include "Overbrow/Tabs/Workspaces/DurableWorkspaceBoard.h"
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipStore.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

namespace overbrow {

class LedgerViewerClient;
class TarnwickViewerClient;

class WorkspaceMembershipModel : public QObject {
    Q_OBJECT
public:
    // A failure is the text that the viewer status shows.
    using WorkspaceList = std::expected<QList<DurableWorkspaceRecord>, QString>;
    using TitleMap = std::expected<std::map<QString, QString>, QString>;
    struct Sources {
        std::function<QCoro::Task<WorkspaceList>()> listWorkspaces;
        std::function<QCoro::Task<TitleMap>()> listInvestigationTitles;
    };

    // The sources a model gets when its owner names none: the live ones, unless a host that
    // composes the tab (the gallery) put others in their place before building it.
    static Sources &defaultSources();
    static Sources liveSources();
    // The workspace service's list, each id and name trimmed (a blank name becomes the id).
    static QCoro::Task<WorkspaceList> liveWorkspaces(const TarnwickViewerClient &client);
    // The ledger viewer's first page of investigations: id to trimmed title (the id when the
    // title is blank), a later one with the same id replacing the earlier.
    static QCoro::Task<TitleMap> liveInvestigationTitles(const LedgerViewerClient &client);

    // A source left empty is the default one. Does no reading or writing of its own.
    explicit WorkspaceMembershipModel(WorkspaceMembershipStore store, Sources sources = {},
                                      QObject *parent = nullptr);
    ~WorkspaceMembershipModel() override;

    const WorkspaceMembershipRecord &record() const { return record_; }
    // The outcome of the last refresh of the list: the store's file error or the failed call's
    // text; none before the first refresh ends.
    const std::optional<QString> &viewerStatus() const { return viewerStatus_; }
    const std::map<QString, QString> &investigationTitles() const { return titles_; }
    WorkspaceMembershipStore &store() { return store_; }
    const WorkspaceMembershipStore &store() const { return store_; }

    // Lists the workspaces (on success the store prunes and saves), then the titles; each
    // result is applied as it arrives. Once `stop` is requested nothing more is applied.
    QCoro::Task<> refresh(std::stop_token stop = {});

    // The store's operations, each followed by republishing the record.
    void replaceWorkspaces(const QList<DurableWorkspaceRecord> &workspaces);
    WorkspaceMembershipChange approve(const QString &repositoryPath, const QString &workspaceId);
    WorkspaceMembershipChange revoke(const QString &repositoryPath);
    WorkspaceMembershipChange assign(const RegistrySession &session, const QString &workspaceId);
    WorkspaceMembershipChange assign(const QString &sessionKey, const QString &workspaceId);
    WorkspaceMembershipChange clearAssignment(const RegistrySession &session);
    WorkspaceMembershipChange clearAssignment(const QString &sessionKey);

    // The board of the published record and titles.
    DurableWorkspaceBoard board(const std::vector<RegistrySession> &sessions,
                                const std::map<QString, QString> &investigationLinks) const;

signals:
    // Emitted after the published record changed.
    void recordChanged();
    // Emitted after the viewer status changed.
    void viewerStatusChanged();
    // Emitted after a title refresh brought other titles.
    void investigationTitlesChanged();

private:
    static QCoro::Task<> refreshOn(QPointer<WorkspaceMembershipModel> self, Sources sources,
                                   std::stop_token stop);
    WorkspaceMembershipChange republish(WorkspaceMembershipChange change);
    void setRecord(const WorkspaceMembershipRecord &record);
    void setViewerStatus(const std::optional<QString> &status);

    WorkspaceMembershipStore store_;
    Sources sources_;
    WorkspaceMembershipRecord record_;
    std::optional<QString> viewerStatus_;
    std::map<QString, QString> titles_;
};

} // namespace overbrow
