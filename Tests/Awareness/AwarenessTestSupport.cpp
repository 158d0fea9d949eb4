#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessCheckSetting.h"
#include "Overbrow/Awareness/AwarenessParsing.h"
#include "Overbrow/Foundation/ISO8601Date.h"

#include "Support/Printers.h"

#include <QCoroSignal>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::Fields;

namespace awarenesstest {

using namespace overbrow;
using tarnwick::JSONArray;
using tarnwick::JSONObject;

// Lists and counts are separate values here, so a test that empties a list must also set its
// count. Other tests look for these ids and titles, such as dec_1 and "Bisect the failure".
JSONValue summaryReply() {
    return ledgertest::json(R"({
        "cursor": "c-1", "generatedAt": "2026-01-06T12:00:00Z", "validUntil": "2026-01-06T12:10:00Z",
        "window": {"since": "2026-01-05T12:00:00Z", "hours": 24},
        "counts": {"needsYou": {"decisions": 1, "lessons": 0, "total": 1}, "active": 1,
                   "blocked": 1, "open": 2, "resolvedRecent": 1, "resolvedRecentImportant": 1,
                   "cleanRecent": 3},
        "needsYou": [{"kind": "decision", "id": "dec_1", "investigationId": "inv_1",
                      "investigationTitle": "Billing", "summary": "Pin the clock",
                      "createdAt": "2026-01-06T11:55:00Z", "reviewFlagCount": 2}],
        "active": [{"investigationId": "inv_2", "title": "Flaky checkout", "severity": "high",
                    "status": "open", "statusRule": "task_running",
                    "statusChangedAt": "2026-01-06T10:00:00Z",
                    "updatedAt": "2026-01-06T11:00:00.250Z",
                    "currentTask": {"id": "t_1", "title": "Bisect the failure", "status": "running"}}],
        "blocked": [{"investigationId": "inv_3", "title": "Token leak", "severity": "critical",
                     "status": "blocked", "updatedAt": "2026-01-06T11:00:00Z",
                     "reason": "Waiting on credentials"}],
        "resolvedRecent": [{"investigationId": "inv_4", "title": "Slow build",
                            "statusRule": "clean", "statusChangedAt": "2026-01-06T09:00:00Z"}],
        "truncated": {"needsYou": false, "active": false, "blocked": true, "resolvedRecent": false},
        "operations": {"deliveries": {"received": 4, "failed": 1, "awaitingObject": 0,
                                      "lastAt": "2026-01-06T11:59:00+01:00"},
                       "autoPrepareFailedRecent": 0}
    })");
}

namespace {

// Follows one path step per level and returns a pointer into `root`, so writes through it change
// the caller's reply. With `toParent` it stops one step early: {"counts", "active"} ends at the
// counts object.
JSONValue *walk(JSONValue &root, std::initializer_list<std::string> path, bool toParent) {
    JSONValue *v = &root;
    const auto last = path.end() - (toParent ? 1 : 0);
    for (auto it = path.begin(); it != last; ++it) {
        // An array step is read as a decimal index and must name an element that is there. A step
        // into a plain value records a failure and stays where it is.
        if (JSONArray *a = v->arrayValue())
            v = &(*a)[std::stoul(*it)];
        else if (JSONObject *o = v->objectValue())
            v = &(*o)[*it];
        else
            ADD_FAILURE() << "no container at " << *it;
    }
    return v;
}

} // namespace

// An empty path replaces the whole root.
void setAt(JSONValue &root, std::initializer_list<std::string> path, JSONValue value) {
    *walk(root, path, false) = std::move(value);
}

// The path needs at least one step, since its last one is the key to remove. Only object keys can
// be erased, not array elements.
void eraseAt(JSONValue &root, std::initializer_list<std::string> path) {
    JSONValue *parent = walk(root, path, true);
    if (JSONObject *o = parent->objectValue())
        o->erase(*(path.end() - 1));
    else
        ADD_FAILURE() << "no object to erase from";
}

// Text that does not parse fails the test and yields a null time.
QDateTime at(const char *text) {
    const auto t = iso8601::parse(QString::fromLatin1(text));
    EXPECT_TRUE(t.has_value()) << text;
    return t.value_or(QDateTime());
}

// A failed parse is recorded and gives a default summary, so the test runs on without reading a
// missing value.
AwarenessSummary parsedSummary(const JSONValue &reply) {
    const auto parsed = AwarenessParsing::parse(reply);
    EXPECT_TRUE(parsed.has_value());
    if (!parsed || !std::holds_alternative<AwarenessSummary>(*parsed))
        return {};
    return std::get<AwarenessSummary>(*parsed);
}

// The window start is 24 × 3600 = 86,400 seconds before `generatedAt`, which agrees with the 24
// hours stated beside it.
AwarenessSummary quietSummary(const QDateTime &generatedAt) {
    AwarenessSummary s;
    s.cursor = QStringLiteral("c-quiet");
    s.generatedAt = generatedAt;
    s.windowSince = generatedAt.addSecs(-24 * 3600);
    s.windowHours = 24;
    return s;
}

// Expiry and armed state start out absent; tests that need them set the fields afterwards.
AwarenessHeldRequest held(const QString &id, const QString &tool, std::optional<QString> command) {
    return {id, tool, std::move(command), std::nullopt, std::nullopt};
}

// Pads `n` to two decimal digits, so uuid(1) ends in 96401. Only 0 to 99 keep the last group at
// twelve digits.
QString uuid(int n) {
    return QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Shared by the suspended read, the fetcher's list and the stop callback, so the gate outlives
// whichever lets go first.
struct FakeFetcher::Waiting {
    std::optional<LedgerResult<AwarenessResult>> result;
    Gate gate;
};

QCoro::Task<AwarenessFetch> FakeFetcher::awarenessSummary(std::optional<QString> ifCursor,
                                                          std::stop_token stop) {
    // Recorded before anything can end the read, so reads that throw or take the preset are
    // counted too.
    calls.push_back({ifCursor, stop});
    if (throwOther)
        throw std::runtime_error("not a viewer failure");
    // The preset is moved out and cleared, so it serves one read and the next one waits.
    if (preset) {
        AwarenessFetch now = std::move(*preset);
        preset.reset();
        co_return now;
    }
    auto waiting = std::make_shared<Waiting>();
    waiting_.push_back(waiting);
    // A stop opens the gate on a later turn, as an aborted reply ends.
    std::stop_callback onStop(stop, [waiting] {
        QTimer::singleShot(0, &waiting->gate, [waiting] { waiting->gate.open(); });
    });
    // The signal is emitted once, so awaiting a gate that is already open would never resume.
    if (!waiting->gate.isOpen())
        co_await qCoro(&waiting->gate, &Gate::opened);
    // An answer wins over a stop if it was stored before the read resumed; a read that was only
    // stopped ends with no result.
    if (waiting->result)
        co_return AwarenessFetch(std::move(*waiting->result));
    co_return std::nullopt;
}

// `index` counts only the reads that had to wait. If the first read took the preset and the second
// waited, answer(0) completes the second.
void FakeFetcher::answer(std::size_t index, LedgerResult<AwarenessResult> result) {
    ASSERT_LT(index, waiting_.size());
    // The result must be stored before the gate opens, because opening can resume the read at
    // once.
    waiting_[index]->result = std::move(result);
    if (!waiting_[index]->gate.isOpen())
        waiting_[index]->gate.open();
}

namespace {
// Shares the timer with the scheduler's list. Cancelling only marks it, and dropping this handle
// without a cancel leaves the timer live.
struct FakeCancellable : AwarenessCancellable {
    std::shared_ptr<FakeScheduler::Timer> timer;
    void cancel() override { timer->cancelled = true; }
};
} // namespace

// No time passes here: the test looks up the timer and calls its action itself. Running the action
// does not take the timer out of `live`.
std::unique_ptr<AwarenessCancellable> FakeScheduler::after(double seconds,
                                                           std::function<void()> action) {
    auto t = std::make_shared<Timer>(Timer{seconds, false, std::move(action), false});
    timers.push_back(t);
    auto c = std::make_unique<FakeCancellable>();
    c->timer = t;
    return c;
}

std::unique_ptr<AwarenessCancellable> FakeScheduler::every(double seconds,
                                                           std::function<void()> action) {
    auto t = std::make_shared<Timer>(Timer{seconds, true, std::move(action), false});
    timers.push_back(t);
    auto c = std::make_unique<FakeCancellable>();
    c->timer = t;
    return c;
}

// Keeps the order of scheduling and returns the shared timers themselves, not copies.
std::vector<std::shared_ptr<FakeScheduler::Timer>> FakeScheduler::live() const {
    std::vector<std::shared_ptr<Timer>> out;
    for (const auto &t : timers)
        if (!t->cancelled)
            out.push_back(t);
    return out;
}

QMetaObject::Connection
FakeApprovals::subscribe(QObject *context,
                         std::function<void(const QList<AwarenessHeldRequest> &)> handler) {
    // The current list is not sent on subscribing. The returned connection is empty, so a
    // subscription ends only when its context object is destroyed.
    handlers_.emplace_back(context, std::move(handler));
    return {};
}

// `now` is updated first, so a handler that asks for the held requests sees the list it was just
// given. Handlers run at once, in order of subscription.
void FakeApprovals::publish(QList<AwarenessHeldRequest> list) {
    now = list;
    for (const auto &[context, handler] : handlers_)
        if (context)
            handler(list);
}

// The controller's clock and the counter refer to this rig, so the rig must outlive the
// controller. Changing `clock` changes the time the controller reads next.
std::unique_ptr<AwarenessController> ControllerRig::make(std::optional<qint64> minutes,
                                                         bool withApprovals) {
    if (minutes)
        AwarenessCheckSetting(defaults).setMinutes(*minutes);
    auto c = std::make_unique<AwarenessController>(
        fetcher, withApprovals ? approvals : nullptr, [this] { return clock; }, scheduler, defaults,
        hub);
    // Connected after construction, so changes announced by the constructor itself are not
    // counted.
    QObject::connect(c.get(), &AwarenessController::modelChanged, [this] { ++publications; });
    return c;
}

} // namespace awarenesstest

namespace overbrow {

// GoogleTest finds these printers by argument lookup, which is why they stand in the namespace of
// the types they print.
void PrintTo(const AwarenessHeadline &v, std::ostream *os) {
    Fields(os, "AwarenessHeadline")("kind", v.kind)("text", v.text)("subline", v.subline);
}

void PrintTo(const AwarenessRow &v, std::ostream *os) {
    Fields f(os, "AwarenessRow");
    f("id", v.id)("kind", v.kind)("title", v.title)("context", v.context)("age", v.age)("severity",
                                                                                        v.severity);
    if (v.destination)
        f("destination", *v.destination);
}

void PrintTo(const AwarenessHeldRequest &v, std::ostream *os) {
    Fields(os, "AwarenessHeldRequest")("id", v.id)("toolName", v.toolName)("command", v.command)(
        "expiresAt", v.expiresAt)("armed", v.armed);
}

void PrintTo(const AwarenessBlockedNotice &v, std::ostream *os) {
    Fields(os, "AwarenessBlockedNotice")("title", v.title)("reason", v.reason)("until", v.until);
}

void PrintTo(const AwarenessResolvedRow &v, std::ostream *os) {
    Fields(os, "AwarenessResolvedRow")("investigationId", v.investigationId)("title", v.title)(
        "statusChangedAt", v.statusChangedAt);
}

// A loaded phase prints only its summary's cursor, which keeps failure messages short but does not
// show other differences between summaries.
void PrintTo(const AwarenessModel::Phase &v, std::ostream *os) {
    if (const auto *p = std::get_if<AwarenessModel::Loading>(&v))
        Fields(os, "loading")("read", p->read);
    else if (const auto *p = std::get_if<AwarenessModel::Loaded>(&v))
        Fields(os, "loaded")("read", p->read)("cursor", p->summary.cursor)("at", p->at);
    else if (const auto *p = std::get_if<AwarenessModel::Failed>(&v))
        Fields(os, "failed")("read", p->read)("reason", p->reason);
    else
        *os << "idle";
}

void PrintTo(const AwarenessDestination &v, std::ostream *os) {
    Fields(os, "AwarenessDestination")("kind", v.kind)("id", v.id);
}

void PrintTo(const MainRoute &v, std::ostream *os) {
    Fields(os, "MainRoute")("kind", v.kind)("id", v.id);
}

void PrintTo(const AwarenessRecordArm &v, std::ostream *os) {
    Fields(os, "AwarenessRecordArm")("id", v.id)("isPending", v.isPending)("confirmationPrompt",
                                                                           v.confirmationPrompt);
}

} // namespace overbrow
