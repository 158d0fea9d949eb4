#include "LiveDialogFixture.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sheets/CreateWorkspaceSheet.h"
#include "Overbrow/Work/Sheets/InvitationLinkRow.h"
#include "Overbrow/Work/Sheets/InviteWorkspaceSheet.h"
#include "Overbrow/Work/Sheets/WorkFailure.h"
#include "Overbrow/Work/Sheets/WorkSheetInstall.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;
using tarnwick::JSONValue;
namespace TA = overbrow::TarnwickActions;

namespace {

// Taken from the action error itself, so the create and invite tests both follow a change in its
// wording.
const QString unreadable = TA::ActionError::invalidResult().errorDescription();
const QString notShowing = QStringLiteral(
    "The workspace was created, but the Tarnwick service now running isn't showing it yet. Don't "
    "create it again. Restarting your computer restarts the service.");

// Builds a failing reply whose stderr is a JSON document inside a JSON string, hence the doubled
// escaping. Both arguments are inserted as they are, so they must not contain quotes or
// backslashes. The dialogs choose their own wording by `nextAction`: "confirm_host_workspace", for
// example, yields the text about a workspace stored only on this computer, not the tool's message.
QString toolError(const char *message, const char *nextAction) {
    return QStringLiteral(
               R"({"exit": 1, "stderr": "{\"error\":{\"message\":\"%1\",\"details\":{\"nextAction\":\"%2\"}}}\n"})")
        .arg(QString::fromUtf8(message), QString::fromUtf8(nextAction));
}

} // namespace

// The service lists "ws_1" and "ws_new" from the start. A tool reply with the id "ws_new"
// therefore counts as a workspace that shows, and one with "ws_elsewhere" as a workspace that
// doesn't.
class CreateWorkspaceTest : public LiveDialogTest {
protected:
    void SetUp() override {
        // Comes first so that the list set below is the one that stays.
        serveWorkspace(service, JSONValue::array(), JSONValue::array());
        // The new workspace is listed once the service knows it.
        service.replies["list_workspaces"] =
            ok(JSONValue::array({JSONValue::object({{"id", "ws_1"}, {"name", "Desktop app"}}),
                                 JSONValue::object({{"id", "ws_new"}, {"name", "Team"}})}));
    }
    // Null when no dialog is open or when the open one holds another sheet. fill() doesn't check
    // for that, so open the dialog before calling it.
    CreateWorkspaceSheet *sheet() const {
        return shown() ? shown()->findChild<CreateWorkspaceSheet *>() : nullptr;
    }
    // Storage is set before the link toggle because choosing local storage clears and disables
    // that toggle; in the other order a requested link could be lost. Index 0 is local and index 1
    // is hosted.
    void fill(const QString &name, const QString &description, bool hosted, bool link) {
        sheet()->nameField()->setText(name);
        sheet()->descriptionField()->setText(description);
        sheet()->storagePicker()->setCurrentIndex(hosted ? 1 : 0);
        sheet()->shareLinkToggle()->setChecked(link);
    }
    // A success can remove the sheet, so a missing sheet ends the wait just as an idle one does,
    // and the null test must come first. A failed ASSERT here leaves only this helper; the calling
    // test goes on.
    void createAndWait() {
        ASSERT_TRUE(click(shown(), "Create workspace"));
        ASSERT_TRUE(waitUntil([&] { return !sheet() || !sheet()->isBusy(); }));
        settleDialog();
    }
};

TEST_F(CreateWorkspaceTest, ALocalWorkspaceThatShowsClosesTheDialogSelected) {
    // A progress line precedes the JSON on stdout, and the id still has to be found after it.
    StandInTool tool(QStringLiteral(
        R"({"create-workspace": {"exit": 0, "stdout": "Creating…\n{\"id\":\"ws_new\"}\n"}})"));
    build();
    open(WorkSheet::newWorkspace);
    ASSERT_TRUE(sheet());
    EXPECT_FALSE(isEnabledButton(shown(), "Create workspace"));
    fill("   ", "", false, false);
    EXPECT_FALSE(isEnabledButton(shown(), "Create workspace")) << "a blank name";
    EXPECT_FALSE(sheet()->shareLinkToggle()->isEnabled());
    EXPECT_TRUE(texts().contains(
        "Stays on this computer. A share link is available for a hosted workspace."));
    // The tool must get the name trimmed to "Team", and a description of blanks alone must drop
    // the --description option altogether.
    fill("  Team  ", "  ", false, false);
    saveShot(shown(), "create-form");
    createAndWait();
    EXPECT_EQ(tool.runs(),
              (QList<QStringList>{{"create-workspace", "--local-only", "--name", "Team"}}));
    EXPECT_FALSE(shown()) << "closed once the new workspace shows";
    EXPECT_FALSE(ui->sheet());
    // Selecting it depends on the service listing "ws_new"; an id it doesn't list keeps the dialog
    // open, as the locking cases show.
    EXPECT_EQ(store->selectedWorkspaceID(), QStringLiteral("ws_new"));
}

// Creation succeeds but the link step fails, so the dialog has to stay open and offer that step
// alone, without creating a second workspace.
TEST_F(CreateWorkspaceTest, AHostedWorkspaceWithALink) {
    // The outer id is a single blank, which doesn't count as an id, so the one nested under
    // "workspace" is used. The second run shows it: its argument is "ws_new".
    StandInTool tool(
        QStringLiteral(
            R"({"create-workspace": {"exit": 0, "stdout": "{\"id\":\" \",\"workspace\":{\"id\":\"ws_new\"}}\n"},
            "invite-teammate": %1})")
            .arg(toolError("This workspace lives on this Mac only.", "confirm_host_workspace")));
    build();
    open(WorkSheet::newWorkspace);
    // Switching to local clears the toggle; switching back leaves it off.
    fill("Team", "  For the team ", true, true);
    sheet()->storagePicker()->setCurrentIndex(0);
    EXPECT_FALSE(sheet()->shareLinkToggle()->isChecked());
    sheet()->storagePicker()->setCurrentIndex(1);
    EXPECT_FALSE(sheet()->shareLinkToggle()->isChecked());
    EXPECT_TRUE(texts().contains("A private link for one teammate. It expires after 30 minutes. "
                                 "Tarnwick does not send a message."));
    sheet()->shareLinkToggle()->setChecked(true);
    createAndWait();
    ASSERT_TRUE(sheet());
    // The description goes through with its outer spaces, unlike the name, which is trimmed.
    EXPECT_EQ(tool.runs().at(0), (QStringList{"create-workspace", "--hosted", "--name", "Team",
                                              "--description", "  For the team "}));
    EXPECT_EQ(tool.runs().at(1),
              (QStringList{"invite-teammate", "ws_new", "--no-connect", "--output", "json"}));
    EXPECT_EQ(
        sheet()->message(),
        QStringLiteral("This workspace is stored only on this computer. Inviting someone would "
                       "first move it to the hosted service, and this app can't do that. "
                       "Nothing was uploaded."));
    // The button now makes only the link, since the workspace already exists.
    EXPECT_TRUE(isEnabledButton(shown(), "Create share link"));
    EXPECT_TRUE(findButton(shown(), "Done"));
    saveShot(shown(), "create-link-failed");

    // The retry asks again for the same workspace and shows the link.
    tool.setResponses(QStringLiteral("{}"));
    ASSERT_TRUE(click(shown(), "Create share link"));
    ASSERT_TRUE(waitUntil([&] { return !sheet()->isBusy(); }));
    settleDialog();
    // Run 0 was the creation, run 1 the refused invitation and run 2 this retry; argument 1 is the
    // workspace id.
    EXPECT_EQ(tool.runs().at(2).at(1), "ws_new");
    EXPECT_EQ(sheet()->link(), QStringLiteral("https://tarnwick.example/join#invite-ws_new"));
    EXPECT_FALSE(sheet()->message());
    EXPECT_FALSE(findButton(shown(), "Create share link"));
    ASSERT_TRUE(shown()->findChild<InvitationLinkRow *>());
    saveShot(shown(), "create-link");
    ASSERT_TRUE(click(shown(), "Done"));
    settleDialog();
    EXPECT_FALSE(shown());
}

// Whenever the workspace may exist (the tool said so, its result could not be read, or it gave
// no id), the form stays locked so that a second press cannot make a duplicate.
TEST_F(CreateWorkspaceTest, OutcomesThatLockTheForm) {
    struct Case {
        QString response;
        QString message;
        // A link needs a workspace id, so only the last case, which returned "ws_elsewhere",
        // offers one.
        bool offersLink;
    };
    // The rows cover a failure that may have left a workspace behind, a success with no JSON in
    // its output, JSON without an id, and an id the service doesn't list.
    const Case cases[] = {
        {toolError("Half done.", "retry_hosted_create"),
         QStringLiteral("The hosted workspace may already have been created, but Tarnwick could "
                        "not finish setting it up. Don't create it again; ask the Tarnwick "
                        "operator to check it."),
         false},
        {QStringLiteral(R"({"exit": 0, "stdout": "Created.\nAll good\n"})"), unreadable, false},
        {QStringLiteral(R"({"exit": 0, "stdout": "{\"ok\":true}"})"),
         QStringLiteral("The workspace was created, but Tarnwick did not return an id."), false},
        {QStringLiteral(R"({"exit": 0, "stdout": "{\"workspaceId\":\"ws_elsewhere\"}"})"),
         notShowing, true},
    };
    build();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Each pass has a tool of its own, so its list of runs starts empty and the count of one
        // at the end covers that pass alone.
        StandInTool tool(QStringLiteral(R"({"create-workspace": %1})").arg(c.response));
        open(WorkSheet::newWorkspace);
        fill("Team", "", false, false);
        createAndWait();
        ASSERT_TRUE(sheet());
        // Holds even for the first case, where the tool exited with 1: what counts is that a
        // workspace may exist, not the exit status.
        EXPECT_TRUE(sheet()->didCreate());
        EXPECT_EQ(sheet()->message(), c.message);
        EXPECT_FALSE(sheet()->nameField()->isEnabled());
        // The button must be gone, not just disabled, so no later change to the form can bring a
        // second creation within reach.
        EXPECT_FALSE(findButton(shown(), "Create workspace"));
        EXPECT_TRUE(isEnabledButton(shown(), "Done"));
        EXPECT_EQ(findButton(shown(), "Create share link") != nullptr, c.offersLink);
        if (c.message == unreadable)
            saveShot(shown(), "create-unreadable");
        ASSERT_TRUE(click(shown(), "Done"));
        settleDialog();
        EXPECT_EQ(tool.runs().size(), 1) << "nothing ran a second time";
    }
}

// The tool exits with 1 here just as it does for "retry_hosted_create", yet the form stays open
// for editing. The `nextAction` value alone makes the difference.
TEST_F(CreateWorkspaceTest, OtherFailuresLeaveTheFormToCorrect) {
    StandInTool tool(QStringLiteral(R"({"create-workspace": %1})")
                         .arg(toolError("Not admitted.", "hosted_admission_required")));
    build();
    open(WorkSheet::newWorkspace);
    fill("Team", "", true, false);
    createAndWait();
    EXPECT_FALSE(sheet()->didCreate());
    EXPECT_TRUE(
        sheet()->message()->startsWith("A hosted workspace needs Tarnwick on this computer"));
    EXPECT_TRUE(sheet()->nameField()->isEnabled());
    EXPECT_TRUE(isEnabledButton(shown(), "Create workspace"));
    EXPECT_TRUE(findButton(shown(), "Cancel"));
}

TEST(InviteWorkspace, MakesALinkAndCopiesIt) {
    StandInTool tool;
    WorkWindowServices services;
    WorkUI ui(false);
    FakeService service;
    TarnwickViewerStore store(service.client(), UserDefaults::standard());
    installWorkSheets(services, ui, store, nullptr);
    // The factory's widget is owned by the test through this pointer, so it is destroyed even when
    // an assertion ends the test early.
    std::unique_ptr<QWidget> made(services.makeInviteSheet({"ws_1", "Desktop app", {}, {}}));
    auto *sheet = qobject_cast<InviteWorkspaceSheet *>(made.get());
    ASSERT_TRUE(sheet);
    sheet->show();
    EXPECT_TRUE(shownTexts(sheet).contains("Invite to Desktop app"));
    // In a dialog, Return presses the default button, so this one must not be it.
    EXPECT_FALSE(qobject_cast<QPushButton *>(findButton(sheet, "Create invitation"))->isDefault());
    ASSERT_TRUE(click(sheet, "Create invitation"));
    // The busy state must hold as soon as the press returns, and Cancel stays disabled until the
    // tool has answered.
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_FALSE(isEnabledButton(sheet, "Cancel"));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    EXPECT_EQ(tool.runs(), (QList<QStringList>{
                               {"invite-teammate", "ws_1", "--no-connect", "--output", "json"}}));
    const QString link = QStringLiteral("https://tarnwick.example/join#invite-ws_1");
    EXPECT_EQ(sheet->link(), link);
    EXPECT_FALSE(findButton(sheet, "Create invitation"));
    EXPECT_TRUE(findButton(sheet, "Done"));
    saveShot(sheet, "invite-link");
    // The second press shows that the button keeps its name and still works after the first copy.
    ASSERT_TRUE(click(sheet, "Copy link"));
    ASSERT_TRUE(click(sheet, "Copy link"));
    EXPECT_EQ(QApplication::clipboard()->text(), link);
    EXPECT_EQ(sheet->findChild<InvitationLinkRow *>()->field()->text(), link);
}

// Unlike creation, an invitation can be tried again after each of these results, so the button and
// Cancel must both come back.
TEST(InviteWorkspace, RefusalsAndUnusableLinksOfferAnotherTry) {
    struct Case {
        QString response;
        QString message;
    };
    // The first link uses http, and the second uses https but has no part after a "#". Both count
    // as unreadable even though the tool exited with 0.
    const Case cases[] = {
        {QStringLiteral(R"({"exit": 0, "stdout": "{\"link\":\"http://tarnwick.example/j#x\"}"})"),
         unreadable},
        {QStringLiteral(R"({"exit": 0, "stdout": "{\"link\":\"https://tarnwick.example/j\"}"})"),
         unreadable},
        {toolError("Publishing.", "wait_or_resume_publish"),
         QStringLiteral("Tarnwick is moving a workspace to the hosted service. Try again when "
                        "that has finished.")},
    };
    for (const Case &c : cases) {
        StandInTool tool(QStringLiteral(R"({"invite-teammate": %1})").arg(c.response));
        InviteWorkspaceSheet sheet({"ws_1", "Desktop app", {}, {}});
        sheet.show();
        ASSERT_TRUE(click(&sheet, "Create invitation"));
        ASSERT_TRUE(waitUntil([&] { return !sheet.isBusy(); }));
        EXPECT_EQ(sheet.message(), c.message);
        EXPECT_FALSE(sheet.link());
        EXPECT_TRUE(isEnabledButton(&sheet, "Create invitation"));
        EXPECT_TRUE(isEnabledButton(&sheet, "Cancel"));
    }
}

// The tool would read the id "--no-connect" as an option and not as a workspace. The sheet has to
// refuse before it starts the tool, which is why the list of runs must be empty.
TEST(InviteWorkspace, AnIdentifierThatLooksLikeAnOptionIsNeverPassedOn) {
    StandInTool tool;
    InviteWorkspaceSheet sheet({"--no-connect", "Odd", {}, {}});
    sheet.show();
    ASSERT_TRUE(click(&sheet, "Create invitation"));
    ASSERT_TRUE(waitUntil([&] { return !sheet.isBusy(); }));
    EXPECT_EQ(sheet.message(), WorkFailure::unsafeIdentifierText());
    EXPECT_TRUE(tool.runs().isEmpty());
}
