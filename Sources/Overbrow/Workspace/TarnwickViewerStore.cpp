/*
 * Loads the workspace list, then the selected workspace's context, then its sessions, and
 * publishes each step through setters that signal changes. Every refresh or accepted selection
 * takes a new generation number, and a load may publish after a wait only while its number is
 * still the latest. After each wait the code also checks that the store still exists before it
 * touches a member. A failed list or context read ends the load with errorMessage, whereas a
 * failed session read has its own error and lets the load finish.
 */
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"

#include <QPointer>

namespace overbrow {

// The defaults are held by reference and must outlive the store.
TarnwickViewerStore::TarnwickViewerStore(TarnwickViewerClient client, UserDefaults &defaults,
                                         QObject *parent)
    : QObject(parent), client_(std::move(client)), defaults_(defaults),
      clock_([] { return QDateTime::currentDateTimeUtc(); }) {}

QString TarnwickViewerStore::failureText(const TarnwickClientError &error) const {
    return TarnwickViewerCopy::display(localizedDescription(error));
}

QCoro::Task<> TarnwickViewerStore::refresh() {
    QPointer<TarnwickViewerStore> self(this);
    // Makes every load already under way stale; their replies are dropped when they arrive.
    const qint64 token = ++generation_;
    setIsLoading(true);

    auto listed = co_await client_.listWorkspaces();
    if (!self)
        co_return;
    if (!listed) {
        // A stale load leaves isLoading alone, since the newer load that replaced it now owns that
        // flag. On a current failure the earlier workspaces and context stay in place beside the
        // error.
        if (isCurrent(token)) {
            setErrorMessage(failureText(listed.error()));
            setIsLoading(false);
        }
        co_return;
    }
    if (!isCurrent(token))
        co_return;
    setWorkspaces(*listed);

    // The selection in memory goes before the remembered one, which matters only while nothing is
    // selected, as on the first refresh.
    std::optional<QString> candidate = selectedWorkspaceID_;
    if (!candidate)
        candidate = defaults_.stringValue(selectedWorkspaceKey);
    std::optional<QString> selection;
    // A candidate that is no longer listed gives way to the first workspace: with "b" wanted and
    // "a", "c" listed, "a" is selected. This fallback isn't written to the defaults; only
    // selectWorkspace does that.
    if (candidate && std::any_of(workspaces_.cbegin(), workspaces_.cend(),
                                 [&](const TarnwickWorkspace &w) { return w.id == *candidate; }))
        selection = candidate;
    else if (!workspaces_.isEmpty())
        selection = workspaces_.front().id;

    // Old details are dropped before the new id is published, so they never appear under it. With
    // an unchanged selection they stay visible while the reload runs.
    if (selection != selectedWorkspaceID_) {
        setContext(std::nullopt);
        setLastUpdated(std::nullopt);
        setAgentSessions({});
        setSessionsError(std::nullopt);
        setSessionsTruncated(false);
    }
    setSelectedWorkspaceID(selection);

    // An empty list is a successful read, so the error is cleared and the time of update is set.
    if (!selection) {
        setContext(std::nullopt);
        setAgentSessions({});
        setSessionsError(std::nullopt);
        setSessionsTruncated(false);
        setErrorMessage(std::nullopt);
        setLastUpdated(clock_());
        // The setters above emit signals, and a directly connected slot may have started a newer
        // load in the meantime.
        if (isCurrent(token))
            setIsLoading(false);
        co_return;
    }
    co_await loadSelected(*selection, token);
}

QCoro::Task<> TarnwickViewerStore::selectWorkspace(QString id) {
    // Checked before the generation is raised, so an unlisted id doesn't cancel a load in
    // progress.
    if (std::none_of(workspaces_.cbegin(), workspaces_.cend(),
                     [&](const TarnwickWorkspace &w) { return w.id == id; }))
        co_return;
    QPointer<TarnwickViewerStore> self(this);
    const qint64 token = ++generation_;
    setSelectedWorkspaceID(id);
    // Saved before the load, so the choice is remembered even if its context can't be read.
    defaults_.setString(selectedWorkspaceKey, id);
    setContext(std::nullopt);
    setAgentSessions({});
    setSessionsError(std::nullopt);
    setSessionsTruncated(false);
    setLastUpdated(std::nullopt);
    setIsLoading(true);
    co_await loadSelected(id, token);
}

// Expects the caller to have taken the token and set isLoading; the current load clears the flag
// on both success and failure.
QCoro::Task<> TarnwickViewerStore::loadSelected(QString id, qint64 token) {
    QPointer<TarnwickViewerStore> self(this);
    auto context = co_await client_.workspaceContext(id);
    if (!self)
        co_return;
    if (!context) {
        if (isCurrent(token)) {
            setErrorMessage(failureText(context.error()));
            setIsLoading(false);
        }
        co_return;
    }
    // Without this check a slow reply for workspace "a" could overwrite the context of "b",
    // selected meanwhile.
    if (!isCurrent(token))
        co_return;
    setContext(std::move(*context));

    co_await loadSessions(id, token);
    if (!self)
        co_return;
    // Tested again because the session read was another wait. errorMessage is cleared even if that
    // read failed, as the failure is in sessionsError.
    if (isCurrent(token)) {
        setErrorMessage(std::nullopt);
        setLastUpdated(clock_());
        setIsLoading(false);
    }
}

QCoro::Task<> TarnwickViewerStore::loadSessions(QString id, qint64 token) {
    QPointer<TarnwickViewerStore> self(this);
    auto sessions = co_await client_.agentSessions(id);
    // The pointer comes first, because isCurrent reads a member of the store.
    if (!self || !isCurrent(token))
        co_return;
    if (sessions) {
        setAgentSessions(std::move(sessions->sessions));
        setSessionsTruncated(sessions->truncated);
        setSessionsError(std::nullopt);
    } else {
        // Empties the list on failure, so sessions from an earlier read don't stand beside the
        // error.
        setAgentSessions({});
        setSessionsTruncated(false);
        setSessionsError(failureText(sessions.error()));
    }
}

// Setters: announce, change, then tell; nothing when the value stays the same.

#define OVERBROW_STORE_SETTER(Setter, member, signal, Type)                                        \
    void TarnwickViewerStore::Setter(Type value) {                                                 \
        if (member == value)                                                                       \
            return;                                                                                \
        emit willChange();                                                                         \
        member = std::move(value);                                                                 \
        emit signal();                                                                             \
    }

// During willChange the getter still returns the old value; during the property's own signal it
// returns the new one. Since isLoading_ starts as true, setIsLoading(true) in the first refresh
// emits nothing.
OVERBROW_STORE_SETTER(setWorkspaces, workspaces_, workspacesChanged, QList<TarnwickWorkspace>)
OVERBROW_STORE_SETTER(setSelectedWorkspaceID, selectedWorkspaceID_, selectedWorkspaceIDChanged,
                      std::optional<QString>)
OVERBROW_STORE_SETTER(setContext, context_, contextChanged, std::optional<TarnwickWorkspaceContext>)
OVERBROW_STORE_SETTER(setIsLoading, isLoading_, isLoadingChanged, bool)
OVERBROW_STORE_SETTER(setErrorMessage, errorMessage_, errorMessageChanged, std::optional<QString>)
OVERBROW_STORE_SETTER(setLastUpdated, lastUpdated_, lastUpdatedChanged, std::optional<QDateTime>)
OVERBROW_STORE_SETTER(setAgentSessions, agentSessions_, agentSessionsChanged,
                      QList<TarnwickAgentSession>)
OVERBROW_STORE_SETTER(setSessionsTruncated, sessionsTruncated_, sessionsTruncatedChanged, bool)
OVERBROW_STORE_SETTER(setSessionsError, sessionsError_, sessionsErrorChanged,
                      std::optional<QString>)

#undef OVERBROW_STORE_SETTER

} // namespace overbrow
