// Reading all sessions, and the Claude Code and Codex readers with the file operations they
// use.

#include "Overbrow/Workspace/TarnwickDeviceSessions.h"

#include "Overbrow/Workspace/DeviceFiles.h"
#include "Overbrow/Workspace/WorkspaceMembership.h"

#include <algorithm>

namespace overbrow::TarnwickDeviceSessions {

namespace files_ = devicefiles;

namespace {

// The windows are given in seconds while the times here are epoch milliseconds, so 180 s becomes
// 180,000 ms and 43,200 s becomes 43,200,000 ms.
constexpr qint64 kWorkingMs = workingWindow * 1000;
constexpr qint64 kIdleMs = idleWindow * 1000;

// Expects an activity time that already passed the idle window check, as it has no answer for "too
// old". An age of exactly 180,000 ms is idle, and a time later than `nowMs` gives a negative age
// and so counts as working.
TarnwickObservedSession::Kind kindAt(qint64 activityMs, qint64 nowMs) {
    return nowMs - activityMs < kWorkingMs ? TarnwickObservedSession::Kind::working
                                           : TarnwickObservedSession::Kind::idle;
}

// Spells the home path as a project folder name does, with a dash for whatever is not an ASCII
// letter or digit. The closing dash stands for the slash after the home folder: "/home/ann"
// becomes "-home-ann-", which does not match a name starting "-home-annette-".
QString homeKey(const QString &home) {
    QString key = home;
    for (QChar &c : key)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            c = u'-';
    return key + u'-';
}

// The folders that a project folder name can stand for below the home folder.
std::set<QString> projectFolders(const QString &directoryName, const QString &home,
                                 const IsDirectory &isDirectory) {
    std::set<QString> found;
    const QString key = homeKey(home);
    if (!directoryName.startsWith(key))
        return found;
    // Empty parts must stay, since two dashes in a row can hide a leading dot. With home
    // "/home/ann", the name "-home-ann--config" leaves "-config", split into "" and "config",
    // which can then be joined to ".config".
    const QStringList words = directoryName.mid(key.size()).split(u'-', Qt::KeepEmptyParts);
    collectFolderNames(home, words, 0, found, isDirectory);
    return found;
}

// Dashes lose what they replaced, so several folders may fit one name. The folder name goes into
// the title only when exactly one fits; with none or more than one the title stays general.
QString labelFrom(const std::set<QString> &found) {
    if (found.size() == 1) {
        const QString &path = *found.begin();
        const QString last = path.mid(path.lastIndexOf(u'/') + 1);
        if (!last.isEmpty())
            return sessionTitle(QStringLiteral("Claude Code"), last);
    }
    return QStringLiteral("Claude Code");
}

std::optional<QString> folderFrom(const std::set<QString> &found) {
    if (found.size() != 1)
        return std::nullopt;
    return WorkspaceMembership::normalizeRepositoryPath(*found.begin());
}

} // namespace

bool defaultIsDirectory(const QString &path) {
    return files_::isFolder(path);
}

QDateTime modified(const QString &path) {
    const auto ms = files_::modifiedMs(path);
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC) : files_::distantPast();
}

// Depth-first search over the ways to cut `words` into folder names, starting at index `from`. For
// "my", "app" it tries "my" and, if that is a folder, looks for "app" inside it; then it tries
// "my-app", "my_app", "my.app" and "my app" directly below `base`.
void collectFolderNames(const QString &base, const QStringList &words, qsizetype from,
                        std::set<QString> &found, const IsDirectory &isDirectory) {
    static const QChar separators[] = {u'-', u'_', u'.', u' '};
    const qsizetype end = words.size();
    QStringList candidates;
    // Each further word multiplies the spellings by four, so six words already mean 1,024 folder
    // checks at one level. The limit of six bounds that growth, and a folder name of more than six
    // words is therefore not found.
    for (qsizetype n = 1; n <= 6 && from + n <= end; ++n) {
        const QString &word = words[from + n - 1];
        if (n == 1) {
            candidates = {word};
        } else {
            QStringList longer;
            longer.reserve(candidates.size() * 4);
            for (const QString &c : candidates)
                for (QChar sep : separators)
                    longer.push_back(c + sep + word);
            candidates = std::move(longer);
        }
        for (const QString &candidate : candidates) {
            // Empty words can join to "." or "..", which would name `base` itself or its parent
            // and lead the search out of the tree.
            if (candidate.isEmpty() || candidate == u"." || candidate == u"..")
                continue;
            const QString path = base + u'/' + candidate;
            if (!isDirectory(path))
                continue;
            // A path counts only once all words are used up; until then the existing folder is
            // just the base for the remaining words.
            if (from + n == end)
                found.insert(path);
            else
                collectFolderNames(path, words, from + n, found, isDirectory);
        }
    }
}

QString claudeLabel(const QString &directoryName, const QString &home,
                    const IsDirectory &isDirectory) {
    return labelFrom(projectFolders(directoryName, home, isDirectory));
}

std::optional<QString> claudeDirectory(const QString &directoryName, const QString &home,
                                       const IsDirectory &isDirectory) {
    return folderFrom(projectFolders(directoryName, home, isDirectory));
}

QList<TarnwickObservedSession> claudeSessions(const QString &home, const QDateTime &now) {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const std::string projects = (home + QStringLiteral("/.claude/projects")).toStdString();
    std::vector<files_::Entry> entries;
    if (!files_::list(projects, entries, /*withTimes=*/false, /*followLink=*/true))
        return {};

    struct Candidate {
        std::string project;
        std::string file;
        qint64 when;
    };
    std::vector<Candidate> kept;
    std::vector<std::string> folders;
    // These pointers refer into `entries`, which must not change while they are used. `listed`,
    // `folders` and `transcripts` share one index, so an entry has to be added to the first two
    // together.
    std::vector<const files_::Entry *> listed;
    for (const files_::Entry &entry : entries) {
        if (entry.type != files_::Type::folder)
            continue;
        folders.push_back(projects + '/' + entry.name);
        listed.push_back(&entry);
    }
    const auto transcripts = files_::listMany(folders, /*withTimes=*/true);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (!transcripts[i])
            continue;
        const files_::Entry *choice = nullptr;
        for (const files_::Entry &t : *transcripts[i]) {
            if (t.type != files_::Type::file || files_::extension(t.name) != "jsonl")
                continue;
            // Strictly newer, so of two transcripts with equal times the one listed first stays.
            // One project folder gives at most one session.
            if (!choice || t.modifiedMs > choice->modifiedMs)
                choice = &t;
        }
        if (!choice)
            continue;
        const qint64 when = choice->modifiedMs;
        if (nowMs - when < kIdleMs)
            kept.push_back({listed[i]->name, choice->name, when});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate &a, const Candidate &b) { return a.when > b.when; });
    // Cutting to the four newest comes before the folder search below, which limits how many names
    // are tried against the disk. The identifier check comes after the cut, so fewer than four
    // sessions may result.
    if (kept.size() > 4)
        kept.resize(4);

    QList<TarnwickObservedSession> sessions;
    for (const Candidate &c : kept) {
        const QString id = QString::fromStdString(files_::withoutExtension(c.file));
        if (!files_::isSessionIdentifier(id))
            continue;
        const QString project = QString::fromStdString(c.project);
        // Searched once and used for both title and directory, because the search checks many
        // paths on disk.
        const std::set<QString> found = projectFolders(project, home, defaultIsDirectory);
        TarnwickObservedSession s;
        s.id = QStringLiteral("claude-code:") + id;
        s.harness = QStringLiteral("claude-code");
        s.title = labelFrom(found);
        s.activityAt = QDateTime::fromMSecsSinceEpoch(c.when, Qt::UTC);
        s.kind = kindAt(c.when, nowMs);
        if (auto folder = folderFrom(found))
            s.directory = WorkspaceMembership::normalizeRepositoryPath(*folder);
        sessions.push_back(std::move(s));
    }
    return sessions;
}

// Starting from the distant past with a strict comparison means a file with exactly that time is
// not picked, and the first of equally new files wins. A failed walk and a walk without a match
// both give nothing.
std::optional<QString> newestFile(const QString &folder, const QString &extension) {
    std::optional<std::string> best;
    qint64 bestMs = files_::kDistantPastMs;
    const std::string wanted = extension.toStdString();
    const bool walked = files_::walk(
        folder.toStdString(), [&](const std::string &path, const files_::Entry &entry) {
            if (entry.type != files_::Type::file || files_::extension(entry.name) != wanted)
                return;
            if (entry.modifiedMs > bestMs) {
                bestMs = entry.modifiedMs;
                best = path;
            }
        });
    if (!walked || !best)
        return std::nullopt;
    return QString::fromStdString(*best);
}

std::optional<QStringList> files(const QString &folder, const QString &name) {
    QStringList out;
    const std::string wanted = name.toStdString();
    const bool walked = files_::walk(
        folder.toStdString(),
        [&](const std::string &path, const files_::Entry &entry) {
            if (entry.name == wanted)
                out.push_back(QString::fromStdString(path));
        },
        /*withTimes=*/false);
    // Nothing means the walk failed, whereas an empty list means it succeeded without finding the
    // name.
    if (!walked)
        return std::nullopt;
    return out;
}

// Reports at most one session, from the newest file. If that file is too old or its name is no
// session identifier, older files are not tried.
QList<TarnwickObservedSession> codexSessions(const QString &home, const QDateTime &now) {
    const auto newest =
        newestFile(home + QStringLiteral("/.codex/sessions"), QStringLiteral("jsonl"));
    if (!newest)
        return {};
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // The time is read again because `newestFile` returns only the path. If the file has gone in
    // the meantime, this gives the distant past and the window check below drops it.
    const QDateTime when = modified(*newest);
    const qint64 whenMs = when.toMSecsSinceEpoch();
    const QString name = newest->mid(newest->lastIndexOf(u'/') + 1);
    const QString id = QString::fromStdString(files_::withoutExtension(name.toStdString()));
    if (!(nowMs - whenMs < kIdleMs) || !files_::isSessionIdentifier(id))
        return {};
    TarnwickObservedSession s;
    s.id = QStringLiteral("codex:") + id;
    s.harness = QStringLiteral("codex");
    s.title = QStringLiteral("Codex");
    s.activityAt = when;
    s.kind = kindAt(whenMs, nowMs);
    return {s};
}

QList<TarnwickObservedSession> load(const QString &home, const QDateTime &now,
                                    const std::optional<QSet<QString>> &running) {
    // A set that is given but empty is taken at its word and means that no agent runs; only an
    // absent one leads to reading the process list.
    const QSet<QString> names = running ? *running : runningBasenames();
    // This reader receives the names and is called unconditionally, while the other three are
    // called only if their process name is in the set.
    QList<TarnwickObservedSession> all = openCodeSessions(home, now, names);
    if (names.contains(QStringLiteral("claude")))
        all += claudeSessions(home, now);
    if (names.contains(QStringLiteral("codex")))
        all += codexSessions(home, now);
    if (names.contains(QStringLiteral("grok")))
        all += grokSessions(home, now);

    QSet<QString> seen;
    QList<TarnwickObservedSession> unique;
    for (auto &s : all) {
        if (seen.contains(s.id))
            continue;
        // The id has to be recorded before the session is moved from. The first session with an id
        // wins, so reader order decides between duplicates.
        seen.insert(s.id);
        unique.push_back(std::move(s));
    }
    // Sessions with equal times are ordered by id, so the list does not depend on the order of the
    // readers.
    std::stable_sort(unique.begin(), unique.end(),
                     [](const TarnwickObservedSession &a, const TarnwickObservedSession &b) {
                         if (a.activityAt != b.activityAt)
                             return a.activityAt > b.activityAt;
                         return standardTextLess(a.id, b.id);
                     });
    return unique;
}

} // namespace overbrow::TarnwickDeviceSessions

namespace overbrow {
QString TarnwickObservedSession::listedState() const {
    return kind == Kind::working ? QStringLiteral("Active") : QStringLiteral("Idle");
}
} // namespace overbrow
