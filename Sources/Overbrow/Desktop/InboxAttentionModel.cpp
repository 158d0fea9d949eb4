/*
 * Turns the hook feed, the prompt queue and the sink state into one flat, ordered list of rows.
 * The gathering functions pick what matters from their source and convert its standard strings to
 * QString; rows() then merges their results with the held requests and alone fixes the order.
 * Nothing is kept between calls, so a caller gathers and merges again after a change.
 */
#include "Overbrow/Desktop/InboxAttentionModel.h"

#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"

namespace overbrow {

using Row = InboxAttentionModel::Row;

Row Row::heldApproval(QString agent, std::optional<QString> toolName, QString summary) {
    return {Kind::heldApproval, std::move(agent), std::move(toolName), std::move(summary)};
}

Row Row::waitingSession(QString title) {
    return {Kind::waitingSession, {}, std::nullopt, std::move(title)};
}

Row Row::queuedFollowUp(QString agent, QString prompt) {
    return {Kind::queuedFollowUp, std::move(agent), std::nullopt, std::move(prompt)};
}

Row Row::sinkDown(QString reason) {
    return {Kind::sinkDown, {}, std::nullopt, std::move(reason)};
}

// The member defaults already describe this row: its kind is the default one, and the texts are
// empty.
Row Row::securityDecisions() {
    return {};
}

std::vector<Row> InboxAttentionModel::rows(const std::vector<HookPendingRequest> &heldApprovals,
                                           const std::vector<QString> &waitingSessions,
                                           const std::vector<FollowUp> &queuedFollowUps,
                                           const std::optional<QString> &sinkDownReason) {
    std::vector<Row> rows;
    // The 2 leaves room for the optional sink row and the closing row: 1 held request, 2 sessions
    // and no follow-ups reserve 5, which is exactly filled when the sink is down.
    rows.reserve(heldApprovals.size() + waitingSessions.size() + queuedFollowUps.size() + 2);
    for (const HookPendingRequest &request : heldApprovals) {
        // Stays unset, rather than becoming an empty string, when the request names no tool.
        std::optional<QString> tool;
        if (request.toolName)
            tool = QString::fromStdString(*request.toolName);
        rows.push_back(Row::heldApproval(QString::fromStdString(request.agent), std::move(tool),
                                         QString::fromStdString(request.summary)));
    }
    if (sinkDownReason)
        rows.push_back(Row::sinkDown(*sinkDownReason));
    for (const QString &title : waitingSessions)
        rows.push_back(Row::waitingSession(title));
    for (const auto &[agent, prompt] : queuedFollowUps)
        rows.push_back(Row::queuedFollowUp(agent, prompt));
    rows.push_back(Row::securityDecisions());
    return rows;
}

std::vector<QString> InboxAttentionModel::waitingSessionTitles(const HookFeed &feed) {
    std::vector<QString> titles;
    for (const RegistrySession &session : feed.registrySessionsNow())
        if (session.state == RegistrySession::State::waitingApproval)
            titles.push_back(QString::fromStdString(session.title()));
    return titles;
}

std::vector<InboxAttentionModel::FollowUp>
InboxAttentionModel::pendingFollowUps(const PromptQueue &queue) {
    std::vector<FollowUp> followUps;
    // Entries in another state are skipped, and the rest keep the order in which the queue lists
    // them.
    for (const PromptQueueEntry &entry : queue.entries())
        if (entry.state == PromptQueueEntry::State::pending)
            followUps.emplace_back(QString::fromStdString(entry.agent),
                                   QString::fromStdString(entry.prompt));
    return followUps;
}

// No value means no notice row. A failed sink passes on its own text, while an idle and a stopped
// one share the fixed text at the end.
std::optional<QString> InboxAttentionModel::sinkDownReason(const HookSinkState &state) {
    switch (state.kind) {
    case HookSinkState::Kind::listening:
        return std::nullopt;
    case HookSinkState::Kind::failed:
        return QString::fromStdString(state.text);
    case HookSinkState::Kind::idle:
    case HookSinkState::Kind::stopped:
        break;
    }
    return QStringLiteral("the hook sink is off");
}

} // namespace overbrow
