// The closed and peek strips of the notch shell's tabbed content: what the peek chooses to
// show and its queue caption, the reading row of each kind, the approval row against a real
// approval centre holding requests on a real socket (pills, keys, and keys that stay inert
// while the notch peeks), the closed strip's hook status, and the content mode read from the
// environment choosing these views.

#include "LegacyPanelRig.h"
#include "ShellTestSupport.h"
#include "Tabs/AgentsTestSupport.h"

#include "Awareness/AwarenessShots.h"

#include "Overbrow/Awareness/CalendarPeek.h"
#include "Overbrow/Awareness/HUDPeek.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/ApprovalCountdownView.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Platform/SystemReadings.h"
#include "Overbrow/Shell/Legacy/ClosedStripView.h"
#include "Overbrow/Shell/Legacy/HUDPeekContentRow.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/Legacy/PeekApprovalRow.h"
#include "Overbrow/Shell/Legacy/PeekStripView.h"
#include "Overbrow/Shell/NotchPanel.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Stores/ClipboardHistoryStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <fstream>

using namespace overbrow;
using agentstest::allowReply;
using agentstest::denyReply;
using agentstest::PageRig;
using Content = PeekStripView::Content;
using Row = PeekStripView::Row;
using Accessory = PeekStripView::Accessory;

namespace {

// The two keys differ in all three values, so requests held under them belong to two separate
// sessions.
const RegistrySessionKey kAgent{"claude-code", 41, std::string("ttys041")};
const RegistrySessionKey kOther{"codex", 42, std::string("ttys042")};

// The second field is true for an approval alone and the third stays empty: peek(PeekKind::event)
// gives {event, false, nullopt}.
QueuedPeek peek(PeekKind kind) {
    return QueuedPeek{kind, kind == PeekKind::approval, std::nullopt};
}

// Tests write the public fields directly and the next call returns what they hold. Brightness has
// no field and gives nullopt, so a row asking for it finds no sample.
class FakeReadings : public SystemReadings {
public:
    QList<QVariantMap> sources;
    std::optional<double> volume;
    QList<QVariantMap> powerSources() override { return sources; }
    std::optional<double> outputVolume() override { return volume; }
    std::optional<double> displayBrightness() override { return std::nullopt; }
};

// Puts a fake in for the length of a scope. The readings are installed for the whole process, so
// the destructor installs null again, even when an ASSERT leaves the test early; otherwise the
// fake would reach later tests.
struct InstalledReadings {
    std::shared_ptr<FakeReadings> readings = std::make_shared<FakeReadings>();
    InstalledReadings() { SystemReadings::install(readings); }
    ~InstalledReadings() { SystemReadings::install(nullptr); }
};

// A clipboard that never changes; the tests hand the history its readings.
class StillPasteboard : public ClipboardHistoryStore::Pasteboard {
public:
    QStringList typeNames() const override { return {}; }
    QByteArray data(const QString &) const override { return {}; }
    std::optional<QString> plainText() const override { return std::nullopt; }
    qint64 changeCount() const override { return 0; }
};

// A peek strip over a notch store, approval centre, HUD centre, clipboard history and calendar
// centre of its own, with the sink listening so that requests are held on a real socket.
struct PeekRig {
    // Declared first because the clipboard below takes its folder from page.dir while the members
    // are being initialised.
    PageRig page;
    HUDPeekCenter hud;
    ClipboardHistoryStore clipboard{QString::fromStdString((page.dir / "clipboard").string()),
                                    std::make_shared<StillPasteboard>()};
    CalendarPeekCenter calendar;
    OverbrowModel model;
    // Declared last because it is built over every member above.
    std::unique_ptr<PeekStripView> strip;

    PeekRig() {
        // This has to be an EXPECT: an ASSERT returns from the function with an expression, which
        // a constructor does not allow.
        EXPECT_TRUE(page.listen());
        model.setSize(NotchSize::peek);
        strip = std::make_unique<PeekStripView>(model, page.center, page.store, hud, clipboard,
                                                calendar, DemoData::peekEvent());
    }
    // The strip goes before the objects it was built over. Member order would do the same; the
    // reset keeps it so if the members are ever rearranged.
    ~PeekRig() { strip.reset(); }

    // Sends a request through the sink and waits until the approval centre has its record. The
    // result is a copy of that moment, so later state has to be asked for again, as pending()
    // does. On failure the test is marked failed and an empty record comes back, so the caller
    // still runs on.
    ApprovalRecord hold(const std::string &command, const RegistrySessionKey &key = kAgent) {
        const auto request = page.hold(command, key);
        EXPECT_TRUE(request) << "the sink did not hold " << command;
        if (!request)
            return {};
        // The sink having the request does not yet mean the centre has recorded it, so the record
        // is polled for by its id.
        EXPECT_TRUE(
            shelltest::waitUntil([&] { return page.center.record(request->id).has_value(); }));
        return page.center.record(request->id).value_or(ApprovalRecord{});
    }
    // Clients are numbered from zero in the order of the hold() calls: reply(0) answers the first
    // request, reply(1) the second.
    std::optional<std::string> reply(std::size_t client) {
        return page.clients.at(client)->readToEnd(5000);
    }
    // A record the centre no longer has counts as not pending, so false covers both a decided
    // request and one that has left.
    bool pending(const QUuid &id) const {
        const auto record = page.center.record(id);
        return record && record->isPending();
    }
    // Shows the strip as an active window of its own, where Qt lets its shortcuts act.
    bool showActive() { return agentstest::showActive(strip.get(), {560, 72}); }
};

// The choices are static functions of plain values, so they are checked here as tables without
// building a strip.
TEST(LegacyPeekStrip, ChoicesInTheirOrder) {
    // A pending request beats any active peek, and an approval or event peek without one falls
    // back to the sessions. The reading kind is judged from the active peek alone, which is why
    // the first row expects volume although its content is the approval.
    const struct {
        bool pending;
        std::optional<PeekKind> active;
        Content content;
        std::optional<WingHUDKind> reading;
    } contents[] = {
        {true, PeekKind::hudVolume, Content::approval, WingHUDKind::volume},
        {true, std::nullopt, Content::approval, std::nullopt},
        {false, PeekKind::hudVolume, Content::reading, WingHUDKind::volume},
        {false, PeekKind::hudCharging, Content::reading, WingHUDKind::charging},
        {false, PeekKind::hudLowBattery, Content::reading, WingHUDKind::lowBattery},
        {false, PeekKind::approval, Content::sessions, std::nullopt},
        {false, PeekKind::event, Content::sessions, std::nullopt},
        {false, std::nullopt, Content::sessions, std::nullopt},
    };
    for (const auto &c : contents) {
        const std::optional<QueuedPeek> active =
            c.active ? std::optional(peek(*c.active)) : std::nullopt;
        EXPECT_EQ(PeekStripView::choose(c.pending, active), c.content)
            << c.pending << " " << (c.active ? int(*c.active) : -1);
        EXPECT_EQ(PeekStripView::readingKind(active), c.reading);
    }

    // The demonstration row depends on the Agents tab and not on whether sessions exist, hence the
    // two calls with the same answer. With the policy tab the choice falls to the sessions, as it
    // does with no tab.
    EXPECT_EQ(PeekStripView::chooseRow(NotchTab::agents, true), Row::demo);
    EXPECT_EQ(PeekStripView::chooseRow(NotchTab::agents, false), Row::demo);
    EXPECT_EQ(PeekStripView::chooseRow(NotchTab::policy, true), Row::session);
    EXPECT_EQ(PeekStripView::chooseRow(std::nullopt, true), Row::session);
    EXPECT_EQ(PeekStripView::chooseRow(std::nullopt, false), Row::idle);

    // Several accessories can be available at once but there is one place for them: a reading
    // comes first, then the newest copy, then the calendar.
    EXPECT_EQ(PeekStripView::chooseAccessory(true, true, true), Accessory::hud);
    EXPECT_EQ(PeekStripView::chooseAccessory(false, true, true), Accessory::clipboard);
    EXPECT_EQ(PeekStripView::chooseAccessory(false, false, true), Accessory::calendar);
    EXPECT_EQ(PeekStripView::chooseAccessory(false, false, false), Accessory::none);

    // The number is the length of the queue and the name is that of the active peek. Without an
    // active peek the first queued one lends its name and is still counted, so a lone low battery
    // peek reads "low battery +1". An empty queue gives no caption, even with a peek active.
    const struct {
        std::optional<PeekKind> active;
        QList<PeekKind> queued;
        const char *caption;
    } captions[] = {
        {PeekKind::approval, {}, ""},
        {PeekKind::event, {PeekKind::approval, PeekKind::hudVolume}, "event +2"},
        {PeekKind::approval, {PeekKind::event, PeekKind::event}, "approval +2"},
        {std::nullopt, {PeekKind::hudLowBattery}, "low battery +1"},
        {PeekKind::hudCharging, {PeekKind::event}, "charging +1"},
    };
    for (const auto &c : captions) {
        QList<QueuedPeek> queued;
        for (PeekKind kind : c.queued)
            queued << peek(kind);
        EXPECT_EQ(PeekStripView::queueCaption(
                      c.active ? std::optional(peek(*c.active)) : std::nullopt, queued),
                  QString::fromUtf8(c.caption));
    }

    // FollowsItsSources expects this first text at the end of the session row's accessible name,
    // so a change of wording touches both tests.
    EXPECT_EQ(PeekStripView::sessionStatus(RegistrySession::State::working),
              u"RUNNING · WORKING IN ITS TERMINAL");
    EXPECT_EQ(PeekStripView::sessionStatus(RegistrySession::State::waitingApproval),
              "WAITING ON YOU");
    EXPECT_EQ(PeekStripView::sessionStatus(RegistrySession::State::finished), u"DONE · IDLE");
}

// One strip is taken through all its states, so each step starts from what the one before left.
// The session made by the first event stays in the store, and the later steps fall back to it.
TEST(LegacyPeekStrip, FollowsItsSources) {
    PeekRig rig;
    PeekStripView &strip = *rig.strip;
    EXPECT_EQ(strip.content(), Content::sessions);
    EXPECT_EQ(strip.row(), Row::idle);
    EXPECT_EQ(strip.accessory(), Accessory::none);
    // With no accessory there is no view at all, so callers must check the pointer.
    EXPECT_EQ(strip.accessoryView(), nullptr);
    ASSERT_NE(strip.rowView()->findChild<LookLabel *>(), nullptr);
    EXPECT_EQ(strip.rowView()->findChild<LookLabel *>()->text(), "No agents running");

    // A submitted prompt makes the session a working one, and the strip follows the store without
    // being told to refresh.
    rig.page.event(kOther, "UserPromptSubmit");
    EXPECT_EQ(strip.row(), Row::session);
    EXPECT_TRUE(strip.rowView()->accessibleName().endsWith(u", RUNNING · WORKING IN ITS TERMINAL"))
        << strip.rowView()->accessibleName().toStdString();

    // The Agents tab's demonstration wins over the live sessions.
    rig.page.store.setDemoVisibleTab(NotchTab::agents);
    EXPECT_EQ(strip.row(), Row::demo);
    const DemoHookEvent sample = DemoData::peekEvent();
    EXPECT_TRUE(strip.rowView()->accessibleName().startsWith(sample.name + ", "));
    EXPECT_TRUE(strip.rowView()->accessibleName().endsWith(QStringLiteral(u"PAYLOAD · DATA, ") +
                                                           sample.summary + ", click to open"));
    // Clearing the tab brings the session row back with no new event: the session was covered by
    // the demonstration, not lost.
    rig.page.store.setDemoVisibleTab(std::nullopt);
    EXPECT_EQ(strip.row(), Row::session);

    rig.hud.post({HUDKind::volume, 0.5, QStringLiteral("50%")});
    EXPECT_EQ(strip.accessory(), Accessory::hud);
    ASSERT_NE(qobject_cast<HUDPeekBubble *>(strip.accessoryView()), nullptr);
    EXPECT_EQ(strip.accessoryView()->accessibleName(), "Volume 50%");
    // The newest copy shows once the history runs (it starts paused), unless a reading does.
    rig.clipboard.setPaused(false);
    // The copy is noted while the volume reading holds the place, so the accessory does not change
    // yet; clearing the reading below uncovers it.
    rig.clipboard.note({1, QStringLiteral("cargo test\n--workspace"), false, false});
    EXPECT_EQ(strip.accessory(), Accessory::hud);
    rig.hud.clear();
    EXPECT_EQ(strip.accessory(), Accessory::clipboard);
    ASSERT_NE(strip.accessoryView(), nullptr);
    // The line break in the copy is spoken as a space, which keeps the label on one line.
    EXPECT_EQ(strip.accessoryView()->accessibleName(), "Clipboard cargo test --workspace");
    rig.clipboard.setPaused(true);
    EXPECT_EQ(strip.accessory(), Accessory::none);

    // An approval peek without a pending record shows the sessions; a volume peek its reading.
    rig.model.setActivePeek(peek(PeekKind::approval));
    EXPECT_EQ(strip.content(), Content::sessions);
    rig.model.setActivePeek(peek(PeekKind::hudVolume));
    EXPECT_EQ(strip.content(), Content::reading);
    ASSERT_NE(strip.readingRow(), nullptr);
    EXPECT_EQ(strip.readingRow()->kind(), WingHUDKind::volume);
    // The session row is gone while the reading has its place, and the reading row goes the same
    // way once an approval shows. A pointer taken before a change of content must not be used
    // after it.
    EXPECT_EQ(strip.rowView(), nullptr);

    // A held request wins over the volume peek.
    const ApprovalRecord record = rig.hold("git push");
    // hold() waits for the centre's record, not for the strip, so the strip gets its own wait.
    ASSERT_TRUE(shelltest::waitUntil([&] { return strip.content() == Content::approval; }));
    ASSERT_NE(strip.approvalRow(), nullptr);
    EXPECT_EQ(strip.approvalRow()->record().id, record.id);
    EXPECT_EQ(strip.readingRow(), nullptr);

    // Nothing is queued yet. The strip itself is never shown in this test, so isVisible would be
    // false whatever the caption did; isVisibleTo asks whether it would show along with the strip.
    EXPECT_FALSE(strip.captionLabel()->isVisibleTo(&strip));
    // The caption goes by the active peek and not by the content: the strip still shows the held
    // request, yet the text starts with "event", and two queued peeks make it "+2".
    rig.model.setActivePeek(peek(PeekKind::event));
    rig.model.setQueuedPeeks({peek(PeekKind::approval), peek(PeekKind::hudVolume)});
    EXPECT_TRUE(strip.captionLabel()->isVisibleTo(&strip));
    EXPECT_EQ(strip.captionLabel()->text(), "event +2");
    EXPECT_EQ(strip.captionLabel()->accessibleName(), "Queued peeks event +2");
    // The caption lets the mouse through, so it never takes a click meant for what lies beneath
    // it.
    EXPECT_TRUE(strip.captionLabel()->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Decided, the request leaves and the strip moves on.
    strip.approvalRow()->denyPill()->click();
    EXPECT_EQ(rig.reply(0), std::optional(denyReply()));
    // With the request gone, the active event peek decides, and an event shows the sessions.
    EXPECT_TRUE(shelltest::waitUntil([&] { return strip.content() == Content::sessions; }));
}

TEST(LegacyPeekStrip, ReadingRowOfEachKind) {
    // Has to stand before any row is made, since a row takes its reading through the installed
    // readings.
    InstalledReadings installed;
    FakeReadings &machine = *installed.readings;
    // Three batteries separate the cases: 80 of 100 and charging suits the charging row alone, 15
    // and not charging suits the low row alone, and 50 and not charging is too full for the low
    // row.
    const QVariantMap charging{
        {"Current Capacity", 80}, {"Max Capacity", 100}, {"Is Charging", true}};
    const QVariantMap low{{"Current Capacity", 15}, {"Max Capacity", 100}, {"Is Charging", false}};
    const QVariantMap half{{"Current Capacity", 50}, {"Max Capacity", 100}, {"Is Charging", false}};
    // A row whose kind does not fit the machine's state shows a dash and names the missing sample
    // by its kind. The brightness and lock cases set a volume and a charging battery on purpose,
    // to show that those rows do not borrow another kind's reading.
    const struct {
        const char *name;
        WingHUDKind kind;
        std::optional<double> volume;
        QList<QVariantMap> sources;
        const char *shown;
        const char *label;
    } cases[] = {
        {"volume", WingHUDKind::volume, 0.4, {}, "40%", "Volume 40%"},
        {"no output device", WingHUDKind::volume, std::nullopt, {}, "—", "No volume sample"},
        {"charging",
         WingHUDKind::charging,
         std::nullopt,
         {charging},
         "CHARGING 80%",
         "Battery charging, 80 percent"},
        {"no battery", WingHUDKind::charging, std::nullopt, {}, "—", "No charging sample"},
        {"charging row, not charging",
         WingHUDKind::charging,
         std::nullopt,
         {low},
         "—",
         "No charging sample"},
        {"low", WingHUDKind::lowBattery, std::nullopt, {low}, "LOW 15%", "Low battery, 15 percent"},
        {"low row while charging",
         WingHUDKind::lowBattery,
         std::nullopt,
         {charging},
         "—",
         "No lowBattery sample"},
        {"low row above 20 percent",
         WingHUDKind::lowBattery,
         std::nullopt,
         {half},
         "—",
         "No lowBattery sample"},
        {"brightness", WingHUDKind::brightness, 0.4, {charging}, "—", "No brightness sample"},
        {"lock", WingHUDKind::lock, 0.4, {charging}, "—", "No lock sample"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The machine is set before the row is made, because the row reads it on construction: the
        // label is checked without a refresh in between.
        machine.volume = c.volume;
        machine.sources = c.sources;
        HUDPeekContentRow row(c.kind);
        EXPECT_EQ(HUDPeekContentRow::shownText(row.reading()), QString::fromUtf8(c.shown));
        EXPECT_EQ(row.accessibleName(), QString::fromUtf8(c.label));
    }
    // The tooltip depends on the kind alone, so no row is needed to ask for it.
    EXPECT_EQ(HUDPeekContentRow::toolTip(WingHUDKind::brightness),
              u"Deferred HUD — see WingSurfaces");
    EXPECT_EQ(HUDPeekContentRow::toolTip(WingHUDKind::deviceConnected),
              u"Deferred HUD — see WingSurfaces");
    EXPECT_TRUE(
        HUDPeekContentRow::toolTip(WingHUDKind::volume).startsWith("Default output volume"));

    // Read again at each refresh: the machine's level now.
    machine.volume = 0.2;
    // The row is made at 0.2 and refreshed at 0.9, so a row that kept its first reading would
    // still say 20 percent.
    HUDPeekContentRow row(WingHUDKind::volume);
    machine.volume = 0.9;
    row.refresh();
    EXPECT_EQ(row.accessibleName(), "Volume 90%");
}

TEST(LegacyPeekApprovalRow, NamesTheRequestWithItsPromptOrTheKeys) {
    PeekRig rig;
    const ApprovalRecord record = rig.hold("git status");
    // The row is built straight from a record, apart from the strip. That lets the test hand it
    // altered copies through setRecord while the centre's own record stays as it was.
    PeekApprovalRow row(record, rig.page.center);
    QStringList texts;
    for (auto *label : row.findChildren<LookLabel *>())
        if (!label->isHidden())
            texts << label->text();
    EXPECT_EQ(texts.mid(0, 3), QStringList({"approval", "Bash", "claude-code"}));
    // The rest of this text runs with the clock, so only its start is compared.
    EXPECT_TRUE(row.countdown()->text().startsWith("expires in "));
    EXPECT_EQ(row.denyPill()->title(), "Deny");
    EXPECT_EQ(row.allowPill()->title(), "Allow once");
    EXPECT_EQ(row.hintLabel()->text(), u"Return: allow once · N: deny · Y: allow once · session "
                                       u"allow: open the notch to see the exact rule");
    EXPECT_EQ(row.allowPill()->toolTip(),
              u"Allow this one tool call (§5.1). Keyboard: Return (or Y).");
    EXPECT_EQ(row.denyPill()->toolTip(),
              u"Plain deny (§5.3) — add a reason from the Agents tab's LIVE row. Keyboard: N.");
    EXPECT_EQ(row.hiddenYButton()->text(), "Allow once (Y)");
    // The Y button takes no room in the row but can still be clicked, and a click on it decides
    // like the Allow pill, as the next test shows.
    EXPECT_EQ(row.hiddenYButton()->size(), QSize(0, 0));
    EXPECT_TRUE(row.policyNoticeLabel()->isHidden());
    // Judged by the starter because the user's policy file could not be used: the peek says so,
    // naming the file.
    ApprovalRecord starter = record;
    starter.request.policyFileProblem = "policy.json could not be read: it is a link, which is "
                                        "not followed";
    row.setRecord(starter);
    EXPECT_FALSE(row.policyNoticeLabel()->isHidden());
    EXPECT_EQ(row.policyNoticeLabel()->text(),
              u"Judged by the starter policy — policy.json could not be read: it is a link, which "
              u"is not followed");
    // The same row serves one record after another, so the notice must go again when the next
    // record has no policy problem.
    row.setRecord(record);
    EXPECT_TRUE(row.policyNoticeLabel()->isHidden());

    // The prompt takes the place of the key help as it stands, but only the second approver's
    // prompt renames the pill. The last case is the opening words of that prompt, and the pill
    // keeps its title, so the whole text has to match and not its start.
    const struct {
        std::optional<std::string> prompt;
        const char *allow;
        const char *hint;
    } prompts[] = {
        {std::string(ApprovalCenter::distinctReviewerPrompt), "Allow once",
         "Waiting for a second reviewer…"},
        {std::string(ApprovalCenter::secondApproverPrompt), "Confirm allow once",
         "Confirm twice (same operator) — no second reviewer is connected"},
        {std::string("Confirm twice"), "Allow once", "Confirm twice"},
    };
    for (const auto &p : prompts) {
        // Each round starts from the untouched record, so no prompt carries over from the round
        // before.
        ApprovalRecord armed = record;
        armed.confirmationPrompt = p.prompt;
        row.setRecord(armed);
        EXPECT_EQ(row.allowPill()->title(), QString::fromUtf8(p.allow));
        EXPECT_EQ(row.hintLabel()->text(), QString::fromUtf8(p.hint));
    }

    ApprovalRecord noTool = record;
    // The tool name is optional: without it the label is hidden rather than left blank, and the
    // rest of the row works as before.
    noTool.request.toolName.reset();
    PeekApprovalRow bare(noTool, rig.page.center);
    EXPECT_TRUE(bare.toolLabel()->isHidden());
    EXPECT_TRUE(bare.countdown()->text().startsWith("expires in "));
}

TEST(LegacyPeekApprovalRow, PillsAndKeysDecideThroughTheGate) {
    // Every way of deciding has to end in the same bytes on the socket, so each case pairs an
    // action with the reply the waiting client should read.
    const struct {
        const char *name;
        std::function<void(PeekRig &)> act;
        std::string reply;
    } cases[] = {
        {"Deny pill", [](PeekRig &r) { r.strip->approvalRow()->denyPill()->click(); }, denyReply()},
        {"Allow pill", [](PeekRig &r) { r.strip->approvalRow()->allowPill()->click(); },
         allowReply()},
        {"hidden Y button", [](PeekRig &r) { r.strip->approvalRow()->hiddenYButton()->click(); },
         allowReply()},
        {"N", [](PeekRig &r) { agentstest::press(r.strip.get(), Qt::Key_N); }, denyReply()},
        {"Return", [](PeekRig &r) { agentstest::press(r.strip.get(), Qt::Key_Return); },
         allowReply()},
        {"keypad Enter",
         [](PeekRig &r) { agentstest::press(r.strip.get(), Qt::Key_Enter, Qt::KeypadModifier); },
         allowReply()},
        {"Y", [](PeekRig &r) { agentstest::press(r.strip.get(), Qt::Key_Y); }, allowReply()},
        // An armed session grant is dropped first: the reply allows this one call only.
        {"Allow with an armed session grant",
         [](PeekRig &r) {
             const QUuid id = r.strip->approvalRow()->record().id;
             r.page.center.requestAllowAlwaysConfirm(id);
             // Without this check the case would prove no more than the plain Return one. A failed
             // ASSERT leaves only the lambda, and the test goes on to the reply.
             ASSERT_TRUE(r.page.center.record(id)->isSessionGrantArmed());
             agentstest::press(r.strip.get(), Qt::Key_Return);
         },
         allowReply()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses up its request, so each gets a rig of its own, where the request is
        // client 0.
        PeekRig rig;
        // A policy that asks, so that a session rule can be offered (and armed).
        rig.page.policy = intaketest::policyGiving(tarnwick::PolicyEffect::ask, "r1");
        const ApprovalRecord record = rig.hold("git status");
        // The actions use the approval row without checking it, so a missing row has to stop the
        // test here.
        ASSERT_NE(rig.strip->approvalRow(), nullptr);
        ASSERT_TRUE(rig.showActive());
        c.act(rig);
        // The client's reply is read first; the centre's record may stop being pending a little
        // later, hence the wait that follows.
        EXPECT_EQ(rig.reply(0), std::optional(c.reply));
        EXPECT_TRUE(shelltest::waitUntil([&] { return !rig.pending(record.id); }));
    }
}

// Under a policy that wants a second approval, each press is one step through the gate: the
// first arms and renames the pill, the second allows.
TEST(LegacyPeekApprovalRow, EachPressIsOneStepThroughTheGate) {
    PeekRig rig;
    // Under the asking policy of the test before, one press was enough; this effect is what makes
    // the first press arm instead of allow.
    rig.page.policy = intaketest::policyGiving(tarnwick::PolicyEffect::requireSecond, "deploys");
    const ApprovalRecord record = rig.hold("make deploy");
    ASSERT_NE(rig.strip->approvalRow(), nullptr);
    rig.strip->approvalRow()->allowPill()->click();
    // Fetched after the press, so the checks below are made on the row the strip shows now.
    PeekApprovalRow *row = rig.strip->approvalRow();
    ASSERT_NE(row, nullptr);
    // Still pending, so the first press sent no decision to the client.
    EXPECT_TRUE(rig.pending(record.id));
    EXPECT_EQ(row->allowPill()->title(), "Confirm allow once");
    EXPECT_EQ(row->hintLabel()->text(),
              QString::fromUtf8(ApprovalCenter::secondApproverPrompt.data()));
    row->allowPill()->click();
    // The client sees the same reply as after a single-press allow; the extra step stays on this
    // side of the socket.
    EXPECT_EQ(rig.reply(0), std::optional(allowReply()));
}

TEST(LegacyPeekApprovalRow, KeysDecideNothingWhileATextFieldHasTheFocus) {
    PeekRig rig;
    const ApprovalRecord record = rig.hold("git status");
    // The field is a child of the strip, so it shares the window in which the strip's shortcuts
    // act.
    auto *field = new QLineEdit(rig.strip.get());
    ASSERT_TRUE(rig.showActive());
    // Focus is given after the window is active, because only a widget in the active window
    // receives the keys.
    field->setFocus(Qt::MouseFocusReason);
    for (Qt::Key key : {Qt::Key_N, Qt::Key_Y, Qt::Key_Return})
        agentstest::press(rig.strip.get(), key);
    EXPECT_TRUE(rig.pending(record.id));
    // The keys reached the field as typing: N and Y without Shift give "ny", and Return adds no
    // character. This shows they were delivered and not merely dropped.
    EXPECT_EQ(field->text(), "ny");
    // The focus holds back the keys only; a click on the pill still decides.
    rig.strip->approvalRow()->allowPill()->click();
    EXPECT_EQ(rig.reply(0), std::optional(allowReply()));
}

// The notch panel holds the keyboard only after a click opened it; in its peek, Return, Y and
// N decide nothing even while the window is the active one (this platform makes a shown
// window active; a panel left active after it closed is the same case); only the pills decide,
// once per press.
TEST(LegacyPeekApprovalRow, KeysStayInertWhileTheNotchPeeks) {
    {
        legacytest::LegacyPanelHost host;
        // The first half needs no views, as it only follows whether the panel takes the keyboard:
        // not when first shown, yes once opened, and no again after Escape.
        auto controller =
            host.make([](OverbrowModel &, CaughtStore &) { return LegacyNotchViews{}; });
        controller->show();
        EXPECT_FALSE(controller->panel().allowsKey());
        ASSERT_TRUE(controller->openFromSharedEntryPoint());
        EXPECT_TRUE(controller->panel().allowsKey());
        ASSERT_TRUE(controller->escapePressed());
        EXPECT_FALSE(controller->panel().allowsKey());
    }

    PeekRig rig;
    // Two requests are held so that the test can also tell whether one press decides more than one
    // of them.
    const ApprovalRecord first = rig.hold("git push", kAgent);
    const ApprovalRecord second = rig.hold("git push --force", kOther);
    // Declared after the rig so that it is destroyed first, taking the root view, its child, away
    // while the model and the centre still exist.
    NotchPanel panel;
    panel.setGeometry(0, 0, 560, 200);
    // This second strip over the same centre is the one placed in the panel, while the rig's own
    // is never shown. The QPointer does not own it and turns null should the strip be deleted.
    QPointer<PeekStripView> strip =
        new PeekStripView(rig.model, rig.page.center, rig.page.store, rig.hud, rig.clipboard,
                          rig.calendar, DemoData::peekEvent());
    LegacyNotchViews views;
    views.peek = strip;
    rig.model.setLayout(NotchLayout::compute(shelltest::stillPanelEnvironment().screens().front(),
                                             NotchDimensions::recovered()));
    auto *root = new NotchRootView(rig.model, std::nullopt, views, &panel);
    root->setReduceMotion(true);
    root->setGeometry(panel.rect());
    ASSERT_TRUE(agentstest::showActive(&panel, panel.size()));
    ASSERT_TRUE(shelltest::waitUntil([&] { return strip->isVisible(); }));
    // This is the state under test: the window is active, yet the panel does not take keys.
    ASSERT_FALSE(panel.allowsKey());
    ASSERT_NE(strip->approvalRow(), nullptr);
    // An active window is not enough for the keys to decide; the panel has to allow them too.
    EXPECT_FALSE(strip->keysMayDecide());
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Y, Qt::Key_N})
        agentstest::press(&panel, key);
    // Both requests are checked, since a key could have decided either one.
    EXPECT_TRUE(rig.pending(first.id));
    EXPECT_TRUE(rig.pending(second.id));

    const QUuid shown = strip->approvalRow()->record().id;
    EXPECT_EQ(shown, second.id) << "the newest held request comes first";
    strip->approvalRow()->allowPill()->click();
    // The newest request was held second, so its reply arrives at client 1.
    EXPECT_EQ(rig.reply(1), std::optional(allowReply()));
    ASSERT_TRUE(shelltest::waitUntil(
        [&] { return strip->approvalRow() && strip->approvalRow()->record().id == first.id; }));
    // The older request now stands under the same pill and is still undecided, so one click has
    // not carried over to it.
    EXPECT_TRUE(rig.pending(first.id));
    strip->approvalRow()->denyPill()->click();
    EXPECT_EQ(rig.reply(0), std::optional(denyReply()));
}

// Pictures of the strip on demo data and requests as the peek stage frames them.
TEST(LegacyPeekStrip, Shots) {
    InstalledReadings installed;
    // The same level as the volume reading posted for the session picture below, so the pictures
    // agree.
    installed.readings->volume = 0.62;
    // The width comes from the computed layout, so the pictures follow the notch dimensions, while
    // the height is fixed here.
    const QSize frame(NotchLayout::compute(shelltest::stillPanelEnvironment().screens().front(),
                                           NotchDimensions::recovered())
                          .peek.width,
                      72);
    const struct {
        const char *name;
        std::function<void(PeekRig &)> arrange;
    } shots[] = {
        {"legacy-peek-strip-idle", [](PeekRig &) {}},
        {"legacy-peek-strip-session",
         [](PeekRig &r) {
             r.page.event(kAgent, "UserPromptSubmit");
             r.hud.post({HUDKind::volume, 0.62, QStringLiteral("62%")});
         }},
        {"legacy-peek-strip-demo",
         [](PeekRig &r) { r.page.store.setDemoVisibleTab(NotchTab::agents); }},
        {"legacy-peek-strip-reading",
         [](PeekRig &r) {
             r.model.setActivePeek(peek(PeekKind::hudVolume));
             r.model.setQueuedPeeks({peek(PeekKind::event)});
         }},
        {"legacy-peek-strip-approval", [](PeekRig &r) { r.hold("git push origin main"); }},
        {"legacy-peek-strip-approval-armed",
         [](PeekRig &r) {
             r.page.policy =
                 intaketest::policyGiving(tarnwick::PolicyEffect::requireSecond, "deploys");
             r.hold("make deploy");
             // Under this policy the first press only arms the request, so the picture shows the
             // renamed pill and its prompt.
             r.strip->approvalRow()->allowPill()->click();
         }},
    };
    for (const auto &shot : shots) {
        // A rig for each picture keeps the sessions, peeks and requests of one out of the next.
        PeekRig rig;
        shot.arrange(rig);
        rig.strip->resize(frame);
        rig.strip->show();
        // Lets layout and painting that are still queued happen before the picture is taken.
        QCoreApplication::processEvents();
        awarenesstest::saveShot(rig.strip.get(), shot.name);
    }
}

// The spoken label names whether the agents' hooks are connected; the configuration is read
// on the strip's 2-second tick and kept, not read again at every redraw.
TEST(LegacyClosedStrip, HookStatusIsReadOnTheTickAndKept) {
    legacytest::PanelRig rig;
    ApprovalCenter approvals(rig.store.hookFeed(), (rig.dir / "ledger").string());
    ClosedStripView strip(rig.model, rig.caught, rig.store, approvals);
    // No agent's configuration exists yet in the rig's home, so the strip speaks its first-run
    // label.
    EXPECT_FALSE(strip.hooksConnected());
    EXPECT_EQ(strip.accessibleName(), AppCopy::Notch::closedStripFirstRun());

    const NotchHookInstaller &hooks = rig.store.hookInstaller();
    const std::string config = HookAgentKinds::configPath(HookAgentKind::codex, hooks.home());
    // Opening a file for writing does not create its folders.
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before anything reads it. The command is the script path in single quotes followed by the
    // agent's name: a path of /x/s would give '/x/s' codex.
    std::ofstream(config) << R"({"hooks":{"Stop":[{"command":"')" + hooks.scriptPath() +
                                 R"(' codex"}]}})";
    // A redraw keeps the status it read.
    strip.refresh();
    EXPECT_FALSE(strip.hooksConnected());
    EXPECT_EQ(strip.accessibleName(), AppCopy::Notch::closedStripFirstRun());
    // Called directly instead of waiting for the timer. The file has not changed since the refresh
    // above, so the new status can come only from this tick.
    strip.tick();
    EXPECT_TRUE(strip.hooksConnected());
    // One connected agent is enough to leave the first-run label.
    EXPECT_EQ(strip.accessibleName(), AppCopy::Notch::closedStripIdle());
}

// The content mode read from the environment decides whether the root view holds the closed
// strip, the peek strip and the open panel.
TEST(LegacyRootView, TheEnvironmentsModeChoosesTheLegacyViews) {
    // Upper and lower case and surrounding white space do not matter, so " YES\n" counts as yes.
    // Other words and numbers, such as "enabled" and "2", leave the mode off, as do an empty value
    // and an absent one.
    const std::pair<std::optional<const char *>, bool> table[] = {
        {" YES\n", true}, {"True", true}, {"on", true},       {"1", true},           {"", false},
        {"0", false},     {"2", false},   {"enabled", false}, {std::nullopt, false},
    };
    // The stores are shared by all rounds, since only the model's content mode differs between
    // them.
    legacytest::PanelRig rig;
    ApprovalCenter approvals(rig.store.hookFeed(), (rig.dir / "ledger").string());
    HUDPeekCenter hud;
    ClipboardHistoryStore clipboard{QString::fromStdString((rig.dir / "clipboard").string()),
                                    std::make_shared<StillPasteboard>()};
    CalendarPeekCenter calendar;
    for (const auto &[value, legacy] : table) {
        SCOPED_TRACE(value.value_or("(absent)"));
        // The environment is passed in as a map, so the test neither reads nor changes that of the
        // process.
        QMap<QString, QString> env{{QStringLiteral("HOME"), QStringLiteral("/home/x")}};
        // An absent variable is left out of the map altogether, which is a different case from the
        // empty string.
        if (value)
            env.insert(NotchContentModes::legacyEnvKey, QString::fromUtf8(*value));
        OverbrowModel model;
        model.contentMode = NotchContentModes::live(env);
        LegacyNotchViews views;
        // All three views are made in every round, also when the mode is off, so the false rows
        // show that the root view leaves them out by mode and not for want of them.
        views.closed = new ClosedStripView(model, rig.caught, rig.store, approvals);
        views.peek = new PeekStripView(model, approvals, rig.store, hud, clipboard, calendar,
                                       DemoData::peekEvent());
        views.open = new OpenPanelView(model, rig.caught, rig.store);
        // Declared after the model so that it is destroyed before it.
        NotchRootView root(model, std::nullopt, views);
        EXPECT_EQ(root.showsLegacyContent(), legacy);
        // The content is judged by its type: the cast gives null for any other widget and for no
        // content at all, and both count as not legacy.
        EXPECT_EQ(qobject_cast<ClosedStripView *>(root.layer(NotchSize::closed)->content()) !=
                      nullptr,
                  legacy);
        EXPECT_EQ(qobject_cast<PeekStripView *>(root.layer(NotchSize::peek)->content()) != nullptr,
                  legacy);
        EXPECT_EQ(qobject_cast<OpenPanelView *>(root.layer(NotchSize::open)->content()) != nullptr,
                  legacy);
    }
}

} // namespace
