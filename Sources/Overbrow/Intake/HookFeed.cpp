/*
 * Mirrors what the socket server reports into properties that views can watch. The constructor
 * installs callbacks on the server; from then on a report updates the stored copy and emits the
 * matching signal. A frame becomes a row at the end of `events_`, and a later resolution finds
 * that row again by the request's id. The row list may run past its capacity between arrivals, so
 * code that reads it trims first.
 */
#include "Overbrow/Intake/HookFeed.h"

#include "Overbrow/Intake/IntakePaths.h"

#include <QPointer>

#include <algorithm>

namespace overbrow {

namespace {
// Flattens the two-level outcome into the row's single value: `decided` is split by the decision
// inside it, so decided with `deny` gives `denied`, while the other kinds ignore the decision. A
// value outside the listed ones gives none, and the row then carries no outcome.
std::optional<HookEntryOutcome> entryOutcome(const HookRequestOutcome &outcome) {
    switch (outcome.kind) {
    case HookRequestOutcome::Kind::decided:
        switch (outcome.decision.kind) {
        case HookApprovalDecision::Kind::allowOnce:
            return HookEntryOutcome::allowed;
        case HookApprovalDecision::Kind::allowAlwaysSession:
            return HookEntryOutcome::allowedAlwaysSession;
        case HookApprovalDecision::Kind::deny:
            return HookEntryOutcome::denied;
        }
        break;
    case HookRequestOutcome::Kind::expired:
        return HookEntryOutcome::expired;
    case HookRequestOutcome::Kind::hookGone:
        return HookEntryOutcome::hookGone;
    case HookRequestOutcome::Kind::appQuit:
        return HookEntryOutcome::appQuit;
    }
    return std::nullopt;
}
} // namespace

HookFeed::HookFeed(std::shared_ptr<HookSink> sink, QObject *parent)
    : QObject(parent), sink_(std::move(sink)) {
    attach();
}

HookFeed::~HookFeed() = default;

void HookFeed::attach() {
    if (attached_)
        return;
    attached_ = true;
    // The handlers sit on the server, which is shared and may outlive this feed. The guarded
    // pointer turns null when the feed is destroyed, so a late report is dropped instead of
    // reaching a dead object.
    QPointer<HookFeed> self(this);
    sink_->stateHandler = [self](const HookSinkState &state) {
        if (self)
            self->setListeningState(state);
    };
    sink_->frameHandler = [self](const HookFrame &frame) {
        if (self)
            self->ingest(frame);
    };
    sink_->statsHandler = [self](const HookSinkStats &stats) {
        if (self)
            self->setStats(stats);
    };
    sink_->pendingHandler = [self](const HookPendingRequest &request) {
        if (!self)
            return;
        self->pendingApprovals_.insert(self->pendingApprovals_.begin(), request);
        emit self->pendingApprovalsChanged();
    };
    sink_->pendingResolvedHandler = [self](const HookApprovalResolution &resolution) {
        if (self)
            self->pendingResolved(resolution);
    };
    sink_->errorHandler = [self](const std::string &message) {
        if (self)
            self->setLastError(message);
    };
    // The handlers report later changes; the state the server already has is fetched once here,
    // after they are installed.
    setListeningState(sink_->state());
}

void HookFeed::setListeningState(const HookSinkState &state) {
    if (listeningState_ == state)
        return;
    listeningState_ = state;
    emit listeningStateChanged();
}

void HookFeed::setStats(const HookSinkStats &stats) {
    if (connectionCount_ != stats.connections) {
        connectionCount_ = stats.connections;
        emit connectionCountChanged();
    }
    if (receivedCount_ != stats.received) {
        receivedCount_ = stats.received;
        emit receivedCountChanged();
    }
    if (parseErrorCount_ != stats.parseErrors) {
        parseErrorCount_ = stats.parseErrors;
        emit parseErrorCountChanged();
    }
}

void HookFeed::setLastError(const std::string &message) {
    if (lastError_ == message)
        return;
    lastError_ = message;
    emit lastErrorChanged();
}

std::string HookFeed::shortSocketPath() const {
    const std::string &path = sink_->socketPath();
    const std::string home = IntakePaths::homeFolder();
    if (!home.empty() && path.starts_with(home))
        return "~" + path.substr(home.size());
    return path;
}

std::vector<RegistrySession> HookFeed::registrySessionsNow() const {
    std::vector<SessionRegistry::HeldIdentity> held;
    held.reserve(pendingApprovals_.size());
    for (const HookPendingRequest &request : pendingApprovals_)
        held.push_back({request.agent, request.pid, request.tty});
    // Goes through `events()` so that rows past the capacity are trimmed first. The held requests
    // go along as well, since a request can still be waiting after its row has been dropped.
    return SessionRegistry::sessions(events(), held);
}

void HookFeed::startSink() {
    setListeningState(sink_->start());
}

void HookFeed::stopSink() {
    sink_->stop();
    setListeningState(sink_->state());
}

void HookFeed::pendingResolved(const HookApprovalResolution &resolution) {
    const auto before = pendingApprovals_.size();
    std::erase_if(pendingApprovals_,
                  [&](const HookPendingRequest &request) { return request.id == resolution.id; });
    if (pendingApprovals_.size() != before)
        emit pendingApprovalsChanged();

    if (lastApprovalResolution_ != resolution) {
        lastApprovalResolution_ = resolution;
        emit lastApprovalResolutionChanged();
    }

    // Trims before the search, so that a row readers can no longer get is not marked and causes no
    // signal. It also has to come before the iterator is taken, because erasing from the vector
    // would invalidate it.
    dropOldest();
    const auto row = std::find_if(events_.begin(), events_.end(),
                                  [&](const HookFeedEntry &e) { return e.id == resolution.id; });
    if (row == events_.end())
        return;
    const auto outcome = entryOutcome(resolution.outcome);
    if (row->outcome == outcome && row->outcomeAt == resolution.at)
        return;
    row->outcome = outcome;
    row->outcomeAt = resolution.at;
    emit eventsChanged();
}

void HookFeed::ingest(const HookFrame &frame) {
    HookFeedEntry entry;
    // Reusing the request's id is what lets `pendingResolved` find this row later.
    entry.id = frame.pendingID ? *frame.pendingID : QUuid::createUuid();
    entry.timestamp = intakeNow(clock_);
    entry.agent = frame.source.agent;
    entry.pid = frame.source.pid;
    entry.tty = frame.source.tty;
    entry.kind = frame.event.hookEventName;
    entry.rawName = frame.event.rawName;
    entry.toolName = frame.event.toolName;
    entry.summary = summary(frame.event);
    entry.payloadJSON = frame.eventJSON;
    entry.permissionMode = frame.event.permissionMode;
    entry.hasSuggestions = frame.event.permissionSuggestions.has_value();
    entry.sessionID = frame.event.sessionID;
    entry.cwd = envelopeCWD(frame.event.cwd);
    events_.push_back(std::move(entry));
    // With a capacity of 200 and no read in between, the list grows to 399 rows untouched; the
    // 400th arrival cuts it back to the newest 200.
    if (events_.size() >= 2 * capacity)
        dropOldest();
    emit eventsChanged();
}

void HookFeed::dropOldest() const {
    if (events_.size() > capacity)
        events_.erase(events_.begin(), events_.end() - std::ptrdiff_t(capacity));
}

} // namespace overbrow
