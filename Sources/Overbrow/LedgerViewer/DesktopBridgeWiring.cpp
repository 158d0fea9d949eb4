/*
 * Links agent sessions to investigations and forwards what linked sessions do. `sync` takes the
 * newest event of each session and queues it when the session is linked; a delayed flush then
 * joins the queue into one observation and sends it, one send per session at a time. `link`
 * attaches a session with retries and stores the link in memory and in the map file. Every outcome
 * goes through `publishState`, which turns the last failure and the links into one state. The
 * queues and marks are shared by all these steps without a lock, and the coroutines check a
 * QPointer after each wait because the object may be gone.
 */
#include "Overbrow/LedgerViewer/DesktopBridgeWiring.h"

#include "Overbrow/Agents/AgentTasks.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/Text.h"

#include <QTimer>

#include <tuple>

namespace overbrow {

namespace {

const QString kLinking = QStringLiteral("linking the session");
const QString kSending = QStringLiteral("sending the session observation");

std::chrono::milliseconds milliseconds(double seconds) {
    // A negative number of seconds counts as zero, and fractions of a millisecond are cut off.
    return std::chrono::milliseconds(qint64(std::max(seconds, 0.0) * 1000));
}

// Refusals that another attempt cannot mend.
bool isFinal(const DesktopBridgeError &error) {
    switch (error.kind) {
    case DesktopBridgeError::Case::bodyTooLarge:
    case DesktopBridgeError::Case::tokenUnavailable:
        return true;
    case DesktopBridgeError::Case::http:
        // Statuses from 400 to 499 refuse the request itself. Others, such as 503 or a 200 without
        // a valid envelope, are tried again.
        return error.status >= 400 && error.status <= 499;
    default:
        return false;
    }
}

} // namespace

DesktopBridgeWiring::DesktopBridgeWiring(DesktopBridgeClient client,
                                         std::optional<QString> mapDirectory, Options options,
                                         QObject *parent)
    : QObject(parent), client_(std::move(client)),
      store_(mapDirectory ? *mapDirectory : BridgeInvestigationStore::defaultDirectory(),
             options.now),
      options_(std::move(options)) {
    if (!options_.now)
        options_.now = [] { return std::chrono::system_clock::now(); };
    if (!options_.scheduler)
        options_.scheduler = [this](double seconds, std::function<void()> work) {
            // With `this` as context, Qt drops the timer when the object is destroyed.
            QTimer::singleShot(milliseconds(seconds), this, std::move(work));
        };
    if (!options_.sleeper)
        options_.sleeper = [token = stop_.get_token()](double seconds) {
            return AgentTasks::sleepFor(milliseconds(seconds), token);
        };
    investigations_ = store_.load();
}

DesktopBridgeWiring::~DesktopBridgeWiring() {
    // The QPointers turn null only later, in the QObject destructor. A coroutine that resumes
    // before that sees the stop as an empty call and returns without touching the state.
    stop_.request_stop();
}

void DesktopBridgeWiring::sync(const std::vector<RegistrySession> &sessions,
                               const std::vector<HookFeedEntry> &events) {
    using Key = std::tuple<std::string, std::optional<std::uint32_t>, std::optional<std::string>>;
    std::map<Key, const HookFeedEntry *> newest;
    // Later entries replace earlier ones with the same key, so the last event in the list counts
    // as the newest. The pointers are into `events` and hold only during this call.
    for (const HookFeedEntry &event : events)
        newest[Key(event.agent, event.pid, event.tty)] = &event;
    for (const RegistrySession &session : sessions) {
        const QString id = DesktopBridge::externalID(session);
        seenKeys_.insert(id);
        const auto found = newest.find(Key(session.key.agent, session.key.pid, session.key.tty));
        if (found == newest.end())
            continue;
        // Recorded for unlinked sessions as well, since `linkOn` uses it to tell which events came
        // before the link.
        latestSeen_[id] = found->second->timestamp;
        if (investigations_.contains(id))
            observe(*found->second, id);
    }
    publishState();
}

void DesktopBridgeWiring::observe(const HookFeedEntry &event, const QString &externalId) {
    const auto last = lastObserved_.constFind(externalId);
    // The feed may show the same event at every sync; only a strictly later timestamp is taken as
    // new.
    if (last != lastObserved_.cend() && event.timestamp <= *last)
        return;
    // Moved forward before the summary is checked, so an event without text still counts as seen.
    lastObserved_[externalId] = event.timestamp;
    if (event.summary.empty())
        return;
    QList<PendingObservation> &queue = pending_[externalId];
    queue.push_back({QString::fromStdString(event.summary), event.timestamp});
    const int cap = std::max(options_.maxPendingPerSession, 0);
    // The oldest entries go first, but they stay counted: with a cap of 20 and 21 queued, one is
    // removed and the next summary reports it as an earlier event.
    if (queue.size() > cap) {
        const qsizetype surplus = queue.size() - cap;
        queue.remove(0, surplus);
        droppedEarlier_[externalId] += static_cast<int>(surplus);
    }
    scheduleFlush(externalId);
}

void DesktopBridgeWiring::scheduleFlush(const QString &externalId) {
    if (flushScheduled_.contains(externalId))
        return;
    // Marked before the scheduler runs, because a scheduler that does the work at once calls
    // `flush`, which removes the mark. Set afterwards, the mark would stay and block all later
    // flushes.
    flushScheduled_.insert(externalId);
    QPointer<DesktopBridgeWiring> self(this);
    options_.scheduler(options_.coalesceInterval, [self, externalId] {
        if (self)
            self->flush(externalId);
    });
}

void DesktopBridgeWiring::flush(const QString &externalId) {
    flushScheduled_.remove(externalId);
    const auto link = investigations_.find(externalId);
    if (link == investigations_.end())
        return;
    // The session's previous send is still out; its end schedules the next flush, so that
    // one session's observations reach the bridge in the order they were seen.
    if (sending_.contains(externalId))
        return;
    const auto queued = pending_.find(externalId);
    if (queued == pending_.end() || queued->isEmpty())
        return;
    // The copy keeps the queue alive past the erase. Events that arrive during the send start a
    // new queue.
    const QList<PendingObservation> queue = queued.value();
    pending_.erase(queued);
    const int dropped = droppedEarlier_.take(externalId);
    // Set before the send starts, because a call that fails without waiting, for want of a token
    // for instance, reaches `sendFailed` at once and clears the mark there.
    sending_.insert(externalId);
    detach(sendOn(QPointer<DesktopBridgeWiring>(this), externalId, link->second,
                  coalescedSummary(queue, dropped), DesktopBridgeClient::newRequestID()));
}

QCoro::Task<> DesktopBridgeWiring::sendOn(QPointer<DesktopBridgeWiring> self, QString externalId,
                                          QString investigationId, QString text,
                                          QString requestId) {
    if (!self)
        co_return;
    auto sending =
        self->client_.recordObservation(investigationId, text, requestId, self->stop_.get_token());
    const DesktopBridgeCall call = co_await sending;
    // Nothing is updated after a stop or once the object is gone; both mean that it is shutting
    // down.
    if (!self || !call)
        co_return;
    if (*call)
        self->sent(externalId);
    else
        self->sendFailed(externalId, text, call->error());
}

void DesktopBridgeWiring::sent(const QString &externalId) {
    sending_.remove(externalId);
    lastFailure_.reset();
    publishState();
    // Events queued during the send found `sending_` set, so their flush may have returned without
    // sending. This starts another one.
    if (!pending_.value(externalId).isEmpty())
        scheduleFlush(externalId);
}

void DesktopBridgeWiring::sendFailed(const QString &externalId, const QString &text,
                                     const DesktopBridgeError &error) {
    sending_.remove(externalId);
    // The failed text goes in front of anything queued meanwhile, which keeps the order. The next
    // flush joins it with the newer entries under a new request id.
    pending_[externalId].prepend({text, options_.now()});
    lastFailure_ = DesktopBridgeClient::failureReason(error, kSending, client_.environment());
    publishState();
    // The text waits at the head of the queue; a flush of its own sends it again even when
    // the session stays quiet.
    scheduleFlush(externalId);
}

QString DesktopBridgeWiring::coalescedSummary(const QList<PendingObservation> &queue,
                                              int droppedEarlier) {
    const qsizetype n = queue.size();
    const qsizetype shown = std::min<qsizetype>(n, 3);
    // Adds the events dropped at the cap to those queued but not shown. With five queued and two
    // dropped, this is 2 + 2 = 4, and the text reads "+4 earlier events; " followed by the last
    // three summaries.
    const qint64 earlier = qint64(droppedEarlier) + (n > 3 ? n - 3 : 0);
    QStringList parts;
    if (earlier > 0)
        parts.push_back(u'+' + QString::number(earlier) + QStringLiteral(" earlier event") +
                        (earlier == 1 ? QString() : QStringLiteral("s")));
    for (qsizetype i = n - shown; i < n; ++i)
        parts.push_back(queue[i].summary.isEmpty() ? QStringLiteral("(event)") : queue[i].summary);
    return parts.isEmpty() ? QStringLiteral("(event)") : parts.join(QStringLiteral("; "));
}

double DesktopBridgeWiring::backoff(int attempt) const {
    const QList<double> &pauses = options_.retryBackoff;
    if (pauses.isEmpty())
        return 1.0;
    // Attempts count from 1, and the last pause repeats once the list runs out: pauses of 1 and 4
    // seconds give 1, 4, 4 and so on.
    return attempt - 1 < pauses.size() ? pauses[attempt - 1] : pauses.last();
}

QCoro::Task<bool> DesktopBridgeWiring::link(RegistrySession session, QString investigationId) {
    return linkOn(QPointer<DesktopBridgeWiring>(this), std::move(session),
                  std::move(investigationId));
}

QCoro::Task<bool> DesktopBridgeWiring::linkOn(QPointer<DesktopBridgeWiring> self,
                                              RegistrySession session, QString investigationId) {
    const QString id = DesktopBridge::externalID(session);
    const QString target = Text::trimmed(investigationId);
    if (target.isEmpty()) {
        self->lastFailure_ =
            kLinking + QStringLiteral(" — enter the id of an existing investigation");
        self->publishState();
        co_return false;
    }
    // A second request for a session whose link is still being tried is turned down without
    // changing the shown state.
    if (self->inFlight_.contains(id))
        co_return false;
    self->inFlight_.insert(id);
    self->seenKeys_.insert(id);
    // Made once, outside the loop, so all attempts of this link carry the same request id.
    const QString requestId = DesktopBridgeClient::newRequestID();
    const int attempts = std::max(self->options_.attachAttempts, 1);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        auto attaching = self->client_.attach(id, target, requestId, self->stop_.get_token());
        const DesktopBridgeCall call = co_await attaching;
        if (!self || !call)
            co_return false;
        if (*call) {
            // `investigations_` is what `sync` and `flush` consult, while the store keeps its own
            // copy for the file; both must be set together.
            self->investigations_[id] = target;
            self->store_.set(id, target);
            // The event that was newest before the link belongs to the time before it.
            if (const auto seen = self->latestSeen_.constFind(id); seen != self->latestSeen_.cend())
                self->lastObserved_[id] = *seen;
            // The link holds in memory either way; a map file that could not be written is
            // said, so that the user knows a restart may lose it.
            self->lastFailure_ = self->store_.lastError();
            self->publishState();
            self->inFlight_.remove(id);
            co_return true;
        }
        const DesktopBridgeError &error = call->error();
        if (isFinal(error)) {
            self->lastFailure_ =
                DesktopBridgeClient::failureReason(error, kLinking, self->client_.environment());
            self->publishState();
            self->inFlight_.remove(id);
            co_return false;
        }
        // There is no pause after the last attempt: three attempts have two pauses between them.
        if (attempt < attempts) {
            auto pausing = self->options_.sleeper(self->backoff(attempt));
            co_await pausing;
            if (!self)
                co_return false;
        }
    }
    self->lastFailure_ = QStringLiteral("linking the session failed after ") +
                         QString::number(attempts) +
                         QStringLiteral(" attempts — nothing was attached (the bridge is "
                                        "unreachable or erroring; press Link to try again)");
    self->publishState();
    self->inFlight_.remove(id);
    co_return false;
}

std::optional<QString>
DesktopBridgeWiring::linkedInvestigation(const RegistrySession &session) const {
    const auto found = investigations_.find(DesktopBridge::externalID(session));
    if (found == investigations_.end())
        return std::nullopt;
    return found->second;
}

void DesktopBridgeWiring::publishState() {
    int count = 0;
    // Counts only sessions seen in this run, so links loaded from the map for sessions that have
    // not appeared are left out.
    for (const QString &id : std::as_const(seenKeys_))
        if (investigations_.contains(id))
            ++count;
    // A failure takes precedence over the count, and stays shown until a successful send or link
    // clears it.
    if (lastFailure_ && !lastFailure_->isEmpty())
        state_ = BridgeState::unavailable(*lastFailure_);
    else if (count > 0)
        state_ = BridgeState::bridged(count);
    else
        state_ = BridgeState::idle();
    if (onStateChange)
        onStateChange(state_);
}

} // namespace overbrow
