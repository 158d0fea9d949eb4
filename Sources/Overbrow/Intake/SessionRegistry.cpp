/*
 * Groups hook feed rows by session key in one pass and turns each group into a session with a
 * state, a title and a directory. The feed rows are first wrapped in views, so that one routine
 * serves other row sources too; held approvals are then laid over the derived states and the list
 * is sorted. The counts and the mood are computed from such a finished list. Input order matters:
 * the last row given for a key, not the one with the highest timestamp, decides its state.
 */
#include "Overbrow/Intake/SessionRegistry.h"

#include "Overbrow/Intake/HookFeedEntry.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <algorithm>
#include <unordered_map>

namespace overbrow {

namespace {
constexpr std::int64_t titleCharacters = 100;

// Redaction runs before the cut, since a secret chopped at the limit might no longer be
// recognised.
std::string cleaned(std::string_view text) {
    return tarnwick::truncateChars(tarnwick::redactSecrets(text), titleCharacters);
}

// The prompt of a prompt row: its summary, else the payload's "prompt" member cleaned.
std::optional<std::string> promptText(const SessionRegistry::RowView &row) {
    // The summary is returned as it stands; taskTitle trims and cleans whichever text comes back.
    if (!row.summary->empty())
        return *row.summary;
    const auto payload = tarnwick::JSONValue::parse(*row.payloadJSON);
    if (!payload)
        return std::nullopt;
    const tarnwick::JSONValue *prompt = (*payload)["prompt"];
    if (!prompt || !prompt->stringValue() || prompt->stringValue()->empty())
        return std::nullopt;
    return cleaned(*prompt->stringValue());
}

template <typename T>
bool sameOrEitherAbsent(const std::optional<T> &a, const std::optional<T> &b) {
    return !a || !b || *a == *b;
}
} // namespace

// An absent pid or terminal acts as a wildcard here, whereas operator== treats it as a value of
// its own.
bool RegistrySessionKey::matches(const std::string &otherAgent,
                                 const std::optional<std::uint32_t> &otherPid,
                                 const std::optional<std::string> &otherTty) const {
    return agent == otherAgent && sameOrEitherAbsent(pid, otherPid) &&
           sameOrEitherAbsent(tty, otherTty);
}

std::string RegistrySessionKey::pickerKey() const {
    return agent + "|" + (pid ? std::to_string(*pid) : std::string("-")) + "|" +
           (tty ? *tty : std::string("-"));
}

RegistrySession RegistrySession::make(Key key, State state, IntakeTime lastActivity,
                                      tarnwick::HookEventKind lastKind,
                                      std::optional<std::string> sessionID,
                                      std::optional<IntakeTime> firstActivity,
                                      std::optional<std::string> taskTitle,
                                      std::optional<std::string> workingDirectory, bool isLive) {
    RegistrySession session;
    session.key = std::move(key);
    session.state = state;
    session.lastActivity = lastActivity;
    session.firstActivity = firstActivity.value_or(lastActivity);
    session.lastKind = lastKind;
    session.sessionID = std::move(sessionID);
    session.taskTitle = std::move(taskTitle);
    session.workingDirectory = std::move(workingDirectory);
    session.isLive = isLive;
    return session;
}

// An empty terminal counts as none: with pid 4711 the label is "pid 4711".
std::string RegistrySession::label() const {
    if (key.tty && !key.tty->empty())
        return *key.tty;
    if (!key.pid)
        return "session";
    return "pid " + std::to_string(*key.pid);
}

std::string RegistrySession::title() const {
    if (taskTitle && !taskTitle->empty())
        return *taskTitle;
    return fallbackTitle();
}

std::string RegistrySession::fallbackTitle() const {
    return key.agent + ": " + label();
}

// Clamped, so a time before the first activity gives 0 rather than a negative duration.
double RegistrySession::sessionDuration(IntakeTime to) const {
    return std::max(0.0, secondsBetween(firstActivity, to));
}

double RegistrySession::lastActivityAge(IntakeTime to) const {
    return std::max(0.0, secondsBetween(lastActivity, to));
}

// Only the live flag changes. The state stays, so a persisted session last seen working still
// answers true to isRunning.
RegistrySession RegistrySession::markingPersisted() const {
    RegistrySession copy = *this;
    copy.isLive = false;
    return copy;
}

namespace SessionRegistry {

// The views point into `rows`, which outlives the call; the sessions returned own their strings.
std::vector<RegistrySession> sessions(const std::vector<HookFeedEntry> &rows,
                                      const std::vector<HeldIdentity> &heldApprovals) {
    std::vector<RowView> views;
    views.reserve(rows.size());
    for (const HookFeedEntry &row : rows)
        views.push_back(RowView{row.timestamp, &row.agent, row.pid, &row.tty, row.kind,
                                &row.sessionID, &row.cwd, &row.summary, &row.payloadJSON});
    return sessionsOfViews(views, heldApprovals);
}

std::vector<RegistrySession> sessionsOfViews(const std::vector<RowView> &rows,
                                             const std::vector<HeldIdentity> &heldApprovals) {
    struct Last {
        tarnwick::HookEventKind kind;
        IntakeTime time;
        const std::optional<std::string> *sessionID;
    };
    struct Derived {
        std::optional<Last> last;
        std::optional<IntakeTime> earliest;
        std::optional<std::pair<IntakeTime, std::string>> firstPrompt;
        std::optional<std::pair<IntakeTime, std::string>> directory;
    };
    // References to elements of an unordered_map survive rehashing, so the key pointers kept in
    // `order` stay valid when more than 64 keys arrive.
    std::unordered_map<RegistrySession::Key, Derived> keys;
    keys.reserve(64);
    // Keys in first-seen order, so that equal activity times keep a repeatable order.
    std::vector<const RegistrySession::Key *> order;

    // One pass: the last row, the earliest time, the earliest prompt and the earliest
    // non-blank directory of each key. A prompt or directory is worked out only where it
    // would be the earliest yet; ties keep the first row.
    for (const RowView &row : rows) {
        // Grouping uses exact equality: a row without a pid and a row with pid 42 make two
        // sessions even on the same terminal.
        auto [it, inserted] = keys.try_emplace(RegistrySession::Key{*row.agent, row.pid, *row.tty});
        if (inserted)
            order.push_back(&it->first);
        Derived &d = it->second;
        // Overwritten by each row, so the session id also comes from the last row, even when that
        // row has none.
        d.last = Last{row.kind, row.timestamp, row.sessionID};
        if (!d.earliest || row.timestamp < *d.earliest)
            d.earliest = row.timestamp;
        if (row.kind == tarnwick::HookEventKind::userPromptSubmit &&
            (!d.firstPrompt || row.timestamp < d.firstPrompt->first)) {
            // A row without a usable prompt leaves the slot as it was. With an unusable prompt at
            // time 5 and a good one at time 8, the one at 8 gives the title.
            if (auto prompt = promptText(row))
                d.firstPrompt = std::make_pair(row.timestamp, std::move(*prompt));
        }
        if (*row.cwd && (!d.directory || row.timestamp < d.directory->first)) {
            std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(**row.cwd);
            if (!trimmed.empty())
                d.directory = std::make_pair(row.timestamp, std::move(trimmed));
        }
    }

    std::vector<RegistrySession> result;
    result.reserve(order.size());
    for (const RegistrySession::Key *key : order) {
        const Derived &d = keys.at(*key);
        if (!d.last)
            continue;
        const auto state = isTerminal(d.last->kind) ? RegistrySession::State::finished
                                                    : RegistrySession::State::working;
        RegistrySession session = RegistrySession::make(
            *key, state, d.last->time, d.last->kind, *d.last->sessionID, d.earliest,
            taskTitle(d.firstPrompt ? std::optional<std::string>(d.firstPrompt->second)
                                    : std::nullopt),
            d.directory ? std::optional<std::string>(d.directory->second) : std::nullopt, true);
        // A held approval overrides any state, finished included, and one match is enough. An
        // identity with neither pid nor terminal marks every session of its agent.
        for (const HeldIdentity &held : heldApprovals) {
            if (session.key.matches(held.agent, held.pid, held.tty)) {
                session.state = RegistrySession::State::waitingApproval;
                break;
            }
        }
        result.push_back(std::move(session));
    }
    // Stability is what makes first-seen order count: of two sessions last active at the same
    // time, the one met first in the rows stays ahead.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto &a, const auto &b) { return a.lastActivity > b.lastActivity; });
    return result;
}

// Judged on a key's last row only, so a session that stopped is working again once a row of
// another kind follows.
bool isTerminal(tarnwick::HookEventKind kind) {
    using tarnwick::HookEventKind;
    return kind == HookEventKind::sessionEnd || kind == HookEventKind::stop ||
           kind == HookEventKind::stopFailure;
}

std::optional<std::string> taskTitle(const std::optional<std::string> &firstPrompt) {
    if (!firstPrompt)
        return std::nullopt;
    // Trimmed before cleaning, so leading blanks do not use up the 100 characters.
    const std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(*firstPrompt);
    if (trimmed.empty())
        return std::nullopt;
    return cleaned(trimmed);
}

Counts counts(const std::vector<RegistrySession> &sessions) {
    Counts c;
    c.total = static_cast<std::int64_t>(sessions.size());
    for (const RegistrySession &session : sessions) {
        if (session.state == RegistrySession::State::working)
            ++c.working;
        else if (session.state == RegistrySession::State::waitingApproval)
            ++c.waiting;
    }
    // Taken as the remainder, so the three states add up to the total: 5 sessions with 2 working
    // and 1 waiting leave 2 finished.
    c.finished = c.total - c.working - c.waiting;
    return c;
}

std::int64_t runningCount(const std::vector<RegistrySession> &sessions) {
    return counts(sessions).working;
}

// Sessions waiting for approval go into `pending` and not into the running count, although
// isRunning is true for them.
OrbMood orbMood(const std::vector<RegistrySession> &sessions) {
    const Counts c = counts(sessions);
    return OrbMood{c.working, c.waiting};
}

// Keys are compared exactly, not with matches, and a live session wins over a persisted one of the
// same key.
std::optional<RegistrySession> detailSession(const RegistrySession::Key &key,
                                             const std::vector<RegistrySession> &live,
                                             const std::vector<RegistrySession> &persisted) {
    for (const RegistrySession &session : live)
        if (session.key == key)
            return session;
    for (const RegistrySession &session : persisted)
        if (session.key == key)
            return session.markingPersisted();
    return std::nullopt;
}

} // namespace SessionRegistry

} // namespace overbrow

std::size_t std::hash<overbrow::RegistrySessionKey>::operator()(
    const overbrow::RegistrySessionKey &key) const noexcept {
    std::size_t h = std::hash<std::string>()(key.agent);
    // The added 1 keeps an absent pid apart from pid 0 where std::hash maps 0 to 0. The three
    // fields hashed are those operator== compares, so equal keys hash alike.
    h = h * 31 + (key.pid ? std::hash<std::uint32_t>()(*key.pid) + 1 : 0);
    h = h * 31 + (key.tty ? std::hash<std::string>()(*key.tty) + 1 : 0);
    return h;
}
