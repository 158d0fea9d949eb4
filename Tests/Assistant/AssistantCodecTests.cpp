/*
 * These tests pin the exact bytes and rules by which the assistant talks to its providers. The two
 * adapters turn a chat request into an HTTP exchange and read replies either as plain JSON or as
 * an event stream. The probe uses them or a model list to check a configuration, and the sender
 * picks the adapter from the provider and fetches the key. A recording transport stands in for the
 * network: it keeps each exchange and returns a prepared answer, which must be set before sending.
 */
#include "AssistantTestSupport.h"

#include "Overbrow/Assistant/AnthropicMessagesAdapter.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantSender.h"
#include "Overbrow/Assistant/OpenAICompatibleAdapter.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace assistanttest;
using ID = AssistantProviderID;
using E = AssistantProviderError;

namespace {

// The quotation marks, the slash and the snowman are there to test JSON escaping in the request
// body.
AssistantChatRequest threeTurns() {
    return {QStringLiteral("gpt-4o"),
            {{"user", "Hi"}, {"assistant", "Hello \"there\""}, {"user", "a/b ☃"}},
            false};
}

// The parsers report this plain provider error, whereas sending reports it wrapped in
// AssistantFailure. That is why the two kinds of check build their expected values differently.
std::expected<AssistantReply, AssistantProviderError> failed(E error) {
    return std::unexpected(std::move(error));
}

// When usage is left out, the expected reply has none, so rows without it also prove that
// incomplete counts are discarded.
AssistantReply reply(QString text, QString model, std::optional<AssistantUsage> usage = {}) {
    return AssistantReply(std::move(text), std::move(model), usage);
}

TEST(AssistantBaseURLTest, NormalizesAndRefusesWhatCannotCarryAKey) {
    const QString required = u"base URL is required (this provider needs your own endpoint URL)"_qs;
    const QString clear = u"base URL must use https (plain http only to this machine)"_qs;
    struct Case {
        const char *text;
        std::expected<QString, QString> expected; // the chat URL, or the detail of the refusal
    };
    // Surrounding white space and slashes at the end are removed first, so " / " shrinks to
    // nothing and counts as missing. An address without a scheme gets the https refusal, and only
    // one that cannot be parsed, such as a host with a blank in it, is called invalid.
    const Case cases[] = {
        {"https://api.example.com/v1", "https://api.example.com/v1/chat/completions"},
        {"  https://api.example.com/v1/ \n", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/v1///", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com", "https://api.example.com/chat/completions"},
        {"http://127.0.0.1:8080/v1", "http://127.0.0.1:8080/v1/chat/completions"},
        {"http://localhost:1234/v1", "http://localhost:1234/v1/chat/completions"},
        {"http://[::1]:9/v1", "http://[::1]:9/v1/chat/completions"},
        {"", std::unexpected(required)},
        {" / ", std::unexpected(required)},
        {"https://exa mple.com/v1", std::unexpected(u"base URL is not a valid URL: "
                                                    u"https://exa mple.com/v1"_qs)},
        {"http://api.example.com/v1", std::unexpected(clear)},
        {"http://10.0.0.5/v1", std::unexpected(clear)},
        {"ftp://api.example.com/v1", std::unexpected(clear)},
        {"api.example.com/v1", std::unexpected(clear)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto made =
            OpenAICompatibleAdapter::exchange(QString::fromUtf8(c.text), threeTurns(), "k");
        if (c.expected) {
            ASSERT_TRUE(made) << made.error().message().toStdString();
            EXPECT_EQ(made->url.toString(), *c.expected);
        } else {
            EXPECT_EQ(made, std::unexpected(E::notConfigured(c.expected.error())));
        }
    }
}

TEST(AssistantCodecTest, ChatCompletionsRequestIsCanonicalAndExtrasNeverOverride) {
    auto transport = std::make_shared<RecordingTransport>();
    transport->answerWith(200, chatReply("ok"));
    // The extra headers try to replace the adapter's own. The lower-case "authorization" is
    // recognized as the same header and loses, as does Content-Type, and only X-Extra gets
    // through.
    const OpenAICompatibleAdapter adapter(
        QStringLiteral(" https://api.example.com/v1/ "), transport,
        {{"authorization", "Bearer stolen"}, {"Content-Type", "text/plain"}, {"X-Extra", "1"}});
    // The stored base URL loses its outer white space but keeps its slash. That slash is removed
    // only when the request URL is built, so the path has no double slash.
    EXPECT_EQ(adapter.baseURL(), QStringLiteral("https://api.example.com/v1/"));
    ASSERT_TRUE(await(adapter.send(threeTurns(), QStringLiteral(" sk-1"))));
    ASSERT_EQ(transport->exchanges.size(), 1);
    const AssistantHTTPExchange &sent = transport->exchanges.front();
    EXPECT_EQ(sent.method, QStringLiteral("POST"));
    EXPECT_EQ(sent.url, QUrl("https://api.example.com/v1/chat/completions"));
    // The key is sent exactly as given. Its leading blank remains, hence the two blanks after
    // "Bearer".
    EXPECT_EQ(sent.headers, (AssistantHeaders{{"Authorization", "Bearer  sk-1"},
                                              {"Content-Type", "application/json"},
                                              {"X-Extra", "1"}}));
    // Keys are sorted at each level and no spaces are added, so equal requests give equal bytes.
    // The slash and the snowman are written as they are, and only the quotation marks are escaped.
    EXPECT_EQ(sent.body.toStdString(),
              R"({"messages":[{"content":"Hi","role":"user"},)"
              R"({"content":"Hello \"there\"","role":"assistant"},)"
              R"({"content":"a/b ☃","role":"user"}],"model":"gpt-4o","stream":false})");
}

// This protocol carries the key in x-api-key instead of a bearer header, names its version in a
// header of its own, and needs a token limit, which is the third argument of send.
TEST(AssistantCodecTest, MessagesRequestCarriesTheTokenLimitAndTheKeyHeader) {
    auto transport = std::make_shared<RecordingTransport>();
    transport->answerWith(200, R"({"content":[{"type":"text","text":"hi"}]})");
    const AnthropicMessagesAdapter adapter(QStringLiteral("https://api.example.com/v1/"),
                                           transport);
    ASSERT_TRUE(await(adapter.send(threeTurns(), "sk-ant", 1024)));
    const AssistantHTTPExchange &sent = transport->exchanges.front();
    EXPECT_EQ(sent.url, QUrl("https://api.example.com/v1/messages"));
    EXPECT_EQ(sent.headers, (AssistantHeaders{{"Content-Type", "application/json"},
                                              {"anthropic-version", "2023-06-01"},
                                              {"x-api-key", "sk-ant"}}));
    // The sorted keys put max_tokens ahead of messages, and model and stream at the end, so
    // checking both ends of the body covers the fields that matter here.
    EXPECT_TRUE(sent.body.startsWith(R"({"max_tokens":1024,"messages":[{"content":"Hi",)"));
    EXPECT_TRUE(sent.body.endsWith(R"("model":"gpt-4o","stream":false})"));
}

TEST(AssistantCodecTest, FailureStatusesCarryABoundedTrimmedExcerpt) {
    auto transport = std::make_shared<RecordingTransport>();
    // Two blanks and 297 letters make 299 bytes, so only the first of the snowman's three bytes
    // falls within the limit of 300. The cut comes before the trimming: trimming first would have
    // left room for the whole snowman.
    const QByteArray longBody = "  " + QByteArray(297, 'a') + "\xE2\x98\x83" + "tail";
    transport->answerWith(500, longBody);
    const auto result =
        await(OpenAICompatibleAdapter("https://x.example/v1", transport).send(threeTurns(), "k"));
    // The snowman is cut at byte 300 and reads as one replacement character.
    EXPECT_EQ(result, std::unexpected(
                          AssistantFailure(E::httpStatus(500, QString(297, u'a') + u'\uFFFD'))));
    // The new answer replaces the earlier one. A short body is quoted whole and its JSON is not
    // interpreted, so the message inside is not picked out.
    transport->answerWith(401, R"({"error":{"message":"bad key"}})");
    const auto rejected = await(
        AnthropicMessagesAdapter("https://x.example/v1", transport).send(threeTurns(), "k", 9));
    EXPECT_EQ(rejected, std::unexpected(AssistantFailure(
                            E::httpStatus(401, R"({"error":{"message":"bad key"}})"))));
    EXPECT_EQ(OpenAICompatibleAdapter::boundedErrorBody({}), QString());
}

TEST(AssistantCodecTest, ChatCompletionsReplies) {
    const QString asked = QStringLiteral("asked");
    // An empty or missing model falls back to the one asked for. Usage counts only if both numbers
    // are present and whole, so 1.5 discards it without failing the reply. Empty content is valid,
    // but null is not a string. One entry that is no object spoils the entire choices array, and
    // "[1]" gets the same error as text that is not JSON.
    const std::pair<const char *, std::expected<AssistantReply, AssistantProviderError>> cases[] = {
        {R"({"model":"m-2","choices":[{"message":{"content":"hi"}}],)"
         R"("usage":{"prompt_tokens":5,"completion_tokens":3}})",
         reply("hi", "m-2", AssistantUsage{5, 3})},
        {R"({"model":"","choices":[{"message":{"content":""}}],"usage":{"prompt_tokens":5}})",
         reply("", asked)},
        {R"({"choices":[{"message":{"content":"x"}}],"usage":{"prompt_tokens":1.5,)"
         R"("completion_tokens":2}})",
         reply("x", asked)},
        {"not json", failed(E::invalidResponse("body is not JSON"))},
        {"[1]", failed(E::invalidResponse("body is not JSON"))},
        {R"({"choices":[]})", failed(E::invalidResponse("no choices array"))},
        {R"({"choices":[{"message":{"content":"x"}},3]})",
         failed(E::invalidResponse("no choices array"))},
        {R"({"choices":[{"message":{"content":null}}]})",
         failed(E::invalidResponse("choices[0].message.content is not a string"))},
        {R"({"choices":[{"text":"x"}]})",
         failed(E::invalidResponse("choices[0].message.content is not a string"))},
    };
    for (const auto &[body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(OpenAICompatibleAdapter::parse(body, asked), expected);
    }
}

TEST(AssistantCodecTest, ChatCompletionsStreams) {
    // The sample mixes what a reader must tolerate: a delta with only a role, blanks before
    // "data:", none after it, a comment line, a data line that is not JSON, and a line ending in
    // CRLF. "Hel" and "lo" are joined, and the last model named, m-b, replaces m-a.
    const QByteArray stream = "data: {\"model\":\"m-a\",\"choices\":[{\"delta\":{\"role\":"
                              "\"assistant\"}}]}\n\n"
                              " \tdata:{\"choices\":[{\"delta\":{\"content\":\"Hel\"}}]}\n"
                              ": keep-alive\n"
                              "data: not json\n"
                              "data: {\"model\":\"m-b\",\"choices\":[{\"delta\":{\"content\":"
                              "\"lo\"}}]}\r\n"
                              "data: [DONE]\n";
    EXPECT_EQ(OpenAICompatibleAdapter::parseSSE(stream, "asked"), reply("Hello", "m-b"));
    // A stream that ends properly but brought no content is an error rather than an empty reply.
    EXPECT_EQ(OpenAICompatibleAdapter::parseSSE("data: {\"choices\":[{\"delta\":{}}]}\n"
                                                "data: [DONE]\n",
                                                "asked"),
              failed(E::invalidResponse("SSE stream contained no content deltas")));
    // A delta with invalid bytes still reads, with a replacement character.
    EXPECT_EQ(OpenAICompatibleAdapter::parseSSE("data: {\"choices\":[{\"delta\":{\"content\":"
                                                "\"a\xff\"}}]}",
                                                "asked"),
              reply(u"a\uFFFD"_qs, "asked"));
}

TEST(AssistantCodecTest, MessagesReplies) {
    const QString asked = QStringLiteral("asked");
    // Text blocks are joined in order and blocks of other types are skipped. Usage needs both
    // counts. A body with an error object fails even without a message, using fixed words instead.
    // Blocks whose text adds up to nothing count as no text, unlike chat completions, where an
    // empty string is a valid reply.
    const std::pair<const char *, std::expected<AssistantReply, AssistantProviderError>> cases[] = {
        {R"({"model":"claude-x","content":[{"type":"text","text":"Hel"},)"
         R"({"type":"tool_use","id":"t"},{"type":"text","text":"lo"}],)"
         R"("usage":{"input_tokens":4,"output_tokens":2}})",
         reply("Hello", "claude-x", AssistantUsage{4, 2})},
        {R"({"content":[{"type":"text","text":"x"}],"usage":{"output_tokens":2}})",
         reply("x", asked)},
        {R"({"error":{"type":"overloaded","message":"busy"}})",
         failed(E::invalidResponse("Messages error: busy"))},
        {R"({"error":{}})", failed(E::invalidResponse("Messages error: unknown Messages error"))},
        {R"({"content":[]})", failed(E::invalidResponse("no content array"))},
        {R"({"content":"text"})", failed(E::invalidResponse("no content array"))},
        {R"({"content":[{"type":"text","text":""},{"type":"image"}]})",
         failed(E::invalidResponse("content array has no text blocks"))},
        {"", failed(E::invalidResponse("body is not JSON"))},
    };
    for (const auto &[body, expected] : cases) {
        SCOPED_TRACE(body);
        EXPECT_EQ(AnthropicMessagesAdapter::parseJSON(body, asked), expected);
    }
}

TEST(AssistantCodecTest, MessagesStreams) {
    // Input tokens come from message_start and output tokens from message_delta. The output counts
    // are running totals, so the last one stands: 5, not 3 + 5 = 8. The input_json_delta event
    // adds nothing to the text.
    const QByteArray full =
        "event: message_start\n"
        "data: {\"type\":\"message_start\",\"message\":{\"model\":\"claude-y\",\"usage\":"
        "{\"input_tokens\":9}}}\n\n"
        "event: content_block_delta\n"
        "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":"
        "\"Hi \"}}\n"
        "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"input_json_delta\","
        "\"partial_json\":\"{}\"}}\n"
        "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":"
        "\"there\"}}\n"
        "data: {\"type\":\"message_delta\",\"usage\":{\"output_tokens\":3}}\n"
        "data: {\"type\":\"message_delta\",\"usage\":{\"output_tokens\":5}}\n";
    // There is no "event:" line here, so it is the type inside the data that tells the parser what
    // it is reading.
    const QByteArray deltaOnly = "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":"
                                 "\"text_delta\",\"text\":\"x\"}}\n";
    // Without a message_start the input count is unknown and reads as 0. In a plain JSON reply the
    // same gap would discard usage altogether.
    const QByteArray outputOnly =
        deltaOnly + "data: {\"type\":\"message_delta\",\"usage\":{\"output_tokens\":12}}\n";
    // An empty model name given by the stream is kept as empty, while a stream that names none
    // gets the model asked for.
    const QByteArray emptyModel =
        "data: {\"type\":\"message_start\",\"message\":{\"model\":\"\"}}\n" + deltaOnly;
    // An error in the middle of a stream fails the whole reply: the text before it is not
    // returned, and the text after it does not rescue it.
    const QByteArray broken = deltaOnly +
                              "event: error\ndata: {\"type\":\"error\",\"error\":{\"type\":"
                              "\"overloaded_error\",\"message\":\"Overloaded\"}}\n" +
                              deltaOnly;
    const std::pair<QByteArray, std::expected<AssistantReply, AssistantProviderError>> cases[] = {
        {full, reply("Hi there", "claude-y", AssistantUsage{9, 5})},
        {outputOnly, reply("x", "asked", AssistantUsage{0, 12})},
        {deltaOnly, reply("x", "asked")},
        {emptyModel, reply("x", "")},
        {broken, failed(E::invalidResponse("Messages stream error: Overloaded"))},
        {"data: {\"type\":\"error\"}\n",
         failed(E::invalidResponse("Messages stream error: unknown"))},
        {"event: ping\ndata: {\"type\":\"ping\"}\n",
         failed(E::invalidResponse("SSE stream contained no content_block_delta text"))},
    };
    for (const auto &[body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(AnthropicMessagesAdapter::parseSSE(body, "asked"), expected);
    }
}

TEST(AssistantCodecTest, MessagesReplyIsReadAsAStreamWhenItLooksLikeOne) {
    // The decision rests on how the body begins, after leading white space, and not on a header.
    // "data:" inside a JSON key does not count, and 70 blanks are more than the check will look
    // past.
    const std::pair<QByteArray, bool> sniffs[] = {
        {"event: message_start\ndata: {}", true},
        {"\n\n  data: {}", true},
        {"{\"data:\":1}", false},
        {"", false},
        {QByteArray(70, ' ') + "data:", false},
    };
    for (const auto &[body, stream] : sniffs)
        EXPECT_EQ(AssistantHTTPResponse({200, body}).contentTypeIsEventStream(), stream)
            << body.toStdString();

    auto transport = std::make_shared<RecordingTransport>();
    // The request asked for no stream, yet the server may send one anyway. The adapter then
    // switches to the stream parser by itself.
    transport->answerWith(200, "event: content_block_delta\n"
                               "data: {\"type\":\"content_block_delta\",\"delta\":{\"type\":"
                               "\"text_delta\",\"text\":\"streamed\"}}\n");
    const auto got = await(
        AnthropicMessagesAdapter("https://x.example/v1", transport).send(threeTurns(), "k", 1024));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, QStringLiteral("streamed"));
    EXPECT_TRUE(got->unverified);
}

TEST(AssistantProbeTest, ListsModelsOrCompletesOnce) {
    // Two providers are checked with a tiny chat completion, and the five below by fetching their
    // model list.
    EXPECT_EQ(AssistantProbe::method(AssistantProviderCatalog::provider(ID::opencode)),
              AssistantProbeMethod::minimalCompletion);
    EXPECT_EQ(AssistantProbe::method(AssistantProviderCatalog::provider(ID::cloudflareWorkersAI)),
              AssistantProbeMethod::minimalCompletion);
    for (const ID id : {ID::openai, ID::anthropic, ID::grok, ID::openrouter, ID::huggingface})
        EXPECT_EQ(AssistantProbe::method(AssistantProviderCatalog::provider(id)),
                  AssistantProbeMethod::listModels);

    struct Case {
        const char *name;
        int status;
        const char *body;
        AssistantProbeResult expected;
    };
    using M = AssistantProbeMethod;
    // In the first row one entry has no id, which leaves six. They sort with capitals first as
    // Zed, a, b, c, d, gpt-4o, so four are named and 6 - 4 = 2 are counted. Exactly four need no
    // suffix. An empty list still proves that the provider is reachable, but a missing list does
    // not.
    const Case cases[] = {
        {"six",
         200,
         R"({"data":[{"id":"gpt-4o"},{"id":"b"},{"id":"Zed"},{"id":"a"},{"id":"c"},{"x":1},)"
         R"({"id":"d"}]})",
         {true, M::listModels, u"reachable — models: Zed, a, b, c (+2 more)"_qs}},
        {"four",
         200,
         R"({"data":[{"id":"d"},{"id":"c"},{"id":"b"},{"id":"a"}]})",
         {true, M::listModels, u"reachable — models: a, b, c, d"_qs}},
        {"empty", 200, R"({"data":[]})", {true, M::listModels, "reachable (model list empty)"}},
        {"no data",
         200,
         R"({"object":"list"})",
         {false, M::listModels, u"Unexpected response shape — model list has no data array"_qs}},
        {"not json",
         200,
         "<html>",
         {false, M::listModels, u"Unexpected response shape — model list body is not JSON"_qs}},
        {"rejected", 401, "{}", {false, M::listModels, E::httpStatus(401, {}).message()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto transport = std::make_shared<RecordingTransport>();
        transport->answerWith(c.status, c.body);
        EXPECT_EQ(await(AssistantProbe::probe(AssistantProviderCatalog::provider(ID::openai), "m",
                                              "https://api.example/v1", "sk", transport)),
                  c.expected);
        // One request is made in each case, the rejected one included, so a probe does not retry.
        ASSERT_EQ(transport->exchanges.size(), 1);
        // Fetching the list has no body and so no Content-Type. The configured model "m" is
        // neither sent nor compared with the list.
        EXPECT_EQ(transport->exchanges.front(),
                  (AssistantHTTPExchange{"GET",
                                         QUrl("https://api.example/v1/models"),
                                         {{"Authorization", "Bearer sk"}},
                                         {}}));
    }

    auto transport = std::make_shared<RecordingTransport>();
    transport->answerWith(200, R"({"data":[]})");
    await(AssistantProbe::probe(AssistantProviderCatalog::provider(ID::anthropic), "m",
                                "https://api.example/v1", "sk-ant", transport));
    // The model list for this provider uses the same key and version headers as its messages do.
    EXPECT_EQ(transport->exchanges.front().headers,
              (AssistantHeaders{{"anthropic-version", "2023-06-01"}, {"x-api-key", "sk-ant"}}));

    transport->exchanges.clear();
    transport->answerWith(200, chatReply("pong", "served-model"));
    // The model in the detail is the one named in the reply, not the "qwen" that was asked for.
    EXPECT_EQ(await(AssistantProbe::probe(AssistantProviderCatalog::provider(ID::opencode), "qwen",
                                          "https://code.example/v1", "sk", transport)),
              (AssistantProbeResult{true, M::minimalCompletion,
                                    u"reachable — minimal completion round-trip ok (model: "
                                    u"served-model)"_qs}));
    ASSERT_EQ(transport->exchanges.size(), 1);
    EXPECT_EQ(transport->exchanges.front().body.toStdString(),
              R"({"messages":[{"content":"ping","role":"user"}],"model":"qwen","stream":false})");

    // A missing base URL sends nothing; so does one that would carry the key in clear.
    transport->exchanges.clear();
    // A base URL of one blank is trimmed to nothing, and the result is a failed probe with an
    // explanation instead of a call to the transport.
    EXPECT_EQ(await(AssistantProbe::probe(AssistantProviderCatalog::provider(ID::openai), "m", " ",
                                          "sk", transport)),
              (AssistantProbeResult{false, M::listModels,
                                    u"Not configured — base URL is required (this provider needs "
                                    u"your own endpoint URL)"_qs}));
    // The method is reported even when the probe is refused before sending, so the result still
    // tells which check was meant.
    EXPECT_EQ(await(AssistantProbe::probe(AssistantProviderCatalog::provider(ID::opencode), "m",
                                          "http://code.example/v1", "sk", transport))
                  .method,
              M::minimalCompletion);
    EXPECT_TRUE(transport->exchanges.isEmpty());

    // An error that comes from the transport and not from a provider keeps its own words behind
    // the "Probe failed" prefix.
    transport->answer = [](const AssistantHTTPExchange &) {
        return std::unexpected(AssistantFailure(AssistantForeignError{"socket gone"}));
    };
    EXPECT_EQ(await(AssistantProbe::probe(AssistantProviderCatalog::provider(ID::grok), "m",
                                          "https://api.example/v1", "sk", transport))
                  .detail,
              u"Probe failed — socket gone"_qs);
}

// The sender looks at readiness first, then at the key, and only then contacts the provider. Both
// refusals appear as a configuration error carrying the readiness message.
TEST(AssistantSenderTest, RefusesWithoutReadinessOrKeyAndPicksTheCodec) {
    FakeKeys keys;
    auto transport = std::make_shared<RecordingTransport>();
    transport->answerWith(200, chatReply("fine"));
    const QList<AssistantTurn> turns{{"user", "hello"}};

    // The key store is empty as well, yet the error names the missing model, because readiness is
    // settled before a key is looked up.
    const auto notReady = await(AssistantSender::send(
        turns, AssistantReadiness::missingModel(ID::grok), keys.store, transport));
    EXPECT_EQ(notReady, std::unexpected(AssistantFailure(E::notConfigured(
                            u"Missing model id — set the model in Settings › Assistant (Grok "
                            u"(xAI))."_qs))));
    // Readiness claims that everything is set, but the key is gone. The key is looked up at the
    // time of sending, so this is noticed there. The blank after the model name is for the check
    // of the body further down.
    const AssistantConfig openai{ID::openai, "gpt-4o ", "https://api.example/v1"};
    const auto keyGone = await(
        AssistantSender::send(turns, AssistantReadiness::ready(openai), keys.store, transport));
    EXPECT_EQ(keyGone, std::unexpected(AssistantFailure(E::notConfigured(
                           AssistantReadiness::missingKey(ID::openai).message()))));
    // Neither refusal reached the transport.
    EXPECT_TRUE(transport->exchanges.isEmpty());

    // The same readiness value now succeeds, since only the content of the key store has changed.
    keys.put(ID::openai, "sk-o");
    const auto sent = await(
        AssistantSender::send(turns, AssistantReadiness::ready(openai), keys.store, transport));
    ASSERT_TRUE(sent);
    EXPECT_EQ(*sent, reply("fine", "m-1"));
    EXPECT_TRUE(transport->exchanges.back().body.contains(R"("model":"gpt-4o ")"))
        << "the model goes out as configured";

    keys.put(ID::anthropic, "sk-a");
    transport->answerWith(200, R"({"content":[{"type":"text","text":"hi"}]})");
    // The provider in the configuration selects the messages protocol. No limit is passed here, so
    // the 1024 in the body is supplied by the sender.
    ASSERT_TRUE(await(AssistantSender::send(
        turns,
        AssistantReadiness::ready({ID::anthropic, "claude-sonnet-4-5", "https://api.example/v1"}),
        keys.store, transport)));
    EXPECT_EQ(transport->exchanges.back().url, QUrl("https://api.example/v1/messages"));
    EXPECT_TRUE(transport->exchanges.back().body.startsWith(R"({"max_tokens":1024,)"));
    EXPECT_TRUE(transport->exchanges.back().body.endsWith(R"("stream":false})"));
}

// The two attribution headers are added only for OpenRouter and only after the person has opted
// in.
TEST(AssistantSenderTest, AttributionFollowsTheOptInAtEverySend) {
    FakeKeys keys;
    keys.put(ID::openrouter, "sk-or");
    keys.put(ID::openai, "sk-o");
    auto transport = std::make_shared<RecordingTransport>();
    transport->answerWith(200, chatReply("x"));
    // The helper returns just the header names of the latest exchange, since their presence is
    // what matters here and not their values.
    const auto send = [&](ID id) {
        const auto sent = await(AssistantSender::send(
            {{"user", "q"}}, AssistantReadiness::ready({id, "m", "https://api.example/v1"}),
            keys.store, transport));
        EXPECT_TRUE(sent);
        return QStringList(transport->exchanges.back().headers.keys());
    };
    const QStringList plain{"Authorization", "Content-Type"};
    EXPECT_EQ(send(ID::openrouter), plain);
    // The opt-in is written to the shared standard defaults and not passed to send. The next send
    // picks it up at once, with no adapter or configuration to rebuild.
    UserDefaults::standard().setBool(AssistantProviderCatalog::attributionOptInKey(), true);
    EXPECT_EQ(send(ID::openrouter),
              (QStringList{"Authorization", "Content-Type", "HTTP-Referer", "X-Title"}));
    // The opt-in is still on, but another provider's request stays as it was.
    EXPECT_EQ(send(ID::openai), plain);
}

} // namespace
