#pragma once

// Hex's tool server for coding agents: finds the Claude Code and Codex tools, asks each whether
// Hex is registered, and registers or removes it by running their own command-line tools.
// Only the exit status of those commands is read. Lives on the GUI thread.

#include "Overbrow/Work/Sheets/Hex.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace overbrow {

class WorkHexMeetings : public QObject {
    Q_OBJECT
public:
    enum class Client { claude, codex };
    static QList<Client> allClients();
    // The tool's name, which is also the identity of its row.
    static QString rawValue(Client client);
    static QString displayName(Client client);
    // The argument lists of the three commands; `hex` is one argument.
    static QStringList getArguments(Client client);
    static QStringList addArguments(Client client, const QString &hex);
    static QStringList removeArguments(Client client);

    using Locate = std::function<std::optional<QString>(const QString &name)>;
    // The agents' tools at their fixed places, never on PATH.
    static std::optional<QString> locate(const QString &name);
    static QStringList locateCandidates(const QString &name, const QString &home);

    explicit WorkHexMeetings(Hex::Runner run = Hex::run, Locate locate = &WorkHexMeetings::locate,
                             QObject *parent = nullptr);

    // Per agent whose tool is found, whether Hex is registered.
    const std::map<Client, bool> &added() const { return added_; }
    const std::set<Client> &busy() const { return busy_; }
    // What the last failed change said; cleared by the next one that succeeds.
    const std::optional<QString> &problem() const { return problem_; }

    // Asks Claude Code, then Codex.
    QCoro::Task<> refresh();
    // Registers (`added`) or removes Hex for one agent, then refreshes. A second change for
    // an agent while one runs does nothing.
    QCoro::Task<> set(Client client, bool added, QString hex);

signals:
    void changed();

private:
    static QCoro::Task<> runRefresh(QPointer<WorkHexMeetings> self);
    static QCoro::Task<> runSet(QPointer<WorkHexMeetings> self, Client client, bool added,
                                QString tool, QString hex);

    std::map<Client, bool> added_;
    std::set<Client> busy_;
    std::optional<QString> problem_;
    Hex::Runner run_;
    Locate locate_;
};

} // namespace overbrow
