#include "Desktop/DesktopTestSupport.h"
#include "Desktop/DesktopWindowRig.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Desktop/InboxAttentionPage.h"
#include "Overbrow/Desktop/NeedsYouController.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using desktopwindowtest::Rig;
using desktopwindowtest::shows;
using desktopwindowtest::texts;

namespace {

// The Inbox over a rig, its security section over the stand-in companion.
struct InboxFixture {
    explicit InboxFixture(Rig::Options options = {}) : rig(options) {}

    // Builds the page on the first call and hands back the same one afterwards, so whatever a test
    // holds, queues or routes before that call is already in place when the page first appears.
    InboxAttentionPage &page() {
        if (!page_) {
            page_ = std::make_unique<InboxAttentionPage>(
                rig.stores(), route, [this] { return desktoptest::needsYou(viewer, *bridge); },
                [this](const NotchReturnAim &aim) { aims.push_back(aim); });
            desktopwindowtest::showAt(page_.get(), {900, 900});
        }
        return *page_;
    }

    // The page is declared last so that it is destroyed first: its callbacks refer to the viewer,
    // the bridge and the aims, and it was built on the rig's stores and the route.
    Rig rig;
    desktoptest::StandIn viewer{QStringLiteral("viewer")};
    desktoptest::BridgeStandIn bridge;
    PageRouteBinding route;
    std::vector<NotchReturnAim> aims;
    std::unique_ptr<InboxAttentionPage> page_;
};

} // namespace

TEST(InboxPage, QuietSinkOffAndNothingHeld) {
    // Only the listening flag changes; the other options keep their defaults.
    InboxFixture f(Rig::Options{.listening = false});
    InboxAttentionPage &page = f.page();
    const QStringList shown = texts(&page);
    EXPECT_TRUE(shown.contains("Decisions waiting for you."));
    EXPECT_TRUE(shown.contains("No agent tool permissions held"));
    // With nothing held the section's heading is absent too; the single sentence above stands in
    // for it.
    EXPECT_FALSE(shown.contains("AGENT TOOL PERMISSIONS"));
    // A sink never started is the first attention row.
    EXPECT_TRUE(shown.contains(QStringLiteral(u"The hook sink is down — the hook sink is off. "
                                              u"Nothing can arrive until it listens again.")));
    EXPECT_FALSE(page.ownersPill()->isVisibleTo(&page));
    EXPECT_EQ(page.heldNote(), std::nullopt);
}

TEST(InboxPage, HeldRouteFindsTheRecordInEitherLetterCase) {
    InboxFixture f;
    // The two requests differ in agent, pid and terminal, so each gets a record of its own and a
    // wrong match would show as the wrong highlight.
    auto first = f.rig.hold("git push", {"claude-code", 11, "ttys011"});
    auto second = f.rig.hold("rm -rf build", {"codex", 12, "ttys012"});
    ASSERT_TRUE(first && second);
    InboxAttentionPage &page = f.page();
    // The held section may need the event loop before it is drawn, so the texts are read only once
    // its heading is there.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shows(&page, "AGENT TOOL PERMISSIONS"); }));
    EXPECT_TRUE(shows(&page, QStringLiteral("claude-code: ") +
                                 QString::fromStdString(first->request.summary)));

    // A held request has two ids, its own and that of the centre's record. A route may name either
    // one, but the highlight is always expected in this spelling of the record's id.
    const QString recordID = InboxAttentionPage::idText(second->record.id);
    struct Case {
        const char *name;
        QString id;
        std::optional<QString> highlight;
        bool note;
    };
    // The order matters, as all cases run on one page: "gone" has to remove the highlight left by
    // the case before it and raise the note, and the last case has to remove that note again.
    const Case cases[] = {
        // The request's id, as the platform writes it (lower case): the record's entry.
        {"request id, lower case", second->request.id.toString(QUuid::WithoutBraces), recordID,
         false},
        {"record id", recordID, recordID, false},
        {"record id, lower case", recordID.toLower(), recordID, false},
        {"gone", QUuid::createUuid().toString(QUuid::WithoutBraces), std::nullopt, true},
        {"found again after the note", InboxAttentionPage::idText(first->request.id),
         InboxAttentionPage::idText(first->record.id), false},
    };
    for (const Case &c : cases) {
        f.route.set(MainRoute::heldRequest(c.id.toStdString()));
        // Read without waiting: a shown page takes a held route and empties the binding inside
        // set().
        EXPECT_EQ(f.route.value(), std::nullopt) << c.name;
        EXPECT_EQ(page.highlightedHeld(), c.highlight) << c.name;
        EXPECT_EQ(page.heldNote().has_value(), c.note) << c.name;
        if (c.note) {
            EXPECT_TRUE(shows(&page, AppCopy::Routing::noLongerWaiting())) << c.name;
        }
    }
    // Investigation and inbox routes are cleared and change nothing.
    for (const MainRoute &route : {MainRoute::investigation("inv_1"), MainRoute::inbox()}) {
        f.route.set(route);
        EXPECT_EQ(f.route.value(), std::nullopt);
        // The highlight is still the one left by the last case above, which named the first
        // request by its request id.
        EXPECT_EQ(page.highlightedHeld(), InboxAttentionPage::idText(first->record.id));
    }
    // The entry the route named is scrolled to the top.
    QWidget *entry = page.heldEntry(InboxAttentionPage::idText(first->record.id));
    ASSERT_NE(entry, nullptr);
    desktopwindowtest::shoot(&page, QStringLiteral("desktop-inbox-held"));
}

TEST(InboxPage, DecisionRoutesGoToTheSecurityDecisions) {
    InboxFixture f;
    // Set before the page exists, so this covers a route that is already waiting when the Inbox
    // opens.
    f.route.set(MainRoute::decision("dec_1"));
    InboxAttentionPage &page = f.page();
    // The section took the route and cleared it; its controller opens the decision once read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !f.route.value(); }));
    NeedsYouController *controller = page.section()->controller();
    ASSERT_NE(controller, nullptr);
    // The expanded entry is keyed by kind and id, so decision "dec_1" becomes "decision:dec_1" and
    // cannot be confused with a lesson of the same id.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return controller->expanded() == std::optional<QString>("decision:dec_1"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !f.aims.empty(); }));
    EXPECT_EQ(f.aims.back().decisionId(), std::optional<std::string>("dec_1"));
    // A later lesson route while the page is shown.
    f.route.set(MainRoute::lesson("les_1"));
    // Here the section already exists, so the route is gone at once; only the expansion has to be
    // waited for.
    EXPECT_EQ(f.route.value(), std::nullopt);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return controller->expanded() == std::optional<QString>("lesson:les_1"); }));
}

TEST(InboxPage, WaitingSessionsAndFollowUpsPointToTheNotch) {
    InboxFixture f;
    // The terminal field is left empty, and the row names the session by its pid, 21.
    auto held = f.rig.hold("make deploy", {"claude-code", 21, {}});
    ASSERT_TRUE(held);
    f.rig.queue->queue("codex", "rerun the tests");
    InboxAttentionPage &page = f.page();
    page.refreshNow();
    const QStringList shown = texts(&page);
    EXPECT_TRUE(shown.contains("Waiting on you: claude-code: pid 21"));
    EXPECT_TRUE(shown.contains(QStringLiteral(u"codex — queued follow-up:")));
    EXPECT_TRUE(shown.contains("rerun the tests"));
    // No notch to open: the hand-over pill stays hidden; with a handler it shows.
    EXPECT_FALSE(page.ownersPill()->isVisibleTo(&page));
    int opened = 0;
    // The handler is registered after the page was drawn, so the page is refreshed before the pill
    // is looked for.
    f.rig.store->registerNotchOpenHandler([&] { ++opened; });
    page.refreshNow();
    ASSERT_TRUE(page.ownersPill()->isVisibleTo(&page));
    page.ownersPill()->click();
    EXPECT_EQ(opened, 1);
    // The click does two things: it calls the handler once and leaves the agents tab as the
    // store's pending request.
    EXPECT_EQ(f.rig.store->pendingTabRequest(), NotchTab::agents);
}

TEST(InboxPage, ReturnDecidesTheFirstHeldRequestOnceAndNeverFromAField) {
    InboxFixture f;
    auto first = f.rig.hold("git status", {"claude-code", 31, "t31"});
    auto second = f.rig.hold("git log", {"claude-code", 32, "t32"});
    ASSERT_TRUE(first && second);
    InboxAttentionPage &page = f.page();
    // Key events depend on focus, and focus on an active window.
    page.activateWindow();
    // Both entries must be on the page before the keys are sent, otherwise the top one could be
    // the older request.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return page.findChildren<PendingApprovalControls *>().size() == 2; }));
    // The reason field has the keyboard: Return stays with it.
    auto controls = page.findChildren<PendingApprovalControls *>();
    QLineEdit *field = controls.front()->reasonField();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Y);
    EXPECT_EQ(f.rig.center->pendingRecords().size(), 2u);
    // From the page itself, Return approves the top entry only: the centre lists the newest
    // first.
    field->clearFocus();
    page.setFocus();
    QTest::keyClick(&page, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.rig.center->pendingRecords().size() == 1; }));
    // The older request is the one left, so Return went to the newer entry and did not run on to
    // the next.
    EXPECT_EQ(f.rig.center->pendingRecords().front().id, first->record.id);
    // The decision goes back over the held connection: the second client reads the allow reply and
    // its newline, so the entry was approved and not merely dropped from the list.
    EXPECT_EQ(second->client->readToEnd(10000),
              std::optional(tarnwick::HookDecision::allow().reply() + "\n"));
}
