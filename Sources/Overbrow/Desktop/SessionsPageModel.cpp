/*
 * Turns the history's sessions into display rows, one for one and in the order given, and supplies
 * the wording of the empty page.
 */
#include "Overbrow/Desktop/SessionsPageModel.h"

#include "Overbrow/Tabs/Agents/AgentsPageModel.h"

namespace overbrow {

// The page finds its last row by comparing ids, so they need to differ between rows.
QString SessionsPageModel::Row::id() const {
    return QString::fromStdString(session.key.pickerKey());
}

// Returned by reference, so the text is a static, built on the first call.
const QString &SessionsPageModel::emptyTitle() {
    static const QString text = QStringLiteral("No recorded sessions in the last 7 days");
    return text;
}

const QString &SessionsPageModel::emptyDescription() {
    static const QString text = QStringLiteral(
        "This page reads the last 7 days of the local hook history (redacted before it is "
        "written). It populates when agent sessions report through the hook sink.");
    return text;
}

std::vector<SessionsPageModel::Row>
SessionsPageModel::rows(const std::vector<HistoryStore::HistorySession> &history, IntakeTime now) {
    std::vector<Row> rows;
    rows.reserve(history.size());
    for (const HistoryStore::HistorySession &item : history) {
        const RegistrySession &session = item.session;
        // A live session's words are those of its state (a waiting one names no tool here).
        QString status =
            item.isLive
                ? AgentsPageModel::statusText(session.state)
                : AgentsPageModel::historicalStatusText(session.state, session.lastActivity, now);
        // The session is copied, so the rows stay valid once the caller's history list is gone.
        rows.push_back({session, item.isLive, std::move(status)});
    }
    return rows;
}

} // namespace overbrow
