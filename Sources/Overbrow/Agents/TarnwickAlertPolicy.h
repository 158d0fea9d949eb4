#pragma once

#include "Overbrow/Workspace/TarnwickHarnessID.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace overbrow {

// Which changes of agent sessions deserve a desktop alert.
namespace TarnwickAlertPolicy {

struct AgentSnap {
    QString name;  // the agent's display name in an alert
    QString state; // the session's displayed state word
    bool operator==(const AgentSnap &) const = default;
};

using Snapshot = std::map<QString, AgentSnap>;

struct AgentChanges {
    QStringList finished;
    QStringList interrupted;
    bool operator==(const AgentChanges &) const = default;
};

// Compares the new snapshot with the caller's last one and replaces the last one with it.
// Nothing is due on the first refresh or while the app is active.
AgentChanges agentChanges(std::optional<Snapshot> &known, const Snapshot &current, bool appActive);

} // namespace TarnwickAlertPolicy

// The sidebar model of sessions worth showing and connected harnesses that have none yet.
struct TarnwickAgentRoster {
    struct Session {
        QString name;
        QString harness; // a harness text, matched loosely
        QString state;   // a displayed state word
        bool operator==(const Session &) const = default;
    };

    std::vector<Session> sessions;
    std::vector<TarnwickHarnessID> connected;
    bool waitingForSession = false;

    std::size_t count() const { return sessions.size() + connected.size(); }
    bool operator==(const TarnwickAgentRoster &) const = default;

    static const std::set<QString> &liveStates();
    static bool isShown(const QString &state, const QString &harness,
                        const std::vector<TarnwickHarnessID> &connected);
    static TarnwickAgentRoster make(const std::vector<TarnwickHarnessID> &connected,
                                    const std::vector<Session> &sessions);
};

} // namespace overbrow
