/*
 * Builds the sheet for starting a piece of work, as a sample that runs no agent. The phase in the
 * draft selects the view: the form, a starting notice, a finished notice, or a failure notice with
 * a way to the agent settings. The editor, chips and pickers write straight into the draft and are
 * filled from it, so the goal, repository and agent are still there when the user comes back from
 * a failure. The start and retry buttons both go through start().
 */
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/Glance/WorkSettingsRoute.h"
#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/Sample/WorkSheetSample.h"
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetEditor.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkUI.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>

namespace overbrow {

// Hands the draft two texts: the goal, and a failure sentence made of the agent's display name
// followed by the reworded "isn’t connected" part. Called both for the first try and for a retry,
// it reads the goal and agent afresh, so changes made in between are picked up.
void WorkSheetSample::start() {
    draft_->simulate(draft_->goal(), agentName(draft_->agent()) +
                                         DesktopWords::reword(u" isn’t connected on this Mac."));
}

QWidget *WorkSheetSample::newWork() {
    const WorkActionPhase phase = draft_->phase();
    const QString agent = agentName(draft_->agent());
    const QString repository = draft_->repository();
    const auto nothing = [] {};
    QList<QWidget *> content;
    QList<QWidget *> actions;
    using K = WorkActionPhase::Kind;
    // There is no default case, so a kind that is not listed here would give a frame with neither
    // content nor actions.
    switch (phase.kind()) {
    case K::pending:
    case K::idle:
    case K::unknown:
    case K::permissionNeeded:
        // Pending shares this case with the form because the footer is the same for both; only the
        // content differs.
        if (phase.kind() == K::pending) {
            content << new WorkRecoveryState(
                QStringLiteral("◌"), QStringLiteral("Starting ") + agent + QStringLiteral("…"),
                QStringLiteral("Preparing ") + repository + QStringLiteral("."),
                QStringLiteral("Sample · nothing is being started."), std::nullopt, nothing);
        } else {
            content << new WorkSheetHeading(
                QStringLiteral("What would you like to work on?"),
                QStringLiteral("Start with a question, an idea, or something you want to change."));
            content << new WorkSheetFieldLabel(QStringLiteral("Your goal"));
            // Used to pick the prompt for the editor: with three suggestions, a stored 7 becomes 2
            // and -1 becomes 0. The list must not be empty. The chips below compare with the
            // stored value itself, so at -1 no chip is checked while the first prompt is still
            // used.
            const int suggestion =
                std::clamp(draft_->suggestion(), 0, int(suggestions().size()) - 1);
            auto *editor = new WorkSheetEditor(QStringLiteral("Your goal"), draft_->goal(), 36,
                                               suggestions()[suggestion].prompt);
            // The object name lets code outside this class find the inner text field with
            // QObject::findChild.
            editor->editor()->setObjectName(QStringLiteral("workSampleGoal"));
            // Every edit goes to the draft at once, so the text does not depend on this editor
            // staying alive.
            connect(editor, &WorkSheetEditor::textEdited, this,
                    [this](const QString &text) { draft_->setGoal(text); });
            editor_ = editor;
            content << editor << mic();

            // Created without a parent. Installing the layout on this widget makes the chips added
            // to the row its children, so they are deleted together with it.
            auto *chips = new QWidget;
            auto *row = new QHBoxLayout(chips);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(6);
            for (int i = 0; i < suggestions().size(); ++i) {
                const bool chosen = i == draft_->suggestion();
                WorkSampleChip::Look look;
                look.pixelSize = 10;
                look.padding = QMargins(9, 6, 9, 6);
                look.fill = chosen ? WorkColor::attention : WorkColor::dynamic(0xF4EFE8);
                look.text = WorkColor::dynamic(0x89796D);
                auto *chip = new WorkSampleChip(suggestions()[i].title, look);
                // A checkable button toggles itself when clicked. The draft holds the real choice,
                // and the checked state is set from it whenever this sheet is built.
                chip->setCheckable(true);
                chip->setChecked(chosen);
                connect(chip, &QAbstractButton::clicked, this,
                        [this, i] { draft_->setSuggestion(i); });
                row->addWidget(chip);
            }
            row->addStretch(1);
            content << chips;

            content << new WorkSheetFieldLabel(QStringLiteral("Repository"));
            content << picker(
                QStringLiteral("Repository"), repository, repositories(),
                [this](const QString &option) { draft_->setRepository(option); },
                (new WorkParagraph({{QStringLiteral("▱   ")}, {repository, QFont::Bold}}, 12,
                                   WorkColor::ink))
                    ->singleLine());
            content << new WorkSheetFieldLabel(QStringLiteral("Agent"));
            // The picker gets the agent value as the draft stores it, and setAgent() takes an
            // option of the same kind; only the visible label uses the display name from
            // agentName().
            content << picker(
                QStringLiteral("Agent"), draft_->agent(), agents(),
                [this](const QString &option) { draft_->setAgent(option); },
                (new WorkParagraph({{QStringLiteral("✦   ")},
                                    {agent, QFont::Bold},
                                    {QStringLiteral("   ")},
                                    {QStringLiteral("·   Local"), QFont::Normal, WorkColor::faint}},
                                   12, WorkColor::ink))
                    ->singleLine());
            content << aside();
        }
        actions << new WorkSheetHint(QStringLiteral("You can change these later.")) << flexible();
        actions << new WorkSheetButton(QStringLiteral("Cancel"), false, false, [this] { close(); });
        {
            // The flag is true while a start is pending or when the goal holds nothing but white
            // space: three spaces trim to an empty string. start() tests neither condition itself.
            auto *go = new WorkSheetButton(
                QStringLiteral("Start work   →"), true,
                phase.isPending() || Text::trimmed(draft_->goal()).isEmpty(), [this] { start(); });
            primary_ = go;
            actions << go;
        }
        break;
    case K::done:
        content << new WorkRecoveryState(
            QStringLiteral("✦"), QStringLiteral("This is where work would begin"),
            agent + QStringLiteral(" would start in ") + repository + QStringLiteral("."),
            QStringLiteral("Sample · no work was started and no agent is running."), std::nullopt,
            nothing);
        actions << new WorkSheetHint(QStringLiteral("Sample")) << flexible();
        actions << new WorkSheetButton(QStringLiteral("Done"), true, false, [this] { close(); });
        break;
    case K::failed:
        content << new WorkRecoveryState(
            QStringLiteral("!"), QStringLiteral("Work didn’t start"),
            agent + DesktopWords::reword(u" isn’t connected on this Mac. Your goal is still here."),
            QStringLiteral("Sample · simulated failure."), QStringLiteral("Set up ") + agent,
            [this] {
                // The tab is chosen before the settings sheet is shown, so that it can open on the
                // agents tab. The callback takes precedence when one is set; otherwise the shared
                // settings route is told.
                if (chooseAgentsTab_)
                    chooseAgentsTab_();
                else
                    WorkSettingsRoute::shared().setTab(WorkSettingsTab::agents);
                ui_.setSheet(WorkSheet::settings);
            });
        actions << new WorkSheetHint(QStringLiteral("New work")) << flexible();
        // Only the phase changes. The goal stays in the draft, so the form comes back with the
        // text already filled in.
        actions << new WorkSheetButton(QStringLiteral("Back to your goal"), false, false,
                                       [this] { draft_->setPhase(WorkActionPhase::idle()); });
        actions << new WorkSheetButton(QStringLiteral("Try again"), true, false,
                                       [this] { start(); });
        break;
    }
    return frame(520, QStringLiteral("New work"),
                 QStringLiteral("A little space for what you’re working on"), true, content,
                 actions);
}

} // namespace overbrow
