/*
 * Drives the assistant's chat view and settings pane as a user would, by typing, clicking and
 * picking providers, and checks the texts, colours and enabled states that result. The fixture
 * hands the widgets a fake key store and a recording transport, so a test scripts the next reply
 * first, then acts, then waits for the widget to change. Settings go through the standard
 * UserDefaults, which tests also write and read directly. The last test needs no fixture: it
 * checks how message text splits into lines and how tall those lines make it.
 */
#include "AssistantTestSupport.h"

#include "Overbrow/Assistant/AssistantMessageRow.h"
#include "Overbrow/Assistant/AssistantMessageText.h"
#include "Overbrow/Assistant/AssistantPageView.h"
#include "Overbrow/Assistant/AssistantPieces.h"
#include "Overbrow/Assistant/AssistantSettingsModel.h"
#include "Overbrow/Assistant/AssistantSettingsPane.h"
#include "Overbrow/Assistant/AssistantUnverifiedChip.h"
#include "Overbrow/Assistant/AssistantView.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace assistanttest;
using ID = AssistantProviderID;

namespace {

// Holds the fakes that a test and its widgets share. A key put into keys or a reply scripted on
// transport after the widget is built still takes effect, because services() passes on the same
// store and transport.
class AssistantViewTest : public ::testing::Test {
protected:
    // Scripts a successful chat reply as the default, so tests that send a question need no setup
    // of their own. A later answerWith replaces it for the sends that follow.
    AssistantViewTest() { transport->answerWith(200, chatReply("Paris.", "gpt-4o-mini-2024")); }

    AssistantServices services() {
        return {AssistantConfigStore(UserDefaults::standard()), keys.store, transport};
    }
    // Sends real key events to the draft field instead of setting its text, so the view reacts as
    // it would to a user. Text already in the draft stays in front of what is typed.
    void type(AssistantView &view, const QString &text) {
        view.draftField()->setFocus();
        QTest::keyClicks(view.draftField(), text);
    }
    // Searches the whole widget tree below the row, so a chip counts however deeply it is nested.
    static int chipCount(QWidget *row) {
        return static_cast<int>(row->findChildren<AssistantUnverifiedChip *>().size());
    }

    FakeKeys keys;
    std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
};

TEST_F(AssistantViewTest, ChatShowsTheConversationWithChipsOnModelOutput) {
    keys.put(ID::openai, "sk-o");
    auto *page = new AssistantPageView(services());
    auto window = host(page, {560, 560});
    AssistantView &view = *page->chat();
    ASSERT_NE(view.model(), nullptr);
    EXPECT_EQ(view.emptyState()->text(),
              u"Ask anything. Replies come from OpenAI with your own key — every reply is "
              u"UNVERIFIED model output, never a fact."_qs);
    EXPECT_EQ(view.testButton()->accessibleName(), QStringLiteral("Test connection to OpenAI"));
    EXPECT_EQ(view.readinessLine()->color(), Look::textTertiary());
    EXPECT_EQ(view.providerPicker()->count(), 7);
    EXPECT_EQ(view.providerPicker()->currentText(), QStringLiteral("OpenAI"));
    saveShot(window.get(), "assistant-chat-empty");

    // Blanks leave the send button off, and Return does nothing.
    type(view, QStringLiteral("   "));
    // Three blanks are not an empty string, so the view must judge the content of the draft and
    // not its length. The empty exchange list below shows that Return got no request past that
    // check.
    EXPECT_FALSE(view.sendButton()->isEnabled());
    QTest::keyClick(view.draftField(), Qt::Key_Return);
    EXPECT_TRUE(transport->exchanges.isEmpty());
    view.draftField()->clear();

    // Holding the transport must come before Return. It keeps the reply pending, so the locked
    // field and button can be checked before release() lets the send finish.
    transport->hold();
    type(view, QStringLiteral("Capital of France?"));
    EXPECT_TRUE(view.sendButton()->isEnabled());
    QTest::keyClick(view.draftField(), Qt::Key_Return);
    EXPECT_FALSE(view.draftField()->isEnabled()) << "no typing while a send is in flight";
    EXPECT_FALSE(view.sendButton()->isEnabled());
    EXPECT_EQ(view.draftField()->toPlainText(), QString());
    transport->release();
    // One exchange makes two rows, the question and its reply. The rows come after a wait because
    // the reply does not arrive within release() for certain.
    ASSERT_TRUE(waitUntil([&] { return view.messageRows().size() == 2; }));
    EXPECT_TRUE(view.draftField()->isEnabled());
    EXPECT_FALSE(view.emptyState()->isVisibleTo(window.get()));

    const QList<QWidget *> rows = view.messageRows();
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("You: Capital of France?"));
    EXPECT_EQ(chipCount(rows[0]), 0);
    // The reply is labelled with the model name that came back in it, "gpt-4o-mini-2024", and it
    // carries the one chip; the user's own row has none.
    EXPECT_EQ(rows[1]->accessibleName(), QStringLiteral("gpt-4o-mini-2024: Paris."));
    EXPECT_EQ(chipCount(rows[1]), 1);
    // A row built with std::nullopt in place of a model name falls back to the plain label.
    EXPECT_EQ(AssistantMessageRow::senderLabel(
                  {{}, AssistantChatModel::Row::Sender::assistant, "x", std::nullopt, true}),
              QStringLiteral("Assistant"));
    saveShot(window.get(), "assistant-chat-rows");

    transport->answerWith(401, {});
    type(view, QStringLiteral("And Spain?"));
    view.sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.errorLine()->isVisibleTo(window.get()); }));
    EXPECT_EQ(view.errorLine()->text(), AssistantProviderError::httpStatus(401, {}).message());
    EXPECT_EQ(view.errorLine()->color(), Look::stopFill());
    // The failed question stays in the conversation without a reply row: two rows from the first
    // exchange plus this one make three.
    EXPECT_EQ(view.messageRows().size(), 3);
    saveShot(window.get(), "assistant-chat-error");
}

// Starts with no stored key. The draft and send button are off, yet the connection test stays
// available and reports the missing key as its result.
TEST_F(AssistantViewTest, ChatWithoutAKeySaysSoAndTakesNoInput) {
    auto *view = new AssistantView(services());
    auto window = host(view, {520, 420});
    EXPECT_EQ(view->readinessLine()->text(), AssistantReadiness::missingKey(ID::openai).message());
    EXPECT_EQ(view->readinessLine()->color(), Look::waitFill());
    EXPECT_FALSE(view->draftField()->isEnabled());
    EXPECT_FALSE(view->sendButton()->isEnabled());
    EXPECT_TRUE(view->testButton()->isEnabled());
    view->testButton()->click();
    // No wait is needed here: the missing key is reported within the click itself.
    ASSERT_TRUE(view->probeRow()->isVisibleTo(window.get()));
    EXPECT_EQ(view->probeDetail()->text(), AssistantReadiness::missingKey(ID::openai).message());
    EXPECT_EQ(view->probeDetail()->color(), Look::stopFill());

    // Choosing a provider reloads the header; a key saved meanwhile counts once shown again.
    view->providerPicker()->setCurrentIndex(3);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
    // it by hand after moving the index.
    emit view->providerPicker()->activated(3);
    // OpenCode has neither a base URL nor a key at this point, and the base URL is the gap that
    // gets named.
    EXPECT_EQ(view->readinessLine()->text(),
              AssistantReadiness::missingBaseURL(ID::opencode).message());
    EXPECT_FALSE(view->probeRow()->isVisibleTo(window.get()));
    EXPECT_EQ(view->testButton()->accessibleName(), QStringLiteral("Test connection to OpenCode"));
    // These writes go through separate store objects, behind the view's back. Hiding and showing
    // the window below is what makes the view read the settings and the key again.
    AssistantConfigStore(UserDefaults::standard())
        .setBaseURL("https://oc.example/v1", ID::opencode);
    AssistantConfigStore(UserDefaults::standard()).setModel("qwen", ID::opencode);
    keys.put(ID::opencode, "sk-oc");
    window->hide();
    window->show();
    settle();
    EXPECT_TRUE(view->model()->readiness().isReady());
    EXPECT_TRUE(view->draftField()->isEnabled());
}

// Follows a key from entry to storage: the pane shows that a key is set and where it is kept,
// while the field itself is emptied and masked.
TEST_F(AssistantViewTest, SettingsPaneSavesTheKeyAndShowsOnlyItsState) {
    auto *pane = new AssistantSettingsPane(services());
    auto window = host(pane, {760, 640});
    EXPECT_EQ(pane->keyState()->text(), QStringLiteral("no key"));
    EXPECT_EQ(pane->keyField()->placeholderText(), u"Paste key…"_qs);
    EXPECT_FALSE(pane->clearKeyButton()->isEnabled());
    EXPECT_EQ(pane->hint()->text(), QStringLiteral("Uses https://api.openai.com/v1 with your key "
                                                   "(OpenAI-compatible codec)."));
    EXPECT_FALSE(pane->baseURLBlock()->isVisibleTo(window.get()));
    EXPECT_EQ(pane->modelField()->text(), QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(pane->readinessLine()->text(), AssistantReadiness::missingKey(ID::openai).message());
    EXPECT_EQ(pane->testButton()->accessibleName(), QStringLiteral("Test connection to OpenAI"));
    saveShot(window.get(), "assistant-settings-no-key");

    pane->keyField()->setFocus();
    QTest::keyClicks(pane->keyField(), QStringLiteral("sk-proj-123"));
    EXPECT_EQ(pane->keyField()->echoMode(), QLineEdit::Password);
    pane->saveKeyButton()->click();
    // The save completes after the click returns, so the test waits for the model to report a key
    // before it looks at the store and the labels.
    ASSERT_TRUE(waitUntil([&] { return pane->model()->hasKey(); }));
    EXPECT_EQ(keys.stored(ID::openai), QStringLiteral("sk-proj-123"));
    EXPECT_EQ(pane->keyField()->text(), QString()) << "the field empties on save";
    EXPECT_EQ(pane->keyState()->text(), QStringLiteral("set (keyring)"));
    EXPECT_EQ(pane->keyField()->placeholderText(), u"Replace key…"_qs);
    EXPECT_TRUE(pane->clearKeyButton()->isEnabled());
    EXPECT_EQ(pane->readinessLine()->color(), Look::textSecondary());
    // The next reply must be in place before the test button is clicked. The ids of its data array
    // end up, in order and joined by commas, in the probe text.
    transport->answerWith(200, R"({"data":[{"id":"gpt-4o"},{"id":"gpt-4o-mini"}]})");
    pane->testButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pane->probeDetail()->isVisibleTo(window.get()); }));
    EXPECT_EQ(pane->probeDetail()->text(), u"reachable — models: gpt-4o, gpt-4o-mini"_qs);
    saveShot(window.get(), "assistant-settings-key-set");

    // A refused save says why in the stop colour.
    keys.secrets->refuseWrites = SecretStoreFailure{4, {}};
    QTest::keyClicks(pane->keyField(), QStringLiteral("sk-other"));
    pane->saveKeyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return pane->errorLine()->isVisibleTo(window.get()); }));
    EXPECT_EQ(pane->errorLine()->text(),
              u"Network error — Keyring write failed (Secret Service error 4)"_qs);
    // The refused write leaves the earlier key in place, so a failed replacement does not cost the
    // user a working one.
    EXPECT_EQ(keys.stored(ID::openai), QStringLiteral("sk-proj-123"));
}

// Walks through providers by their index in the picker: 1 is Anthropic with a fixed address, while
// 3 (OpenCode) and 6 (Cloudflare Workers AI) take a base URL from the user.
TEST_F(AssistantViewTest, SettingsPaneShowsTheBaseURLOfOwnEndpoints) {
    auto *pane = new AssistantSettingsPane(services());
    auto window = host(pane, {760, 720});
    pane->providerPicker()->setCurrentIndex(1);
    emit pane->providerPicker()->activated(1);
    EXPECT_EQ(pane->hint()->text(), QStringLiteral("Uses https://api.anthropic.com/v1 with your "
                                                   "key (Anthropic Messages codec)."));
    EXPECT_EQ(pane->modelField()->placeholderText(), QStringLiteral("e.g. claude-sonnet-4-5"));

    pane->providerPicker()->setCurrentIndex(3);
    emit pane->providerPicker()->activated(3);
    EXPECT_TRUE(pane->baseURLBlock()->isVisibleTo(window.get()));
    EXPECT_EQ(pane->baseURLNote()->text(),
              QStringLiteral("OpenCode runs on your own base URL (OpenAI-compatible). Point this "
                             "at your instance."));
    EXPECT_EQ(pane->hint()->text(),
              QStringLiteral("Uses your own endpoint URL (OpenAI-compatible) with your key."));
    EXPECT_EQ(pane->modelField()->placeholderText(), QStringLiteral("model id"));
    EXPECT_EQ(pane->baseURLField()->placeholderText(), QStringLiteral("https://your-endpoint/v1"));
    pane->baseURLField()->setFocus();
    // The leading blank is typed on purpose: the stored value checked below has lost it.
    QTest::keyClicks(pane->baseURLField(), QStringLiteral(" https://oc.example/v1"));
    QTest::keyClicks(pane->modelField(), QStringLiteral("qwen"));
    // Finds the save buttons by their label and clicks each one, so the base URL and the model are
    // both submitted without the test knowing which button belongs to which field.
    for (QAbstractButton *save : pane->findChildren<QAbstractButton *>())
        if (save->text() == u"Save")
            save->click();
    EXPECT_EQ(UserDefaults::standard().stringValue(AssistantConfigStore::baseURLKey(ID::opencode)),
              QStringLiteral("https://oc.example/v1"));
    // With the base URL stored, readiness moves on to the next gap, the key.
    EXPECT_EQ(pane->readinessLine()->text(),
              AssistantReadiness::missingKey(ID::opencode).message());
    saveShot(window.get(), "assistant-settings-opencode");

    pane->providerPicker()->setCurrentIndex(6);
    emit pane->providerPicker()->activated(6);
    EXPECT_EQ(pane->baseURLNote()->text(),
              QStringLiteral("Cloudflare Workers AI runs on your own account base "
                             "(OpenAI-compatible). Point this at your deployment."));
    // Base URLs are stored per provider, so the one saved for OpenCode must not show up here.
    EXPECT_EQ(pane->baseURLField()->text(), QString());
}

} // namespace

TEST_F(AssistantViewTest, AReplyOfSeveralParagraphsShowsEveryLine) {
    keys.put(ID::openai, "sk-o");
    transport->answerWith(
        200, chatReply("Paris is the capital.\n\nIt lies on the Seine.\nAbout 2.1 million.", "m"));
    auto *page = new AssistantPageView(services());
    auto window = host(page, {560, 560});
    AssistantView &view = *page->chat();
    type(view, QStringLiteral("Capital of France?"));
    QTest::keyClick(view.draftField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.messageRows().size() == 2; }));
    QWidget *reply = view.messageRows().at(1);
    auto *text = reply->findChild<AssistantMessageText *>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().startsWith(u"Paris"));
    // The conversation lays the new row out on a later turn of the loop.
    const int lineHeight = QFontMetrics(Look::sans(13)).height();
    // Four lines are expected because the empty line between the paragraphs takes up height too.
    // Waiting on width as well keeps the check from running on a row that has not been laid out
    // yet.
    ASSERT_TRUE(waitUntil([&] { return text->width() > 400 && text->height() >= 4 * lineHeight; }));
    EXPECT_EQ(
        text->visibleLines(text->width()),
        (QStringList{"Paris is the capital.", "", "It lies on the Seine.", "About 2.1 million."}));
    saveShot(window.get(), "assistant-chat-paragraphs");
}

// How a message's text falls into lines: each break starts one (a CR LF pair ends a single
// line, a break at the very end opens none), blanks that open a line stay, and at a narrow
// width words move whole to the next line while a word wider than a line breaks anywhere. The
// same holds for text that needs shaping (a script that joins, a tab, emoji joined into one).
TEST(AssistantMessageTextTest, LinesFollowTheBreaksAndWrapAtWords) {
    const QFont font = Look::sans(13);
    struct Case {
        QString text;
        QStringList lines;
    };
    // At the width of 2000 used below these short texts never wrap, so the breaks alone decide the
    // lines. In "a\n\n" the first break opens an empty line and the second, at the very end, opens
    // none, which gives "a" and "". Blanks at the end of a line are dropped, unlike those at its
    // start.
    const Case wide[] = {
        {"", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\u2028c\u2029d", {"a", "b", "c", "d"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"    indented code  ", {"    indented code"}},
        {u"مرحبا\n\tx"_qs, {u"مرحبا"_qs, "\tx"}},
    };
    for (const Case &c : wide)
        EXPECT_EQ(AssistantMessageText(c.text, font, Qt::white).visibleLines(2000), c.lines)
            << c.text.toStdString();

    const QFontMetricsF metrics(font);
    const QString word = QStringLiteral("wrapping");
    // Room for exactly two words with their blank, rounded up and given two pixels of slack. A
    // third word cannot fit, so the 40 words of prose fall into 20 lines.
    const int width = int(std::ceil(metrics.horizontalAdvance(word + " " + word))) + 2;
    const int oneLine = AssistantMessageText("x", font, Qt::white).heightForWidth(width);
    // Trimming matters for the comparison below: a blank at the end of the text would not be in
    // the lines, and the joined result would differ.
    const QString prose = (word + " ").repeated(40).trimmed();
    const QString joined = (u"مرحبا "_qs).repeated(40).trimmed();
    const QString emoji = (word + u" 😀 "_qs).repeated(20).trimmed();
    const QString joinedEmoji = (word + u" 👩‍💻 "_qs).repeated(20).trimmed();
    for (const QString &text : {prose, joined, emoji, joinedEmoji}) {
        SCOPED_TRACE(text.toStdString());
        const AssistantMessageText message(text, font, Qt::white);
        const QStringList lines = message.visibleLines(width);
        EXPECT_GT(lines.size(), 5);
        // Lines of Arabic or emoji must be as tall as a line of plain "x", even where another font
        // supplies the glyphs. Otherwise the height would not match the line count.
        EXPECT_EQ(message.heightForWidth(width), lines.size() * oneLine);
        for (const QString &line : lines) {
            // One pixel of tolerance covers rounding between the layout and the font metrics.
            EXPECT_LE(metrics.horizontalAdvance(line), width + 1) << line.toStdString();
            EXPECT_FALSE(line.startsWith(u' ')) << line.toStdString();
        }
        // Nothing lost, nothing doubled, and no word cut.
        EXPECT_EQ(lines.join(u' '), text);
    }
    EXPECT_EQ(AssistantMessageText(prose, font, Qt::white).visibleLines(width).front(),
              word + " " + word);

    const QString long_ = QString(200, u'x');
    const QStringList cut =
        AssistantMessageText("ab " + long_, font, Qt::white).visibleLines(width);
    // The long word does not fill up the space after "ab"; it starts on a line of its own and is
    // cut from there.
    EXPECT_EQ(cut.front(), "ab");
    EXPECT_EQ(cut.mid(1).join(QString()), long_);
    // Leaves out the first line, "ab", and the last, which may be short. Each line between must be
    // full, meaning one more "x" would pass the width.
    for (const QString &line : cut.mid(1, cut.size() - 2))
        EXPECT_GT(metrics.horizontalAdvance(line + u'x'), width) << line.toStdString();
}
