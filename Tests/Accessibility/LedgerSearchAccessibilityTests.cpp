// The Ledger and Search tabs and the caught-items strip in the open panel, as a screen reader
// and a keyboard user meet them.

#include "AccessibilityAudit.h"
#include "Shell/LegacyPanelRig.h"

#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Tabs/Caught/CaughtRowView.h"
#include "Overbrow/Tabs/Ledger/LedgerView.h"
#include "Overbrow/Tabs/Ledger/ReceiptRow.h"
#include "Overbrow/Tabs/Search/HeldChipButton.h"
#include "Overbrow/Tabs/Search/HeldResultRow.h"
#include "Overbrow/Tabs/Search/SearchView.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace overbrow;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// The panel must hold at least one focus stop, because the Tab walk starts from the first. The
// lists streamed after each expectation are built again only when it fails, so a passing run walks
// the panel once for each check.
void expectSound(QWidget *panel) {
    EXPECT_EQ(a11ytest::problems(panel), QStringList()) << lines(a11ytest::problems(panel));
    EXPECT_EQ(a11ytest::focusRingProblems(panel), QStringList())
        << lines(a11ytest::focusRingProblems(panel));
    const QList<QWidget *> stops = a11ytest::focusStops(panel);
    const QStringList order = a11ytest::tabOrder(panel, stops.first());
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
}

// True when at least one focus stop is a View or derives from it. The type is checked and not the
// name, so a row whose label changes is still recognised. View must be a QObject class with its
// own meta-object for the cast to tell it apart.
template <typename View> bool stops(QWidget *panel) {
    for (QWidget *stop : a11ytest::focusStops(panel))
        if (qobject_cast<View *>(stop))
            return true;
    return false;
}

} // namespace

TEST(LedgerSearchAccessibility, LedgerRowsTakeTheFocusAndRefreshIsNamed) {
    // After the notch store is made: its start moves an older receipts file into the chain.
    legacytest::PanelRig rig;
    const std::filesystem::path file = ReceiptsStore::defaultStore().url;
    // An output stream creates a file but not its folders, so the folder has to be there first.
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the receipt is on
    // disk before the ledger tab is made active. The record is one JSON object ended by a newline.
    std::ofstream(file)
        << R"({"timestamp":"2025-03-01T14:05:09Z","decision":"deny","agent":"codex","summaryDigest":"d","expiryState":"decided","id":"r-1"})"
        << "\n";
    rig.model.setActiveTab(NotchTab::ledger);
    ASSERT_TRUE(rig.show());
    auto *tab = qobject_cast<LedgerView *>(rig.panel->page());
    ASSERT_NE(tab, nullptr);
    // The tab reads the file asynchronously and counts finished reads. Waiting for the first one
    // keeps the row checks from running against a list that has not been filled.
    ASSERT_TRUE(shelltest::waitUntil([&] { return tab->completedReads() >= 1; }));
    ASSERT_TRUE(rig.settled());
    QWidget *panel = rig.panel.get();
    expectSound(panel);
    // One line was written, so one row is expected. This ties the focusable ReceiptRow below to
    // the receipt in the file.
    EXPECT_EQ(tab->receipts().rows.size(), 1u);
    EXPECT_TRUE(stops<ReceiptRow>(panel));
    EXPECT_TRUE(a11ytest::namesWithRole(panel, QAccessible::PushButton).contains("Refresh"));
    // A null iface is how find reports that no element has the name, so these checks ask for
    // presence alone.
    EXPECT_NE(a11ytest::find(panel, "Our decisions (receipts ledger)").iface, nullptr);
}

TEST(LedgerSearchAccessibility, ResultsChipsAndTheFieldAreNamed) {
    legacytest::PanelRig rig;
    // Two things go in before the panel is shown, a caught file and a session event. The chip
    // checked below reads "Today, 2 held" even though the query is "notes".
    rig.caught.catchItems({{QUuid::createUuid(), "notes.txt", "/tmp/notes.txt", 10,
                            CaughtItem::Kind::file, QDateTime::currentDateTimeUtc()}});
    rig.event({"codex", 7, std::string("ttys007")}, "UserPromptSubmit");
    rig.model.setActiveTab(NotchTab::search);
    ASSERT_TRUE(rig.show());
    auto *tab = qobject_cast<SearchView *>(rig.panel->page());
    ASSERT_NE(tab, nullptr);
    // The query is set on the live tab after it is shown, so the panel must settle again before
    // the results are read.
    tab->setQuery("notes");
    ASSERT_TRUE(rig.settled());
    QWidget *panel = rig.panel.get();
    expectSound(panel);
    EXPECT_NE(a11ytest::find(panel, "Search everything the shell has held").iface, nullptr);
    EXPECT_TRUE(stops<HeldResultRow>(panel));
    EXPECT_TRUE(stops<HeldChipButton>(panel));
    const a11ytest::Element today = a11ytest::find(panel, "Today, 2 held");
    ASSERT_NE(today.iface, nullptr);
    // The checkable state is what tells a reader that the chip can be switched on and off and is
    // not a plain button.
    EXPECT_TRUE(today.iface->state().checkable);
    // The age in the name follows from the item's own time, which was the current moment when it
    // was caught, hence "0s".
    EXPECT_NE(a11ytest::find(panel, "clip: notes.txt, held 0s ago").iface, nullptr);
    EXPECT_TRUE(a11ytest::namesWithRole(panel, QAccessible::PushButton).contains("Clear"));
}

TEST(LedgerSearchAccessibility, CaughtRowsAndTheirButtons) {
    legacytest::PanelRig rig;
    // A file and a link are caught so that two rows stand in the strip, each with its own buttons.
    // The link leaves its fourth value empty where the file gives 10.
    rig.caught.catchItems({{QUuid::createUuid(), "notes.txt", "/tmp/notes.txt", 10,
                            CaughtItem::Kind::file, QDateTime::currentDateTimeUtc()},
                           {QUuid::createUuid(),
                            "example.invalid",
                            "https://example.invalid",
                            {},
                            CaughtItem::Kind::url,
                            QDateTime::currentDateTimeUtc()}});
    // No tab is chosen here: the caught rows are looked for in the panel just as it opens.
    ASSERT_TRUE(rig.show());
    ASSERT_TRUE(rig.settled());
    QWidget *panel = rig.panel.get();
    expectSound(panel);
    EXPECT_TRUE(stops<CaughtRowView>(panel));
    const a11ytest::Element row = a11ytest::find(panel, "Caught file: notes.txt, metadata only");
    ASSERT_NE(row.iface, nullptr);
    const QStringList buttons = a11ytest::namesWithRole(panel, QAccessible::PushButton);
    // Two rows give at least two buttons of each name. The bound is a minimum, so another control
    // in the panel with the same name does not break the test.
    EXPECT_GE(buttons.count("Reveal"), 2) << lines(buttons);
    EXPECT_GE(buttons.count("Dismiss"), 2) << lines(buttons);
}
