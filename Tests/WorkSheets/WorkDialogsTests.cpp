// The Decide, Review, Session state and Add context dialogs, opened through the router and
// driven to their end.

#include "LiveDialogFixture.h"
#include "Support/Choosing.h"

#include "Overbrow/Work/Sheets/WorkSheetAttachmentRow.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetDropArea.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"
#include "Overbrow/Work/Sheets/WorkSheetOption.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;
using tarnwick::JSONValue;
namespace TA = overbrow::TarnwickActions;

namespace {

// Passes a null view through as null, so a test can assert on the result once instead of checking
// the view first.
WorkSheetLive *liveOf(WorkSheetView *view) {
    return view ? view->findChild<WorkSheetLive *>() : nullptr;
}

// Tests address options by index and call this again after each settle, since the dialog may have
// replaced its widgets. Hidden options are left out so that they do not shift the indexes.
QList<WorkSheetOption *> options(QWidget *root) {
    QList<WorkSheetOption *> out;
    for (auto *o : root->findChildren<WorkSheetOption *>())
        if (o->isVisibleTo(root))
            out << o;
    return out;
}

} // namespace

// ---- Decide

class DecideDialogTest : public LiveDialogTest {};

// Accepting takes two clicks: the first only asks for confirmation, the second writes. The test
// also lets the decision vanish from the refreshed list, which must not disturb the panel
// reporting the success.
TEST_F(DecideDialogTest, AcceptsInTwoStepsAndKeepsTheDonePanelAfterTheRefresh) {
    serveWorkspace(
        service, JSONValue::array(),
        JSONValue::array({record("dec_1", "Retry with backoff", "Retry five times. Then give up."),
                          record("dec_2", "Drop the socket", "")}));
    build();
    WorkSheetView *dialog = open(WorkSheet::decide);
    WorkSheetLive *live = liveOf(dialog);
    ASSERT_TRUE(live);
    // Two decisions and no subject: nothing is chosen yet.
    EXPECT_EQ(live->frame()->title(), "Accept a decision");
    EXPECT_EQ(live->frame()->subtitle(), "Desktop app  /  Proposed decision");
    EXPECT_FALSE(isEnabledButton(dialog, "Accept decision…"));
    EXPECT_TRUE(texts().contains("Retry five times.")) << "the option shows the preview";
    // Two short rows at 76 each make 152. A later test sees 76 for a single decision and a cap of
    // 230 for five.
    EXPECT_EQ(dialog->findChild<QScrollArea *>("workDecisionList")->height(), 152);

    options(dialog)[0]->click();
    settleDialog();
    // From here on the dialog is fetched through shown() instead of the first pointer, so the
    // checks apply to what is on screen now.
    EXPECT_EQ(liveOf(shown())->frame()->title(), "Retry with backoff");
    ASSERT_TRUE(click(shown(), "Accept decision…"));
    settleDialog();
    const QString question = QStringLiteral(
        "Accept \u201CRetry with backoff\u201D? This records the decision as accepted by you, "
        "under your Tarnwick identity.");
    EXPECT_TRUE(texts().contains(question));
    EXPECT_TRUE(findButton(shown(), "Back"));
    saveShot(shown(), "decide-confirm");
    // Choosing another option ends the confirmation.
    options(shown())[1]->click();
    settleDialog();
    // The question names one decision, so it must not survive a change of choice: otherwise the
    // second click could accept something other than what was asked about.
    EXPECT_FALSE(texts().contains(question));
    EXPECT_TRUE(findButton(shown(), "Cancel"));
    options(shown())[0]->click();
    settleDialog();
    ASSERT_TRUE(click(shown(), "Accept decision…"));
    settleDialog();
    shown()->findChild<QLineEdit *>("workSheetTextField")->setText(" \n ");
    // setText does not emit textEdited, which Qt reserves for the user's typing, so the test emits
    // it to get the blank reason into the draft.
    emit shown()->findChild<QLineEdit *>("workSheetTextField")->textEdited(" \n ");

    // After the write the refreshed list no longer holds the decision.
    serveWorkspace(service, JSONValue::array(),
                   JSONValue::array({record("dec_2", "Drop the socket", "")}));
    ASSERT_TRUE(click(shown(), "Accept and record"));
    ASSERT_TRUE(waitUntil([&] { return liveOf(shown())->draft().phase().isDone(); }));
    settleDialog();
    // Only the id is sent: the blank reason adds no argument.
    EXPECT_EQ(recorder.seen.at(0), (QStringList{"accept-decision", "dec_1"}))
        << "a blank reason is no reason";
    EXPECT_TRUE(
        texts().contains("“Retry with backoff” is recorded as accepted under your identity."));
    // dec_1 is no longer in the served list, so the title has to come from what the dialog kept
    // and not from the refreshed workspace.
    EXPECT_EQ(liveOf(shown())->frame()->title(), "Retry with backoff");
    saveShot(shown(), "decide-done");
}

// An option is chosen alike by the pointer, the keyboard and a screen reader's press or toggle,
// and it reads as a radio button: one choice among the others.
TEST_F(DecideDialogTest, OptionsAreChoicesByEveryWay) {
    serveWorkspace(service, JSONValue::array(),
                   JSONValue::array({record("dec_1", "Retry with backoff", "Retry five times."),
                                     record("dec_2", "Drop the socket", "")}));
    build();
    open(WorkSheet::decide);
    // Starts with the second option and then alternates 1, 0, 1 and so on. Each way therefore has
    // to move the choice; one that did nothing would leave the previous option selected and fail.
    int at = 1;
    for (const testsupport::ChooseBy way : testsupport::everyWay) {
        SCOPED_TRACE(testsupport::name(way));
        QList<WorkSheetOption *> shownOptions = options(shown());
        ASSERT_EQ(shownOptions.size(), 2);
        EXPECT_TRUE(testsupport::readsAsChoice(shownOptions[at]));
        ASSERT_TRUE(testsupport::choose(shownOptions[at], way));
        settleDialog();
        EXPECT_EQ(liveOf(shown())->draft().selectedID(), at == 0 ? "dec_1" : "dec_2");
        EXPECT_TRUE(options(shown())[at]->isSelected());
        // Checks that the other option was released, since choosing one of a radio group must
        // leave exactly one selected.
        EXPECT_FALSE(options(shown())[1 - at]->isSelected());
        at = 1 - at;
    }
}

// Two decisions whose previews wrap still fit: the list grows to them rather than scroll, and
// only past its limit does it scroll.
TEST_F(DecideDialogTest, TheListGrowsToRowsThatFitBeforeItScrolls) {
    const char *longer =
        "Retry five times with a growing pause between the attempts, then give up and tell the "
        "user what happened, so that nobody waits on a socket that will never answer again.";
    // Both records use the long preview, so both rows are taller than the 76 of a short one.
    serveWorkspace(service, JSONValue::array(),
                   JSONValue::array({record("dec_1", "Retry with backoff", longer),
                                     record("dec_2", "Drop the socket", longer)}));
    build();
    WorkSheetView *dialog = open(WorkSheet::decide);
    auto *list = dialog->findChild<QScrollArea *>("workDecisionList");
    ASSERT_TRUE(list);
    // A scroll bar maximum of 0 means that the content fits completely. The height may lie between
    // 152, two short rows, and the cap of 230.
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0) << "two decisions that fit scroll";
    EXPECT_GE(list->height(), 152);
    EXPECT_LE(list->height(), 230);
    EXPECT_LE(list->widget()->height(), list->viewport()->height());
    saveShot(dialog, "decide-two-wrapped");
}

// Walks through three ways to open the dialog: a subject that names a decision, a lone decision
// chosen without a subject, and no decision at all. Each round closes the sheet before the served
// list changes.
TEST_F(DecideDialogTest, ChoosesBySubjectOrAloneAndShowsTheEmptyScreen) {
    JSONValue five = JSONValue::array();
    for (const char *id : {"d1", "d2", "d3", "d4", "d5"})
        five.arrayValue()->push_back(record(id, id, "Detail."));
    serveWorkspace(service, JSONValue::array(), five);
    build();
    // Set before opening, so that the dialog starts with d4 chosen although five decisions are
    // listed.
    ui->setSubjectID(QStringLiteral("d4"));
    WorkSheetView *dialog = open(WorkSheet::decide);
    EXPECT_EQ(liveOf(dialog)->frame()->title(), "d4");
    // Five rows at 76 would need 380, so the list stops at its limit of 230 and scrolls.
    EXPECT_EQ(dialog->findChild<QScrollArea *>("workDecisionList")->height(), 230);
    ui->setSheet(std::nullopt);
    settleDialog();

    serveWorkspace(service, JSONValue::array(), JSONValue::array({record("d1", "Only one")}));
    // Blocks until the refresh has finished, so the dialog opened next is built from the new list
    // and not from the five old decisions.
    QCoro::waitFor(store->refresh());
    // Clears the subject left from the first round; d4 is no longer in the list, and this round is
    // about a choice made without one.
    ui->setSubjectID(std::nullopt);
    dialog = open(WorkSheet::decide);
    EXPECT_EQ(liveOf(dialog)->frame()->title(), "Only one");
    EXPECT_TRUE(options(dialog)[0]->isSelected());
    EXPECT_EQ(dialog->findChild<QScrollArea *>("workDecisionList")->height(), 76);
    ui->setSheet(std::nullopt);
    settleDialog();

    serveWorkspace(service, JSONValue::array(), JSONValue::array());
    QCoro::waitFor(store->refresh());
    dialog = open(WorkSheet::decide);
    EXPECT_EQ(liveOf(dialog)->frame()->title(), "Decisions");
    EXPECT_TRUE(texts().contains("No proposed decisions"));
    EXPECT_TRUE(texts().contains("Nothing is waiting for acceptance in the current view."));
    EXPECT_TRUE(findButton(dialog, "Refresh"));
    saveShot(dialog, "decide-empty");
    ASSERT_TRUE(click(dialog, "Close"));
    settleDialog();
    EXPECT_FALSE(ui->sheet());
}

// An accept names an existing decision, so repeating it cannot create a second record as repeating
// a create could. The form therefore stays usable after an unknown outcome, but the confirmation
// has to be given again.
TEST_F(DecideDialogTest, AnUnknownOutcomeAllowsAnotherAttempt) {
    serveWorkspace(service, JSONValue::array(), JSONValue::array({record("d1", "Only one")}));
    recorder.result = std::unexpected(WorkWriteError(TA::ActionError::invalidResult()));
    build();
    WorkSheetView *dialog = open(WorkSheet::decide);
    ASSERT_TRUE(click(dialog, "Accept decision…"));
    settleDialog();
    ASSERT_TRUE(click(shown(), "Accept and record"));
    ASSERT_TRUE(waitUntil([&] { return liveOf(shown())->draft().phase().isUnknown(); }));
    settleDialog();
    EXPECT_TRUE(texts().contains(WorkFailure::unconfirmedText()));
    EXPECT_TRUE(findButton(shown(), "Refresh"));
    // A default constructed result is a success, so the second attempt goes through.
    recorder.result = {};
    ASSERT_TRUE(click(shown(), "Accept decision…"));
    settleDialog();
    ASSERT_TRUE(click(shown(), "Accept and record"));
    ASSERT_TRUE(waitUntil([&] { return liveOf(shown())->draft().phase().isDone(); }));
    EXPECT_EQ(recorder.seen.size(), 2);
}

// ---- Review

TEST(ReviewDialog, StatusLabels) {
    // "in_progress" has a label of its own with a small p. Other values are split at underscores
    // and each word gets a capital: "in_review" reads "In Review" and "NEEDS_input" reads "Needs
    // Input". An empty status counts as open.
    const std::pair<const char *, const char *> cases[] = {
        {"completed", "Completed"}, {"in_progress", "In progress"}, {"blocked", "Blocked"},
        {"in_review", "In Review"}, {"NEEDS_input", "Needs Input"}, {"", "Open"}};
    for (const auto &[raw, label] : cases)
        EXPECT_EQ(WorkSheetLive::statusLabel(raw), label) << raw;
}

// Serves two tasks that differ where the dialog does: t1 has a description and the status
// in_review, t2 has no description and is blocked.
class ReviewDialogTest : public LiveDialogTest {
protected:
    void SetUp() override {
        serveWorkspace(
            service,
            JSONValue::array({record("t1", "Reconnect sessions",
                                     "Sessions drop after sleep. Reconnect them.", "in_review"),
                              record("t2", "Login timeout", "", "blocked")}),
            JSONValue::array());
    }
};

TEST_F(ReviewDialogTest, RecordsTheChosenStatusForTheSubjectTask) {
    build();
    // No subject id is set. The dialog takes the task from the route, so it needs no task picker.
    ui->setRoute(WorkRoute::thread("t1"));
    WorkSheetView *dialog = open(WorkSheet::review);
    WorkSheetLive *live = liveOf(dialog);
    EXPECT_EQ(live->subject(), QStringLiteral("t1")) << "the open thread is the subject";
    EXPECT_FALSE(dialog->findChild<QComboBox *>("workTaskPicker"));
    EXPECT_EQ(live->frame()->title(), "Reconnect sessions");
    EXPECT_EQ(live->frame()->subtitle(), "Desktop app  /  In Review");
    // Only the first sentence of the detail is expected here; "Reconnect them." is not part of the
    // preview.
    EXPECT_TRUE(texts().contains("Sessions drop after sleep."));
    EXPECT_FALSE(isEnabledButton(dialog, "Record status")) << "no status is chosen at first";
    // Index 1 is the status in_progress, as the recorded command below shows; index 0 is
    // completed.
    options(dialog)[1]->click();
    settleDialog();
    EXPECT_TRUE(options(shown())[1]->isSelected());
    saveShot(shown(), "review-form");
    ASSERT_TRUE(click(shown(), "Record status"));
    ASSERT_TRUE(waitUntil([&] { return liveOf(shown())->draft().phase().isDone(); }));
    settleDialog();
    // The command carries the raw status value, while the message to the user shows its label.
    EXPECT_EQ(recorder.seen.at(0), (QStringList{"update-task", "t1", "--status", "in_progress"}));
    EXPECT_TRUE(texts().contains("“Reconnect sessions” is now In progress."));
    saveShot(shown(), "review-done");
}

TEST_F(ReviewDialogTest, StatusesAreChoicesByEveryWay) {
    build();
    ui->setRoute(WorkRoute::thread("t1"));
    open(WorkSheet::review);
    int at = 1;
    for (const testsupport::ChooseBy way : testsupport::everyWay) {
        SCOPED_TRACE(testsupport::name(way));
        QList<WorkSheetOption *> shownOptions = options(shown());
        // More than one status is required, since the loop reads the entries at `at` and 1 - at.
        ASSERT_GT(shownOptions.size(), 1);
        EXPECT_TRUE(testsupport::readsAsChoice(shownOptions[at]));
        ASSERT_TRUE(testsupport::choose(shownOptions[at], way));
        settleDialog();
        EXPECT_TRUE(options(shown())[at]->isSelected());
        // Compares only the first two statuses, the pair between which the loop moves the choice.
        EXPECT_FALSE(options(shown())[1 - at]->isSelected());
        at = 1 - at;
    }
}

TEST_F(ReviewDialogTest, WithoutASubjectTheUserPicksATask) {
    // This error carries a definite refusal, which makes the phase failed. The timeout set later
    // leaves the outcome open and makes it unknown.
    recorder.result = std::unexpected(WorkWriteError(TA::ActionError::failed("Task is closed.")));
    build();
    WorkSheetView *dialog = open(WorkSheet::review);
    auto *picker = dialog->findChild<QComboBox *>("workTaskPicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentText(), "Choose a task");
    EXPECT_EQ(liveOf(dialog)->frame()->title(), "Review work");
    EXPECT_EQ(liveOf(dialog)->frame()->subtitle(), "Desktop app  /  Task");
    // Entry 0 is the prompt "Choose a task", 1 is t1 and 2 is t2. The signal has to be emitted by
    // hand because setCurrentIndex does not emit activated.
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    settleDialog();
    // t2 was served with an empty detail, so the dialog says so instead of leaving a gap.
    EXPECT_TRUE(texts().contains("No description was recorded."));
    options(shown())[0]->click();
    settleDialog();
    ASSERT_TRUE(click(shown(), "Record status"));
    ASSERT_TRUE(waitUntil([&] { return liveOf(shown())->draft().phase().isFailed(); }));
    settleDialog();
    EXPECT_TRUE(isEnabledButton(shown(), "Try again"));
    // The service's own sentence is set between the fixed opening and the fixed ending of the
    // message.
    EXPECT_TRUE(texts().contains("Not saved. Task is closed. What you entered is still here."));
    recorder.result = std::unexpected(WorkWriteError(WorkFailure::TimedOut{}));
    ASSERT_TRUE(click(shown(), "Try again"));
    ASSERT_TRUE(waitUntil([&] { return liveOf(shown())->draft().phase().isUnknown(); }));
    settleDialog();
    // After an unknown outcome the button has its normal name again and stays enabled: setting the
    // same status twice gives the same state, so the form need not lock.
    EXPECT_TRUE(isEnabledButton(shown(), "Record status"));
    EXPECT_TRUE(findButton(shown(), "Refresh"));
    // The second attempt repeats the task and the status from the draft; the failure lost neither.
    EXPECT_EQ(recorder.seen.at(1), (QStringList{"update-task", "t2", "--status", "completed"}));
}

// ---- Session state

TEST(SessionStateDialog, CopyAndFacts) {
    // States are matched with their exact case: "Active" is known, while "active" falls through to
    // the unknown text and glyph.
    EXPECT_EQ(WorkSheetLive::sessionCopy("Active").title, "The agent is working");
    EXPECT_EQ(WorkSheetLive::sessionCopy("Ended").glyph, QStringLiteral("\u25A0"));
    const auto unknown = WorkSheetLive::sessionCopy("active");
    EXPECT_EQ(unknown.glyph, QStringLiteral("\u2301"));
    EXPECT_EQ(unknown.title, "State unknown");

    // A fixed current time keeps the result independent of the clock: 10:05 less the start at
    // 10:00 gives "5m ago".
    const QDateTime now = QDateTime::fromString("2026-01-01T10:05:00Z", Qt::ISODate);
    TarnwickAgentSession s{
        "s1",      "ws_1",       "claude code", "claude-code",
        "running", std::nullopt, std::nullopt,  QStringLiteral("2026-01-01T10:00:00Z")};
    // The display name "claude code" and the harness "claude-code" mean the same agent, so the
    // name appears once, in its proper spelling.
    EXPECT_EQ(WorkSheetLive::sessionFacts(s, now), "Claude Code  ·  started 5m ago");
    s.agentDisplayName = "Review bot";
    s.harness = "hal-9000";
    // A start that is no valid time drops the "started" part instead of showing a wrong age. The
    // unknown harness "hal-9000" is shown as it stands, next to the agent's own name.
    s.startedAt = QStringLiteral("yesterday");
    EXPECT_EQ(WorkSheetLive::sessionFacts(s, now), "Review bot  ·  hal-9000");
}

class SessionStateDialogTest : public LiveDialogTest {};

// Opens the dialog three times on the same store: with a single session, with a subject that
// matches none, and after the listing has failed.
TEST_F(SessionStateDialogTest, ShowsTheChosenSessionOrAsksForOne) {
    serveWorkspace(
        service, JSONValue::array(), JSONValue::array(), JSONValue::array(),
        JSONValue::array({session("s1", "Codex", "codex", "exited", "2026-01-01T10:00:00Z")}));
    build();
    WorkSheetView *dialog = open(WorkSheet::sessionState);
    // One session and no subject: shown at once.
    EXPECT_FALSE(dialog->findChild<QComboBox *>("workSessionPicker"));
    EXPECT_TRUE(texts().contains("The session ended"));
    EXPECT_TRUE(texts().contains("Reconnecting, resuming and messaging an agent aren’t "
                                 "available here."));
    EXPECT_TRUE(isEnabledButton(dialog, "Refresh"));
    saveShot(dialog, "session-ended");
    ui->setSheet(std::nullopt);
    settleDialog();

    // A subject naming another session: the picker, nothing chosen.
    ui->setSubjectID(QStringLiteral("s9"));
    dialog = open(WorkSheet::sessionState);
    auto *picker = dialog->findChild<QComboBox *>("workSessionPicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentText(), "Choose a session");
    // Although only one session exists, it is not shown in place of s9: a subject that cannot be
    // found must not lead to another session's state.
    EXPECT_FALSE(texts().contains("The session ended"));
    EXPECT_EQ(liveOf(dialog)->frame()->title(), "Agent session");
    ui->setSheet(std::nullopt);
    settleDialog();

    // A failed listing explains itself on the empty screen.
    service.replies["list_agent_sessions"] = failed("Sessions are unavailable.");
    QCoro::waitFor(store->refresh());
    dialog = open(WorkSheet::sessionState);
    EXPECT_TRUE(texts().contains("No session to show"));
    EXPECT_TRUE(texts().contains("Sessions could not be read. Sessions are unavailable."));
}

// ---- Add context

class AddContextDialogTest : public LiveDialogTest {
protected:
    // Writes a real file with a space in its name, so that the tests see the path go through as
    // one argument.
    void SetUp() override {
        serveWorkspace(service, JSONValue::array({record("t1", "Reconnect sessions")}),
                       JSONValue::array());
        file = QString::fromStdString(dir.write("notes/design notes.md", "# Notes\n").string());
    }
    // Holds the files for the whole test and removes them with the fixture, so `file` stays valid
    // until the end.
    testsupport::TempDir dir;
    QString file;
};

TEST_F(AddContextDialogTest, AddsAChosenFileAsASource) {
    build();
    ui->setRoute(WorkRoute::thread("t1"));
    WorkSheetView *dialog = open(WorkSheet::addContext);
    WorkSheetLive *live = liveOf(dialog);
    EXPECT_EQ(live->frame()->title(), "Reconnect sessions");
    EXPECT_EQ(live->frame()->subtitle(), "Add a source to Desktop app");
    // The warning that the source belongs to the whole workspace is shown only with a task as
    // subject; the next test checks that it is missing otherwise.
    EXPECT_TRUE(texts().join('\n').contains(", not only this task"));
    EXPECT_TRUE(texts().contains("No file   ·   Desktop app"));
    EXPECT_FALSE(isEnabledButton(dialog, "Add source"));

    // A folder is refused, with the reason.
    auto *area = dialog->findChild<WorkSheetDropArea *>("workDropArea");
    // deliver hands the area a list of URLs as a drop would, without a simulated drag. Its false
    // result says that nothing was taken.
    EXPECT_FALSE(area->deliver({QUrl::fromLocalFile(QString::fromStdString(dir.path().string()))}));
    settleDialog();
    EXPECT_TRUE(
        texts().contains("Choose a single file. Folders and web links can’t be added here."));
    EXPECT_FALSE(live->draft().attachment());

    live->draft().setSourceTitle("typed before");
    // Takes the place of the system's file dialog, which a test could not operate. The lambda
    // refers to `file`, so the fixture has to be alive when the button is clicked.
    live->setFileChooser([&](const std::optional<QUrl> &) { return QUrl::fromLocalFile(file); });
    ASSERT_TRUE(click(shown(), "Choose a file…"));
    settleDialog();
    EXPECT_EQ(live->draft().sourceTitle(), "design notes.md") << "the file name replaces it";
    // A successful choice also clears the earlier refusal, so the reason for the folder does not
    // stay beside a valid file.
    EXPECT_FALSE(
        texts().contains("Choose a single file. Folders and web links can’t be added here."));
    EXPECT_TRUE(texts().contains("1 file   ·   Desktop app"));
    saveShot(shown(), "addcontext-file");

    auto *title = shown()->findChild<QLineEdit *>("workSheetTextField");
    // A title of spaces only counts as empty and disables the button, even though a file is
    // attached.
    title->setText("   ");
    emit title->textEdited("   ");
    settleDialog();
    EXPECT_FALSE(isEnabledButton(shown(), "Add source"));
    title->setText("  Design notes  ");
    emit title->textEdited("  Design notes  ");
    settleDialog();
    ASSERT_TRUE(click(shown(), "Add source"));
    ASSERT_TRUE(waitUntil([&] { return live->draft().phase().isDone(); }));
    settleDialog();
    // The title is sent without its outer spaces, and the address is the plain local path, not a
    // file URL.
    EXPECT_EQ(recorder.seen.at(0), (QStringList{"add-artifact", "--workspace", "ws_1", "--type",
                                                "file", "--title", "Design notes", "--uri", file}));
    EXPECT_TRUE(texts().contains("“Design notes” records the file’s location on this computer. The "
                                 "file was not copied or uploaded."));
    saveShot(shown(), "addcontext-done");
    ASSERT_TRUE(click(shown(), "Add another"));
    settleDialog();
    EXPECT_FALSE(live->draft().attachment());
}

TEST_F(AddContextDialogTest, DropsTakeTheFirstFileAndRemovingClearsTheTitle) {
    // This error says that the source may already exist, so the phase becomes unknown and not
    // failed. Its own text is shown to the user.
    recorder.result = std::unexpected(WorkWriteError(TA::ActionError::mayHaveCreated("Maybe.")));
    build();
    WorkSheetView *dialog = open(WorkSheet::addContext);
    WorkSheetLive *live = liveOf(dialog);
    EXPECT_EQ(live->frame()->title(), "Desktop app") << "no subject: the workspace";
    EXPECT_FALSE(texts().join('\n').contains(", not only this task"));
    const QString other = QString::fromStdString(dir.write("other.txt", "x").string());
    // Dropping two files is accepted but attaches only the first; the second is ignored without a
    // refusal.
    EXPECT_TRUE(live->drop({QUrl::fromLocalFile(file), QUrl::fromLocalFile(other)}));
    EXPECT_EQ(live->draft().attachment()->path, file);
    // A web address is refused, and the attachment chosen before must survive that.
    EXPECT_FALSE(live->drop({QUrl(QStringLiteral("https://example.com/a.md"))}));
    EXPECT_EQ(live->draft().attachment()->path, file) << "a refused drop keeps the file";
    settleDialog();
    // The button is found by a title that includes the file name, which tells a screen reader what
    // would be removed.
    ASSERT_TRUE(click(shown(), "Remove design notes.md"));
    settleDialog();
    EXPECT_FALSE(live->draft().attachment());
    EXPECT_EQ(live->draft().sourceTitle(), "");

    EXPECT_TRUE(live->drop({QUrl::fromLocalFile(file)}));
    settleDialog();
    // The click succeeds only if the button is enabled, so this also shows that the new drop
    // filled in the title that removing had cleared.
    ASSERT_TRUE(click(shown(), "Add source"));
    ASSERT_TRUE(waitUntil([&] { return live->draft().phase().isUnknown(); }));
    settleDialog();
    // An unconfirmed create locks the form, drops included.
    EXPECT_FALSE(live->drop({QUrl::fromLocalFile(other)}));
    EXPECT_FALSE(shown()->findChild<QLineEdit *>("workSheetTextField")->isEnabled());
    EXPECT_TRUE(texts().contains("Maybe."));
    saveShot(shown(), "addcontext-unknown");
}

// ---- Appearance

TEST_F(AddContextDialogTest, TextsFollowTheAppearanceWhileADialogShows) {
    build();
    ui->setRoute(WorkRoute::thread("t1"));
    // The colours of the texts that name none of their own (ink), of the attachment's name and
    // of the create dialog's caption.
    const auto colours = [&](WorkSheet sheet) {
        QStringList out;
        WorkSheetView *dialog = shown();
        out << "router " + dialog->palette().color(QPalette::WindowText).name();
        if (sheet == WorkSheet::newWork)
            out << "goal " + dialog->findChild<QPlainTextEdit *>("workSheetEditor")
                                 ->palette()
                                 .color(QPalette::Text)
                                 .name();
        if (sheet == WorkSheet::addContext) {
            out << "title " + dialog->findChild<QLineEdit *>("workSheetTextField")
                                  ->palette()
                                  .color(QPalette::Text)
                                  .name();
            out << "file " + dialog->findChild<WorkSheetAttachmentRow *>()
                                 ->findChild<QLabel *>()
                                 ->palette()
                                 .color(QPalette::WindowText)
                                 .name();
        }
        if (sheet == WorkSheet::newWorkspace) {
            for (auto *label : dialog->findChildren<WorkLabel *>())
                if (label->fullText().startsWith("Stays on this computer"))
                    out << "caption " + label->palette().color(QPalette::WindowText).name();
        }
        return out;
    };
    // Builds the same entries in the same order as `colours`, but from the colour table. The two
    // lists are compared as a whole, so a new entry has to be added to both at the same place.
    const auto expected = [](WorkSheet sheet, bool dark) {
        const QString ink = WorkColor::ink.resolved(dark).name();
        QStringList out{"router " + ink};
        if (sheet == WorkSheet::newWork)
            out << "goal " + ink;
        if (sheet == WorkSheet::addContext)
            out << "title " + ink << "file " + ink;
        if (sheet == WorkSheet::newWorkspace)
            out << "caption " + WorkColor::muted.resolved(dark).name();
        return out;
    };
    // The palette belongs to the whole application, so it is kept here and put back in each round;
    // later tests would otherwise run with dark colours.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x1C, 0x1A, 0x18));
    dark.setColor(QPalette::WindowText, QColor(0xEF, 0xED, 0xEC));
    for (WorkSheet sheet : {WorkSheet::newWork, WorkSheet::addContext, WorkSheet::newWorkspace}) {
        SCOPED_TRACE(workSheetName(sheet).toStdString());
        open(sheet);
        // The row with the file's name exists only once a file is attached, and `colours` uses it
        // without checking for null.
        if (sheet == WorkSheet::addContext) {
            ASSERT_TRUE(liveOf(shown())->attach(QUrl::fromLocalFile(file)));
            settleDialog();
        }
        EXPECT_EQ(colours(sheet), expected(sheet, false));
        QApplication::setPalette(dark);
        settleDialog();
        EXPECT_EQ(colours(sheet), expected(sheet, true));
        QApplication::setPalette(saved);
        settleDialog();
        // The third comparison repeats the first, which shows that the change works in both
        // directions and that the next dialog starts from light.
        EXPECT_EQ(colours(sheet), expected(sheet, false));
        ui->setSheet(std::nullopt);
        settleDialog();
    }
}
