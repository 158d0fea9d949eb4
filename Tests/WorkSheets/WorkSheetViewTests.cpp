/*
 * Checks which subject a dialog opens about, how its draft outlives it, and what fills each kind.
 * The first test asks the static subject rule on a bare WorkUI; the others set sheet and subject
 * on the UI state of a fixture and look at the dialog that appears. Drafts are kept apart from
 * dialogs, so closing, replacing and reopening are checked against the same draft or its text.
 */
#include "LiveDialogFixture.h"

#include "Overbrow/Work/Sheets/CreateWorkspaceSheet.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;
using tarnwick::JSONValue;

TEST(WorkSheetView, SubjectOfADialogOpenedNow) {
    const WorkSheet all[] = {WorkSheet::newWork,      WorkSheet::decide,     WorkSheet::review,
                             WorkSheet::sessionState, WorkSheet::addContext, WorkSheet::settings,
                             WorkSheet::newWorkspace, WorkSheet::appUse};
    for (bool sample : {false, true}) {
        WorkUI ui(sample, WorkRoute::thread("B"));
        for (WorkSheet sheet : all) {
            SCOPED_TRACE(workSheetName(sheet).toStdString() + (sample ? " sample" : " live"));
            // A sample dialog of each kind falls back to the route's thread; of the live ones only
            // addContext and review do. With the route at thread B and no subject set, a live
            // decide gives nothing while a sample decide gives B.
            const bool aboutThread =
                sample || sheet == WorkSheet::addContext || sheet == WorkSheet::review;
            EXPECT_EQ(WorkSheetView::subject(sheet, ui),
                      aboutThread ? std::optional(QStringLiteral("B")) : std::nullopt);
            // A subject set on the UI beats the route: A is returned although the route still
            // names B. It is cleared again so that the next kind starts from the route alone.
            ui.setSubjectID(QStringLiteral("A"));
            EXPECT_EQ(WorkSheetView::subject(sheet, ui), QStringLiteral("A"));
            ui.setSubjectID(std::nullopt);
        }
        // Neither route names a thread, so even review, which reads the route in both modes, has
        // nothing to fall back on.
        for (const WorkRoute &route : {WorkRoute::needsYou(), WorkRoute::allWork()}) {
            ui.setRoute(route);
            EXPECT_EQ(WorkSheetView::subject(WorkSheet::review, ui), std::nullopt);
        }
        ui.setRoute(WorkRoute::thread("B"));
    }
}

class WorkSheetViewTest : public LiveDialogTest {
protected:
    void SetUp() override {
        serveWorkspace(
            service,
            JSONValue::array({record("t1", "Reconnect sessions"), record("t2", "Login timeout")}),
            JSONValue::array());
    }
};

TEST_F(WorkSheetViewTest, KeepsTheSubjectAndTheDraftUntilTheWriteSucceeds) {
    // The closed gate holds the write back, which leaves time to close the dialog while it is
    // pending.
    recorder.gate = std::make_shared<Gate>();
    build();
    ui->setSubjectID(QStringLiteral("t1"));
    WorkSheetView *dialog = open(WorkSheet::review);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->presentedSubject(), QStringLiteral("t1"));
    // A new subject does not reach an open dialog; the kind already shown keeps it.
    ui->setSubjectID(QStringLiteral("t2"));
    ui->setSheet(WorkSheet::review);
    settleDialog();
    EXPECT_EQ(shown(), dialog);
    EXPECT_EQ(dialog->presentedSubject(), QStringLiteral("t1"));

    // The draft belongs to the kept drafts, not to the dialog, so this pointer stays usable after
    // Cancel. It must not be read once Done has emptied them.
    WorkSheetDraft *draft = &dialog->findChild<WorkSheetLive *>()->draft();
    draft->setStatus(QStringLiteral("blocked"));
    settleDialog();
    ASSERT_TRUE(click(dialog, "Record status"));
    settleDialog();
    // Closed while pending: kept, and it lands in the kept draft.
    ASSERT_TRUE(click(dialog, "Cancel"));
    settleDialog();
    EXPECT_FALSE(shown());
    EXPECT_EQ(drafts.count(), 1);
    recorder.gate->open();
    ASSERT_TRUE(waitUntil([&] { return draft->phase().isDone(); }));
    ui->setSubjectID(QStringLiteral("t1"));
    dialog = open(WorkSheet::review);
    EXPECT_EQ(&dialog->findChild<WorkSheetLive *>()->draft(), draft) << "the same draft";
    EXPECT_TRUE(texts().contains("Status recorded"));
    // Closed once done, it is forgotten.
    ASSERT_TRUE(click(dialog, "Done"));
    settleDialog();
    EXPECT_EQ(drafts.count(), 0);
    // Another subject gets a draft of its own.
    ui->setSubjectID(QStringLiteral("t2"));
    dialog = open(WorkSheet::review);
    EXPECT_EQ(dialog->findChild<WorkSheetLive *>()->draft().phase(), WorkActionPhase::idle());
}

TEST_F(WorkSheetViewTest, EscapeClosesAndAnotherKindReplacesTheDialog) {
    build();
    WorkSheetView *dialog = open(WorkSheet::newWork);
    dialog->findChild<QPlainTextEdit *>("workSheetEditor")->setPlainText("Half typed");
    settleDialog();
    // Set while newWork is still open: the dialog is swapped without being closed first, and the
    // typed text has to survive for the next newWork.
    ui->setSheet(WorkSheet::decide);
    settleDialog();
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->sheet(), WorkSheet::decide);
    shown()->reject(); // what Escape does to a dialog
    settleDialog();
    EXPECT_FALSE(ui->sheet());
    dialog = open(WorkSheet::newWork);
    EXPECT_EQ(dialog->findChild<QPlainTextEdit *>("workSheetEditor")->toPlainText(), "Half typed");
}

TEST_F(WorkSheetViewTest, OtherPartsDialogsComeFromTheirFactories) {
    // The factories hold this by reference, so none of them may run after the test body has
    // returned.
    struct Seen {
        int settings = 0, appUse = 0, sample = 0;
        std::optional<QString> sampleSubject;
        WorkSheetDraft *appUseDraft = nullptr;
    } seen;
    WorkSheetFactories factories;
    factories.settings = [&](WorkUI &, TarnwickAgentService *) -> QWidget * {
        ++seen.settings;
        return new QLabel("Settings stand-in");
    };
    factories.appUse = [&](WorkUI &, WorkSheetDraft &draft) -> QWidget * {
        ++seen.appUse;
        seen.appUseDraft = &draft;
        return new QLabel("App use stand-in");
    };
    factories.sample = [&](WorkSheet, const std::optional<QString> &subject, WorkUI &,
                           WorkSheetDraft &) -> QWidget * {
        ++seen.sample;
        seen.sampleSubject = subject;
        return new QLabel("Sample stand-in");
    };
    build(true, factories);
    ui->setRoute(WorkRoute::thread("restore"));
    // No subject is set, so the sample factory receives the route's thread, restore.
    open(WorkSheet::decide);
    EXPECT_EQ(seen.sample, 1);
    EXPECT_EQ(seen.sampleSubject, QStringLiteral("restore"));
    ui->setSheet(std::nullopt);
    open(WorkSheet::settings);
    EXPECT_TRUE(texts().contains("Settings stand-in"));
    ui->setSheet(std::nullopt);
    open(WorkSheet::appUse);
    EXPECT_EQ(seen.appUse, 1);
    EXPECT_EQ(seen.appUseDraft->isSample(), true);
    ui->setSheet(std::nullopt);
    // Creating a workspace is never simulated.
    WorkSheetView *create = open(WorkSheet::newWorkspace);
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->findChild<CreateWorkspaceSheet *>());
    // Still 1 from decide: settings, appUse and newWorkspace all went past the sample factory.
    EXPECT_EQ(seen.sample, 1);
}

TEST_F(WorkSheetViewTest, AnEmptyFactoryShowsNothing) {
    build(true);
    // With no factories, decide can be shown live but not as a sample, while settings cannot be
    // shown even live.
    EXPECT_FALSE(WorkSheetView::shows(WorkSheet::decide, true, {}));
    EXPECT_TRUE(WorkSheetView::shows(WorkSheet::decide, false, {}));
    EXPECT_FALSE(WorkSheetView::shows(WorkSheet::settings, false, {}));
    EXPECT_FALSE(open(WorkSheet::decide));
    EXPECT_FALSE(open(WorkSheet::settings));
}
