/*
 * Drives the draft behind a work sheet, the mapping from write errors to phases, and the store
 * that hands out drafts by key. A live draft goes through perform(): pending while the write runs,
 * then the refresh, then done, or failed or unknown when the write goes wrong. A sample draft goes
 * through simulate(), which needs no write. Asynchronous tests hold the write on a gate, so the
 * gate has to be opened and the event loop run before an outcome can be checked. WorkFailure picks
 * the phase for an error, and WorkDrafts keeps or drops a draft by its phase when the sheet
 * closes.
 */
#include "SheetTestSupport.h"

#include "Overbrow/Work/Sheets/WorkDrafts.h"
#include "Overbrow/Work/Sheets/WorkFailure.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;
namespace TA = overbrow::TarnwickActions;

namespace {

// Puts the error on the unexpected side of the result; an empty {} handed to the write helpers is
// the success case.
WorkWriteResult failure(WorkWriteError error) {
    return std::unexpected(std::move(error));
}

// The wording is pinned once, at the end of the error mapping test. Elsewhere this constant stands
// for it, so a reworded sentence fails in one place.
const QString G = WorkFailure::unconfirmedText();

} // namespace

// Which phases let a write or a simulation start, by mode and by whether the write creates
// something.
TEST(WorkSheetDraft, StartsOnlyFromPhasesThatAllowIt) {
    struct Case {
        WorkActionPhase phase;
        // Decides the answer only in the two unknown rows: the earlier write may already have
        // happened, so repeating a create could make a second item, while repeating a change is
        // let through.
        bool creating;
        bool performs;  // live draft
        // simulate() takes no creating flag, so both unknown rows expect the same here.
        bool simulates; // sample draft
    };
    const Case cases[] = {
        {WorkActionPhase::idle(), true, true, true},
        {WorkActionPhase::permissionNeeded(), true, true, true},
        {WorkActionPhase::failed("x"), true, true, true},
        {WorkActionPhase::unknown("x"), false, true, true},
        {WorkActionPhase::unknown("x"), true, false, true},
        {WorkActionPhase::pending(), false, false, false},
        {WorkActionPhase::done(), false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.phase.kind()));
        WorkSheetDraft live(false, std::nullopt);
        live.setPhase(c.phase);
        int starts = 0;
        auto started = live.perform("Fix login", c.creating, immediateWrite({}, &starts), {});
        EXPECT_EQ(started.has_value(), c.performs);
        // Read without waiting: an accepted write has already begun when perform() returns, and a
        // refused one is never entered.
        EXPECT_EQ(starts, c.performs ? 1 : 0);
        EXPECT_EQ(live.submitted(), c.performs ? "Fix login" : "");
        // Checked only for a refusal, which must leave the phase as it was; an accepted call has
        // moved it on.
        if (!c.performs) {
            EXPECT_EQ(live.phase(), c.phase);
        }

        WorkSheetDraft sample(true, std::nullopt);
        sample.setPhase(c.phase);
        sample.setSampleDelay(0);
        EXPECT_EQ(sample.simulate("Fix login", "no").has_value(), c.simulates);
        // Each mode refuses the other's operation outright.
        EXPECT_FALSE(sample.perform("x", false, immediateWrite({}), {}));
        EXPECT_FALSE(live.simulate("x", "no"));
    }
}

TEST(WorkSheetDraft, SuccessIsDoneOnlyOnceTheRefreshReturned) {
    WorkSheetDraft draft(false, std::nullopt);
    auto write = std::make_shared<Gate>();
    auto refresh = std::make_shared<Gate>();
    // A notice left from earlier must vanish as soon as a new write starts, which is checked right
    // after perform().
    draft.setAside(QStringLiteral("old notice"));
    ASSERT_TRUE(draft.perform("Task", true, gatedWrite(write, {}), gatedRefresh(refresh)));
    EXPECT_EQ(draft.phase(), WorkActionPhase::pending());
    EXPECT_FALSE(draft.aside());
    // A second press while pending starts nothing.
    EXPECT_FALSE(draft.perform("Task", true, gatedWrite(write, {}), gatedRefresh(refresh)));
    EXPECT_EQ(write->started, 1);
    // Success alone must not show as done. Waiting until the refresh has started proves the
    // write's result was taken in; without that wait the second pending check would pass
    // trivially.
    write->open();
    ASSERT_TRUE(waitUntil([&] { return refresh->started == 1; }));
    EXPECT_EQ(draft.phase(), WorkActionPhase::pending());
    refresh->open();
    ASSERT_TRUE(waitUntil([&] { return draft.phase().isDone(); }));
}

TEST(WorkSheetDraft, FailureBecomesItsPhaseWithoutRefresh) {
    WorkSheetDraft draft(false, std::nullopt);
    auto refresh = std::make_shared<Gate>();
    // Opened in advance, so a refresh started by mistake would run through and show in the counter
    // instead of hanging the test.
    refresh->open();
    auto task = draft.perform("Task", false,
                              immediateWrite(failure(TA::ActionError::failed("Task is closed."))),
                              gatedRefresh(refresh));
    ASSERT_TRUE(task);
    // Runs the event loop until the whole operation has ended. The refresh count of zero below
    // means something only after that point.
    QCoro::waitFor(std::move(*task));
    EXPECT_EQ(draft.phase(), WorkActionPhase::failed("Task is closed."));
    EXPECT_EQ(refresh->started, 0);
    // "Try again" runs from a failure.
    EXPECT_TRUE(draft.perform("Task", false, immediateWrite({}), gatedRefresh(refresh)));
}

TEST(WorkSheetDraft, DeadlineLeavesTheOutcomeUnknownAndDropsTheLateResult) {
    WorkSheetDraft draft(false, std::nullopt);
    // Short, because the write's gate stays closed: the deadline is then the only way out of
    // pending.
    draft.setDeadline(0.05);
    auto write = std::make_shared<Gate>();
    auto refresh = std::make_shared<Gate>();
    refresh->open();
    ASSERT_TRUE(draft.perform("Task", true, gatedWrite(write, {}), gatedRefresh(refresh)));
    ASSERT_TRUE(waitUntil([&] { return !draft.phase().isPending(); }));
    EXPECT_EQ(draft.phase(), WorkActionPhase::unknown(G));
    // The write still ends later, successfully; nothing changes and nothing refreshes.
    write->open();
    // Gives the late result a chance to arrive. Without this the checks below would pass before it
    // had been delivered.
    settle();
    EXPECT_EQ(draft.phase(), WorkActionPhase::unknown(G));
    EXPECT_EQ(refresh->started, 0);
    // A create stays blocked until the user starts over.
    EXPECT_FALSE(draft.perform("Task", true, immediateWrite({}), gatedRefresh(refresh)));
    // Back to idle, from which a create may start again.
    draft.reset();
    EXPECT_TRUE(draft.perform("Task", true, immediateWrite({}), gatedRefresh(refresh)));
}

TEST(WorkSheetDraft, AWriteThatFailsBeforeTheDeadlineKeepsItsOwnOutcome) {
    WorkSheetDraft draft(false, std::nullopt);
    // Long enough to stay out of the way, so the phase can only come from the write's own error.
    draft.setDeadline(30);
    auto write = std::make_shared<Gate>();
    ASSERT_TRUE(draft.perform("Task", false,
                              gatedWrite(write, failure(TA::ActionError::missingCLI())), {}));
    write->open();
    ASSERT_TRUE(waitUntil([&] { return !draft.phase().isPending(); }));
    EXPECT_EQ(draft.phase(), WorkActionPhase::failed(WorkFailure::missingToolText()));
}

TEST(WorkFailure, MapsEveryErrorToOneOfTheTwoOutcomes) {
    const QString generic = TA::genericFailureSentence();
    struct Case {
        WorkWriteError error;
        WorkActionPhase phase;
    };
    // Each row pairs an error with its phase. Unknown covers cases where the write may have taken
    // effect, failed those where it did not. "TIMEOUT" shows that the word tests ignore case. A
    // closing sentence that tells the user to run a command is cut, so "Task is closed. Run
    // `tarnwick status` to check." leaves "Task is closed."; mayHaveCreated gets the same cut but
    // stays unknown and keeps its own text instead of the general one.
    const Case cases[] = {
        {WorkFailure::TimedOut{}, WorkActionPhase::unknown(G)},
        {TA::ActionError::failed(generic), WorkActionPhase::unknown(G)},
        // Only the exact generic sentence; with more text it goes on to the word tests.
        {TA::ActionError::failed(generic + " Details follow."),
         WorkActionPhase::failed(generic + " Details follow.")},
        {TA::ActionError::failed("Connection refused"), WorkActionPhase::unknown(G)},
        {TA::ActionError::failed("The network is unreachable."), WorkActionPhase::unknown(G)},
        {TA::ActionError::failed("The operation timed out."), WorkActionPhase::unknown(G)},
        {TA::ActionError::failed("TIMEOUT"), WorkActionPhase::unknown(G)},
        {TA::ActionError::failed("Decision is already accepted."),
         WorkActionPhase::failed("Decision is already accepted.")},
        {TA::ActionError::failed("Task is closed. Run `tarnwick status` to check."),
         WorkActionPhase::failed("Task is closed.")},
        {TA::ActionError::mayHaveCreated("Half done. Run `tarnwick doctor` to see."),
         WorkActionPhase::unknown("Half done.")},
        {TA::ActionError::missingCLI(),
         WorkActionPhase::failed(QStringLiteral(
             "Tarnwick isn\u2019t installed on this computer, so nothing was changed."))},
        {TA::ActionError::invalidResult(), WorkActionPhase::unknown(G)},
        {TA::LaunchError{"Permission denied"}, WorkActionPhase::failed("Permission denied")},
        {WorkFailure::UnsafeIdentifier{"-x"},
         WorkActionPhase::failed(WorkFailure::unsafeIdentifierText())},
    };
    // The expected text is printed with a failure to help find the row.
    for (const Case &c : cases)
        EXPECT_EQ(WorkFailure::phase(c.error), c.phase) << c.phase.text().toStdString();
    EXPECT_EQ(G, QStringLiteral("Tarnwick didn\u2019t confirm this. It may already have happened, "
                                "so check the workspace before doing it again."));
}

TEST(WorkSheetDraft, SimulationEndsAsTheOutcomeChosenWhenItStarted) {
    WorkSheetDraft draft(true, std::nullopt);
    draft.setSampleDelay(0.05);
    draft.setSampleOutcome(WorkSampleOutcome::fails);
    ASSERT_TRUE(draft.simulate("Restore sessions", "Codex isn’t connected."));
    EXPECT_EQ(draft.phase(), WorkActionPhase::pending());
    // The simulation cannot end before this line, since its delay only runs out once waitUntil()
    // lets events through. The change therefore always falls in the pending time and must not
    // alter the result.
    draft.setSampleOutcome(WorkSampleOutcome::succeeds);
    ASSERT_TRUE(waitUntil([&] { return !draft.phase().isPending(); }));
    // The second argument of simulate() is the text shown when the chosen outcome is a failure.
    EXPECT_EQ(draft.phase(), WorkActionPhase::failed("Codex isn’t connected."));
    EXPECT_EQ(draft.submitted(), "Restore sessions");
}

TEST(WorkSheetDraft, ResetRestoresTheStartAndKeepsTheSampleChoices) {
    WorkSheetDraft draft(true, std::nullopt);
    EXPECT_EQ(draft.goal(),
              "Investigate how we can restore agent sessions after the app restarts.");
    // Every value is moved away from its start so that a reset shows. Goal, selection, session
    // preview and phase must return; repository, agent and sample outcome must stay.
    draft.setGoal("Mine");
    draft.setRepository("elsewhere");
    draft.setAgent("Pi");
    draft.setSampleOutcome(WorkSampleOutcome::fails);
    draft.setSelectedID(QStringLiteral("d1"));
    draft.setSessionPreview(0);
    draft.setPhase(WorkActionPhase::failed("x"));
    // Attached after the phase was set to failed, so it counts only the single change from failed
    // to idle.
    QSignalSpy phase(&draft, &WorkSheetDraft::phaseChanged);
    draft.reset();
    EXPECT_EQ(draft.goal(),
              "Investigate how we can restore agent sessions after the app restarts.");
    EXPECT_EQ(draft.repository(), "elsewhere");
    EXPECT_EQ(draft.agent(), "Pi");
    EXPECT_EQ(draft.sampleOutcome(), WorkSampleOutcome::fails);
    EXPECT_FALSE(draft.selectedID());
    EXPECT_EQ(draft.sessionPreview(), 2);
    EXPECT_EQ(draft.phase(), WorkActionPhase::idle());
    EXPECT_EQ(phase.count(), 1);

    // A live draft starts with an empty goal even when it has a subject; the example goal belongs
    // to sample drafts.
    WorkSheetDraft live(false, QStringLiteral("t-42"));
    EXPECT_EQ(live.goal(), "");
    EXPECT_EQ(live.agent(), QStringLiteral("Codex  \u00B7  Local"));
    EXPECT_EQ(live.repository(), "tarnwick-desktop");
}

TEST(WorkSheetDraft, SampleDraftsOfTheLoginSubjectStartWithItsScreenshot) {
    // Has no path, since no real file stands behind the sample.
    const WorkAttachment shot{"login-error.png",
                              QStringLiteral("Screenshot  \u00B7  Ready to attach"), std::nullopt};
    struct Case {
        bool sample;
        std::optional<QString> subject;
        bool login;
    };
    // In sample mode a missing subject counts as login. A live draft gets no attachment, even with
    // the subject "login".
    const Case cases[] = {{true, std::nullopt, true},
                          {true, QStringLiteral("login"), true},
                          {true, QStringLiteral("restore"), false},
                          {false, std::nullopt, false},
                          {false, QStringLiteral("login"), false}};
    for (const Case &c : cases) {
        WorkSheetDraft draft(c.sample, c.subject);
        // The explicit optional is needed because a bare attachment and nullopt have no common
        // type for the conditional.
        EXPECT_EQ(draft.attachment(), c.login ? std::optional(shot) : std::nullopt);
        EXPECT_EQ(draft.note().isEmpty(), !c.login);
    }
}

TEST(WorkDrafts, KeysByModeKindAndSubjectAndForgetsOnlyDoneDrafts) {
    struct Case {
        WorkSheet sheet;
        std::optional<QString> subject;
        bool sample;
        const char *key;
    };
    // The key is mode, kind and subject joined by bars. New work and settings drop the subject
    // even when one is given, so "t-1" leaves "false|newWork|"; review and app use keep it, giving
    // one draft for each subject.
    const Case cases[] = {
        {WorkSheet::newWork, QStringLiteral("t-1"), false, "false|newWork|"},
        {WorkSheet::review, QStringLiteral("t-42"), false, "false|review|t-42"},
        {WorkSheet::settings, QStringLiteral("x"), true, "true|settings|"},
        {WorkSheet::decide, std::nullopt, false, "false|decide|"},
        {WorkSheet::appUse, QStringLiteral("restore"), true, "true|appUse|restore"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkDrafts::key(c.sheet, c.subject, c.sample), c.key);

    WorkDrafts drafts;
    auto first = drafts.draft(WorkSheet::newWork, QStringLiteral("t-1"), false);
    EXPECT_EQ(first->subject(), QStringLiteral("t-1")) << "made with the subject as given";
    // Finds the draft made for "t-1", because the key of new work holds no subject.
    EXPECT_EQ(drafts.draft(WorkSheet::newWork, std::nullopt, false), first);
    EXPECT_NE(drafts.draft(WorkSheet::newWork, std::nullopt, true), first);

    first->setGoal("Typed");
    // A failed draft must survive closing so the typed text is still there for another try; only
    // done lets closed() forget it.
    first->setPhase(WorkActionPhase::failed("x"));
    drafts.closed(WorkSheet::newWork, std::nullopt, false);
    EXPECT_EQ(drafts.draft(WorkSheet::newWork, std::nullopt, false), first);
    first->setPhase(WorkActionPhase::done());
    drafts.closed(WorkSheet::newWork, std::nullopt, false);
    auto fresh = drafts.draft(WorkSheet::newWork, std::nullopt, false);
    EXPECT_NE(fresh, first);
    EXPECT_EQ(fresh->goal(), "");
    EXPECT_EQ(fresh->phase(), WorkActionPhase::idle());
}
