// Finding the tool and preparing the environment it runs in.

#include "Overbrow/Workspace/TarnwickActions.h"

#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Foundation/Text.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace overbrow::TarnwickActions {

namespace {

// Locates the tool's program and builds the environment it runs in. resolveExecutable gathers
// candidate paths, keeps those that are executable regular files, asks each for its version and
// returns the one that preferredExecutable ranks highest. Each probe runs with the PATH that
// commandEnvironment makes for that candidate. Nothing is remembered between calls, so each lookup
// reads the home folder, PATH and the files again.
bool isExecutableFile(const QString &path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::access(native.constData(), X_OK) == 0;
}

QString homeFolder() {
    return QDir::homePath();
}

std::optional<QString> environmentPath() {
    const QByteArray value = qgetenv("PATH");
    // An unset PATH gives nothing, while a PATH set to empty text gives an empty string;
    // candidatePaths finds no folders in either.
    if (value.isNull())
        return std::nullopt;
    return QString::fromLocal8Bit(value);
}

// Gives "/usr/bin" for "/usr/bin/tool", "/" for "/tool" and an empty string for a bare "tool".
QString folderOf(const QString &path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

} // namespace

// The order is also the tie-break: preferredExecutable keeps the earlier of two equal versions, so
// the fixed places win over PATH folders.
QStringList candidatePaths(const QString &home, const std::optional<QString> &path) {
    QStringList candidates{home + QStringLiteral("/.local/bin/tarnwick"),
                           home + QStringLiteral("/.nix-profile/bin/tarnwick"),
                           QStringLiteral("/opt/homebrew/bin/tarnwick"),
                           QStringLiteral("/usr/local/bin/tarnwick")};
    if (path) {
        for (const QString &folder : path->split(u':', Qt::SkipEmptyParts)) {
            // A folder that is not absolute would let the working folder choose the program.
            if (!folder.startsWith(u'/'))
                continue;
            candidates.push_back(folder + QStringLiteral("/tarnwick"));
        }
    }
    // Keeps the first of equal paths, so a fixed place that PATH names again is probed once and
    // holds its early position.
    candidates.removeDuplicates();
    return candidates;
}

QString executableVersion(const QString &path, std::chrono::milliseconds limit) {
    CommandRequest request;
    request.launch.executable = path;
    request.launch.arguments = {QStringLiteral("--version")};
    request.launch.environment = commandEnvironment(currentEnvironment(), path, homeFolder());
    // One hanging candidate must not hold up the lookup: it is ended and has no version.
    request.timeout = limit;
    const TarnwickCommandResult outcome = CommandRunner::blockingRun(request);
    // A timeout, a missing exit code or a failing exit all give an empty version, which ranks
    // below any readable one but does not remove the candidate.
    if (outcome.timedOut || !outcome.exitCode || *outcome.exitCode != 0)
        return {};
    return Text::fromUtf8Strict(outcome.standardOutputBytes).value_or(QString());
}

// Reads the first word only: "1.12.3-beta" gives 1, 12, 3, while "v1.2" gives an empty list
// because its first piece has no leading number.
QList<std::int64_t> versionParts(const QString &version) {
    const QStringList words = splitWords(version);
    const QString word = words.isEmpty() ? QString() : words.front();
    QList<std::int64_t> parts;
    const QStringList pieces = word.split(u'.', Qt::SkipEmptyParts).mid(0, 4);
    for (const QString &piece : pieces) {
        QString run;
        for (const QString &character : Text::graphemes(piece)) {
            const char32_t first = QStringView(character).toUcs4().value(0);
            if (!QChar::isNumber(first))
                break;
            run += character;
        }
        // Parts found so far are kept, so "2.x.5" gives just 2.
        if (run.isEmpty())
            break;
        // isNumber also accepts number characters outside 0 to 9. Such a run, or one too large for
        // 64 bits, counts as 0 but still takes its place, so later parts do not shift.
        bool plain = true;
        for (QChar c : run)
            if (c < u'0' || c > u'9')
                plain = false;
        bool ok = false;
        const qlonglong value = plain ? run.toLongLong(&ok, 10) : 0;
        parts.push_back(plain && ok ? value : 0);
    }
    return parts;
}

// Starts from the first entry and replaces it only with a strictly higher version. If no version
// is readable, the first path is still returned.
std::optional<QString> preferredExecutable(const QList<VersionEntry> &versions) {
    if (versions.isEmpty())
        return std::nullopt;
    QString choice = versions.front().path;
    QList<std::int64_t> choiceParts = versionParts(versions.front().version);
    for (qsizetype i = 1; i < versions.size(); ++i) {
        const QList<std::int64_t> parts = versionParts(versions[i].version);
        if (parts.isEmpty())
            continue;
        bool better = false;
        if (choiceParts.isEmpty()) {
            better = true;
        } else {
            // Missing parts count as zero, so 1.2 equals 1.2.0, and parts compare as numbers, so
            // 1.10 beats 1.9.
            const qsizetype n = std::max(parts.size(), choiceParts.size());
            for (qsizetype k = 0; k < n; ++k) {
                const std::int64_t a = parts.value(k, 0);
                const std::int64_t b = choiceParts.value(k, 0);
                if (a != b) {
                    better = a > b;
                    break;
                }
            }
        }
        if (better) {
            choice = versions[i].path;
            choiceParts = parts;
        }
    }
    return choice;
}

Environment processEnvironment() {
    return currentEnvironment();
}

// Blocks the caller while the candidates are probed one after another, so the waits can add up to
// probeLimit times the number of files found.
std::optional<QString> resolveExecutable(std::chrono::milliseconds probeLimit) {
    QList<VersionEntry> versions;
    for (const QString &candidate : candidatePaths(homeFolder(), environmentPath()))
        if (isExecutableFile(candidate))
            versions.push_back({candidate, QString()});
    if (versions.isEmpty())
        return std::nullopt;
    for (VersionEntry &entry : versions)
        entry.version = executableVersion(entry.path, probeLimit);
    return preferredExecutable(versions);
}

Environment commandEnvironment(const Environment &base, const QString &executable,
                               const QString &home) {
    Environment environment = base;
    // The default applies only when PATH is absent; a PATH that is present but empty leaves just
    // the preferred folders.
    const QString oldPath = base.contains(QStringLiteral("PATH"))
                                ? base.value(QStringLiteral("PATH"))
                                : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    // Folders that are not absolute would let the working folder choose the programs that the
    // child runs; they are left out like the empty ones.
    QStringList entries;
    for (const QString &entry : oldPath.split(u':', Qt::SkipEmptyParts))
        if (entry.startsWith(u'/'))
            entries.push_back(entry);
    const QStringList preferred{QStringLiteral("/opt/homebrew/opt/node@22/bin"),
                                QStringLiteral("/opt/homebrew/bin"),
                                QStringLiteral("/usr/local/bin"),
                                home + QStringLiteral("/.local/bin"),
                                home + QStringLiteral("/.opencode/bin"),
                                folderOf(executable)};
    // Prepending from last to first leaves the added folders in the order of the list. A folder
    // already in PATH is not moved: with "/usr/bin:/usr/local/bin", "/usr/local/bin" stays behind
    // "/usr/bin".
    for (auto it = preferred.crbegin(); it != preferred.crend(); ++it) {
        // A bare program name has no folder; an empty entry would mean the working folder.
        if (it->isEmpty() || entries.contains(*it))
            continue;
        entries.prepend(*it);
    }
    environment.insert(QStringLiteral("PATH"), entries.join(u':'));
    return environment;
}

} // namespace overbrow::TarnwickActions
