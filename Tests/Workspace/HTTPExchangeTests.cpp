/*
 * Checks single HTTP exchanges over local sockets, where RawHTTPPeer answers with bytes chosen by
 * the test and keeps the requests that reached it. get builds a request and send runs it to its
 * end, while ok and failed build the expected results; where a whole result matters, both sides
 * are compared as text through describe. The peer's list of requests is examined as well, since a
 * right answer alone would not show a repeated request or one that should have been held back.
 */
#include "Overbrow/Workspace/HTTPExchange.h"

#include "Support/ClosedPort.h"
#include "Support/RawHTTPPeer.h"
#include "Support/TempDir.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

#include <gtest/gtest.h>

using namespace overbrow;
using testsupport::RawHTTPPeer;
using testsupport::RawHTTPRequest;
using Kind = HTTPExchangeFailure::Kind;

namespace {

// A result as text, so that a failed comparison shows what came.
std::string describe(const HTTPExchangeResult &result) {
    // Tests compare these texts, so bodies that differ after the first 80 bytes would count as
    // equal. The expected bodies are shorter than that.
    if (result)
        return std::to_string(result->status) + " " + result->body.left(80).toStdString() +
               (result->cut ? " (cut)" : "");
    return "kind " + std::to_string(int(result.error().kind)) + ", error " +
           std::to_string(int(result.error().error)) + ", " +
           result.error().description.toStdString();
}

// Waits in a Qt event loop until the exchange has ended, so a test can look at the peer's requests
// directly afterwards.
HTTPExchangeResult send(HTTPExchangeRequest request) {
    return QCoro::waitFor(HTTPExchange::send(std::move(request)));
}

// A cap of -1 leaves the body unlimited. The timeout keeps a stalled exchange from holding up the
// test run for good.
HTTPExchangeRequest get(const QUrl &url, qint64 cap = -1) {
    HTTPExchangeRequest request;
    request.url = url;
    request.maxBodyBytes = cap;
    request.timeout = std::chrono::seconds(30);
    return request;
}

HTTPExchangeResult ok(int status, QByteArray body, bool cut = false) {
    return HTTPExchangeResponse{status, std::move(body), cut};
}

HTTPExchangeResult failed(Kind kind, QNetworkReply::NetworkError error, const char *description) {
    return std::unexpected(HTTPExchangeFailure{kind, error, QString::fromUtf8(description)});
}

// Whatever a peer answers, and however it closes, the request went out once.
TEST(HTTPExchange, ReadsEveryFramingAndNeverSendsARequestTwice) {
    // The connection ended before the answer was complete. The wording is part of the comparison,
    // here and in the two results below, so changing a description means changing it here too.
    const auto closed =
        failed(Kind::broken, QNetworkReply::RemoteHostClosedError, "Connection closed");
    const auto unreadable = failed(Kind::broken, QNetworkReply::ProtocolFailure,
                                   "The server's answer could not be read.");
    const auto notHTTP =
        failed(Kind::notHTTP, QNetworkReply::ProtocolFailure, "the response is not HTTP");
    struct Case {
        const char *name;
        QByteArray answer;
        // A longer body is shortened to this many bytes and still counts as a success, marked as
        // cut. A body of exactly this length is not marked.
        qint64 cap;
        HTTPExchangeResult result;
    };
    // Complete answers come first, with the body ended by a length, by chunks or by the close. In
    // "chunked" the extension ";x=1" and the trailer are dropped, and chunks of 5 and 6 bytes give
    // "hello world". In "chunks over the cap" the pieces 012 and 345 are cut inside the second
    // one, to 0123. The endless head also stops without a blank line, but at 70000 bytes it counts
    // as unreadable and not as closed.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", -1, ok(200, "hello")},
        {"chunked",
         "HTTP/1.1 201 Created\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n "
         "world\r\n0\r\nTrailer: t\r\n\r\n",
         -1, ok(201, "hello world")},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\nto the end", -1, ok(200, "to the end")},
        {"interim first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", -1,
         ok(404, "no")},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", -1, ok(204, "")},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", -1, ok(200, "ok")},
        {"redirect not followed", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n",
         -1, ok(302, "")},
        {"over the cap", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", 4,
         ok(200, "0123", true)},
        {"chunks over the cap",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n012\r\n3\r\n345\r\n0\r\n\r\n",
         4, ok(200, "0123", true)},
        {"at the cap", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n0123", 4, ok(200, "0123")},
        {"nothing", "", -1, closed},
        {"half a head", "HTTP/1.1 200 OK\r\nContent-", -1, closed},
        {"half a body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234", -1, closed},
        {"half a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", -1,
         closed},
        {"another protocol", "SSH-2.0-OpenSSH_9.2\r\n", -1, notHTTP},
        {"a bad length", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n1", -1, unreadable},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n12", -1,
         unreadable},
        {"a bad chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", -1,
         unreadable},
        {"a header without a name", "HTTP/1.1 200 OK\r\n: x\r\n\r\n", -1, unreadable},
        {"an endless head", "HTTP/1.1 200 OK\r\nX: " + QByteArray(70000, 'a'), -1, unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each row, so that its count of requests belongs to that row alone.
        RawHTTPPeer peer([&](int, const RawHTTPRequest &) { return c.answer; });
        ASSERT_TRUE(peer.started());
        HTTPExchangeRequest request = get(peer.url(QStringLiteral("/call")), c.cap);
        // A POST with a body is a request that must not be repeated on its own; a second attempt
        // after an early close would show up in the count below.
        request.verb = "POST";
        request.body = QByteArrayLiteral("{}");
        EXPECT_EQ(describe(send(request)), describe(c.result));
        EXPECT_EQ(peer.requests().size(), 1);
    }
}

TEST(HTTPExchange, WritesTheRequestAsGivenAndRefusesAHeaderThatWouldSplitIt) {
    RawHTTPPeer peer([](int, const RawHTTPRequest &) { return RawHTTPPeer::reply(200, "{}"); });
    ASSERT_TRUE(peer.started());
    QUrl url = peer.url(QStringLiteral("/a%20b/c"));
    // The %20 in the path must not be encoded a second time, while the plain blank in the query
    // must become %20.
    url.setQuery(QStringLiteral("q=1&r=a b"));
    HTTPExchangeRequest request = get(url);
    request.verb = "POST";
    request.body = QByteArrayLiteral("{\"x\":1}");
    // The last two must not reach the peer as given: the length is worked out from the 7 bytes of
    // the body, and the host from the address.
    request.headers = {{"Content-Type", "application/json"},
                       {"Authorization", "Bearer t"},
                       {"Content-Length", "999"},
                       {"Host", "elsewhere"}};
    ASSERT_TRUE(send(request));
    ASSERT_EQ(peer.requests().size(), 1);
    const RawHTTPRequest &sent = peer.requests().front();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/a%20b/c?q=1&r=a%20b");
    EXPECT_EQ(sent.body, "{\"x\":1}");
    EXPECT_EQ(sent.header("host"), "127.0.0.1:" + QByteArray::number(url.port()));
    EXPECT_EQ(sent.header("content-length"), "7");
    EXPECT_EQ(sent.header("authorization"), "Bearer t");
    // Tells the peer that the connection ends with this answer and is not kept for another
    // request.
    EXPECT_EQ(sent.header("connection"), "close");
    EXPECT_EQ(sent.header("cookie"), QByteArray());

    // A value with a line break would smuggle in a header of its own: nothing goes out.
    for (const auto &header : QList<std::pair<QByteArray, QByteArray>>{
             {"Authorization", "Bearer t\r\nX-Admin: 1"}, {"X\r\nY", "1"}, {"", "1"}}) {
        HTTPExchangeRequest split = get(url);
        split.headers = {header};
        const auto refused = send(split);
        ASSERT_FALSE(refused);
        // The same kind as for a refused connection further down: in both cases no request went
        // out.
        EXPECT_EQ(refused.error().kind, Kind::cannotConnect);
    }
    HTTPExchangeRequest verb = get(url);
    // The verb opens the request line, so a line break inside it would end that line early.
    verb.verb = "GET /x HTTP/1.1\r\n";
    EXPECT_EQ(send(verb).error().kind, Kind::cannotConnect);
    // Still the single request from the first part, so none of the refused ones reached the peer.
    EXPECT_EQ(peer.requests().size(), 1);

    // A scheme other than HTTP is refused in the same way, before any exchange.
    const auto other = send(get(QUrl(QStringLiteral("ftp://127.0.0.1/x"))));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind, Kind::cannotConnect);
    const testsupport::ClosedPort closedPort;
    const auto refused = send(get(closedPort.url()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::cannotConnect);
    EXPECT_EQ(refused.error().error, QNetworkReply::ConnectionRefusedError);
}

// A redirect within the origin is followed when the request asks for it (a 303 as a GET
// without a body, a 307 as it was); one to another origin is the answer.
TEST(HTTPExchange, FollowsARedirectOnlyWithinItsOrigin) {
    // The peer's port is known only once it has started, but the handler needs it for "/away".
    // Captured by reference, it is read when a request arrives, after the assignment below.
    int port = 0;
    RawHTTPPeer peer([&](int, const RawHTTPRequest &request) -> QByteArray {
        const auto redirect = [](int status, const QByteArray &to) {
            return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + to +
                   "\r\nContent-Length: 0\r\n\r\n";
        };
        if (request.target == "/see-other")
            return redirect(303, "/landed");
        // This Location has no leading slash and must be resolved against /temporary, which gives
        // /landed.
        if (request.target == "/temporary")
            return redirect(307, "landed");
        if (request.target == "/away")
            return redirect(307, "http://localhost:" + QByteArray::number(port) + "/landed");
        // Echoes method and body to show how the redirect was carried out: "GET " with nothing
        // after it for the 303, "POST B" for the 307.
        return RawHTTPPeer::reply(200, request.method + " " + request.body);
    });
    ASSERT_TRUE(peer.started());
    port = peer.url().port();
    const auto post = [&](const QString &path, bool follow) {
        HTTPExchangeRequest request = get(peer.url(path));
        request.verb = "POST";
        request.body = QByteArrayLiteral("B");
        request.followSameOriginRedirects = follow;
        return send(request);
    };
    EXPECT_EQ(describe(post(QStringLiteral("/see-other"), true)), describe(ok(200, "GET ")));
    EXPECT_EQ(describe(post(QStringLiteral("/temporary"), true)), describe(ok(200, "POST B")));
    EXPECT_EQ(describe(post(QStringLiteral("/away"), true)), describe(ok(307, "")));
    EXPECT_EQ(describe(post(QStringLiteral("/temporary"), false)), describe(ok(307, "")));
    QList<QByteArray> targets;
    for (const RawHTTPRequest &request : peer.requests())
        targets << request.target;
    // Each followed redirect adds a /landed. Nothing follows /away or the last /temporary, so no
    // second request was made for them.
    EXPECT_EQ(targets, (QList<QByteArray>{"/see-other", "/landed", "/temporary", "/landed", "/away",
                                          "/temporary"}));
}

// Over TLS the peer must prove the name the address gives; a certificate the system does not
// trust ends the exchange before the request is written.
TEST(HTTPExchange, SpeaksTLSOnlyToAPeerItTrusts) {
    const testsupport::TempDir dir;
    const QString key = QString::fromStdString((dir.path() / "key.pem").string());
    const QString certificate = QString::fromStdString((dir.path() / "cert.pem").string());
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", key, "-out", certificate, "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(60000)) << "openssl is needed to make a certificate";
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile keyFile(key);
    QFile certificateFile(certificate);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certificateFile.open(QIODevice::ReadOnly));
    const QSslCertificate own(certificateFile.readAll());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(own);
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
    // Applies to the peer's side, which asks its clients for no certificate. tls is a copy, so the
    // client's own checking is unchanged.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    RawHTTPPeer peer([](int, const RawHTTPRequest &) { return RawHTTPPeer::reply(200, "secure"); },
                     tls);
    ASSERT_TRUE(peer.started());
    const auto untrusted = send(get(peer.url(QStringLiteral("/x"))));
    ASSERT_FALSE(untrusted);
    // The kind is broken and not cannotConnect, although no request was written: the connection
    // stood, and the handshake failed on it.
    EXPECT_EQ(untrusted.error().kind, Kind::broken);
    EXPECT_EQ(untrusted.error().error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(peer.requests().isEmpty());

    // The default configuration is shared by the whole process. It is put back right after the
    // exchange and before the checks, so a failed check cannot leave this certificate trusted in
    // later tests.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(own);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto trusted = send(get(peer.url(QStringLiteral("/x"))));
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_EQ(describe(trusted), describe(ok(200, "secure")));
    // The one request comes from the trusted exchange; the failed handshake added none.
    EXPECT_EQ(peer.requests().size(), 1);
}

} // namespace
