/*
 * Keeps the links in memory and writes the whole map back after each change. `load` fills the
 * entries from disk and must run before the first `set`, because `set` saves just what is in
 * memory and would replace links that were never read. A map that `load` cannot read is marked,
 * and the next save moves it aside before it writes. Failures are not thrown: they end up in
 * `lastError_`, which a completed save clears.
 */
#include "Overbrow/LedgerViewer/BridgeInvestigationStore.h"

#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/LedgerViewer/LedgerReading.h"
#include "Overbrow/Platform/FileReads.h"
#include "Overbrow/Stores/StoreFiles.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/JSONSolidus.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace overbrow {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

QString unwrittenText(const QString &description) {
    return QStringLiteral("the bridge session map could not be written (") + description +
           QStringLiteral(") — a restart may need a re-link (idempotent on the session key)");
}

std::filesystem::path pathOf(const QString &path) {
    return std::filesystem::path(path.toStdString());
}

} // namespace

BridgeInvestigationStore::BridgeInvestigationStore(QString directory, Clock clock)
    : directory_(std::move(directory)), clock_(std::move(clock)) {
    // An empty std::function throws when called, so a missing clock is replaced here and
    // `moveUnreadableAside` can call it unchecked.
    if (!clock_)
        clock_ = [] { return std::chrono::system_clock::now(); };
}

QString BridgeInvestigationStore::defaultDirectory(const std::optional<QString> &home) {
    const auto folder =
        IntakePaths::applicationFolder(home ? std::optional(home->toStdString()) : std::nullopt);
    return QString::fromStdString((folder / "bridge").string());
}

std::map<QString, QString> BridgeInvestigationStore::load() {
    entries_.clear();
    // The map is written privately: a link at its name is not followed, and anything but a
    // regular file is unreadable.
    constexpr auto links = FileReads::Links::refuse;
    const auto bytes = FileReads::readWhole(pathOf(QDir(directory_).filePath(fileName)), links);
    // A missing file is the ordinary first start and reports no error. Any other read failure
    // counts as an unreadable map.
    if (!bytes && bytes.error() == ENOENT)
        return entries_;
    QString problem;
    std::map<QString, QString> read;
    if (!bytes) {
        problem = QString::fromStdString(FileReads::reason(bytes.error(), links));
    } else if (const auto parsed = JSONValue::parseBytes(*bytes); !parsed) {
        problem = QString::fromStdString(parsed.error().description());
    } else if (!parsed->objectValue()) {
        problem = QStringLiteral("the file does not hold a JSON object");
    } else if (const JSONValue *sessions = (*parsed)["sessions"];
               !sessions || !sessions->objectValue()) {
        problem = QStringLiteral("it has no \"sessions\" object");
    } else {
        // The links are gathered in `read` first, so one value that is not a text rejects the
        // whole map and no half-read set of links reaches `entries_`.
        for (const auto &[key, value] : *sessions->objectValue()) {
            if (!value.stringValue()) {
                problem = QStringLiteral("a link in \"sessions\" is not a text");
                break;
            }
            read[ledgerreading::fromJSON(key)] = ledgerreading::fromJSON(*value.stringValue());
        }
    }
    if (!problem.isEmpty()) {
        // This mark is what makes the next save move the file aside instead of replacing it.
        unreadable_.found();
        lastError_ = QStringLiteral("the bridge session map is unreadable (") + problem +
                     QStringLiteral(") — starting empty; re-linking re-attaches to the SAME "
                                    "investigation (idempotent on the session key)");
        return entries_;
    }
    entries_ = std::move(read);
    // A map that now reads well needs no moving, so a mark left by an earlier load is dropped.
    unreadable_ = {};
    return entries_;
}

void BridgeInvestigationStore::set(const QString &externalId, const QString &investigationId) {
    // Setting an id again replaces its link. The entry stays in memory even when the save fails,
    // and the next save tries it again.
    entries_[externalId] = investigationId;
    save();
}

bool BridgeInvestigationStore::moveUnreadableAside() {
    // A map set aside earlier is never replaced: each keeps its links.
    const std::filesystem::path file = pathOf(QDir(directory_).filePath(fileName));
    // False here ends the save before anything is written, so an unreadable map is not overwritten
    // when it cannot be moved.
    const auto cleared = unreadable_.clearTheWay(file, clock_());
    if (cleared)
        return true;
    lastError_ = unwrittenText(
        cleared.error() == ELOOP
            ? QStringLiteral("the map is a link, which is not followed; it was left alone")
            : QStringLiteral("the unreadable map could not be moved aside: ") +
                  QString::fromStdString(std::generic_category().message(cleared.error())));
    return false;
}

// The order matters: the folder must exist, then the old map must be out of the way, then the new
// one is written and renamed. Each early return leaves its reason in `lastError_`.
void BridgeInvestigationStore::save() {
    // Every missing folder is made private, the application folder above this one among them.
    if (!StoreFiles::makeFolders(pathOf(directory_))) {
        lastError_ = unwrittenText(QStringLiteral("the folder ") + directory_ +
                                   QStringLiteral(" could not be created"));
        return;
    }
    if (!moveUnreadableAside())
        return;

    const QDir dir(directory_);
    JSONObject sessions;
    for (const auto &[externalId, investigationId] : entries_)
        sessions.set(externalId.toStdString(), JSONValue(investigationId.toStdString()));
    const std::string encoded =
        tarnwick::canonicalEscapingSolidus(JSONValue::object({{"sessions", std::move(sessions)}}));

    const QString temporary = dir.filePath(temporaryName);
    // NewOnly refuses an existing file, so a temporary left by an interrupted save would block
    // every later one.
    QFile::remove(temporary);
    QFile file(temporary);
    // Short writes and failed flushes count as failures too, so a truncated temporary never
    // replaces the map.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(encoded.data(), static_cast<qint64>(encoded.size())) !=
            static_cast<qint64>(encoded.size()) ||
        !file.flush()) {
        file.close();
        QFile::remove(temporary);
        lastError_ = QStringLiteral("the bridge session map could not be written (tmp file)");
        return;
    }
    file.close();

    std::error_code error;
    // Both names are in the same folder, so the rename swaps in the finished file and a reader
    // sees the old map or the new one, not a part.
    std::filesystem::rename(pathOf(temporary), pathOf(dir.filePath(fileName)), error);
    if (error) {
        lastError_ = unwrittenText(QString::fromStdString(error.message()));
        return;
    }
    lastError_.reset();
}

} // namespace overbrow
