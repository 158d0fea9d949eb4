#pragma once

// The workspace membership on disk: membership.json in the application folder's
// "workspaces" folder, read once when the store is made, and the few changes the Workspaces
// tab makes to it. Every change is checked first: one the rules refuse leaves everything as
// it was and carries the text to show; an accepted one changes the record and writes the
// whole file at once. A failed write keeps the change in memory and shows only in
// `lastError`. A file that is there but cannot be read is never written over: the first write
// keeps it aside under a name of its own, and a link at the name is neither followed nor
// replaced. Lives on the main thread.

#include "Overbrow/Foundation/UnreadableFile.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Workspace/WorkspaceMembershipRecord.h"

#include <QList>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace overbrow {

// What became of a change: refused with the text for the user (nothing changed), or saved
// (applied in memory, and a write was attempted).
struct WorkspaceMembershipChange {
    std::optional<QString> refusal;

    static WorkspaceMembershipChange saved() { return {}; }
    static WorkspaceMembershipChange refused(QString text) { return {std::move(text)}; }
    bool isSaved() const { return !refusal; }
    bool operator==(const WorkspaceMembershipChange &) const = default;
};

class WorkspaceMembershipStore {
public:
    // "workspaces" in the application folder of that home (the user's when none).
    static std::filesystem::path defaultDirectory(const std::optional<std::string> &home = {});

    // Starts empty and loads the file at once.
    explicit WorkspaceMembershipStore(std::filesystem::path directory);

    const std::filesystem::path &directory() const { return directory_; }
    std::filesystem::path fileURL() const { return directory_ / "membership.json"; }
    // Where an empty list from the service moves the membership it is about to empty.
    std::filesystem::path previousFileURL() const {
        return directory_ / "membership.json.previous";
    }
    // The outcome text of the last load or save that failed; none after one that worked. What
    // became of a file that could not be read stays here until the user's next change is
    // saved: the refresh that writes the service's list does not clear it.
    const std::optional<QString> &lastError() const { return lastError_; }
    const WorkspaceMembershipRecord &record() const { return record_; }

    // Reads the file again. A missing file gives the empty record and leaves `lastError`; one
    // that cannot be read or is not a membership gives the empty record and says so.
    const WorkspaceMembershipRecord &load();

    // The service's list, trimmed, first occurrence of each id kept, a blank name replaced by
    // the id; mappings and assignments of workspaces that are gone are dropped. Always saves.
    void replaceWorkspaces(const QList<DurableWorkspaceRecord> &workspaces);
    WorkspaceMembershipChange approve(const QString &repositoryPath, const QString &workspaceId);
    WorkspaceMembershipChange revoke(const QString &repositoryPath);
    WorkspaceMembershipChange assign(const QString &sessionKey, const QString &workspaceId);
    WorkspaceMembershipChange assign(const RegistrySession &session, const QString &workspaceId);
    WorkspaceMembershipChange clearAssignment(const QString &sessionKey);
    WorkspaceMembershipChange clearAssignment(const RegistrySession &session);

    static inline const QString untrustworthyPath =
        QStringLiteral("This directory is not a trustworthy absolute path.");

private:
    enum class Cause { refresh, user };
    void save(Cause cause = Cause::user);
    void unreadable(const QString &why);
    bool isSaved(const QString &workspaceId) const;

    std::filesystem::path directory_;
    std::optional<QString> lastError_;
    WorkspaceMembershipRecord record_;
    UnreadableFile unreadable_;
    QString unreadableWhy_;
    // What became of the unreadable file; shown until the user's next change is saved.
    std::optional<QString> standingNote_;
};

} // namespace overbrow
