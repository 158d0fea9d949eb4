#pragma once

// The Inbox's rows in their order: the held permission requests, the notice that the hook sink
// is not listening, the sessions that wait on the user, the queued follow-ups, and last the
// place of the security-decisions section.

#include "Overbrow/Intake/HookSinkRecords.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace overbrow {

class ApprovalCenter;
class HookFeed;
class PromptQueue;

namespace InboxAttentionModel {

struct Row {
    enum class Kind { heldApproval, waitingSession, queuedFollowUp, sinkDown, securityDecisions };
    Kind kind = Kind::securityDecisions;
    QString agent;                   // heldApproval, queuedFollowUp
    std::optional<QString> toolName; // heldApproval
    QString text; // heldApproval: summary; waitingSession: title; queuedFollowUp: prompt;
                  // sinkDown: reason

    static Row heldApproval(QString agent, std::optional<QString> toolName, QString summary);
    static Row waitingSession(QString title);
    static Row queuedFollowUp(QString agent, QString prompt);
    static Row sinkDown(QString reason);
    static Row securityDecisions();
    bool operator==(const Row &) const = default;
};

using FollowUp = std::pair<QString, QString>; // (agent, prompt)

// Never empty: the security-decisions row always comes last.
std::vector<Row> rows(const std::vector<HookPendingRequest> &heldApprovals,
                      const std::vector<QString> &waitingSessions,
                      const std::vector<FollowUp> &queuedFollowUps,
                      const std::optional<QString> &sinkDownReason);

// The sources as the page gathers them: the titles of the feed's sessions that wait for
// approval, the pending follow-ups, and why the sink is down (none while it listens).
std::vector<QString> waitingSessionTitles(const HookFeed &feed);
std::vector<FollowUp> pendingFollowUps(const PromptQueue &queue);
std::optional<QString> sinkDownReason(const HookSinkState &state);

} // namespace InboxAttentionModel

} // namespace overbrow
