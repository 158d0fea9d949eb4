/*
 * Drives the sample dialogs and the guided app use sheet the way a user would, pressing visible
 * buttons and menu entries by their text, then checks the draft, the UI's sheet and route, and the
 * texts on show. A small harness per test owns the UI state, the draft and the view, so nothing
 * carries over between dialogs. An action runs from a click through a pending phase to a simulated
 * outcome that lands in the draft from the event loop, and a redraw then shows it. Redraws replace
 * widgets, so a widget found before one has to be looked up again afterwards.
 */
#include "Overbrow/Work/Sample/WorkAppUseSheet.h"
#include "Overbrow/Work/Sample/WorkSheetSample.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetEditor.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetOption.h"
#include "Overbrow/Work/WorkUI.h"
#include "SampleTestSupport.h"

#include <QAccessible>
#include <QMimeData>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sampletest;

namespace {

// One sample dialog over a draft of its own, as the dialog host shows it.
struct Dialog {
    explicit Dialog(WorkSheet sheet, std::optional<QString> subject = std::nullopt)
        : draft(std::make_shared<WorkSheetDraft>(true, subject)) {
        // The simulated outcome lands on the next turn of the loop: the pending state can be
        // looked at right after the click, and nothing waits for real time.
        draft->setSampleDelay(0);
        // The sheet is set before any action so that a later empty or different `ui.sheet()`
        // proves that the dialog closed itself or led elsewhere.
        ui.setSheet(sheet);
        // The callback stands for the request to show the agents' settings. It only counts, so a
        // test can tell that it was made exactly once.
        view =
            std::make_unique<WorkSheetSample>(sheet, subject, ui, *draft, [this] { ++agentsTabs; });
        view->show();
    }
    // Redraws at once instead of waiting for the deferred rebuild, so the texts match the draft as
    // it is now. Widget pointers taken before this call may belong to content that is no longer
    // shown.
    QStringList shown() {
        view->rebuildNow();
        return texts(view.get());
    }
    // Runs the event loop until the phase is no longer pending, for 5 seconds at most, and returns
    // false on a timeout. It is also true when nothing was started, so the callers first make sure
    // that the click went through. It reads only the draft and therefore works without a view.
    bool landed() {
        return QTest::qWaitFor([this] { return !draft->phase().isPending(); }, 5000);
    }
    // Null when no such button is visible; `choose()` and `entries()` accept that and give false
    // or an empty list. The menu is looked up on each call because a redraw can replace the button
    // that holds it.
    QMenu *controls() const { return menuOf(view.get(), QStringLiteral("workSampleControls")); }
    // Needs a visible frame, because the lookup's result is used without a null check. The same
    // goes for `subtitle()`.
    QString title() const { return visible<WorkSheetFrame>(view.get())->title(); }
    QString subtitle() const { return visible<WorkSheetFrame>(view.get())->subtitle(); }

    // The declaration order matters: members are destroyed in reverse, so the view goes before the
    // draft and the UI state it was built with.
    WorkUI ui{true};
    std::shared_ptr<WorkSheetDraft> draft;
    std::unique_ptr<WorkSheetSample> view;
    // How often the dialog asked for the agents' settings.
    int agentsTabs = 0;
};

// ---- Frame and sample controls

TEST(WorkSheetSample, FrameAndControlsPerDialog) {
    struct Case {
        WorkSheet sheet;
        int width;
        const char *title;
        const char *subtitle;
        const char *menuLabel;
        const char *menuName;
        QStringList entries;
    };
    const QString appUse = QStringLiteral("Guided app use (concept)…");
    const QString over = QStringLiteral("Start this dialog over");
    const QString works = QStringLiteral("Next action works");
    const QString fails = QStringLiteral("Next action fails");
    // The two outcome entries appear just for the three dialogs that have an action to simulate;
    // review and session state offer only the concept and the reset. The lists are compared whole,
    // so the order of the entries counts, while separators are skipped by `entries()`.
    const Case cases[] = {
        {WorkSheet::newWork,
         520,
         "New work",
         "A little space for what you’re working on",
         "Sample ▾",
         "Sample controls",
         {works, fails, appUse, over}},
        {WorkSheet::decide,
         420,
         "Restore agent sessions",
         "Needs your input · just now",
         "···",
         "More options, sample controls",
         {works, fails, "Open thread", appUse, over}},
        {WorkSheet::review,
         610,
         "Restore work thread history",
         "Restore agent sessions  /  Ready to review",
         "Sample ▾",
         "Sample controls",
         {appUse, over}},
        {WorkSheet::sessionState,
         520,
         "Restore agent sessions",
         "tarnwick-desktop  /  Last active yesterday",
         "Sample ▾",
         "Sample controls",
         {appUse, over}},
        {WorkSheet::addContext,
         520,
         "Login session timeout",
         "Add context to this work",
         "Sample ▾",
         "Sample controls",
         {works, fails, "Show “permission needed”", appUse, over}},
    };
    for (const auto &c : cases) {
        Dialog d(c.sheet);
        const auto *frame = visible<WorkSheetFrame>(d.view.get());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width(), c.width) << c.title;
        EXPECT_EQ(d.title(), QString::fromUtf8(c.title));
        EXPECT_EQ(d.subtitle(), QString::fromUtf8(c.subtitle));
        auto *menuButton = visible<QToolButton>(d.view.get(), QStringLiteral("workSampleControls"));
        ASSERT_NE(menuButton, nullptr);
        EXPECT_EQ(menuButton->accessibleName(), QString::fromUtf8(c.menuName));
        // `texts()` looks at the children of its root and not at the root itself, so the visible
        // label has to be a widget inside the button. The accessible name checked above is set
        // apart from it: "···" is read out as "More options, sample controls".
        EXPECT_TRUE(texts(menuButton).contains(QString::fromUtf8(c.menuLabel)));
        EXPECT_EQ(entries(d.controls()), c.entries) << c.title;
        // The new work dialog leads with the brand mark, the others with the subject's avatar.
        EXPECT_EQ(visible<WorkBrandMark>(d.view.get()) != nullptr, c.sheet == WorkSheet::newWork);
        // Both lookups are compared with a bool, so a mark or avatar in the wrong dialog fails
        // just like a missing one.
        EXPECT_EQ(visible<WorkAvatar>(d.view.get()) != nullptr, c.sheet != WorkSheet::newWork);
        // Writes nothing unless the environment names a build folder, so the test does not depend
        // on the picture.
        saveShot(d.view.get(), QStringLiteral("dialog-") + workSheetName(c.sheet));
    }
}

// The short hint at the left of the action row has the whole row to itself: it never breaks
// over two lines, which the layout's measure and the painted text once disagreed about.
TEST(WorkSheetSample, ActionRowHintsStayOnOneLine) {
    struct Case {
        WorkSheet sheet;
        WorkActionPhase phase;
        const char *hint;
    };
    // The hint depends on the phase as well as on the dialog: new work shows "You can change these
    // later." while idle and "New work" after a failure.
    const Case cases[] = {
        {WorkSheet::addContext, WorkActionPhase::permissionNeeded(), "Add context"},
        {WorkSheet::newWork, WorkActionPhase::failed(QStringLiteral("x")), "New work"},
        {WorkSheet::newWork, WorkActionPhase::idle(), "You can change these later."},
        {WorkSheet::decide, WorkActionPhase::done(), "Restore agent sessions"},
        {WorkSheet::sessionState, WorkActionPhase::idle(),
         "Local computer   ·   Last checked just now"},
    };
    for (const auto &c : cases) {
        Dialog d(c.sheet);
        // Puts the dialog straight into the phase, without running an action to get there.
        d.draft->setPhase(c.phase);
        d.view->rebuildNow();
        // The order matters here. The size hint has to come from the content rebuilt for this
        // phase, and the layout has to settle before the hint's width is final; measuring earlier
        // would test the line breaks against a width nobody sees.
        d.view->resize(d.view->sizeHint());
        settle();
        auto *hint = visible<WorkSheetHint>(d.view.get());
        ASSERT_NE(hint, nullptr) << c.hint;
        EXPECT_EQ(hint->text(), QString::fromUtf8(c.hint));
        // The line breaking and the height are asked for at the same width and must agree: one
        // unbroken line holding the full text, and a height of exactly one line spacing.
        EXPECT_EQ(hint->lines(hint->width()), QStringList{hint->text()}) << c.hint;
        EXPECT_EQ(hint->heightForWidth(hint->width()), hint->fontMetrics().lineSpacing()) << c.hint;
    }
}

TEST(WorkSheetSample, ControlsOpenTheConceptAndTheThread) {
    {
        Dialog d(WorkSheet::review);
        ASSERT_TRUE(choose(d.controls(), QStringLiteral("Guided app use (concept)…")));
        EXPECT_EQ(d.ui.sheet(), WorkSheet::appUse);
    }
    // Without a subject the decide dialog belongs to the thread "restore"; with one, the entry
    // opens that subject's own thread. In both cases going to the thread also closes the sheet.
    for (const auto &[subject, thread] :
         {std::pair{std::optional<QString>(), QStringLiteral("restore")},
          std::pair{std::optional(QStringLiteral("login")), QStringLiteral("login")}}) {
        Dialog d(WorkSheet::decide, subject);
        ASSERT_TRUE(choose(d.controls(), QStringLiteral("Open thread")));
        EXPECT_EQ(d.ui.route(), WorkRoute::thread(thread));
        EXPECT_FALSE(d.ui.sheet());
    }
}

TEST(WorkSheetSample, ANewAppearanceRedrawsInItsColours) {
    Dialog d(WorkSheet::decide);
    // A palette of its own that keeps the appearance (a window's background) keeps the content.
    QWidget *built = d.view->content();
    // Changes only the widget's own palette, to the light surface colour. The content pointer must
    // stay the same, which shows that no rebuild took place.
    QPalette background = d.view->palette();
    background.setColor(QPalette::Window, WorkColor::surface.resolved(false));
    d.view->setPalette(background);
    settle();
    EXPECT_EQ(d.view->content(), built);
    // An empty palette drops the widget's own Window colour. Left in place, it would win over the
    // application palette set below and the dialog would never see the dark one.
    d.view->setPalette(QPalette());
    // The application palette is shared by every test in the process, so it is put back at the
    // end. The checks in between are EXPECTs, which do not leave the test early, so a failed one
    // cannot skip the restore.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    // Only the Window role turns near-black, RGB 28, 26, 24. That alone has to be enough for the
    // dialog to redraw with its dark colours.
    dark.setColor(QPalette::Window, QColor(0x1C, 0x1A, 0x18));
    QApplication::setPalette(dark);
    settle();
    // Without this flag the test would pass if the heading were missing, as the colour check
    // inside the loop would not run.
    bool found = false;
    for (auto *label : allVisible<QLabel>(d.view.get())) {
        if (label->text() == QLatin1String("How should sessions survive a restart?")) {
            found = true;
            EXPECT_EQ(label->palette().color(QPalette::WindowText), WorkColor::ink.resolved(true));
        }
    }
    EXPECT_TRUE(found);
    saveShot(d.view.get(), "dialog-decide-dark");
    QApplication::setPalette(saved);
    settle();
}

// ---- Simulated outcomes of the three dialogs that act

TEST(WorkSheetSample, SimulatedOutcomes) {
    // One run of a dialog's action: the button to press, the text while it waits, the text once
    // the outcome is in, and buttons that must then be enabled. Further buttons beyond
    // `resultActions` do not fail the test.
    struct Case {
        WorkSheet sheet;
        WorkSampleOutcome outcome;
        const char *action;
        const char *pending;
        const char *result;
        QStringList resultActions;
    };
    using O = WorkSampleOutcome;
    // The action texts double as search keys, so spaces and arrows must match the button's title
    // or accessible name exactly. Each dialog appears once per outcome, since success and failure
    // lead to different follow-up buttons.
    const Case cases[] = {
        {WorkSheet::newWork,
         O::succeeds,
         "Start work   →",
         "Starting Codex…",
         "This is where work would begin",
         {"Done"}},
        {WorkSheet::newWork,
         O::fails,
         "Start work   →",
         "Starting Codex…",
         "Work didn’t start",
         {"Set up Codex", "Back to your goal", "Try again"}},
        {WorkSheet::decide,
         O::succeeds,
         "Choose & continue",
         "Sending your choice…",
         "Choice recorded",
         {"Done"}},
        {WorkSheet::decide,
         O::fails,
         "Choose & continue",
         "Sending your choice…",
         "Not sent. Your choice is still selected. (Sample · simulated failure.)",
         {"Open full research ↗", "Try again"}},
        {WorkSheet::addContext,
         O::succeeds,
         "Send to Tarnwick   ↑",
         "Sending…",
         "This is where it would be sent",
         {"Done"}},
        {WorkSheet::addContext,
         O::fails,
         "Send to Tarnwick   ↑",
         "Sending…",
         "Not sent. Your message is saved here. (Sample · simulated failure.)",
         {"Try again"}},
    };
    for (const auto &c : cases) {
        Dialog d(c.sheet);
        const QString name =
            workSheetName(c.sheet) + QLatin1Char(' ') + workSampleOutcomeTitle(c.outcome);
        // `choose()` also lets the event loop run, so the picked outcome is in the draft and any
        // redraw is over before the action is clicked.
        ASSERT_TRUE(choose(d.controls(), workSampleOutcomeTitle(c.outcome))) << name.toStdString();
        // This has to be `click()` and not `press()`: `press()` runs the event loop afterwards,
        // and with a delay of zero the outcome could land before the pending state is looked at.
        ASSERT_TRUE(click(d.view.get(), QString::fromUtf8(c.action))) << name.toStdString();
        EXPECT_TRUE(d.draft->phase().isPending());
        EXPECT_TRUE(d.shown().contains(QString::fromUtf8(c.pending))) << name.toStdString();
        // A second press while pending starts nothing.
        EXPECT_FALSE(isEnabled(d.view.get(), QString::fromUtf8(c.action))) << name.toStdString();
        ASSERT_TRUE(d.landed());
        // The two checks together rule out any third phase: a success must be done and not failed,
        // a failure the reverse.
        EXPECT_EQ(d.draft->phase().isDone(), c.outcome == O::succeeds) << name.toStdString();
        EXPECT_EQ(d.draft->phase().isFailed(), c.outcome == O::fails) << name.toStdString();
        const QStringList shown = d.shown();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.result))) << name.toStdString();
        for (const auto &action : c.resultActions)
            EXPECT_TRUE(isEnabled(d.view.get(), action))
                << name.toStdString() << " " << action.toStdString();
        // The choice of outcome stays for the next attempt.
        EXPECT_EQ(d.draft->sampleOutcome(), c.outcome);
        saveShot(d.view.get(), QStringLiteral("dialog-%1-%2")
                                   .arg(workSheetName(c.sheet), c.outcome == O::succeeds
                                                                    ? QStringLiteral("done")
                                                                    : QStringLiteral("failed")));
        // "Done" belongs to the success state and closes the dialog. After a failure the dialog
        // stays open so that the action can be tried again.
        if (c.outcome == O::succeeds) {
            ASSERT_TRUE(press(d.view.get(), QStringLiteral("Done")));
            EXPECT_FALSE(d.ui.sheet());
        }
    }
}

TEST(WorkSheetSample, StartingOverCancelsTheWaitingOutcome) {
    for (const WorkSheet sheet : {WorkSheet::newWork, WorkSheet::decide, WorkSheet::addContext}) {
        Dialog d(sheet);
        // A delay above zero keeps the outcome waiting while the reset runs, yet it is short
        // enough for the 200 ms wait below to outlast it.
        d.draft->setSampleDelay(0.05);
        // A choice other than the default 0 gives the reset something visible to undo.
        d.draft->setChoice(1);
        const QString action = sheet == WorkSheet::newWork ? QStringLiteral("Start work   →")
                               : sheet == WorkSheet::decide
                                   ? QStringLiteral("Choose & continue")
                                   : QStringLiteral("Send to Tarnwick   ↑");
        ASSERT_TRUE(click(d.view.get(), action));
        ASSERT_TRUE(d.draft->phase().isPending());
        // The entry is triggered while the outcome is still on its way, so the reset has to
        // withdraw it as well as clear the form.
        ASSERT_TRUE(choose(d.controls(), QStringLiteral("Start this dialog over")));
        EXPECT_EQ(d.draft->phase(), WorkActionPhase::idle());
        EXPECT_EQ(d.draft->choice(), 0);
        // Well past the delay the form is still the fresh one.
        QTest::qWait(200);
        // An outcome that was not cancelled would have arrived by now and turned the phase to
        // done.
        EXPECT_EQ(d.draft->phase(), WorkActionPhase::idle()) << workSheetName(sheet).toStdString();
        // A new action after the reset lands as usual.
        ASSERT_TRUE(click(d.view.get(), action));
        ASSERT_TRUE(d.landed());
        EXPECT_TRUE(d.draft->phase().isDone());
    }
}

TEST(WorkSheetSample, AnOutcomeLandsInTheKeptDraftAfterTheDialogCloses) {
    Dialog d(WorkSheet::newWork);
    ASSERT_TRUE(click(d.view.get(), QStringLiteral("Start work   →")));
    // The view is destroyed before the event loop has had a turn, so the outcome is still pending.
    // It must reach the draft without help from the dialog, and the harness keeps that draft
    // alive.
    d.view.reset();
    ASSERT_TRUE(d.landed());
    EXPECT_TRUE(d.draft->phase().isDone());
}

// ---- New work

TEST(WorkSheetSample, NewWorkForm) {
    Dialog d(WorkSheet::newWork);
    auto *editor = visible<WorkSheetEditor>(d.view.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(
        editor->text(),
        QStringLiteral("Investigate how we can restore agent sessions after the app restarts."));
    EXPECT_TRUE(d.shown().contains("What approaches should we consider?"));

    // Only white space keeps the start disabled; one character enables it, and the goal is
    // submitted as typed.
    d.draft->setGoal(QStringLiteral("  \n \t"));
    // Nothing rebuilds or runs the event loop between `setGoal()` and this check, so the button
    // must follow the goal immediately.
    EXPECT_FALSE(isEnabled(d.view.get(), QStringLiteral("Start work   →")));
    d.draft->setGoal(QStringLiteral("  x \n"));
    EXPECT_TRUE(isEnabled(d.view.get(), QStringLiteral("Start work   →")));

    // A chip changes the dim line and is marked; the goal stays.
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("⌁   Fix a problem")));
    // The chips exclude each other: choosing this one sets the suggestion to 1 and unchecks the
    // research chip. The goal set above, spaces included, must come through the redraw unchanged.
    EXPECT_EQ(d.draft->suggestion(), 1);
    EXPECT_TRUE(d.shown().contains("What did you expect to happen instead?"));
    EXPECT_TRUE(button(d.view.get(), QStringLiteral("⌁   Fix a problem"))->isChecked());
    EXPECT_FALSE(button(d.view.get(), QStringLiteral("✦   Research a question"))->isChecked());
    EXPECT_EQ(d.draft->goal(), QStringLiteral("  x \n"));

    // The goal is taken over at the click itself, before any outcome lands, and without trimming:
    // both leading spaces and the trailing line break are still there.
    ASSERT_TRUE(click(d.view.get(), QStringLiteral("Start work   →")));
    EXPECT_EQ(d.draft->submitted(), QStringLiteral("  x \n"));
}

TEST(WorkSheetSample, NewWorkPickersNameTheAgentAndRepository) {
    Dialog d(WorkSheet::newWork);
    QToolButton *agent = nullptr;
    QToolButton *repository = nullptr;
    // The pickers are found by accessible name because their visible title changes with the
    // choice.
    for (auto *b : allVisible<QToolButton>(d.view.get())) {
        if (b->accessibleName() == QLatin1String("Agent"))
            agent = b;
        if (b->accessibleName() == QLatin1String("Repository"))
            repository = b;
    }
    ASSERT_NE(agent, nullptr);
    ASSERT_NE(repository, nullptr);
    EXPECT_EQ(entries(agent->menu()), (QStringList{"Codex  ·  Local", "Claude Code  ·  Local"}));
    EXPECT_EQ(repository->accessibleDescription(), QStringLiteral("tarnwick-desktop"));
    // Choosing redraws the form, so `agent` and `repository` may now point to replaced buttons.
    // The agent picker is therefore looked up again before its menu is used.
    ASSERT_TRUE(choose(repository->menu(), QStringLiteral("tarnwick-web")));
    // The redraw made new pickers.
    for (auto *b : allVisible<QToolButton>(d.view.get())) {
        if (b->accessibleName() == QLatin1String("Agent"))
            agent = b;
    }
    ASSERT_TRUE(choose(agent->menu(), QStringLiteral("Claude Code  ·  Local")));
    // The draft keeps the menu entry's full text. The button shows the same parts with wider
    // spacing and a symbol, and the result sentence below uses just "Claude Code".
    EXPECT_EQ(d.draft->agent(), QStringLiteral("Claude Code  ·  Local"));
    EXPECT_EQ(d.draft->repository(), QStringLiteral("tarnwick-web"));
    const QStringList shown = d.shown();
    EXPECT_TRUE(shown.contains("✦   Claude Code   ·   Local"));
    EXPECT_TRUE(shown.contains("▱   tarnwick-web"));

    ASSERT_TRUE(click(d.view.get(), QStringLiteral("Start work   →")));
    EXPECT_TRUE(d.shown().contains("Preparing tarnwick-web."));
    ASSERT_TRUE(d.landed());
    EXPECT_TRUE(d.shown().contains("Claude Code would start in tarnwick-web."));
    // A name without the "·  Local" part comes back whole.
    EXPECT_EQ(WorkSheetSample::agentName(QStringLiteral("Codex")), QStringLiteral("Codex"));
}

TEST(WorkSheetSample, NewWorkFailureLeadsToTheAgentsSettings) {
    Dialog d(WorkSheet::newWork);
    d.draft->setSampleOutcome(WorkSampleOutcome::fails);
    ASSERT_TRUE(click(d.view.get(), QStringLiteral("Start work   →")));
    ASSERT_TRUE(d.landed());
    // The failure carries just the reason. The dialog adds its own sentence, "Your goal is still
    // here.", when it shows it.
    EXPECT_EQ(d.draft->phase(), WorkActionPhase::failed("Codex isn’t connected on this computer."));
    EXPECT_TRUE(
        d.shown().contains("Codex isn’t connected on this computer. Your goal is still here."));
    EXPECT_TRUE(d.shown().contains("New work"));
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Set up Codex")));
    // Setting up the agent takes two steps: the callback asks for the agents' settings and the
    // UI's sheet becomes settings. The failure stays in the draft meanwhile.
    EXPECT_EQ(d.agentsTabs, 1);
    EXPECT_EQ(d.ui.sheet(), WorkSheet::settings);
    EXPECT_TRUE(d.draft->phase().isFailed());
    // The harness owns the view, so its buttons can still be pressed although the UI has moved on
    // to the settings. Going back clears the failure and leaves the goal as it was.
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Back to your goal")));
    EXPECT_EQ(d.draft->phase(), WorkActionPhase::idle());
    EXPECT_EQ(
        d.draft->goal(),
        QStringLiteral("Investigate how we can restore agent sessions after the app restarts."));
}

// ---- Decide

TEST(WorkSheetSample, DecideKeepsTheChoice) {
    Dialog d(WorkSheet::decide);
    auto options = allVisible<WorkSheetOption>(d.view.get());
    ASSERT_EQ(options.size(), 2);
    // The first option is selected without any input, which matches choice 0 in the draft.
    EXPECT_TRUE(options[0]->isSelected());
    // The question is the dialog's heading for a screen reader.
    QStringList headings;
    for (auto *label : allVisible<WorkLabel>(d.view.get())) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
        // The lookup can return null, so it is checked before the role is read. Comparing the
        // whole list afterwards also makes sure there is just one heading.
        if (a != nullptr && a->role() == QAccessible::Heading)
            headings << a->text(QAccessible::Name);
    }
    EXPECT_EQ(headings, QStringList{"How should sessions survive a restart?"});
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Restore the conversation first")));
    EXPECT_EQ(d.draft->choice(), 1);
    d.draft->setSampleOutcome(WorkSampleOutcome::fails);
    ASSERT_TRUE(click(d.view.get(), QStringLiteral("Choose & continue")));
    EXPECT_TRUE(d.shown().contains("Restore the conversation first"));
    // Open full research still works while pending and always leads to "restore".
    EXPECT_TRUE(isEnabled(d.view.get(), QStringLiteral("Open full research ↗")));
    ASSERT_TRUE(d.landed());
    d.view->rebuildNow();
    // The options fetched at the start belong to content that has been redrawn since, so they are
    // fetched again. The second one must still be selected after the failure.
    options = allVisible<WorkSheetOption>(d.view.get());
    ASSERT_EQ(options.size(), 2);
    EXPECT_TRUE(options[1]->isSelected());
    // The draft would keep simulating failures, so the outcome is switched before the retry. The
    // retry then sends choice 1 without the option being picked again.
    d.draft->setSampleOutcome(WorkSampleOutcome::succeeds);
    ASSERT_TRUE(click(d.view.get(), QStringLiteral("Try again")));
    ASSERT_TRUE(d.landed());
    EXPECT_TRUE(d.shown().contains("Restore the conversation first. The plan will follow."));
    EXPECT_TRUE(d.shown().contains("Restore agent sessions"));
}

TEST(WorkSheetSample, DecideForAnotherSubject) {
    Dialog d(WorkSheet::decide, QStringLiteral("login"));
    EXPECT_EQ(d.title(), QStringLiteral("Login session timeout"));
    // The title follows the subject, but the research link does not: it leads to "restore" even
    // from the login dialog.
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Open full research ↗")));
    EXPECT_EQ(d.ui.route(), WorkRoute::thread(QStringLiteral("restore")));
    EXPECT_FALSE(d.ui.sheet());
}

// ---- Review and session state

TEST(WorkSheetSample, ReviewAndSessionStateFollowTheSubject) {
    struct Case {
        std::optional<QString> subject;
        const char *title;
        const char *progress;
    };
    // The unknown subject "nope" must give the same title and progress as no subject at all.
    const Case cases[] = {
        {std::nullopt, "Restore agent sessions",
         "The research brief was completed. The proposed implementation task had not started."},
        {QStringLiteral("login"), "Login session timeout", "Testing the fix · 2 min ago"},
        {QStringLiteral("release"), "Release checklist", "Last week"},
        {QStringLiteral("nope"), "Restore agent sessions",
         "The research brief was completed. The proposed implementation task had not started."},
    };
    for (const auto &c : cases) {
        // Each row is checked in two dialogs that place the subject differently: the review has it
        // at the start of the subtitle, the session state as the title.
        Dialog review(WorkSheet::review, c.subject);
        EXPECT_EQ(review.subtitle(),
                  QString::fromUtf8(c.title) + QStringLiteral("  /  Ready to review"));
        Dialog state(WorkSheet::sessionState, c.subject);
        EXPECT_EQ(state.title(), QString::fromUtf8(c.title));
        // `contains()` compares whole entries, so the prefix and the progress must stand together
        // in one label.
        EXPECT_TRUE(state.shown().contains(QStringLiteral("Last known progress   ") +
                                           QString::fromUtf8(c.progress)))
            << c.title;
    }
}

TEST(WorkSheetSample, ReviewNotesAndThread) {
    Dialog d(WorkSheet::review, QStringLiteral("onboarding"));
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Open diff ↗")));
    // The draft holds a single note at a time, so this press replaces the one about the diff.
    // Neither press starts an action, which is why the phase is still idle.
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("View test results")));
    EXPECT_EQ(d.draft->aside(), QStringLiteral("Sample: there are no test results to open."));
    EXPECT_TRUE(d.shown().contains("Sample: there are no test results to open."));
    EXPECT_FALSE(d.shown().contains("Sample: there is no diff to open."));
    EXPECT_EQ(d.draft->phase(), WorkActionPhase::idle());
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Ask a question in the thread ↗")));
    EXPECT_EQ(d.ui.route(), WorkRoute::thread(QStringLiteral("onboarding")));
    EXPECT_FALSE(d.ui.sheet());
}

TEST(WorkSheetSample, SessionStateChooser) {
    Dialog d(WorkSheet::sessionState);
    EXPECT_TRUE(d.shown().contains("Work was interrupted"));
    EXPECT_TRUE(button(d.view.get(), QStringLiteral("Preview Interrupted"))->isChecked());
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Review and resume →")));
    EXPECT_EQ(d.draft->aside(), QStringLiteral("Sample: there is no agent session to act on."));
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Preview Disconnected")));
    // Disconnected is preview 1 and Interrupted, the default, is 2. Switching also clears the note
    // left by the resume button, since it spoke about the state shown before.
    EXPECT_EQ(d.draft->sessionPreview(), 1);
    EXPECT_FALSE(d.draft->aside());
    const QStringList shown = d.shown();
    EXPECT_TRUE(shown.contains("Connection unavailable"));
    EXPECT_FALSE(shown.contains("Sample: there is no agent session to act on."));
    EXPECT_TRUE(button(d.view.get(), QStringLiteral("Preview Disconnected"))->isChecked());
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Open thread")));
    EXPECT_EQ(d.ui.route(), WorkRoute::thread(QStringLiteral("restore")));
    // Going to the thread did not destroy the view, as the harness holds it, so the controls still
    // work. Starting over brings back preview 2.
    ASSERT_TRUE(choose(d.controls(), QStringLiteral("Start this dialog over")));
    EXPECT_EQ(d.draft->sessionPreview(), 2);
}

// ---- Add context

TEST(WorkSheetSample, AddContextCanSend) {
    struct Case {
        const char *note;
        bool attachment;
        bool canSend;
    };
    // Either part is enough to send, but white space does not count as a note: " \n\t " alone is
    // refused and passes with an attachment, while " a " passes without one.
    const Case cases[] = {
        {"", false, false}, {" \n\t ", false, false}, {" \n\t ", true, true},
        {"", true, true},   {" a ", false, true},
    };
    for (const auto &c : cases) {
        // The onboarding subject starts without an attachment, unlike the default one, so only the
        // case decides whether there is one. The rule is asked of the draft directly and needs no
        // dialog.
        WorkSheetDraft draft(true, QStringLiteral("onboarding"));
        draft.setNote(QString::fromUtf8(c.note));
        if (c.attachment)
            draft.setAttachment(WorkAttachment{"a.png", "File  ·  Ready to attach", std::nullopt});
        EXPECT_EQ(WorkSheetSample::canSend(draft), c.canSend) << c.note << c.attachment;
    }
}

TEST(WorkSheetSample, AddContextDrops) {
    WorkSheetDraft draft(true, QStringLiteral("onboarding"));
    // An empty drop is refused and leaves the draft without an attachment.
    EXPECT_FALSE(WorkSheetSample::drop(draft, {}));
    EXPECT_FALSE(draft.attachment());
    // Of several files only the first is attached, and under its file name: "/tmp/one/first.png"
    // becomes "first.png".
    EXPECT_TRUE(WorkSheetSample::drop(draft, {QUrl::fromLocalFile("/tmp/one/first.png"),
                                              QUrl::fromLocalFile("/tmp/second.txt"),
                                              QUrl::fromLocalFile("/tmp/third.txt")}));
    EXPECT_EQ(draft.attachment(),
              (WorkAttachment{"first.png", "File  ·  Ready to attach", std::nullopt}));
    // A path ending in a slash has no file name after it, so the folder's own name has to be used
    // instead of an empty one. The drop replaces the earlier attachment.
    EXPECT_TRUE(WorkSheetSample::drop(draft, {QUrl::fromLocalFile("/tmp/folder/")}));
    EXPECT_EQ(draft.attachment()->name, QStringLiteral("folder"));
}

TEST(WorkSheetSample, AddContextComposerAndAttachment) {
    Dialog d(WorkSheet::addContext);
    EXPECT_TRUE(d.shown().contains("1 attachment   ·   Login session timeout"));
    EXPECT_TRUE(d.shown().contains("Drop a file or screenshot here"));
    // The note is emptied first, so that removing the attachment leaves nothing to send and the
    // button must turn off.
    d.draft->setNote(QString());
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Remove login-error.png")));
    EXPECT_FALSE(d.draft->attachment());
    EXPECT_FALSE(isEnabled(d.view.get(), QStringLiteral("Send to Tarnwick   ↑")));
    EXPECT_TRUE(d.shown().contains("No attachments   ·   Login session timeout"));
    EXPECT_TRUE(d.shown().contains("Add a note for this work"));

    // Typing keeps the focus in the editor through the redraw that drops the placeholder.
    auto *edit = visible<QPlainTextEdit>(d.view.get(), QStringLiteral("workSampleNote"));
    ASSERT_NE(edit, nullptr);
    // Keyboard focus takes effect within the active window, so the dialog is made active before
    // the editor asks for it.
    QApplication::setActiveWindow(d.view.get());
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Hi"));
    settle();
    // The redraw may have put a new editor in place of the old one, so it is looked up again
    // before typing goes on. Both parts, "Hi" and " there", must end up in the same note.
    edit = visible<QPlainTextEdit>(d.view.get(), QStringLiteral("workSampleNote"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral(" there"));
    EXPECT_EQ(d.draft->note(), QStringLiteral("Hi there"));
    EXPECT_FALSE(d.shown().contains("Add a note for this work"));
    EXPECT_TRUE(isEnabled(d.view.get(), QStringLiteral("Send to Tarnwick   ↑")));

    // A failure keeps the note and the attachment but offers no drop area.
    d.draft->setSampleOutcome(WorkSampleOutcome::fails);
    // Only the note is left to send here, as the attachment was removed above. While pending the
    // dialog names the subject it sends to.
    ASSERT_TRUE(click(d.view.get(), QStringLiteral("Send to Tarnwick   ↑")));
    EXPECT_TRUE(d.shown().contains("To Login session timeout."));
    ASSERT_TRUE(d.landed());
    EXPECT_FALSE(d.shown().contains("Drop a file or screenshot here"));
    EXPECT_EQ(d.draft->note(), QStringLiteral("Hi there"));
}

TEST(WorkSheetSample, AddContextPermissionState) {
    Dialog d(WorkSheet::addContext, QStringLiteral("onboarding"));
    EXPECT_EQ(d.title(), QStringLiteral("Onboarding refresh"));
    EXPECT_FALSE(d.draft->attachment());
    // The entry sets the permission phase directly; no action has to be started for it.
    ASSERT_TRUE(choose(d.controls(), QStringLiteral("Show “permission needed”")));
    EXPECT_EQ(d.draft->phase(), WorkActionPhase::permissionNeeded());
    EXPECT_TRUE(d.shown().contains("Sample · voice input isn’t available yet."));
    EXPECT_TRUE(d.shown().contains("Add context"));
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Open system settings")));
    EXPECT_TRUE(d.shown().contains("Sample: system settings was not opened."));
    // Typing instead leaves the permission phase and also clears the note from the settings
    // button, so the composer comes back as it was.
    ASSERT_TRUE(press(d.view.get(), QStringLiteral("Type instead")));
    EXPECT_EQ(d.draft->phase(), WorkActionPhase::idle());
    EXPECT_FALSE(d.draft->aside());
    EXPECT_TRUE(d.shown().contains("Add a note for this work"));
}

TEST(WorkSheetSample, DictationOnlyNotes) {
    for (const WorkSheet sheet : {WorkSheet::newWork, WorkSheet::addContext}) {
        Dialog d(sheet);
        // The two dialogs keep their text in different fields of the draft, the goal and the note,
        // so the matching one is compared before and after. Speaking may leave a note but must not
        // change that text.
        const QString before = sheet == WorkSheet::newWork ? d.draft->goal() : d.draft->note();
        ASSERT_TRUE(press(d.view.get(), QStringLiteral("◉  Speak")));
        EXPECT_EQ(d.draft->aside(), QStringLiteral("Sample: Hex was not opened."));
        EXPECT_EQ(sheet == WorkSheet::newWork ? d.draft->goal() : d.draft->note(), before);
    }
}

// ---- Guided app use

struct AppUse {
    // The same flag goes to the UI state and to the draft, so the two agree on whether this is
    // sample mode.
    explicit AppUse(bool sample)
        : ui(sample), draft(std::make_shared<WorkSheetDraft>(sample, std::nullopt)) {
        ui.setSheet(WorkSheet::appUse);
        view = std::make_unique<WorkAppUseSheet>(ui, *draft);
        view->show();
    }
    QStringList shown() {
        view->rebuildNow();
        return texts(view.get());
    }
    // Gives each step as "visible text | accessible name", in the order found, so the symbol and
    // the spoken state are checked together. The list is empty while the steps are not on show.
    QStringList steps() {
        view->rebuildNow();
        QStringList names;
        for (auto *list : allVisible<QWidget>(view.get(), QStringLiteral("workAppUseSteps"))) {
            for (auto *label : list->findChildren<QLabel *>())
                names << label->text() + QStringLiteral(" | ") + label->accessibleName();
        }
        return names;
    }
    QMenu *menu() { return menuOf(view.get(), QStringLiteral("workAppUseStateMenu")); }
    WorkUI ui;
    std::shared_ptr<WorkSheetDraft> draft;
    std::unique_ptr<WorkAppUseSheet> view;
};

TEST(WorkAppUseSheet, RunningConcept) {
    AppUse a(true);
    EXPECT_EQ(a.view->width(), 660);
    // The symbol and the spoken state must agree: ✓ is finished, ◉ in progress and ○ waiting. Two
    // finished rows out of four are also what the progress note below counts.
    EXPECT_EQ(a.steps(),
              (QStringList{"✓   Opened the local preview | Opened the local preview, finished",
                           "✓   Signed in with the test account | Signed in with the test account, "
                           "finished",
                           "◉   Checking the expired session | Checking the expired session, in "
                           "progress",
                           "○   Capture the result | Capture the result, waiting"}));
    EXPECT_EQ(entries(a.menu()),
              (QStringList{"Checking", "Stopped by you", "A step failed", "Permission needed"}));
    EXPECT_FALSE(visible<QWidget>(a.view.get(), QStringLiteral("workAppUseNote")));
    // Pressed twice on purpose: the second press must leave the note in place and not toggle it
    // away.
    ASSERT_TRUE(press(a.view.get(), QStringLiteral("View progress →")));
    ASSERT_TRUE(press(a.view.get(), QStringLiteral("View progress →")));
    EXPECT_TRUE(a.shown().contains("Sample: 2 of 4 steps are shown as finished."));
    // The drawing is one element without children of its own.
    bool illustrated = false;
    for (auto *w : allVisible<QWidget>(a.view.get()))
        illustrated |=
            w->accessibleName() == QLatin1String("Illustration of a local login preview") &&
            w->findChildren<QWidget *>().isEmpty();
    EXPECT_TRUE(illustrated);
    saveShot(a.view.get(), "app-use-running");
}

TEST(WorkAppUseSheet, StoppedFailedAndReplay) {
    AppUse a(true);
    // Set beforehand so that stopping has something to undo: a fresh stop must begin with the list
    // of steps hidden.
    a.draft->setShowsRan(true);
    ASSERT_TRUE(press(a.view.get(), QStringLiteral("Stop app interaction")));
    EXPECT_EQ(a.draft->appUse(), WorkAppUseState::stopped);
    EXPECT_FALSE(a.draft->showsRan());
    EXPECT_TRUE(a.shown().contains("2 of 4 steps finished. Nothing else will run."));
    EXPECT_TRUE(a.steps().isEmpty());
    ASSERT_TRUE(press(a.view.get(), QStringLiteral("View what ran")));
    // The button is gone once the list is open, so the list cannot be closed again with it.
    EXPECT_EQ(button(a.view.get(), QStringLiteral("View what ran")), nullptr);
    // After a stop, the step that was under way and the one still waiting are both marked as not
    // run.
    EXPECT_TRUE(a.steps().contains(
        "–   Checking the expired session | Checking the expired session, not run"));
    EXPECT_TRUE(a.steps().contains("–   Capture the result | Capture the result, not run"));
    saveShot(a.view.get(), "app-use-stopped");

    ASSERT_TRUE(choose(a.menu(), QStringLiteral("A step failed")));
    // Unlike the stop button, switching the state in the menu keeps the list open. The step that
    // was "not run" now reads as failed.
    EXPECT_TRUE(a.draft->showsRan());
    EXPECT_TRUE(
        a.shown().contains("“Checking the expired session” failed. Nothing else will run."));
    EXPECT_TRUE(a.steps().contains(
        "!   Checking the expired session | Checking the expired session, failed"));

    ASSERT_TRUE(press(a.view.get(), QStringLiteral("Replay the concept")));
    // Replaying resets more than the state: the list of what ran is closed and no note is left
    // over.
    EXPECT_EQ(a.draft->appUse(), WorkAppUseState::running);
    EXPECT_FALSE(a.draft->showsRan());
    EXPECT_FALSE(a.draft->aside());
}

TEST(WorkAppUseSheet, PermissionNoteAndClose) {
    AppUse a(true);
    ASSERT_TRUE(press(a.view.get(), QStringLiteral("View progress →")));
    ASSERT_TRUE(choose(a.menu(), QStringLiteral("Permission needed")));
    // The note from "View progress" survives the change of state and takes the place of the
    // permission state's own text. The next press then replaces it with a new note.
    EXPECT_TRUE(a.shown().contains("Sample: 2 of 4 steps are shown as finished."));
    EXPECT_FALSE(a.shown().contains("Sample · Tarnwick doesn’t ask for this permission today."));
    ASSERT_TRUE(press(a.view.get(), QStringLiteral("Open system settings")));
    EXPECT_TRUE(a.shown().contains("Sample: system settings was not opened."));
    saveShot(a.view.get(), "app-use-permission");
    ASSERT_TRUE(press(a.view.get(), QStringLiteral("Close")));
    EXPECT_FALSE(a.ui.sheet());
    // Closing clears only the sheet; the draft keeps the state that was being shown.
    EXPECT_EQ(a.draft->appUse(), WorkAppUseState::permission);
}

TEST(WorkAppUseSheet, OutsideSampleMode) {
    AppUse a(false);
    EXPECT_EQ(a.view->width(), 480);
    const QStringList shown = a.shown();
    EXPECT_TRUE(shown.contains("Not available yet"));
    EXPECT_TRUE(shown.contains("App interaction isn’t available"));
    // Outside sample mode there is no state menu, and `menuOf()` reports the missing button as
    // null.
    EXPECT_EQ(a.menu(), nullptr);
    QStringList buttons;
    for (auto *b : allVisible<QAbstractButton>(a.view.get()))
        buttons << b->accessibleName();
    // Comparing the whole list shows that "Close" is the one visible button, so none of the
    // concept's actions can be reached here.
    EXPECT_EQ(buttons, QStringList{"Close"});
}

} // namespace
