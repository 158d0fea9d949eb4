// The Search tab over a shelf, a notch store, a prompt queue and a receipts file of its own:
// what it indexes and when, the query with its title, hint and clear button, the chips, the
// DEMO fixture, and the result rows.

#include "Stores/StoresTestSupport.h"
#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Platform/FileManagerReveal.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Tabs/Search/HeldChipButton.h"
#include "Overbrow/Tabs/Search/HeldResultRow.h"
#include "Overbrow/Tabs/Search/SearchView.h"
#include "Overbrow/Tabs/TabSourcePicker.h"

#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

using namespace overbrow;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

namespace {

// Takes the place of the file manager and keeps every target it is asked to select, so a test can
// compare what a click requested without a window opening.
struct RevealRecorder : FileManagerReveal {
    QStringList targets;
    void select(const QString &target) override { targets.append(target); }
};

// The TabStores base is built before the members below, so `dir` already exists when the queue and
// the receipts path are derived from it.
struct SearchTab : ::testing::Test, tabstest::TabStores {
    CaughtStore caught;
    PromptQueue queue{(dir / "queue").string(), (dir / "queue-ledger").string()};
    fs::path receiptsFile = dir / "app" / "ledger" / "approvals.jsonl";
    // Declared last, so it is destroyed first, while the stores handed to its constructor still
    // exist.
    std::unique_ptr<SearchView> view;

    // Builds the view over what the stores hold at that moment, so a test fills them first if it
    // wants the items there on opening. The reference is good until the next call, which replaces
    // the view.
    SearchView &open() {
        view =
            std::make_unique<SearchView>(caught, app, queue, history, ReceiptsStore{receiptsFile});
        tabstest::show(view.get());
        return *view;
    }
    // Appends one JSON object per line and keeps the earlier ones. The tool name goes in
    // unescaped, so it must hold no quotes or backslashes. The temporary stream closes at the end
    // of the statement, which puts the line on disk before the method returns.
    void writeReceipt(const std::string &id, const std::string &tool) {
        fs::create_directories(receiptsFile.parent_path());
        std::ofstream(receiptsFile, std::ios::app)
            << R"({"timestamp":")"
            << QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()
            << R"(","decision":"allow","agent":"codex","toolName":")" << tool
            << R"(","summaryDigest":"d","expiryState":"decided","id":")" << id << "\"}\n";
    }
    // Sends a tool event through the app's hook feed, always for session s-1. The frame carries
    // the same event twice, parsed and as canonical text, and dereferencing the parse result
    // requires that parsing succeeds.
    void event(const std::string &name, const std::string &tool) {
        using tarnwick::JSONValue;
        const JSONValue event = JSONValue::object(
            {{"hook_event_name", name}, {"session_id", "s-1"}, {"tool_name", tool}});
        app.hookFeed().ingest(
            HookFrame{HookEventSource{"claude-code", 4102, "ttys001"},
                      *tarnwick::HookEvent::parse(JSONValue::object({{"event", event}})),
                      event.canonical(),
                      {}});
    }
    // The fresh id keeps two catches of the same path apart, and the current time puts the item
    // under both day chips.
    void catchFile(const QString &name, const QString &path) {
        caught.catchItems({{QUuid::createUuid(), name, path, 10, CaughtItem::Kind::file,
                            QDateTime::currentDateTimeUtc()}});
    }
    // Titles in the order of the rows. Items made moments apart can have nearly equal stamps, so
    // tests with several hits compare them without regard to order or by count.
    QStringList titles() const {
        QStringList list;
        for (HeldResultRow *row : view->rows())
            list << row->item().title;
        return list;
    }
    // Reads the accessible names because they carry the counts, as in "Clips, 1 held"; `chip`
    // looks up by the bare label instead.
    QStringList chipNames() const {
        QStringList list;
        for (HeldChipButton *chip : view->chipButtons())
            list << chip->accessibleName();
        return list;
    }
    // Returns null when no such chip is on show, which one test waits for. Callers that
    // dereference the result must know the chip is there. Searching anew on each call avoids
    // holding a pointer across a change of chips.
    HeldChipButton *chip(const QString &label) const {
        for (HeldChipButton *chip : view->chipButtons())
            if (chip->chip().label == label)
                return chip;
        return nullptr;
    }
};

} // namespace

TEST_F(SearchTab, IndexesTheLiveStoresAndReadsReceiptsOnOpenAndRefresh) {
    writeReceipt("r-1", "WebFetch");
    catchFile("notes.txt", "/tmp/notes.txt");
    // A prompt is titled by its first line alone, so "then the tests" appears in no title.
    queue.queue("codex", "run the migrations\nthen the tests");
    SearchView &tab = open();
    EXPECT_EQ(tab.source(), TabMode::live);
    EXPECT_THAT(titles(), UnorderedElementsAre("notes.txt", "WebFetch", "run the migrations"));
    EXPECT_EQ(tab.countLine()->text(), "3 held");
    EXPECT_EQ(tab.countLine()->accessibleName(), "3 held items");
    EXPECT_EQ(tab.titleLabel()->text(), "Most recent");

    // The shelf, the feed and the queue are followed as they change.
    event("PreToolUse", "Bash");
    catchFile("plan.md", "/tmp/plan.md");
    // Store changes reach the index through the event loop, not within the call, hence the wait.
    // Three items plus Bash and plan.md make five.
    ASSERT_TRUE(testsupport::waitUntil([&] { return titles().size() == 5; }));
    EXPECT_TRUE(titles().contains("Bash"));
    EXPECT_TRUE(titles().contains("plan.md"));

    // The receipts only on Refresh.
    writeReceipt("r-2", "Grep");
    // This event forces an index update while r-2 is already on disk. Once Read has arrived as the
    // sixth title, the absence of Grep shows that the update did not reread the receipts, rather
    // than that it had yet to run.
    event("PostToolUse", "Read");
    ASSERT_TRUE(testsupport::waitUntil([&] { return titles().size() == 6; }));
    EXPECT_FALSE(titles().contains("Grep"));
    tab.refreshButton()->click();
    // Refresh works within the click, so the seventh title is there without a wait.
    EXPECT_EQ(titles().size(), 7);
    EXPECT_TRUE(titles().contains("Grep"));
}

TEST_F(SearchTab, QueryHintChipsAndClear) {
    catchFile("deploy-notes.txt", "/tmp/deploy-notes.txt");
    caught.catchItems({{QUuid::createUuid(),
                        "deploy guide",
                        "https://example.invalid/deploy",
                        {},
                        CaughtItem::Kind::url,
                        QDateTime::currentDateTimeUtc()}});
    queue.queue("codex", "fix the flaky test");
    SearchView &tab = open();
    // The two day chips come first, then one chip for each kind that is held; kinds with nothing
    // in the index, such as events here, get none.
    EXPECT_EQ(chipNames(), (QStringList{"Today, 3 held", "This week, 3 held", "Clips, 1 held",
                                        "Links, 1 held", "Prompts, 1 held"}));
    EXPECT_FALSE(tab.clearButton()->isVisible());
    EXPECT_FALSE(tab.scopeHint()->isVisible());

    // Blanks: the clear button shows, the title stays, every item by recency, no hint.
    tab.setQuery("   ");
    EXPECT_TRUE(tab.clearButton()->isVisible());
    EXPECT_EQ(tab.titleLabel()->text(), "Most recent");
    EXPECT_EQ(titles().size(), 3);
    EXPECT_FALSE(tab.scopeHint()->isVisible());

    // Two kinds among the results show the hint; one kind does not.
    tab.setQuery("DEPLOY");
    EXPECT_EQ(tab.titleLabel()->text(), "Results");
    EXPECT_EQ(titles().size(), 2);
    EXPECT_TRUE(tab.scopeHint()->isVisible());
    tab.setQuery("flaky");
    EXPECT_EQ(titles(), QStringList{"fix the flaky test"});
    EXPECT_FALSE(tab.scopeHint()->isVisible());

    // A chip narrows the search; the hint follows the search alone; counts stay.
    tab.setQuery("deploy");
    chip("Links")->click();
    EXPECT_EQ(titles(), QStringList{"deploy guide"});
    EXPECT_TRUE(chip("Links")->isSelected());
    EXPECT_EQ(chip("Links")->toolTip(),
              QStringLiteral(u"Showing Links \u2014 tap again to clear the filter"));
    EXPECT_TRUE(tab.scopeHint()->isVisible());
    // One row is on show, yet the count is still 3, because chips count the whole index and not
    // the current results.
    EXPECT_EQ(chipNames().first(), "Today, 3 held");
    // Pressing another chip replaces the filter instead of adding to it. The only prompt is about
    // a flaky test, so "deploy" within Prompts finds nothing.
    chip("Prompts")->click();
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(tab.emptyLine()->isVisible());
    EXPECT_EQ(tab.emptyLine()->text(), "No held item matches this search.");
    EXPECT_FALSE(chip("Links")->isSelected());
    // Pressing the selected chip again lifts the filter, and both "deploy" results return.
    chip("Prompts")->click();
    EXPECT_EQ(tab.selectedFilter(), std::nullopt);
    EXPECT_EQ(titles().size(), 2);

    // Clearing the query clears the chip too.
    chip("Clips")->click();
    tab.clearButton()->click();
    EXPECT_EQ(tab.query(), QString());
    EXPECT_EQ(tab.selectedFilter(), std::nullopt);
    EXPECT_EQ(tab.titleLabel()->text(), "Most recent");
    EXPECT_EQ(titles().size(), 3);
    tab.setQuery("deploy");
    tabstest::saveShot(&tab, QStringLiteral("search-results"));

    // The only link leaves the shelf: its chip goes, and so does its filter, which would
    // otherwise hide every result with nothing left to press.
    tab.setQuery(QString());
    chip("Links")->click();
    EXPECT_EQ(titles(), QStringList{"deploy guide"});
    // The link was caught second, so it sits at index 1 of the shelf.
    caught.remove(caught.items().at(1).id);
    ASSERT_TRUE(testsupport::waitUntil([&] { return chip("Links") == nullptr; }));
    EXPECT_EQ(tab.selectedFilter(), std::nullopt);
    EXPECT_THAT(titles(), UnorderedElementsAre("deploy-notes.txt", "fix the flaky test"));
}

TEST_F(SearchTab, AnEmptyIndexAndTheDayChips) {
    SearchView &tab = open();
    EXPECT_EQ(tab.emptyLine()->text(),
              "Nothing is held yet. Clips, approvals and events show up here as the shell sees "
              "them.");
    EXPECT_EQ(tab.countLine()->text(), "0 held");
    // Day chips stay at a count of zero, unlike the kind chips.
    EXPECT_EQ(chipNames(), (QStringList{"Today, 0 held", "This week, 0 held"}));
    tab.setQuery("anything");
    // With an empty index the message stays the same even when a query is set; the "no match" text
    // needs at least one held item.
    EXPECT_EQ(tab.emptyLine()->text().left(17), "Nothing is held y");

    // An item from last month: the index is not empty, but Today holds nothing.
    caught.catchItems({{QUuid::createUuid(),
                        "old",
                        "/tmp/old",
                        {},
                        CaughtItem::Kind::file,
                        QDateTime::currentDateTimeUtc().addDays(-30)}});
    // The query "anything" does not match "old", so without clearing it the wait below would never
    // see a row.
    tab.clearQuery();
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->rows().size() == 1; }));
    chip("Today")->click();
    // The query is empty here, so the chip alone causes the "no match" text: thirty days ago lies
    // outside Today.
    EXPECT_EQ(tab.emptyLine()->text(), "No held item matches this search.");
    EXPECT_TRUE(tab.emptyLine()->isVisible());
}

TEST_F(SearchTab, TheDemoSourceSearchesTheFixture) {
    const QString key = QStringLiteral("tarnwick.shell.search.mode");
    // The stored value is matched exactly: "DEMO" in capitals is not the "demo" that the picker
    // writes, so the view falls back to live.
    UserDefaults::standard().setString(key, QStringLiteral("DEMO"));
    EXPECT_EQ(SearchView(caught, app, queue, history, ReceiptsStore{receiptsFile}).source(),
              TabMode::live);
    catchFile("live.txt", "/tmp/live.txt");
    SearchView &tab = open();
    // Picking the demo source does three things at once: it stores the mode, tells the app which
    // tab shows demo data, and replaces the live rows, live.txt included, with the fixture.
    tab.sourcePicker()->segment(TabMode::demo)->click();
    EXPECT_EQ(UserDefaults::standard().stringValue(key), QStringLiteral("demo"));
    EXPECT_EQ(app.demoVisibleTab(), NotchTab::search);
    // Fatal on a mismatch, because the next line takes the first row.
    ASSERT_EQ(tab.rows().size(), 6);
    EXPECT_EQ(tab.rows().first()->item().id, "demo-held-note");
    for (HeldResultRow *row : tab.rows()) {
        EXPECT_FALSE(row->isRevealable());
        EXPECT_TRUE(row->rowHelp().contains("(unwired)"));
    }
    // Skips Today and This week. The kinds that remain account for all six rows: 2 + 2 + 2.
    EXPECT_EQ(chipNames().mid(2),
              (QStringList{"Clips, 2 held", "Links, 2 held", "Sessions, 2 held"}));
    tabstest::saveShot(&tab, QStringLiteral("search-demo"));
    // Going back to live withdraws the app's demo mark and leaves the one caught file.
    tab.sourcePicker()->segment(TabMode::live)->click();
    EXPECT_EQ(app.demoVisibleTab(), std::nullopt);
    EXPECT_EQ(tab.rows().size(), 1);
}

TEST(HeldResultRows, TextsHelpAndReveal) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Eighty characters, with different halves so the cut can be seen. The shown title keeps 32
    // from the front and 31 from the back around an ellipsis, 64 in all, while the accessible name
    // keeps the full title.
    const QString longTitle = QString(40, 'a') + QString(40, 'b');
    // Has neither a time nor a path: the missing time gives the dash in its age, and the missing
    // path leaves a click nothing to reveal.
    HeldResultRow undated(
        {"x", HeldItem::Kind::event, longTitle, "subtitle", std::nullopt, "hooks", std::nullopt},
        now);
    EXPECT_EQ(undated.shownTitle(), QString(32, 'a') + QChar(0x2026) + QString(31, 'b'));
    EXPECT_EQ(undated.accessibleName(),
              "event: " + longTitle + QStringLiteral(u", held \u2014 ago"));
    EXPECT_EQ(undated.timestampHelp(),
              QStringLiteral(u"Time unknown \u2014 the record carries no parsable stamp (shown "
                             u"honestly, never faked)"));

    testsupport::TempDir dir;
    // Never created, so the row points at a file that is gone from a folder that still exists.
    const fs::path gone = dir / "moved.txt";
    // Stamped 300 seconds before `now`, which reads as "5m ago".
    HeldResultRow file({"f", HeldItem::Kind::clip, "moved.txt", "/tmp", now.addSecs(-300), "shelf",
                        QString::fromStdString(gone.string())},
                       now);
    EXPECT_EQ(file.accessibleName(), "clip: moved.txt, held 5m ago");
    EXPECT_TRUE(file.rowHelp().startsWith("Select the file in the file manager"));
    // The test holds its own shared pointer, so the targets can still be read after the recorder
    // is uninstalled.
    auto recorder = std::make_shared<RevealRecorder>();
    FileManagerReveal::setShared(recorder);
    file.click();
    undated.click();
    FileManagerReveal::setShared(nullptr);
    // Two clicks give one target. The missing file falls back to its folder, and the undated row
    // adds nothing.
    EXPECT_EQ(recorder->targets, QStringList{QString::fromStdString(dir.path().string())});

    EXPECT_FALSE(SearchView::showsScopeHint(" \n", {}));
}
