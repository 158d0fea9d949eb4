/*
 * Builds the sheet that asks for one decision, as a sample whose texts say that nothing is sent.
 * The draft's phase picks both body and footer: a notice while pending, a result when done, and
 * otherwise the options, with a banner on top after a failure. A click on an option writes the
 * choice to the draft, and the main button hands the chosen title to the draft's simulate() call,
 * so the draft carries the state from one build of the sheet to the next.
 */
#include "Overbrow/Work/Sample/WorkSheetSample.h"
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetOption.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkUI.h"

namespace overbrow {

QWidget *WorkSheetSample::decide() {
    using namespace WorkSamplePieces;
    const WorkActionPhase phase = draft_->phase();
    const WorkItem subject = item(sheet_, subject_);
    // Both notices pass std::nullopt as their action label, so the callback that goes with it has
    // nothing to do.
    const auto nothing = [] {};
    QList<QWidget *> content;
    QList<QWidget *> actions;
    if (phase.isPending()) {
        content << new WorkRecoveryState(
            QStringLiteral("◌"), QStringLiteral("Sending your choice…"), draft_->submitted(),
            QStringLiteral("Sample · nothing is being sent."), std::nullopt, nothing);
    } else if (phase.isDone()) {
        content << new WorkRecoveryState(
            QStringLiteral("✓"), QStringLiteral("Choice recorded"),
            draft_->submitted() + QStringLiteral(". The plan will follow."),
            QStringLiteral("Sample · nothing was actually recorded."), std::nullopt, nothing);
    } else {
        // A failure only adds the banner. The same options follow, and the earlier choice is still
        // marked because it lives in the draft.
        if (phase.isFailed())
            content << new WorkBanner(QStringLiteral(
                "Not sent. Your choice is still selected. (Sample · simulated failure.)"));
        content << new WorkSectionLabel(QStringLiteral("A decision before the plan"));
        auto *question = new WorkLabel(QStringLiteral("How should sessions survive a restart?"), 14,
                                       QFont::Bold, WorkColor::ink);
        WorkAccessibility::markHeading(question);
        content << question;
        content << wrapped(QStringLiteral("Both options restore the conversation. The difference "
                                          "is what happens to a running agent."),
                           11, QFont::Normal, WorkColor::muted);
        for (int i = 0; i < choices().size(); ++i) {
            // The index is captured by value, since the click comes long after the loop variable
            // is gone.
            content << new WorkSheetOption(choices()[i].title, choices()[i].text,
                                           i == draft_->choice(),
                                           [this, i] { draft_->setChoice(i); });
        }
        content << aside();
    }

    if (phase.isDone()) {
        actions << new WorkSheetHint(subject.title) << flexible();
        actions << new WorkSheetButton(QStringLiteral("Done"), true, false, [this] { close(); });
    } else {
        actions << textButton(QStringLiteral("Open full research ↗"), 11, QFont::Normal,
                              WorkColor::faint, [this] {
                                  ui_.setRoute(WorkRoute::thread(QStringLiteral("restore")));
                                  ui_.setSheet(std::nullopt);
                              });
        actions << flexible();
        auto *choose = new WorkSheetButton(
            phase.isFailed() ? QStringLiteral("Try again") : QStringLiteral("Choose & continue"),
            true, phase.isPending(), [this] {
                // Keeps the index inside the list: with two options, a stored 5 becomes 1 and -1
                // becomes 0. choices() must not be empty, as the upper bound would then be -1,
                // below the lower one, which std::clamp does not allow.
                const int at = std::clamp(draft_->choice(), 0, int(choices().size()) - 1);
                draft_->simulate(choices()[at].title, QStringLiteral("Not sent."));
            });
        // Assigned in this branch only; the Done button of the finished state is not stored in
        // primary_.
        primary_ = choose;
        actions << choose;
    }
    return frame(420, subject.title, QStringLiteral("Needs your input · just now"), false, content,
                 actions);
}

} // namespace overbrow
