// The operator write client: the token file's ladder, the exact request bytes, how every
// reply and every transport failure becomes one outcome, and whole writes against the
// stand-in intent bridge.

#include "LedgerTestSupport.h"

#include "Overbrow/LedgerViewer/LedgerRequestID.h"
#include "Overbrow/LedgerViewer/OperatorWriteClient.h"
#include "Support/FifoFeeder.h"
#include "Support/RawHTTPPeer.h"
#include "Support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace overbrow;
using ledgertest::await;
using ledgertest::json;
using ledgertest::StandIn;
using Fail = OperatorWriteFail::Case;

// Most tests start from this write, and only the request id varies. The default id is fixed, so
// two separate calls give equal bytes from wireBody. The digest's leading space and trailing
// newline matter: the body test expects them trimmed away.
OperatorWrite
acceptWrite(QString requestId = QStringLiteral("0f0e0d0c-0b0a-4908-8706-050403020100")) {
    // The values go in by position: request id, kind, reason, the expected updatedAt stamp, patch
    // digest, verification artifact id. An accept body carries the digest and leaves out rep_1.
    return OperatorWrite{std::move(requestId),
                         OperatorWriteKind::acceptDecision(QStringLiteral("dec_1")),
                         QStringLiteral("pinned/clock"),
                         QStringLiteral("2026-01-06T10:30:00.250Z"),
                         QStringLiteral(" sha256:abc\n"),
                         QStringLiteral("rep_1")};
}

// The comparison is on raw bytes, so key order, spacing and escaping all count. Keys sort at each
// level, and in a raw string \/ is two characters, so "pinned/clock" must leave as pinned\/clock.
TEST(OperatorWriteBody, SortedCompactJSONWithEverySolidusEscaped) {
    EXPECT_EQ(OperatorWriteClient::wireBody(acceptWrite()),
              QByteArray(R"({"method":"accept_decision","params":{"decisionId":"dec_1",)"
                         R"("digest":"sha256:abc","expected":{"updatedAt":)"
                         R"("2026-01-06T10:30:00.250Z"},"reason":"pinned\/clock",)"
                         R"("requestId":"0f0e0d0c-0b0a-4908-8706-050403020100"}})"));

    // Only the kind changes here. The copy still holds a digest, yet the retire body has none: the
    // kind decides which optional keys are written, not merely whether a value is set.
    OperatorWrite retire = acceptWrite();
    retire.kind = OperatorWriteKind::retireDecision(QStringLiteral("dec_1"));
    EXPECT_EQ(OperatorWriteClient::wireBody(retire),
              QByteArray(R"({"method":"retire_decision","params":{"decisionId":"dec_1",)"
                         R"("expected":{"updatedAt":"2026-01-06T10:30:00.250Z"},)"
                         R"("reason":"pinned\/clock",)"
                         R"("requestId":"0f0e0d0c-0b0a-4908-8706-050403020100"}})"));

    OperatorWrite promote = acceptWrite();
    // The target id is written under lessonId instead of decisionId, and the new state under "to",
    // which sorts between requestId and verificationArtifactId.
    promote.kind =
        OperatorWriteKind::promoteLesson(QStringLiteral("les_1"), QStringLiteral("tested"));
    // The artifact id is sent as given apart from the escaped slash: its leading space survives,
    // while the digest " sha256:abc\n" is cut to "sha256:abc".
    promote.verificationArtifactId = QStringLiteral(" rep/2");
    EXPECT_EQ(OperatorWriteClient::wireBody(promote),
              QByteArray(R"({"method":"promote_lesson","params":{"expected":{"updatedAt":)"
                         R"("2026-01-06T10:30:00.250Z"},"lessonId":"les_1",)"
                         R"("reason":"pinned\/clock",)"
                         R"("requestId":"0f0e0d0c-0b0a-4908-8706-050403020100","to":"tested",)"
                         R"("verificationArtifactId":" rep\/2"}})"));

    // A digest of nothing but whitespace is left out with its key, not sent as an empty value.
    OperatorWrite blank = acceptWrite();
    blank.patchDigest = QStringLiteral(" \n");
    EXPECT_FALSE(OperatorWriteClient::wireBody(blank).contains("digest"));
    promote.verificationArtifactId = QString();
    EXPECT_FALSE(OperatorWriteClient::wireBody(promote).contains("verificationArtifactId"));
}

// The path comes from the first rung that applies: the token variable, then the directory of the
// database path, then the default under home. Reading is a separate step that takes whatever path
// it is given.
TEST(OperatorToken, PathLadderAndWholeFileRead) {
    testsupport::TempDir dir;
    const QString home = QString::fromStdString(dir.path().string());
    struct Case {
        Environment env;
        QString path;
    };
    // A token variable of only spaces counts as unset, so that row falls to /db/intent-token. "
    // /t/tok" is not blank and is kept with its leading space. A bare "ledger.db" has no
    // directory, so the result is the relative name "intent-token".
    const Case cases[] = {
        {{}, home + QStringLiteral("/.ostrel-app/intent-token")},
        {{{QStringLiteral("OSTREL_APP_INTENT_TOKEN"), QStringLiteral("/t/tok")},
          {QStringLiteral("OSTREL_APP_DB"), QStringLiteral("/db/ledger.db")}},
         QStringLiteral("/t/tok")},
        {{{QStringLiteral("OSTREL_APP_INTENT_TOKEN"), QStringLiteral("   ")},
          {QStringLiteral("OSTREL_APP_DB"), QStringLiteral("/db/ledger.db")}},
         QStringLiteral("/db/intent-token")},
        {{{QStringLiteral("OSTREL_APP_INTENT_TOKEN"), QStringLiteral(" /t/tok")}},
         QStringLiteral(" /t/tok")},
        {{{QStringLiteral("OSTREL_APP_DB"), QStringLiteral("ledger.db")}},
         QStringLiteral("intent-token")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OperatorToken::path(c.env, home), c.path);

    // The final newline that editors and shells add is not part of the token. Left in, it would
    // end up in the Authorization header.
    const auto written = dir.write("tok", "tok-123\n");
    EXPECT_EQ(OperatorToken::read(QString::fromStdString(written.string())),
              QStringLiteral("tok-123"));
    // A file that exists but holds only whitespace gives the same failure as an absent one, so
    // callers never get an empty token. The failure carries the path, and the comparison covers
    // it.
    const auto empty = dir.write("empty", " \n");
    EXPECT_EQ(
        OperatorToken::read(QString::fromStdString(empty.string())),
        std::unexpected(OperatorWriteFail::tokenMissing(QString::fromStdString(empty.string()))));
    // The path is looked up and reported exactly as given. Trimming it would name another file,
    // /t/tok.
    EXPECT_EQ(OperatorToken::read(QStringLiteral(" /t/tok")),
              std::unexpected(OperatorWriteFail::tokenMissing(QStringLiteral(" /t/tok"))));
    // A FIFO at the name is no token file: it is never waited on (nor its text read).
    const testsupport::FifoFeeder fifo(dir / "fifo-token", "fed-token");
    const QString fifoPath = QString::fromStdString(fifo.path().string());
    EXPECT_EQ(OperatorToken::read(fifoPath),
              std::unexpected(OperatorWriteFail::tokenMissing(fifoPath)));
}

// Here outcome() is called on hand-made replies with no transport. The rows divide into sent,
// failed (the bridge refused) and unconfirmed (the write may or may not have been applied).
TEST(OperatorWriteReply, EveryReplyBecomesOneOutcome) {
    struct Case {
        int status;
        QByteArray body;
        // Outcomes compare with their record included, so a sent row with a record does not match
        // a bare sent.
        OperatorWriteOutcome outcome;
    };
    const Case cases[] = {
        {200, R"({"ok":true})", OperatorWriteOutcome::sent()},
        {200, R"({"ok":true,"result":{"id":"d","status":" accepted\u200b","updatedAt":"t"}})",
         OperatorWriteOutcome::sent(OperatorSentRecord{
             QStringLiteral("d"), QStringLiteral("accepted"), QStringLiteral("t")})},
        {200, R"({"ok":true,"result":{"id":"d","status":"accepted"}})",
         OperatorWriteOutcome::sent()},
        {200, "<html>", OperatorWriteOutcome::unconfirmed()},
        {200, "{}", OperatorWriteOutcome::unconfirmed()},
        {204, "", OperatorWriteOutcome::unconfirmed()},
        {302, R"({"ok":false,"error":"forbidden"})", OperatorWriteOutcome::unconfirmed()},
        {503, R"({"ok":false,"error":"forbidden"})", OperatorWriteOutcome::unconfirmed()},
        {200, R"({"ok":false,"message":"Stale: expected t1"})",
         OperatorWriteOutcome::failed(Fail::conflict)},
        {200, R"({"ok":false,"error":"CONFLICT"})", OperatorWriteOutcome::failed(Fail::conflict)},
        {200, R"({"ok":false,"error":"params_invalid"})",
         OperatorWriteOutcome::failed(Fail::validation)},
        {200, R"({"ok":false})", OperatorWriteOutcome::failed(Fail::service)},
        {400, R"({"ok":false,"error":"write_conflict"})",
         OperatorWriteOutcome::failed(Fail::conflict)},
        {409, "<html>", OperatorWriteOutcome::failed(Fail::conflict)},
        {422, "<html>", OperatorWriteOutcome::failed(Fail::service)},
        {400, "<html>", OperatorWriteOutcome::failed(Fail::validation)},
        {401, "", OperatorWriteOutcome::failed(Fail::forbidden)},
        {404, "[]", OperatorWriteOutcome::failed(Fail::notFound)},
        {403, R"({"error":"forbidden"})", OperatorWriteOutcome::unconfirmed()},
        {400, R"({"ok":true})", OperatorWriteOutcome::unconfirmed()},
        {418, R"({"ok":false,"message":"requestId reused with other params"})",
         OperatorWriteOutcome::failed(Fail::conflict)},
    };
    // All rows share this one assertion, so the status and body are printed to show which row
    // failed.
    for (const auto &c : cases)
        EXPECT_EQ(OperatorWriteClient::outcome(LedgerHTTPResponse{c.status, c.body}), c.outcome)
            << c.status << " " << c.body.toStdString();
}

// These rows set the signals against each other. The words in code and message are weighed before
// the status: "conflict" beats 403, "stale record" beats 404, "denied" beats 400. "stalemate" does
// not count as stale, so 418 ends as a service failure.
TEST(OperatorWriteReply, ClassifierOrder) {
    struct Case {
        int status;
        const char *code;
        const char *message;
        Fail expected;
    };
    // The 500 row holds for classify alone. In outcome() a 503 with an error code is already
    // unconfirmed.
    const Case cases[] = {
        {403, "conflict", "", Fail::conflict},     {404, "", "stale record", Fail::conflict},
        {400, "denied", "", Fail::forbidden},      {400, "not_found", "", Fail::notFound},
        {500, "Validation", "", Fail::validation}, {418, "", "stalemate", Fail::service},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OperatorWriteClient::classify(c.status, QString::fromUtf8(c.code),
                                                QString::fromUtf8(c.message)),
                  c.expected)
            << c.status << " " << c.code << " " << c.message;
    // A record that was not found asks the page to read again, while a service failure leaves the
    // page as it is.
    EXPECT_TRUE(OperatorWriteFail::of(Fail::notFound).triggersRefresh());
    EXPECT_FALSE(OperatorWriteFail::of(Fail::service).triggersRefresh());
}

// A transport that keeps every request and answers with one scripted result.
struct WriteRecorder {
    // The list is shared because the transport lambda gets its own copy of the pointer. Requests
    // sent through a temporary client still show up here; a plain list captured by value would
    // fill unseen inside the lambda.
    std::shared_ptr<QList<OperatorWriteRequest>> sent =
        std::make_shared<QList<OperatorWriteRequest>>();
    // client() copies this value into the transport, so set it before calling client(). A later
    // change does not reach a client already made.
    std::expected<LedgerHTTPResponse, OperatorTransportError> answer =
        LedgerHTTPResponse{200, R"({"ok":true})"};

    OperatorWriteClient client(
        QString base = QStringLiteral("http://127.0.0.1:9420"),
        OperatorWriteClient::TokenProvider token = [] {
            return std::expected<QString, OperatorWriteFail>(QStringLiteral("tok"));
        }) const {
        // The lambda is a coroutine, and its captures live in the lambda object, not in the
        // coroutine frame. The client must therefore stay alive until the task ends, as it does
        // when await runs in the same full expression.
        return OperatorWriteClient(
            std::move(base),
            [sent = sent, answer = answer](OperatorWriteRequest request, std::stop_token)
                -> QCoro::Task<std::expected<LedgerHTTPResponse, OperatorTransportError>> {
                // The request is recorded before the answer is given, so a scripted failure leaves
                // its request in the list too.
                sent->push_back(request);
                co_return answer;
            },
            std::move(token));
    }
};

TEST(OperatorWriteClient, WhatIsSentAndWhatNeverLeaves) {
    WriteRecorder recorder;
    EXPECT_EQ(await(recorder.client().perform(acceptWrite())), OperatorWriteOutcome::sent());
    ASSERT_EQ(recorder.sent->size(), 1);
    // The base is given without a path, and the client adds /api/call.
    EXPECT_EQ(recorder.sent->first().url, QUrl(QStringLiteral("http://127.0.0.1:9420/api/call")));
    EXPECT_EQ(recorder.sent->first().authorization, QStringLiteral("Bearer tok"));
    EXPECT_EQ(recorder.sent->first().timeout, 15);
    EXPECT_EQ(recorder.sent->first().body, OperatorWriteClient::wireBody(acceptWrite()));

    // When the token provider fails, its failure comes back unchanged, path included, and the
    // transport is never called.
    WriteRecorder noToken;
    const auto missing =
        OperatorWriteFail::tokenMissing(QStringLiteral("/h/.ostrel-app/intent-token"));
    EXPECT_EQ(await(noToken
                        .client(QStringLiteral("http://127.0.0.1:9420"),
                                [missing] {
                                    return std::expected<QString, OperatorWriteFail>(
                                        std::unexpected(missing));
                                })
                        .perform(acceptWrite())),
              OperatorWriteOutcome::failed(missing));
    EXPECT_TRUE(noToken.sent->isEmpty());
    // A write stopped before it went out has no outcome, not even the missing token's.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(await(noToken
                        .client(QStringLiteral("http://127.0.0.1:9420"),
                                [missing] {
                                    return std::expected<QString, OperatorWriteFail>(
                                        std::unexpected(missing));
                                })
                        .perform(acceptWrite(), stopped.get_token())),
              std::nullopt);

    // The token goes nowhere but to https or to this machine in clear.
    for (const QString &base :
         {QStringLiteral("http://bridge.example.com"), QStringLiteral("file:///x"),
          QStringLiteral("data:,x"), QString()}) {
        // The stub token succeeds here, so only the base can stop the write. The failure is
        // unreachable, not unconfirmed, because nothing was sent. A new recorder for each base
        // keeps the empty list about that base alone.
        WriteRecorder elsewhere;
        EXPECT_EQ(await(elsewhere.client(base).perform(acceptWrite())),
                  OperatorWriteOutcome::failed(Fail::unreachable))
            << base.toStdString();
        EXPECT_TRUE(elsewhere.sent->isEmpty());
    }

    struct Case {
        OperatorTransportError error;
        std::optional<OperatorWriteOutcome> outcome;
    };
    // A failed connection means the write never arrived, so it is a definite failure. An
    // indeterminate error may hide a write that was applied, so it must not be reported as failed.
    // A superseded write has no outcome to show.
    const Case cases[] = {
        {OperatorTransportError::connectFailed, OperatorWriteOutcome::failed(Fail::unreachable)},
        {OperatorTransportError::indeterminate, OperatorWriteOutcome::unconfirmed()},
        {OperatorTransportError::superseded, std::nullopt},
    };
    for (const auto &c : cases) {
        WriteRecorder failing;
        failing.answer = std::unexpected(c.error);
        EXPECT_EQ(await(failing.client().perform(acceptWrite())), c.outcome);
    }
}

// Whole writes against the stand-in intent bridge.
class OperatorWriteStandIn : public ::testing::Test {
protected:
    static OperatorWriteClient client(const QString &base, double timeout = 15) {
        // The built-in transport, with a shorter wait where a test needs one.
        OperatorWriteTransport transport = [timeout](OperatorWriteRequest request,
                                                     std::stop_token stop) {
            // The limit can only shorten the wait: a request of 15 with a limit of 0.3 waits 0.3,
            // and the default limit of 15 changes nothing.
            request.timeout = std::min(request.timeout, timeout);
            return URLSessionOperatorWriteTransport{}(std::move(request), std::move(stop));
        };
        return OperatorWriteClient(base, std::move(transport), [] {
            return std::expected<QString, OperatorWriteFail>(StandIn::token());
        });
    }
};

// The order matters. The first write must land so that the record's stamp moves on; only then is
// the repeat a repeat, and the third write, still under the old stamp, stale.
TEST_F(OperatorWriteStandIn, ALandedWriteAStaleOneAndARepeatedRequestId) {
    StandIn bridge(QStringLiteral("bridge"));
    ASSERT_TRUE(bridge.started());
    const QString requestId = OperatorWriteState::newRequestId();
    const auto landed = await(client(bridge.base()).perform(acceptWrite(requestId)));
    ASSERT_TRUE(landed.has_value());
    ASSERT_EQ(landed->kind, OperatorWriteOutcome::Case::sent);
    EXPECT_EQ(landed->record->status, QStringLiteral("accepted"));

    // The same request id again is the same write: answered, not applied a second time.
    EXPECT_EQ(await(client(bridge.base()).perform(acceptWrite(requestId))), landed);
    // A new write under the old stamp is stale.
    EXPECT_EQ(await(client(bridge.base()).perform(acceptWrite(OperatorWriteState::newRequestId()))),
              OperatorWriteOutcome::failed(Fail::conflict));

    // All three requests are logged, including the repeat and the stale one. The applied flag
    // tells the landing from its repeat, which the client cannot do, since both outcomes are
    // equal.
    const auto log = bridge.log();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(*log[0]["applied"]->boolValue(), true);
    EXPECT_EQ(*log[1]["applied"]->boolValue(), false);
    EXPECT_EQ(*log[0]["requestId"]->stringValue(), requestId.toStdString());
    // The third id was made inside the call, so it is checked by form: a generated id must parse
    // as a lower-case request id.
    EXPECT_TRUE(LedgerRequestID::parse(QString::fromStdString(*log[2]["requestId"]->stringValue()),
                                       LedgerRequestID::LetterCase::lower));
    EXPECT_EQ(*log[0]["headers"]->member("contentType")->stringValue(), "application/json");
}

TEST_F(OperatorWriteStandIn, UnconfirmedWritesAndUnreachableBridges) {
    {
        StandIn bridge(QStringLiteral("bridge"),
                       {QStringLiteral("--mode"), QStringLiteral("503-once")});
        ASSERT_TRUE(bridge.started());
        // One write object is sent twice, so both attempts carry the same request id. That is how
        // an unconfirmed write can be tried again: the 503 leaves it open, and the second attempt
        // settles it as sent.
        const OperatorWrite write = acceptWrite(OperatorWriteState::newRequestId());
        EXPECT_EQ(await(client(bridge.base()).perform(write)), OperatorWriteOutcome::unconfirmed());
        EXPECT_EQ(await(client(bridge.base()).perform(write))->kind,
                  OperatorWriteOutcome::Case::sent);
    }
    for (const QString &mode :
         {QStringLiteral("redirect"), QStringLiteral("oversized"), QStringLiteral("silence")}) {
        StandIn bridge(QStringLiteral("bridge"), {QStringLiteral("--mode"), mode});
        ASSERT_TRUE(bridge.started());
        // The 0.3 limit keeps the silent bridge from holding the test for the full 15. Each mode
        // starts its own bridge, so the fixed request id is never a repeat.
        EXPECT_EQ(await(client(bridge.base(), 0.3).perform(acceptWrite())),
                  OperatorWriteOutcome::unconfirmed())
            << mode.toStdString();
    }
    QString closedBase;
    {
        // The bridge is started only to obtain a real address, and it goes away with this scope.
        // The write below then meets a closed port, which is unreachable and not unconfirmed.
        StandIn gone(QStringLiteral("bridge"));
        ASSERT_TRUE(gone.started());
        closedBase = gone.base();
    }
    EXPECT_EQ(await(client(closedBase).perform(acceptWrite())),
              OperatorWriteOutcome::failed(Fail::unreachable));
}

// A bridge that takes the write whole and closes without an answer may have applied it: the
// write went out once and is unconfirmed. Sent again, the bridge that applied it would answer
// that the request id was used, and the user would read that the record had changed.
TEST(OperatorWriteOnce, AWriteWhoseConnectionClosesGoesOutOnce) {
    // Request 0 gets no bytes and later ones a 409. If the transport sent the write again, the
    // outcome would turn into a conflict and the peer would count two requests, so either check
    // below would catch it.
    testsupport::RawHTTPPeer bridge([](int number, const testsupport::RawHTTPRequest &) {
        return number == 0
                   ? QByteArray()
                   : testsupport::RawHTTPPeer::reply(
                         409, R"({"ok":false,"error":"conflict","message":"requestid reused"})");
    });
    ASSERT_TRUE(bridge.started());
    const OperatorWriteClient client(
        bridge.url().toString(), URLSessionOperatorWriteTransport{},
        [] { return std::expected<QString, OperatorWriteFail>(StandIn::token()); });
    EXPECT_EQ(await(client.perform(acceptWrite())), OperatorWriteOutcome::unconfirmed());
    // The size is asserted first because front() needs an element. The body check then shows that
    // the peer had the whole write before it closed.
    ASSERT_EQ(bridge.requests().size(), 1);
    EXPECT_EQ(bridge.requests().front().body, OperatorWriteClient::wireBody(acceptWrite()));
}

} // namespace
