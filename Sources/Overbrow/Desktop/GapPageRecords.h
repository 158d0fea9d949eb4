#pragma once

// The records of the three early desktop pages: an in-memory inbox item with its snooze and
// the two list operations over them, a model slot, and the connections summary. Nothing here
// is stored.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace overbrow {

struct InboxItem {
    QUuid id;
    QString title;
    std::optional<QDateTime> snoozeUntil; // hidden while later than now

    void snooze(const QDateTime &until) { snoozeUntil = until; }
    bool operator==(const InboxItem &) const = default;
};

namespace InboxBoard {
// The title trimmed of white space and line ends; a blank one leaves the list as it is,
// any other is appended as a new item.
std::vector<InboxItem> add(const QString &title, std::vector<InboxItem> items);
// The items not snoozed past `now` (one whose snooze ends at `now` shows), in order.
std::vector<InboxItem> visible(const std::vector<InboxItem> &items, const QDateTime &now);
} // namespace InboxBoard

struct ModelSlot {
    QString name;
    bool configured = false;
    QString reason;

    explicit ModelSlot(QString name)
        : name(std::move(name)), reason(QStringLiteral("No model provider is configured")) {}
    bool operator==(const ModelSlot &) const = default;
};

struct ConnectionsSummary {
    QStringList packs;
    QString policyLabel;
    QString caption;

    explicit ConnectionsSummary(QString policyLabel)
        : policyLabel(std::move(policyLabel)),
          caption(QStringLiteral("Packs and provider keys are absent.")) {}
    bool operator==(const ConnectionsSummary &) const = default;
};

} // namespace overbrow
