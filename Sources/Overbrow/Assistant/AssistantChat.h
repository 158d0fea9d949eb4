#pragma once

// The records of one chat exchange: the turns sent, the request, and the reply with its token
// counts. Every reply is model output and is marked unverified.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QList>
#include <QString>

#include <optional>

namespace overbrow {

// One turn; the role is whatever the caller gives ("user", "assistant").
struct AssistantTurn {
    QString role;
    QString content;
    bool operator==(const AssistantTurn &) const = default;
};

struct AssistantChatRequest {
    QString model;
    QList<AssistantTurn> turns; // oldest first
    bool stream = false;
    bool operator==(const AssistantChatRequest &) const = default;
};

struct AssistantUsage {
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;

    // {"inputTokens": …, "outputTokens": …}
    tarnwick::JSONValue toJSON() const;
    bool operator==(const AssistantUsage &) const = default;
};

class AssistantReply {
public:
    // The only way to make one: unverified is always true.
    AssistantReply(QString text, QString model, std::optional<AssistantUsage> usage)
        : text(std::move(text)), model(std::move(model)), usage(usage) {}

    QString text;
    // The model that answered as the provider names it, else the one asked for.
    QString model;
    std::optional<AssistantUsage> usage;
    bool unverified = true;

    bool operator==(const AssistantReply &) const = default;
};

} // namespace overbrow
