/*
 * Decides which saved workspace a session belongs to and sorts agent rows into groups accordingly.
 * group() works out an explicit workspace for each row and hands it to placement(), which tries
 * that first and otherwise compares the working folder with the approved ones. Both sides of that
 * comparison pass through normalizeRepositoryPath(), so plain string tests suffice. Nothing is
 * kept between calls.
 */
#include "Overbrow/Workspace/WorkspaceMembership.h"

#include "Overbrow/Foundation/Text.h"

namespace overbrow {

// Splitting and joining again removes surplus slashes: "/srv//app/" gives the parts "srv" and
// "app", then "/srv/app". A path with ".." is rejected, not resolved, so "/srv/../app" does not
// become "/app".
std::optional<QString> WorkspaceMembership::normalizeRepositoryPath(const QString &path) {
    const QString trimmed = Text::trimmed(path);
    if (!trimmed.startsWith(u'/'))
        return std::nullopt;
    const QStringList parts = trimmed.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString &part : parts)
        if (part == u"." || part == u"..")
            return std::nullopt;
    return u'/' + parts.join(u'/');
}

SessionWorkspacePlacement
WorkspaceMembership::placement(const std::optional<QString> &workingDirectory,
                               const QSet<QString> &workspaceIDs,
                               const QList<ApprovedRepositoryMapping> &mappings,
                               const std::optional<QString> &explicitWorkspaceID) {
    // An explicit id that is empty or no longer saved doesn't settle the matter: control falls
    // through to the folder rule.
    if (explicitWorkspaceID) {
        const QString id = Text::trimmed(*explicitWorkspaceID);
        if (!id.isEmpty() && workspaceIDs.contains(id))
            return SessionWorkspacePlacement::assigned(id);
    }
    // A missing folder becomes an empty string, which fails the leading slash test and so ends as
    // unassigned.
    const std::optional<QString> directory =
        normalizeRepositoryPath(workingDirectory.value_or(QString()));
    if (!directory)
        return SessionWorkspacePlacement::unassigned();
    QList<QString> matched;
    for (const ApprovedRepositoryMapping &mapping : mappings) {
        if (!workspaceIDs.contains(mapping.workspaceId))
            continue;
        const std::optional<QString> approved = normalizeRepositoryPath(mapping.repositoryPath);
        if (!approved)
            continue;
        // The added slash makes the match stop at a whole folder name: "/srv/app" holds
        // "/srv/app/src" but not "/srv/application".
        const bool inside = *directory == *approved || directory->startsWith(*approved + u'/');
        // Counts workspaces, not mappings: "/srv" and "/srv/app" approved for the same workspace
        // still make one match. Approved for two different ones they make two, and the deeper
        // folder doesn't win.
        if (inside && !matched.contains(mapping.workspaceId))
            matched.push_back(mapping.workspaceId);
    }
    if (matched.size() == 1)
        return SessionWorkspacePlacement::assigned(matched.front());
    return SessionWorkspacePlacement::unassigned();
}

SidebarSessionGroups::Result
SidebarSessionGroups::group(const QList<TarnwickListedAgent> &sessions,
                            const QList<QString> &workspaceIDs,
                            const QList<ApprovedRepositoryMapping> &mappings,
                            const std::map<QString, QString> &assignments) {
    const QSet<QString> ids(workspaceIDs.begin(), workspaceIDs.end());
    Result result;
    for (const TarnwickListedAgent &row : sessions) {
        std::optional<QString> explicitID;
        // A non-blank assignment is taken without checking that its workspace is saved. A stale
        // one therefore hides the filed workspace, and placement() goes on to the folder rule.
        if (const auto assigned = assignments.find(row.id);
            assigned != assignments.end() && !Text::isBlank(assigned->second))
            explicitID = Text::trimmed(assigned->second);
        else if (row.filedWorkspaceId && !Text::isBlank(*row.filedWorkspaceId) &&
                 ids.contains(Text::trimmed(*row.filedWorkspaceId)))
            explicitID = Text::trimmed(*row.filedWorkspaceId);
        const SessionWorkspacePlacement placed =
            WorkspaceMembership::placement(row.directory, ids, mappings, explicitID);
        if (placed.workspaceId)
            result.sessionsByWorkspace[*placed.workspaceId].push_back(row);
        else
            result.unassigned.push_back(row);
    }
    return result;
}

} // namespace overbrow
