/*
 * Drives the sample Work window the way a user would, by pressing buttons and typing, then checks
 * the visible text, the drafts and the route state that result. The fixture builds the services,
 * the shared UI state and the view over transports that refuse each request; a test then changes
 * state through `ui` or a press and settles before it reads widgets again. The window and its
 * dialogs share `ui` and `drafts`, so a test can prepare a dialog before it opens and inspect what
 * it left behind. Teardown closes what is still open before it checks that no tool run was logged.
 */
#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sample/WorkAppUseSheet.h"
#include "Overbrow/Work/Sample/WorkComposer.h"
#include "Overbrow/Work/Sample/WorkReadingSheet.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/Sample/WorkSheetSample.h"
#include "Overbrow/Work/Sheets/WorkDrafts.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetInstall.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"
#include "SampleTestSupport.h"
#include "Support/TempDir.h"
#include "Workspace/WorkspaceTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sampletest;
using testsupport::TempDir;

namespace {

// A transport that fails the test whenever anything is sent through it.
TarnwickViewerClient::Transport refusing(const char *who) {
    // ADD_FAILURE marks the test as failed without stopping it, and the returned transport error
    // lets the awaiting code carry on along its normal failure path. The lambda keeps only the
    // pointer `who`, so callers must pass text that outlives the client, such as a string literal.
    return
        [who](QNetworkRequest request,
              QByteArray) -> QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>> {
            ADD_FAILURE() << who << " sent " << request.url().toString().toStdString();
            co_return std::unexpected(TarnwickTransportError{});
        };
}

// The sample Work window as the application builds it, over transports that fail the test on
// any call, with a stand-in `tarnwick` first on PATH that logs every run it is asked for.
class SampleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The log sits in this test's own temporary directory, so it doesn't exist at the start
        // and its mere presence at teardown means that the tool ran.
        log = QString::fromStdString((tools.path() / "runs.jsonl").string());
        workspacetest::installTarnwick(
            tools.path(), QJsonDocument(QJsonObject{{"log", log}}).toJson(QJsonDocument::Compact));
        path = std::make_unique<workspacetest::ScopedPath>(
            QString::fromStdString(tools.path().string()) + QLatin1Char(':') +
            QString::fromLocal8Bit(qgetenv("PATH")));
        store = std::make_unique<TarnwickViewerStore>(
            TarnwickViewerClient(refusing("workspace client")), UserDefaults::standard());
        agents = std::make_unique<TarnwickAgentService>(UserDefaults::standard(),
                                                        TarnwickAgentIO::standard());
        ui = std::make_unique<WorkUI>(true);
        WorkWindowServices services;
        installWorkSample(services, *ui);
        WorkSheetFactories factories;
        addWorkSampleDialogs(factories);
        // `drafts` is the fixture's own object, which is how a test can fetch the very draft a
        // dialog works on, for instance to shorten its delay.
        installWorkSheets(services, *ui, *store, agents.get(), factories, drafts, WorkWrites{});
        view = std::make_unique<WorkWindowView>(
            *store, *agents, *ui, [] {}, [] {}, WorkMessagesClient(refusing("messages client")),
            services);
        view->resize(1180, 780);
        view->show();
        // A refresh in sample mode asks the workspace service nothing.
        view->refresh();
        again();
    }
    // The view goes away before the log is checked, so a tool run set off by closing a dialog or
    // by destroying the window is caught as well.
    void TearDown() override {
        closeDialogs();
        view.reset();
        settle();
        // Nothing in sample mode ran the command-line tool.
        EXPECT_FALSE(QFile::exists(log));
    }
    // Rebuilds the view at once instead of waiting for it to do so. The first settle lets earlier
    // changes land before the rebuild, the second lets the new widgets take shape; look widgets up
    // again afterwards.
    void again() {
        settle();
        view->rebuildNow();
        settle();
    }
    // Searches the top-level widgets of the whole application, not the children of `view`. The
    // visibility test leaves out dialogs that were closed but not yet deleted.
    static QList<QDialog *> openDialogs() {
        QList<QDialog *> shown;
        for (auto *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog != nullptr && w->isVisible())
                shown << dialog;
        }
        return shown;
    }
    // T may be the dialog or a widget inside it. The result is null when no open dialog shows one,
    // which tests also use to prove that a dialog has gone.
    template <typename T> static T *shownDialog() {
        for (auto *w : openDialogs()) {
            if (auto *found = visible<T>(w))
                return found;
        }
        return nullptr;
    }
    static WorkReadingSheet *readingSheet() { return shownDialog<WorkReadingSheet>(); }
    // The list is complete before the first close, so hiding one dialog doesn't alter the range
    // being walked.
    static void closeDialogs() {
        for (auto *w : openDialogs())
            w->close();
        settle();
    }
    // Looks the composer up on each call, so `composer()` stays usable across again(), where a
    // stored pointer might not.
    WorkComposer *composer() const { return visible<WorkComposer>(view.get()); }

    // Members are destroyed in reverse order: the view goes before the state and services it was
    // built over, and the PATH scope ends before the directory it points into is removed. Keep
    // that order when adding a member.
    TempDir tools;
    QString log;
    std::unique_ptr<workspacetest::ScopedPath> path;
    WorkDrafts drafts;
    std::unique_ptr<TarnwickViewerStore> store;
    std::unique_ptr<TarnwickAgentService> agents;
    std::unique_ptr<WorkUI> ui;
    std::unique_ptr<WorkWindowView> view;
};

TEST_F(SampleWindow, ThreadConversationComposerAndDetails) {
    const QStringList shown = texts(view.get());
    EXPECT_TRUE(shown.contains("TODAY, 9:18 AM"));
    EXPECT_TRUE(shown.contains("Needs your input"));
    EXPECT_TRUE(shown.contains("▤  Research brief"));
    ASSERT_NE(composer(), nullptr);
    EXPECT_EQ(composer()->field()->placeholderText(),
              QStringLiteral("Ask a question or add context…"));
    saveShot(view.get(), "window-research");
}

// Walks through three separate drafts: the research phase of the first thread, its handoff phase,
// and the thread "login". Text typed in one must not appear in another and must be back on return.
TEST_F(SampleWindow, ComposerDraftsFollowThePhase) {
    QTest::keyClicks(composer()->field(), QStringLiteral("How long does a restore take?"));
    QTest::keyClick(composer()->field(), Qt::Key_Return);
    again();
    EXPECT_TRUE(texts(view.get()).contains("Sample data: your message was not sent."));
    // Return sent nothing, so the typed text has to stay in the field; clearing it would lose the
    // user's words.
    EXPECT_EQ(composer()->field()->text(), QStringLiteral("How long does a restore take?"));

    ui->setSampleHandoff(true);
    again();
    EXPECT_EQ(composer()->field()->placeholderText(), QStringLiteral("Ask about the result…"));
    EXPECT_EQ(composer()->field()->text(), QString());
    // The handoff draft is empty, and an empty draft can't be sent.
    EXPECT_FALSE(composer()->sendButton()->isEnabled());
    saveShot(view.get(), "window-handoff");

    ui->setSampleHandoff(false);
    again();
    EXPECT_EQ(composer()->field()->text(), QStringLiteral("How long does a restore take?"));

    // Dictation would reach the outside app Hex: sample mode only says so.
    ASSERT_TRUE(press(composer(), QStringLiteral("◉  Speak")));
    again();
    EXPECT_EQ(ui->notice(), QStringLiteral("Sample data: Hex was not opened."));
    EXPECT_EQ(composer()->field()->text(), QStringLiteral("How long does a restore take?"));

    // Another thread keeps a draft of its own.
    ui->setRoute(WorkRoute::thread(QStringLiteral("login")));
    again();
    EXPECT_EQ(composer()->field()->text(), QString());
    EXPECT_TRUE(texts(view.get()).contains("No sample conversation"));
    // The dialog takes its subject from the thread the route names, here "login", although the
    // test began on another thread.
    ASSERT_TRUE(press(composer(), QStringLiteral("Add context")));
    EXPECT_EQ(ui->subjectID(), QStringLiteral("login"));
    EXPECT_EQ(ui->sheet(), WorkSheet::addContext);
}

// Both ways out must clear the sheet and its subject as well as hide the dialog. The second pass
// also shows that the reading can be opened again after the first.
TEST_F(SampleWindow, EscapeEndsTheReadingLikeClose) {
    for (const bool escape : {true, false}) {
        ASSERT_TRUE(press(view.get(), QStringLiteral("▤  Research brief, Updated 9:34 AM")));
        WorkReadingSheet *sheet = readingSheet();
        ASSERT_NE(sheet, nullptr);
        if (escape) {
            // Qt matches shortcuts against the active window, and a test run may not activate the
            // dialog by itself. Without this the Escape key could miss it.
            QApplication::setActiveWindow(sheet->window());
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            ASSERT_TRUE(press(sheet, QStringLiteral("Close")));
        }
        settle();
        EXPECT_EQ(readingSheet(), nullptr) << escape;
        EXPECT_FALSE(ui->sheet()) << escape;
        EXPECT_FALSE(ui->subjectID()) << escape;
    }
}

TEST_F(SampleWindow, ChoosingADirectionOpensTheDecisionAfterTheReading) {
    ui->setSampleHandoff(false);
    ASSERT_TRUE(press(view.get(), QStringLiteral("Read the brief  →")));
    WorkReadingSheet *sheet = readingSheet();
    ASSERT_NE(sheet, nullptr);
    saveShot(sheet->window(), "window-reading");
    ASSERT_TRUE(press(sheet, QStringLiteral("Choose a direction  →")));
    settle();
    EXPECT_EQ(readingSheet(), nullptr);
    // Ending a reading clears the sheet and the subject, as the Escape test shows, so finding
    // "restore" and `decide` here proves that the close didn't wipe the request for the next
    // dialog.
    EXPECT_EQ(ui->subjectID(), QStringLiteral("restore"));
    EXPECT_EQ(ui->sheet(), WorkSheet::decide);
}

} // namespace

namespace {

// Opens every sample dialog from the window, completes it and checks the simulated result.
TEST_F(SampleWindow, EverySampleDialogCompletes) {
    // One row per dialog: the sheet to open, the button that completes it, the text that must then
    // appear, and the button that ends it. Rows ending in "Done" reached a finished state; those
    // ending in "Close" did not.
    struct Case {
        WorkSheet sheet;
        const char *action;
        const char *result;
        const char *close;
    };
    const Case cases[] = {
        {WorkSheet::newWork, "Start work   →", "This is where work would begin", "Done"},
        {WorkSheet::decide, "Choose & continue", "Choice recorded", "Done"},
        {WorkSheet::addContext, "Send to Tarnwick   ↑", "This is where it would be sent", "Done"},
        {WorkSheet::review, "Open diff ↗", "Sample: there is no diff to open.", "Close"},
        {WorkSheet::sessionState, "Review and resume →",
         "Sample: there is no agent session to act on.", "Close"},
        {WorkSheet::appUse, "Stop app interaction", "You stopped the check", "Close"},
    };
    for (const auto &c : cases) {
        const std::string name = workSheetName(c.sheet).toStdString();
        // The dialog's draft settles its simulated outcome on the next turn of the loop.
        const std::optional<QString> subject =
            c.sheet == WorkSheet::newWork ? std::nullopt : std::optional(QStringLiteral("restore"));
        // The draft is fetched before the dialog opens, under the same sheet, subject and sample
        // flag, so the dialog picks up the zero delay. New work has no subject yet, hence the
        // nullopt above.
        const auto draft = drafts.draft(c.sheet, subject, true);
        draft->setSampleDelay(0);
        // Adding context to "restore" starts without the login sample's note.
        if (c.sheet == WorkSheet::addContext)
            draft->setNote(QStringLiteral("The logs from this morning."));
        ui->setSheet(c.sheet);
        settle();
        // App use has a widget class of its own while the other five sheets share WorkSheetSample.
        // The cast gives both arms of the conditional one type.
        QWidget *dialog = c.sheet == WorkSheet::appUse
                              ? static_cast<QWidget *>(shownDialog<WorkAppUseSheet>())
                              : shownDialog<WorkSheetSample>();
        ASSERT_NE(dialog, nullptr) << name;
        ASSERT_TRUE(press(dialog, QString::fromUtf8(c.action))) << name;
        // The outcome arrives through the event loop, so the texts are read afresh on each poll,
        // for five seconds at most.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return texts(dialog).contains(QString::fromUtf8(c.result)); }, 5000))
            << name;
        saveShot(dialog->window(), QStringLiteral("window-dialog-") + workSheetName(c.sheet));
        ASSERT_TRUE(press(dialog, QString::fromUtf8(c.close))) << name;
        settle();
        EXPECT_FALSE(ui->sheet()) << name;
        EXPECT_TRUE(openDialogs().isEmpty()) << name;
    }
    // A done dialog left its draft behind; the others keep theirs.
    EXPECT_TRUE(drafts.draft(WorkSheet::decide, QStringLiteral("restore"), true)->phase() ==
                WorkActionPhase::idle());
    EXPECT_EQ(drafts.draft(WorkSheet::review, QStringLiteral("restore"), true)->aside(),
              QStringLiteral("Sample: there is no diff to open."));
}

// Moving from the decision to guided app use must leave just one of the two dialogs open, and the
// choice made in the first must survive in its draft.
TEST_F(SampleWindow, GuidedAppUseReplacesTheDialogThatKeepsItsDraft) {
    ASSERT_TRUE(press(view.get(), QStringLiteral("◇  2 approaches, One decision open")));
    settle();
    auto *decide = shownDialog<WorkSheetSample>();
    ASSERT_NE(decide, nullptr);
    EXPECT_EQ(decide->sheet(), WorkSheet::decide);
    EXPECT_EQ(ui->subjectID(), QStringLiteral("restore"));
    ASSERT_TRUE(press(decide, QStringLiteral("Restore the conversation first")));
    ASSERT_TRUE(choose(menuOf(decide, QStringLiteral("workSampleControls")),
                       QStringLiteral("Guided app use (concept)…")));
    settle();
    EXPECT_EQ(ui->sheet(), WorkSheet::appUse);
    auto *appUse = shownDialog<WorkAppUseSheet>();
    ASSERT_NE(appUse, nullptr);
    EXPECT_EQ(shownDialog<WorkSheetSample>(), nullptr);
    ASSERT_TRUE(press(appUse, QStringLiteral("Close")));
    settle();

    ui->setSheet(WorkSheet::decide);
    settle();
    // The first dialog was replaced, so its pointer is stale and the reopened one has to be looked
    // up.
    decide = shownDialog<WorkSheetSample>();
    ASSERT_NE(decide, nullptr);
    // Choice 1 is the direction pressed before the switch, now read back through a new dialog.
    EXPECT_EQ(decide->draft().choice(), 1);
}

} // namespace
