/*
 * Builds the sample dialogs from a draft and routes their controls back into it. A control calls a
 * setter on the draft, the draft's signal asks for a rebuild, and buildContent draws the content
 * for the current sheet again. Changes to the goal or the note take a shorter path through
 * textsChanged, which updates the live editor and main button through the pointers kept from the
 * last build. Builders pass their parts to frame, which adds the avatar or brand mark and the
 * sample menu. Closing and opening a thread go through the shared WorkUI state.
 */
#include "Overbrow/Work/Sample/WorkSheetSample.h"

#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetEditor.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkSymbol.h"
#include "Overbrow/Work/WorkUI.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace overbrow {

using namespace WorkSamplePieces;

WorkSheetSample::WorkSheetSample(WorkSheet sheet, std::optional<QString> subject, WorkUI &ui,
                                 WorkSheetDraft &draft, std::function<void()> chooseAgentsTab,
                                 QWidget *parent)
    : WorkSampleView(parent), sheet_(sheet), subject_(std::move(subject)), ui_(ui), draft_(&draft),
      chooseAgentsTab_(std::move(chooseAgentsTab)) {
    setObjectName(QStringLiteral("workSheetSample"));
    fitHeightToWidth();
    // The draft outlives the dialog, so every connection names this as its receiver: Qt then drops
    // it when the dialog is destroyed, and a late change in the draft cannot call into a dead
    // dialog.
    WorkSheetDraft *d = draft_;
    // Everything but the typed texts redraws the dialog; the texts only update what depends on
    // them, so that typing keeps its focus and cursor.
    for (auto signal : {&WorkSheetDraft::suggestionChanged, &WorkSheetDraft::repositoryChanged,
                        &WorkSheetDraft::agentChanged, &WorkSheetDraft::choiceChanged,
                        &WorkSheetDraft::sessionPreviewChanged, &WorkSheetDraft::attachmentChanged,
                        &WorkSheetDraft::phaseChanged, &WorkSheetDraft::submittedChanged,
                        &WorkSheetDraft::asideChanged, &WorkSheetDraft::sampleOutcomeChanged})
        connect(d, signal, this, [this] { rebuildLater(); });
    connect(d, &WorkSheetDraft::goalChanged, this, [this] { textsChanged(); });
    connect(d, &WorkSheetDraft::noteChanged, this, [this] { textsChanged(); });
    // The base class is fully constructed by now, so the virtual buildContent reaches this class.
    // The same call from the WorkSampleView constructor would hit the pure virtual.
    rebuildNow();
}

WorkSheetSample::~WorkSheetSample() = default;

// ---- Fixed tables

const QList<WorkSheetSample::Suggestion> &WorkSheetSample::suggestions() {
    // Built at the first call and kept until the program ends, so callers may hold the returned
    // reference. The other tables below work the same way.
    static const QList<Suggestion> table{
        {QStringLiteral("✦   Research a question"),
         QStringLiteral("What approaches should we consider?")},
        {QStringLiteral("⌁   Fix a problem"),
         QStringLiteral("What did you expect to happen instead?")},
    };
    return table;
}

const QStringList &WorkSheetSample::repositories() {
    static const QStringList options{QStringLiteral("tarnwick-desktop"),
                                     QStringLiteral("tarnwick-web")};
    return options;
}

const QStringList &WorkSheetSample::agents() {
    static const QStringList options{QStringLiteral("Codex  ·  Local"),
                                     QStringLiteral("Claude Code  ·  Local")};
    return options;
}

QString WorkSheetSample::agentName(const QString &agent) {
    // The two spaces before the dot are part of the search, so the name has no trailing blanks:
    // "Name  ·  Local" has its match at 4 and gives "Name". A text without the separator is
    // returned whole.
    const qsizetype at = agent.indexOf(QStringLiteral("  ·"));
    return at < 0 ? agent : agent.left(at);
}

const QList<WorkSheetSample::Choice> &WorkSheetSample::choices() {
    static const QList<Choice> table{
        {QStringLiteral("Keep the agent independent"),
         QStringLiteral("Reconnect if it is still running. More reliable continuity, with extra "
                        "lifecycle work.")},
        {QStringLiteral("Restore the conversation first"),
         QStringLiteral("Start simpler. Running work may need to be restarted.")},
    };
    return table;
}

const QList<WorkSheetSample::SessionState> &WorkSheetSample::sessionStates() {
    // The reworded texts are computed with the table, once, at the first call; later calls return
    // the same wording.
    static const QList<SessionState> table{
        {QStringLiteral("Running"), QStringLiteral("◉"),
         QStringLiteral("Your agent is still working"),
         DesktopWords::reword(
             u"The agent is running on this Mac. Your thread and its context are ready "
             "whenever you want to check in."),
         QStringLiteral("Open live work →")},
        {QStringLiteral("Disconnected"), QStringLiteral("⌁"),
         QStringLiteral("Connection unavailable"),
         QStringLiteral("Tarnwick can’t reach the agent right now. It may still be running; we’ll "
                        "check again when the connection returns."),
         QStringLiteral("Try reconnecting →")},
        {QStringLiteral("Interrupted"), QStringLiteral("◷"), QStringLiteral("Work was interrupted"),
         DesktopWords::reword(
             u"Your Mac went to sleep while the local agent was working. The thread is "
             "saved, but this session is no longer running."),
         QStringLiteral("Review and resume →")},
    };
    return table;
}

// ---- Dispatch and frame

QWidget *WorkSheetSample::buildContent() {
    // Not every sheet or phase makes an editor or a main button. Cleared here, the pointers stay
    // null in those cases and textsChanged skips them, instead of writing to widgets of the
    // content being replaced.
    editor_ = nullptr;
    primary_ = nullptr;
    switch (sheet_) {
    case WorkSheet::newWork:
        return newWork();
    case WorkSheet::decide:
        return decide();
    case WorkSheet::review:
        return review();
    case WorkSheet::sessionState:
        return sessionState();
    case WorkSheet::addContext:
        return addContext();
    // These sheets have no form here and get an empty widget, so the caller still receives a valid
    // one. Naming them instead of using a default lets the compiler warn when a new sheet is added
    // to the enum.
    case WorkSheet::settings:
    case WorkSheet::newWorkspace:
    case WorkSheet::appUse:
        break;
    }
    return new QWidget;
}

QWidget *WorkSheetSample::frame(int width, const QString &title, const QString &subtitle,
                                bool brand, QList<QWidget *> content, QList<QWidget *> actions) {
    // The cast gives both branches of the conditional one type, as the two widget classes do not
    // convert to each other. The avatar is drawn from the title of the item the dialog is about.
    QWidget *leading = brand ? static_cast<QWidget *>(new WorkBrandMark(30))
                             : new WorkAvatar(item(sheet_, subject_).title, 34);
    // aside() returns null when there is nothing to say, so builders can list its result
    // unchecked. The actions are not filtered and must not contain null.
    content.removeAll(nullptr);
    return new WorkSheetFrame(
        width, title, subtitle, [this] { close(); }, leading, sampleMenu(), content, actions);
}

QWidget *WorkSheetSample::flexible() const {
    return new WorkSheetSpacer;
}

// Made afresh with every build, so the checked outcome follows the draft. The decide sheet shows
// dots instead of the "Sample" label and adds an entry that opens the thread.
QWidget *WorkSheetSample::sampleMenu() {
    const bool decideSheet = sheet_ == WorkSheet::decide;
    auto *label = new WorkLabel(decideSheet ? QStringLiteral("···") : QStringLiteral("Sample ▾"),
                                11, QFont::DemiBold, WorkColor::muted);
    auto *button =
        new WorkSampleMenuButton(label, QMargins(8, 5, 8, 5),
                                 decideSheet ? QStringLiteral("More options, sample controls")
                                             : QStringLiteral("Sample controls"));
    button->setObjectName(QStringLiteral("workSampleControls"));
    // setMenu does not take ownership; as a child of the button, the menu is deleted together with
    // it at the next rebuild.
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("workSampleControlsMenu"));
    // Just these sheets offer a choice of outcome; the others get the menu without the "Simulate"
    // section.
    const bool simulates =
        sheet_ == WorkSheet::newWork || decideSheet || sheet_ == WorkSheet::addContext;
    if (simulates) {
        menu->addSection(QStringLiteral("Simulate"));
        auto *group = new QActionGroup(menu);
        group->setExclusive(true);
        for (const WorkSampleOutcome outcome : allWorkSampleOutcomes()) {
            QAction *action = menu->addAction(workSampleOutcomeTitle(outcome));
            action->setCheckable(true);
            action->setChecked(draft_->sampleOutcome() == outcome);
            group->addAction(action);
            // triggered fires on the user's pick but not on the setChecked above, so building the
            // menu never writes to the draft.
            connect(action, &QAction::triggered, this,
                    [this, outcome] { draft_->setSampleOutcome(outcome); });
        }
        menu->addSeparator();
    }
    if (sheet_ == WorkSheet::addContext) {
        menu->addAction(QStringLiteral("Show “permission needed”"), this,
                        [this] { draft_->setPhase(WorkActionPhase::permissionNeeded()); });
    }
    if (decideSheet)
        menu->addAction(QStringLiteral("Open thread"), this, [this] { openThread(); });
    menu->addAction(QStringLiteral("Guided app use (concept)…"), this,
                    [this] { ui_.setSheet(WorkSheet::appUse); });
    menu->addAction(QStringLiteral("Start this dialog over"), this, [this] {
        // A simulated outcome still on its way belongs to the action before the reset: it
        // must not land in the form that starts over.
        draft_->cancelSimulation();
        draft_->reset();
    });
    button->setMenu(menu);
    return button;
}

// Makes a pull-down whose visible text is the given label; the selection itself goes to the
// accessible description and the check mark. The caller must therefore pass a label that shows the
// same selection. The choice is handed to `choose`, and the face changes only when the content is
// built again.
QWidget *WorkSheetSample::picker(const QString &title, const QString &selection,
                                 const QStringList &options,
                                 std::function<void(const QString &)> choose, QWidget *label) {
    auto *face = new QWidget;
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(workSymbol(QStringLiteral("chevron.down"), 9, WorkColor::faint));
    auto *button = new WorkSampleMenuButton(face, QMargins(11, 11, 11, 11), title);
    button->setAccessibleDescription(selection);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *menu = new QMenu(button);
    auto *group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const QString &option : options) {
        QAction *action = menu->addAction(option);
        action->setCheckable(true);
        // Matched by exact text: a selection that is not among the options leaves the menu with
        // nothing checked.
        action->setChecked(option == selection);
        group->addAction(action);
        // Both are captured by copy, because the pick comes long after this method has returned
        // and its references have ended.
        connect(action, &QAction::triggered, this, [choose, option] { choose(option); });
    }
    button->setMenu(menu);
    return button;
}

// Null when the draft holds no aside. Callers must check for it or pass the result through frame,
// which drops nulls from the content.
QWidget *WorkSheetSample::aside() const {
    if (!draft_->aside())
        return nullptr;
    auto *banner = new WorkBanner(*draft_->aside());
    banner->setObjectName(QStringLiteral("workSampleAside"));
    return banner;
}

// A card that assistive technology meets as one item: the glyph is marked decorative, and the
// card's name joins the two texts, so title "A" and text "B" give "A, B".
QWidget *WorkSheetSample::box(const QString &glyph, WorkDynamicColor color, const QString &title,
                              const QString &text) {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *mark = new WorkLabel(glyph, 11, QFont::Bold, color);
    WorkAccessibility::markDecorative(mark);
    head->addWidget(mark);
    head->addWidget(new WorkLabel(title, 11, QFont::Bold, WorkColor::ink), 1);
    column->addLayout(head);
    column->addWidget(new WorkParagraph({{text}}, 11, WorkColor::muted, 2));
    // Takes up spare height, so the texts stay at the top when the card is made taller than they
    // need.
    column->addStretch(1);
    auto *card = WorkSamplePieces::card(content, 9, QMargins(12, 12, 12, 12));
    card->setAccessibleName(title + QStringLiteral(", ") + text);
    WorkAccessibility::markCombined(card);
    return card;
}

// A click only stores an aside in the draft. Its asideChanged signal rebuilds the content, and the
// message then appears where the builder places the aside.
QWidget *WorkSheetSample::mic() {
    // Dictation would reach the outside app Hex, which sample mode never does.
    auto *button = textButton(QStringLiteral("◉  Speak"), 11, QFont::DemiBold, WorkColor::muted,
                              [this] { note(QStringLiteral("Hex was not opened.")); });
    button->setObjectName(QStringLiteral("workSampleSpeak"));
    workSetPlainToolTip(
        button, QStringLiteral("Dictate with Hex. The words appear here for you to check."));
    return button;
}

// ---- Actions

void WorkSheetSample::close() {
    // Hides QWidget::close, which is not virtual: inside this class the name means clearing the
    // shared sheet, while a call through a QWidget pointer still closes the widget itself. The
    // draft is left as it is.
    ui_.setSheet(std::nullopt);
}

// Uses the same item lookup as the avatar in frame, so the thread opened is that of the work
// shown. The sheet is cleared last, when nothing more has to be read from the dialog.
void WorkSheetSample::openThread() {
    ui_.setRoute(WorkRoute::thread(item(sheet_, subject_).id));
    ui_.setSheet(std::nullopt);
}

// The draft holds a single aside, so a new note replaces the one before it.
void WorkSheetSample::note(const QString &text) {
    // In the desktop's words as a whole, so that a word after "Sample: " keeps its letter case.
    draft_->setAside(DesktopWords::reword(QStringLiteral("Sample: ") + text));
}

// editorDim_ records whether the note was empty when the composer was last built. Typing "a" into
// an empty note flips that and asks for a rebuild, which also sets the button; going on to "ab"
// does not, and is handled in place below.
void WorkSheetSample::textsChanged() {
    if (sheet_ == WorkSheet::addContext && editorDim_ != draft_->note().isEmpty()) {
        // The placeholder shows only while the note is empty.
        rebuildLater();
        return;
    }
    // Text typed in the editor comes back here by way of the draft, and a text changed elsewhere
    // in the draft reaches the editor by the same path.
    if (editor_) {
        const QString &text = sheet_ == WorkSheet::newWork ? draft_->goal() : draft_->note();
        editor_->setText(text);
    }
    // Has to agree with the state the button is built with, or it would jump at the next rebuild.
    // A goal of blanks trims to nothing and keeps the button disabled; a pending action disables
    // it whatever the text. Sheets other than these two keep the state they were built with.
    if (primary_) {
        const bool pending = draft_->phase().isPending();
        if (sheet_ == WorkSheet::newWork)
            primary_->setEnabled(!pending && !Text::trimmed(draft_->goal()).isEmpty());
        else if (sheet_ == WorkSheet::addContext)
            primary_->setEnabled(!pending && canSend(*draft_));
    }
}

} // namespace overbrow
