// What the hook socket server does with each line, and how a held permission request ends.

#include "Overbrow/Intake/HookConnection.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Intake/SessionGrant.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <algorithm>

namespace overbrow {

namespace {

// Caps the bytes of a rejected line that are repaired and redacted, so the cost stays bounded
// however long the line is. The second limit then applies to the redacted text.
constexpr std::size_t excerptBytes = 4096;
constexpr std::size_t excerptCharacters = 200;

// Carriage return counts as blank at the end only, which drops what a CRLF line ending leaves
// behind.
bool isTrailingBlank(char c) {
    return c == '\t' || c == '\r' || c == ' ';
}

bool isLeadingBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimLine(std::string_view line) {
    while (!line.empty() && isTrailingBlank(line.back()))
        line.remove_suffix(1);
    while (!line.empty() && isLeadingBlank(line.front()))
        line.remove_prefix(1);
    return line;
}

// Folds three cases into one null result: no tool input, input that is not an object, and a
// missing key. Callers still have to check the value's type.
const tarnwick::JSONValue *inputMember(const tarnwick::HookEvent &event, std::string_view key) {
    if (!event.toolInput || !event.toolInput->objectValue())
        return nullptr;
    return (*event.toolInput)[key];
}

// The same fallback feeds the policy request, the last-seen session key and the stop key, so an
// event without an agent is filed and looked up under one name.
std::string agentWord(const tarnwick::HookEvent &event) {
    return event.agent ? *event.agent : std::string(HookSink::defaultAgent);
}

} // namespace

// Redaction comes before the cut to characters, because a secret cut in half might no longer be
// recognised. The byte cut can fall inside a UTF-8 sequence, which is why the head is repaired
// first.
std::string HookSink::rejectedExcerpt(std::string_view trimmedLine) {
    const std::string head = tarnwick::text::repairUTF8(
        trimmedLine.substr(0, std::min(trimmedLine.size(), excerptBytes)));
    std::string excerpt =
        tarnwick::text::graphemePrefix(tarnwick::SecretRedactor::redact(head), excerptCharacters);
    if (trimmedLine.size() >= excerptCharacters + 1)
        excerpt += "\u2026";
    return excerpt;
}

// "command" wins over "cmd", but an empty or non-string value falls through: {"command": "",
// "cmd": "ls"} gives "ls". With neither usable the result is empty, and evaluatePolicy then files
// the action as other.
std::optional<std::string> HookSink::commandString(const tarnwick::HookEvent &event) {
    for (const std::string_view key : {"command", "cmd"}) {
        if (const tarnwick::JSONValue *value = inputMember(event, key);
            value && value->stringValue() && !value->stringValue()->empty())
            return *value->stringValue();
    }
    return std::nullopt;
}

// Collects single-path keys in the order listed, then the string entries of "files", and rewrites
// those under the event's working folder as relative paths. Duplicates are kept.
std::vector<std::string> HookSink::touchedFilePaths(const tarnwick::HookEvent &event) {
    std::vector<std::string> paths;
    if (!event.toolInput || !event.toolInput->objectValue())
        return paths;
    for (const std::string_view key : {"file_path", "notebook_path", "path", "file"}) {
        if (const tarnwick::JSONValue *value = inputMember(event, key);
            value && value->stringValue())
            paths.push_back(*value->stringValue());
    }
    if (const tarnwick::JSONValue *files = inputMember(event, "files");
        files && files->arrayValue()) {
        for (const tarnwick::JSONValue &file : *files->arrayValue())
            if (file.stringValue())
                paths.push_back(*file.stringValue());
    }
    // Without a working folder there is nothing to be relative to, so the paths go back as given.
    if (!event.cwd || event.cwd->empty())
        return paths;
    const std::string &folder = *event.cwd;
    for (std::string &path : paths) {
        // The slash test keeps a sibling folder from matching. With folder "/work/app",
        // "/work/app/src/a.c" becomes "src/a.c", while "/work/apple/x" has 'p' at that position
        // and stays whole.
        if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/')
            path.erase(0, folder.size() + 1);
        else if (path == folder)
            path = ".";
        // Runs on the result of the step above too: "/work/app/./x" is first cut to "./x" and then
        // to "x". The "." that stands for the folder itself is left alone.
        if (path.starts_with("./"))
            path.erase(0, 2);
    }
    return paths;
}

// The risk is passed in rather than computed here, so the verdict and the classification stored
// with the held request rest on the same value. The server name and categories are derived from
// request.tool, which must be set before them.
tarnwick::PolicyVerdict HookSink::evaluatePolicy(const tarnwick::PolicyDocument &document,
                                                 const tarnwick::HookEvent &event,
                                                 tarnwick::PolicyRisk classification) {
    tarnwick::PolicyRequest request;
    request.agent = agentWord(event);
    request.tool = event.toolName ? *event.toolName : std::string("unknown");
    request.command = commandString(event);
    request.action =
        request.command ? tarnwick::LedgerActionKind::command : tarnwick::LedgerActionKind::other;
    request.files = touchedFilePaths(event);
    request.risk = classification;
    request.mcpServer = tarnwick::ActionClassifier::mcpServerName(request.tool);
    request.categories = tarnwick::ActionClassifier::toolCategories(request.tool);
    return tarnwick::evaluate(document, request);
}

tarnwick::PolicyRisk HookSink::classify(const tarnwick::HookEvent &event) {
    return tarnwick::ActionClassifier::classify(event.toolName, HookFeed::classifierSummary(event),
                                                commandString(event), event.cwd);
}

// A blank line closes the connection uncounted, and a line that does not parse is recorded as a
// parse error and closes it too. An event that parses is counted and handed to the main side
// whatever its kind. A permission request that could be registered yields hold, and a stop event
// with a follow-up yields stopReply.
HookLineDisposition HookSink::handleLine(std::string_view rawLine, int clientFD) {
    if (rawLine.empty())
        return HookLineDisposition::close;
    const std::string_view line = trimLine(rawLine);
    if (line.empty())
        return HookLineDisposition::close;

    // One pass checks the bytes and parses them; ill-formed UTF-8 is reported as such.
    std::optional<tarnwick::JSONParseError> parseError;
    std::optional<tarnwick::JSONValue> frame;
    if (auto parsed = tarnwick::JSONValue::parseBytes(line, tarnwick::JSONKeyRepeats::lastWins)) {
        frame = std::move(*parsed);
    } else {
        parseError = parsed.error();
    }
    if (parseError) {
        recordParseError("unparseable hook frame (" + parseError->description() +
                         "): " + rejectedExcerpt(line));
        return HookLineDisposition::close;
    }
    std::optional<tarnwick::HookEvent> parsedEvent = tarnwick::HookEvent::parse(*frame);
    if (!parsedEvent) {
        recordParseError("frame is valid JSON but has no `event` object: " + rejectedExcerpt(line));
        return HookLineDisposition::close;
    }
    tarnwick::HookEvent &event = *parsedEvent;
    // The dereference relies on the parse above having accepted the frame, which it refuses when
    // there is no "event" object.
    std::string eventJSON = (*frame)["event"]->canonical();
    const std::string agent = agentWord(event);

    HookSinkStats counters;
    {
        std::lock_guard lock(lock_);
        ++statsValue_.received;
        // A later event from the same agent, pid and tty overwrites the entry. offerStopReply
        // reads it when a stop event carries no session id.
        if (event.sessionID)
            lastSeenSessions_[LastSeenKey{agent, event.pid, event.tty}] = *event.sessionID;
        // Copied under the lock, so the handler later sees the counters as they stood at this
        // line, whatever other lines add meanwhile.
        counters = statsValue_;
    }

    std::optional<HookPendingRequest> registered;
    if (event.hookEventName == tarnwick::HookEventKind::permissionRequest) {
        const tarnwick::PolicyRisk classification = classify(event);
        // Stays empty when there is no provider or it returns nothing. The request is held either
        // way: the verdict is stored with it and does not answer it here.
        std::optional<tarnwick::PolicyVerdict> verdict;
        std::optional<std::string> policyFileProblem;
        if (const PolicyProvider provider = policyProvider()) {
            if (auto policy = provider()) {
                verdict = evaluatePolicy(policy->document, event, classification);
                policyFileProblem = std::move(policy->fileProblem);
            }
        }
        // Must come before the event and its JSON are moved below, and before pendingHandler is
        // queued, so that a decision made from that handler finds the request.
        registered = registerPending(event, eventJSON, clientFD, classification, verdict,
                                     std::move(policyFileProblem));
    }

    // The event moves into the frame; a stop frame keeps what its follow-up is looked up by.
    std::optional<SessionKey> stopKey;
    if (event.hookEventName == tarnwick::HookEventKind::stop ||
        event.hookEventName == tarnwick::HookEventKind::stopFailure)
        stopKey = SessionKey{agent, event.sessionID, event.pid, event.tty};
    // Both values are taken before registered is moved into the lambda.
    const bool held = registered.has_value();
    std::optional<QUuid> pendingID = held ? std::optional<QUuid>(registered->id) : std::nullopt;
    // Braced initialisers are evaluated left to right, so pid and tty are copied before event is
    // moved. Within the task the frame is reported ahead of its pending request, whose id the
    // frame already carries.
    onMain([this, counters,
            hookFrame = HookFrame{HookEventSource{agent, event.pid, event.tty}, std::move(event),
                                  std::move(eventJSON), pendingID},
            registered = std::move(registered)] {
        if (statsHandler)
            statsHandler(counters);
        if (frameHandler)
            frameHandler(hookFrame);
        if (registered && pendingHandler)
            pendingHandler(*registered);
    });

    if (stopKey && offerStopReply(std::move(*stopKey), clientFD))
        return HookLineDisposition::stopReply;
    return held ? HookLineDisposition::hold : HookLineDisposition::close;
}

// The peer's end of input does not end the connection while an answer is owed, either because a
// request is held or because a reply is still on its way out.
HookEOFDisposition HookSink::eofPolicy(int clientFD) const {
    std::lock_guard lock(lock_);
    const bool waiting = pendingByFD_.contains(clientFD) || replyPendingFDs_.contains(clientFD);
    return waiting ? HookEOFDisposition::holdForReply : HookEOFDisposition::close;
}

// Holds at most one request per descriptor. A second one on the same descriptor, or a connection
// no longer registered, gives an empty result, and handleLine then closes.
std::optional<HookPendingRequest>
HookSink::registerPending(const tarnwick::HookEvent &event, const std::string &eventJSON,
                          int clientFD, std::optional<tarnwick::PolicyRisk> classification,
                          std::optional<tarnwick::PolicyVerdict> verdict,
                          std::optional<std::string> policyFileProblem) {
    std::lock_guard lock(lock_);
    const auto open = connections_.find(clientFD);
    if (pendingByFD_.contains(clientFD) || open == connections_.end())
        return std::nullopt;

    HookPendingRequest request;
    request.id = QUuid::createUuid();
    request.agent = agentWord(event);
    request.pid = event.pid;
    request.tty = event.tty;
    request.toolName = event.toolName;
    request.summary = HookFeed::reviewSummary(event);
    request.payloadJSON = eventJSON;
    request.connectionFD = clientFD;
    request.receivedAt = now();
    // Derived from receivedAt instead of a second clock reading, so the two differ by exactly the
    // wait time. What ends the request is the timer below, not this value.
    request.expiresAt = addSeconds(request.receivedAt, waitTimeout_);
    request.waitTimeout = waitTimeout_;
    request.classification = classification;
    request.policyVerdict = std::move(verdict);
    request.policyFileProblem = std::move(policyFileProblem);
    request.permissionSuggestions = event.permissionSuggestions;

    const QUuid id = request.id;
    // Started while lock_ is held: even with a tiny delay, the expiry callback blocks on lock_
    // until the entry is stored, so it cannot miss it. The loop runs timer tasks without its own
    // mutex, so the two locks do not deadlock.
    const IntakeLoop::TimerID timer =
        loop_->startTimer(delayOf(waitTimeout_), [this, id] { expirePendingIfStillHeld(id); });
    // The entry shares ownership of the connection, so a reply can be written even after the
    // connection has left connections_.
    pendingByID_.emplace(id, PendingEntry{request, open->second, timer});
    pendingByFD_[clientFD] = id;
    return request;
}

// Returns true once a reply has been handed to the connection, not once it has been written. After
// the provider makes an offer, each path ends in one report, sent or unsent.
bool HookSink::offerStopReply(SessionKey key, int clientFD) {
    StopReplyProvider provider;
    {
        std::lock_guard lock(lock_);
        // A stop event without a session id borrows the last one seen from the same agent, pid and
        // tty. If none was seen, the provider gets the key without one.
        if (!key.sessionID) {
            const auto seen = lastSeenSessions_.find(LastSeenKey{key.agent, key.pid, key.tty});
            if (seen != lastSeenSessions_.end())
                key.sessionID = seen->second;
        }
        provider = stopReplyProviderValue_;
    }
    // The provider was copied under the lock and is called outside it, so it may call back into
    // this class.
    if (!provider)
        return false;
    const std::optional<StopReply> offer = provider(key);
    if (!offer)
        return false;

    std::shared_ptr<HookConnection> connection;
    {
        std::lock_guard lock(lock_);
        if (const auto open = connections_.find(clientFD); open != connections_.end()) {
            connection = open->second;
            // Set before the write starts, so that eofPolicy keeps the connection open for the
            // reply.
            replyPendingFDs_.insert(clientFD);
        }
    }
    const QUuid id = offer->id;
    // The follow-up counts as delivered only once its line has been written; one that never
    // left is handed back.
    const auto report = [this, id](bool delivered) {
        onMain([this, id, delivered] {
            if (delivered) {
                if (const StopReplySentHandler sent = stopReplySentHandler())
                    sent(id);
            } else if (const StopReplyUnsentHandler unsent = stopReplyUnsentHandler()) {
                unsent(id);
            }
        });
    };
    // The connection can disappear while the provider runs. The offer is then handed back as
    // unsent and the caller closes.
    if (!connection) {
        report(false);
        return false;
    }
    connection->writeReplyAndClose(offer->reply, report);
    return true;
}

// Returns copies, newest first; requests with equal times keep the map's order.
std::vector<HookPendingRequest> HookSink::heldRequests() const {
    std::vector<HookPendingRequest> held;
    {
        std::lock_guard lock(lock_);
        held.reserve(pendingByID_.size());
        for (const auto &[id, entry] : pendingByID_)
            held.push_back(entry.request);
    }
    std::stable_sort(held.begin(), held.end(),
                     [](const auto &a, const auto &b) { return a.receivedAt > b.receivedAt; });
    return held;
}

// Taking the entry out of pendingByID_ under the lock is what claims a request. A decision, the
// expiry and the shutdown all do so, hence just one of them settles it and the others find
// nothing.
HookSettleResult HookSink::decideResult(const QUuid &id, const HookApprovalDecision &decision) {
    PendingEntry entry;
    std::optional<SessionGrant> grant;
    {
        std::lock_guard lock(lock_);
        const auto held = pendingByID_.find(id);
        // Settled ids are remembered up to a limit, so one settled long ago comes back as unknown.
        if (held == pendingByID_.end())
            return settledIDs_.contains(id) ? HookSettleResult::alreadySettled
                                            : HookSettleResult::unknown;
        // Checked before anything is removed: when no grant can be offered, the request stays held
        // with its timer running and can still be decided another way.
        if (decision.kind == HookApprovalDecision::Kind::allowAlwaysSession) {
            const HookPendingRequest &request = held->second.request;
            grant = SessionGrant::offer(request.agent, request.toolName, request.payloadJSON,
                                        request.policyVerdict)
                        .grant;
            if (!grant)
                return HookSettleResult::notOffered;
        }
        entry = std::move(held->second);
        pendingByID_.erase(held);
        markSettledLocked(id);
        const int fd = entry.request.connectionFD;
        // Descriptor numbers are reused, so the entry is erased only if it still names this
        // request.
        if (const auto byFD = pendingByFD_.find(fd);
            byFD != pendingByFD_.end() && byFD->second == id)
            pendingByFD_.erase(byFD);
        // Done under the same lock as the erase above, so an end of input arriving in between
        // still finds the descriptor waiting.
        replyPendingFDs_.insert(fd);
    }
    // If the timer has already fired and its callback is waiting for lock_, cancelling comes too
    // late, but the callback then finds no entry and returns.
    loop_->cancelTimer(entry.timer);

    std::string line;
    switch (decision.kind) {
    case HookApprovalDecision::Kind::allowOnce:
        line = tarnwick::HookDecision::allow().reply();
        break;
    case HookApprovalDecision::Kind::deny:
        line = tarnwick::HookDecision::deny(decision.reason).reply();
        break;
    case HookApprovalDecision::Kind::allowAlwaysSession:
        // The grant is present here, since a missing one returned notOffered above.
        line = grant->replyLine();
        break;
    }
    // The time of the decision, not of the end of the write.
    const IntakeTime at = now();
    // The resolution follows the write, so that what is recorded says whether the agent
    // received the answer.
    entry.connection->writeReplyAndClose(std::move(line), [this, id, decision, at](bool delivered) {
        emitResolution({id, HookRequestOutcome::decided(decision), at, delivered});
    });
    return HookSettleResult::applied;
}

bool HookSink::decide(const QUuid &id, const HookApprovalDecision &decision) {
    return decideResult(id, decision) == HookSettleResult::applied;
}

// Ends the request without writing a reply. It does nothing if a decision or the shutdown claimed
// the entry first.
void HookSink::expirePendingIfStillHeld(const QUuid &id) {
    PendingEntry entry;
    {
        std::lock_guard lock(lock_);
        const auto held = pendingByID_.find(id);
        if (held == pendingByID_.end())
            return;
        entry = std::move(held->second);
        pendingByID_.erase(held);
        markSettledLocked(id);
        const int fd = entry.request.connectionFD;
        if (const auto byFD = pendingByFD_.find(fd);
            byFD != pendingByFD_.end() && byFD->second == id)
            pendingByFD_.erase(byFD);
    }
    loop_->cancelTimer(entry.timer);
    emitResolution({id, HookRequestOutcome::expired(), now(), false});
    entry.connection->closeNow(HookCloseReason::timedOut);
}

// Moves all entries out under the lock, then reports and closes them without it, newest first and
// with one shared time. The returned list matches what was emitted.
std::vector<HookApprovalResolution> HookSink::settleAllHeld(HookSettleReason) {
    std::vector<PendingEntry> entries;
    {
        std::lock_guard lock(lock_);
        for (auto &[id, entry] : pendingByID_) {
            markSettledLocked(id);
            entries.push_back(std::move(entry));
        }
        pendingByID_.clear();
        pendingByFD_.clear();
    }
    const IntakeTime at = now();
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.request.receivedAt > b.request.receivedAt;
    });
    std::vector<HookApprovalResolution> resolutions;
    resolutions.reserve(entries.size());
    for (const PendingEntry &entry : entries) {
        loop_->cancelTimer(entry.timer);
        HookApprovalResolution resolution{entry.request.id, HookRequestOutcome::appQuit(), at,
                                          false};
        resolutions.push_back(resolution);
        emitResolution(resolution);
        entry.connection->close(HookCloseReason::serverStop);
    }
    return resolutions;
}

// The caller holds lock_. The set answers lookups and the queue gives the order of forgetting, so
// both must hold the same ids. A repeated id returns early, since queueing it twice would make the
// set forget it at the first removal.
void HookSink::markSettledLocked(const QUuid &id) {
    if (!settledIDs_.insert(id).second)
        return;
    settledOrder_.push_back(id);
    while (settledOrder_.size() > settledMemory) {
        settledIDs_.erase(settledOrder_.front());
        settledOrder_.pop_front();
    }
}

} // namespace overbrow
