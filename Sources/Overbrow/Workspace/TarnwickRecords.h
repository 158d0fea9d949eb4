#pragma once

// The records that the workspace service answers its three reading calls with, decoded
// strictly from the one JSON value type, and the display rules that every view applies to
// agent sessions.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tarnwick {
class JSONValue;
}

namespace overbrow {

struct TarnwickWorkspace {
    QString id;
    QString name;
    std::optional<QString> status;
    std::optional<QString> description;

    static std::optional<TarnwickWorkspace> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const TarnwickWorkspace &) const = default;
};

// One record of a workspace: the goal, a task, a finding, a decision or an artifact. Its
// fields are gathered from several alternative wire keys.
struct TarnwickRecord {
    QString id;
    QString title;
    QString status;
    QString detail;
    std::optional<QString> path;

    static std::optional<TarnwickRecord> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const TarnwickRecord &) const = default;
};

struct TarnwickAttention {
    QString id;
    QString kind;
    QString summary;
    QString status;
    QString reason;

    static std::optional<TarnwickAttention> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const TarnwickAttention &) const = default;
};

struct TarnwickParticipant {
    QString id;
    QString name;
    QString role;
    QString actorType;

    static std::optional<TarnwickParticipant> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const TarnwickParticipant &) const = default;
};

struct TarnwickWorkspaceContext {
    TarnwickWorkspace workspace;
    std::optional<TarnwickRecord> goal;
    QList<TarnwickRecord> openTasks;
    QList<TarnwickRecord> findings;
    QList<TarnwickRecord> proposedDecisions;
    QList<TarnwickRecord> acceptedDecisions;
    QList<TarnwickRecord> artifacts;
    QList<TarnwickAttention> needsYou;
    QList<TarnwickAttention> needsAttention;
    QList<TarnwickParticipant> participants;
    QStringList provenanceSummary;
    bool provenanceTruncated = false;
    // The needs-you list is complete under the service's rules.
    bool attentionComplete = false;
    // Names of the sections that the service cut short, in ascending text order.
    QStringList truncatedSections;

    static std::optional<TarnwickWorkspaceContext> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const TarnwickWorkspaceContext &) const = default;
};

struct TarnwickAgentSession {
    QString id;
    QString workspaceId;
    QString agentDisplayName;
    QString harness;
    QString state;
    std::optional<QString> expiresAt; // ISO 8601 stamp
    std::optional<QString> taskTitle;
    std::optional<QString> startedAt; // ISO 8601 stamp

    static std::optional<TarnwickAgentSession> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const TarnwickAgentSession &) const = default;

    // "Active", "Starting", "Stopping", "Ended", "Failed", "Idle" or "Unknown"; a live state
    // counts only while its expiry lies ahead of `now`.
    QString displayedState(const QDateTime &now) const;
    QString listTitle() const;
    // Newest start first; equal starts by id. For stable sorts of session lists.
    static bool listOrder(const TarnwickAgentSession &a, const TarnwickAgentSession &b);

    std::optional<QString> ageLabel(const QDateTime &now) const;
    std::optional<QString> spokenAge(const QDateTime &now) const;
    static std::optional<QString> ageLabel(const std::optional<QString> &since,
                                           const QDateTime &now);
    static std::optional<QString> spokenAge(const std::optional<QString> &since,
                                            const QDateTime &now);
    static QString ageLabel(const QDateTime &from, const QDateTime &now);
    static QString spokenAge(const QDateTime &from, const QDateTime &now);

    static std::optional<std::int64_t> elapsed(const std::optional<QString> &since,
                                               const QDateTime &now);
    static QString ageLabel(std::int64_t seconds);
    static QString spokenAge(std::int64_t seconds);

    // A stamp read as an internet date-time, with fractional seconds or without them.
    static std::optional<QDateTime> readStamp(const std::optional<QString> &stamp);
};

struct TarnwickAgentSessions {
    QString workspaceId;
    QList<TarnwickAgentSession> sessions;
    bool truncated = false;

    static std::optional<TarnwickAgentSessions> fromJSON(const tarnwick::JSONValue &value);
};

// Lists of records, all or nothing: one bad element fails the whole list.
std::optional<QList<TarnwickWorkspace>> decodeWorkspaceList(const tarnwick::JSONValue &value);

// The order in which texts are sorted where the service's words are listed: Unicode code
// points of the canonically composed texts.
bool standardTextLess(const QString &a, const QString &b);

} // namespace overbrow
