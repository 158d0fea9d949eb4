#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarnwick {
class JSONValue;
}

namespace overbrow {

// One message of the workspace conversation, as the workspace service sends it.
struct WorkMessage {
    struct Author {
        QString actorId;
        QString actorType;
        std::optional<QString> name;
        bool operator==(const Author &) const = default;
    };
    struct Reference {
        QString kind;
        QString id;
        std::optional<QString> title;
        bool operator==(const Reference &) const = default;
    };

    QString id;
    QString workspaceId;
    // Kept as text; read as a time only for display.
    QString createdAt;
    Author author;
    QString text;
    std::optional<QList<Reference>> references;

    static std::optional<WorkMessage> fromJSON(const tarnwick::JSONValue &value);

    bool isHuman() const { return author.actorType == QLatin1String("human"); }
    // The trimmed name, else "A person" or "An agent".
    QString authorName() const;
    // The time of day for a message of today, else the short month and day before it; the
    // stored text unchanged when it is not an internet date-time.
    QString timeLabel(const QDateTime &now) const;

    bool operator==(const WorkMessage &) const = default;
};

// The latest messages of one workspace.
struct WorkMessagePage {
    QString workspaceId;
    QList<WorkMessage> items;
    std::int64_t total = 0;
    bool olderExist = false;

    static std::optional<WorkMessagePage> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const WorkMessagePage &) const = default;
};

// The reply body of the messages call.
struct WorkMessagesEnvelope {
    bool ok = false;
    std::optional<WorkMessagePage> result;
    std::optional<QString> message;

    // None when the body is not JSON or breaks a member rule anywhere, also inside one item.
    static std::optional<WorkMessagesEnvelope> decode(const QByteArray &body);
    bool operator==(const WorkMessagesEnvelope &) const = default;
};

// A reference as its line reads: its title when it has one, else its kind in words.
QString workReferenceLabel(const WorkMessage::Reference &reference);

} // namespace overbrow
