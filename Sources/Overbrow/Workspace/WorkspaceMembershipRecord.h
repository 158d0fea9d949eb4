#pragma once

// The user's local workspace membership: which of the workspace service's workspaces are
// saved, which repository folders were approved for which of them, and which agent sessions
// were put into one by hand. Plain values, and their one file form: a compact JSON object
// with sorted keys and every "/" escaped.

#include <QList>
#include <QString>

#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace overbrow {

struct DurableWorkspaceRecord {
    QString id;
    QString name; // the id stands in for a blank name once the list passed the store

    bool operator==(const DurableWorkspaceRecord &) const = default;
};

struct ApprovedRepositoryMapping {
    QString repositoryPath; // in the normalised form
    QString workspaceId;

    // The path, a line feed and the workspace id.
    QString id() const { return repositoryPath + u'\n' + workspaceId; }
    bool operator==(const ApprovedRepositoryMapping &) const = default;
};

struct WorkspaceMembershipRecord {
    QList<DurableWorkspaceRecord> workspaces;  // in the service's order
    QList<ApprovedRepositoryMapping> mappings; // in the order they were approved
    std::map<QString, QString> assignments;    // stable session key to workspace id

    bool isEmpty() const {
        return workspaces.isEmpty() && mappings.isEmpty() && assignments.empty();
    }

    // {"assignments":{...},"mappings":[...],"workspaces":[...]}: no white space, keys sorted
    // by their bytes, "/" written as "\/".
    std::string fileBytes() const;
    // Strict about the shape (the three keys with their types, both strings of every workspace
    // and mapping, string values of the assignments), lenient about extra keys at any level.
    // The failure is a description of what broke the shape.
    static std::expected<WorkspaceMembershipRecord, QString> fromFileBytes(std::string_view bytes);

    bool operator==(const WorkspaceMembershipRecord &) const = default;
};

} // namespace overbrow
