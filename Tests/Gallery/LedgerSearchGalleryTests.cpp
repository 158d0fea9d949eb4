// The Search and Ledger tabs and the caught-items strip over the shared stores: agents speak
// to the real socket, a held request is decided through the approval centre (which writes the
// receipts file the tabs read), and a file is dropped on the notch itself.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/NotchPanel.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Tabs/Caught/CaughtRowView.h"
#include "Overbrow/Tabs/Caught/CaughtStripView.h"
#include "Overbrow/Tabs/Ledger/LedgerView.h"
#include "Overbrow/Tabs/Ledger/ReceiptRow.h"
#include "Overbrow/Tabs/Search/HeldResultRow.h"
#include "Overbrow/Tabs/Search/SearchView.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

const gallery::Sender agent{"claude-code", 4102, "ttys002"};

QStringList titles(const SearchView &tab) {
    QStringList list;
    for (HeldResultRow *row : tab.rows())
        list << row->item().title;
    return list;
}

} // namespace

// Ctrl+F opens Search with the field focused; the hook events on the socket, the decided
// request's receipt and a caught file are all found by their words.
TEST_F(GalleryTest, SearchAfterCtrlFFindsWhatTheShellHolds) {
    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-s"), agent));
    auto held = hold(gallery::bashPermission("git status", "s-s"), agent);
    ASSERT_TRUE(held);
    ASSERT_TRUE(approvals().decide(held->id(), HookApprovalDecision::allowOnce()));
    ASSERT_TRUE(held->waitForReply().has_value());

    OverbrowModel model;
    CaughtStore caught;
    caught.catchItems({{QUuid::createUuid(), "bash-notes.txt", QDir::homePath() + "/bash-notes.txt",
                        42, CaughtItem::Kind::file, QDateTime::currentDateTimeUtc()}});
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 560}));
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QTest::keyClick(&panel, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(model.activeTab(), NotchTab::search);
    auto *tab = qobject_cast<SearchView *>(panel.page());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(eventually([&] { return tab->isVisible() && tab->field()->hasFocus(); },
                           "the search field focused"));
    QTest::keyClicks(tab->field(), "bash");
    ASSERT_TRUE(eventually(
        [&] {
            const QStringList found = titles(*tab);
            return found.contains("bash-notes.txt") && found.count("Bash") == 2;
        },
        "the caught file, the hook event and the receipt"));
    bool receipt = false;
    for (HeldResultRow *row : tab->rows())
        receipt = receipt || row->item().kind == HeldItem::Kind::approval;
    EXPECT_TRUE(receipt);
    EXPECT_TRUE(tab->scopeHint()->isVisible());
    EXPECT_TRUE(shows(&panel, {"Search", "Results", "bash-notes.txt", "Today", "This week"}));
    EXPECT_TRUE(reads(
        &panel, {"Search everything the shell has held", "Search source", "Refresh", "Clear"}));
    ASSERT_TRUE(eventually([&] { return !panel.isAnimating(); }, "the panel settling"));
    saveShot(&panel, "search-after-ctrl-f");
}

// Ledger has no control of its own in the panel: it comes by the model's active tab, and
// shows the receipt the approval centre wrote for the decided request.
TEST_F(GalleryTest, LedgerShowsTheApprovalCentresReceipts) {
    auto held = hold(gallery::bashPermission("rm -rf build", "s-l"), agent);
    ASSERT_TRUE(held);
    ASSERT_TRUE(approvals().decide(held->id(), HookApprovalDecision::deny()));
    ASSERT_TRUE(held->waitForReply().has_value());

    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 560}));
    model.setActiveTab(NotchTab::ledger);
    // The page the panel shows now, once its read is back with the receipt.
    const auto page = [&] { return qobject_cast<LedgerView *>(panel.page()); };
    ASSERT_TRUE(eventually(
        [&] {
            return page() && page()->completedReads() >= 1 &&
                   !page()->findChildren<ReceiptRow *>().isEmpty();
        },
        "both ledgers read, with the receipt's row"));
    LedgerView *tab = page();
    const ReceiptRow *row = tab->findChildren<ReceiptRow *>().first();
    EXPECT_EQ(row->row().decision, "deny");
    EXPECT_EQ(row->row().agent, "claude-code");
    EXPECT_TRUE(shows(&panel, {"Ledger", "Our decisions (receipts ledger)", "1 decisions",
                               "Imported ledger (read-only)", "Imported ledger not found"}));
    EXPECT_TRUE(reads(&panel, {"Ledger source", "Refresh"}));
    EXPECT_EQ(store().demoVisibleTab(), std::nullopt);
    ASSERT_TRUE(eventually([&] { return !panel.isAnimating(); }, "the panel settling"));
    saveShot(&panel, "ledger-tab-panel");
}

// A file dropped on the notch is caught, and the open panel shows it in its shelf row.
TEST_F(GalleryTest, CaughtStripShowsAFileDroppedOnTheNotch) {
    const QString path = QDir::homePath() + QStringLiteral("/dropped-notes.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("notes") == 5);
    file.close();

    auto controller = legacyPanel();
    NotchRootView &root = controller->rootView();
    auto *panel = qobject_cast<OpenPanelView *>(root.layer(NotchSize::open)->content());
    ASSERT_NE(panel, nullptr);
    panel->setReduceMotion(true);
    controller->show();

    // What the panel's drop handler hands over (the fixture's pointer stays away from the
    // notch, so no drag session of the window system reaches it).
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    ASSERT_TRUE(controller->panel().onPerformDrag(data));
    controller->panel().onDragEnded();
    ASSERT_TRUE(eventually([&] { return controller->caughtStore().items().size() == 1; },
                           "the dropped file on the shelf"));

    if (controller->model().size() != NotchSize::open) {
        ASSERT_TRUE(controller->openFromSharedEntryPoint());
    }
    ASSERT_TRUE(eventually(
        [&] {
            auto *strip = panel->findChild<CaughtStripView *>();
            return !root.isAnimating() && panel->isVisible() && strip && strip->isVisible() &&
                   strip->rows().size() == 1;
        },
        "the open panel with its shelf row"));
    auto *strip = panel->findChild<CaughtStripView *>();
    EXPECT_EQ(strip->rows().first()->item().name, "dropped-notes.txt");
    EXPECT_TRUE(controller->model().openMeasure().caughtStripHeight.has_value());
    EXPECT_TRUE(shows(panel, {"CAUGHT", "dropped-notes.txt", "5 B", "Reveal"}));
    EXPECT_TRUE(
        reads(&root, {"Caught file: dropped-notes.txt, metadata only", "Reveal", "Dismiss"}));
    saveShot(&root, "caught-strip-panel");
}
