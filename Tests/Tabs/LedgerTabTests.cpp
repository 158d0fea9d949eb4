// The Ledger tab over a receipts file and an imported ledger folder of its own: its source,
// the receipts with their counts and skipped lines, the imported ledger's states, Refresh;
// and the rows' words and colours.

#include "Stores/StoresTestSupport.h"
#include "Tabs/TabsTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Ledger/LedgerRow.h"
#include "Overbrow/Tabs/Ledger/LedgerView.h"
#include "Overbrow/Tabs/Ledger/ReceiptRow.h"
#include "Overbrow/Tabs/Ledger/TarnwickLedgerRow.h"
#include "Overbrow/Tabs/TabSourcePicker.h"

#include "Support/TempDir.h"
#include "Support/Wait.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace overbrow;
using tabstest::shows;
namespace fs = std::filesystem;

namespace {

// Builds a real LedgerView over files in a temporary folder and checks what it shows after each
// read. A test first puts files in place, then calls open(), which waits for the first read, and
// later changes the files and calls refresh(), which waits for one more. The lookup helpers then
// search the widget tree for rows, chips and lines, so they work only once open() has set the
// view. The last test needs no view: it calls the rows' static text and colour functions directly,
// with values chosen for their edge cases.
const char *kReceipts =
    R"({"timestamp":"2025-03-01T14:05:09Z","decision":"allow","agent":"claude-code","toolName":"Bash","summaryDigest":"a","expiryState":"decided","id":"r-1"})"
    "\n\n"
    R"({"timestamp":"2025-03-01T14:06:00Z","decision":"deny","agent":"codex","summaryDigest":"b","expiryState":"decided","id":"r-2"})"
    "\n"
    R"({"timestamp":"2025-03-01T14:07:00Z","decision":"allow","agent":"claude-code","toolName":"Edit","summaryDigest":"c","expiryState":"decided","id":"r-3"})"
    "\n"
    "{not a receipt\n";

// The TabStores base supplies dir and app. Bases are built before members, so the two paths can be
// made from dir here, and they are gone only after the view. Neither path exists at the start: a
// test that wants receipts or an imported ledger must create it before open().
struct LedgerTab : ::testing::Test, tabstest::TabStores {
    fs::path receiptsFile = dir / "app" / "ledger" / "approvals.jsonl";
    fs::path importFolder = dir / "TarnwickNotch" / "ledger";
    std::unique_ptr<LedgerView> view;
    // Pinned so that times shown in local time come out the same on each machine.
    storestest::TimeZone zone{"UTC"};

    // Reading is not finished when the constructor returns, so this polls completedReads() before
    // it lets the widgets settle. Checking rows without that wait would race with the read.
    LedgerView &open() {
        view = std::make_unique<LedgerView>(ReceiptsStore{receiptsFile}, importFolder, app);
        tabstest::show(view.get());
        EXPECT_TRUE(testsupport::waitUntil([&] { return view->completedReads() >= 1; }));
        tabstest::settle(view.get());
        return *view;
    }
    void refresh() {
        // The count is taken before the click. Taken afterwards, it could already include the new
        // read, and the wait would then run until it times out.
        const int reads = view->completedReads();
        view->refreshButton()->click();
        EXPECT_TRUE(testsupport::waitUntil([&] { return view->completedReads() > reads; }));
        tabstest::settle(view.get());
    }
    // Only the parent folder is made, as the recursive copy creates importFolder itself. The copy
    // has no overwrite option, so files of the same name must not be there already; a test that
    // used the folder before removes it first.
    void importFixture() {
        fs::create_directories(importFolder.parent_path());
        fs::copy(testsupport::sourceDir() / "Tests/Stores/Fixtures/TarnwickNotchLedger",
                 importFolder, fs::copy_options::recursive);
    }
    // Searches below the live content only, so rows of the demo content are not counted. Tests
    // index the result and so rely on the rows being created in the order in which they are shown.
    template <typename Row> QList<Row *> rows() const {
        return view->liveContent()->findChildren<Row *>();
    }
    QList<LookEmptyState *> emptyStates() const {
        return view->liveContent()->findChildren<LookEmptyState *>();
    }
    // A selectable line (a path, a warning, a date range) that shows the text.
    bool showsSelectable(const QString &text) const {
        // Searches the whole view, demo content included, and leaves hidden labels out by
        // isVisibleTo. The full text is compared, so a label that shows a long path shortened
        // still matches.
        for (SelectableLabel *label : view->findChildren<SelectableLabel *>())
            if (label->fullText() == text && label->isVisibleTo(view.get()))
                return true;
        return false;
    }
    // Returns the first visible chip with exactly this text, or null. Callers that go on to read
    // the colour assert that it is not null first.
    StateChip *chip(const QString &text) const {
        for (StateChip *chip : view->findChildren<StateChip *>())
            if (chip->text() == text && chip->isVisibleTo(view.get()))
                return chip;
        return nullptr;
    }
};

} // namespace

TEST_F(LedgerTab, LiveShowsTheReceiptsAndTheImportedLedger) {
    testsupport::TempDir scratch;
    // copy_file does not create folders, so the parent has to exist before the receipts are copied
    // in.
    fs::create_directories(receiptsFile.parent_path());
    fs::copy_file(scratch.write("r", kReceipts), receiptsFile);
    importFixture();
    LedgerView &tab = open();
    EXPECT_EQ(tab.source(), TabMode::live);
    // The badge for a demo tab is published through app; in live mode there is none.
    EXPECT_EQ(app.demoVisibleTab(), std::nullopt);

    // Counts by decision then expiry, in their colours; the rows newest first.
    ASSERT_NE(chip(QStringLiteral(u"allow \u00B7 decided \u00D72")), nullptr);
    EXPECT_EQ(chip(QStringLiteral(u"allow \u00B7 decided \u00D72"))->color(), Look::doneFill());
    ASSERT_NE(chip(QStringLiteral(u"deny \u00B7 decided \u00D71")), nullptr);
    EXPECT_EQ(chip(QStringLiteral(u"deny \u00B7 decided \u00D71"))->color(), Look::stopFill());
    EXPECT_TRUE(shows(&tab, QStringLiteral("3 decisions")));
    // The file holds r-1, r-2, r-3 in the order of their times, so newest first means that r-3 has
    // index 0 and r-1 index 2.
    const QList<ReceiptRow *> receipts = rows<ReceiptRow>();
    ASSERT_EQ(receipts.size(), 3);
    EXPECT_EQ(receipts[0]->row().id, "r-3");
    EXPECT_EQ(receipts[2]->row().id, "r-1");
    // The time part is taken from timeText, so this line checks only which parts are named and in
    // what order: time, agent, tool, decision, expiry state.
    EXPECT_EQ(receipts[2]->accessibleName(),
              ReceiptRow::timeText(receipts[2]->row()) + ", claude-code, Bash, allow, decided");
    // Skipped lines: 1 of 4 (the empty line counts toward neither).
    EXPECT_EQ(LedgerView::skippedLinesWarning(tab.receipts()),
              QStringLiteral(u"\u26A0\uFE0E 1 of 4 lines skipped (unparseable rows \u2014 never "
                             u"silently dropped)"));
    // The same warning has to be on screen too, not just returned by the static function.
    EXPECT_TRUE(showsSelectable(*LedgerView::skippedLinesWarning(tab.receipts())));
    EXPECT_TRUE(showsSelectable(QString::fromStdString(receiptsFile.string())));

    // The imported ledger: the fixture verifies, with its date range, skipped lines and count.
    EXPECT_NE(chip("CHAIN VERIFIED"), nullptr);
    EXPECT_TRUE(
        showsSelectable(QStringLiteral(u"2025-01-31T21:15:00Z \u2026 2025-02-03T12:00:00Z")));
    // This count is the imported ledger's own and is worded differently from the receipts' "1 of
    // 4" above, so the two cannot be mistaken for each other.
    EXPECT_TRUE(shows(&tab, QStringLiteral(u"\u26A0\uFE0E 2 line(s) skipped (unparseable)")));
    EXPECT_TRUE(shows(&tab, QStringLiteral("5 entries")));
    const QList<TarnwickLedgerRow *> imported = rows<TarnwickLedgerRow>();
    ASSERT_EQ(imported.size(), 5);
    // The imported rows start with seq 1, unlike the receipts, which start with the newest.
    EXPECT_EQ(imported[0]->entry().seq, 1u);
    // Each half has content here, so neither may still show its placeholder.
    EXPECT_TRUE(emptyStates().isEmpty());
    tabstest::saveShot(&tab, QStringLiteral("ledger-tab-live"));
}

TEST_F(LedgerTab, EmptyStatesAndRefresh) {
    // Nothing has been created yet, so both the receipts file and the ledger folder are missing at
    // the first read. A missing file still counts as a completed read, or open() would fail.
    LedgerView &tab = open();
    QStringList titles;
    for (LookEmptyState *state : emptyStates())
        titles << state->titleLabel()->text();
    // The order matters: the receipts' placeholder comes first and the imported ledger's second,
    // and the next check takes the second by index.
    EXPECT_EQ(titles, (QStringList{"No approvals decided yet", "Imported ledger not found"}));
    EXPECT_TRUE(emptyStates()[1]->descriptionLabel()->text().startsWith(
        "Scanned " + QString::fromStdString(importFolder.string()) +
        QStringLiteral(u" \u2014 no other notch")));

    // Receipts whose every line fails: the summary with no chips and the warning, no empty state.
    fs::create_directories(receiptsFile.parent_path());
    testsupport::TempDir scratch;
    // Both lines are valid JSON but not receipts: an object without fields and an array. Being
    // parseable as JSON is therefore not enough for a line to count.
    fs::copy_file(scratch.write("bad", "{}\n[1]\n"), receiptsFile);
    // A folder of two ledger files none of whose lines read.
    fs::create_directories(importFolder);
    // Five lines here and three in b.jsonl make the 8 lines across 2 files expected below. The
    // uneven split shows that the lines of both files are added up.
    scratch.write("x", "nope\nnope\nnope\nnope\nnope\n");
    fs::copy_file(scratch / "x", importFolder / "a.jsonl");
    fs::copy_file(scratch.write("y", "{}\n{}\n{}\n"), importFolder / "b.jsonl");
    refresh();
    // The receipts' placeholder has gone, because a file with unreadable lines is not the same as
    // no file. The one left belongs to the imported ledger, whose title now tells an existing
    // folder from a missing one.
    ASSERT_EQ(emptyStates().size(), 1);
    EXPECT_EQ(emptyStates()[0]->titleLabel()->text(),
              "Imported ledger directory exists but holds no entries");
    EXPECT_EQ(emptyStates()[0]->descriptionLabel()->text(),
              "8 line(s) across 2 file(s), 8 unparseable");
    EXPECT_TRUE(shows(&tab, QStringLiteral("0 decisions")));
    EXPECT_TRUE(rows<ReceiptRow>().isEmpty());

    // Another app writes its ledger; the receipts file goes: Refresh shows both.
    fs::remove_all(importFolder);
    importFixture();
    fs::remove(receiptsFile);
    refresh();
    // The two halves have changed places: now the ledger has rows and the receipts are missing.
    // Each refresh must replace the earlier content, not add to it.
    ASSERT_EQ(emptyStates().size(), 1);
    EXPECT_EQ(emptyStates()[0]->titleLabel()->text(), "No approvals decided yet");
    EXPECT_EQ(rows<TarnwickLedgerRow>().size(), 5);
    // Nothing was written in either place.
    EXPECT_FALSE(fs::exists(receiptsFile));
}

TEST_F(LedgerTab, SourceIsStoredAndTheDemoShowsTheFixtureChain) {
    // The choice is kept in the user defaults under this key and read when a view is constructed,
    // so it has to be set before each LedgerView is made.
    const QString key = QStringLiteral("tarnwick.shell.ledger.mode");
    // Only the exact word "demo" selects the demo. A different case or an unknown word falls back
    // to live, so a damaged setting does not pass sample data off as real.
    for (const auto &[stored, mode] : {std::pair{QStringLiteral("demo"), TabMode::demo},
                                       std::pair{QStringLiteral("Demo"), TabMode::live},
                                       std::pair{QStringLiteral("sample"), TabMode::live}}) {
        UserDefaults::standard().setString(key, stored);
        LedgerView other(ReceiptsStore{receiptsFile}, importFolder, app);
        EXPECT_EQ(other.source(), mode) << stored.toStdString();
    }
    UserDefaults::standard().setString(key, QStringLiteral("demo"));
    LedgerView &tab = open();
    EXPECT_EQ(app.demoVisibleTab(), NotchTab::ledger);
    EXPECT_TRUE(tab.demoContent()->isVisible());
    EXPECT_FALSE(tab.liveContent()->isVisible());
    // Both ledgers are read in DEMO too.
    EXPECT_EQ(tab.completedReads(), 1);
    // chip() passes over hidden widgets, and the live content is hidden here, so the chip found is
    // not one from the live side.
    EXPECT_NE(chip("CHAIN VERIFIED"), nullptr);
    QStringList indexes;
    for (LedgerRow *row : tab.demoContent()->findChildren<LedgerRow *>())
        indexes << LedgerRow::indexText(row->entry().index);
    // The demo chain counts from 0 and pads to two digits, while the imported ledger's entries
    // start at seq 1.
    EXPECT_EQ(indexes, (QStringList{"#00", "#01", "#02", "#03"}));
    EXPECT_TRUE(shows(&tab, QStringLiteral(u"DEMO \u2014 sample ledger")));
    tabstest::saveShot(&tab, QStringLiteral("ledger-tab-demo"));

    // One click has to change three things together: the stored setting, the badge in app and
    // which content is visible.
    tab.sourcePicker()->segment(TabMode::live)->click();
    EXPECT_EQ(UserDefaults::standard().stringValue(key), QStringLiteral("live"));
    EXPECT_EQ(app.demoVisibleTab(), std::nullopt);
    EXPECT_TRUE(tab.liveContent()->isVisible());
    // Changing the source reads nothing.
    EXPECT_EQ(tab.completedReads(), 1);
}

TEST(LedgerRows, WordsAndColours) {
    // Receipts carry the decision as free text, so the match is exact: "Allow" with a capital,
    // "none" and an empty string all get the neutral colour instead of an error.
    const struct {
        QString decision;
        QColor color;
    } decisions[] = {
        {"allow", Look::doneFill()},
        {"allowAlways(session)", Look::doneFill()},
        {"deny", Look::stopFill()},
        // The approval centre's word for a policy block is a refusal too.
        {"blockedByPolicy", Look::stopFill()},
        {"Allow", Look::textTertiary()},
        {"none", Look::textTertiary()},
        {"", Look::textTertiary()},
    };
    for (const auto &d : decisions)
        EXPECT_EQ(ReceiptRow::decisionColor(d.decision), d.color) << d.decision.toStdString();

    using tarnwick::LedgerDecision;
    // Imported entries carry an enum instead of text, so both the word and the colour of each
    // listed value are checked. Escalated and expired share the waiting colour, as neither is an
    // allow or a refusal.
    const struct {
        LedgerDecision decision;
        const char *word;
        QColor color;
    } entries[] = {
        {LedgerDecision::allowed, "allowed", Look::doneFill()},
        {LedgerDecision::denied, "denied", Look::stopFill()},
        {LedgerDecision::autoAllowed, "autoAllowed", Look::doneFill()},
        {LedgerDecision::blockedByPolicy, "blockedByPolicy", Look::stopFill()},
        {LedgerDecision::escalated, "escalated", Look::waitFill()},
        {LedgerDecision::expired, "expired", Look::waitFill()},
        {LedgerDecision::observed, "observed", Look::glacier()},
    };
    for (const auto &e : entries) {
        EXPECT_EQ(TarnwickLedgerRow::decisionWord(e.decision), e.word);
        EXPECT_EQ(TarnwickLedgerRow::decisionColor(e.decision), e.color) << e.word;
    }

    // timeText gives local time, so 14:05:09Z shows as 14:05:09 only in UTC.
    storestest::TimeZone zone("UTC");
    // The fields go in order without names: timestamp, decision, agent, tool (none here), digest,
    // expiry state, id.
    ApprovalReceiptRow row{"2025-03-01T14:05:09Z", "allow", "a", {}, "d", "decided", "r"};
    EXPECT_TRUE(ReceiptRow::timeText(row).contains("14:05:09"))
        << ReceiptRow::timeText(row).toStdString();
    EXPECT_FALSE(ReceiptRow::timeText(row).contains("2025"));
    // A stamp with fractions of a second and one that is no date at all are both shown exactly as
    // stored, so the reader still sees what the file says.
    for (const char *stored : {"2025-03-01T14:05:09.250Z", "yesterday"}) {
        row.timestamp = stored;
        EXPECT_EQ(ReceiptRow::timeText(row), stored);
    }

    EXPECT_EQ(LedgerRow::indexText(7), "#07");
    EXPECT_EQ(LedgerRow::indexText(12), "#12");
    // Each side is cut to its first six characters: 64 times "a" becomes "aaaaaa" and
    // "0123456789abcdef" becomes "012345". Shorter values stay whole, and an empty one leaves the
    // arrow with nothing after it, as the next check shows.
    EXPECT_EQ(LedgerRow::hashPair(QString(64, 'a'), "0123456789abcdef"),
              QStringLiteral(u"aaaaaa \u2192 012345"));
    EXPECT_EQ(LedgerRow::hashPair("abc", ""), QStringLiteral(u"abc \u2192 "));
    tarnwick::LedgerEntry entry;
    entry.seq = 7;
    entry.agent = "codex";
    entry.tool = "Bash";
    entry.timestamp = "2025-02-01T10:00:00Z";
    TarnwickLedgerRow imported(entry);
    // The seq is spoken as it is, "#7", without the padding that indexText adds for the demo rows.
    EXPECT_TRUE(imported.accessibleName().startsWith("#7, "));
    EXPECT_EQ(TarnwickLedgerRow::detailLine(entry),
              QStringLiteral(u"codex \u00B7 Bash \u00B7 2025-02-01T10:00:00Z"));

    // Count keys by decision, then expiry state, in code point order.
    ReceiptsSnapshot snapshot;
    // The keys go in out of order on purpose, so a result in insertion order would fail. "allow"
    // comes before "allowAlways(session)" because a prefix sorts first, and the three "none" keys
    // are then ordered by expiry state.
    for (const char *expiry : {"hookGone", "expired", "appQuit"})
        snapshot.counts[{"none", expiry}] = 1;
    snapshot.counts[{"deny", "decided"}] = 1;
    snapshot.counts[{"allowAlways(session)", "decided"}] = 1;
    snapshot.counts[{"allow", "decided"}] = 2;
    QStringList order;
    for (const ReceiptCountKey &key : LedgerView::sortedCountKeys(snapshot))
        order << QString::fromStdString(key.decision + "/" + key.expiryState);
    EXPECT_EQ(order, (QStringList{"allow/decided", "allowAlways(session)/decided", "deny/decided",
                                  "none/appQuit", "none/expired", "none/hookGone"}));
}
