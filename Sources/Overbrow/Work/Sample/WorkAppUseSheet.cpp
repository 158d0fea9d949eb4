/*
 * Builds the dialog's content from the draft and sends each click back to it. A click writes a
 * value to the draft, the draft's change signals ask for a rebuild, and buildContent() then reads
 * the draft again to pick the view. No widget is updated in place, so the step rows, the note and
 * the menu's tick agree with the draft only through that rebuild. Outside sample mode the body is
 * a fixed message.
 */
#include "Overbrow/Work/Sample/WorkAppUseSheet.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Work/Sample/WorkLoginPreview.h"
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/WorkUI.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

using namespace WorkSamplePieces;

WorkAppUseSheet::WorkAppUseSheet(WorkUI &ui, WorkSheetDraft &draft, QWidget *parent)
    : WorkSampleView(parent), ui_(ui), draft_(&draft) {
    setObjectName(QStringLiteral("workAppUseSheet"));
    // Its dialog window is named by its title.
    setWindowTitle(QStringLiteral("Guided app use"));
    fitHeightToWidth();
    // The running view needs the wider size: 20 pixels of margin, a preview that asks for at least
    // 260, a gap of 14, a step panel of 270 and 20 more of margin make 584, which fits in 660 but
    // not in 480.
    setFixedWidth(ui_.isSample() ? 660 : 480);
    // The clicks that change the draft come from buttons inside the content, so the rebuild is put
    // off: replacing the content at once could delete a button while its own signal is still being
    // handled.
    for (auto signal : {&WorkSheetDraft::appUseChanged, &WorkSheetDraft::showsRanChanged,
                        &WorkSheetDraft::asideChanged})
        connect(draft_, signal, this, [this] { rebuildLater(); });
    // This must run here and not in the base constructor. buildContent() is virtual, and the call
    // reaches this class's version, with ui_ and draft_ set, only once the body of this
    // constructor runs.
    rebuildNow();
}

WorkAppUseSheet::~WorkAppUseSheet() = default;

// The order carries meaning: stepRow() decides by index, the failure text names entry 2, and other
// texts say "2 of 4 steps". A step added, removed or moved needs changes in all of those places.
const QStringList &WorkAppUseSheet::steps() {
    static const QStringList list{QStringLiteral("Opened the local preview"),
                                  QStringLiteral("Signed in with the test account"),
                                  QStringLiteral("Checking the expired session"),
                                  QStringLiteral("Capture the result")};
    return list;
}

// Index and `stopped` settle every row but the third, which asks the draft once the check has
// ended. The four glyphs read ✓ ✓ ◉ ○ while running, ✓ ✓ ! – after a failure and ✓ ✓ – – after a
// stop.
WorkAppUseSheet::StepRow WorkAppUseSheet::stepRow(int index, bool stopped) const {
    const WorkDynamicColor done = WorkColor::dynamic(0x79A079);
    const WorkDynamicColor current = WorkColor::dynamic(0xC26748);
    if (index < 2)
        return {QStringLiteral("✓"), QStringLiteral("finished"), done};
    if (index == 2) {
        if (!stopped)
            return {QStringLiteral("◉"), QStringLiteral("in progress"), current};
        if (draft_->appUse() == WorkAppUseState::failed)
            return {QStringLiteral("!"), QStringLiteral("failed"), current};
        // The third row keeps the current-step colour although it shares its glyph and status with
        // the fourth, so the place where the check ended still stands out.
        return {QStringLiteral("–"), QStringLiteral("not run"), current};
    }
    if (!stopped)
        return {QStringLiteral("○"), QStringLiteral("waiting"), WorkColor::muted};
    return {QStringLiteral("–"), QStringLiteral("not run"), WorkColor::muted};
}

// Shows nothing by itself: the text appears when the rebuild reads it back in running() or in the
// permission view. The ended views don't show it.
void WorkAppUseSheet::note(const QString &text) {
    draft_->setAside(text);
}

// The widget is made without a parent, so the caller has to take it over. The outer column has no
// spacing and the title and body bring their own margins.
QWidget *WorkAppUseSheet::buildContent() {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 0);

    auto *title = new QHBoxLayout;
    title->setContentsMargins(23, 16, 23, 16);
    title->setSpacing(10);
    title->addWidget(new WorkBrandMark(30));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(
        new WorkLabel(QStringLiteral("Guided app use"), 14, QFont::Bold, WorkColor::ink));
    texts->addWidget(new WorkLabel(
        ui_.isSample() ? QStringLiteral("Concept only · no app is touched and nothing is running")
                       : QStringLiteral("Not available yet"),
        11, QFont::Normal, WorkColor::faint));
    title->addLayout(texts);
    title->addStretch(1);
    if (ui_.isSample())
        title->addWidget(stateMenu());
    // The dialog doesn't close its own window; it clears the current sheet in ui_ and leaves the
    // rest to the code that shows sheets.
    title->addWidget(new WorkSheetCloseButton([this] { ui_.setSheet(std::nullopt); }));
    column->addLayout(title);
    column->addWidget(divider());

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    if (ui_.isSample()) {
        body->addWidget(conceptView());
    } else {
        // The two empty values are the note and the action's label. With no label there is no
        // action to answer, so the callback does nothing.
        body->addWidget(new WorkRecoveryState(
            QStringLiteral("✦"), QStringLiteral("App interaction isn’t available"),
            QStringLiteral("Tarnwick doesn’t control other apps or check previews today."),
            std::nullopt, std::nullopt, [] {}));
    }
    column->addLayout(body);
    return content;
}

void WorkAppUseSheet::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkColor::surface.current());
}

// The menu belongs to the button, and the action group to the menu, so all of them go away with
// the button when the content is replaced. The tick is set from the draft each time the menu is
// built.
QWidget *WorkAppUseSheet::stateMenu() {
    auto *label = new WorkLabel(QStringLiteral("Sample ▾"), 11, QFont::DemiBold, WorkColor::muted);
    auto *button =
        new WorkSampleMenuButton(label, QMargins(8, 5, 8, 5), QStringLiteral("Sample controls"));
    button->setObjectName(QStringLiteral("workAppUseStateMenu"));
    auto *menu = new QMenu(button);
    menu->addSection(QStringLiteral("Show"));
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const WorkAppUseState state : allWorkAppUseStates()) {
        QAction *action = menu->addAction(workAppUseStateRawValue(state));
        action->setCheckable(true);
        action->setChecked(draft_->appUse() == state);
        group->addAction(action);
        // `triggered` fires when the user picks an action, not on setChecked(), so setting the
        // tick above can't write to the draft.
        connect(action, &QAction::triggered, this, [this, state] { draft_->setAppUse(state); });
    }
    button->setMenu(menu);
    return button;
}

QWidget *WorkAppUseSheet::conceptView() {
    switch (draft_->appUse()) {
    case WorkAppUseState::running:
        return running();
    case WorkAppUseState::stopped:
        return ended(QStringLiteral("■"), QStringLiteral("You stopped the check"),
                     QStringLiteral("2 of 4 steps finished. Nothing else will run."));
    case WorkAppUseState::failed:
        // The name comes from the same entry that stepRow() marks with "!", so the sentence and
        // the list can't name different steps.
        return ended(QStringLiteral("!"), QStringLiteral("The check failed"),
                     QStringLiteral("“") + steps()[2] +
                         QStringLiteral("” failed. Nothing else will run."));
    case WorkAppUseState::permission:
        // The action only leaves a note. The note takes the place of the default "Sample" line,
        // which is shown as long as the draft has none.
        return new WorkRecoveryState(
            QStringLiteral("◉"), QStringLiteral("App access is off"),
            DesktopWords::reword(
                u"Allow access in System Settings, or check the preview yourself."),
            draft_->aside().value_or(
                QStringLiteral("Sample · Tarnwick doesn’t ask for this permission today.")),
            DesktopWords::reword(u"Open System Settings"),
            [this] { note(DesktopWords::reword(u"Sample: System Settings was not opened.")); });
    }
    // Reached only by a value outside the four cases. An empty widget keeps buildContent() from
    // adding a null pointer to its layout.
    return new QWidget;
}

// Places the preview beside the step panel, with a status card below. The preview has the stretch,
// so it takes the width that the fixed panel leaves.
QWidget *WorkAppUseSheet::running() {
    auto *view = new QWidget;
    auto *column = WorkLayout::column(view, 12);

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->setAlignment(Qt::AlignTop);
    top->addWidget(new WorkLoginPreview, 1, Qt::AlignTop);

    auto *panel = new QWidget;
    auto *panelColumn = WorkLayout::column(panel, 0);
    auto *head = new QHBoxLayout;
    head->setSpacing(9);
    head->addWidget(new WorkBrandMark(30));
    auto *headTexts = new QVBoxLayout;
    headTexts->setSpacing(3);
    headTexts->addWidget(
        new WorkLabel(QStringLiteral("Checking the login flow"), 12, QFont::Bold, WorkColor::ink));
    headTexts->addWidget(new WorkLabel(QStringLiteral("Login session timeout · Local preview"), 10,
                                       QFont::Normal, WorkColor::faint));
    head->addLayout(headTexts, 1);
    panelColumn->addLayout(head);
    auto *list = stepList(false);
    // The panel's column has no spacing, so these margins make the gaps between the heading, the
    // steps and the stop button.
    list->setContentsMargins(0, 14, 0, 14);
    panelColumn->addWidget(list);
    auto *stop =
        button(QStringLiteral("Stop app interaction"), WorkButtonStyle::Kind::plain, [this] {
            // Cleared before the state changes, so the ended view opens with its steps folded away
            // and offers "View what ran".
            draft_->setShowsRan(false);
            draft_->setAppUse(WorkAppUseState::stopped);
        });
    stop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    panelColumn->addWidget(stop);
    auto *stepPanel = card(panel, 13, QMargins(16, 16, 16, 16));
    stepPanel->setFixedWidth(270);
    top->addWidget(stepPanel, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *status = new QWidget;
    auto *row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);
    row->addWidget(new WorkBrandMark(24), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new WorkLabel(QStringLiteral("Tarnwick is checking the preview"), 11,
                                   QFont::Bold, WorkColor::ink));
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new WorkLabel(QStringLiteral("You can stop the interaction at any time."), 11,
                                  QFont::Normal, WorkColor::muted));
    line->addWidget(textButton(
        QStringLiteral("View progress →"), 11, QFont::Normal, WorkColor::accentText,
        [this] { note(QStringLiteral("Sample: 2 of 4 steps are shown as finished.")); }));
    line->addStretch(1);
    texts->addLayout(line);
    // The line exists only while the draft holds a note, for example after "View progress" was
    // pressed.
    if (const auto &aside = draft_->aside()) {
        auto *shown = new WorkLabel(*aside, 10, QFont::Normal, WorkColor::faint);
        shown->setObjectName(QStringLiteral("workAppUseNote"));
        texts->addWidget(shown);
    }
    row->addLayout(texts, 1);
    column->addWidget(card(status, 12, QMargins(13, 13, 13, 13)));
    return view;
}

QWidget *WorkAppUseSheet::stepList(bool stopped) {
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("workAppUseSteps"));
    auto *column = WorkLayout::column(list, 11);
    for (int i = 0; i < steps().size(); ++i) {
        const StepRow row = stepRow(i, stopped);
        auto *label = new WorkLabel(row.glyph + QStringLiteral("   ") + steps()[i], 11,
                                    QFont::Normal, row.color);
        // The glyph and the colour carry the status for the eye only, so the spoken name puts it
        // in words: "Checking the expired session, in progress".
        label->setAccessibleName(steps()[i] + QStringLiteral(", ") + row.status);
        column->addWidget(label);
    }
    return list;
}

// Serves both the stopped and the failed state. "View what ran" is offered until it is pressed;
// the press sets a flag, and the rebuild comes back here without the button and with the list. The
// list tells the two states apart through stepRow().
QWidget *WorkAppUseSheet::ended(const QString &glyph, const QString &title, const QString &text) {
    auto *view = new QWidget;
    auto *column = WorkLayout::column(view, 10);
    column->addWidget(new WorkRecoveryState(
        glyph, title, text, QStringLiteral("Sample · Login session timeout"),
        draft_->showsRan() ? std::nullopt : std::optional(QStringLiteral("View what ran")),
        [this] { draft_->setShowsRan(true); }));
    if (draft_->showsRan()) {
        auto *list = stepList(true);
        column->addWidget(card(list, 9, QMargins(14, 14, 14, 14)));
    }
    column->addWidget(textButton(QStringLiteral("Replay the concept"), 11, QFont::Normal,
                                 WorkColor::accentText,
                                 [this] {
                                     // The state changes last, so the note and the list flag are
                                     // already reset when the running view returns. A note left
                                     // over would show up again in its status card.
                                     draft_->setAside(std::nullopt);
                                     draft_->setShowsRan(false);
                                     draft_->setAppUse(WorkAppUseState::running);
                                 }),
                      0, Qt::AlignHCenter);
    return view;
}

} // namespace overbrow
