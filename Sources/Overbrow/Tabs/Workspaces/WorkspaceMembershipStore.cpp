/*
 * Holds the workspace list, the approved directories and the session assignments in one record and
 * mirrors that record to a file. The constructor loads it; a change that passes its checks edits
 * the record first and then calls save(), which writes the whole record again. load() and save()
 * share the state of an unreadable file: the first marks it and keeps the reason, the second moves
 * it out of the way before writing. The returned change tells whether the rules accepted a
 * request, while trouble with the disk goes to lastError_.
 */
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipStore.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/StoreFiles.h"
#include "Overbrow/Tabs/Workspaces/StableSessionKey.h"
#include "Overbrow/Workspace/WorkspaceMembership.h"

#include <QSet>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace overbrow {

namespace {

QString workspaceNotSaved() {
    return QStringLiteral("That workspace is not in the saved list.");
}

// Whether the stored path stands for the same folder as the normalised one.
bool samePath(const QString &stored, const QString &normalised) {
    // Only the stored side is normalised here, so the caller has to pass a path that went through
    // normalizeRepositoryPath already. A stored path that does not normalise matches nothing.
    const std::optional<QString> path = WorkspaceMembership::normalizeRepositoryPath(stored);
    return path && *path == normalised;
}

} // namespace

std::filesystem::path
WorkspaceMembershipStore::defaultDirectory(const std::optional<std::string> &home) {
    return std::filesystem::path(LocalPaths::vantrelRoot(home)) / "workspaces";
}

WorkspaceMembershipStore::WorkspaceMembershipStore(std::filesystem::path directory)
    : directory_(std::move(directory)) {
    load();
}

const WorkspaceMembershipRecord &WorkspaceMembershipStore::load() {
    // Emptied before the read, so that both early returns below hand back an empty record and not
    // the one of an earlier load.
    record_ = {};
    const auto bytes = StoreFiles::readWhole(fileURL(), StoreFiles::Links::refuse);
    if (!bytes) {
        // A file that is there but cannot be read (a link, a folder, no permission) is told
        // as one that does not parse; only a missing file starts empty without a word.
        if (bytes.error().code != std::errc::no_such_file_or_directory)
            unreadable(QString::fromStdString(bytes.error().description));
        // With a missing file the notes and the pending state stay as an earlier load or save left
        // them.
        return record_;
    }
    auto decoded = WorkspaceMembershipRecord::fromFileBytes(*bytes);
    if (!decoded) {
        unreadable(decoded.error());
        return record_;
    }
    record_ = std::move(*decoded);
    // The file on disk parses, so the next save() has nothing to set aside and may replace it
    // directly.
    unreadable_ = {};
    standingNote_.reset();
    lastError_.reset();
    return record_;
}

void WorkspaceMembershipStore::unreadable(const QString &why) {
    unreadable_.found();
    // Kept apart from the note because save() words a second text with the same reason once the
    // file has its new name.
    unreadableWhy_ = why;
    standingNote_ = QStringLiteral("The workspace membership file is unreadable (") + why +
                    QStringLiteral("). Starting empty.");
    lastError_ = standingNote_;
}

bool WorkspaceMembershipStore::isSaved(const QString &workspaceId) const {
    for (const DurableWorkspaceRecord &workspace : record_.workspaces)
        if (workspace.id == workspaceId)
            return true;
    // Ids are compared as given, without trimming. Since replaceWorkspaces() stores trimmed ids, "
    // w1 " is not found where "w1" is saved.
    return false;
}

void WorkspaceMembershipStore::replaceWorkspaces(const QList<DurableWorkspaceRecord> &workspaces) {
    QList<DurableWorkspaceRecord> kept;
    QSet<QString> taken;
    for (const DurableWorkspaceRecord &workspace : workspaces) {
        // Ids are compared after trimming: from " a", "a", "" and "b" the first gives "a", the
        // second is a duplicate, the third is blank, and kept ends with "a" and "b".
        const QString id = Text::trimmed(workspace.id);
        if (id.isEmpty() || taken.contains(id))
            continue;
        taken.insert(id);
        const QString name = Text::trimmed(workspace.name);
        kept.push_back({id, name.isEmpty() ? id : name});
    }
    // An empty list empties the whole membership. What it held goes aside first, so that
    // approvals and assignments lost to a service that answered with nothing can be put back.
    // A file with nothing of the user's in it (only the workspaces, which the service gives
    // again) never takes the place of one kept earlier.
    if (kept.isEmpty() && !unreadable_.isPending()) {
        // The file is looked at and not record_, since the two differ after a failed write. While
        // an unreadable file is pending this step is skipped, because save() sets that one aside
        // itself.
        if (const auto bytes = StoreFiles::readWhole(fileURL(), StoreFiles::Links::refuse)) {
            // A file that does not decode is moved as well, as nobody can tell here what it held.
            const auto held = WorkspaceMembershipRecord::fromFileBytes(*bytes);
            if (!held || !held->mappings.isEmpty() || !held->assignments.empty())
                ::rename(fileURL().c_str(), previousFileURL().c_str());
        }
    }
    record_.workspaces = kept;
    // taken holds the same ids as kept, so an empty list makes this filter and the next one drop
    // every entry.
    record_.mappings.removeIf([&](const ApprovedRepositoryMapping &mapping) {
        return !taken.contains(mapping.workspaceId);
    });
    std::erase_if(record_.assignments,
                  [&](const auto &assignment) { return !taken.contains(assignment.second); });
    // Saved as a refresh, so that a note about an unreadable file outlives this write.
    save(Cause::refresh);
}

WorkspaceMembershipChange WorkspaceMembershipStore::approve(const QString &repositoryPath,
                                                            const QString &workspaceId) {
    // The workspace is checked before the path: when both are wrong, the user reads the text about
    // the workspace.
    if (!isSaved(workspaceId))
        return WorkspaceMembershipChange::refused(workspaceNotSaved());
    const std::optional<QString> path =
        WorkspaceMembership::normalizeRepositoryPath(repositoryPath);
    if (!path)
        return WorkspaceMembershipChange::refused(untrustworthyPath);
    for (const ApprovedRepositoryMapping &mapping : record_.mappings) {
        if (!samePath(mapping.repositoryPath, *path))
            continue;
        // Approving the same pair twice succeeds without a second mapping and without a write.
        if (mapping.workspaceId == workspaceId)
            return WorkspaceMembershipChange::saved();
        // The id serves as the name when no workspace in the record carries it.
        QString holder = mapping.workspaceId;
        for (const DurableWorkspaceRecord &workspace : record_.workspaces)
            if (workspace.id == mapping.workspaceId) {
                holder = workspace.name;
                break;
            }
        return WorkspaceMembershipChange::refused(
            QStringLiteral("This directory is already approved for ") + holder + u'.');
    }
    // The normalised form is stored, not the spelling the caller gave.
    record_.mappings.push_back({*path, workspaceId});
    save();
    return WorkspaceMembershipChange::saved();
}

WorkspaceMembershipChange WorkspaceMembershipStore::revoke(const QString &repositoryPath) {
    const std::optional<QString> path =
        WorkspaceMembership::normalizeRepositoryPath(repositoryPath);
    if (!path)
        return WorkspaceMembershipChange::refused(untrustworthyPath);
    // Removes every mapping that stands for this folder, so two stored spellings of one path go
    // together. With none removed nothing is written.
    const qsizetype removed =
        record_.mappings.removeIf([&](const ApprovedRepositoryMapping &mapping) {
            return samePath(mapping.repositoryPath, *path);
        });
    if (removed == 0)
        return WorkspaceMembershipChange::refused(
            QStringLiteral("This directory is not approved."));
    save();
    return WorkspaceMembershipChange::saved();
}

WorkspaceMembershipChange WorkspaceMembershipStore::assign(const QString &sessionKey,
                                                           const QString &workspaceId) {
    if (!isSaved(workspaceId))
        return WorkspaceMembershipChange::refused(workspaceNotSaved());
    // clearAssignment() trims in the same way, so a key saved here is found again there.
    const QString key = Text::trimmed(sessionKey);
    if (key.isEmpty())
        return WorkspaceMembershipChange::refused(
            QStringLiteral("This session has no identity to save."));
    // Replaces an earlier assignment: a key has at most one workspace, and moving a session needs
    // no clearing first.
    record_.assignments[key] = workspaceId;
    save();
    return WorkspaceMembershipChange::saved();
}

WorkspaceMembershipChange WorkspaceMembershipStore::assign(const RegistrySession &session,
                                                           const QString &workspaceId) {
    // The key is derived from the session in both overloads that take one, so assigning and
    // clearing meet at the same entry.
    return assign(WorkspaceMembership::stableSessionKey(session), workspaceId);
}

WorkspaceMembershipChange WorkspaceMembershipStore::clearAssignment(const QString &sessionKey) {
    if (record_.assignments.erase(Text::trimmed(sessionKey)) == 0)
        return WorkspaceMembershipChange::refused(
            QStringLiteral("This session has no saved assignment."));
    save();
    return WorkspaceMembershipChange::saved();
}

WorkspaceMembershipChange
WorkspaceMembershipStore::clearAssignment(const RegistrySession &session) {
    return clearAssignment(WorkspaceMembership::stableSessionKey(session));
}

void WorkspaceMembershipStore::save(Cause cause) {
    const auto written = [](const QString &description) {
        return QStringLiteral("The workspace membership file could not be written (") +
               description + QStringLiteral(").");
    };
    const auto describe = [&](const StoreFiles::FileError &error) {
        return written(QString::fromStdString(error.description));
    };
    // Each early return from here on leaves record_ changed. As the whole record is written every
    // time, the next save that works also brings the changes an earlier one could not write.
    if (auto made = StoreFiles::makeFolders(directory_); !made) {
        lastError_ = describe(made.error());
        return;
    }
    const QString file = QString::fromStdString(fileURL().string());
    // The result has three cases: an errno when the file could not be moved, a path when it was
    // moved, and an empty optional when nothing was in the way.
    const auto cleared = unreadable_.clearTheWay(fileURL(), std::chrono::system_clock::now());
    if (!cleared) {
        // The user's file stays as it is; the change lives in memory only.
        lastError_ = written(
            cleared.error() == ELOOP
                ? file + QStringLiteral(" is a link, which is not followed; it was left alone")
                : QStringLiteral("the unreadable ") + file +
                      QStringLiteral(" could not be set aside: ") +
                      QString::fromStdString(errnoText(cleared.error())));
        return;
    }
    // Set before the write, so the place of the kept file is still known if the write below fails.
    if (*cleared)
        standingNote_ = QStringLiteral("The workspace membership file was unreadable (") +
                        unreadableWhy_ + QStringLiteral("). It was kept as ") +
                        QString::fromStdString((*cleared)->string()) +
                        QStringLiteral(" and the membership started empty.");
    const std::string bytes = record_.fileBytes();
    // The temporary file of a save that broke off earlier is overwritten, not kept.
    const std::filesystem::path temporary = directory_ / "membership.tmp";
    ::unlink(temporary.c_str());
    if (auto written = StoreFiles::replaceThroughTemporary(fileURL(), temporary, bytes); !written) {
        // A temporary file that could not be made is told in the short form; a replace that
        // failed carries the system's words.
        if (written.error().description.starts_with("cannot replace"))
            lastError_ = describe(written.error());
        else
            lastError_ = QStringLiteral("The workspace membership file could not be written.");
        return;
    }
    // A refresh writes without the user; what became of an unreadable file stays in view
    // until the user changes the membership.
    if (cause == Cause::user)
        standingNote_.reset();
    // Clears the error after a user's change; after a refresh it brings back the standing note, if
    // there is one.
    lastError_ = standingNote_;
}

} // namespace overbrow
