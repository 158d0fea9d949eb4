// The needs-you controller against the stand-in viewer and bridge: reads, routes, the write
// flow from reason to settled outcome, retries under one request id, promotions with their
// verification report, and the settled notification.

#include "DesktopTestSupport.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/LedgerViewer/LedgerRequestID.h"

#include <gtest/gtest.h>

namespace {

using namespace overbrow;
using namespace desktoptest;
using ledgertest::HeldAnswers;
using Status = OperatorWriteStatus::Case;
using tarnwick::JSONValue;

const QString dec1 = QStringLiteral("dec_1");
const QString les1 = QStringLiteral("les_1");

// Holds once no read is loading and no write is queued or sending. An empty list of writes passes,
// as 0 equals 0, and so do failed and unconfirmed writes, so a caller that needs success must look
// at the status as well.
bool settled(const NeedsYouController &c) {
    return !c.model().isLoading() &&
           c.writes().entries().size() == std::ranges::count_if(c.writes().entries(), [](auto &e) {
               return e.status.kind != Status::queued && e.status.kind != Status::sending;
           });
}

// The bodies of the writes the bridge received, parsed.
QList<JSONValue> writeBodies(const StandIn &bridge) {
    // The list keeps the order of the log, so in the retry test bodies[0] is the first attempt and
    // bodies[1] the second.
    QList<JSONValue> out;
    for (const auto &entry : bridge.log())
        out << ledgertest::json(*entry["body"]->stringValue());
    return out;
}

// Follows the keys one level at a time, so {"params", "expected", "updatedAt"} goes down three
// levels. A string comes back without quotes and any other value in canonical form; a key that
// isn't there gives "(missing)", so a comparison fails with readable text instead of following a
// null pointer.
std::string text(const JSONValue &v, std::initializer_list<std::string_view> path) {
    const JSONValue *at = &v;
    for (std::string_view key : path) {
        at = (*at)[key];
        if (!at)
            return "(missing)";
    }
    return at->stringValue() ? *at->stringValue() : at->canonical();
}

// The controller once its first read has landed.
std::shared_ptr<NeedsYouController> loaded(const StandIn &viewer, const StandIn &bridge) {
    auto c = needsYou(viewer, bridge);
    c->refresh();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function without a
    // value and this one must return the controller. A timeout is recorded and the test goes on.
    EXPECT_TRUE(waitUntil([&] { return settled(*c); }));
    return c;
}

TEST(NeedsYouController, ReadsWhatNeedsYouAndOnlyTheNewestReadLands) {
    StandIn viewer(QStringLiteral("viewer"));
    BridgeStandIn bridge;
    ASSERT_TRUE(viewer.started() && bridge->started());
    HeldAnswers held;
    auto c = needsYou(viewer, *bridge, held.transport());
    int payloads = 0;
    QObject::connect(c.get(), &NeedsYouController::lastPayloadChanged, [&] { ++payloads; });
    c->refresh();
    // The first read must have been asked before the second starts, so that answer 0 is the older
    // read and answer 1 the newer.
    ASSERT_TRUE(waitUntil([&] { return held.asked() == 1; }));
    c->refresh();
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 2; }));
    held.release(1);
    ASSERT_TRUE(waitUntil([&] { return !c->model().isLoading(); }));
    held.release(0);
    // Work in flight keeps its own reference to the controller. A count of one therefore means the
    // late answer has been dealt with, and the checks below can see whatever it did.
    ASSERT_TRUE(waitUntil([&] { return c.use_count() == 1; }));
    const auto *loaded = std::get_if<NeedsYouModel::Loaded>(&c->model().phase);
    ASSERT_NE(loaded, nullptr);
    // Reads are numbered from 1, so 2 is the second refresh. A single payload signal shows that
    // the older answer announced nothing.
    EXPECT_EQ(loaded->read, 2);
    EXPECT_EQ(payloads, 1);
    EXPECT_EQ(c->lastPayload(), loaded->payload);
    EXPECT_EQ(loaded->payload.flags(dec1).size(), 1);
    EXPECT_EQ(loaded->payload.packet(dec1)->findingId, QStringLiteral("fnd_1"));
    EXPECT_EQ(c->base(), viewer.base());

    // A failed read clears the payload, and writes opened then find no record.
    StandIn failing(QStringLiteral("viewer"),
                    {QStringLiteral("--mode"), QStringLiteral("http:500")});
    ASSERT_TRUE(failing.started());
    auto f = needsYou(failing, *bridge);
    f->refresh();
    ASSERT_TRUE(waitUntil([&] { return !f->model().isLoading(); }));
    EXPECT_EQ(f->model().phase,
              NeedsYouModel::Phase(NeedsYouModel::Failed{1, LedgerViewerError::service}));
    EXPECT_EQ(f->lastPayload(), std::nullopt);
    f->approve(dec1);
    EXPECT_EQ(f->writes().flow(), std::nullopt);
}

TEST(NeedsYouController, ApprovingNeedsAReasonAndSendsTheRecordsOwnStamp) {
    StandIn viewer(QStringLiteral("viewer"));
    BridgeStandIn bridge;
    ASSERT_TRUE(viewer.started() && bridge->started());
    SettledPosts posts;
    auto c = loaded(viewer, *bridge);

    c->approve(dec1);
    ASSERT_TRUE(c->writes().flow());
    // Spaces and a line break count as empty. The refusal leaves the flow and the typed text in
    // place and makes no entry, so the reason can still be corrected.
    c->setReasonText(QStringLiteral("  \n"));
    c->confirm();
    EXPECT_EQ(c->writes().flow()->refused, OperatorRefusal::of(OperatorRefusal::Case::emptyReason));
    EXPECT_EQ(c->reasonText(), QStringLiteral("  \n"));
    EXPECT_TRUE(c->writes().entries().isEmpty());

    c->setReasonText(QStringLiteral("ok"));
    c->confirm();
    // No waiting here: confirming clears the text, ends the flow and adds an entry on its first
    // attempt before it returns.
    EXPECT_EQ(c->reasonText(), QString());
    EXPECT_EQ(c->writes().flow(), std::nullopt);
    ASSERT_EQ(c->writes().entries().size(), 1);
    EXPECT_EQ(c->writes().entries().first().status, OperatorWriteStatus::sending(1));
    ASSERT_TRUE(waitUntil([&] { return settled(*c) && posts.count() == 1; }));
    EXPECT_EQ(c->writes().entries().first().status.kind, Status::sent);
    EXPECT_EQ(c->writes().entries().first().status.record->status, QStringLiteral("accepted"));

    const QList<JSONValue> bodies = writeBodies(*bridge);
    ASSERT_EQ(bodies.size(), 1); // the blank reason sent nothing
    const JSONValue &body = bodies.first();
    EXPECT_EQ(text(body, {"method"}), "accept_decision");
    EXPECT_EQ(text(body, {"params", "reason"}), "ok");
    // The stamp is the one the decision had in the list that was read, fractions of a second
    // included. A decision changed in the meantime is caught by comparing it, as the stale case in
    // the next test shows.
    EXPECT_EQ(text(body, {"params", "expected", "updatedAt"}), "2026-01-06T10:30:00.250Z");
    EXPECT_EQ(text(body, {"params", "decisionId"}), "dec_1");
    EXPECT_EQ(text(body, {"params", "digest"}), "sha256:abc");
    EXPECT_TRUE(LedgerRequestID::parse(QString::fromStdString(text(body, {"params", "requestId"})),
                                       LedgerRequestID::LetterCase::lower));
    // The sent write read the list again, once, after the write settled.
    EXPECT_EQ(methods(viewer), (QStringList{"needs_attention", "needs_attention"}));
    // Posts are counted again after the last reference is gone, so a second notification from late
    // work would show up here.
    ASSERT_TRUE(waitUntil([&] { return c.use_count() == 1; }));
    EXPECT_EQ(posts.count(), 1);
}

TEST(NeedsYouController, OnlyWritesThatChangedTheLedgerReadAgainAndNotify) {
    // This bridge holds a later updatedAt for dec_1 than the viewer's list gives, so the stamp
    // sent with the write no longer matches and the answer is a conflict.
    const QByteArray stale =
        R"({"records": {"dec_1": {"status": "proposed", "updatedAt": "2026-01-07T00:00:00Z"}}})";
    // settles marks the cases that post a notification and read the list again. A conflict and a
    // missing record count although the write failed, because both show that the list already read
    // is out of date. A refusal or an absent answer doesn't. An empty fail means the write is
    // expected to end unconfirmed.
    const struct {
        const char *name;
        QByteArray state;
        QStringList arguments;
        OperatorWriteOutcome::Case outcome;
        std::optional<OperatorWriteFail::Case> fail;
        bool settles;
    } cases[] = {
        {"stale stamp",
         stale,
         {},
         OperatorWriteOutcome::Case::failed,
         OperatorWriteFail::Case::conflict,
         true},
        {"gone",
         R"({"records": {}})",
         {},
         OperatorWriteOutcome::Case::failed,
         OperatorWriteFail::Case::notFound,
         true},
        {"forbidden",
         {},
         {"--mode", "http:403:forbidden"},
         OperatorWriteOutcome::Case::failed,
         OperatorWriteFail::Case::forbidden,
         false},
        {"malformed",
         {},
         {"--mode", "http:400:validation"},
         OperatorWriteOutcome::Case::failed,
         OperatorWriteFail::Case::validation,
         false},
        {"no answer",
         {},
         {"--mode", "http:502"},
         OperatorWriteOutcome::Case::unconfirmed,
         {},
         false},
    };
    for (const auto &k : cases) {
        StandIn viewer(QStringLiteral("viewer"));
        BridgeStandIn bridge(k.state, k.arguments);
        ASSERT_TRUE(viewer.started() && bridge->started()) << k.name;
        SettledPosts posts;
        auto c = loaded(viewer, *bridge);
        c->retire(dec1);
        c->setReasonText(QStringLiteral("superseded"));
        c->confirm();
        // Waiting on the use count rather than on settled() also covers a re-read that starts
        // after the write has ended; the counts below could otherwise be taken too early.
        ASSERT_TRUE(waitUntil([&] { return c.use_count() == 1; })) << k.name;
        const OperatorWriteStatus status = c->writes().entries().first().status;
        if (k.fail) {
            ASSERT_EQ(status.kind, Status::failed) << k.name;
            EXPECT_EQ(status.fail->kind, *k.fail) << k.name;
        } else {
            EXPECT_EQ(status.kind, Status::unconfirmed) << k.name;
        }
        EXPECT_EQ(posts.count(), k.settles ? 1 : 0) << k.name;
        // The first read is the load at the start and the second the re-read, so 2 when the case
        // settles and 1 when it doesn't.
        EXPECT_EQ(methods(viewer).size(), k.settles ? 2 : 1) << k.name;
    }
}

TEST(NeedsYouController, AnUnconfirmedWriteIsRetriedUnderItsRequestId) {
    StandIn viewer(QStringLiteral("viewer"));
    // In this mode the bridge fails the first write and accepts the next, which gives one
    // unconfirmed attempt and one that goes through.
    BridgeStandIn bridge({}, {QStringLiteral("--mode"), QStringLiteral("503-once")});
    ASSERT_TRUE(viewer.started() && bridge->started());
    SettledPosts posts;
    auto c = loaded(viewer, *bridge);
    c->approve(dec1);
    c->setReasonText(QStringLiteral("ok"));
    c->confirm();
    ASSERT_TRUE(waitUntil([&] { return c.use_count() == 1; }));
    // A copy, so that the request id and the first status outlive the changes that retry and
    // dismiss make to the list.
    const OperatorWriteEntry first = c->writes().entries().first();
    EXPECT_EQ(first.status.kind, Status::unconfirmed);
    EXPECT_EQ(posts.count(), 0);
    EXPECT_EQ(methods(viewer).size(), 1);

    c->retry(first.requestId());
    EXPECT_EQ(c->writes().entries().first().status, OperatorWriteStatus::sending(2));
    ASSERT_TRUE(waitUntil([&] { return c.use_count() == 1; }));
    EXPECT_EQ(c->writes().entries().first().status.kind, Status::sent);
    EXPECT_EQ(c->writes().entries().first().attempts, 2);
    EXPECT_EQ(posts.count(), 1);
    const QList<JSONValue> bodies = writeBodies(*bridge);
    ASSERT_EQ(bodies.size(), 2);
    // Both attempts must carry the same id. An unconfirmed write may have reached the ledger
    // without its answer getting back, and the shared id is what lets the second be known as the
    // same write.
    EXPECT_EQ(text(bodies[1], {"params", "requestId"}), first.requestId().toStdString());
    EXPECT_EQ(text(bodies[0], {"params", "requestId"}), first.requestId().toStdString());

    // A sent write cannot be retried; dismissing it lets the decision be written again.
    c->retry(first.requestId());
    EXPECT_EQ(c->writes().entries().first().attempts, 2);
    c->dismiss(first.requestId());
    EXPECT_TRUE(c->writes().entries().isEmpty());
}

TEST(NeedsYouController, APromotionCarriesTheVerificationReportItFound) {
    const QByteArray unlinked =
        R"({"get_lesson": {"lesson": {"id": "les_1", "investigationId": "inv_1"}, "evidence": []}})";
    StandIn viewer(QStringLiteral("viewer"));
    StandIn bare(QStringLiteral("viewer"), {}, unlinked);
    BridgeStandIn bridge;
    ASSERT_TRUE(viewer.started() && bare.started() && bridge->started());

    // Without a linked report the flow says why, and a confirmation sends nothing.
    auto missing = loaded(bare, *bridge);
    // Promoting opens the flow at once and starts the lookup beside it; the report stays at
    // checking until the lookup ends.
    missing->promote(les1, QStringLiteral("tested"));
    EXPECT_EQ(missing->writes().flow()->report, LessonReport::checking());
    ASSERT_TRUE(waitUntil([&] { return missing.use_count() == 1; }));
    EXPECT_EQ(missing->writes().flow()->report,
              LessonReport::unavailable(LessonReportGap::noneLinked));
    missing->setReasonText(QStringLiteral("ran it"));
    missing->confirm();
    EXPECT_EQ(missing->writes().flow()->refused,
              OperatorRefusal::noVerificationReport(LessonReportGap::noneLinked));

    // A report that comes back after the row closed changes nothing.
    HeldAnswers held;
    auto c = needsYou(viewer, *bridge, held.transport());
    c->refresh();
    held.release(0);
    ASSERT_TRUE(waitUntil([&] { return settled(*c); }));
    c->toggleDetail(QStringLiteral("lesson:les_1"));
    c->promote(les1, QStringLiteral("tested"));
    // The second toggle closes the row, which drops the flow while lookup 1 is still held. Its
    // answer must not bring the flow back.
    c->toggleDetail(QStringLiteral("lesson:les_1"));
    EXPECT_EQ(c->writes().flow(), std::nullopt);
    held.release(1);
    ASSERT_TRUE(waitUntil([&] { return c.use_count() == 1; }));
    EXPECT_EQ(c->writes().flow(), std::nullopt);

    // Found: the write carries the report's artifact.
    c->promote(les1, QStringLiteral("tested"));
    // Confirming before the report is there is refused, but the reason is kept, so the second
    // confirm below goes through without typing it again.
    c->setReasonText(QStringLiteral("ran the suite"));
    c->confirm();
    EXPECT_EQ(c->writes().flow()->refused,
              OperatorRefusal::of(OperatorRefusal::Case::reportPending));
    held.release(2);
    ASSERT_TRUE(waitUntil([&] { return c.use_count() == 1; }));
    EXPECT_EQ(c->writes().flow()->report, LessonReport::found(QStringLiteral("rep_7")));
    c->confirm();
    for (int i = 3; i < 6; ++i)
        held.release(i); // the re-read after the write
    ASSERT_TRUE(waitUntil([&] { return settled(*c) && c.use_count() == 1; }));
    const QList<JSONValue> bodies = writeBodies(*bridge);
    // Both controllers write to this one bridge, so a single body also proves that the
    // confirmations refused above sent nothing.
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(text(bodies[0], {"method"}), "promote_lesson");
    EXPECT_EQ(text(bodies[0], {"params", "to"}), "tested");
    EXPECT_EQ(text(bodies[0], {"params", "verificationArtifactId"}), "rep_7");
    EXPECT_EQ(text(bodies[0], {"params", "expected", "updatedAt"}), "2026-01-06T11:00:00Z");
}

TEST(NeedsYouController, RoutesOpenTheirRowOnceTheReadAllows) {
    StandIn viewer(QStringLiteral("viewer"));
    BridgeStandIn bridge;
    ASSERT_TRUE(viewer.started() && bridge->started());
    HeldAnswers held;
    auto c = needsYou(viewer, *bridge, held.transport());

    // A decision route while a read runs waits for it, and starts no second read.
    c->refresh();
    c->applyRoute(MainRoute::decision("dec_1"));
    EXPECT_EQ(c->pendingRoute(), MainRoute::decision("dec_1"));
    held.release(0);
    ASSERT_TRUE(waitUntil([&] { return settled(*c); }));
    EXPECT_EQ(held.asked(), 1);
    EXPECT_EQ(c->expanded(), QStringLiteral("decision:dec_1"));
    EXPECT_EQ(c->notchAim().route, MainRoute::decision("dec_1"));
    EXPECT_EQ(c->pendingRoute(), std::nullopt);

    // A lesson that is no longer waiting leaves a note; another kind of route clears it.
    c->applyRoute(MainRoute::lesson("les_9"));
    held.release(1);
    ASSERT_TRUE(waitUntil([&] { return settled(*c); }));
    EXPECT_EQ(c->routeNote(), AppCopy::Routing::noLongerWaiting());
    EXPECT_EQ(c->expanded(), QStringLiteral("decision:dec_1"));
    c->applyRoute(MainRoute::investigation("inv_1"));
    EXPECT_EQ(c->routeNote(), std::nullopt);
    // Two reads in all, one from the refresh and one from the lesson route; the investigation
    // route needed none.
    EXPECT_EQ(held.asked(), 2);

    // Opening a lesson or closing a row keeps the aim; either abandons a reason being typed.
    c->approve(dec1);
    c->setReasonText(QStringLiteral("half a tho"));
    c->toggleDetail(QStringLiteral("lesson:les_1"));
    EXPECT_EQ(c->writes().flow(), std::nullopt);
    EXPECT_EQ(c->reasonText(), QString());
    c->toggleDetail(QStringLiteral("lesson:les_1"));
    EXPECT_EQ(c->expanded(), std::nullopt);
    EXPECT_EQ(c->notchAim().route, MainRoute::decision("dec_1"));

    // A route that meets a failed read is dropped without a note.
    StandIn failing(QStringLiteral("viewer"),
                    {QStringLiteral("--mode"), QStringLiteral("http:500")});
    ASSERT_TRUE(failing.started());
    auto f = needsYou(failing, *bridge);
    // No refresh comes first: the route alone starts the read, which fails.
    f->applyRoute(MainRoute::lesson("les_1"));
    ASSERT_TRUE(waitUntil([&] { return settled(*f); }));
    EXPECT_EQ(f->pendingRoute(), std::nullopt);
    EXPECT_EQ(f->routeNote(), std::nullopt);
    EXPECT_EQ(f->expanded(), std::nullopt);
}

} // namespace
