/*
 * Compares each state the store reports with what was known before and hands the names behind a
 * change to a delivery function. attach connects the store's signals to noteContext and
 * noteSessions and calls both once with the current values. Needs-you items are compared here,
 * while session changes are worked out by TarnwickAlertPolicy. Unless the constructor is given
 * another delivery, alerts go through defaultDelivery to the installed notifier.
 */
#include "Overbrow/Work/WorkAlertWatch.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

namespace overbrow {

// These strings are the stored names of the switches, so changing one makes a saved choice
// unreadable and the kind falls back to on. They do not all follow the enum names: finished is
// stored under alertAgents.
QString WorkAlerts::settingsKey(WorkAlertKind kind) {
    switch (kind) {
    case WorkAlertKind::needsYou:
        return QStringLiteral("tarnwick.desktop.alertNeedsYou");
    case WorkAlertKind::finished:
        return QStringLiteral("tarnwick.desktop.alertAgents");
    case WorkAlertKind::interrupted:
        return QStringLiteral("tarnwick.desktop.alertInterrupted");
    }
    return {};
}

QString WorkAlerts::title(WorkAlertKind kind) {
    switch (kind) {
    case WorkAlertKind::needsYou:
        return QStringLiteral("Work needs your input");
    case WorkAlertKind::finished:
        return QStringLiteral("An agent session finished");
    case WorkAlertKind::interrupted:
        return QStringLiteral("A session was interrupted");
    }
    return {};
}

bool WorkAlerts::isEnabled(WorkAlertKind kind, const UserDefaults &defaults) {
    return defaults.boolValue(settingsKey(kind)).value_or(true);
}

// Returns a reference to a function-local static, so assigning to the result installs the notifier
// and calling order between source files does not matter.
std::function<void(WorkAlertKind, const QStringList &)> &WorkAlerts::notifier() {
    static std::function<void(WorkAlertKind, const QStringList &)> installed;
    return installed;
}

bool WorkAlertWatch::applicationIsActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void WorkAlertWatch::defaultDelivery(WorkAlertKind kind, const QStringList &names) {
    if (names.isEmpty())
        return;
    // Posted on the next turn of the loop so that the note that found the change never waits
    // on the notifier.
    QTimer::singleShot(0, qApp, [kind, names] {
        // The notifier is looked up when the timer fires, not when the alert is posted, so one
        // installed in between still receives it. kind and names are captured by value because the
        // caller's list may be gone by then.
        if (auto &notify = WorkAlerts::notifier())
            notify(kind, names);
    });
}

// An empty isActive or deliver is replaced by the default here, so the note methods can call both
// without checking. The settings are held by reference and must outlive the watch.
WorkAlertWatch::WorkAlertWatch(UserDefaults &defaults, std::function<bool()> isActive,
                               Deliver deliver, QObject *parent)
    : QObject(parent), defaults_(defaults),
      isActive_(isActive ? std::move(isActive) : std::function<bool()>(&applicationIsActive)),
      deliver_(deliver ? std::move(deliver) : Deliver(&defaultDelivery)),
      clock_([] { return QDateTime::currentDateTimeUtc(); }) {}

void WorkAlertWatch::attach(TarnwickViewerStore &store) {
    if (attached_)
        return;
    attached_ = true;
    QPointer<TarnwickViewerStore> source(&store);
    // Connections end with the watch (this is their context), so nothing arrives after it.
    connect(&store, &TarnwickViewerStore::contextChanged, this, [this, source] {
        if (source)
            noteContext(source->context());
    });
    connect(&store, &TarnwickViewerStore::agentSessionsChanged, this, [this, source] {
        if (source)
            noteSessions(source->agentSessions());
    });
    noteContext(store.context());
    noteSessions(store.agentSessions());
}

void WorkAlertWatch::noteContext(const std::optional<TarnwickWorkspaceContext> &context) {
    // A missing context keeps the known ids, so items that return with the same workspace are not
    // announced again.
    if (!context)
        return;
    // Ids of another workspace are no basis for comparison; after the reset the next complete list
    // becomes the baseline and raises no alert.
    if (!workspaceID_ || *workspaceID_ != context->workspace.id) {
        workspaceID_ = context->workspace.id;
        knownNeedsYou_.reset();
    }
    QSet<QString> current;
    for (const auto &entry : context->needsYou)
        current.insert(entry.id);
    const bool enabled = WorkAlerts::isEnabled(WorkAlertKind::needsYou, defaults_);
    const bool active = isActive_();
    // A partial list must not replace the known ids: the items it lacks would look new once the
    // full list came back.
    if (!context->attentionComplete)
        return;
    QSet<QString> fresh;
    if (knownNeedsYou_)
        fresh = current - *knownNeedsYou_;
    // Stored before the check below, so items that appear while the user is active or the switch
    // is off count as known and are not announced later. With a and b known and b and c current,
    // fresh is c alone.
    knownNeedsYou_ = current;
    if (!enabled || active)
        return;
    QStringList names;
    // Walks the context's list instead of the set, because a QSet has no stable order and the
    // names should keep the order of the list.
    for (const auto &entry : context->needsYou) {
        if (fresh.contains(entry.id))
            names.append(entry.summary);
    }
    if (!names.isEmpty())
        deliver_(WorkAlertKind::needsYou, names);
}

void WorkAlertWatch::noteSessions(const QList<TarnwickAgentSession> &sessions) {
    // Read once so that the sessions of one pass are judged against the same moment.
    const QDateTime now = clock_();
    TarnwickAlertPolicy::Snapshot current;
    for (const auto &session : sessions)
        current[session.id] = {session.agentDisplayName, session.displayedState(now)};
    const bool active = isActive_();
    const auto changes = TarnwickAlertPolicy::agentChanges(knownAgents_, current, active);
    // The two kinds have separate switches, so one pass can deliver twice, once for finished and
    // once for interrupted sessions.
    if (!changes.finished.isEmpty() && WorkAlerts::isEnabled(WorkAlertKind::finished, defaults_))
        deliver_(WorkAlertKind::finished, changes.finished);
    if (!changes.interrupted.isEmpty() &&
        WorkAlerts::isEnabled(WorkAlertKind::interrupted, defaults_))
        deliver_(WorkAlertKind::interrupted, changes.interrupted);
}

} // namespace overbrow
