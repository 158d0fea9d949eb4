#include "AssistantTestSupport.h"

#include "Overbrow/Assistant/AnthropicMessagesAdapter.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantSender.h"
#include "Overbrow/Assistant/OpenAICompatibleAdapter.h"
#include "Overbrow/Assistant/URLSessionAssistantTransport.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include "Support/RawHTTPPeer.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace assistanttest;
using ID = AssistantProviderID;
using E = AssistantProviderError;

namespace {

class AssistantTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.started()); }

    std::expected<AssistantReply, AssistantFailure> chat(const QString &scenario,
                                                         const QString &key = "sk-chat") {
        return await(OpenAICompatibleAdapter(server.base(scenario), transport)
                         .send({"stand-in", {{"user", "ping"}}, false}, key));
    }

    ProviderStandIn server;
    std::shared_ptr<URLSessionAssistantTransport> transport =
        std::make_shared<URLSessionAssistantTransport>(
            URLSessionAssistantTransport::standardTimeout,
            URLSessionAssistantTransport::standardMaxBodyBytes);
};

TEST_F(AssistantTransportTest, RepliesAndStatusesComeBackAsTheCodecsReadThem) {
    EXPECT_EQ(chat("ok"), (AssistantReply("echo: ping", "stand-in-model", AssistantUsage{5, 3})));
    const auto streamed = await(AnthropicMessagesAdapter(server.base("sse"), transport)
                                    .send({"claude", {{"user", "hello"}}, false}, "sk-a", 1024));
    EXPECT_EQ(streamed, (AssistantReply("echo: hello", "stand-in-model", AssistantUsage{7, 12})));
    // The chat-completions sender reads JSON only, so a stream it never asked for is no reply.
    EXPECT_EQ(chat("sse"),
              std::unexpected(AssistantFailure(E::invalidResponse("body is not JSON"))));

    EXPECT_EQ(chat("status-401"), std::unexpected(AssistantFailure(E::httpStatus(
                                      401, R"({"error": {"message": "refused", "code": 401}})"))));
    EXPECT_EQ(
        chat("status-404").error(),
        AssistantFailure(E::httpStatus(404, R"({"error": {"message": "refused", "code": 404}})")));
    EXPECT_EQ(failureText(chat("status-502").error(), {}),
              QStringLiteral("Endpoint returned HTTP 502: bad gateway"));

    const auto probed = await(AssistantProbe::probe(AssistantProviderCatalog::provider(ID::openai),
                                                    "m", server.base("ok"), "sk", transport));
    EXPECT_EQ(probed,
              (AssistantProbeResult{
                  true, AssistantProbeMethod::listModels,
                  u"reachable — models: Zeta-large, alpha-1, beta-2, gpt-4o (+2 more)"_qs}));
}

TEST_F(AssistantTransportTest, RedirectsStayWithinTheOrigin) {
    EXPECT_EQ(chat("same-origin"),
              (AssistantReply("echo: ping", "stand-in-model", AssistantUsage{5, 3})));
    EXPECT_EQ(chat("cross-origin", "sk-secret"),
              std::unexpected(AssistantFailure(E::httpStatus(307, {}))));
    QStringList paths;
    for (const tarnwick::JSONValue &entry : server.log())
        paths << QString::fromStdString(*entry["path"]->stringValue());
    EXPECT_EQ(paths, (QStringList{"/same-origin/v1/chat/completions", "/ok/v1/chat/completions",
                                  "/cross-origin/v1/chat/completions"}));
}

TEST_F(AssistantTransportTest, KeepsTheFirstMebibyteOfABody) {
    const auto response = await(transport->send(
        {"GET", QUrl(server.base("big") + "/models"), {{"Authorization", "Bearer k"}}, {}}));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body.size(), 1048576);
    EXPECT_EQ(response->body, QByteArray(1048576, 'x'));
}

TEST_F(AssistantTransportTest, TheKeyTravelsOnlyInItsHeaderAndAttributionOnlyWhenAsked) {
    FakeKeys keys;
    keys.put(ID::openrouter, "sk-or-hidden");
    keys.put(ID::anthropic, "sk-ant-hidden");
    UserDefaults &defaults = UserDefaults::standard();
    AssistantConfigStore configs(defaults);
    const auto send = [&](ID id) {
        configs.setBaseURL(server.base("ok"), id);
        const auto readiness = AssistantConfigResolver::resolve(id, configs, *keys.store);
        EXPECT_TRUE(readiness.isReady());
        EXPECT_TRUE(
            await(AssistantSender::send({{"user", "q"}}, readiness, keys.store, transport)));
        return server.log().back();
    };
    const auto headerNames = [](const tarnwick::JSONValue &entry) {
        QStringList names;
        for (const auto &[name, value] : *entry["headers"]->objectValue())
            names << QString::fromStdString(name).toLower();
        return names;
    };
    // Only its own header holds the key: no other header, no body, no path.
    const auto keyOnlyIn = [](const tarnwick::JSONValue &entry, const std::string &key,
                              const std::string &header) {
        for (const auto &[name, value] : *entry["headers"]->objectValue()) {
            const bool holds = value.stringValue()->find(key) != std::string::npos;
            EXPECT_EQ(holds,
                      QString::fromStdString(name).toLower() == QString::fromStdString(header))
                << name;
        }
        EXPECT_EQ(entry["body"]->stringValue()->find(key), std::string::npos);
        EXPECT_EQ(entry["path"]->stringValue()->find(key), std::string::npos);
    };

    const auto plain = send(ID::openrouter);
    keyOnlyIn(plain, "sk-or-hidden", "authorization");
    EXPECT_EQ(*(*plain["headers"])["Authorization"]->stringValue(), "Bearer sk-or-hidden");
    EXPECT_FALSE(headerNames(plain).contains("x-title"));

    defaults.setBool(AssistantProviderCatalog::attributionOptInKey(), true);
    const auto attributed = send(ID::openrouter);
    EXPECT_EQ(*(*attributed["headers"])["X-Title"]->stringValue(), "Tarnwick notch shell");
    EXPECT_TRUE(headerNames(attributed).contains("http-referer"));
    keyOnlyIn(attributed, "sk-or-hidden", "authorization");

    const auto messages = send(ID::anthropic);
    keyOnlyIn(messages, "sk-ant-hidden", "x-api-key");
    EXPECT_FALSE(headerNames(messages).contains("x-title"));
    EXPECT_FALSE(headerNames(messages).contains("authorization"));
}

TEST(AssistantTransportFailureTest, FailuresReadAsNetworkErrors) {
    // A port that was free a moment ago: nothing listens there now.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    URLSessionAssistantTransport transport(30, 1048576);
    const auto refused = await(transport.send(
        {"GET", QUrl(QStringLiteral("http://127.0.0.1:%1/v1/models").arg(port)), {}, {}}));
    ASSERT_FALSE(refused);
    const auto *error = std::get_if<AssistantProviderError>(&refused.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, E::Kind::network);
    EXPECT_TRUE(error->message().startsWith(u"Network error — ")) << error->message().toStdString();

    // A provider that takes the request and never answers: the time limit ends it, and the
    // text says so rather than that the user cancelled.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    URLSessionAssistantTransport impatient(0.3, 1048576);
    const auto stalled = await(impatient.send(
        {"GET",
         QUrl(QStringLiteral("http://127.0.0.1:%1/v1/models").arg(silent.serverPort())),
         {},
         {}}));
    ASSERT_FALSE(stalled);
    EXPECT_EQ(failureText(stalled.error(), {}), u"Network error — The request timed out."_qs);
}

// A provider that reads the whole request and closes without a word: the completion (or the
// probe) went out once and reads as a network error. A second request would have found an
// answer waiting, and the user a reply billed twice.
TEST(AssistantTransportOnceTest, ARequestWhoseConnectionClosesGoesOutOnce) {
    testsupport::RawHTTPPeer provider([](int number, const testsupport::RawHTTPRequest &) {
        return number == 0 ? QByteArray()
                           : testsupport::RawHTTPPeer::reply(200, chatReply("billed twice"));
    });
    ASSERT_TRUE(provider.started());
    const QString base = provider.url(QStringLiteral("/v1")).toString();
    const auto transport = std::make_shared<URLSessionAssistantTransport>(
        URLSessionAssistantTransport::standardTimeout,
        URLSessionAssistantTransport::standardMaxBodyBytes);
    const auto sent = await(OpenAICompatibleAdapter(base, transport)
                                .send({"m", {{"user", "ping"}}, false}, QStringLiteral("sk")));
    ASSERT_FALSE(sent);
    EXPECT_EQ(failureText(sent.error(), {}), u"Network error — Connection closed"_qs);
    EXPECT_EQ(provider.requests().size(), 1);

    testsupport::RawHTTPPeer probed([](int number, const testsupport::RawHTTPRequest &) {
        return number == 0 ? QByteArray()
                           : testsupport::RawHTTPPeer::reply(200, chatReply("billed twice"));
    });
    ASSERT_TRUE(probed.started());
    const auto probe =
        await(AssistantProbe::probe(AssistantProviderCatalog::provider(ID::opencode), "m",
                                    probed.url(QStringLiteral("/v1")).toString(), "sk", transport));
    EXPECT_FALSE(probe.ok);
    EXPECT_EQ(probe.detail, u"Network error — Connection closed"_qs);
    EXPECT_EQ(probed.requests().size(), 1);
    EXPECT_EQ(probed.requests().front().method, "POST");
}

} // namespace
