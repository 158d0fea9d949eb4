// The assistant chat as the open panel's gear tab, talking to the stand-in provider server
// with a key in the (in-memory) keyring.

#include "Assistant/AssistantTestSupport.h"
#include "Gallery/GalleryFixture.h"

#include "Overbrow/Assistant/AssistantChatModel.h"
#include "Overbrow/Assistant/AssistantConfigStore.h"
#include "Overbrow/Assistant/AssistantPageView.h"
#include "Overbrow/Assistant/AssistantPieces.h"
#include "Overbrow/Assistant/AssistantView.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Platform/SecretStore.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/CaughtStore.h"

#include <QAbstractButton>
#include <QTest>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

// The keyring of the process for the test's length: one in memory.
class InMemoryKeyring {
public:
    InMemoryKeyring() { SecretStore::setShared(keys.secrets); }
    // The destructor body runs before the members are destroyed, so the shared store lets go of
    // the fake keys while they still exist.
    ~InMemoryKeyring() { SecretStore::setShared(nullptr); }
    assistanttest::FakeKeys keys;
};

} // namespace

// The gear opens the assistant on OpenAI; a question typed and sent comes back from the
// provider as an unverified reply, and the connection test lists the provider's models.
TEST_F(GalleryTest, AssistantChatAnswersInTheGearTab) {
    // Declared before the keyring and the panel, so it is destroyed after them and still runs
    // while the panel is torn down.
    assistanttest::ProviderStandIn server;
    ASSERT_TRUE(server.started());
    InMemoryKeyring keyring;
    keyring.keys.put(AssistantProviderID::openai, QStringLiteral("sk-gallery"));
    // The name given to base() comes back as the first path segment of the logged requests: "ok"
    // gives /ok/v1/chat/completions.
    AssistantConfigStore(UserDefaults::standard())
        .setBaseURL(server.base(QStringLiteral("ok")), AssistantProviderID::openai);

    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 560}));
    panel.headerButton(OpenPanelView::HeaderButton::gear)->click();
    ASSERT_TRUE(eventually([&] { return qobject_cast<AssistantPageView *>(panel.page()); },
                           "the assistant page"));
    // The cast needs no null check because the wait above ended only once it succeeded. The
    // reference holds as long as the panel keeps this page.
    AssistantView &chat = *qobject_cast<AssistantPageView *>(panel.page())->chat();
    // The page can be there before its chat has a model, so this is a wait of its own.
    ASSERT_TRUE(eventually([&] { return chat.model() != nullptr; }, "the chat on screen"));
    ASSERT_TRUE(eventually([&] { return !panel.isAnimating(); }, "the page faded in"));
    EXPECT_TRUE(shows(&panel, {u"Ready — sends chat turns to the configured provider; replies "
                               u"are UNVERIFIED model output."_qs,
                               u"Ask anything. Replies come from OpenAI with your own key — "
                               u"every reply is UNVERIFIED model output, never a fact."_qs}));
    EXPECT_TRUE(reads(&panel, {"Provider", "Test connection to OpenAI", "Message", "Send message",
                               u"Provider, API key and model are configured in Settings › "
                               u"Assistant."_qs}));
    saveShot(&panel, "assistant-panel-empty");

    chat.draftField()->setFocus();
    QTest::keyClicks(chat.draftField(), QStringLiteral("Which tests are flaky?"));
    QTest::keyClick(chat.draftField(), Qt::Key_Return);
    // Two rows are the question and its answer. Waiting for both before the connection test fixes
    // the order of the server's log, which is read by index below.
    ASSERT_TRUE(eventually([&] { return chat.messageRows().size() == 2; }, "the reply"));
    chat.testButton()->click();
    ASSERT_TRUE(eventually([&] { return chat.probeRow()->isVisible(); }, "the probe result"));
    // Four model names are written out and the rest are counted, so "+2 more" stands for a list of
    // six.
    EXPECT_TRUE(shows(&panel, {"You", "Which tests are flaky?", "stand-in-model",
                               "echo: Which tests are flaky?",
                               u"reachable — models: Zeta-large, alpha-1, beta-2, gpt-4o (+2 "
                               u"more)"_qs}));
    EXPECT_TRUE(reads(
        &panel, {"You: Which tests are flaky?", "stand-in-model: echo: Which tests are flaky?"}));
    saveShot(&panel, "assistant-panel-reply");

    const QList<tarnwick::JSONValue> log = server.log();
    // Exactly two requests, one for the message and one for the connection test: opening the page
    // and typing must not contact the provider.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(*log[0]["path"]->stringValue(), "/ok/v1/chat/completions");
    // The key put into the in-memory keyring at the start has to arrive here as the bearer token.
    EXPECT_EQ(*(*log[0]["headers"])["Authorization"]->stringValue(), "Bearer sk-gallery");
    EXPECT_EQ(*log[1]["path"]->stringValue(), "/ok/v1/models");
}
