/*
 * Stands between the membership store and the views, holding a published copy of the store's
 * record. Each change goes to the store first, then the record is read back and recordChanged is
 * emitted if it differs. A refresh awaits two replaceable sources in turn, the workspace list and
 * then the titles, and applies each result on arrival. The board is built from the published
 * copies, so it agrees with what the signals last announced.
 */
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipModel.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"

namespace overbrow {

WorkspaceMembershipModel::Sources &WorkspaceMembershipModel::defaultSources() {
    // Built on the first call and shared from then on. Models copy the functions in their
    // constructor, so a replacement reaches only models built after it.
    static Sources sources = liveSources();
    return sources;
}

WorkspaceMembershipModel::Sources WorkspaceMembershipModel::liveSources() {
    return {[]() -> QCoro::Task<WorkspaceList> {
                // The client goes with the call's frame, so it outlives the request.
                const TarnwickViewerClient client;
                co_return co_await liveWorkspaces(client);
            },
            []() -> QCoro::Task<TitleMap> {
                const LedgerViewerClient client = LedgerViewerClient::live();
                // Awaited here, not returned as a task, because the inner coroutine holds the
                // client by reference and the client ends with this frame.
                co_return co_await liveInvestigationTitles(client);
            }};
}

QCoro::Task<WorkspaceMembershipModel::WorkspaceList>
WorkspaceMembershipModel::liveWorkspaces(const TarnwickViewerClient &client) {
    const auto listed = co_await client.listWorkspaces();
    if (!listed)
        co_return std::unexpected(localizedDescription(listed.error()));
    QList<DurableWorkspaceRecord> workspaces;
    for (const TarnwickWorkspace &workspace : *listed) {
        const QString id = Text::trimmed(workspace.id);
        const QString name = Text::trimmed(workspace.name);
        workspaces.push_back({id, name.isEmpty() ? id : name});
    }
    co_return workspaces;
}

QCoro::Task<WorkspaceMembershipModel::TitleMap>
WorkspaceMembershipModel::liveInvestigationTitles(const LedgerViewerClient &client) {
    const auto listed = co_await client.listInvestigations(LedgerViewerClient::listPageLimit);
    // The first test catches a failed call, the second a result that holds nothing; both give the
    // same text.
    if (!listed || !*listed)
        co_return std::unexpected(QStringLiteral("The investigation titles could not be read."));
    std::map<QString, QString> titles;
    for (const LedgerInvestigation &investigation : **listed) {
        const QString title = Text::trimmed(investigation.title);
        titles[investigation.id] = title.isEmpty() ? investigation.id : title;
    }
    co_return titles;
}

// record_ is read from store_, not from the moved-from parameter, which works because store_ is
// declared, and so initialised, before it.
WorkspaceMembershipModel::WorkspaceMembershipModel(WorkspaceMembershipStore store, Sources sources,
                                                   QObject *parent)
    : QObject(parent), store_(std::move(store)), sources_(std::move(sources)),
      record_(store_.record()) {
    // Each source is filled in separately, so an owner may replace just one of them.
    if (!sources_.listWorkspaces)
        sources_.listWorkspaces = defaultSources().listWorkspaces;
    if (!sources_.listInvestigationTitles)
        sources_.listInvestigationTitles = defaultSources().listInvestigationTitles;
}

WorkspaceMembershipModel::~WorkspaceMembershipModel() = default;

QCoro::Task<> WorkspaceMembershipModel::refresh(std::stop_token stop) {
    // The work runs in a static coroutine with a guarded pointer and its own copy of the sources,
    // so the model may be destroyed while a request is pending.
    return refreshOn(QPointer(this), sources_, std::move(stop));
}

QCoro::Task<> WorkspaceMembershipModel::refreshOn(QPointer<WorkspaceMembershipModel> self,
                                                  Sources sources, std::stop_token stop) {
    const WorkspaceList listed = co_await sources.listWorkspaces();
    // The model may have gone during the wait, so self is tested after each await before it is
    // used.
    if (!self || stop.stop_requested())
        co_return;
    if (listed) {
        self->store_.replaceWorkspaces(*listed);
        // Read back rather than built from the list, since the store may also have pruned other
        // entries.
        self->setRecord(self->store_.record());
        // When the store reports no error, this clears the text of an earlier failure.
        self->setViewerStatus(self->store_.lastError());
    } else {
        // A failed listing leaves the store's workspaces as they were, and the titles are still
        // requested below.
        self->setViewerStatus(listed.error());
        self->setRecord(self->store_.record());
    }
    const TitleMap titles = co_await sources.listInvestigationTitles();
    // A failed title request keeps the titles already held and does not touch the viewer status.
    if (!self || stop.stop_requested() || !titles)
        co_return;
    if (*titles != self->titles_) {
        self->titles_ = *titles;
        emit self->investigationTitlesChanged();
    }
}

void WorkspaceMembershipModel::setRecord(const WorkspaceMembershipRecord &record) {
    if (record == record_)
        return;
    // Assigned before the signal, so a slot that calls record() sees the new value.
    record_ = record;
    emit recordChanged();
}

void WorkspaceMembershipModel::setViewerStatus(const std::optional<QString> &status) {
    if (status == viewerStatus_)
        return;
    viewerStatus_ = status;
    emit viewerStatusChanged();
}

// The store's operation has already run by the time this body starts, as it is the argument. Its
// result passes through untouched, and an operation that left the record alone causes no signal.
WorkspaceMembershipChange WorkspaceMembershipModel::republish(WorkspaceMembershipChange change) {
    setRecord(store_.record());
    return change;
}

void WorkspaceMembershipModel::replaceWorkspaces(const QList<DurableWorkspaceRecord> &workspaces) {
    store_.replaceWorkspaces(workspaces);
    // Unlike a refresh, this leaves the viewer status alone, even if the store met an error.
    setRecord(store_.record());
}

WorkspaceMembershipChange WorkspaceMembershipModel::approve(const QString &repositoryPath,
                                                            const QString &workspaceId) {
    return republish(store_.approve(repositoryPath, workspaceId));
}

WorkspaceMembershipChange WorkspaceMembershipModel::revoke(const QString &repositoryPath) {
    return republish(store_.revoke(repositoryPath));
}

WorkspaceMembershipChange WorkspaceMembershipModel::assign(const RegistrySession &session,
                                                           const QString &workspaceId) {
    return republish(store_.assign(session, workspaceId));
}

WorkspaceMembershipChange WorkspaceMembershipModel::assign(const QString &sessionKey,
                                                           const QString &workspaceId) {
    return republish(store_.assign(sessionKey, workspaceId));
}

WorkspaceMembershipChange
WorkspaceMembershipModel::clearAssignment(const RegistrySession &session) {
    return republish(store_.clearAssignment(session));
}

WorkspaceMembershipChange WorkspaceMembershipModel::clearAssignment(const QString &sessionKey) {
    return republish(store_.clearAssignment(sessionKey));
}

DurableWorkspaceBoard
WorkspaceMembershipModel::board(const std::vector<RegistrySession> &sessions,
                                const std::map<QString, QString> &investigationLinks) const {
    // Uses the published record, so a change made directly through store() does not show until the
    // record is next read back.
    return DurableWorkspaceBoard::build(sessions, record_, investigationLinks, titles_);
}

} // namespace overbrow
