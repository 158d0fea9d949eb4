/*
 * Hosts the assistant's chat page and its settings pane over fake keys and a recording transport,
 * and checks how they read and how Tab moves through them. Each test stores a key, builds its
 * widget from the fixture's services, brings it into the wanted state and runs the shared audit.
 * It then compares the complete Tab order by name, starting at the provider picker. The chat test
 * also looks at single messages in the accessibility tree.
 */
#include "AccessibilityAudit.h"
#include "Assistant/AssistantTestSupport.h"

#include "Overbrow/Assistant/AssistantChatModel.h"
#include "Overbrow/Assistant/AssistantPageView.h"
#include "Overbrow/Assistant/AssistantSettingsModel.h"
#include "Overbrow/Assistant/AssistantSettingsPane.h"
#include "Overbrow/Assistant/AssistantView.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace assistanttest;
using ID = AssistantProviderID;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// gtest builds a new fixture for each test, so keys and transport answers set in one do not carry
// over to the other.
class AssistantAccessibilityTest : public ::testing::Test {
protected:
    AssistantServices services() {
        return {AssistantConfigStore(UserDefaults::standard()), keys.store, transport};
    }
    // No unnamed control, no text read twice, every stop reached by Tab with a ring.
    void audit(QWidget *window) {
        window->activateWindow();
        // A fatal failure in here returns from audit() only; the calling test carries on with its
        // own checks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        settle();
        const QStringList problems = a11ytest::problems(window);
        EXPECT_EQ(problems, QStringList()) << lines(problems);
        const QList<QWidget *> stops = a11ytest::focusStops(window);
        ASSERT_FALSE(stops.isEmpty());
        const QStringList order = a11ytest::tabOrder(window, stops.first());
        // Sizes are compared because tabOrder gives names and focusStops gives widgets. A stop
        // that Tab passes over makes the order shorter than the list of stops.
        EXPECT_EQ(order.size(), stops.size()) << lines(order);
        const QStringList rings = a11ytest::focusRingProblems(window);
        EXPECT_EQ(rings, QStringList()) << lines(rings);
    }

    FakeKeys keys;
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
};

TEST_F(AssistantAccessibilityTest, ChatNamesItsControlsAndReadsEachMessageOnce) {
    keys.put(ID::openai, "sk-o");
    transport->answerWith(200, chatReply("Paris.", "gpt-4o"));
    auto *page = new AssistantPageView(services());
    auto window = host(page, {560, 560});
    AssistantView &view = *page->chat();
    view.model()->setDraft(QStringLiteral("Capital of France?"));
    view.model()->sendDraft();
    // Two rows are the user's message and the model's reply. The reply comes after sendDraft()
    // returns, so the test waits for it before going on.
    ASSERT_TRUE(waitUntil([&] { return view.messageRows().size() == 2; }));
    view.model()->testConnection();
    settle();
    // Gives the field text again after the first message has gone out; the Tab order below counts
    // "Send message" among its stops.
    view.model()->setDraft(QStringLiteral("And Spain?"));
    settle();

    audit(window.get());
    const QStringList names = a11ytest::tabOrder(window.get(), view.providerPicker());
    EXPECT_EQ(names,
              (QStringList{"Provider", "Test connection to OpenAI", "Message", "Send message"}));
    const a11ytest::Element user = a11ytest::find(window.get(), "You: Capital of France?");
    EXPECT_EQ(user.role, QAccessible::StaticText);
    EXPECT_EQ(user.iface->childCount(), 0) << "a message is one element";
    const a11ytest::Element reply = a11ytest::find(window.get(), "gpt-4o: Paris.");
    ASSERT_NE(reply.iface, nullptr);
    // The caveat is carried by the description, while the name holds only the model and its text.
    EXPECT_EQ(reply.description, QStringLiteral(u"Unverified — model output is not a fact"));
    EXPECT_EQ(a11ytest::find(window.get(),
                             QStringLiteral(u"Provider, API key and model are configured in "
                                            u"Settings › Assistant."))
                  .role,
              QAccessible::StaticText);
}

TEST_F(AssistantAccessibilityTest, SettingsPaneNamesEveryControl) {
    keys.put(ID::opencode, "sk-oc");
    auto *pane = new AssistantSettingsPane(services());
    auto window = host(pane, {760, 720});
    pane->model()->load(ID::opencode);
    settle();
    audit(window.get());
    const QStringList names = a11ytest::tabOrder(window.get(), pane->providerPicker());
    // "Save" stands twice, once after "Model" and once after "Base URL". The two share a name, so
    // only their place in this list tells them apart.
    EXPECT_EQ(names, (QStringList{"Provider", "API key", "Save key", "Clear key", "Model", "Save",
                                  "Base URL", "Save", "Test connection to OpenCode"}));
}

} // namespace
