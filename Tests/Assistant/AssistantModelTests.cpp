/*
 * Drives the chat model and the settings model against fake key storage and a transport that
 * records each request and gives scripted answers. Both models are built over the same key store,
 * transport and standard UserDefaults, which is how a change made through one reaches the other.
 * Sends, probes and key changes finish later, so tests wait on a visible state change before
 * checking results, while refusals are checked straight after the call.
 */
#include "AssistantTestSupport.h"

#include "Overbrow/Assistant/AssistantChatModel.h"
#include "Overbrow/Assistant/AssistantSettingsModel.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace assistanttest;
using ID = AssistantProviderID;
using Sender = AssistantChatModel::Row::Sender;

namespace {

class AssistantModelTest : public ::testing::Test {
protected:
    // Tests that script no answer of their own get this successful reply. The transport's member
    // initializer has run before this body, so it can be used here.
    AssistantModelTest() { transport->answerWith(200, chatReply("Hi there", "gpt-4o-2024")); }

    // Each call makes a new model over the shared stores, so a test can hold a chat and a settings
    // pane side by side.
    std::unique_ptr<AssistantChatModel> chat() {
        return std::make_unique<AssistantChatModel>(AssistantConfigStore(UserDefaults::standard()),
                                                    keys.store, transport);
    }
    std::unique_ptr<AssistantSettingsModel> settings() {
        return std::make_unique<AssistantSettingsModel>(
            AssistantConfigStore(UserDefaults::standard()), keys.store, transport);
    }
    // The turns of an exchange, as (role, content) pairs.
    static QList<AssistantTurn> turns(const AssistantHTTPExchange &exchange) {
        // Works only for chat requests: the body must hold a messages array whose entries have a
        // string role and content, since each lookup is dereferenced unchecked.
        QList<AssistantTurn> out;
        const tarnwick::JSONValue body = json(exchange.body);
        for (const tarnwick::JSONValue &m : *body["messages"]->arrayValue())
            out.push_back({QString::fromStdString(*m["role"]->stringValue()),
                           QString::fromStdString(*m["content"]->stringValue())});
        return out;
    }
    void send(AssistantChatModel &model, const QString &text) {
        model.setDraft(text);
        model.sendDraft();
        // Returns once the exchange has ended, whether it succeeded or failed. A timeout here
        // leaves only this helper, so the calling test still runs on.
        ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    }

    FakeKeys keys;
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
};

// The rows are also the history sent with each request. A failed send adds no assistant row but
// leaves its user row, so the requests carry 1, 3 and then 4 turns.
TEST_F(AssistantModelTest, ChatSendsTheWholeConversationAndKeepsFailedTurns) {
    keys.put(ID::openai, "sk-o");
    auto model = chat();
    // The blanks and the newline around the text are dropped before it becomes a row, so the row
    // and the request hold the same trimmed text.
    send(*model, QStringLiteral("  What is up?\n"));
    EXPECT_EQ(model->draft(), QString());
    ASSERT_EQ(model->rows().size(), 2);
    EXPECT_EQ(model->rows()[0].sender, Sender::user);
    EXPECT_EQ(model->rows()[0].text, QStringLiteral("What is up?"));
    EXPECT_FALSE(model->rows()[0].unverified);
    EXPECT_EQ(model->rows()[1].sender, Sender::assistant);
    EXPECT_EQ(model->rows()[1].text, QStringLiteral("Hi there"));
    EXPECT_EQ(model->rows()[1].modelLabel, QStringLiteral("gpt-4o-2024"));
    // Replies are marked unverified, while the user's own row is not.
    EXPECT_TRUE(model->rows()[1].unverified);
    EXPECT_NE(model->rows()[0].id, model->rows()[1].id);
    EXPECT_EQ(turns(transport->exchanges.back()), (QList<AssistantTurn>{{"user", "What is up?"}}));

    transport->answerWith(500, "overloaded");
    send(*model, QStringLiteral("Second"));
    EXPECT_EQ(model->lastError(), QStringLiteral("Endpoint returned HTTP 500: overloaded"));
    // Two rows from the first exchange plus the failed user turn; the error is kept in lastError
    // and not as a row.
    EXPECT_EQ(model->rows().size(), 3);
    EXPECT_EQ(turns(transport->exchanges.back()),
              (QList<AssistantTurn>{
                  {"user", "What is up?"}, {"assistant", "Hi there"}, {"user", "Second"}}));

    // Fails without any HTTP response, which gives a different message from the status error
    // above.
    transport->answer = [](const AssistantHTTPExchange &) {
        return std::unexpected(AssistantFailure(AssistantForeignError{"pipe closed"}));
    };
    send(*model, QStringLiteral("Third"));
    EXPECT_EQ(model->lastError(), u"Send failed — pipe closed"_qs);
    EXPECT_EQ(turns(transport->exchanges.back()).size(), 4) << "both failed turns go again";
    // Skipping the first exchange leaves two user turns in a row, sent as separate messages and
    // not merged.
    EXPECT_EQ(turns(transport->exchanges.back()).mid(2),
              (QList<AssistantTurn>{{"user", "Second"}, {"user", "Third"}}));

    transport->answerWith(200, chatReply("ok"));
    send(*model, QStringLiteral("Fourth"));
    EXPECT_EQ(model->lastError(), std::nullopt) << "a send clears the last error";
}

// Both refusals keep the draft so the user loses nothing. Blank text is ignored silently, while a
// missing key is reported through lastError.
TEST_F(AssistantModelTest, ChatRefusesBlankAndUnreadySendsWithoutARequest) {
    auto model = chat();
    model->setDraft(QStringLiteral(" \n\t"));
    model->sendDraft();
    EXPECT_EQ(model->draft(), QStringLiteral(" \n\t"));
    EXPECT_EQ(model->lastError(), std::nullopt);

    model->setDraft(QStringLiteral("hello"));
    model->sendDraft();
    EXPECT_EQ(model->draft(), QStringLiteral("hello"));
    EXPECT_TRUE(model->rows().isEmpty());
    EXPECT_EQ(model->lastError(), AssistantReadiness::missingKey(ID::openai).message());
    // Refusals settle inside sendDraft itself, so these checks need no wait.
    EXPECT_TRUE(transport->exchanges.isEmpty());
    EXPECT_FALSE(model->busy());
}

TEST_F(AssistantModelTest, ChatIsBusyWhileASendIsInFlight) {
    keys.put(ID::openai, "sk-o");
    auto model = chat();
    // Holding the answer back keeps the send in flight, so the busy state can be checked without a
    // race.
    transport->hold();
    model->setDraft(QStringLiteral("hold on"));
    model->sendDraft();
    EXPECT_TRUE(model->busy());
    // The user row appears at once, before any reply; the assistant row follows after the release.
    EXPECT_EQ(model->rows().size(), 1);
    transport->release();
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(model->rows().size(), 2);
}

TEST_F(AssistantModelTest, ChatSelectionAndReadinessFollowTheStores) {
    keys.put(ID::openai, "sk-o");
    AssistantConfigStore(UserDefaults::standard()).setModel("grok-3", ID::grok);
    auto pane = settings();
    // The pane is put on Grok before the chat exists, to show that a new chat does not take over
    // the pane's provider.
    pane->load(ID::grok);
    auto model = chat();
    EXPECT_EQ(model->config().providerID, ID::openai) << "a new chat starts on OpenAI";
    EXPECT_TRUE(model->readiness().isReady());

    // This result and the failed send below give the switch to Grok something to drop and
    // something to keep.
    model->testConnection();
    ASSERT_TRUE(waitUntil([&] { return model->probeResult().has_value(); }));
    model->setDraft(QStringLiteral("kept"));
    transport->answerWith(401, {});
    send(*model, QStringLiteral("first"));
    ASSERT_TRUE(model->lastError());

    // Switching provider drops the probe result, which spoke for the old provider, but the
    // conversation and its last error stay.
    model->select(ID::grok);
    EXPECT_EQ(model->config(), (AssistantConfig{ID::grok, "grok-3", "https://api.x.ai/v1"}));
    EXPECT_EQ(model->readiness(), AssistantReadiness::missingKey(ID::grok));
    EXPECT_EQ(model->probeResult(), std::nullopt);
    EXPECT_EQ(model->rows().size(), 1);
    EXPECT_TRUE(model->lastError());
    EXPECT_EQ(pane->selectedProvider(), ID::grok);

    // A key saved in the settings counts from the next send or test on.
    pane->setKeyDraft(QStringLiteral("sk-grok"));
    pane->saveKey();
    ASSERT_TRUE(waitUntil([&] { return pane->hasKey(); }));
    // The chat last worked out that Grok had no key, so the test must look at the key store again
    // rather than rely on that.
    model->testConnection();
    // Any result ends this wait, good or bad, as the transport still answers 401; what matters is
    // the key in the request.
    ASSERT_TRUE(waitUntil([&] { return !model->probing() && model->probeResult(); }));
    EXPECT_EQ(transport->exchanges.back().headers.value("Authorization"),
              QStringLiteral("Bearer sk-grok"));

    // And a key cleared there stops the next send before anything goes out.
    pane->clearKey();
    ASSERT_TRUE(waitUntil([&] { return !pane->hasKey(); }));
    // Counted before both refused calls, so the comparison at the end covers the send and the
    // connection test together.
    const qsizetype sent = transport->exchanges.size();
    model->setDraft(QStringLiteral("after the clear"));
    model->sendDraft();
    EXPECT_EQ(model->lastError(), AssistantReadiness::missingKey(ID::grok).message());
    // The refused send also brings readiness up to date, without the provider being selected
    // again.
    EXPECT_EQ(model->readiness(), AssistantReadiness::missingKey(ID::grok));
    model->testConnection();
    EXPECT_EQ(model->probeResult(),
              (AssistantProbeResult{false, AssistantProbeMethod::listModels,
                                    AssistantReadiness::missingKey(ID::grok).message()}));
    EXPECT_EQ(transport->exchanges.size(), sent);
}

// A second test may start while the first is pending. Probing stays true until both have finished,
// and the result that lands last is the one shown.
TEST_F(AssistantModelTest, OverlappingProbesEachLandTheirResult) {
    keys.put(ID::openai, "sk-o");
    auto model = chat();
    transport->hold();
    // The counter lives inside the lambda and keeps its value between calls, so the first request
    // answered lists "first" and the next "second".
    transport->answer = [n = 0](const AssistantHTTPExchange &) mutable {
        return AssistantHTTPResponse{200, ++n == 1 ? R"({"data":[{"id":"first"}]})"
                                                   : R"({"data":[{"id":"second"}]})"};
    };
    model->testConnection();
    model->testConnection();
    EXPECT_TRUE(model->probing());
    // Both requests are recorded while still held, so the second was not refused or queued behind
    // the first.
    EXPECT_EQ(transport->exchanges.size(), 2);
    transport->release();
    ASSERT_TRUE(waitUntil([&] { return !model->probing(); }));
    ASSERT_TRUE(model->probeResult());
    EXPECT_TRUE(model->probeResult()->ok);
    EXPECT_EQ(model->probeResult()->detail, u"reachable — models: second"_qs);
}

TEST_F(AssistantModelTest, SettingsSaveKeysTrimmedAndNeverKeepTheField) {
    auto pane = settings();
    EXPECT_EQ(pane->selectedProvider(), ID::openai);
    EXPECT_EQ(pane->modelDraft(), QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(pane->baseURLDraft(), QString());
    EXPECT_EQ(pane->readiness(), AssistantReadiness::missingKey(ID::openai));

    // A field of blanks counts as empty and is turned down before the key store is touched, hence
    // zero writes.
    pane->setKeyDraft(QStringLiteral("  "));
    pane->saveKey();
    EXPECT_EQ(pane->lastError(),
              u"Not configured — the key field is empty — paste your API key first"_qs);
    EXPECT_FALSE(pane->hasKey());
    EXPECT_EQ(keys.secrets->writes, 0);

    pane->setKeyDraft(QStringLiteral("sk-live-1\n"));
    pane->saveKey();
    EXPECT_TRUE(pane->keyDraftIsEmpty()) << "emptied before the write";
    ASSERT_TRUE(waitUntil([&] { return pane->hasKey(); }));
    EXPECT_EQ(keys.stored(ID::openai), QStringLiteral("sk-live-1"));
    EXPECT_EQ(pane->lastError(), std::nullopt);
    EXPECT_TRUE(pane->readiness()->isReady());

    // A refused write keeps the stored key and says why, by the keyring's code.
    keys.secrets->refuseWrites = SecretStoreFailure{3, QStringLiteral("sk-live-2 refused")};
    pane->setKeyDraft(QStringLiteral("sk-live-2"));
    pane->saveKey();
    // Waiting for an error to appear works only because the successful save left none.
    ASSERT_TRUE(waitUntil([&] { return pane->lastError().has_value(); }));
    EXPECT_EQ(pane->lastError(),
              u"Network error — Keyring write failed (Secret Service error 3)"_qs);
    EXPECT_EQ(keys.stored(ID::openai), QStringLiteral("sk-live-1"));
    EXPECT_TRUE(pane->hasKey());
    keys.secrets->refuseWrites.reset();

    pane->clearKey();
    ASSERT_TRUE(waitUntil([&] { return !pane->hasKey(); }));
    // The refused write's error was still set before the clear, so a successful clear removes it
    // as well.
    EXPECT_EQ(pane->lastError(), std::nullopt);
    EXPECT_EQ(pane->readiness(), AssistantReadiness::missingKey(ID::openai));
}

TEST_F(AssistantModelTest, SettingsKeyTypedForOneProviderIsNotSavedForTheNext) {
    auto pane = settings();
    pane->setKeyDraft(QStringLiteral("sk-for-openai"));
    // Loading another provider empties the key field, so the save below fails as an empty field
    // and stores nothing under Anthropic.
    pane->load(ID::anthropic);
    EXPECT_TRUE(pane->keyDraftIsEmpty());
    pane->saveKey();
    EXPECT_EQ(keys.stored(ID::anthropic), std::nullopt);
    EXPECT_TRUE(pane->lastError());
    // Loading the provider that is already selected counts as a fresh load and clears the error
    // too.
    pane->load(ID::anthropic);
    EXPECT_EQ(pane->lastError(), std::nullopt) << "loading clears the error";
}

TEST_F(AssistantModelTest, SettingsSaveModelAndBaseURLTrimmedOfBlanks) {
    UserDefaults &defaults = UserDefaults::standard();
    auto pane = settings();
    pane->setModelDraft(QStringLiteral("  gpt-4.1 \t"));
    pane->saveModel();
    EXPECT_EQ(defaults.stringValue(AssistantConfigStore::modelKey(ID::openai)),
              QStringLiteral("gpt-4.1"));
    // Only the stored value is trimmed; the field keeps what the user typed.
    EXPECT_EQ(pane->modelDraft(), QStringLiteral("  gpt-4.1 \t"));
    pane->setModelDraft(QString());
    pane->saveModel();
    EXPECT_EQ(defaults.stringValue(AssistantConfigStore::modelKey(ID::openai)), QString());
    // An emptied model reads back as empty from the defaults, and the built-in name returns to the
    // field only on the next load.
    pane->load(ID::openai);
    EXPECT_EQ(pane->modelDraft(), QStringLiteral("gpt-4o-mini"));

    // This provider starts with neither a model nor a base URL. Readiness names one gap at a time:
    // with the key present it asks for the base URL first, then for the model.
    keys.put(ID::opencode, "sk-oc");
    pane->load(ID::opencode);
    EXPECT_EQ(pane->modelDraft(), QString());
    pane->saveModel();
    EXPECT_EQ(pane->readiness(), AssistantReadiness::missingBaseURL(ID::opencode));
    pane->setBaseURLDraft(QStringLiteral(" https://oc.example/v1 "));
    pane->saveBaseURL();
    EXPECT_EQ(defaults.stringValue(AssistantConfigStore::baseURLKey(ID::opencode)),
              QStringLiteral("https://oc.example/v1"));
    EXPECT_EQ(pane->readiness(), AssistantReadiness::missingModel(ID::opencode));
    pane->setModelDraft(QStringLiteral("qwen"));
    pane->saveModel();
    EXPECT_TRUE(pane->readiness()->isReady());
}

TEST_F(AssistantModelTest, SettingsTestConnectionProbesTheSelectedProvider) {
    auto pane = settings();
    pane->testConnection();
    EXPECT_EQ(pane->probeResult(),
              (AssistantProbeResult{false, AssistantProbeMethod::listModels,
                                    AssistantReadiness::missingKey(ID::openai).message()}));
    EXPECT_TRUE(transport->exchanges.isEmpty());

    // The key goes in behind the pane's back, and the load that follows also drops the earlier
    // probe result.
    keys.put(ID::anthropic, "sk-ant");
    pane->load(ID::anthropic);
    EXPECT_EQ(pane->probeResult(), std::nullopt);
    // The ids arrive as b, a and are expected as a, b, so the detail lists them in sorted order.
    transport->answerWith(200, R"({"data":[{"id":"claude-b"},{"id":"claude-a"}]})");
    pane->testConnection();
    ASSERT_TRUE(waitUntil([&] { return !pane->probing() && pane->probeResult(); }));
    EXPECT_EQ(pane->probeResult(),
              (AssistantProbeResult{true, AssistantProbeMethod::listModels,
                                    u"reachable — models: claude-a, claude-b"_qs}));
    EXPECT_EQ(transport->exchanges.back().url, QUrl("https://api.anthropic.com/v1/models"));

    // Ready when last worked out, but the key has gone since.
    keys.secrets->items.clear();
    pane->testConnection();
    // The earlier result was ok, so the wait is for that flag to flip, not for a result to exist.
    // It dereferences the result each time, so the old one must stay in place until the new one
    // replaces it.
    ASSERT_TRUE(waitUntil([&] { return !pane->probeResult()->ok; }));
    EXPECT_EQ(pane->probeResult()->detail, AssistantReadiness::missingKey(ID::anthropic).message());
}

} // namespace
