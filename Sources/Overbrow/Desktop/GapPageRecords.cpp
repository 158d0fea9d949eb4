/*
 * Builds inbox lists by value: both operations return a list and leave the caller's own untouched,
 * so the result must be kept.
 */
#include "Overbrow/Desktop/GapPageRecords.h"

#include "Overbrow/Foundation/Text.h"

namespace overbrow {

std::vector<InboxItem> InboxBoard::add(const QString &title, std::vector<InboxItem> items) {
    const QString trimmed = Text::trimmed(title);
    if (trimmed.isEmpty())
        return items;
    // A fresh UUID keeps two items with the same title distinct.
    items.push_back({QUuid::createUuid(), trimmed, std::nullopt});
    return items;
}

std::vector<InboxItem> InboxBoard::visible(const std::vector<InboxItem> &items,
                                           const QDateTime &now) {
    std::vector<InboxItem> shown;
    // With now at 10:00, an item snoozed until 10:00 shows and one snoozed until 10:01 does not.
    for (const InboxItem &item : items)
        if (!item.snoozeUntil || *item.snoozeUntil <= now)
            shown.push_back(item);
    return shown;
}

} // namespace overbrow
