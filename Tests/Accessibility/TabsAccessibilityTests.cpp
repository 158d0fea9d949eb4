/*
 * Shows tab pages and single design pieces in real windows and asks the a11ytest helpers what a
 * screen reader and a keyboard user would meet there. Two tests build a small page by hand and
 * check the names that are read; the other two build a whole tab view over temporary stores and
 * pass it to expectServesReadersAndKeyboard, which runs the audit and the Tab, reading order and
 * focus ring checks in one window. The helpers return lists of problems, so an empty list is a
 * pass and a full one doubles as the failure message.
 */
#include "AccessibilityAudit.h"
#include "Stores/HandoffTestSupport.h"
#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataEditor.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/EventNameBadge.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookAskBar.h"
#include "Overbrow/Design/LookBannerCard.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Handoff/HandoffView.h"
#include "Overbrow/Tabs/Policy/PolicyView.h"
#include "Overbrow/Tabs/TabSourcePicker.h"

#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace overbrow;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// Several passes let work that is posted while earlier events are handled run too. No time is
// waited for, so a result that needs a delay or another process calls for a real wait instead.
void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A tab page in a scrolling window, as the panel holds it: read once, every control named,
// reached by Tab in reading order and marked under the keyboard.
void expectServesReadersAndKeyboard(QWidget *page, const QStringList &mustReach) {
    QScrollArea window;
    window.setWidgetResizable(true);
    // A scroll area takes the keyboard focus by default. Without this line the test's own window
    // would add a stop to the page's controls.
    window.setFocusPolicy(Qt::NoFocus);
    window.setAccessibleName(QStringLiteral("Tab page"));
    window.setWidget(page);
    window.resize(560, 900);
    window.show();
    window.activateWindow();
    // Key presses and focus go to the active window, so the Tab walk below means nothing until
    // this one is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    settle();
    const QStringList problems = a11ytest::problems(&window);
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    const QList<QWidget *> stops = a11ytest::focusStops(&window);
    // Guards the call to first() below, which must not run on an empty list.
    ASSERT_FALSE(stops.isEmpty());
    const QStringList order = a11ytest::tabOrder(&window, stops.first());
    // One list holds names and the other widgets, so only their lengths are compared: a control
    // that Tab misses leaves the order shorter than the stops.
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
    for (const QString &name : mustReach)
        EXPECT_TRUE(order.contains(name)) << "missing [" << name.toStdString() << "] in\n"
                                          << lines(order);
    const QStringList back = a11ytest::readingOrderProblems(&window);
    EXPECT_EQ(back, QStringList()) << lines(back);
    const QStringList rings = a11ytest::focusRingProblems(&window);
    EXPECT_EQ(rings, QStringList()) << lines(rings);
    // Takes the page back out of the scroll area, which would otherwise delete it at the end of
    // this function. The caller owns the page again and deletes it.
    window.takeWidget();
}

// The chips read their text, a block's data is read by the block's label, and a card's
// content reads through it.
TEST(TabsAccessibility, ChipsBlocksAndCardsReadTheirTexts) {
    QWidget page;
    // The layout belongs to the page, so the widgets added to it become the page's children and go
    // with it, which is why nothing here is deleted by hand.
    auto *column = new QVBoxLayout(&page);
    auto *chips = new QHBoxLayout;
    chips->addWidget(new StateChip(QStringLiteral("signature valid"), Look::doneFill()));
    DemoHookEvent event;
    event.name = QStringLiteral("PreToolUse");
    chips->addWidget(new EventNameBadge(event));
    column->addLayout(chips);
    column->addWidget(new DataBlock(QStringLiteral("COMPOSE FAILED"),
                                    new DataText(QStringLiteral("No commit"), Look::stopFill())));
    // Made empty and filled only after the block has taken it in. The names looked up below
    // include this block's label, not the late text, whereas the block above is looked up by the
    // text it was built with.
    auto *unnamed = new DataText(QString(), Look::textSecondary());
    column->addWidget(new DataBlock(QStringLiteral("RECEIVING INSTRUCTIONS"), unnamed));
    unnamed->setText(QStringLiteral("Pick up the task"));
    column->addWidget(pageCard(
        new LookLabel(QStringLiteral("rule 1"), Look::sans(11), Look::textSecondary()), 12));
    page.resize(400, 300);
    page.show();
    settle();

    const QStringList problems = a11ytest::problems(&page);
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    for (const QString &name : {QStringLiteral("signature valid"), QStringLiteral("PreToolUse"),
                                QStringLiteral("No commit"), QStringLiteral("rule 1"),
                                QStringLiteral("RECEIVING INSTRUCTIONS")})
        EXPECT_NE(a11ytest::find(&page, name).iface, nullptr) << name.toStdString();
    // Selectable data takes the focus from a click, not from Tab.
    EXPECT_EQ(a11ytest::focusStops(&page), QList<QWidget *>());
}

// The banner's icon tile and the ask bar's sparkle are decoration: a reader meets the banner's
// texts and button and the bar's field, and nothing empty beside them.
TEST(TabsAccessibility, BannerAndAskBarReadNoDecoration) {
    QWidget page;
    auto *column = new QVBoxLayout(&page);
    column->addWidget(new LookBannerCard(
        QStringLiteral("shield.lefthalf.filled"), Look::glacier(),
        QStringLiteral("Custom policy active"), QStringLiteral("/home/me/policy.json"),
        new LookPrimaryButton(QStringLiteral("Edit"), QStringLiteral("pencil"), [] {})));
    auto *bar = new LookAskBar(QString(), QStringLiteral("Ask the agent"));
    // The test names the field itself, so the last name expected below does not depend on the bar
    // deriving one from its second argument.
    bar->field()->setAccessibleName(QStringLiteral("Ask the agent"));
    column->addWidget(bar);
    page.resize(480, 200);
    page.show();
    settle();

    const QStringList problems = a11ytest::problems(&page);
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    // The whole list is compared, so order and number count: a named decoration, a text read twice
    // or a swapped pair fails. Elements with an empty name are left out and cannot show up here.
    QStringList names;
    for (const a11ytest::Element &element : a11ytest::walk(&page))
        if (!element.name.isEmpty())
            names << element.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Custom policy active"),
                                  QStringLiteral("/home/me/policy.json"), QStringLiteral("Edit"),
                                  QStringLiteral("Ask the agent")}));
}

// The Handoff tab with a composed draft and a decoded packet.
TEST(TabsAccessibility, HandoffTabReadsOnceAndServesTheKeyboard) {
    tabstest::TabStores stores;
    overbrow::HandoffDraftStore handoffs;
    overbrow::HandoffComposeStore compose;
    const std::string folder = (stores.dir / "repo").string();
    handofftest::makeRepository(folder);
    // The draft is composed before the view is built, so the view starts out with stores that
    // already hold it.
    ASSERT_TRUE(handofftest::compose(
        compose, handofftest::request(handofftest::session("claude-code", folder))));
    auto *tab = new HandoffView(handoffs, compose, stores.app);
    tab->pasteField()->setPlainText(QString::fromStdString(
        handofftest::signedPacket(double(QDateTime::currentSecsSinceEpoch())).armored("6F9C2E1A")));
    // Takes no argument and works on what the field holds, so the packet has to be pasted first.
    tab->decodeInput();
    // Names are matched whole, so a changed dash, ellipsis or bracket in a label fails here just
    // as a missing control does.
    expectServesReadersAndKeyboard(
        tab, {"DEMO", "LIVE", "Discard", "DEPENDENCIES (one per line — Return applies)",
              "CONTRACT — WHAT DONE MEANS (one clause per line — Return applies)", "Start",
              "Read from file…", "Decode", "Accept", "Handoff packet (armored or raw JSON)",
              "Expected sender key (optional, base64 — mismatch ⇒ unknown sender)"});
    // The view has no parent after the check, and it goes before the stores it was built on, which
    // are locals of this test.
    delete tab;
}

// The Policy tab with the editor open.
TEST(TabsAccessibility, PolicyTabReadsOnceAndServesTheKeyboard) {
    tabstest::TabStores stores;
    auto *tab = new PolicyView(LocalPolicyStore(stores.dir / "app"), stores.app);
    // Opened before the window is shown, so the editor's controls are among the stops from the
    // first walk on.
    tab->setEditorOpen(true);
    expectServesReadersAndKeyboard(tab, {"DEMO", "LIVE", "Refresh", "Edit", "tool", "command",
                                         "files", "Edit policy…", "policy.json",
                                         "tests-ok · allow · glob swift test* · actions command",
                                         "Validate", "Save", "Reset to starter", "Load current"});
    delete tab;
}

} // namespace
