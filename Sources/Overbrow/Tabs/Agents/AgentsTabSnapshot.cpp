/*
 * Turns one set of inputs from the feed, the approval centre and the hook statuses into the values
 * the Agents tab draws, keeping nothing between calls. The registry first makes sessions of the
 * ring; the counts, the live page and the rows are then derived from that list in turn, so the
 * order of the steps matters. Rows and persisted sessions depend on the page chosen and stay empty
 * where it doesn't list them. A separate lookup finds the held record of a single key by a plain
 * scan.
 */
#include "Overbrow/Tabs/Agents/AgentsTabSnapshot.h"

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Stores/LiveConnectionState.h"

#include <unordered_map>

namespace overbrow {

namespace {

using State = RegistrySession::State;

bool sameSource(const RegistrySessionKey &key, const std::string &agent,
                const std::optional<std::uint32_t> &pid, const std::optional<std::string> &tty) {
    return key.agent == agent && key.pid == pid && key.tty == tty;
}

} // namespace

std::optional<ApprovalRecord>
AgentsTabSnapshot::heldRecord(const RegistrySessionKey &key,
                              const std::vector<ApprovalRecord> &records) {
    for (const ApprovalRecord &record : records)
        if (sameSource(key, record.request.agent, record.request.pid, record.request.tty))
            return record;
    return std::nullopt;
}

AgentsTabSnapshot AgentsTabSnapshot::make(const AgentsTabInputs &inputs) {
    AgentsTabSnapshot snapshot;
    snapshot.source = inputs.source;
    snapshot.sinkListening = inputs.sink.isListening();

    // The registry gets its held sources from the feed's pending approvals, while a row's held
    // record below comes from the centre's records: two separate lists.
    std::vector<SessionRegistry::HeldIdentity> held;
    held.reserve(inputs.pendingApprovals.size());
    for (const HookPendingRequest &request : inputs.pendingApprovals)
        held.push_back({request.agent, request.pid, request.tty});
    snapshot.liveSessions = SessionRegistry::sessions(inputs.events, held);

    // In demo the counts describe the fixture, although liveSessions still comes from the ring. A
    // fixture session is either working or finished, so waiting stays 0 there.
    if (inputs.source == AgentsPageModel::FeedSource::demo) {
        for (const DemoAgentSession &session : DemoData::agentSessions())
            snapshot.summaryStates.push_back(session.isRunning ? State::working : State::finished);
    } else {
        for (const RegistrySession &session : snapshot.liveSessions)
            snapshot.summaryStates.push_back(session.state);
    }
    for (State state : snapshot.summaryStates) {
        snapshot.working += state == State::working;
        snapshot.waiting += state == State::waitingApproval;
    }
    // Whatever is neither working nor waiting counts as finished: 5 states with 2 working and 1
    // waiting give 2.
    snapshot.finished = qint64(snapshot.summaryStates.size()) - snapshot.working - snapshot.waiting;

    switch (inputs.sink.kind) {
    case HookSinkState::Kind::failed:
        snapshot.livePage = AgentsLivePage::sinkDown;
        break;
    case HookSinkState::Kind::idle:
    case HookSinkState::Kind::stopped:
        snapshot.livePage = AgentsLivePage::sinkOff;
        break;
    case HookSinkState::Kind::listening:
        // Known sessions win over the hook statuses, which are consulted only when the ring yields
        // no session.
        if (!snapshot.liveSessions.empty())
            snapshot.livePage = AgentsLivePage::sessions;
        else if (LiveConnectionStates::resolve(inputs.sink, inputs.statuses) ==
                 LiveConnectionState::listeningNoAgent)
            snapshot.livePage = AgentsLivePage::listeningNoAgent;
        else
            snapshot.livePage = AgentsLivePage::needsYou;
        break;
    }

    // The rows of the session list, with what each needs from the ring and the centre found in
    // one pass over each.
    if (inputs.source == AgentsPageModel::FeedSource::live &&
        snapshot.livePage == AgentsLivePage::sessions) {
        std::unordered_map<RegistrySessionKey, std::size_t> latest;
        latest.reserve(snapshot.liveSessions.size());
        // Walks from the back, and try_emplace keeps the first index it meets, so a key found at
        // 0, 3 and 5 stays at 5. The test before the decrement also lets an empty ring through
        // without wrapping the unsigned index.
        for (std::size_t i = inputs.events.size(); i-- > 0;) {
            const HookFeedEntry &row = inputs.events[i];
            latest.try_emplace(RegistrySessionKey{row.agent, row.pid, row.tty}, i);
        }
        std::unordered_map<RegistrySessionKey, std::size_t> firstHeld;
        for (std::size_t i = 0; i < inputs.pendingRecords.size(); ++i) {
            const HookPendingRequest &request = inputs.pendingRecords[i].request;
            // Walks forward here, so the earliest record of a key stays, which is the one
            // heldRecord would return.
            firstHeld.try_emplace(RegistrySessionKey{request.agent, request.pid, request.tty}, i);
        }
        std::unordered_map<RegistrySessionKey, int> position;
        for (std::size_t i = 0; i < snapshot.liveSessions.size(); ++i)
            position.try_emplace(snapshot.liveSessions[i].key, int(i));

        // Points into liveSessions, which must not change until the rows are built.
        std::vector<const RegistrySession *> shown;
        for (const RegistrySession &session : snapshot.liveSessions)
            if (AgentsPageModel::keeps(inputs.filter, session.state))
                shown.push_back(&session);
        for (const RegistrySession *session : shown) {
            AgentsSessionRowModel row;
            row.session = *session;
            if (auto found = firstHeld.find(session->key); found != firstHeld.end())
                row.held = inputs.pendingRecords[found->second];
            if (auto found = latest.find(session->key); found != latest.end())
                row.offer = LimitOffer::offer(inputs.events[found->second]);
            // Compared with the last session that passed the filter, so the bottom visible row has
            // no line even when hidden sessions follow it.
            row.showsSeparator = !(session->key == shown.back()->key);
            row.pending = row.held.has_value() || row.offer.has_value();
            // With three live sessions of which the filter hides the first two, the remaining row
            // gets 2, not 0.
            if (auto found = position.find(session->key); found != position.end())
                row.staggerIndex = found->second;
            snapshot.rows.push_back(std::move(row));
        }
    }

    const bool listsPersisted = snapshot.livePage == AgentsLivePage::sessions ||
                                snapshot.livePage == AgentsLivePage::needsYou;
    if (inputs.source == AgentsPageModel::FeedSource::live && listsPersisted && inputs.persisted)
        snapshot.recentSessions = inputs.persisted(inputs.events);
    return snapshot;
}

} // namespace overbrow
