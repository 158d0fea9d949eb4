// The Handoff tab: its source, decoding and accepting pasted packets, reading files, and the
// compose section over a real git repository.

#include "Stores/HandoffTestSupport.h"
#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataEditor.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Handoff/HandoffComposeSection.h"
#include "Overbrow/Tabs/Handoff/HandoffView.h"
#include "Overbrow/Tabs/Handoff/PacketInspectorView.h"
#include "Overbrow/Tabs/TabSourcePicker.h"

#include "Support/FifoFeeder.h"
#include "Support/TempDir.h"
#include "Support/Wait.h"

#include "TarnwickProtocol/Handoff/HandoffArmor.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace handofftest;
using tabstest::shows;

namespace {

// Packets are stamped with the real time because the view judges expiry by itself: the tests give
// it no clock of their own.
double nowSeconds() {
    return double(std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}

// The view is declared last and so is destroyed first, before the stores it refers to. The base
// class holds the app store and the temporary folder, which outlive the members here.
struct HandoffTab : ::testing::Test, tabstest::TabStores {
    HandoffDraftStore handoffs;
    HandoffComposeStore compose;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::unique_ptr<HandoffView> view;

    // The recording launcher takes the place of a real one, so Start runs no program. The policy
    // provider is a function, which lets a test swap the rules later.
    void SetUp() override {
        compose.setLauncher(launcher);
        compose.setPolicyDocumentProvider([] { return tarnwick::PolicyDocument::starter(); });
    }
    // The view is built on request and not in SetUp, so that a test can first change the settings
    // that its constructor reads.
    HandoffView &open() {
        view = std::make_unique<HandoffView>(handoffs, compose, app);
        tabstest::show(view.get());
        return *view;
    }
    // Only fills the field: decoding waits for the Decode or Accept button. It needs open() to
    // have been called, since view is null until then.
    void paste(const std::string &text) {
        view->pasteField()->setPlainText(QString::fromStdString(text));
    }
};

} // namespace

// The known errors get a sentence that says what is wrong with the text, while secretsFound and
// crossTeam appear under their bare names.
TEST(HandoffView, StageDetails) {
    using tarnwick::ArmorError;
    using tarnwick::HandoffPacketError;
    const std::pair<HandoffInspectError, const char *> rows[] = {
        {HandoffInspectError::armor(ArmorError::missingBegin),
         "no -----BEGIN TARNWICK HANDOFF PACKET line found"},
        {HandoffInspectError::armor(ArmorError::badBegin),
         "the begin marker line does not end with -----"},
        {HandoffInspectError::armor(ArmorError::missingEnd),
         "no matching -----END TARNWICK HANDOFF PACKET <nonce>----- line"},
        {HandoffInspectError::armor(ArmorError::nonceMismatch),
         "begin and end markers carry different nonces"},
        {HandoffInspectError::armor(ArmorError::emptyPayload), "nothing between the markers"},
        {HandoffInspectError::decode(HandoffPacketError::tooLarge),
         "payload exceeds the 96 KiB cap (HandoffCaps.encodedBytes)"},
        {HandoffInspectError::decode(HandoffPacketError::unsupportedVersion),
         "not parseable JSON, or schemaVersion != 1"},
        {HandoffInspectError::decode(HandoffPacketError::secretsFound), "secretsFound"},
        {HandoffInspectError::decode(HandoffPacketError::crossTeam), "crossTeam"},
    };
    for (const auto &[error, detail] : rows)
        EXPECT_EQ(HandoffView::stageDetail(error), QString::fromUtf8(detail));
    // The label depends on the stage alone: badBegin stands for the armour stage and tooLarge for
    // the decode stage, whatever the detail line says.
    EXPECT_EQ(HandoffView::stageLabel(HandoffInspectError::armor(ArmorError::badBegin)),
              "DECODE FAILED \u2014 ARMOR STAGE (dearmor)");
    EXPECT_EQ(HandoffView::stageLabel(HandoffInspectError::decode(HandoffPacketError::tooLarge)),
              "DECODE FAILED \u2014 DECODE STAGE (cap / JSON / schema)");
}

TEST_F(HandoffTab, OpensOnTheStoredSourceAndPublishesTheDemoBadge) {
    const QString key = QStringLiteral("tarnwick.shell.handoff.mode");
    // The stored word is compared exactly: "demo" opens the demonstration, while "DEMO" is not
    // recognised and falls back to live.
    for (const auto &[stored, mode] : {std::pair{QStringLiteral("demo"), TabMode::demo},
                                       std::pair{QStringLiteral("DEMO"), TabMode::live}}) {
        UserDefaults::standard().setString(key, stored);
        // The source is read during construction, so each stored value needs a view of its own.
        HandoffView other(handoffs, compose, app);
        EXPECT_EQ(other.source(), mode) << stored.toStdString();
    }
    // With the key removed, the view opened next shows the default, which is live.
    UserDefaults::standard().remove(key);

    HandoffView &tab = open();
    EXPECT_EQ(tab.source(), TabMode::live);
    EXPECT_EQ(app.demoVisibleTab(), std::nullopt);
    EXPECT_TRUE(tab.liveInspector()->isVisible());
    EXPECT_FALSE(tab.demoPreview()->isVisible());
    EXPECT_EQ(tab.sourcePicker()->accessibleName(), "Handoff source");

    // One click has three effects that must stay together: the choice is stored, the app store
    // learns which tab shows a demo, and the panels change places.
    tab.sourcePicker()->segment(TabMode::demo)->click();
    EXPECT_EQ(UserDefaults::standard().stringValue(key), QStringLiteral("demo"));
    EXPECT_EQ(app.demoVisibleTab(), NotchTab::handoff);
    EXPECT_TRUE(tab.demoPreview()->isVisible());
    EXPECT_TRUE(shows(&tab, QStringLiteral("-----BEGIN TARNWICK HANDOFF PACKET 6F9C2E1A-----\n"
                                           "{\"v\":1,\"sender\":{\"name\":\"vantrel\",\"agent\":"
                                           "\"claude\"},\"summary\":\"observe-only demo "
                                           "handoff\",\"notes\":[\"DEMO - not a live packet\","
                                           "\"Rendered as data only; the shell never parses "
                                           "armor text for instructions\"]}\n"
                                           "-----END TARNWICK HANDOFF PACKET 6F9C2E1A-----")));
    tabstest::saveShot(&tab, QStringLiteral("handoff-demo"));
    tab.sourcePicker()->segment(TabMode::live)->click();
    // Going back stores the word "live" and does not just remove the key, and the demo badge is
    // withdrawn with it.
    EXPECT_EQ(UserDefaults::standard().stringValue(key), QStringLiteral("live"));
    EXPECT_EQ(app.demoVisibleTab(), std::nullopt);
}

TEST_F(HandoffTab, DecodesAsDataAndShowsTheStageThatFailed) {
    HandoffView &tab = open();
    EXPECT_TRUE(tab.emptyState()->isVisible());
    EXPECT_FALSE(tab.acceptButton()->isEnabled());
    // White space alone leaves the empty state up, but an explicit Decode still has to answer.
    // Text without armour markers is read as bare JSON, so the failure belongs to the decode
    // stage.
    paste("  \n ");
    EXPECT_TRUE(tab.emptyState()->isVisible());
    tab.decodeButton()->click();
    EXPECT_FALSE(tab.emptyState()->isVisible());
    EXPECT_EQ(tab.failureBlock()->label(),
              "DECODE FAILED \u2014 DECODE STAGE (cap / JSON / schema)");
    EXPECT_EQ(tab.failureText()->text(), "not parseable JSON, or schemaVersion != 1");
    EXPECT_FALSE(tab.acceptButton()->isEnabled());

    // A packet pasted as plain JSON is accepted as well. The nonce belongs to the armour, so here
    // there is none to report.
    const tarnwick::HandoffPacket packet = signedPacket(nowSeconds());
    paste(packet.encoded());
    tab.decodeButton()->click();
    ASSERT_TRUE(tab.inspector());
    EXPECT_FALSE(tab.failureBlock()->isVisible());
    EXPECT_TRUE(tab.acceptButton()->isEnabled());
    EXPECT_EQ(tab.inspector()->decoded().nonce, std::nullopt);
    EXPECT_EQ(tab.inspector()->signatureChip()->text(), "signature valid");
    // A new expected key changes the verdict at once, without another decode. The signature itself
    // still holds, but it was made with a different key, hence "unknown sender" and not "bad
    // signature".
    tab.expectedKeyField()->setText(QString::fromStdString(otherSigner().publicKey()));
    EXPECT_EQ(tab.inspector()->signatureChip()->text(), "unknown sender");
    // The key is cleared so that it plays no part in the cases below.
    tab.expectedKeyField()->clear();

    std::string otherNonce = packet.armored("AAAA1111");
    // rfind finds the last occurrence, which is the one in the end marker, so the begin marker
    // keeps AAAA1111. Both nonces have 8 characters, and nothing else in the text moves.
    otherNonce.replace(otherNonce.rfind("AAAA1111"), 8, "BBBB2222");
    // The head is 8 bytes long and the closing quote and brace are 2. With 98305 - 8 - 2 = 98295
    // letters between them, the text is exactly 98305 bytes, one more than the cap of 96 * 1024 =
    // 98304.
    const std::string head = "{\"pad\":\"";
    const struct {
        std::string text;
        const char *label;
        const char *detail;
    } failures[] = {
        {otherNonce, "DECODE FAILED \u2014 ARMOR STAGE (dearmor)",
         "begin and end markers carry different nonces"},
        {head + std::string(98305 - head.size() - 2, 'x') + "\"}",
         "DECODE FAILED \u2014 DECODE STAGE (cap / JSON / schema)",
         "payload exceeds the 96 KiB cap (HandoffCaps.encodedBytes)"},
        // The same inside an armour: the armour reads, and the decode refuses the size.
        {tarnwick::armor(head + std::string(98305 - head.size() - 2, 'x') + "\"}", "6F9C2E1A"),
         "DECODE FAILED \u2014 DECODE STAGE (cap / JSON / schema)",
         "payload exceeds the 96 KiB cap (HandoffCaps.encodedBytes)"},
        // Exactly at the cap the size passes, and the schema decides.
        {head + std::string(98304 - head.size() - 2, 'x') + "\"}",
         "DECODE FAILED \u2014 DECODE STAGE (cap / JSON / schema)",
         "not parseable JSON, or schemaVersion != 1"},
    };
    for (const auto &f : failures) {
        paste(f.text);
        tab.decodeButton()->click();
        // The first pass starts with the good packet still on screen. A failed decode has to
        // remove its inspector, or the old packet would appear to belong to the new text.
        EXPECT_EQ(tab.inspector(), nullptr);
        EXPECT_EQ(tab.failureBlock()->label(), QString::fromUtf8(f.label));
        EXPECT_EQ(tab.failureText()->text(), QString::fromUtf8(f.detail));
        EXPECT_FALSE(tab.acceptButton()->isEnabled());
    }
}

TEST_F(HandoffTab, AcceptsTheTextLastDecodedWithTheExpectedKey) {
    HandoffView &tab = open();
    const double now = nowSeconds();
    // The armoured form is used here and plain JSON further down, so Accept is tried with both.
    paste(signedPacket(now).armored("6F9C2E1A"));
    tab.decodeButton()->click();
    tab.acceptButton()->click();
    EXPECT_EQ(tab.acceptNote(), QStringLiteral("Accepted locally. No agent was launched."));
    EXPECT_EQ(handoffs.accepted().size(), 1u);
    tab.decodeButton()->click();
    EXPECT_EQ(tab.acceptNote(), std::nullopt); // a decode clears the note

    // An edit after the decode is decoded and shown first; then that text is accepted.
    auto edited = livePacket(now);
    edited.task = "The edited task";
    paste(edited.encoded());
    // No Decode click comes first: Accept notices that the field has changed since the last
    // decode. Taking the packet decoded earlier would accept something other than the text on
    // screen.
    tab.acceptButton()->click();
    ASSERT_TRUE(tab.inspector());
    EXPECT_EQ(tab.inspector()->decoded().packet.task, "The edited task");
    EXPECT_EQ(handoffs.accepted().back().task, "The edited task");
    EXPECT_EQ(tab.inspector()->signatureChip()->text(), "unsigned");

    // With a key expected, the unsigned packet is refused, and so is another key's.
    tab.expectedKeyField()->setText(QString::fromStdString(" " + signer().publicKey() + " "));
    tab.acceptButton()->click();
    EXPECT_EQ(tab.acceptNote(),
              QStringLiteral("Refused: the packet is unsigned, and a sender key is expected"));
    // This signature is valid in itself, so the refusal rests only on whose key made it.
    paste(otherSigner().signDeterministic(livePacket(now)).encoded());
    tab.acceptButton()->click();
    EXPECT_EQ(tab.acceptNote(), QStringLiteral("Refused: the packet is signed by another key than "
                                               "the expected sender key"));
    paste(signedPacket(now).encoded());
    tab.acceptButton()->click();
    EXPECT_EQ(tab.acceptNote(), QStringLiteral("Accepted locally. No agent was launched."));

    // Dated two hours back, this packet has run out. With the key field cleared as well, the
    // sender check cannot be the cause of the refusal.
    paste(signedPacket(now - 7200, -10).encoded());
    tab.expectedKeyField()->clear();
    tab.acceptButton()->click();
    EXPECT_EQ(tab.acceptNote(), QStringLiteral("Packet is expired"));
    EXPECT_TRUE(tab.inspector()); // the refused packet stays on screen
    // Three were accepted: the first packet, the edited one and the one that matched the key. The
    // three refusals added nothing.
    EXPECT_EQ(handoffs.accepted().size(), 3u);
    // Accepting only keeps the packet: the compose store stays idle, and no command reached the
    // launcher.
    EXPECT_EQ(compose.launchState(), HandoffLaunch::State::idle());
    EXPECT_TRUE(launcher->commands.empty());
}

TEST_F(HandoffTab, ReadsFilesAsDataWithinALimit) {
    HandoffView &tab = open();
    const tarnwick::HandoffPacket packet = signedPacket(nowSeconds());
    // Reading a file also decodes it, so the inspector is there without a click on Decode.
    tab.readFromFile(
        QString::fromStdString(dir.write("p.txt", packet.armored("6F9C2E1A")).string()));
    EXPECT_EQ(tab.pasteField()->toPlainText().toStdString(), packet.armored("6F9C2E1A"));
    ASSERT_TRUE(tab.inspector());
    EXPECT_EQ(tab.inspector()->decoded().nonce, std::optional<std::string>("6F9C2E1A"));

    // A file that cannot be read leaves both the field and its packet alone, so a wrong choice
    // does not cost the user the text.
    tab.readFromFile(QString::fromStdString((dir / "missing").string()));
    EXPECT_EQ(tab.pasteField()->toPlainText().toStdString(), packet.armored("6F9C2E1A"));

    // The byte 0xff is not valid UTF-8. It turns into the replacement character and the text is
    // still shown, after which the decode fails in the usual way.
    tab.readFromFile(QString::fromStdString(dir.write("bad.txt", "ab\xff").string()));
    EXPECT_EQ(tab.pasteField()->toPlainText(), QStringLiteral("ab\uFFFD"));
    EXPECT_TRUE(tab.failureBlock()->isVisible());

    // The file is a little over 3 MiB, and the field receives only the first fileReadLimit bytes.
    // The text is plain ASCII, so bytes and characters count the same. What remains is still over
    // the 96 KiB cap, so the size is reported and not the JSON that was cut short.
    const std::string huge = "{\"pad\":\"" + std::string(3 * 1024 * 1024, 'x') + "\"}";
    tab.readFromFile(QString::fromStdString(dir.write("huge.json", huge).string()));
    EXPECT_EQ(tab.pasteField()->toPlainText().size(), HandoffView::fileReadLimit);
    // So long a text is not wrapped, so that showing it stays quick.
    EXPECT_EQ(tab.pasteField()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(tab.failureText()->text(),
              "payload exceeds the 96 KiB cap (HandoffCaps.encodedBytes)");
    tabstest::saveShot(&tab, QStringLiteral("handoff-decode-failed"));
    // Wrapping depends on the text now in the field, so a short paste after a huge one turns it on
    // again.
    paste("short again");
    EXPECT_EQ(tab.pasteField()->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // A FIFO at the chosen name is no file: nothing waits for a writer, and the field keeps
    // its text (a read that waited would take the writer's).
    const testsupport::FifoFeeder fifo(dir / "packet.fifo", "fed through the FIFO");
    tab.readFromFile(QString::fromStdString(fifo.path().string()));
    EXPECT_EQ(tab.pasteField()->toPlainText(), QStringLiteral("short again"));
}

TEST_F(HandoffTab, InspectorShotsWithAGoodAndABadSignature) {
    HandoffView &tab = open();
    const double now = nowSeconds();
    auto packet = signedPacket(now);
    packet.diff = {
        12, {{12, "src/parser.cpp", 3}, {std::nullopt, "README.md", std::nullopt}}, 2, 3};
    // The diff was filled in after signedPacket had signed, and the signature covers the packet's
    // content, so it has to be signed once more to be valid.
    packet = signer().signDeterministic(packet);
    paste(packet.armored("6F9C2E1A"));
    tab.decodeButton()->click();
    EXPECT_EQ(tab.inspector()->signatureChip()->text(), "signature valid");
    tabstest::saveShot(&tab, QStringLiteral("handoff-inspector-valid"));

    // Changes the task but keeps the signature made for the old one. The packet still decodes and
    // is shown, and only the chip, in the stop colour, tells that the content does not match.
    auto tampered = packet;
    tampered.task = "Quietly something else";
    paste(tampered.armored("6F9C2E1A"));
    tab.decodeButton()->click();
    EXPECT_EQ(tab.inspector()->signatureChip()->text(), "bad signature");
    EXPECT_EQ(tab.inspector()->signatureChip()->color(), Look::stopFill());
    tabstest::saveShot(&tab, QStringLiteral("handoff-inspector-bad-signature"));
}

TEST_F(HandoffTab, TakesUpARequestAndShowsTheComposedDraft) {
    const std::string folder = (dir / "overbrow").string();
    // The repository has to exist before the request is made, because composing reads the
    // session's working directory.
    makeRepository(folder);
    HandoffView &tab = open();
    // The compose section takes no room until there is a request to show.
    EXPECT_FALSE(tab.composeSection()->isVisible());
    compose.setPendingRequest(
        request(session("claude-code", folder), {"Bash: make test", "Edit: src/parser.cpp"},
                {tarnwick::HookEventKind::preToolUse, tarnwick::HookEventKind::postToolUse}));
    EXPECT_EQ(compose.pendingRequest(), std::nullopt); // taken up at once
    // Composing finishes some time after the request was taken up, so the test waits for the draft
    // itself. The ASSERT keeps a missing draft from being dereferenced further down.
    ASSERT_TRUE(testsupport::waitUntil([&] { return compose.draft().has_value(); }));
    tabstest::settle(&tab);
    HandoffComposeSection *section = tab.composeSection();
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(shows(section, QStringLiteral("from Fix the parser")));
    EXPECT_TRUE(shows(section, QStringLiteral("will run: claude -p <handoff packet>")));
    EXPECT_TRUE(section->startButton()->isEnabled());
    EXPECT_EQ(section->startButton()->toolTip(),
              "Explicit, human-invoked launch: runs `claude -p <the armored packet>` in the "
              "session's working directory. The route passes the same policy evaluation the hook "
              "sink uses; a block rule refuses with its reason.");
    // The preview holds the very text that would be handed to the agent, armour included.
    EXPECT_TRUE(shows(section, QString::fromStdString(compose.draft()->armored)));
    tabstest::saveShot(&tab, QStringLiteral("handoff-composed"));

    // Return applies an edited list; the same text again leaves the draft and its signature.
    section->dependenciesEditor()->setPlainText(QStringLiteral("the schema\nthe fixtures"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the draft can be checked on the next line.
    // Each line of the editor becomes one dependency.
    QCoreApplication::sendEvent(section->dependenciesEditor(), &enter);
    EXPECT_EQ(compose.draft()->packet.dependencies,
              (std::vector<std::string>{"the schema", "the fixtures"}));
    // A copy is taken before the second Return, so that the comparison is with the earlier value
    // and not with the draft itself.
    const auto signature = compose.draft()->packet.signature;
    QCoreApplication::sendEvent(section->dependenciesEditor(), &enter);
    EXPECT_EQ(compose.draft()->packet.signature, signature);

    section->startButton()->click();
    // Start stays disabled during a run, so a second click cannot launch another agent for the
    // same packet.
    EXPECT_FALSE(section->startButton()->isEnabled());
    EXPECT_TRUE(shows(section, QStringLiteral("Running \u2014 the replacement agent owns its "
                                              "terminal output; its exit status lands here.")));
    // The launcher keeps the callback of each start, and the test plays the process that ends:
    // exit code 0 and no error text. back() is the latest start.
    launcher->handlers.back()(0, {});
    EXPECT_TRUE(section->startButton()->isEnabled());
    EXPECT_TRUE(shows(section, QStringLiteral("Completed (exit 0) \u2014 the replacement session "
                                              "accepted the handoff and finished.")));
    // A finished draft can be started again, which adds a new callback. This one ends with code 1
    // and some stderr, and both show up in the failure block.
    section->startButton()->click();
    launcher->handlers.back()(1, QStringLiteral("error: no model\n"));
    EXPECT_TRUE(shows(section, QStringLiteral("LAUNCH FAILED (exit 1) \u2014 STDERR TAIL")));
    EXPECT_TRUE(shows(section, QStringLiteral("error: no model")));
    // Here the launch itself is refused, so no process ran and there is no exit code: the label
    // shows "?" in its place.
    launcher->refuseWith = QStringLiteral("no such program");
    section->startButton()->click();
    EXPECT_TRUE(shows(section, QStringLiteral("LAUNCH FAILED (exit ?) \u2014 STDERR TAIL")));
    // The rules are asked for on each start, so the new provider counts from the next click. The
    // launcher is still set to refuse, yet the policy message appears: the gate comes before the
    // launch.
    compose.setPolicyDocumentProvider([] {
        return *tarnwick::PolicyDocument::fromJSONText(
            R"({"version":1,"rules":[{"id":"stop","command":"claude *","effect":"block"}]})");
    });
    section->startButton()->click();
    EXPECT_TRUE(shows(section, QStringLiteral("START REFUSED \u2014 POLICY GATE (nothing was "
                                              "launched)")));
    // A refusal is not final: once the rules have changed, the user can try the same draft again.
    EXPECT_TRUE(section->startButton()->isEnabled());

    section->discardButton()->click();
    EXPECT_FALSE(tab.composeSection()->isVisible());
}

TEST_F(HandoffTab, AComposeThatFailedShowsOnlyItsError) {
    HandoffView &tab = open();
    // The session has neither a working directory nor a title. Without the directory there is
    // nothing to compose from, and without the title the heading falls back to the agent and its
    // terminal.
    compose.setPendingRequest(request(session("codex", std::nullopt, std::nullopt)));
    tabstest::settle(&tab);
    HandoffComposeSection *section = tab.composeSection();
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(shows(section, QStringLiteral("COMPOSE FAILED")));
    EXPECT_TRUE(shows(section, QStringLiteral("No working directory yet")));
    EXPECT_TRUE(shows(section, QStringLiteral("from codex: ttys001")));
    // isVisibleTo(section) asks about the button's own state within the section, so the check
    // holds even if the window is hidden.
    EXPECT_FALSE(section->startButton()->isVisibleTo(section));
}

TEST(HandoffComposeSection, StartTextsFollowTheDestination) {
    // These texts come from static functions of the draft and the state, so no view, store or
    // repository is needed.
    HandoffCompose::Draft draft;
    draft.packet.destination.agent = std::nullopt;
    EXPECT_EQ(HandoffComposeSection::startCaption(draft), "no CLI mapping for this destination");
    EXPECT_EQ(HandoffComposeSection::startHelp(draft),
              "No CLI mapping for this destination (none) \u2014 the packet stays composed and "
              "previewable");
    // Idle would allow a start, but a destination without a command line leaves nothing to run, so
    // the mapping is a condition of its own.
    EXPECT_FALSE(HandoffComposeSection::startEnabled(draft, HandoffLaunch::State::idle()));
    // An agent that is named but has no mapping is treated like none at all, except that the help
    // text gives its name.
    draft.packet.destination.agent = tarnwick::AgentKind::cursor;
    EXPECT_EQ(HandoffComposeSection::startHelp(draft),
              "No CLI mapping for this destination (cursor) \u2014 the packet stays composed and "
              "previewable");
    draft.packet.destination.agent = tarnwick::AgentKind::gemini;
    EXPECT_EQ(HandoffComposeSection::startCaption(draft), "will run: gemini -p <handoff packet>");
    using State = HandoffLaunch::State;
    // With a mapped agent only the state decides: launching and running block the button, while
    // every way of ending, a failure or a refusal included, leaves it open for another try.
    for (const auto &[state, enabled] :
         {std::pair{State::idle(), true}, std::pair{State::launching(), false},
          std::pair{State::running(), false}, std::pair{State::completed(), true},
          std::pair{State::failed(1, {}), true}, std::pair{State::refused({}), true}})
        EXPECT_EQ(HandoffComposeSection::startEnabled(draft, state), enabled) << int(state.kind);
}
