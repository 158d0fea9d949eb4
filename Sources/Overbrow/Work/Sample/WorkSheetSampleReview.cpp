/*
 * Builds two sample sheets: one presents finished work for review, the other shows a saved session
 * in a state the user can switch to compare. Both take their subject from item(), gather content
 * and action widgets in two lists and pass these to frame(). The review texts written here are
 * fixed apart from the subject's title, while the session sheet reads a preview index from the
 * draft and its chips write that index back. Actions with nothing behind them call note() with the
 * reason.
 */
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/Sample/WorkSheetSample.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetStatusPanel.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

using namespace WorkSamplePieces;

QWidget *WorkSheetSample::review() {
    const WorkItem subject = item(sheet_, subject_);
    QList<QWidget *> content;

    WorkSampleChip::Look pill;
    pill.pixelSize = 10;
    pill.weight = QFont::Bold;
    pill.padding = QMargins(8, 5, 8, 5);
    pill.fill = WorkColor::pill;
    pill.text = WorkColor::green;
    auto *status = new WorkSampleChip(QStringLiteral("✓   Ready for your review"), pill);
    // The chip is a button by type, as the clickable ones in sessionState() show. Here it is a
    // plain label, so it takes no keyboard focus, lets mouse events pass through and keeps the
    // normal cursor.
    status->setFocusPolicy(Qt::NoFocus);
    status->setAttribute(Qt::WA_TransparentForMouseEvents);
    status->setCursor(Qt::ArrowCursor);
    // A status, not a control: read as its words, without the mark.
    status->setAccessibleName(QStringLiteral("Ready for your review"));
    WorkAccessibility::markText(status);
    auto *statusRow = new QWidget;
    auto *statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(status);
    // The stretch takes the spare width, so the chip keeps its own size at the leading edge
    // instead of filling the row.
    statusLayout->addStretch(1);
    content << statusRow;

    auto *heading = new QWidget;
    auto *headingLayout = WorkLayout::column(heading, 0, QMargins(0, 4, 0, 0));
    headingLayout->addWidget(new WorkSheetHeading(
        QStringLiteral("Your work is here when you return."),
        QStringLiteral("The thread and its messages now reopen after restarting Tarnwick. The "
                       "agent also added a clear interrupted state.")));
    content << heading;

    auto *boxes = new QWidget;
    auto *row = new QHBoxLayout(boxes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Both boxes get a stretch factor of 1, which shares the row's width evenly between them
    // whatever the length of their texts.
    row->addWidget(box(QStringLiteral("✓"), WorkColor::dynamic(0x77A078),
                       QStringLiteral("What was verified"),
                       QStringLiteral("12 persistence tests passed, including restoring an "
                                      "interrupted thread.")),
                   1);
    row->addWidget(box(QStringLiteral("◐"), WorkColor::dynamic(0xC78951),
                       QStringLiteral("What remains"),
                       QStringLiteral("Reconnecting to a live agent is a separate task. SSH sleep "
                                      "behavior wasn’t tested.")),
                   1);
    content << boxes;
    content << box(QStringLiteral("▤"), WorkColor::ink, QStringLiteral("Changes & evidence"),
                   QStringLiteral("3 files changed   ·   Test results   ·   Original task and "
                                  "research"));
    content << aside();

    QList<QWidget *> actions;
    actions << textButton(QStringLiteral("Ask a question in the thread ↗"), 11, QFont::Normal,
                          WorkColor::faint, [this] { openThread(); });
    actions << flexible();
    // Still offered as a button, but a click only leaves a note saying that there is nothing to
    // open.
    actions << new WorkSheetButton(QStringLiteral("View test results"), false, false, [this] {
        note(QStringLiteral("there are no test results to open."));
    });
    actions << new WorkSheetButton(QStringLiteral("Open diff ↗"), true, false,
                                   [this] { note(QStringLiteral("there is no diff to open.")); });
    // The title is fixed, and the subject appears only in the subtitle: an item titled "Login"
    // would read "Login  /  Ready to review".
    return frame(610, QStringLiteral("Restore work thread history"),
                 subject.title + QStringLiteral("  /  Ready to review"), false, content, actions);
}

QWidget *WorkSheetSample::sessionState() {
    const WorkItem subject = item(sheet_, subject_);
    // Keeps the index usable for the panel: with four states, a stored 9 becomes 3 and -1 becomes
    // 0. sessionStates() must hold at least one entry, or the upper bound falls below the lower
    // one.
    const int current = std::clamp(draft_->sessionPreview(), 0, int(sessionStates().size()) - 1);
    // The reference needs sessionStates() to hand out a list that outlives this call. If it
    // returned a list by value, the temporary would be gone after this statement and the reference
    // would dangle.
    const SessionState &state = sessionStates()[current];
    QList<QWidget *> content;
    content << new WorkSheetHeading(QStringLiteral("Welcome back to your work."),
                                    QStringLiteral("Your conversation, research, and decisions are "
                                                   "saved. The agent’s state is shown below."));

    auto *chooser = new QWidget;
    auto *row = new QHBoxLayout(chooser);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(6);
    for (int i = 0; i < sessionStates().size(); ++i) {
        // Compares with the stored index, not the clamped one, so a stored value outside the list
        // leaves all chips unchecked while the panel still shows the nearest state.
        const bool selected = i == draft_->sessionPreview();
        WorkSampleChip::Look look;
        look.pixelSize = 11;
        look.padding = QMargins(10, 6, 10, 6);
        look.radius = 13;
        look.fill = selected ? WorkColor::brown : WorkColor::card;
        look.border = selected ? WorkColor::brown : WorkColor::line;
        look.text = selected ? WorkColor::surface : WorkColor::dynamic(0x8C7D70);
        auto *chip = new WorkSampleChip(sessionStates()[i].name, look);
        // The visible text is just the state's name; the spoken name adds that pressing the chip
        // previews that state.
        chip->setAccessibleName(QStringLiteral("Preview ") + sessionStates()[i].name);
        chip->setCheckable(true);
        chip->setChecked(selected);
        // Switching the state also clears the aside, so that a remark left under the previous
        // preview does not stay beside the new one.
        connect(chip, &QAbstractButton::clicked, this, [this, i] {
            draft_->setSessionPreview(i);
            draft_->setAside(std::nullopt);
        });
        row->addWidget(chip);
    }
    // Pushes the hint that follows to the far end of the row, away from the chips.
    row->addStretch(1);
    row->addWidget(
        new WorkLabel(QStringLiteral("Click to compare"), 10, QFont::DemiBold, WorkColor::faint));
    content << chooser;

    // The button text comes from the chosen state, but the click does the same for all states: it
    // leaves a note.
    content << new WorkSheetStatusPanel(state.glyph, state.title, state.copy, state.action, [this] {
        note(QStringLiteral("there is no agent session to act on."));
    });

    // The item with the id "restore" has its own sentence; others show their subtitle. item()
    // falls back to that id for sheets other than addContext, so a missing or unknown subject also
    // ends up with this sentence when the board has such an item.
    const QString detail =
        subject.id == QLatin1String("restore")
            ? QStringLiteral("The research brief was completed. The proposed implementation task "
                             "had not started.")
            : subject.subtitle;
    auto *progress = new WorkParagraph(
        {{QStringLiteral("Last known progress"), QFont::Bold, WorkColor::dynamic(0x665448)},
         {QStringLiteral("   ") + detail}},
        11, WorkColor::muted, 2);
    // Gives the paragraph a name by which QObject::findChild can reach it.
    progress->setObjectName(QStringLiteral("workSampleProgress"));
    content << card(progress, 10, QMargins(14, 12, 14, 12), WorkColor::dynamic(0xFFF9F1));
    content << aside();

    QList<QWidget *> actions;
    actions << new WorkSheetHint(DesktopWords::reword(u"Local Mac   ·   Last checked just now"));
    actions << flexible();
    actions << new WorkSheetButton(QStringLiteral("Open thread"), false, false,
                                   [this] { openThread(); });
    return frame(520, subject.title, QStringLiteral("tarnwick-desktop  /  Last active yesterday"),
                 false, content, actions);
}

} // namespace overbrow
