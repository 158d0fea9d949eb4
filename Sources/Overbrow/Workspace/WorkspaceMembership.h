#pragma once

// The rules of the workspace membership that need no session of the hook feed: the one form
// of a folder, and the placement of a session into at most one saved workspace, also applied
// to the workspace companion's merged agent rows for a sidebar.

#include "Overbrow/Workspace/TarnwickDeviceSessions.h"
#include "Overbrow/Workspace/WorkspaceMembershipRecord.h"

#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

namespace overbrow {

// Where a session belongs: one workspace, or none.
struct SessionWorkspacePlacement {
    std::optional<QString> workspaceId; // absent: unassigned

    static SessionWorkspacePlacement assigned(QString id) { return {std::move(id)}; }
    static SessionWorkspacePlacement unassigned() { return {}; }
    bool operator==(const SessionWorkspacePlacement &) const = default;
};

namespace WorkspaceMembership {

// The one form in which folders are stored and compared: absolute, no "." or ".." parts, no
// repeated or trailing slash; nothing for anything else (a tilde, a relative path, the root
// alone). Touches no file: links are not resolved and letter case stays.
std::optional<QString> normalizeRepositoryPath(const QString &path);

// The workspace a session was put in by hand when that one is still saved; else the one
// workspace whose approved folders hold its working folder; else none. A folder inside
// approved folders of two workspaces stays unassigned: the rule never guesses.
SessionWorkspacePlacement placement(const std::optional<QString> &workingDirectory,
                                    const QSet<QString> &workspaceIDs,
                                    const QList<ApprovedRepositoryMapping> &mappings,
                                    const std::optional<QString> &explicitWorkspaceID);

} // namespace WorkspaceMembership

// The placement over the workspace companion's agent rows, for a sidebar of sessions.
namespace SidebarSessionGroups {

struct Result {
    // Only workspaces that received a row have an entry; rows keep their input order.
    std::map<QString, QList<TarnwickListedAgent>> sessionsByWorkspace;
    QList<TarnwickListedAgent> unassigned;
    bool operator==(const Result &) const = default;
};

// A row's explicit workspace is its assignment (keyed by the row's id) when one is set, else
// the workspace the service files it under when that one is saved.
Result group(const QList<TarnwickListedAgent> &sessions, const QList<QString> &workspaceIDs,
             const QList<ApprovedRepositoryMapping> &mappings,
             const std::map<QString, QString> &assignments);

} // namespace SidebarSessionGroups

} // namespace overbrow
