#include "Overbrow/Work/WorkMessagesClient.h"
#include "Support/TempDir.h"

#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <memory>

using namespace overbrow;

namespace {

// The stand-in workspace service on an ephemeral loopback port.
class StandInService {
public:
    // Writes the state file, starts the script on it and waits for the port, so port() can be read
    // as soon as the constructor returns. It needs python3 on the search path and
    // OVERBROW_TEST_SOURCE_DIR set to the source root. When the start fails the port is 0, which
    // callers check before they use client().
    explicit StandInService(const QStringList &extra) {
        const QString script = QString::fromLocal8Bit(qgetenv("OVERBROW_TEST_SOURCE_DIR")) +
                               QStringLiteral("/Tests/StandIns/workspace_service.py");
        QFile state(QString::fromStdString((dir_.path() / "state.json").string()));
        state.open(QIODevice::WriteOnly);
        // The two messages here and the three older ones make up the total of 5 that the first
        // test expects. The workspace ws_empty has a context but no messages, and must give an
        // empty page.
        state.write(R"({
            "workspaces": [{"id": "ws_a", "name": "A"}],
            "contexts": {"ws_a": {}, "ws_empty": {}},
            "sessions": {},
            "messages": {"ws_a": [
                {"id": "m1", "workspaceId": "ws_a", "createdAt": "2026-01-01T10:00:00Z",
                 "author": {"actorId": "a", "actorType": "human", "name": "Ana"}, "text": "Hello"},
                {"id": "m2", "workspaceId": "ws_a", "createdAt": "2026-01-01T10:01:00.250Z",
                 "author": {"actorId": "b", "actorType": "agent"}, "text": "Hi",
                 "references": [{"kind": "task", "id": "t1"}]}]},
            "olderMessages": {"ws_a": 3}
        })");
        // Closing flushes the text to disk, which has to happen before the child process reads the
        // file.
        state.close();
        QStringList args{script, QStringLiteral("--state"), state.fileName()};
        args += extra;
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments(args);
        process_.start();
        // The service's first line names its port: that line is the sign that it listens.
        QByteArray line;
        if (process_.waitForStarted(30000)) {
            // Output can arrive in pieces, so it is gathered until a newline shows up. Each wait
            // may take up to 30 seconds, and a process that ends or stays silent ends the loop.
            while (!line.contains('\n') && process_.waitForReadyRead(30000))
                line += process_.readAll();
        }
        line = line.left(line.indexOf('\n')).trimmed();
        // Skips the five characters of the prefix, so "PORT 40123" gives 40123. A line without the
        // prefix and a port that is not a number both give 0.
        port_ = line.startsWith("PORT ") ? line.mid(5).toInt() : 0;
    }
    // Kills the child and waits up to two seconds for it to end. Members are destroyed in reverse
    // order, so process_ goes before dir_, which holds the state file the child was given.
    ~StandInService() {
        process_.kill();
        process_.waitForFinished(2000);
    }
    WorkMessagesClient client() const {
        return WorkMessagesClient(TarnwickViewerClient::networkTransport(
            QUrl(QStringLiteral("http://127.0.0.1:%1/api/call").arg(port_))));
    }
    int port() const { return port_; }

private:
    testsupport::TempDir dir_;
    QProcess process_;
    int port_ = 0;
};

TEST(WorkMessagesClient, ReadsTheLatestMessagesFromTheService) {
    StandInService service({});
    ASSERT_GT(service.port(), 0);
    // The client is a temporary that lives to the end of this full expression, and waitFor
    // completes the call within it.
    const auto page = QCoro::waitFor(service.client().messages(QStringLiteral("ws_a")));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->workspaceId, "ws_a");
    ASSERT_EQ(page->items.size(), 2);
    EXPECT_EQ(page->items[0].authorName(), "Ana");
    EXPECT_EQ(page->items[1].authorName(), "An agent");
    EXPECT_EQ(page->total, 5);
    EXPECT_TRUE(page->olderExist);
    const auto empty = QCoro::waitFor(service.client().messages(QStringLiteral("ws_empty")));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->items.isEmpty());
}

TEST(WorkMessagesClient, RefusedReplies) {
    struct Case {
        const char *mode;
        TarnwickViewerError error;
    };
    // A reply that carries a message becomes a rejection with that text, whether the status or the
    // empty result is to blame. One with neither a usable result nor a message becomes an invalid
    // response.
    const Case cases[] = {
        {"list_messages=refuse-paused",
         TarnwickViewerError::rejected("cloud alpha writes are temporarily paused")},
        {"list_messages=error-500-message", TarnwickViewerError::rejected("The viewer broke.")},
        {"list_messages=error-500-bare", TarnwickViewerError::invalidResponse()},
        {"list_messages=redirect", TarnwickViewerError::rejected("Moved elsewhere.")},
        {"list_messages=non-json", TarnwickViewerError::invalidResponse()},
        {"list_messages=ok-without-result", TarnwickViewerError::invalidResponse()},
        {"list_messages=null-result-message", TarnwickViewerError::rejected("Nothing to show.")},
        {"list_messages=other-workspace", TarnwickViewerError::wrongWorkspace()},
    };
    for (const auto &c : cases) {
        // The mode is a command-line argument of the script, so each case starts a service of its
        // own.
        StandInService service({QStringLiteral("--mode"), QString::fromLatin1(c.mode)});
        ASSERT_GT(service.port(), 0);
        const auto page = QCoro::waitFor(service.client().messages(QStringLiteral("ws_a")));
        ASSERT_FALSE(page.has_value()) << c.mode;
        const auto *error = viewerError(page.error());
        ASSERT_NE(error, nullptr) << c.mode;
        EXPECT_EQ(*error, c.error) << c.mode;
    }
}

TEST(WorkMessagesClient, JudgesRepliesByTheirRules) {
    // The status is optional: a reply without one is judged invalid below, even though its body
    // holds a good page.
    const auto reply = [](std::optional<int> status, const char *body) {
        return TarnwickHTTPReply{status, QByteArray(body)};
    };
    const char *page =
        R"({"ok":true,"result":{"workspaceId":"W","items":[],"total":0,"olderExist":false}})";
    EXPECT_TRUE(WorkMessagesClient::judge(reply(200, page), "W").has_value());
    // The workspace must match exactly, in letter case too.
    EXPECT_EQ(*viewerError(WorkMessagesClient::judge(reply(200, page), "w").error()),
              TarnwickViewerError::wrongWorkspace());
    EXPECT_EQ(*viewerError(WorkMessagesClient::judge(reply(std::nullopt, page), "W").error()),
              TarnwickViewerError::invalidResponse());
    // A 500 whose body claims ok is still turned down, with the body's message as the reason.
    EXPECT_EQ(
        *viewerError(
            WorkMessagesClient::judge(reply(500, R"({"ok":true,"message":"x"})"), "W").error()),
        TarnwickViewerError::rejected("x"));
    // With neither a result nor a message there is nothing to return and nothing to quote.
    EXPECT_EQ(*viewerError(WorkMessagesClient::judge(reply(200, R"({"ok":true})"), "W").error()),
              TarnwickViewerError::invalidResponse());
}

TEST(WorkMessagesClient, BuildsItsBodyAsJSON) {
    // The id holds two quotes and a backslash, which would break the JSON if pasted in unescaped.
    // The bodies are compared byte by byte, so the order of the members and the lack of spaces are
    // fixed too.
    const QByteArray body = WorkMessagesClient::body(QStringLiteral("ws \"1\"\\x"));
    EXPECT_EQ(body,
              QByteArray(R"({"method":"list_messages","params":{"workspaceId":"ws \"1\"\\x"}})"));
    // Called without an argument, request aims at a fixed loopback port, and its content type
    // matches the JSON body.
    const QNetworkRequest request = WorkMessagesClient::request();
    EXPECT_EQ(request.url(), QUrl(QStringLiteral("http://127.0.0.1:9415/api/call")));
    EXPECT_EQ(request.header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
}

TEST(WorkMessagesClient, NothingListening) {
    // A port that was free a moment ago: the call fails with the transport's own error.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The probe is closed before the call, so that it
    // does not accept the connection itself.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    WorkMessagesClient client(TarnwickViewerClient::networkTransport(
        QUrl(QStringLiteral("http://127.0.0.1:%1/api/call").arg(port))));
    const auto page = QCoro::waitFor(client.messages(QStringLiteral("ws_a")));
    ASSERT_FALSE(page.has_value());
    // No reply came back to be judged, so the error must not be one of the viewer's own.
    EXPECT_EQ(viewerError(page.error()), nullptr);
}

} // namespace
