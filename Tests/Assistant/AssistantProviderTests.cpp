#include "AssistantTestSupport.h"

#include "Overbrow/Assistant/AssistantConfigStore.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace assistanttest;
using ID = AssistantProviderID;

namespace {

class AssistantProviderTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    UserDefaults defaults{QString::fromStdString((dir / "defaults.json").string())};
    AssistantConfigStore configs{defaults};
    FakeKeys keys;
};

TEST(AssistantCatalogTest, ListsTheSevenProvidersInOrderWithTheirFacts) {
    struct Row {
        ID id;
        const char *raw;
        const char16_t *name;
        bool ownEndpoint;
        AssistantCodec codec;
        const char *model;
    };
    const Row rows[] = {
        {ID::openai, "openai", u"OpenAI", false, AssistantCodec::openAICompatible, "gpt-4o-mini"},
        {ID::anthropic, "anthropic", u"Anthropic", false, AssistantCodec::anthropicMessages,
         "claude-sonnet-4-5"},
        {ID::grok, "grok", u"Grok (xAI)", false, AssistantCodec::openAICompatible, "grok-4"},
        {ID::opencode, "opencode", u"OpenCode", true, AssistantCodec::openAICompatible, ""},
        {ID::openrouter, "openrouter", u"OpenRouter", false, AssistantCodec::openAICompatible,
         "openrouter/auto"},
        {ID::huggingface, "huggingface", u"HuggingFace", false, AssistantCodec::openAICompatible,
         "meta-llama/Llama-3.1-8B-Instruct"},
        {ID::cloudflareWorkersAI, "cloudflare-workers-ai", u"Cloudflare Workers AI", true,
         AssistantCodec::openAICompatible, ""},
    };
    const auto &all = AssistantProviderCatalog::all();
    ASSERT_EQ(all.size(), 7);
    for (int i = 0; i < 7; ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.raw);
        const AssistantProvider &provider = AssistantProviderCatalog::provider(row.id);
        EXPECT_EQ(all[i], provider);
        EXPECT_EQ(provider.id, row.id);
        EXPECT_EQ(AssistantProviderIDs::rawValue(row.id), QString::fromLatin1(row.raw));
        EXPECT_EQ(AssistantProviderIDs::fromRawValue(QString::fromLatin1(row.raw)), row.id);
        EXPECT_EQ(provider.displayName, QString::fromUtf16(row.name));
        EXPECT_EQ(provider.requiresUserBaseURL, row.ownEndpoint);
        EXPECT_EQ(provider.defaultBaseURL.isEmpty(), row.ownEndpoint);
        if (!row.ownEndpoint) {
            EXPECT_TRUE(provider.defaultBaseURL.startsWith(u"https://"));
            EXPECT_FALSE(provider.defaultBaseURL.endsWith(u'/'));
        }
        EXPECT_EQ(provider.codec, row.codec);
        EXPECT_EQ(provider.authShape, row.codec == AssistantCodec::anthropicMessages
                                          ? AssistantAuthShape::apiKeyHeader
                                          : AssistantAuthShape::bearer);
        EXPECT_EQ(provider.defaultModel, QString::fromLatin1(row.model));
    }
    EXPECT_TRUE(
        AssistantProviderCatalog::provider(ID::openrouter).defaultBaseURL.endsWith(u"/api/v1"));
    EXPECT_EQ(AssistantProviderIDs::fromRawValue(QStringLiteral("OpenAI")), std::nullopt);
    EXPECT_EQ(AssistantProviderIDs::fromRawValue(QStringLiteral("cloudflareWorkersAI")),
              std::nullopt);
}

TEST(AssistantCatalogTest, EncodesItsEnumerationsAsTheirNames) {
    EXPECT_EQ(AssistantProviderIDs::toJSON(ID::cloudflareWorkersAI).canonical(),
              "\"cloudflare-workers-ai\"");
    EXPECT_EQ(toJSON(AssistantAuthShape::apiKeyHeader).canonical(), R"({"apiKeyHeader":{}})");
    EXPECT_EQ(toJSON(AssistantCodec::anthropicMessages).canonical(), R"({"anthropicMessages":{}})");
    EXPECT_EQ(codecFromJSON(json(R"({"openAICompatible":{}})")), AssistantCodec::openAICompatible);
    const QString wrongCount = QStringLiteral("Invalid number of keys found, expected one.");
    EXPECT_EQ(authShapeFromJSON(json("{}")), std::unexpected(wrongCount));
    EXPECT_EQ(authShapeFromJSON(json(R"({"bearer":{},"apiKeyHeader":{}})")),
              std::unexpected(wrongCount));
}

TEST_F(AssistantProviderTest, AttributionGoesOnlyToOpenRouterWhenOptedIn) {
    const auto &openRouter = AssistantProviderCatalog::provider(ID::openrouter);
    EXPECT_FALSE(AssistantProviderCatalog::attributionEnabled(defaults));
    EXPECT_TRUE(AssistantProviderCatalog::attributionHeaders(openRouter, false).isEmpty());
    EXPECT_TRUE(AssistantProviderCatalog::attributionHeaders(
                    AssistantProviderCatalog::provider(ID::openai), true)
                    .isEmpty());
    const AssistantHeaders headers = AssistantProviderCatalog::attributionHeaders(openRouter, true);
    EXPECT_EQ(headers.keys(), (QStringList{"HTTP-Referer", "X-Title"}));
    EXPECT_EQ(headers.value("X-Title"), QStringLiteral("Tarnwick notch shell"));
    defaults.setBool(AssistantProviderCatalog::attributionOptInKey(), true);
    EXPECT_TRUE(AssistantProviderCatalog::attributionEnabled(defaults));
    EXPECT_EQ(AssistantProviderCatalog::attributionOptInKey(),
              QStringLiteral("assistant.openrouterAttributionHeaders"));
}

TEST_F(AssistantProviderTest, ConfigFallsBackToTheCatalogueAndTrimsOnlyTheBaseURL) {
    EXPECT_EQ(AssistantConfigStore::modelKey(ID::cloudflareWorkersAI),
              QStringLiteral("tarnwick.shell.assistant.cloudflare-workers-ai.model"));
    EXPECT_EQ(AssistantConfigStore::baseURLKey(ID::openai),
              QStringLiteral("tarnwick.shell.assistant.openai.baseURL"));

    EXPECT_EQ(configs.config(ID::openai),
              (AssistantConfig{ID::openai, "gpt-4o-mini", "https://api.openai.com/v1"}));
    EXPECT_EQ(configs.config(ID::opencode), (AssistantConfig{ID::opencode, "", ""}));

    configs.setBaseURL(QStringLiteral("  https://code.example/v1 \n"), ID::opencode);
    configs.setModel(QStringLiteral(" qwen "), ID::opencode);
    EXPECT_EQ(configs.baseURL(ID::opencode), QStringLiteral("  https://code.example/v1 \n"));
    EXPECT_EQ(configs.config(ID::opencode),
              (AssistantConfig{ID::opencode, " qwen ", "https://code.example/v1"}));

    // Empty texts read as absent; blanks as the default base URL but as a model of blanks.
    configs.setModel(QString(), ID::openai);
    configs.setBaseURL(QStringLiteral("   "), ID::openai);
    EXPECT_EQ(configs.config(ID::openai),
              (AssistantConfig{ID::openai, "gpt-4o-mini", "https://api.openai.com/v1"}));
    configs.setModel(QStringLiteral("   "), ID::openai);
    EXPECT_EQ(configs.model(ID::openai), QStringLiteral("   "));
}

TEST_F(AssistantProviderTest, ReadinessChecksBaseURLThenModelThenKey) {
    using R = AssistantReadiness;
    struct Case {
        const char *name;
        ID id;
        const char *model;
        const char *baseURL;
        bool key;
        R expected;
    };
    const AssistantConfig openai{ID::openai, "gpt-4o-mini", "https://api.openai.com/v1"};
    const AssistantConfig trailing{ID::openai, "gpt-4o ", "https://api.openai.com/v1"};
    const Case cases[] = {
        {"defaults with a key", ID::openai, nullptr, nullptr, true, R::ready(openai)},
        {"defaults without a key", ID::openai, nullptr, nullptr, false, R::missingKey(ID::openai)},
        {"own endpoint, nothing stored", ID::opencode, nullptr, nullptr, true,
         R::missingBaseURL(ID::opencode)},
        {"own endpoint, no key either", ID::opencode, nullptr, nullptr, false,
         R::missingBaseURL(ID::opencode)},
        {"own endpoint, base only", ID::cloudflareWorkersAI, nullptr, "https://cf.example/v1", true,
         R::missingModel(ID::cloudflareWorkersAI)},
        {"model of blanks", ID::grok, "   ", nullptr, true, R::missingModel(ID::grok)},
        {"model with a trailing blank", ID::openai, "gpt-4o ", nullptr, true, R::ready(trailing)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults fresh(
            QString::fromStdString((dir / (std::string(c.name) + ".json")).string()));
        AssistantConfigStore store(fresh);
        FakeKeys k;
        if (c.model)
            store.setModel(QString::fromLatin1(c.model), c.id);
        if (c.baseURL)
            store.setBaseURL(QString::fromLatin1(c.baseURL), c.id);
        if (c.key)
            k.put(c.id, QStringLiteral("sk-test"));
        const R readiness = AssistantConfigResolver::resolve(c.id, store, *k.store);
        EXPECT_EQ(readiness, c.expected);
        EXPECT_EQ(readiness.isReady(), c.expected.kind == R::Kind::ready);
    }
    // The missing cases carry the provider's id, whatever the config says.
    EXPECT_EQ(AssistantConfigResolver::resolve(AssistantProviderCatalog::provider(ID::grok),
                                               AssistantConfig{ID::openai, "m", ""}, *keys.store),
              R::missingBaseURL(ID::grok));
}

TEST(AssistantTextsTest, ReadinessAndErrorMessages) {
    using R = AssistantReadiness;
    using E = AssistantProviderError;
    const std::pair<QString, QString> cases[] = {
        {R::ready({}).message(), u"Ready — sends chat turns to the configured provider; replies "
                                 u"are UNVERIFIED model output."_qs},
        {R::missingKey(ID::openrouter).message(),
         u"Missing API key — set one in Settings › Assistant (OpenRouter)."_qs},
        {R::missingModel(ID::cloudflareWorkersAI).message(),
         u"Missing model id — set the model in Settings › Assistant (Cloudflare Workers AI)."_qs},
        {R::missingBaseURL(ID::opencode).message(),
         u"Missing base URL — this provider needs your own endpoint URL (OpenCode)."_qs},
        {E::notConfigured("x").message(), u"Not configured — x"_qs},
        {E::network("offline").message(), u"Network error — offline"_qs},
        {E::invalidResponse("odd").message(), u"Unexpected response shape — odd"_qs},
        {E::httpStatus(401, "secret body").message(),
         u"Rejected (HTTP 401) — the API key was not accepted. Check the key in Settings › "
         u"Assistant."_qs},
        {E::httpStatus(403, "b").message(),
         u"Rejected (HTTP 403) — the key does not have access to this model or endpoint."_qs},
        {E::httpStatus(404, "b").message(),
         u"Not found (HTTP 404) — the base URL or model id is wrong. Check the provider's base "
         u"URL and model."_qs},
        {E::httpStatus(502, "").message(), u"Endpoint returned HTTP 502."_qs},
        {E::httpStatus(500, "boom").message(), u"Endpoint returned HTTP 500: boom"_qs},
        {failureText(AssistantForeignError{"odd thing"}, u"Send failed — "_qs),
         u"Send failed — odd thing"_qs},
    };
    for (const auto &[got, want] : cases)
        EXPECT_EQ(got, want);
}

TEST_F(AssistantProviderTest, KeyStoreRoundTripsAndReportsRefusalsByCode) {
    AssistantKeychainKeyStore &store = *keys.store;
    EXPECT_FALSE(store.hasKey(ID::anthropic));
    EXPECT_EQ(await(store.key(ID::anthropic)), std::nullopt);
    EXPECT_TRUE(await(store.clearKey(ID::anthropic))) << "no key is no error";

    ASSERT_TRUE(await(store.setKey(QStringLiteral("sk-ant-1"), ID::anthropic)));
    EXPECT_TRUE(store.hasKey(ID::anthropic));
    EXPECT_FALSE(store.hasKey(ID::openai));
    EXPECT_EQ(await(store.key(ID::anthropic)), QStringLiteral("sk-ant-1"));
    EXPECT_EQ(keys.secrets->items.keys().front(),
              (QPair<QString, QString>{"app.vantrel.assistant", "anthropic"}));

    // A key of blanks is stored as it is; an empty one is refused and keeps the stored key.
    ASSERT_TRUE(await(store.setKey(QStringLiteral("  "), ID::grok)));
    EXPECT_EQ(keys.stored(ID::grok), QStringLiteral("  "));
    EXPECT_EQ(await(store.setKey(QString(), ID::anthropic)),
              std::unexpected(AssistantFailure(
                  AssistantProviderError::notConfigured("an empty key cannot be stored"))));
    EXPECT_EQ(keys.stored(ID::anthropic), QStringLiteral("sk-ant-1"));

    // A refused write leaves the earlier key: writes go over the item in place.
    const int removes = keys.secrets->removes;
    keys.secrets->refuseWrites = SecretStoreFailure{4, QStringLiteral("denied sk-ant-2")};
    const auto refused = await(store.setKey(QStringLiteral("sk-ant-2"), ID::anthropic));
    ASSERT_FALSE(refused);
    EXPECT_EQ(failureText(refused.error(), {}),
              u"Network error — Keyring write failed (Secret Service error 4)"_qs);
    EXPECT_EQ(keys.stored(ID::anthropic), QStringLiteral("sk-ant-1"));
    EXPECT_EQ(keys.secrets->removes, removes);
    keys.secrets->refuseWrites.reset();

    keys.secrets->refuseRemoves = SecretStoreFailure{2, {}};
    const auto kept = await(store.clearKey(ID::anthropic));
    ASSERT_FALSE(kept);
    EXPECT_EQ(failureText(kept.error(), {}),
              u"Network error — Keyring delete failed (Secret Service error 2)"_qs);
    keys.secrets->refuseRemoves.reset();

    // A refused read reads as no key; bytes that are not UTF-8 read with replacements.
    keys.secrets->refuseReads = SecretStoreFailure{5, {}};
    EXPECT_EQ(await(store.key(ID::anthropic)), std::nullopt);
    keys.secrets->refuseReads.reset();
    keys.secrets->items.insert({"app.vantrel.assistant", "openai"}, QByteArray("k\xff", 2));
    EXPECT_EQ(await(store.key(ID::openai)), u"k\uFFFD"_qs);

    ASSERT_TRUE(await(store.clearKey(ID::anthropic)));
    EXPECT_FALSE(store.hasKey(ID::anthropic));
    EXPECT_EQ(await(store.key(ID::anthropic)), std::nullopt);
}

} // namespace
