// The Grok and OpenCode readers and the running-process check.

#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Workspace/DeviceFiles.h"
#include "Overbrow/Workspace/TarnwickDeviceSessions.h"
#include "Overbrow/Workspace/WorkspaceMembership.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace overbrow::TarnwickDeviceSessions {

using tarnwick::JSONValue;
namespace files_ = devicefiles;

namespace {

// Builds observed sessions for Grok and OpenCode from what those tools leave below the home
// folder. grokSessions reads one summary file per session, while openCodeSessions first checks a
// set of running program names, then combines the tabs file with rows fetched through the sqlite3
// command. Both leave out sessions whose last activity is beyond the idle window, except that
// OpenCode work in progress and the tabs-only fallback are not bound by it. Unreadable input
// shortens or empties the result and is not reported as an error.
constexpr qint64 kWorkingMs = workingWindow * 1000;
constexpr qint64 kIdleMs = idleWindow * 1000;

// A missing member and one that is not a string look the same to the caller.
std::optional<QString> stringMember(const JSONValue &object, std::string_view key) {
    const JSONValue *v = object[key];
    if (!v || !v->stringValue())
        return std::nullopt;
    return QString::fromStdString(*v->stringValue());
}

// More than three digits of fraction are cut to three, which the date reader takes.
QString shortenedFraction(const QString &time) {
    const qsizetype dot = time.indexOf(u'.');
    const qsizetype z = time.lastIndexOf(u'Z');
    // In "03:04:05.123456Z" the dot and the Z are 7 apart, so the text becomes "03:04:05.123Z".
    // With three digits the distance is 4 and nothing changes, nor does it for a time without a Z.
    if (dot < 0 || z < 0 || z - dot <= 4)
        return time;
    return time.left(dot + 4) + u'Z';
}

bool isTabIdentifier(const QString &id) {
    if (id.isEmpty())
        return false;
    for (QChar c : id)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
              c == u'_' || c == u'-'))
            return false;
    return true;
}

} // namespace

QList<TarnwickObservedSession> grokSessions(const QString &home, const QDateTime &now) {
    const auto summaries =
        files(home + QStringLiteral("/.grok/sessions"), QStringLiteral("summary.json"));
    if (!summaries)
        return {};
    const qint64 nowMs = now.toMSecsSinceEpoch();
    QList<TarnwickObservedSession> sessions;
    for (const QString &file : *summaries) {
        const auto bytes = files_::readFile(file.toStdString());
        if (!bytes)
            continue;
        const auto parsed = JSONValue::parseBytes(*bytes);
        if (!parsed || !parsed->objectValue())
            continue;
        const QString detail =
            Text::trimmed(stringMember(*parsed, "generated_title").value_or(QString()));
        // The second field is used only when the first is missing or not a string; a first field
        // that fails to parse drops the session instead.
        std::optional<QString> timeText = stringMember(*parsed, "last_active_at");
        if (!timeText)
            timeText = stringMember(*parsed, "updated_at");
        if (!timeText)
            continue;
        const QString time = shortenedFraction(Text::trimmed(*timeText));
        const auto at = iso8601::parse(time, iso8601::Fraction::optional);
        if (!at)
            continue;
        const qint64 atMs = at->toMSecsSinceEpoch();
        const QString folder = QFileInfo(file).path();
        // The session's identifier is the name of the folder that holds the summary: a file at
        // "sessions/abc/summary.json" gives "abc".
        const QString id = folder.mid(folder.lastIndexOf(u'/') + 1);
        // An age of exactly the idle window is already too old.
        if (!(nowMs - atMs < kIdleMs) || !files_::isSessionIdentifier(id))
            continue;
        TarnwickObservedSession s;
        s.id = QStringLiteral("grok:") + id;
        s.harness = QStringLiteral("grok");
        s.title = sessionTitle(QStringLiteral("Grok"), detail);
        s.activityAt = *at;
        s.kind = nowMs - atMs < kWorkingMs ? TarnwickObservedSession::Kind::working
                                           : TarnwickObservedSession::Kind::idle;
        sessions.push_back(std::move(s));
    }
    // Newest first, and this must come before the cut below so that the eight kept are the most
    // recent. Equal times keep the order in which the files were listed.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const TarnwickObservedSession &a, const TarnwickObservedSession &b) {
                         return a.activityAt > b.activityAt;
                     });
    if (sessions.size() > 8)
        sessions.resize(8);
    return sessions;
}

// Accepts an integer, a floating-point number or text holding either. Null, other kinds,
// unreadable text, zero and negative values all give nothing, so callers need only test whether a
// time is present.
std::optional<QDateTime> milliseconds(const JSONValue *value) {
    if (!value || value->isNull())
        return std::nullopt;
    double ms = 0;
    // Set when the value is a whole number. A double cannot hold every 64-bit integer, so the
    // result is taken from here and the double serves only for the range check.
    std::optional<qint64> exact;
    switch (value->kind()) {
    case JSONValue::Kind::integer:
        exact = *value->intValue();
        ms = static_cast<double>(*exact);
        break;
    case JSONValue::Kind::floating:
        ms = *value->doubleValue();
        break;
    case JSONValue::Kind::string: {
        bool ok = false;
        const QString text = QString::fromStdString(*value->stringValue());
        // Whole numbers are tried first to stay exact. "1700000000000.7" fails here, is read as a
        // double and later loses its fraction; "abc" becomes 0 and is rejected below.
        if (const qlonglong whole = text.toLongLong(&ok); ok)
            exact = whole;
        else
            ms = text.toDouble(&ok);
        if (exact)
            ms = static_cast<double>(*exact);
        else if (!ok || !std::isfinite(ms))
            ms = 0;
        break;
    }
    default:
        return std::nullopt;
    }
    // Written as a negation so that NaN, for which every comparison is false, is rejected too.
    if (!(ms > 0))
        return std::nullopt;
    // Whole milliseconds keep 64-bit integers exact; a fraction is dropped.
    const qint64 whole =
        exact ? *exact
              : (ms >= 9.2e18 ? std::numeric_limits<qint64>::max() : static_cast<qint64>(ms));
    return QDateTime::fromMSecsSinceEpoch(whole, Qt::UTC);
}

// Gives nothing when there is no exit code or the output is not valid UTF-8. A command that ran
// but failed still returns its output, so callers must check the status themselves.
std::optional<CommandOutput> commandOutput(const QString &executable,
                                           const QStringList &arguments) {
    CommandRequest request;
    request.launch.executable = executable;
    request.launch.arguments = arguments;
    request.launch.inheritStandardInput = true;
    request.launch.discardStandardError = true;
    // The callers parse the complete output, so the capture is not limited.
    request.captureLimit = std::numeric_limits<qsizetype>::max();
    const TarnwickCommandResult result = CommandRunner::blockingRun(request);
    if (!result.exitCode)
        return std::nullopt;
    auto output = Text::fromUtf8Strict(result.standardOutputBytes);
    if (!output)
        return std::nullopt;
    return CommandOutput{*result.exitCode, std::move(*output)};
}

// An empty set can also mean that ps failed; openCodeSessions then reports no sessions.
QSet<QString> runningBasenames() {
    QSet<QString> names;
    const auto out =
        commandOutput(QStringLiteral("/bin/ps"), {QStringLiteral("-axo"), QStringLiteral("comm=")});
    if (!out || out->status != 0)
        return names;
    for (const QString &raw : out->output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = Text::trimmedHorizontal(raw);
        if (line.isEmpty())
            continue;
        // "/usr/local/bin/opencode" gives "opencode". Without a slash lastIndexOf returns -1, so
        // the cut starts at 0 and keeps the whole name.
        names.insert(line.mid(line.lastIndexOf(u'/') + 1));
    }
    return names;
}

// Merges the tabs of all folders into one entry per session identifier, as the same session can be
// open under several folders.
QMap<QString, OpenCodeTab> openCodeTabs(const QString &home) {
    QMap<QString, OpenCodeTab> tabs;
    const auto bytes = files_::readFile(
        (home + QStringLiteral("/.local/state/opencode/latest/tui/tabs.json")).toStdString(),
        /*followLink=*/true);
    if (!bytes)
        return tabs;
    const auto parsed = JSONValue::parseBytes(*bytes);
    if (!parsed)
        return tabs;
    const JSONValue *dir = (*parsed)["dir"];
    if (!dir || !dir->objectValue())
        return tabs;
    for (const auto &[folderPath, entry] : *dir->objectValue()) {
        const JSONValue *list = entry["tabs"];
        if (!list || !list->arrayValue())
            continue;
        const std::optional<QString> folder =
            WorkspaceMembership::normalizeRepositoryPath(QString::fromStdString(folderPath));
        for (const JSONValue &tab : *list->arrayValue()) {
            if (!tab.objectValue())
                continue;
            const auto id = stringMember(tab, "sessionID");
            if (!id)
                continue;
            const QString title = stringMember(tab, "title").value_or(QString());
            auto it = tabs.find(*id);
            if (it == tabs.end()) {
                tabs.insert(*id, OpenCodeTab{title, folder});
                continue;
            }
            // The first title that is not empty wins.
            if (it->title.isEmpty())
                it->title = title;
            // The folder is kept only while all tabs of the session agree on it. A session under
            // /a and /b loses its folder, and a third tab under /a does not bring it back, because
            // the stored value is already empty.
            if (!(it->directory && folder && *it->directory == *folder))
                it->directory.reset();
        }
    }
    return tabs;
}

// Selects unarchived sessions that were updated within the idle window or are open in a tab, the
// 40 most recently updated at most.
QString openCodeQuery(const QDateTime &now, const QMap<QString, OpenCodeTab> &tabs) {
    const qint64 cutoff = now.toMSecsSinceEpoch() - kIdleMs;
    // Only identifiers made of letters, digits, "_" and "-" are ever put into the query text:
    // nothing from the tabs file can change what it does.
    QStringList quoted;
    for (auto it = tabs.cbegin(); it != tabs.cend(); ++it)
        if (isTabIdentifier(it.key()))
            quoted.push_back(u'\'' + it.key() + u'\'');
    // With no usable identifier the clause is 0, which SQLite treats as false, so the time
    // condition alone decides.
    const QString clause = quoted.isEmpty() ? QStringLiteral("0")
                                            : QStringLiteral("id IN (") + quoted.join(u',') + u')';
    // json_object escapes line breaks inside strings, so each row is printed on one line;
    // sqliteJSONObjects depends on that when it splits the output.
    return QStringLiteral("SELECT json_object('id', id, 'title', title, 'busy', time_busy, "
                          "'idle', time_idle,\n"
                          "'updated', time_updated, 'suspended', time_suspended)\n"
                          "FROM session_v2\n"
                          "WHERE time_archived IS NULL AND (time_updated > ") +
           QString::number(cutoff) + QStringLiteral(" OR ") + clause +
           QStringLiteral(")\nORDER BY time_updated DESC\nLIMIT 40");
}

// A missing database, a failed command and a query without matches all give an empty list. A line
// that is not a JSON object is skipped without losing the others.
QList<tarnwick::JSONObject> sqliteJSONObjects(const QString &database, const QString &sql) {
    if (!QFileInfo::exists(database))
        return {};
    const auto out = commandOutput(QStringLiteral("/usr/bin/sqlite3"),
                                   {QStringLiteral("-readonly"), database, sql});
    if (!out || out->status != 0)
        return {};
    QList<tarnwick::JSONObject> rows;
    for (const QString &line : out->output.split(u'\n', Qt::SkipEmptyParts)) {
        auto parsed = JSONValue::parse(line.toStdString());
        if (parsed && parsed->objectValue())
            rows.push_back(std::move(*parsed->objectValue()));
    }
    return rows;
}

QList<TarnwickObservedSession> openCodeSessions(const QString &home, const QDateTime &now,
                                                const QSet<QString> &running) {
    if (!running.contains(QStringLiteral("opencode")))
        return {};
    const QMap<QString, OpenCodeTab> tabs = openCodeTabs(home);
    const QList<tarnwick::JSONObject> rows = sqliteJSONObjects(
        home + QStringLiteral("/.local/share/opencode/opencode.db"), openCodeQuery(now, tabs));
    const qint64 nowMs = now.toMSecsSinceEpoch();
    QList<TarnwickObservedSession> sessions;

    // Without rows the tabs are the only source. They carry no times, so each is listed as idle
    // with the current time as its activity.
    if (rows.isEmpty()) {
        for (auto it = tabs.cbegin(); it != tabs.cend(); ++it) {
            TarnwickObservedSession s;
            s.id = QStringLiteral("opencode:") + it.key();
            s.harness = QStringLiteral("opencode");
            s.title = sessionTitle(QStringLiteral("OpenCode"), it->title);
            s.activityAt = now;
            s.kind = TarnwickObservedSession::Kind::idle;
            s.directory = it->directory;
            sessions.push_back(std::move(s));
        }
        return sessions;
    }

    for (const tarnwick::JSONObject &row : rows) {
        const JSONValue *idValue = row.find("id");
        if (!idValue || !idValue->stringValue())
            continue;
        const QString id = QString::fromStdString(*idValue->stringValue());
        const auto tab = tabs.constFind(id);
        // Guards each use of the tab below, since a row can come from the time condition alone and
        // have no tab.
        const bool hasTab = tab != tabs.cend();

        QString detail;
        // The database's title comes first; the tab's title fills in when that is missing, empty
        // or not a string.
        if (const JSONValue *t = row.find("title");
            t && t->stringValue() && !t->stringValue()->empty())
            detail = QString::fromStdString(*t->stringValue());
        else if (hasTab)
            detail = tab->title;

        const auto busy = milliseconds(row.find("busy"));
        const auto idle = milliseconds(row.find("idle"));
        const auto updated = milliseconds(row.find("updated"));
        const JSONValue *suspendedValue = row.find("suspended");
        const bool suspended = suspendedValue && !suspendedValue->isNull();

        // The first time present is used, in the order busy, idle, updated. A row with none of
        // them cannot be placed in time and is left out.
        const std::optional<QDateTime> activity = busy ? busy : idle ? idle : updated;
        if (!activity)
            continue;
        // Work is in progress when the busy time is later than the idle time or no idle time
        // exists: busy 5000 with idle 4000 is working, with idle 6000 it is not. A suspended
        // session must also have become busy within the working window.
        const bool working = busy && (!idle || *busy > *idle) &&
                             (!suspended || nowMs - busy->toMSecsSinceEpoch() < kWorkingMs);
        // A working session stays however long ago it became busy. Others must fall within the
        // idle window, which also drops old sessions that the query returned only because a tab is
        // open.
        if (!working && !(nowMs - activity->toMSecsSinceEpoch() < kIdleMs))
            continue;

        TarnwickObservedSession s;
        s.id = QStringLiteral("opencode:") + id;
        s.harness = QStringLiteral("opencode");
        s.title = sessionTitle(QStringLiteral("OpenCode"), detail);
        s.activityAt = *activity;
        s.kind =
            working ? TarnwickObservedSession::Kind::working : TarnwickObservedSession::Kind::idle;
        // The folder is known only through the tabs, so it stays unset for a session without a tab
        // or with tabs that disagree.
        if (hasTab && tab->directory)
            s.directory = WorkspaceMembership::normalizeRepositoryPath(*tab->directory);
        sessions.push_back(std::move(s));
    }
    return sessions;
}

} // namespace overbrow::TarnwickDeviceSessions
