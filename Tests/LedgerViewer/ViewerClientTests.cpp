// The ledger viewer client: where its base and token come from, what it sends, how each
// answer becomes records or a failure, against a recording transport and against the
// stand-in viewer over loopback.

#include "LedgerTestSupport.h"

#include "Overbrow/LedgerViewer/LedgerViewerClient.h"
#include "Overbrow/LedgerViewer/OperatorWriteClient.h"
#include "Support/FifoFeeder.h"
#include "Support/RawHTTPPeer.h"
#include "Support/TempDir.h"
#include "Support/TempHome.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace overbrow;
using ledgertest::await;
using ledgertest::json;
using ledgertest::StandIn;

// A successful call and a call with no outcome both come back empty from here, so a test that must
// tell them apart checks `has_value()` on the call itself.
template <typename T> std::optional<LedgerViewerError> failure(const LedgerCall<T> &call) {
    if (!call || *call)
        return std::nullopt;
    return call->error();
}

// A transport that keeps every request and answers with one scripted result.
struct Recorder {
    // Held by shared pointer so that every copy of the transport adds to one list, which can still
    // be read after the temporary client that sent the requests is gone.
    std::shared_ptr<QList<LedgerViewerRequest>> sent =
        std::make_shared<QList<LedgerViewerRequest>>();
    LedgerTransportResult answer = LedgerHTTPResponse{200, R"({"ok":true,"result":[]})"};

    LedgerViewerTransport transport() const {
        // The answer is copied into the lambda here, so a test sets `answer` before it calls
        // `client()`; a later change would not reach a client already made. The list, by contrast,
        // stays shared.
        return [sent = sent, answer = answer](
                   LedgerViewerRequest request) -> QCoro::Task<LedgerTransportResult> {
            sent->push_back(request);
            co_return answer;
        };
    }
    // Passing `std::nullopt` as the token makes a client that has none, while leaving the argument
    // out gives "tok".
    LedgerViewerClient client(const QString &base = QStringLiteral("http://127.0.0.1:9419"),
                              std::optional<QString> token = QStringLiteral("tok")) const {
        return LedgerViewerClient(base, transport(), [token] { return token; });
    }
};

TEST(LedgerViewerBase, EnvironmentOrDefaultWithoutTrailingSlashes) {
    struct Case {
        const char *value; // nullptr: unset
        QString viewer;
        QString intent;
    };
    const Case cases[] = {
        {nullptr, QStringLiteral("http://127.0.0.1:9419"), QStringLiteral("http://127.0.0.1:9420")},
        {"  http://localhost:7000///\t", QStringLiteral("http://localhost:7000"),
         QStringLiteral("http://localhost:7000")},
        {"   ", QStringLiteral("http://127.0.0.1:9419"), QStringLiteral("http://127.0.0.1:9420")},
        {"///", QString(), QString()},
        // Only spaces and tabs go from the viewer's address; the bridge's loses line breaks too.
        {"\nhttp://h:1//\n", QStringLiteral("\nhttp://h:1//\n"), QStringLiteral("http://h:1")},
    };
    for (const auto &c : cases) {
        Environment env;
        // Unset and blank are separate inputs, so a null value leaves the variable out of the
        // environment instead of storing an empty text.
        if (c.value) {
            env.insert(QStringLiteral("OSTREL_APP_VIEWER_URL"), QString::fromUtf8(c.value));
            env.insert(QStringLiteral("OSTREL_APP_INTENT_URL"), QString::fromUtf8(c.value));
        }
        EXPECT_EQ(LedgerViewerClient::resolveBase(env), c.viewer) << (c.value ? c.value : "unset");
        EXPECT_EQ(OperatorWriteClient::resolveBase(env), c.intent) << (c.value ? c.value : "unset");
    }
}

TEST(LedgerViewerToken, VariableThenFirstLineOfTheFileBesideTheDatabase) {
    testsupport::TempDir dir;
    const QString home = QString::fromStdString(dir.path().string());
    // The token file's name is the database path with `.viewer-token` added. Of this text only the
    // first line counts, trimmed to "home-token".
    dir.write(".ostrel-app/ledger.db.viewer-token", "  home-token \nsecond\n");
    dir.write("other/db.sqlite.viewer-token", "\nlater-line\n");
    const QString otherDb = QString::fromStdString((dir / "other/db.sqlite").string());

    struct Case {
        Environment env;
        std::optional<QString> token;
    };
    // A variable holding only blanks is passed over in favour of the file. Once `OSTREL_APP_DB`
    // names a database, though, the token beside the home database is no longer a fallback: the
    // last two rows give none although the home file has one.
    const Case cases[] = {
        {{}, QStringLiteral("home-token")},
        {{{QStringLiteral("OSTREL_APP_VIEWER_TOKEN"), QStringLiteral(" env-token\n")}},
         QStringLiteral("env-token")},
        {{{QStringLiteral("OSTREL_APP_VIEWER_TOKEN"), QStringLiteral(" \t")}},
         QStringLiteral("home-token")},
        // A blank first line gives no token, whatever follows it.
        {{{QStringLiteral("OSTREL_APP_DB"), QStringLiteral(" ") + otherDb + u'\n'}}, std::nullopt},
        {{{QStringLiteral("OSTREL_APP_DB"), QStringLiteral("/nowhere/ledger.db")}}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ViewerToken::read(c.env, home), c.token) << c.env.keys().join(u',').toStdString();
    EXPECT_EQ(ViewerToken::filePath({}, home),
              home + QStringLiteral("/.ostrel-app/ledger.db.viewer-token"));
    // A FIFO at the name is never waited on (nor its text read).
    const testsupport::FifoFeeder fifo(dir / "fifo/ledger.db.viewer-token", "fed-token");
    // The FIFO's name is this database path plus the token suffix, so reading the token leads
    // straight to it.
    const Environment viaFifo{{QStringLiteral("OSTREL_APP_DB"),
                               QString::fromStdString((dir / "fifo/ledger.db").string())}};
    EXPECT_EQ(ViewerToken::read(viaFifo, home), std::nullopt);
}

TEST(LedgerViewerClient, SendsOneCallUnderTheTokenAndNothingWithoutOne) {
    Recorder recorder;
    const auto read = await(recorder.client().recall(QStringLiteral("clock/skew"), 25));
    // Two layers are checked here and in the tests below: the outer one says that the call had an
    // outcome, the inner one that the outcome is a result and not an error. Both must hold before
    // the value is used.
    ASSERT_TRUE(read && *read);
    ASSERT_EQ(recorder.sent->size(), 1);
    // The reference points into the recorder's list and stays good only while nothing more is sent
    // through this recorder.
    const LedgerViewerRequest &request = recorder.sent->first();
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.url, QUrl(QStringLiteral("http://127.0.0.1:9419/api/call")));
    EXPECT_EQ(request.headers.value(QStringLiteral("Authorization")), QStringLiteral("Bearer tok"));
    // Both texts go through the same JSON helper, so the check does not depend on spacing in the
    // body.
    EXPECT_EQ(json(request.body->toStdString()),
              json(R"({"method":"recall","params":{"query":"clock/skew","limit":25}})"));

    // A token made only of blanks counts as no token. Both forms must fail before the transport is
    // reached, hence the check that the list is still empty.
    for (const std::optional<QString> &token :
         {std::optional<QString>(), std::optional(QStringLiteral(" \n "))}) {
        Recorder none;
        EXPECT_EQ(failure(await(none.client(QStringLiteral("http://127.0.0.1:9419"), token)
                                    .listInvestigations(50))),
                  LedgerViewerError::unreachable);
        EXPECT_TRUE(none.sent->isEmpty());
    }

    // A call stopped before it went out has no outcome, with a token or without one.
    std::stop_source stopped;
    // The stop is requested before any call is made, so these calls meet a token that is already
    // stopped.
    stopped.request_stop();
    for (const std::optional<QString> &token :
         {std::optional<QString>(), std::optional(QStringLiteral("tok"))}) {
        Recorder recorder;
        // A missing token would otherwise read as `unreachable`, as shown above. Getting no
        // outcome instead means that the stop takes precedence over that failure.
        EXPECT_FALSE(await(recorder.client(QStringLiteral("http://127.0.0.1:9419"), token)
                               .listInvestigations(50, stopped.get_token()))
                         .has_value());
        EXPECT_FALSE(
            await(recorder.client(QStringLiteral("file:///x"), token).health(stopped.get_token()))
                .has_value());
        EXPECT_TRUE(recorder.sent->isEmpty());
    }
}

// A token goes only to https, or in clear to this machine; any other base is unreachable and
// nothing is handed to the transport.
TEST(LedgerViewerClient, TokensGoOnlyToLocalHTTPOrToHTTPS) {
    struct Case {
        QString base;
        bool sent;
    };
    // The host must match as a whole and without regard to case: `LOCALHOST` passes, while
    // `127.0.0.1.example.com` only begins like a loopback address and is turned away. A loopback
    // host does not help a scheme other than http or https, as the ftp row shows.
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:9419"), true},
        {QStringLiteral("http://[::1]:9419"), true},
        {QStringLiteral("http://LOCALHOST:9419"), true},
        {QStringLiteral("https://ledger.example.com"), true},
        {QStringLiteral("http://ledger.example.com"), false},
        {QStringLiteral("http://127.0.0.1.example.com"), false},
        {QStringLiteral("file:///tmp/viewer"), false},
        {QStringLiteral("data:text/plain,x"), false},
        {QStringLiteral("ftp://127.0.0.1"), false},
        {QString(), false},
    };
    for (const auto &c : cases) {
        Recorder recorder;
        const auto read = await(recorder.client(c.base).listLessons(5));
        // For an accepted base only the number of requests is checked, not how the scripted answer
        // reads. For a refused one the count of 0 proves that the token never left the client.
        EXPECT_EQ(recorder.sent->size(), c.sent ? 1 : 0) << c.base.toStdString();
        if (!c.sent) {
            EXPECT_EQ(failure(read), LedgerViewerError::unreachable) << c.base.toStdString();
        }
    }
}

TEST(LedgerViewerClient, EachAnswerBecomesRecordsOrOneFailure) {
    struct Case {
        LedgerTransportResult answer;
        // Empty means that the answer must read as records.
        std::optional<LedgerViewerError> error;
    };
    using Kind = LedgerTransportFailure::Kind;
    // An error code in the body can outweigh the status: a 500 carrying `forbidden_write` is
    // `denied`, not `service`. A 403 needs no readable body at all. Success takes more than a good
    // body, since 201 and 302 with `"ok":true` are both `service`. Of the transport's failures, no
    // connection and a broken one are `unreachable`, but a reply that is not HTTP is `invalid`.
    const Case cases[] = {
        {LedgerHTTPResponse{200, R"({"ok":true,"result":{"items":[]}})"}, std::nullopt},
        {LedgerHTTPResponse{200, R"({"ok":true})"}, LedgerViewerError::invalid}, // null result
        {LedgerHTTPResponse{200, "<html>"}, LedgerViewerError::invalid},
        {LedgerHTTPResponse{200, R"({"ok":false,"error":"NOT_FOUND"})"},
         LedgerViewerError::notFound},
        {LedgerHTTPResponse{403, "<html>denied</html>"}, LedgerViewerError::denied},
        {LedgerHTTPResponse{404, R"({"error":"unknown_method"})"}, LedgerViewerError::unsupported},
        {LedgerHTTPResponse{500, R"({"error":"forbidden_write"})"}, LedgerViewerError::denied},
        {LedgerHTTPResponse{201, R"({"ok":true,"result":[]})"}, LedgerViewerError::service},
        {LedgerHTTPResponse{302, R"({"ok":true,"result":[]})"}, LedgerViewerError::service},
        {std::unexpected(LedgerTransportFailure{Kind::cannotConnect, {}}),
         LedgerViewerError::unreachable},
        {std::unexpected(LedgerTransportFailure{Kind::broken, {}}), LedgerViewerError::unreachable},
        {std::unexpected(LedgerTransportFailure{Kind::notHTTP, {}}), LedgerViewerError::invalid},
    };
    for (const auto &c : cases) {
        Recorder recorder;
        recorder.answer = c.answer;
        const auto read = await(recorder.client().listInvestigations(50));
        // Needed before the comparison, because `failure` also gives nothing for a call without an
        // outcome, and the success row would then pass for the wrong reason.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(failure(read), c.error)
            << (c.answer ? c.answer->status : -1) << " "
            << (c.answer ? c.answer->body.toStdString() : std::string());
    }
    // This kind stands apart from the other transport failures: it yields no outcome at all, so it
    // is checked outside the table, whose rows all expect one.
    Recorder superseded;
    superseded.answer = std::unexpected(LedgerTransportFailure{Kind::superseded, {}});
    EXPECT_FALSE(await(superseded.client().needsAttention()).has_value());
}

TEST(LedgerViewerClient, HealthSendsNoTokenAndReadsOnlyAnOkReply) {
    Recorder recorder;
    recorder.answer = LedgerHTTPResponse{200, R"({"ok":true})"};
    const auto health = await(recorder.client().health());
    ASSERT_TRUE(health && *health);
    // The reply carries no details, and that is no error: both texts of the pair are simply empty.
    EXPECT_EQ(**health, (std::pair<QString, QString>()));
    EXPECT_EQ(recorder.sent->first().method, QStringLiteral("GET"));
    EXPECT_EQ(recorder.sent->first().url.path(), QStringLiteral("/health"));
    // The client does have a token here, the default "tok", so the missing header is the health
    // call's own doing.
    EXPECT_FALSE(recorder.sent->first().headers.contains(QStringLiteral("Authorization")));

    Recorder refused;
    // For other methods a 404 with `unknown_method` reads as `unsupported`; a health check makes
    // no such distinction and calls it `invalid`.
    refused.answer = LedgerHTTPResponse{404, R"({"ok":false,"error":"unknown_method"})"};
    EXPECT_EQ(failure(await(refused.client().health())), LedgerViewerError::invalid);
}

// Against the stand-in viewer over loopback.
class LedgerViewerStandIn : public ::testing::Test {
protected:
    // The transport gets a time limit in seconds and a reply cap of 1048576 bytes, the size that
    // `RepliesAreKeptUpToTheCap` tests from both sides. Each call to this helper builds a new
    // transport.
    LedgerViewerClient client(const StandIn &viewer, double timeout = 8) const {
        return LedgerViewerClient(viewer.base(), URLSessionLedgerTransport{timeout, 1048576},
                                  [] { return std::optional(StandIn::token()); });
    }
};

TEST_F(LedgerViewerStandIn, ReadsEveryMethodsRecords) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    const LedgerViewerClient c = client(viewer);

    const auto list = await(c.listInvestigations(LedgerViewerClient::listPageLimit));
    ASSERT_TRUE(list && *list);
    ASSERT_EQ((*list)->size(), 1);
    EXPECT_EQ((*list)->first().severity, QStringLiteral("high"));
    const auto detail = await(c.getInvestigation(QStringLiteral("inv_1")));
    ASSERT_TRUE(detail && *detail);
    EXPECT_EQ((*detail)->observations, 1);
    const auto needs = await(c.needsAttention());
    ASSERT_TRUE(needs && *needs);
    EXPECT_EQ((*needs)->flags(QStringLiteral("dec_1")).size(), 1);
    // The time is compared as the text the viewer sent, with its fraction of a second kept.
    EXPECT_EQ((*needs)->decisions.first().updatedAtRaw, QStringLiteral("2026-01-06T10:30:00.250Z"));
    const auto lesson = await(c.getLesson(QStringLiteral("les_1")));
    ASSERT_TRUE(lesson && *lesson);
    EXPECT_EQ((*lesson)->evidence.first().artifactId, QStringLiteral("rep_7"));
    const auto hits = await(c.recall(QStringLiteral("clock"), LedgerViewerClient::recallLimit));
    ASSERT_TRUE(hits && *hits);
    EXPECT_EQ((*hits)->first().tierLabel(), QStringLiteral("exact match"));
    const auto health = await(c.health());
    ASSERT_TRUE(health && *health);
    EXPECT_EQ((**health).first, QStringLiteral("0.9.1"));

    // Entries follow the order of the calls above: index 0 is the list call and index 5 is health,
    // the last one. Adding or moving a call means changing the count and these indexes.
    const auto log = viewer.log();
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(*log[0]["headers"]->member("authorization")->stringValue(), "Bearer secret-token");
    EXPECT_EQ(*log[0]["headers"]->member("contentType")->stringValue(), "application/json");
    EXPECT_TRUE(log[5]["headers"]->member("authorization")->isNull());
}

// Further methods of the viewer go through the same call with a reader of their own; the
// awareness summary answers its short form while the caller's cursor is current.
TEST_F(LedgerViewerStandIn, AnyMethodReadsWithItsOwnReader) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    const LedgerViewerClient::Parser<QString> cursorOf =
        [](const tarnwick::JSONValue &result) -> LedgerResult<QString> {
        // A cursor that is missing or is not a string makes the reader itself report `invalid`.
        const tarnwick::JSONValue *cursor = result["cursor"];
        if (!cursor || !cursor->stringValue())
            return std::unexpected(LedgerViewerError::invalid);
        // Only the presence of `unchanged` is tested, not its value, so even `"unchanged": false`
        // would add the suffix.
        return QString::fromStdString(*cursor->stringValue()) +
               (result["unchanged"] ? QStringLiteral(" unchanged") : QString());
    };
    const auto full = await(client(viewer).read<QString>(
        QStringLiteral("awareness_summary"), {{"top", 5}, {"sinceHours", 24}}, cursorOf));
    EXPECT_EQ(full, LedgerResult<QString>(QStringLiteral("c-1")));
    // The cursor comes from the first answer and is sent by the caller. A new client makes this
    // call, so nothing remembered in the first one can explain the short form.
    const auto same = await(client(viewer).read<QString>(
        QStringLiteral("awareness_summary"), {{"top", 5}, {"sinceHours", 24}, {"ifCursor", "c-1"}},
        cursorOf));
    EXPECT_EQ(same, LedgerResult<QString>(QStringLiteral("c-1 unchanged")));
    // The reader could only answer `invalid`, so `unsupported` has to come from the viewer's
    // refusal.
    EXPECT_EQ(failure(await(
                  client(viewer).read<QString>(QStringLiteral("no_such_method"), {}, cursorOf))),
              LedgerViewerError::unsupported);
}

TEST_F(LedgerViewerStandIn, RefusalsRedirectsAndBrokenBodies) {
    struct Case {
        QString mode;
        LedgerViewerError error;
    };
    // The second row leaves its code empty, so the kind of failure must be found in the message
    // text. An oversized reply is `invalid` because it is cut at the cap and no longer parses.
    const Case cases[] = {
        {QStringLiteral("ok-false:record_not_found:gone"), LedgerViewerError::notFound},
        {QStringLiteral("ok-false::unknown method list_investigations"),
         LedgerViewerError::unsupported},
        {QStringLiteral("http:401"), LedgerViewerError::denied},
        {QStringLiteral("http-text:403"), LedgerViewerError::denied},
        {QStringLiteral("http:500:boom"), LedgerViewerError::service},
        {QStringLiteral("redirect"), LedgerViewerError::service},
        {QStringLiteral("non-json"), LedgerViewerError::invalid},
        {QStringLiteral("oversized"), LedgerViewerError::invalid},
    };
    for (const auto &c : cases) {
        StandIn viewer(QStringLiteral("viewer"), {QStringLiteral("--mode"), c.mode});
        ASSERT_TRUE(viewer.started());
        EXPECT_EQ(failure(await(client(viewer).listInvestigations(50))), c.error)
            << c.mode.toStdString();
        if (c.mode == u"redirect") {
            // Not followed, and its cookie is never offered back.
            EXPECT_EQ(failure(await(client(viewer).listInvestigations(50))), c.error);
            const auto log = viewer.log();
            // Two calls have been made by now, one above the branch and one inside it. A followed
            // redirect would have added further entries to the log.
            ASSERT_EQ(log.size(), 2);
            for (const auto &entry : log) {
                EXPECT_EQ(*entry["path"]->stringValue(), "/api/call");
                EXPECT_TRUE(entry["headers"]->member("cookie")->isNull());
            }
        }
    }
    StandIn refusing(QStringLiteral("viewer"));
    ASSERT_TRUE(refusing.started());
    const LedgerViewerClient wrongToken(refusing.base(), URLSessionLedgerTransport{},
                                        [] { return std::optional(QStringLiteral("stale")); });
    EXPECT_EQ(failure(await(wrongToken.listInvestigations(50))), LedgerViewerError::denied);
}

// The reply is kept up to the cap and cut beyond it; a cut JSON text does not read.
TEST_F(LedgerViewerStandIn, RepliesAreKeptUpToTheCap) {
    // At 1048576 bytes the whole reply is kept and reads. One byte more and the last byte is cut
    // off, which leaves the JSON unfinished and the call `invalid`.
    for (const int size : {1048576, 1048577}) {
        StandIn viewer(QStringLiteral("viewer"),
                       {QStringLiteral("--mode"), QStringLiteral("sized:%1").arg(size)});
        ASSERT_TRUE(viewer.started());
        EXPECT_EQ(failure(await(client(viewer).listInvestigations(50))),
                  size == 1048576 ? std::nullopt : std::optional(LedgerViewerError::invalid))
            << size;
    }
}

TEST_F(LedgerViewerStandIn, SilenceIsUnreachableAndNothingListeningToo) {
    StandIn viewer(QStringLiteral("viewer"), {QStringLiteral("--mode"), QStringLiteral("silence")});
    ASSERT_TRUE(viewer.started());
    // The viewer never answers, so the call lasts as long as its time limit; 0.3 seconds keeps the
    // test short.
    EXPECT_EQ(failure(await(client(viewer, 0.3).needsAttention())), LedgerViewerError::unreachable);

    QString closedBase;
    {
        StandIn gone(QStringLiteral("viewer"));
        ASSERT_TRUE(gone.started());
        closedBase = gone.base();
    }
    const LedgerViewerClient refused(closedBase, URLSessionLedgerTransport{},
                                     [] { return std::optional(QStringLiteral("t")); });
    EXPECT_EQ(failure(await(refused.needsAttention())), LedgerViewerError::unreachable);
}

// A caller that stops a call (a newer read took its place) gets no outcome, and the exchange
// is abandoned rather than waited for.
TEST_F(LedgerViewerStandIn, AStoppedCallAbortsItsReplyAndHasNoOutcome) {
    StandIn viewer(QStringLiteral("viewer"), {QStringLiteral("--mode"), QStringLiteral("silence")});
    ASSERT_TRUE(viewer.started());
    std::stop_source stop;
    // The timer fires from the event loop while the call below is being awaited, so the stop
    // arrives 200 ms into an exchange that is already under way, not before it starts.
    QTimer::singleShot(200, [&] { stop.request_stop(); });
    // Were the reply not aborted, the 30-second wait would end in `unreachable`.
    EXPECT_FALSE(await(client(viewer, 30).needsAttention(stop.get_token())).has_value());
}

// A viewer that takes a call whole and closes without an answer gets it once, and the call
// reads as unreachable.
TEST(LedgerNetwork, ACallWhoseConnectionClosesGoesOutOnce) {
    testsupport::RawHTTPPeer viewer;
    ASSERT_TRUE(viewer.started());
    const LedgerViewerClient client(viewer.url().toString(), URLSessionLedgerTransport{},
                                    [] { return std::optional(QStringLiteral("t")); });
    EXPECT_EQ(failure(await(client.needsAttention())), LedgerViewerError::unreachable);
    // HTTP libraries may resend a request whose connection closed before any reply. A count of 2
    // here would mean the viewer had been handed the same call twice.
    EXPECT_EQ(viewer.requests().size(), 1);
}

} // namespace
