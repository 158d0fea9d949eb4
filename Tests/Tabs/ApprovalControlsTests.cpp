// The held-request controls against a real approval centre holding a request on a real
// socket: each press and key, both two-press gates, the deny reason, letters typed into the
// reason field, and several blocks on one page.

#include "Tabs/AgentsTestSupport.h"

#include "Awareness/AwarenessShots.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace agentstest;
using tarnwick::PolicyEffect;

namespace {

// The controls of held requests in an active window, top first.
struct Page {
    // The window owns the column and, through it, the controls; `controls` only points at them.
    // Tests declare the Page after the Desk, so the controls are destroyed before the centre they
    // were given.
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);
    std::vector<PendingApprovalControls *> controls;

    PendingApprovalControls *add(const ApprovalRecord &record, ApprovalCenter &center) {
        auto *c = new PendingApprovalControls(record, center);
        column->addWidget(c);
        controls.push_back(c);
        return c;
    }
    bool show() {
        // The stretch pushes the blocks to the top. Call this once, after the blocks are added;
        // one added later lands below the stretch.
        column->addStretch(1);
        const bool shown = showActive(&window, {640, 520});
        // Focus goes to the window itself, so that a key pressed next is not typed into a reason
        // field. A test that wants a field or pill to receive it moves the focus afterwards.
        window.setFocus();
        return shown;
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        press(&window, key, modifiers);
    }
};

// Visibility is judged relative to `root`, so hidden labels and chips are left out even though
// they exist as children. Callers use contains() on the list, which matches a whole text and not a
// part of one.
QStringList visibleTexts(QWidget *root) {
    QStringList texts;
    for (auto *label : root->findChildren<LookLabel *>())
        if (label->isVisibleTo(root))
            texts << label->text();
    for (auto *label : root->findChildren<SelectableLabel *>())
        if (label->isVisibleTo(root))
            texts << label->fullText();
    for (auto *chip : root->findChildren<StateChip *>())
        if (chip->isVisibleTo(root))
            texts << chip->text();
    return texts;
}

TEST(ApprovalControls, KeysAndPillsDecideTheHeldRequest) {
    // Each row is one way to decide a request, with the exact line the client must then read.
    // Every row gets a new desk and page, since a request can be decided only once.
    struct Case {
        const char *name;
        std::function<void(Page &)> act;
        std::string reply;
    } cases[] = {
        {"Return", [](Page &p) { p.key(Qt::Key_Return); }, allowReply()},
        {"keypad Enter", [](Page &p) { p.key(Qt::Key_Enter, Qt::KeypadModifier); }, allowReply()},
        {"Y", [](Page &p) { p.key(Qt::Key_Y); }, allowReply()},
        {"approve pill", [](Page &p) { p.controls[0]->approveButton()->click(); }, allowReply()},
        {"N with a typed reason",
         [](Page &p) {
             // The reason is trimmed at both ends before it is sent: "  not on main \n" arrives as
             // "not on main".
             p.controls[0]->setDenyReason(QStringLiteral("  not on main \n"));
             p.key(Qt::Key_N);
         },
         denyReply("not on main")},
        {"deny pill, blank reason",
         [](Page &p) {
             // Nothing is left of this reason after trimming, so the reply must equal a deny
             // without any message, not one with an empty message.
             p.controls[0]->setDenyReason(QStringLiteral(" \n "));
             p.controls[0]->denyButton()->click();
         },
         denyReply()},
        {"Return on the Deny pill reached by Tab",
         [](Page &p) {
             // Return approves when the window has the focus, as the first row shows. On a focused
             // Deny pill it must press that pill instead.
             p.controls[0]->denyButton()->setFocus(Qt::TabFocusReason);
             p.key(Qt::Key_Return);
         },
         denyReply()},
        {"Return in the reason field",
         [](Page &p) {
             // The letters n and y are also decision keys, so this row shows both that they are
             // taken as text and that Return then denies with "ny", the trailing space trimmed.
             QLineEdit *field = p.controls[0]->reasonField();
             field->setFocus(Qt::MouseFocusReason);
             QTest::keyClicks(field, QStringLiteral("ny "));
             p.key(Qt::Key_Return);
         },
         denyReply("ny")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.givePolicy(PolicyEffect::ask);
        Page page;
        const ApprovalRecord record = desk.hold("git status");
        page.add(record, desk.center);
        ASSERT_TRUE(page.show());
        c.act(page);
        // Reading to the end waits until the sink has replied and closed the connection. Client 0
        // is the only one, as the desk is new for each row.
        EXPECT_EQ(desk.reply(0), std::optional(c.reply));
        EXPECT_TRUE(desk.settled(record.id));
        if (c.reply != allowReply()) {
            EXPECT_EQ(page.controls[0]->denyReason(), QString()) << "emptied after a deny";
        }
    }
}

// Keys go to the focus widget, here the field. The text "nyn" proves that the presses arrived, so
// the request still pending means they were typed and not merely lost.
TEST(ApprovalControls, LettersTypedIntoTheReasonFieldDecideNothing) {
    Desk desk;
    desk.givePolicy(PolicyEffect::ask);
    Page page;
    const ApprovalRecord record = desk.hold("git status");
    page.add(record, desk.center);
    ASSERT_TRUE(page.show());
    QLineEdit *field = page.controls[0]->reasonField();
    field->setFocus(Qt::MouseFocusReason);
    for (Qt::Key key : {Qt::Key_N, Qt::Key_Y, Qt::Key_N})
        page.key(key);
    settle();
    EXPECT_EQ(field->text(), QStringLiteral("nyn"));
    EXPECT_TRUE(desk.center.record(record.id)->isPending());
}

// A session rule outlives the one request, so the first press only arms it and the second sends
// it. The test checks the armed state in the centre's record as well as on the button, because the
// button's title alone would not show that the centre knows.
TEST(ApprovalControls, TheSessionRuleTakesTwoPresses) {
    Desk desk;
    desk.givePolicy(PolicyEffect::ask);
    Page page;
    const ApprovalRecord record = desk.hold("git status");
    PendingApprovalControls *controls = page.add(record, desk.center);
    ASSERT_TRUE(page.show());
    ASSERT_TRUE(controls->alwaysButton());
    EXPECT_EQ(controls->alwaysButton()->title(), QStringLiteral("Always: this command (session)"));
    EXPECT_TRUE(visibleTexts(controls).contains(PendingApprovalControls::keyHint(true)));
    EXPECT_TRUE(visibleTexts(controls).contains(QStringLiteral("Bash(git status)")));

    page.key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(desk.center.record(record.id)->isSessionGrantArmed());
    EXPECT_EQ(controls->alwaysButton()->title(),
              QStringLiteral("Confirm: always allow this exact command"));
    // Once armed, the title speaks only of "this exact command", so the tooltip has to name the
    // rule being confirmed.
    EXPECT_TRUE(controls->alwaysButton()->toolTip().contains(QStringLiteral("Bash(git status)")));
    awarenesstest::saveShot(&page.window, QStringLiteral("agents-approval-armed"));
    page.key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(desk.reply(0), std::optional(sessionRuleReply("Bash", "git status")));
}

// Arming must not bind the user: either plain decision still goes through with its ordinary reply,
// without a session rule, and clears the waiting confirmation.
TEST(ApprovalControls, AnArmedRuleGivesWayToApproveOnceOrDeny) {
    for (const bool deny : {false, true}) {
        Desk desk;
        desk.givePolicy(PolicyEffect::ask);
        Page page;
        const ApprovalRecord record = desk.hold("git status");
        PendingApprovalControls *controls = page.add(record, desk.center);
        ASSERT_TRUE(page.show());
        controls->alwaysButton()->click();
        ASSERT_TRUE(desk.center.record(record.id)->isSessionGrantArmed());
        page.key(deny ? Qt::Key_N : Qt::Key_Return);
        EXPECT_EQ(desk.reply(0), std::optional(deny ? denyReply() : allowReply()));
        EXPECT_FALSE(desk.center.record(record.id)->awaitingAllowAlwaysConfirm);
    }
}

// Under this verdict one approval is not enough. The first press changes the title and shows the
// prompt while the request stays pending, and the second sends the allow. Return and then Y shows
// that the two presses need not be the same key. No session rule is offered here.
TEST(ApprovalControls, ASecondApprovalGateArmsThenApplies) {
    Desk desk;
    desk.givePolicy(PolicyEffect::requireSecond, "deploys", "two people");
    Page page;
    const ApprovalRecord record = desk.hold("make deploy");
    PendingApprovalControls *controls = page.add(record, desk.center);
    ASSERT_TRUE(page.show());
    EXPECT_TRUE(visibleTexts(controls).contains(QStringLiteral("policy: require second")));
    EXPECT_EQ(controls->alwaysButton(), nullptr);
    page.key(Qt::Key_Return);
    EXPECT_EQ(controls->approveButton()->title(), QStringLiteral("Confirm: approve once"));
    EXPECT_TRUE(visibleTexts(controls).contains(
        QString::fromUtf8(ApprovalCenter::secondApproverPrompt.data())));
    EXPECT_TRUE(desk.center.record(record.id)->isPending());
    page.key(Qt::Key_Y);
    EXPECT_EQ(desk.reply(0), std::optional(allowReply()));
}

// The same verdict as above, but with a distinct reviewer demanded, so the second press that would
// confirm there does nothing here.
TEST(ApprovalControls, ADistinctReviewerGateNeverAllowsFromHere) {
    Desk desk;
    desk.givePolicy(PolicyEffect::requireSecond, "deploys");
    // This takes effect although the centre already exists, because its callback reads the field
    // whenever it is called.
    desk.distinctReviewer = true;
    Page page;
    const ApprovalRecord record = desk.hold("make deploy");
    PendingApprovalControls *controls = page.add(record, desk.center);
    ASSERT_TRUE(page.show());
    // Three presses are one more than the ordinary second-approval gate needs, so a gate that
    // merely armed would have let the request through.
    for (int i = 0; i < 3; ++i)
        page.key(Qt::Key_Return);
    EXPECT_EQ(controls->approveButton()->title(), QStringLiteral("Approve once"));
    EXPECT_TRUE(visibleTexts(controls).contains(
        QString::fromUtf8(ApprovalCenter::distinctReviewerPrompt.data())));
    EXPECT_TRUE(desk.center.record(record.id)->isPending());
    // Denying needs no second person, so it still works at once from this page.
    page.key(Qt::Key_N);
    EXPECT_EQ(desk.reply(0), std::optional(denyReply()));
}

// Pressing approve on a blocked request sends a deny carrying the rule's reason. "blocked by
// policy" appears only after that attempt, whereas the verdict chip is checked once the attempt is
// over.
TEST(ApprovalControls, ABlockRuleRefusesTheAllowAndSaysSo) {
    Desk desk;
    desk.givePolicy(PolicyEffect::block, "no-push", "never push from here");
    Page page;
    const ApprovalRecord record = desk.hold("git push");
    PendingApprovalControls *controls = page.add(record, desk.center);
    ASSERT_TRUE(page.show());
    EXPECT_FALSE(visibleTexts(controls).contains(QStringLiteral("blocked by policy")));
    controls->approveButton()->click();
    EXPECT_EQ(desk.reply(0), std::optional(denyReply("never push from here")));
    EXPECT_TRUE(visibleTexts(controls).contains(QStringLiteral("blocked by policy")));
    EXPECT_TRUE(visibleTexts(controls).contains(QStringLiteral("policy: block")));
}

TEST(ApprovalControls, AStarterVerdictInPlaceOfTheUsersPolicyNamesTheFile) {
    Desk desk;
    // This replaces the provider the desk installed, so `desk.policy` no longer matters. The
    // second value is the problem text, which the notice must repeat word for word after its own
    // opening.
    desk.running.sink->setPolicyProvider([] {
        return HookSink::HeldPolicy(tarnwick::PolicyDocument::starter(),
                                    "policy.json failed validation: not valid JSON: at 12");
    });
    Page page;
    const ApprovalRecord record = desk.hold("git push origin main --force");
    PendingApprovalControls *controls = page.add(record, desk.center);
    ASSERT_TRUE(page.show());
    const QString notice =
        QStringLiteral(u"Judged by the starter policy — policy.json failed validation: not valid "
                       u"JSON: at 12");
    EXPECT_TRUE(visibleTexts(controls).contains(notice))
        << visibleTexts(controls).join('|').toStdString();
    // The starter's own verdict stands beside it.
    EXPECT_TRUE(visibleTexts(controls).contains(QStringLiteral("policy: block")));

    // The user's own policy says nothing of the kind.
    desk.running.sink->setPolicyProvider([] { return tarnwick::PolicyDocument::starter(); });
    // The same command and the same starter rules, but now returned as a plain document without a
    // problem text, so the difference in the notice can come only from that text.
    PendingApprovalControls *own = page.add(desk.hold("git push origin main --force"), desk.center);
    EXPECT_FALSE(own->policyNotice()->isVisibleTo(&page.window));
}

// The desk's policy is left unset, so the provider returns nothing and the request is held without
// a verdict. The controls then explain why no session rule is offered, and use the key hint that
// leaves it out.
TEST(ApprovalControls, WithoutAVerdictNoChipsNoRuleAndTheShortHint) {
    Desk desk;
    Page page;
    const ApprovalRecord record = desk.hold("ls");
    PendingApprovalControls *controls = page.add(record, desk.center);
    ASSERT_TRUE(page.show());
    EXPECT_EQ(controls->alwaysButton(), nullptr);
    const QStringList texts = visibleTexts(controls);
    EXPECT_TRUE(texts.contains(PendingApprovalControls::keyHint(false)))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("No session allow: no saved-policy verdict covers this request.")));
    EXPECT_FALSE(texts.contains(QStringLiteral("policy endorses")));
    // Alt+Return has nothing to arm: the request stays as it was.
    page.key(Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(desk.center.record(record.id)->awaitingAllowAlwaysConfirm);
    EXPECT_TRUE(desk.center.record(record.id)->isPending());
}

// Three blocks show two requests. A key goes to the topmost block still pending, so one press must
// decide one request and leave the others alone.
TEST(ApprovalControls, KeysActOnTheFirstPendingBlockOnce) {
    Desk desk;
    desk.givePolicy(PolicyEffect::ask);
    Page page;
    // Different pids and terminals make the two requests come from separate sessions.
    const ApprovalRecord first = desk.hold("git status", {"claude-code", 11, "ttys011"});
    const ApprovalRecord second = desk.hold("git diff", {"claude-code", 12, "ttys012"});
    page.add(first, desk.center);
    page.add(second, desk.center);
    page.add(first, desk.center); // the same request shown a second time, lower down
    ASSERT_TRUE(page.show());
    EXPECT_EQ(ApprovalKeys::target(&page.window), page.controls[0]);
    page.key(Qt::Key_Return);
    EXPECT_EQ(desk.reply(0), std::optional(allowReply()));
    // The request settles once the server has written its reply, on its own thread.
    ASSERT_TRUE(desk.settled(first.id));
    EXPECT_TRUE(desk.center.record(second.id)->isPending());
    // The target moves down to the second block once the first request has settled.
    EXPECT_EQ(ApprovalKeys::target(&page.window), page.controls[1]);
    page.key(Qt::Key_N);
    EXPECT_EQ(desk.reply(1), std::optional(denyReply()));
    ASSERT_TRUE(desk.settled(second.id));
    // The third block is still on the page, but it shows the first request, which is settled. A
    // block counts by the state of its request, so no target is left.
    EXPECT_EQ(ApprovalKeys::target(&page.window), nullptr);
}

// One held request serves all the widths, and new controls are built for each, so no layout is
// carried over from a wider host.
TEST(ApprovalControls, TheWaitNoteNeverCutsItsNumber) {
    Desk desk(300);
    desk.givePolicy(PolicyEffect::ask); // the session rule is offered: the longest button row
    const ApprovalRecord record = desk.hold("git push");
    for (const int width : {640, 560, 520, 480, 440, 400, 360}) {
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        // Without margins the controls get the full width under test.
        column->setContentsMargins(0, 0, 0, 0);
        auto *controls = new PendingApprovalControls(record, desk.center);
        column->addWidget(controls);
        host.setFixedWidth(width);
        host.show();
        // No key is pressed here, so the host needs only to be laid out, not to become the active
        // window.
        settle();
        LookLabel *note = nullptr;
        for (auto *label : controls->findChildren<LookLabel *>())
            if (label->text().startsWith(QStringLiteral("the hook waits")))
                note = label;
        ASSERT_NE(note, nullptr);
        // The visible lines are joined with a space, so a note wrapped onto a second line still
        // reads as one text. Only its start is compared: the tail may be cut, but "~300 s" may
        // not.
        const QString shown = note->visibleLines(note->width()).join(QLatin1Char(' '));
        EXPECT_TRUE(shown.startsWith(QStringLiteral("the hook waits ~300 s")))
            << width << " " << shown.toStdString();
        // The right edge is mapped into the host's coordinates, since a label could show its full
        // text and still run past the window's side.
        EXPECT_LE(note->mapTo(&host, QPoint(note->width(), 0)).x(), width) << width;
    }
}

// The seconds are cut, not rounded: 12.9 gives "~12 s", where rounding would give 13 and promise
// more time than the hook waits.
TEST(ApprovalControls, TheWaitNoteCutsTheTimeout) {
    EXPECT_EQ(PendingApprovalControls::waitNote(300),
              QStringLiteral(u"the hook waits ~300 s by default — no reply lands if this expires"));
    EXPECT_EQ(PendingApprovalControls::waitNote(12.9),
              QStringLiteral(u"the hook waits ~12 s by default — no reply lands if this expires"));
}

} // namespace
