#pragma once

// What the Agents tab shows, worked out once per change of what it reads (the hook feed, the
// approval centre, the queue, the history, the hook status, the tab's own choices): the live
// sessions in the registry's order, the header's dots and counts, which live page shows, the
// rows of the session list with their held records, limit offers, separators, tints and
// entrance positions, and the persisted sessions the live ring no longer holds. The views only
// read it.

#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/LimitOffer.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"

#include <functional>
#include <optional>
#include <vector>

namespace overbrow {

// The live page's one state, in the order the tab checks them.
enum class AgentsLivePage { sinkDown, sinkOff, listeningNoAgent, sessions, needsYou };

struct AgentsSessionRowModel {
    RegistrySession session;
    std::optional<ApprovalRecord> held; // the first pending record of the session
    std::optional<LimitOffer> offer;    // of the session's latest row
    bool showsSeparator = true;
    bool pending = false; // held or offered: the row's attention tint
    int staggerIndex = 0; // the position in the live sessions, not in the filtered rows
    bool operator==(const AgentsSessionRowModel &) const = default;
};

struct AgentsTabInputs {
    const std::vector<HookFeedEntry> &events;
    const std::vector<HookPendingRequest> &pendingApprovals;
    HookSinkState sink;
    // The centre's pending records, in its order.
    std::vector<ApprovalRecord> pendingRecords;
    std::vector<HookInstallStatus> statuses;
    AgentsPageModel::FeedSource source = AgentsPageModel::FeedSource::live;
    AgentsPageModel::AgentFilter filter = AgentsPageModel::AgentFilter::all;
    // The stored history's sessions with their liveness against the ring; asked only when a
    // page that lists them shows.
    std::function<std::vector<RegistrySession>(const std::vector<HookFeedEntry> &)> persisted;
};

struct AgentsTabSnapshot {
    AgentsPageModel::FeedSource source = AgentsPageModel::FeedSource::live;
    std::vector<RegistrySession> liveSessions;
    // One state per known session (the fixture's in demo), in order.
    std::vector<RegistrySession::State> summaryStates;
    qint64 working = 0;
    qint64 waiting = 0;
    qint64 finished = 0;
    AgentsLivePage livePage = AgentsLivePage::sinkOff;
    std::vector<AgentsSessionRowModel> rows;
    std::vector<RegistrySession> recentSessions;
    bool sinkListening = false;

    static AgentsTabSnapshot make(const AgentsTabInputs &inputs);
    // The first pending record whose request carries the key's agent, pid and terminal (an
    // absent pid or terminal matches only an absent one).
    static std::optional<ApprovalRecord> heldRecord(const RegistrySessionKey &key,
                                                    const std::vector<ApprovalRecord> &records);

    bool operator==(const AgentsTabSnapshot &) const = default;
};

} // namespace overbrow
