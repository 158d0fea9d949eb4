#include "WorkspaceTestSupport.h"

#include "Overbrow/Workspace/TarnwickViewerClient.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "Support/RawHTTPPeer.h"

#include <QCoroTask>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace workspacetest;

namespace {

// Blocks until the coroutine has finished, with an event loop running meanwhile, so network
// replies can arrive on the test's own thread.
template <typename T> T await(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}

// Gives nothing for a transport error, so a comparison with an expected kind fails plainly instead
// of reading an absent viewer error.
std::optional<TarnwickViewerError::Kind> viewerKind(const TarnwickClientError &e) {
    if (const auto *v = viewerError(e))
        return v->kind();
    return std::nullopt;
}

} // namespace

TEST(WorkspaceClient, ReadsTheStandInService) {
    StandInService service;
    ASSERT_TRUE(service.started());
    const TarnwickViewerClient client = service.client();

    const auto workspaces = await(client.listWorkspaces());
    ASSERT_TRUE(workspaces) << localizedDescription(workspaces.error()).toStdString();
    ASSERT_EQ(workspaces->size(), 2);
    EXPECT_EQ(workspaces->at(0).id, "ws_alpha");
    EXPECT_EQ(workspaces->at(0).description, QString("First"));

    const auto context = await(client.workspaceContext("ws_alpha"));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->goal->title, "Ship the beta");
    EXPECT_EQ(context->findings.front().status, "current");
    EXPECT_EQ(context->artifacts.front().path, QString("~/plan.md"));
    EXPECT_EQ(context->participants.front().id, "actor_1");

    const auto sessions = await(client.agentSessions("ws_alpha"));
    ASSERT_TRUE(sessions);
    EXPECT_EQ(sessions->sessions.size(), 2);
    const auto empty = await(client.agentSessions("ws_beta"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->sessions.isEmpty());

    const auto device = await(client.ensureDeviceWorkspace());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->workspaceId, "ws_device_1");
    const auto observed = await(
        client.observeDeviceSession(device->workspaceId, "codex", "codex:abc", "Codex", "running"));
    ASSERT_TRUE(observed);
    EXPECT_EQ(observed->state, "running");

    // An unknown workspace is refused with the service's words.
    const auto missing = await(client.workspaceContext("ws_nope"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(localizedDescription(missing.error()), "Workspace ws_nope was not found.");

    // The call body: one method and text parameters, sent as JSON.
    bool sawSessionsCall = false;
    // Each log line is JSON whose body member holds the call as text, hence the second parse.
    // Entries with no text body, and calls of other methods, are passed over.
    for (const QString &line : service.log()) {
        auto entry = tarnwick::JSONValue::parse(line.toStdString());
        ASSERT_TRUE(entry);
        const auto *body = (*entry)["body"];
        if (!body || !body->stringValue())
            continue;
        auto call = tarnwick::JSONValue::parse(*body->stringValue());
        ASSERT_TRUE(call);
        if (*(*call)["method"]->stringValue() != "list_agent_sessions")
            continue;
        EXPECT_EQ(*(*entry)["contentType"]->stringValue(), "application/json");
        EXPECT_EQ((*call).objectValue()->size(), 2);
        // The ws_beta call passes the checks above too but has other params, so it does not set
        // the flag. Canonical text makes the comparison independent of spacing.
        if ((*call)["params"]->canonical() == R"({"workspaceId":"ws_alpha"})")
            sawSessionsCall = true;
    }
    // Without this flag the loop would also pass if no matching call had been logged.
    EXPECT_TRUE(sawSessionsCall);
}

TEST(WorkspaceClient, WrongAnswersOfTheServiceBecomeErrors) {
    using Kind = TarnwickViewerError::Kind;
    struct Case {
        const char *mode;
        Kind kind;
        const char *description;
    };
    // The service's own message is used when the reply carries a usable one, even with status 500:
    // error-500-message gives its text as rejected, error-500-bare the general text as
    // invalidResponse. An answer about another workspace has a kind of its own, wrongWorkspace.
    const Case cases[] = {
        {"error-500-message", Kind::rejected, "The viewer broke."},
        {"error-500-bare", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {"redirect", Kind::rejected, "Moved elsewhere."},
        {"non-json", Kind::invalidResponse, "The Tarnwick Viewer returned an invalid response."},
        {"ok-without-result", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {"null-result-message", Kind::rejected, "Nothing to show."},
        {"error-object", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {"other-workspace", Kind::wrongWorkspace, "The Viewer returned a different workspace."},
        {"refuse-paused", Kind::rejected, "cloud alpha writes are temporarily paused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Only get_workspace_context is spoiled, and each case has a fresh service, so its log
        // holds that case alone.
        StandInService service({"--mode", QString("get_workspace_context=") + c.mode});
        ASSERT_TRUE(service.started());
        const auto context = await(service.client().workspaceContext("ws_alpha"));
        ASSERT_FALSE(context);
        EXPECT_EQ(viewerKind(context.error()), c.kind);
        EXPECT_EQ(localizedDescription(context.error()), c.description);
        // A redirect is never followed, and the cookie it set is never sent back.
        for (const QString &line : service.log())
            EXPECT_FALSE(line.contains("/elsewhere")) << line.toStdString();
    }
}

TEST(WorkspaceClient, SessionsOfAnotherWorkspaceAreRefused) {
    StandInService service({"--mode", "list_agent_sessions=other-workspace"});
    ASSERT_TRUE(service.started());
    const auto other = await(service.client().agentSessions("ws_alpha"));
    ASSERT_FALSE(other);
    EXPECT_EQ(viewerKind(other.error()), TarnwickViewerError::Kind::wrongWorkspace);
    // ws_beta has no sessions: only the top-level id is checked, and it is changed too.
    const auto beta = await(service.client().agentSessions("ws_beta"));
    EXPECT_FALSE(beta);
}

TEST(WorkspaceClient, NoServiceGivesTheTransportError) {
    // A port that was free a moment ago: nothing listens there now.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The number has to be read before close(), which
    // gives it up.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const TarnwickViewerClient client(TarnwickViewerClient::networkTransport(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port))));
    const auto result = await(client.listWorkspaces());
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<TarnwickTransportError>(result.error()));
    EXPECT_FALSE(localizedDescription(result.error()).isEmpty());

    // A reply cut off before its promised end is the transport's failure, not a reply of the
    // service, even though its status line and a readable start had come.
    {
        StandInService dropping({"--mode", "list_workspaces=dropped"});
        ASSERT_TRUE(dropping.started());
        const auto cut = await(dropping.client().listWorkspaces());
        ASSERT_FALSE(cut);
        EXPECT_TRUE(std::holds_alternative<TarnwickTransportError>(cut.error()));
    }

    // Only a loopback peer is ever accepted.
    const TarnwickViewerClient away(
        TarnwickViewerClient::networkTransport(QUrl(QStringLiteral("http://192.0.2.1:80"))));
    const auto refused = await(away.listWorkspaces());
    ASSERT_FALSE(refused);
    // The text names the address rule, so the call was turned down for its address and not for a
    // failed connection.
    EXPECT_EQ(localizedDescription(refused.error()),
              "The Tarnwick Viewer must use the local loopback address.");
}

// A service that takes the call and never answers: the call ends at its time-out, and says
// so, rather than as a cancellation that nobody asked for.
TEST(WorkspaceClient, AServiceThatNeverAnswersTimesOut) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The transport is called directly because a client sets its own limit of 8000 ms; this
    // request can carry 300 ms and keep the test short.
    const auto send = TarnwickViewerClient::networkTransport(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())));
    // The request names the fixed service endpoint, while the transport decides the host and port
    // it really goes to.
    QNetworkRequest request(TarnwickViewerClient::serviceEndpoint());
    request.setTransferTimeout(300);
    const auto reply = QCoro::waitFor(send(request, QByteArrayLiteral("{}")));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), (TarnwickTransportError{QNetworkReply::TimeoutError,
                                                     QStringLiteral("The request timed out.")}));
}

TEST(WorkspaceClient, EnvelopeRulesOnAFakeTransport) {
    using Kind = TarnwickViewerError::Kind;
    struct Case {
        int status;
        const char *body;
        std::optional<Kind> kind; // none: success
        const char *description;
    };
    // A success needs ok as the boolean true, a result that is not null, and sound types in the
    // members that are read. An extra member does no harm, but a message of 5 spoils a reply that
    // would otherwise succeed. A refusal needs a message: ok false with "no" is rejected, ok false
    // alone is invalidResponse. The result is decoded even in a refusal, so [{"id":1}] turns a
    // reply with a usable message into invalidResponse.
    const Case cases[] = {
        {200, R"({"ok":true,"result":[]})", std::nullopt, ""},
        {204, R"({"ok":true,"result":[],"error":null,"extra":1})", std::nullopt, ""},
        {200, R"({"ok":true})", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {200, R"({"ok":true,"result":null,"message":"m"})", Kind::rejected, "m"},
        {200, R"({"ok":false,"result":[],"message":"no"})", Kind::rejected, "no"},
        {200, R"({"ok":false})", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {200, R"({"ok":"yes","result":[],"message":"m"})", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {200, R"({"result":[],"message":"m"})", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {200, R"({"ok":true,"result":[],"message":5})", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {200, R"({"ok":false,"result":[{"id":1}],"message":"m"})", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {500, R"({"ok":false,"message":"down"})", Kind::rejected, "down"},
        {500, R"({"ok":true,"result":[]})", Kind::invalidResponse,
         "The Tarnwick Viewer returned an invalid response."},
        {302, R"({"ok":false,"message":"moved"})", Kind::rejected, "moved"},
        {200, "\xff{}", Kind::invalidResponse, "The Tarnwick Viewer returned an invalid response."},
    };
    // Status counts along with the envelope: the body that succeeds with 200 is invalidResponse
    // with 500, while 500 or 302 with ok false and a message is rejected in the service's words.
    // 204 passes like 200.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        FakeTransport fake;
        fake.answer = [&](const QString &, const QByteArray &) { return json(c.status, c.body); };
        const auto result = await(fake.client().listWorkspaces());
        if (!c.kind) {
            EXPECT_TRUE(result);
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(viewerKind(result.error()), c.kind);
        EXPECT_EQ(localizedDescription(result.error()), c.description);
    }

    // The request: POST body with the method and text parameters, JSON content type, 8 s.
    FakeTransport fake;
    fake.answer = [](const QString &, const QByteArray &) {
        return json(200, R"({"ok":true,"result":{"state":"idle"}})");
    };
    ASSERT_TRUE(await(fake.client().observeDeviceSession("w", "codex", "codex:1", "T", "idle")));
    ASSERT_EQ(fake.sent->size(), 1);
    const auto &sent = fake.sent->front();
    EXPECT_EQ(sent.request.url(), QUrl("http://127.0.0.1:9415/api/call"));
    EXPECT_EQ(sent.request.header(QNetworkRequest::ContentTypeHeader).toString(),
              "application/json");
    EXPECT_EQ(sent.request.transferTimeout(), 8000);
    // Compared as text, so member order counts: the params stand in alphabetical order,
    // externalKey first, and not in the order of the arguments, which begin with the workspace id.
    EXPECT_EQ(
        sent.body,
        R"({"method":"observe_device_session","params":{"externalKey":"codex:1","harness":"codex","state":"idle","title":"T","workspaceId":"w"}})");

    // Not an HTTP answer at all.
    FakeTransport notHTTP;
    notHTTP.answer = [](const QString &, const QByteArray &) {
        // The body is that of the first successful case, so the missing status alone causes the
        // failure.
        return TarnwickHTTPReply{std::nullopt, R"({"ok":true,"result":[]})"};
    };
    const auto result = await(notHTTP.client().listWorkspaces());
    ASSERT_FALSE(result);
    EXPECT_EQ(viewerKind(result.error()), Kind::invalidResponse);
}

TEST(WorkspaceClient, KeepsNoCookieBetweenCalls) {
    StandInService service({"--mode", "list_workspaces=redirect"});
    ASSERT_TRUE(service.started());
    // Both calls go through one client; a cookie from the redirect could show up in the second
    // call only if something were kept between them.
    const TarnwickViewerClient client = service.client();
    EXPECT_FALSE(await(client.listWorkspaces()));
    EXPECT_TRUE(await(client.workspaceContext("ws_alpha")));
    const QStringList log = service.log();
    // Two entries for two calls also show that the redirect led to no further request.
    ASSERT_EQ(log.size(), 2);
    for (const QString &line : log)
        EXPECT_TRUE(line.contains(R"("cookie": null)")) << line.toStdString();
}

// A service that takes a call whole and closes without an answer gets it once: the call is
// the transport's failure, never a second call that the service might also carry out.
TEST(WorkspaceClient, ACallWhoseConnectionClosesGoesOutOnce) {
    // The first request gets an empty reply, which closes the connection. A second would get a
    // valid success, so a client that sent the call again would fail the checks below rather than
    // hide the repeat.
    testsupport::RawHTTPPeer service([](int number, const testsupport::RawHTTPRequest &) {
        return number == 0 ? QByteArray()
                           : testsupport::RawHTTPPeer::reply(
                                 200, R"({"ok":true,"result":{"workspaceId":"w","name":"n"}})");
    });
    ASSERT_TRUE(service.started());
    const TarnwickViewerClient client(TarnwickViewerClient::networkTransport(service.url()));
    const auto result = await(client.ensureDeviceWorkspace());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), TarnwickClientError(TarnwickTransportError{
                                  QNetworkReply::RemoteHostClosedError, "Connection closed"}));
    // Counted on the peer's side, since an error result alone does not show how often the call
    // went out.
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().front().target, "/api/call");
}
