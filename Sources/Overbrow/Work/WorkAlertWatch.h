#pragma once

#include "Overbrow/Agents/TarnwickAlertPolicy.h"

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

namespace overbrow {

class TarnwickViewerStore;
class UserDefaults;
struct TarnwickWorkspaceContext;
struct TarnwickAgentSession;

// The kinds of Work alert, each with its switch in the settings.
enum class WorkAlertKind { needsYou, finished, interrupted };

namespace WorkAlerts {
// The switch of a kind; on unless the settings hold false.
bool isEnabled(WorkAlertKind kind, const UserDefaults &defaults);
QString settingsKey(WorkAlertKind kind);
// The title of a kind's notifications.
QString title(WorkAlertKind kind);
inline constexpr WorkAlertKind allKinds[] = {WorkAlertKind::needsYou, WorkAlertKind::finished,
                                             WorkAlertKind::interrupted};
// Where alerts go by default: the Work notifier installs itself here. Without one an alert
// is dropped.
std::function<void(WorkAlertKind, const QStringList &)> &notifier();
} // namespace WorkAlerts

// Turns changes of the workspace store into alerts: needs-you items that appear while the
// user is away, and agent sessions that finish or are interrupted.
class WorkAlertWatch : public QObject {
    Q_OBJECT
public:
    using Deliver = std::function<void(WorkAlertKind, const QStringList &)>;

    WorkAlertWatch(UserDefaults &defaults, std::function<bool()> isActive = {},
                   Deliver deliver = {}, QObject *parent = nullptr);

    // Subscribes once to the store's context and sessions, delivering the current values at
    // once; attaching again is ignored.
    void attach(TarnwickViewerStore &store);
    bool isAttached() const { return attached_; }

    void noteContext(const std::optional<TarnwickWorkspaceContext> &context);
    void noteSessions(const QList<TarnwickAgentSession> &sessions);

    // Where "now" comes from when reading session states; tests fix it.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    static bool applicationIsActive();
    static void defaultDelivery(WorkAlertKind kind, const QStringList &names);

private:
    UserDefaults &defaults_;
    std::function<bool()> isActive_;
    Deliver deliver_;
    std::function<QDateTime()> clock_;
    std::optional<QString> workspaceID_;
    std::optional<QSet<QString>> knownNeedsYou_;
    std::optional<TarnwickAlertPolicy::Snapshot> knownAgents_;
    bool attached_ = false;
};

} // namespace overbrow
