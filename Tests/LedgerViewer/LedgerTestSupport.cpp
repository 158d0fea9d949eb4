/*
 * Runs a companion process for the ledger tests, builds clients that talk to it, and prints
 * records when a check fails. A StandIn starts its server in the constructor, and the clients take
 * their address and token from it, so it has to be running before they send. HeldAnswers sits
 * between a client and the network: requests go out at once, but each answer waits as a suspended
 * coroutine until the test releases its number. Its changed signal and waitUntil let a test follow
 * that progress through the event loop.
 */
#include "LedgerTestSupport.h"

#include "Support/Printers.h"
#include "Support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using testsupport::Fields;

namespace ledgertest {

tarnwick::JSONValue json(std::string_view text) {
    // A failed parse is recorded without stopping the caller, which goes on with a null value;
    // gtest's fatal checks cannot be used in a function that returns one.
    auto parsed = tarnwick::JSONValue::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? *parsed : tarnwick::JSONValue();
}

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    // A timer wakes the loop now and then, so that the limit is kept when nothing happens.
    QTimer wake;
    wake.start(100);
    QElapsedTimer clock;
    clock.start();
    // Waiting for more events blocks until something happens, so the limit can be overrun by up to
    // about one wake of 100 ms. The condition is asked once more at the end and counts if the last
    // turn fulfilled it.
    while (!done() && clock.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

StandIn::StandIn(const QString &role, QStringList arguments, const QByteArray &results) {
    // The stand-in reads its results before it says where it listens; the file can go then.
    QString resultsPath;
    if (!results.isEmpty()) {
        static int counter = 0;
        resultsPath = QDir::tempPath() + QStringLiteral("/overbrow-companion-%1-%2.results.json")
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(++counter);
        // The file is closed at the end of this block, which flushes it before the server below is
        // started and reads it.
        QFile file(resultsPath);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(results) == results.size());
        arguments += {QStringLiteral("--results"), resultsPath};
    }
    const QStringList args{QStringLiteral("--role"), role, QStringLiteral("--token"), token()};
    server_.emplace(QStringLiteral(OVERBROW_PYTHON3), QStringLiteral("ostrel_companion.py"),
                    args + arguments);
    if (!resultsPath.isEmpty())
        QFile::remove(resultsPath);
}

QString StandIn::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(server_->port());
}

// Each line goes through json(), so a log line that is not JSON fails the test that asks for the
// log.
QList<tarnwick::JSONValue> StandIn::log() const {
    QList<tarnwick::JSONValue> out;
    for (const QByteArray &line : server_->logLines())
        out.push_back(json(line.toStdString()));
    return out;
}

overbrow::LedgerViewerClient viewerClient(const StandIn &viewer,
                                          overbrow::LedgerViewerTransport transport) {
    // An empty transport, the default argument, stands for the built-in one.
    if (!transport)
        transport = overbrow::URLSessionLedgerTransport{};
    return overbrow::LedgerViewerClient(viewer.base(), std::move(transport),
                                        [] { return std::optional(StandIn::token()); });
}

overbrow::OperatorWriteClient writeClient(const StandIn &bridge) {
    return overbrow::OperatorWriteClient(
        bridge.base(), overbrow::URLSessionOperatorWriteTransport{},
        [] { return std::expected<QString, overbrow::OperatorWriteFail>(StandIn::token()); });
}

overbrow::LedgerViewerTransport HeldAnswers::transport() {
    return [self = QPointer<HeldAnswers>(this)](overbrow::LedgerViewerRequest request) {
        return hold(self, std::move(request));
    };
}

// Waits until the request's answer is released; it goes on in a later turn of the loop.
struct HeldAnswers::Release {
    HeldAnswers *answers;
    int number;
    // An answer whose number was released before it arrived does not wait at all.
    bool await_ready() const { return answers->released_.contains(number); }
    void await_suspend(std::coroutine_handle<> handle) { answers->waiting_[number] = handle; }
    void await_resume() const {}
};

void HeldAnswers::release(int request) {
    // The number is noted before looking for a waiter, so a release that comes ahead of its answer
    // is remembered for await_ready.
    released_.insert(request);
    // Taking the handle out of the map means it is resumed once; when nobody waits it is null and
    // the test fails. The resumption is queued, so the coroutine does not run inside the caller of
    // release, and changed is emitted before it goes on.
    if (const std::coroutine_handle<> waiting = waiting_.take(request))
        QTimer::singleShot(0, this, [waiting] { waiting.resume(); });
    emit changed();
}

QCoro::Task<overbrow::LedgerTransportResult>
HeldAnswers::hold(QPointer<HeldAnswers> self, overbrow::LedgerViewerRequest request) {
    // The number is taken before the first suspension, so numbers follow the order in which
    // requests reach the transport.
    const int number = self->asked_++;
    emit self->changed();
    auto sending = overbrow::URLSessionLedgerTransport{}(std::move(request));
    overbrow::LedgerTransportResult answer = co_await sending;
    // The object may be gone by the time the answer comes; the answer is then handed on without
    // being counted or held.
    if (self) {
        ++self->arrived_;
        emit self->changed();
    }
    // The pointer is asked again because a slot connected to changed may have deleted the object.
    if (self)
        co_await Release{self.data(), number};
    co_return answer;
}

} // namespace ledgertest

namespace overbrow {

// These printers stand in the records' own namespace because gtest finds PrintTo by
// argument-dependent lookup.
void PrintTo(const LedgerInvestigation &v, std::ostream *os) {
    Fields(os, "LedgerInvestigation")("id", v.id)("title", v.title)("source", v.source)(
        "status", v.status)("severity", v.severity)("summary", v.summary)("createdAt", v.createdAt)(
        "updatedAt", v.updatedAt);
}

void PrintTo(const NeedsDecision &v, std::ostream *os) {
    Fields(os, "NeedsDecision")("id", v.id)("summary", v.summary)("rationale", v.rationale)(
        "status", v.status)("investigationId", v.investigationId)("updatedAtRaw", v.updatedAtRaw)(
        "decidedReason", v.decidedReason)("patchDigest", v.patchDigest);
}

void PrintTo(const NeedsLesson &v, std::ostream *os) {
    Fields(os, "NeedsLesson")("id", v.id)("summary", v.summary)("conditions", v.conditions)(
        "status", v.status)("applicability", v.applicability)("updatedAtRaw", v.updatedAtRaw);
}

// Evidence is shown by its count, so two flags that differ just inside their evidence print alike.
void PrintTo(const ReviewFlag &v, std::ostream *os) {
    Fields(os, "ReviewFlag")("lessonId", v.lessonId)("lessonSummary", v.lessonSummary)(
        "lessonStatus", v.lessonStatus)("evidence", v.evidence.size());
}

void PrintTo(const ReviewPacket &v, std::ostream *os) {
    Fields(os, "ReviewPacket")("findingId", v.findingId)("findingTitle", v.findingTitle)(
        "patchDigest", v.patchDigest)("changedFiles", v.changedFiles)(
        "verification", v.verification.has_value())("limits", v.limits);
}

void PrintTo(const LedgerHTTPResponse &v, std::ostream *os) {
    Fields(os, "LedgerHTTPResponse")("status", v.status)("body", v.body);
}

void PrintTo(const OperatorWriteKind &v, std::ostream *os) {
    Fields(os, "OperatorWriteKind")("kind", v.kind)("targetId", v.targetId)("to", v.to);
}

void PrintTo(const OperatorWrite &v, std::ostream *os) {
    Fields(os, "OperatorWrite")("requestId", v.requestId)("kind", v.kind)("reason", v.reason)(
        "expectedUpdatedAt", v.expectedUpdatedAt)("patchDigest", v.patchDigest)(
        "verificationArtifactId", v.verificationArtifactId);
}

void PrintTo(const OperatorWriteFail &v, std::ostream *os) {
    Fields(os, "OperatorWriteFail")("kind", v.kind)("tried", v.tried);
}

void PrintTo(const OperatorWriteOutcome &v, std::ostream *os) {
    // The record and the failure are added only when present, so the printer is kept in a variable
    // and extended step by step.
    Fields f(os, "OperatorWriteOutcome");
    f("kind", v.kind);
    if (v.record)
        f("record", QStringList{v.record->id, v.record->status, v.record->updatedAt});
    if (v.fail)
        f("fail", *v.fail);
}

void PrintTo(const OperatorWriteStatus &v, std::ostream *os) {
    Fields f(os, "OperatorWriteStatus");
    f("kind", v.kind)("attempt", v.attempt);
    if (v.fail)
        f("fail", *v.fail);
}

void PrintTo(const OperatorRefusal &v, std::ostream *os) {
    Fields(os, "OperatorRefusal")("kind", v.kind)("gap", v.gap);
}

void PrintTo(const OperatorFinishEffect &v, std::ostream *os) {
    Fields(os, "OperatorFinishEffect")("applied", v.applied)("refresh", v.refresh);
}

void PrintTo(const LessonReport &v, std::ostream *os) {
    Fields(os, "LessonReport")("kind", v.kind)("artifactId", v.artifactId)("gap", v.gap);
}

void PrintTo(const LedgerFailureCopy &v, std::ostream *os) {
    Fields(os, "LedgerFailureCopy")("reason", v.reason)("hint", v.hint);
}

void PrintTo(const DesktopBridgeError &v, std::ostream *os) {
    Fields(os, "DesktopBridgeError")("kind", v.kind)("bytes", v.bytes)("status", v.status)(
        "code", v.code)("message", v.message)("text", v.text);
}

void PrintTo(const BridgeState &v, std::ostream *os) {
    Fields(os, "BridgeState")("kind", v.kind)("sessions", v.sessions)("reason", v.reason);
}

void PrintTo(const PendingObservation &v, std::ostream *os) {
    Fields(os, "PendingObservation")("summary", v.summary)("timestamp",
                                                           v.timestamp.time_since_epoch().count());
}

} // namespace overbrow
