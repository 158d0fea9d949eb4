#pragma once

// The hook feed's sessions placed into the saved workspaces: one section per saved workspace
// with its approved folders, its sessions and the investigations they are linked to, and the
// sessions that belong nowhere. Derived afresh whenever it is needed; nothing is kept.

#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Workspace/WorkspaceMembershipRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace overbrow {

struct DurableWorkspaceBoard {
    struct LinkedInvestigation {
        QString id;
        QString title; // the id when no title is known
        bool operator==(const LinkedInvestigation &) const = default;
    };

    struct Section {
        QString id;
        QString name;
        QStringList repositories;                  // normalised, sorted
        QList<LinkedInvestigation> investigations; // each once, in order of first appearance
        std::vector<RegistrySession> sessions;     // in input order
        bool operator==(const Section &) const = default;
    };

    std::vector<Section> sections; // in the record's workspace order
    std::vector<RegistrySession> unassigned;

    // `investigationLinks` maps stable session keys to investigation ids, `investigationTitles`
    // investigation ids to titles.
    static DurableWorkspaceBoard build(const std::vector<RegistrySession> &sessions,
                                       const WorkspaceMembershipRecord &record,
                                       const std::map<QString, QString> &investigationLinks,
                                       const std::map<QString, QString> &investigationTitles);

    bool operator==(const DurableWorkspaceBoard &) const = default;
};

} // namespace overbrow
