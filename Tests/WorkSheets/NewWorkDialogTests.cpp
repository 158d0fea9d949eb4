/*
 * Tests how a typed goal becomes a new task, from the pure helpers that pick title, description
 * and default agent up to the live dialog. The live tests fill the fake service with replies, call
 * build(), open the sheet, type and click, then compare the command the recorder saw with the
 * texts on screen. Clicks are followed by waitUntil or settleDialog, because phases and widgets
 * change on the event loop. Replies and recorder settings have to be in place before the step that
 * uses them.
 */
#include "HexTestSupport.h"
#include "LiveDialogFixture.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;
using tarnwick::JSONValue;
namespace TA = overbrow::TarnwickActions;

// The goal is trimmed and its first line becomes the title. The description stays empty when the
// title already holds the whole trimmed goal; otherwise it repeats the full goal, first line
// included, so that nothing typed is lost.
TEST(NewWorkDialog, TaskFieldsFromAGoal) {
    const QString line120 = QString(120, u'a');
    const QString line121 = QString(121, u'b');
    struct Case {
        QString goal;
        WorkSheetLive::TaskFields fields;
    };
    // The limit is 120 characters. A line of 120 stays whole with no description, while one of 121
    // is cut to 119 letters plus the ellipsis, again 120, and the full line moves to the
    // description. U+2028 and U+2029 count as white space at the ends and as line breaks inside.
    const Case cases[] = {
        {" \n\t \r\n ", {"", ""}},
        {"Fix login", {"Fix login", ""}},
        {"  Fix login\n\nSee the crash log\n", {"Fix login", "Fix login\n\nSee the crash log"}},
        {line120, {line120, ""}},
        {line121, {QString(119, u'b') + QStringLiteral("\u2026"), line121}},
        {QStringLiteral("\u2028\tFirst\u2029Second"), {"First", "First\u2029Second"}},
        // Characters are what a user sees: a flag of two code points counts once.
        {QString(119, u'c') + QStringLiteral("\U0001F1EB\U0001F1F7"),
         {QString(119, u'c') + QStringLiteral("\U0001F1EB\U0001F1F7"), ""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkSheetLive::taskFields(c.goal), c.fields) << c.goal.toStdString();
}

// The stored id "claude-code" finds "Claude Code · Laptop" although case, hyphen and suffix
// differ. A display name or a participant id is not accepted as the stored value, and no stored
// value gives no participant.
TEST(NewWorkDialog, DefaultAgentMatchesAParticipantByTheLettersOfItsName) {
    const QList<TarnwickParticipant> people{{"a1", "Codex (review bot)", "agent", "agent"},
                                            {"a2", "Claude Code · Laptop", "agent", "agent"}};
    EXPECT_EQ(WorkSheetLive::participant(QStringLiteral("claude-code"), people),
              QStringLiteral("a2"));
    EXPECT_EQ(WorkSheetLive::participant(QStringLiteral("codex"), people), QStringLiteral("a1"));
    EXPECT_EQ(WorkSheetLive::participant(QStringLiteral("Claude Code"), people), std::nullopt)
        << "only a harness id counts";
    EXPECT_EQ(WorkSheetLive::participant(QStringLiteral("a2"), people), std::nullopt);
    EXPECT_EQ(WorkSheetLive::participant(std::nullopt, people), std::nullopt);
}

// Serves one human and two agents and stores "claude-code" as the default agent, so the picker has
// something to leave out and something to preselect. A test that needs other replies replaces them
// before it calls build().
class NewWorkDialogTest : public LiveDialogTest {
protected:
    void SetUp() override {
        serveWorkspace(service, JSONValue::array(), JSONValue::array(),
                       JSONValue::array({participant("h1", "Ada", "human"),
                                         participant("a1", "Codex (review bot)", "agent"),
                                         participant("a2", "Claude Code · Laptop", "agent")}));
        UserDefaults::standard().setString("tarnwick.desktop.defaultAgent", "claude-code");
    }
    // Looked up anew on each call, so it follows whichever dialog is showing. shown() is
    // dereferenced without a check: call this only while a dialog is open.
    WorkSheetLive *live() const { return shown()->findChild<WorkSheetLive *>(); }
    // Replaces the whole text instead of adding to it, then lets the dialog catch up so that
    // button states can be checked right away.
    void type(const QString &goal) {
        shown()->findChild<QPlainTextEdit *>("workSheetEditor")->setPlainText(goal);
        settleDialog();
    }
};

TEST_F(NewWorkDialogTest, CreatesATaskAndShowsEachPhase) {
    // The gate holds the write open, which makes the pending phase last long enough to be
    // examined. It must be set before the click that starts the write.
    recorder.gate = std::make_shared<Gate>();
    build();
    WorkSheetView *dialog = open(WorkSheet::newWork);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(live()->frame()->title(), "New work");
    EXPECT_TRUE(texts().contains("Desktop app") || texts().contains("▱   Desktop app"));
    EXPECT_FALSE(isEnabledButton(dialog, "Create task")) << "an empty goal makes no title";
    auto *picker = dialog->findChild<QComboBox *>("workAssigneePicker");
    ASSERT_TRUE(picker);
    // Of the three participants served, Ada is human and left out: "No one" plus two agents makes
    // 3.
    EXPECT_EQ(picker->count(), 3) << "No one, then the agent participants only";
    EXPECT_EQ(picker->currentText(), "Claude Code · Laptop") << "the default agent";
    saveShot(dialog, "newwork-empty");

    type("Fix login\n\nSee the crash log");
    EXPECT_TRUE(isEnabledButton(dialog, "Create task"));
    saveShot(dialog, "newwork-form");
    ASSERT_TRUE(click(dialog, "Create task"));
    settleDialog();
    EXPECT_TRUE(texts().contains("Creating the task…"));
    EXPECT_TRUE(texts().contains("Adding it to Desktop app."));
    EXPECT_TRUE(dialog->findChild<QWidget *>() != nullptr);
    // The indicator is found by its accessible name among all child widgets, so this also checks
    // that a screen reader gets a name for it.
    QWidget *working = nullptr;
    for (auto *w : dialog->findChildren<QWidget *>())
        if (w->accessibleName() == "Working" && w->isVisible())
            working = w;
    EXPECT_TRUE(working) << "the header shows the progress indicator";
    EXPECT_FALSE(isEnabledButton(dialog, "Create task"));
    EXPECT_TRUE(isEnabledButton(dialog, "Cancel"));
    saveShot(dialog, "newwork-pending");

    recorder.gate->open();
    ASSERT_TRUE(waitUntil([&] { return live()->draft().phase().isDone(); }));
    settleDialog();
    EXPECT_TRUE(texts().contains("Task created"));
    EXPECT_TRUE(texts().contains("“Fix login” was added. No agent was started."));
    EXPECT_FALSE(texts().contains("The view couldn’t be refreshed yet."));
    // Exactly one write went out, although the dialog was examined and settled several times while
    // it was pending.
    ASSERT_EQ(recorder.seen.size(), 1);
    // The title is the first line, the description is the whole goal, and the assignee is the
    // preselected a2, which the test never picked by hand.
    EXPECT_EQ(recorder.seen[0],
              (QStringList{"create-task", "--workspace", "ws_1", "--title", "Fix login",
                           "--description", "Fix login\n\nSee the crash log", "--assignee-id", "a2",
                           "--assignee-type", "agent"}));
    saveShot(dialog, "newwork-done");

    // "New task" starts over; "Done" closes, and the next dialog starts empty.
    ASSERT_TRUE(click(dialog, "New task"));
    settleDialog();
    EXPECT_EQ(live()->draft().goal(), "");
    // Setting the phase by hand brings back the panel with "Done" without a second write, so the
    // closing path can be tested on its own.
    live()->draft().setPhase(WorkActionPhase::done());
    settleDialog();
    ASSERT_TRUE(click(dialog, "Done"));
    settleDialog();
    EXPECT_FALSE(ui->sheet());
    EXPECT_FALSE(shown());
    // "Done" discards the draft as well as the view. Closing the sheet after a failure keeps it,
    // as a later test shows.
    EXPECT_EQ(drafts.count(), 0);
}

TEST_F(NewWorkDialogTest, NoOneSendsNoAssigneeAndARefreshFailureIsNoted) {
    build();
    WorkSheetView *dialog = open(WorkSheet::newWork);
    type("Fix login");
    auto *picker = dialog->findChild<QComboBox *>("workAssigneePicker");
    picker->setCurrentIndex(0);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it to act as the user.
    emit picker->activated(0);
    // Changed only after the dialog has opened, so the first load succeeds and the refresh after
    // the write is what fails. The task still counts as created.
    service.replies["list_workspaces"] = failed("The workspace service is restarting.");
    ASSERT_TRUE(click(dialog, "Create task"));
    ASSERT_TRUE(waitUntil([&] { return live()->draft().phase().isDone(); }));
    settleDialog();
    // No description is sent because the title holds the whole goal, and choosing "No one" leaves
    // out both assignee arguments.
    EXPECT_EQ(recorder.seen.at(0),
              (QStringList{"create-task", "--workspace", "ws_1", "--title", "Fix login"}));
    EXPECT_TRUE(texts().contains("The view couldn’t be refreshed yet."));
}

TEST_F(NewWorkDialogTest, AFailureKeepsTheFormAndAnUnknownOutcomeLocksIt) {
    recorder.result = std::unexpected(WorkWriteError(TA::ActionError::missingCLI()));
    build();
    WorkSheetView *dialog = open(WorkSheet::newWork);
    type("Fix login");
    ASSERT_TRUE(click(dialog, "Create task"));
    ASSERT_TRUE(waitUntil([&] { return live()->draft().phase().isFailed(); }));
    settleDialog();
    EXPECT_TRUE(texts().contains(QStringLiteral("Not saved. Tarnwick isn\u2019t installed on this "
                                                "computer, so nothing was changed. What you "
                                                "entered is still here.")));
    EXPECT_TRUE(isEnabledButton(dialog, "Try again"));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit *>("workSheetEditor")->toPlainText(), "Fix login");
    saveShot(dialog, "newwork-failed");

    // Closing keeps the draft; reopening shows the same outcome.
    ui->setSheet(std::nullopt);
    settleDialog();
    // The earlier pointer belongs to the closed view, so the test goes on with the one open()
    // returns.
    dialog = open(WorkSheet::newWork);
    EXPECT_TRUE(isEnabledButton(dialog, "Try again"));

    // A missing tool proves that nothing was changed, so retrying is harmless. After a timeout the
    // task may exist, so the phase becomes unknown instead of failed and the form locks to prevent
    // a duplicate.
    recorder.result = std::unexpected(WorkWriteError(WorkFailure::TimedOut{}));
    ASSERT_TRUE(click(dialog, "Try again"));
    ASSERT_TRUE(waitUntil([&] { return live()->draft().phase().isUnknown(); }));
    settleDialog();
    EXPECT_TRUE(texts().contains(WorkFailure::unconfirmedText()));
    EXPECT_FALSE(dialog->findChild<QPlainTextEdit *>("workSheetEditor")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QComboBox *>("workAssigneePicker")->isEnabled());
    for (const char *title : {"Refresh workspace", "I checked, start over", "Close"})
        EXPECT_TRUE(isEnabledButton(dialog, title)) << title;
    EXPECT_FALSE(findButton(dialog, "Create task"));
    saveShot(dialog, "newwork-unknown");
    // The count is taken before the click. Waiting for isLoading() to be false would not be
    // enough, since it can also be false before the refresh has begun.
    const int calls = service.calls;
    ASSERT_TRUE(click(dialog, "Refresh workspace"));
    ASSERT_TRUE(waitUntil([&] { return service.calls > calls && !store->isLoading(); }));
    settleDialog();
    EXPECT_TRUE(texts().contains(WorkFailure::unconfirmedText())) << "refreshing decides nothing";
    ASSERT_TRUE(click(dialog, "I checked, start over"));
    settleDialog();
    EXPECT_EQ(live()->draft().phase(), WorkActionPhase::idle());
    EXPECT_TRUE(dialog->findChild<QPlainTextEdit *>("workSheetEditor")->isEnabled());
    // The two writes are the first attempt and "Try again". Refreshing and starting over sent
    // none.
    EXPECT_EQ(recorder.seen.size(), 2);
}

TEST_F(NewWorkDialogTest, WithoutAWorkspaceOffersToCreateOne) {
    // Replaces the workspace list from SetUp before build(), so the dialog never has a workspace
    // to create in.
    service.replies["list_workspaces"] = ok(JSONValue::array());
    build();
    WorkSheetView *dialog = open(WorkSheet::newWork);
    type("Fix login");
    EXPECT_TRUE(texts().contains("No workspace is open. Create or choose one first."));
    EXPECT_FALSE(isEnabledButton(dialog, "Create task"));
    // Without a workspace there are no participants to offer, so the picker is absent, not merely
    // disabled.
    EXPECT_FALSE(dialog->findChild<QComboBox *>("workAssigneePicker"));
    ASSERT_TRUE(click(dialog, "New workspace…"));
    settleDialog();
    EXPECT_EQ(ui->sheet(), WorkSheet::newWorkspace);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->sheet(), WorkSheet::newWorkspace);
}

// Dictation through the stand-in Hex and the application's own runner: the words land in the
// goal, after what was typed.
TEST_F(NewWorkDialogTest, DictatedWordsAreAddedToTheGoal) {
    // In the raw string \n is a JSON escape, so the heard text has line breaks and spaces around
    // it. They are trimmed, and one space joins it to the goal: "Fix login\n" becomes "Fix login
    // and check the logs".
    StandInHex hex(QStringLiteral(R"("start": {"stdout": "\n  and check the logs \n"})"));
    build();
    WorkSheetView *dialog = open(WorkSheet::newWork);
    type("Fix login\n");
    ASSERT_TRUE(click(dialog, "◉  Speak"));
    ASSERT_TRUE(waitUntil([&] { return findButton(dialog, "■  Stop") != nullptr; }));
    EXPECT_TRUE(texts().contains("Listening…"));
    saveShot(dialog, "newwork-listening");
    // A change elsewhere in the dialog does not abandon the recording.
    live()->draft().setSubmitted("unrelated");
    settleDialog();
    // The stand-in logs a run once its interpreter is going, which on a loaded machine can be
    // after the dialog already offers Stop: the start is in the log before Stop is pressed.
    ASSERT_TRUE(waitUntil([&] { return hex.runs().size() >= 2; }));
    ASSERT_TRUE(click(dialog, "■  Stop"));
    const auto heard = [&] { return live()->draft().goal() == "Fix login and check the logs"; };
    ASSERT_TRUE(waitUntil(heard));
    settleDialog();
    EXPECT_EQ(dialog->findChild<QPlainTextEdit *>("workSheetEditor")->toPlainText(),
              "Fix login and check the logs");
    // The order matters: one status query before recording, then a single start and a single stop.
    // A second start would mean that the unrelated draft change had restarted the recording.
    EXPECT_EQ(hex.runs(), (QList<QStringList>{{"status", "--json"},
                                              {"dictation", "start", "--print"},
                                              {"dictation", "stop", "--print"}}));
}
