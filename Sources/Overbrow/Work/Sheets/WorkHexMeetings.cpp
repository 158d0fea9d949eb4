/*
 * Builds the command lines for the agents' own tools and runs them through an injected runner,
 * turning exit statuses into state that a view can read. A refresh looks up a tool, runs its get
 * command and stores the answer. A change runs add or remove and then the same refresh, so the
 * stored registration comes from the tool's answer and not from what was requested. The coroutines
 * are static and hold the object through a QPointer that they test again after a suspension, so
 * deleting the object midway just ends them.
 */
#include "Overbrow/Work/Sheets/WorkHexMeetings.h"

#include <QDir>
#include <QFileInfo>

namespace overbrow {

QList<WorkHexMeetings::Client> WorkHexMeetings::allClients() {
    return {Client::claude, Client::codex};
}

QString WorkHexMeetings::rawValue(Client client) {
    return client == Client::claude ? QStringLiteral("claude") : QStringLiteral("codex");
}

QString WorkHexMeetings::displayName(Client client) {
    return client == Client::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex");
}

QStringList WorkHexMeetings::getArguments(Client) {
    return {QStringLiteral("mcp"), QStringLiteral("get"), QStringLiteral("hex")};
}

// The words after `--` are the command the agent is to launch, the Hex tool with the argument
// `mcp`; the separator keeps them from being read as options of `mcp add`.
QStringList WorkHexMeetings::addArguments(Client client, const QString &hex) {
    // Claude Code keeps the entry for every project of the user; Codex has one place.
    if (client == Client::claude)
        return {QStringLiteral("mcp"),
                QStringLiteral("add"),
                QStringLiteral("--scope"),
                QStringLiteral("user"),
                QStringLiteral("hex"),
                QStringLiteral("--"),
                hex,
                QStringLiteral("mcp")};
    return {QStringLiteral("mcp"),
            QStringLiteral("add"),
            QStringLiteral("hex"),
            QStringLiteral("--"),
            hex,
            QStringLiteral("mcp")};
}

// The scope must match the one in addArguments, and the entry name `hex` is shared by get, add and
// remove. Changing it in one place would leave entries the others miss.
QStringList WorkHexMeetings::removeArguments(Client client) {
    if (client == Client::claude)
        return {QStringLiteral("mcp"), QStringLiteral("remove"), QStringLiteral("--scope"),
                QStringLiteral("user"), QStringLiteral("hex")};
    return {QStringLiteral("mcp"), QStringLiteral("remove"), QStringLiteral("hex")};
}

QStringList WorkHexMeetings::locateCandidates(const QString &name, const QString &home) {
    return {home + QStringLiteral("/.local/bin/") + name,
            QStringLiteral("/opt/homebrew/bin/") + name, QStringLiteral("/usr/local/bin/") + name,
            home + QStringLiteral("/.claude/local/") + name};
}

// The first candidate that is an executable file wins, so the order of locateCandidates is the
// order of preference: for `codex`, .local/bin in the home directory beats /opt/homebrew/bin. The
// file test is needed because directories usually carry the execute bit too.
std::optional<QString> WorkHexMeetings::locate(const QString &name) {
    for (const QString &candidate : locateCandidates(name, QDir::homePath())) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

WorkHexMeetings::WorkHexMeetings(Hex::Runner run, Locate locate, QObject *parent)
    : QObject(parent), run_(std::move(run)), locate_(std::move(locate)) {}

QCoro::Task<> WorkHexMeetings::refresh() {
    return runRefresh(QPointer<WorkHexMeetings>(this));
}

QCoro::Task<> WorkHexMeetings::runRefresh(QPointer<WorkHexMeetings> self) {
    for (Client client : allClients()) {
        if (!self)
            co_return;
        const std::optional<QString> tool = self->locate_(rawValue(client));
        if (!tool) {
            // An absent entry means the tool was not found, while `false` means it was found but
            // Hex is not registered. The signal goes out only if there was an entry to erase.
            if (self->added_.erase(client) > 0)
                emit self->changed();
            continue;
        }
        // Copied out because the object, and its member with it, may be destroyed while the
        // command runs.
        Hex::Runner run = self->run_;
        // Every argument of an awaited call is a named value: g++ 12 mishandles temporaries
        // that live across a suspension.
        const QStringList arguments = getArguments(client);
        const Hex::Result result = co_await run(*tool, arguments);
        if (!self)
            co_return;
        const bool registered = result.status == 0;
        const auto it = self->added_.find(client);
        // A first answer or a changed one is stored and signalled; an unchanged one stays silent
        // and spares listeners a rebuild.
        if (it == self->added_.end() || it->second != registered) {
            self->added_[client] = registered;
            emit self->changed();
        }
    }
}

// This is a plain function, so the busy mark is set and signalled before the command starts. If
// the agent is busy or its tool is not found, runSet gets a null pointer and finishes at once,
// which still gives the caller a task to await.
QCoro::Task<> WorkHexMeetings::set(Client client, bool added, QString hex) {
    if (busy_.contains(client))
        return runSet({}, client, added, {}, {});
    const std::optional<QString> tool = locate_(rawValue(client));
    if (!tool)
        return runSet({}, client, added, {}, {});
    busy_.insert(client);
    emit changed();
    return runSet(QPointer<WorkHexMeetings>(this), client, added, *tool, std::move(hex));
}

QCoro::Task<> WorkHexMeetings::runSet(QPointer<WorkHexMeetings> self, Client client, bool added,
                                      QString tool, QString hex) {
    if (!self)
        co_return;
    Hex::Runner run = self->run_;
    const QStringList arguments = added ? addArguments(client, hex) : removeArguments(client);
    const Hex::Result result = co_await run(tool, arguments);
    if (!self)
        co_return;
    if (result.status != 0)
        self->problem_ = displayName(client) + QStringLiteral(" didn\u2019t ") +
                         (added ? QStringLiteral("add") : QStringLiteral("remove")) +
                         QStringLiteral(" Hex. Its settings are unchanged.");
    else
        self->problem_.reset();
    emit self->changed();
    // The agent stays busy until this second query is done, so no further change can start from a
    // registration state that is about to be replaced.
    co_await runRefresh(self);
    if (!self)
        co_return;
    self->busy_.erase(client);
    emit self->changed();
}

} // namespace overbrow
