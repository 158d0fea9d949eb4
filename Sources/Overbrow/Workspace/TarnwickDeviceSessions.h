#pragma once

// The coding-agent sessions that are live on this machine, read from what the agents keep in
// the user's home folder (Claude Code's project transcripts, Codex's session files, Grok's
// session summaries, OpenCode's session database and open tabs). Only reads; every reader
// fails quietly, giving nothing for a missing or malformed source. The readers block while
// they walk folders and wait for `ps` and `sqlite3`: run them off the GUI thread.

#include "Overbrow/Workspace/TarnwickRecords.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <set>

namespace overbrow {

// One agent session found on this machine.
struct TarnwickObservedSession {
    enum class Kind { working, idle };

    QString id;      // harness name, ":", the agent's own session identifier
    QString harness; // "claude-code", "codex", "grok" or "opencode"
    QString title;   // publishable
    QDateTime activityAt;
    Kind kind = Kind::idle;
    std::optional<QString> directory; // normalised; absent when not known

    // "Active" or "Idle".
    QString listedState() const;
    bool operator==(const TarnwickObservedSession &) const = default;
};

// One row of the merged agent list: a session of this machine or one that the workspace
// service lists.
struct TarnwickListedAgent {
    QString id; // "device:" + observed id, or "viewer:" + listed id
    QString harness;
    QString title;
    QString state;
    std::optional<QDateTime> activityAt;
    std::optional<QString> directory;
    std::optional<QString> filedWorkspaceId;

    bool operator==(const TarnwickListedAgent &) const = default;
};

namespace TarnwickDeviceSessions {

// Seconds: active within the first, reported at all within the second.
inline constexpr qint64 workingWindow = 180;
inline constexpr qint64 idleWindow = 43200;

using IsDirectory = std::function<bool(const QString &path)>;
// Whether the path exists and is a folder (symbolic links followed).
bool defaultIsDirectory(const QString &path);

// Every reader, for the agents whose process runs. `running` is the set of process base
// names; when absent it is read from the process list. Newest activity first.
QList<TarnwickObservedSession> load(const QString &home, const QDateTime &now,
                                    const std::optional<QSet<QString>> &running = std::nullopt);

QList<TarnwickObservedSession> claudeSessions(const QString &home, const QDateTime &now);
QList<TarnwickObservedSession> codexSessions(const QString &home, const QDateTime &now);
QList<TarnwickObservedSession> grokSessions(const QString &home, const QDateTime &now);
QList<TarnwickObservedSession> openCodeSessions(const QString &home, const QDateTime &now,
                                                const QSet<QString> &running);

QString claudeLabel(const QString &directoryName, const QString &home,
                    const IsDirectory &isDirectory = defaultIsDirectory);
std::optional<QString> claudeDirectory(const QString &directoryName, const QString &home,
                                       const IsDirectory &isDirectory = defaultIsDirectory);
// Adds to `found` every folder below `base` that the words can spell, with "-", "_", "." or a
// space between the words of one folder name.
void collectFolderNames(const QString &base, const QStringList &words, qsizetype from,
                        std::set<QString> &found, const IsDirectory &isDirectory);

// The most recently modified file with this extension anywhere below the folder (hidden
// entries skipped, symbolic links never followed).
std::optional<QString> newestFile(const QString &folder, const QString &extension);
// Every file of that name anywhere below the folder, in walking order; none when the folder
// cannot be walked.
std::optional<QStringList> files(const QString &folder, const QString &name);
// The content modification date, or the distant past when it cannot be read.
QDateTime modified(const QString &path);

struct OpenCodeTab {
    QString title;
    std::optional<QString> directory;
    bool operator==(const OpenCodeTab &) const = default;
};
QMap<QString, OpenCodeTab> openCodeTabs(const QString &home);
// The query that picks OpenCode's recent and open sessions; the tab ids that may appear in
// it are letters, digits, "_" and "-" only.
QString openCodeQuery(const QDateTime &now, const QMap<QString, OpenCodeTab> &tabs);
QList<tarnwick::JSONObject> sqliteJSONObjects(const QString &database, const QString &sql);
std::optional<QDateTime> milliseconds(const tarnwick::JSONValue *value);

struct CommandOutput {
    int status = 0;
    QString output;
};
// Runs a system program with the application's standard input and environment, its error
// output discarded, and waits for it.
std::optional<CommandOutput> commandOutput(const QString &executable, const QStringList &arguments);
QSet<QString> runningBasenames();

// Titles and the folder rule.
QString publishableTitle(const QString &title);
QString sessionTitle(const QString &agent, const QString &detail);
bool isSlashedWord(const QString &word);
QString lastPathName(const QString &text);

// The sessions the workspace service lists merged with those of this machine; a listed
// session of this machine's own device workspace whose harness runs here is left out, as the
// machine's own row stands for it.
QList<TarnwickListedAgent> merge(
    const QList<TarnwickAgentSession> &viewer, const QList<TarnwickObservedSession> &device,
    const std::optional<QString> &deviceWorkspaceId,
    const std::function<QDateTime()> &now = [] { return QDateTime::currentDateTimeUtc(); });

} // namespace TarnwickDeviceSessions

} // namespace overbrow
