/*
 * Converts tabs to and from their raw values and derives titles from these, so renaming a raw
 * value also changes the visible title and what fromRawValue accepts.
 */
#include "Overbrow/Design/NotchTab.h"

namespace overbrow::NotchTabs {

QString rawValue(NotchTab tab) {
    switch (tab) {
    case NotchTab::agents:
        return QStringLiteral("agents");
    case NotchTab::workspaces:
        return QStringLiteral("workspaces");
    case NotchTab::replay:
        return QStringLiteral("replay");
    case NotchTab::ledger:
        return QStringLiteral("ledger");
    case NotchTab::handoff:
        return QStringLiteral("handoff");
    case NotchTab::policy:
        return QStringLiteral("policy");
    case NotchTab::search:
        return QStringLiteral("search");
    case NotchTab::assistant:
        break;
    }
    return QStringLiteral("assistant");
}

std::optional<NotchTab> fromRawValue(QStringView raw) {
    for (NotchTab tab : all) {
        if (raw == rawValue(tab))
            return tab;
    }
    return std::nullopt;
}

QString title(NotchTab tab) {
    QString text = rawValue(tab);
    // Indexing the first character needs a non-empty text, which rawValue ensures for each tab:
    // "replay" becomes "Replay".
    text[0] = text[0].toUpper();
    return text;
}

} // namespace overbrow::NotchTabs
