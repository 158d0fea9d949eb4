#pragma once

// Publishes the agent sessions found on this machine into its device workspace of the
// workspace service: `plan` decides from the remembered state which calls are due, `sync`
// makes them and hands back the state for the next cycle. The mirror keeps no state itself.

#include "Overbrow/Workspace/TarnwickDeviceSessions.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <stop_token>

namespace overbrow {

namespace TarnwickDeviceMirror {

// Posted (with no payload) after a sync whose outcome says that the device workspace has
// newly become known.
inline const QString deviceWorkspaceReadyNotification =
    QStringLiteral("tarnwick.desktop.deviceWorkspaceReady");

struct State {
    // The last report that the service accepted for one session.
    struct Sent {
        QString harness;
        QString title;
        QString wire; // the state the service answered
        QDateTime at;
        bool exited = false;
        bool operator==(const Sent &) const = default;
    };

    std::optional<QString> workspaceId;
    bool needsEnsure = true;
    std::optional<QString> confirmedWorkspaceId;
    // The service refused a write because the tool's profile is remote; nothing is planned
    // while this holds.
    bool writesStopped = false;
    QMap<QString, Sent> sent; // by session key, in ascending key order
    std::optional<QString> mirrorError;

    bool operator==(const State &) const = default;
};

struct Call {
    enum class Kind { observe, ensure };
    Kind kind = Kind::ensure;
    QString harness;
    QString externalKey;
    QString title;
    QString state;

    static Call ensure() { return Call{}; }
    static Call observe(QString harness, QString externalKey, QString title, QString state) {
        return Call{Kind::observe, std::move(harness), std::move(externalKey), std::move(title),
                    std::move(state)};
    }
    bool operator==(const Call &) const = default;
};

struct Outcome {
    State state;
    QList<TarnwickObservedSession> sessions;
    std::optional<QString> mirrorError;
    // An ensure succeeded in this sync with an identifier other than the one confirmed before.
    bool didEnsure = false;
    bool operator==(const Outcome &) const = default;
};

QList<Call> plan(const State &state, const QList<TarnwickObservedSession> &sessions,
                 const QDateTime &now, bool viewerReady, bool remote);

// Never fails: every failure ends in the outcome. Reporting stops before the next call once
// `stop` is requested.
QCoro::Task<Outcome> sync(State state, QList<TarnwickObservedSession> sessions, QDateTime now,
                          bool viewerReady, bool remote, TarnwickViewerClient client,
                          std::stop_token stop = {});

// The one-line error text for the sidebar.
QString sidebarLine(const std::optional<QString> &message);

} // namespace TarnwickDeviceMirror

// Whether the command-line tool's active profile is in remote mode, read from its
// configuration folder; anything missing, too large or malformed means local mode.
namespace TarnwickActiveProfile {
bool isRemote(const QString &home, const QMap<QString, QString> &environment);
QString configDirectory(const QString &home, const QMap<QString, QString> &environment);
bool isJoinProfileId(const QString &id);
// At most `maxBytes`; nothing for a missing, empty, unreadable or larger file.
std::optional<QByteArray> readBounded(const QString &path, qsizetype maxBytes);
} // namespace TarnwickActiveProfile

} // namespace overbrow
