/*
 * Sorts sessions into workspace sections in three passes. The first makes a section for each
 * usable workspace and collects the ids, which must be complete before the second asks
 * WorkspaceMembership to place each session. The second also gathers the investigations linked to
 * placed sessions, and the last fills in the approved folders. Everything is worked out from the
 * arguments, so the result changes only with them.
 */
#include "Overbrow/Tabs/Workspaces/DurableWorkspaceBoard.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Tabs/Workspaces/StableSessionKey.h"
#include "Overbrow/Workspace/TarnwickRecords.h"
#include "Overbrow/Workspace/WorkspaceMembership.h"

#include <QSet>

#include <algorithm>

namespace overbrow {

DurableWorkspaceBoard
DurableWorkspaceBoard::build(const std::vector<RegistrySession> &sessions,
                             const WorkspaceMembershipRecord &record,
                             const std::map<QString, QString> &investigationLinks,
                             const std::map<QString, QString> &investigationTitles) {
    DurableWorkspaceBoard board;
    QSet<QString> ids;
    // Holds positions rather than pointers, because the vector may move its sections while it
    // grows.
    std::map<QString, std::size_t> sectionOf;
    for (const DurableWorkspaceRecord &workspace : record.workspaces) {
        const QString id = Text::trimmed(workspace.id);
        // Ids are compared after trimming, so " a " and "a" are one workspace: the first gets the
        // section and the later one is dropped, name included.
        if (id.isEmpty() || ids.contains(id))
            continue;
        ids.insert(id);
        const QString name = Text::trimmed(workspace.name);
        sectionOf[id] = board.sections.size();
        board.sections.push_back({id, name.isEmpty() ? id : name, {}, {}, {}});
    }

    for (const RegistrySession &session : sessions) {
        const QString key = WorkspaceMembership::stableSessionKey(session);
        std::optional<QString> assigned;
        if (const auto found = record.assignments.find(key); found != record.assignments.end())
            assigned = found->second;
        std::optional<QString> directory;
        if (session.workingDirectory)
            directory = QString::fromStdString(*session.workingDirectory);
        const SessionWorkspacePlacement placed =
            WorkspaceMembership::placement(directory, ids, record.mappings, assigned);
        // An unplaced session skips the steps below, so its investigation link shows up nowhere on
        // the board.
        if (!placed.workspaceId) {
            board.unassigned.push_back(session);
            continue;
        }
        // The placement must name an id from ids; at() throws for any other.
        Section &section = board.sections[sectionOf.at(*placed.workspaceId)];
        section.sessions.push_back(session);
        const auto link = investigationLinks.find(key);
        if (link == investigationLinks.end())
            continue;
        const QString investigation = Text::trimmed(link->second);
        const bool listed =
            std::ranges::any_of(section.investigations, [&](const LinkedInvestigation &known) {
                return known.id == investigation;
            });
        // Two sessions of one section linked to "inv-7" list it once; in two sections, each lists
        // it.
        if (investigation.isEmpty() || listed)
            continue;
        QString title;
        if (const auto known = investigationTitles.find(investigation);
            known != investigationTitles.end())
            title = Text::trimmed(known->second);
        section.investigations.push_back({investigation, title.isEmpty() ? investigation : title});
    }

    for (Section &section : board.sections) {
        // A path that has no normalised form is left out of the section.
        for (const ApprovedRepositoryMapping &mapping : record.mappings)
            if (mapping.workspaceId == section.id)
                if (auto path =
                        WorkspaceMembership::normalizeRepositoryPath(mapping.repositoryPath))
                    section.repositories.push_back(*path);
        std::ranges::stable_sort(section.repositories, standardTextLess);
    }
    return board;
}

} // namespace overbrow
