/*
 * Shows the handoff draft held by HandoffComposeStore and passes the user's edits and commands
 * back to it. Typing hands the editors' text to the store, Return asks it to rebuild, and Start
 * and Discard call it directly. Nothing is updated on screen by those calls themselves: the
 * store's signals lead to the show methods, which read its current state. The draft decides
 * whether the main area is visible, while the request and the compose error are shown
 * independently of it. The store is held by reference and must outlive the section.
 */
#include "Overbrow/Tabs/Handoff/HandoffComposeSection.h"

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataEditor.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Design/WellFrame.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Tabs/Handoff/PacketInspectorView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

const QString kEditHelp = QStringLiteral(
    "User-editable, empty by default. Return (or Start) recomposes the draft \u2014 the packet "
    "is re-signed with your edits.");

DataText *sansData(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
                   const QString &name = {}) {
    auto *line = new DataText(text, color, name);
    line->setTextFont(Look::sans(size, weight));
    return line;
}

// The label over a well that holds a multi-line editor of one item per line.
QWidget *editField(const QString &label, DataEditor *editor) {
    auto *field = new QWidget;
    auto *stack = new QVBoxLayout(field);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(new LookLabel(label, Look::sans(9, QFont::DemiBold), Look::textTertiary()));
    // Both editors share this set-up; a Return then raises the submitted signal that the
    // constructor connects to a rebuild.
    editor->setToolTip(kEditHelp);
    editor->setSubmitsOnReturn(true);
    stack->addWidget(new WellFrame(editor, {4, 4, 4, 4}));
    return field;
}

// Empty when the packet names no agent; the callers pass that on to cliWord, and startHelp words
// it as "none".
std::optional<tarnwick::AgentKind> destination(const HandoffCompose::Draft &draft) {
    return draft.packet.destination.agent;
}

QString q(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

// The CLI word decides which text is used. If there is none, the help names the agent that could
// not be mapped, so the user can tell an unmapped agent from a missing one.
QString HandoffComposeSection::startHelp(const HandoffCompose::Draft &draft) {
    if (const auto word = HandoffLaunch::cliWord(destination(draft)))
        return QStringLiteral("Explicit, human-invoked launch: runs `") + *word +
               QStringLiteral(" -p <the armored packet>` in the session's working directory. The "
                              "route passes the same policy evaluation the hook sink uses; a "
                              "block rule refuses with its reason.");
    const auto agent = destination(draft);
    const QString named =
        agent ? QString::fromUtf8(tarnwick::rawValue(*agent)) : QStringLiteral("none");
    return QStringLiteral("No CLI mapping for this destination (") + named +
           QStringLiteral(") \u2014 the packet stays composed and previewable");
}

// Rests on the same lookup as startHelp and startEnabled, so caption, tooltip and button agree. A
// word of `foo` gives "will run: foo -p <handoff packet>".
QString HandoffComposeSection::startCaption(const HandoffCompose::Draft &draft) {
    if (const auto word = HandoffLaunch::cliWord(destination(draft)))
        return QStringLiteral("will run: ") + *word + QStringLiteral(" -p <handoff packet>");
    return QStringLiteral("no CLI mapping for this destination");
}

// Both conditions must hold: a busy launch blocks a second start, and a draft without a CLI word
// keeps the button off in every launch state.
bool HandoffComposeSection::startEnabled(const HandoffCompose::Draft &draft,
                                         const HandoffLaunch::State &state) {
    return !state.isBusy() && HandoffLaunch::cliWord(destination(draft)).has_value();
}

HandoffComposeSection::HandoffComposeSection(HandoffComposeStore &store, QWidget *parent)
    : QWidget(parent), store_(store) {
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new StateChip(QStringLiteral("COMPOSE"), Look::glacier()));
    from_ = new LookLabel(QString(), Look::sans(9, QFont::DemiBold), Look::textTertiary());
    from_->setToolTip(QStringLiteral("The draft is composed from this session's task title, "
                                     "redacted step summaries and observed event kinds \u2014 "
                                     "all data"));
    // The session title can be long; with an ignored width it cannot push Discard out of the row
    // or widen the section.
    from_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    header->addWidget(from_, 1);
    header->addStretch(0);
    auto *discard = new LookGhostPill(QStringLiteral("Discard"), QStringLiteral("trash"),
                                      [this] { store_.discard(); });
    discard->setToolTip(QStringLiteral("Drop the draft \u2014 nothing was launched"));
    discard_ = discard;
    header->addWidget(discard_);
    stack->addLayout(header);

    errorText_ = new DataText(QString(), Look::stopFill(), QStringLiteral("COMPOSE FAILED"));
    errorBlock_ = new DataBlock(QStringLiteral("COMPOSE FAILED"), errorText_);
    stack->addWidget(errorBlock_);

    // All that depends on a draft sits in this one widget, launch results included, so a single
    // setVisible hides it. The header and the compose error stay outside because they must be able
    // to show without a draft.
    draftArea_ = new QWidget;
    auto *draft = new QVBoxLayout(draftArea_);
    draft->setContentsMargins(0, 0, 0, 0);
    draft->setSpacing(8);

    const QString armorLabel =
        QStringLiteral("ARMOR \u2014 DATA (rendered verbatim, never parsed)");
    armor_ = new DataText(QString(), Look::textSecondary(), armorLabel);
    draft->addWidget(new DataBlock(armorLabel, armor_));
    // Holds the inspector's place between the armor and the caps line, since the inspector is made
    // anew for each draft.
    inspectorSlot_ = new QWidget;
    auto *slot = new QVBoxLayout(inspectorSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    draft->addWidget(inspectorSlot_);
    capsLine_ = sansData(QString(), 9, QFont::Normal, Look::textTertiary());
    draft->addWidget(capsLine_);
    omitted_ = new LookLabel(QString(), Look::sans(9), Look::textTertiary());
    omitted_->setMaximumLines(0);
    draft->addWidget(omitted_);

    auto *fields = new QVBoxLayout;
    fields->setSpacing(4);
    dependencies_ = new DataEditor(QStringLiteral("DEPENDENCIES (one per line — Return applies)"),
                                   40, Look::textSecondary());
    contract_ = new DataEditor(
        QStringLiteral("CONTRACT — WHAT DONE MEANS (one clause per line — Return applies)"), 40,
        Look::textSecondary());
    LookScrollBars::onPanel(dependencies_);
    LookScrollBars::onPanel(contract_);
    fields->addWidget(editField(dependencies_->accessibleName(), dependencies_));
    fields->addWidget(editField(contract_->accessibleName(), contract_));
    draft->addLayout(fields);
    // Each change reaches the store at once, while the rebuild waits for Return. By the time one
    // is submitted, the store has been given the text as it stands in the editor.
    connect(dependencies_, &QPlainTextEdit::textChanged, this,
            [this] { store_.setDependenciesText(dependencies_->toPlainText()); });
    connect(contract_, &QPlainTextEdit::textChanged, this,
            [this] { store_.setContractText(contract_->toPlainText()); });
    // Return in either editor makes the same call, so there is one rebuild path for both fields.
    connect(dependencies_, &DataEditor::submitted, this, [this] { store_.rebuild(false); });
    connect(contract_, &DataEditor::submitted, this, [this] { store_.rebuild(false); });

    auto *controls = new QVBoxLayout;
    controls->setSpacing(4);
    auto *startRow = new QHBoxLayout;
    startRow->setSpacing(8);
    start_ = new LookPrimaryButton(QStringLiteral("Start"), QStringLiteral("play.fill"),
                                   [this] { store_.start(); });
    startRow->addWidget(start_);
    caption_ = sansData(QString(), 9, QFont::Normal, Look::textTertiary());
    caption_->setLines(DataText::Lines::one);
    startRow->addWidget(caption_, 1);
    controls->addLayout(startRow);
    controls->addWidget(sansData(
        QStringLiteral("Nothing runs until Start: the launch is human-invoked (Prepare tier). "
                       "Start runs the destination agent CLI (`<cli> -p <packet>`) in the "
                       "session's working directory through the same policy gate the hook sink "
                       "uses \u2014 the replacement session IS the handoff acceptance."),
        9, QFont::Normal, Look::textTertiary()));
    draft->addLayout(controls);

    launching_ = new LookLabel(QStringLiteral("Launching\u2026"), Look::sans(9, QFont::DemiBold),
                               Look::textSecondary());
    draft->addWidget(launching_);
    launchLine_ = sansData(QString(), 9, QFont::DemiBold, TarnwickSurfaces::statusGreen());
    draft->addWidget(launchLine_);
    launchReason_ = new DataText(QString(), Look::stopFill());
    launchBlock_ = new DataBlock(QString(), launchReason_);
    draft->addWidget(launchBlock_);
    stack->addWidget(draftArea_);

    connect(&store_, &HandoffComposeStore::requestChanged, this,
            &HandoffComposeSection::showRequest);
    connect(&store_, &HandoffComposeStore::composeErrorChanged, this,
            &HandoffComposeSection::showError);
    connect(&store_, &HandoffComposeStore::draftChanged, this, &HandoffComposeSection::showDraft);
    connect(&store_, &HandoffComposeStore::launchStateChanged, this,
            &HandoffComposeSection::showLaunch);
    // Typing travels to the store and may come back through this signal. Text that is already
    // equal is not set again, which ends the round trip and leaves the cursor where the user is
    // typing.
    connect(&store_, &HandoffComposeStore::dependenciesTextChanged, this,
            [this] { dependencies_->setTextIfDifferent(store_.dependenciesText()); });
    connect(&store_, &HandoffComposeStore::contractTextChanged, this,
            [this] { contract_->setTextIfDifferent(store_.contractText()); });
    // The signals tell only of later changes, so the store's present texts are loaded by hand.
    dependencies_->setTextIfDifferent(store_.dependenciesText());
    contract_->setTextIfDifferent(store_.contractText());
    // No separate showLaunch call is needed here, because showDraft ends in it with or without a
    // draft.
    showRequest();
    showError();
    showDraft();
}

void HandoffComposeSection::showRequest() {
    // Without a request the label is only hidden; its old text stays until the next request
    // replaces it.
    const auto &request = store_.request();
    from_->setVisible(request.has_value());
    if (request)
        from_->setText(QStringLiteral("from ") + q(request->session.title()));
}

void HandoffComposeSection::showError() {
    const auto &error = store_.composeError();
    // A cleared error hides the block and empties its text, so no old message is left behind.
    errorBlock_->setVisible(error.has_value());
    errorText_->setText(error.value_or(QString()));
}

void HandoffComposeSection::showDraft() {
    const auto &draft = store_.draft();
    draftArea_->setVisible(draft.has_value());
    // The old inspector shows the previous draft, so it goes before anything else. The pointer
    // must be nulled before the early return below, because showLaunch tests it and would
    // otherwise call into a deleted object. With no inspector yet, deleting null does nothing.
    delete inspector_;
    inspector_ = nullptr;
    // The fields below keep their old contents, which cannot be seen while draftArea_ is hidden.
    // They are filled again before the next draft is shown to the user.
    if (!draft) {
        showLaunch();
        return;
    }
    armor_->setText(q(draft->armored));
    // The inspector is given the draft's own packet, nonce and caps problems; the armored text
    // above is not decoded to get them.
    inspector_ = new PacketInspectorView(
        HandoffInspector::Decoded{draft->packet, draft->nonce, draft->capsProblems}, QString());
    inspectorSlot_->layout()->addWidget(inspector_);
    // The section may already be on screen, and a child added later does not appear with its
    // parent, so it is shown explicitly.
    inspector_->show();
    capsLine_->setText(q(HandoffCompose::capsSummary(draft->packet, draft->capsProblems)));
    // One caps problem is enough to turn the summary from the quiet tertiary colour to the waiting
    // one.
    capsLine_->setColor(draft->capsProblems.empty() ? Look::textTertiary() : Look::waitFill());
    // With 3 summaries left out the line begins "3 earlier step(s) omitted"; with 0 the text is
    // still set but hidden.
    omitted_->setVisible(draft->omittedSummaries > 0);
    omitted_->setText(QString::number(draft->omittedSummaries) +
                      QStringLiteral(" earlier step(s) omitted \u2014 the claims cap is ") +
                      QString::number(HandoffCompose::claimsCap));
    start_->setToolTip(startHelp(*draft));
    caption_->setText(startCaption(*draft));
    // Comes last because a new draft may have another destination, which changes whether Start is
    // enabled, and because the new inspector gets its expiry refreshed there.
    showLaunch();
}

void HandoffComposeSection::showLaunch() {
    using Kind = HandoffLaunch::State::Kind;
    const HandoffLaunch::State &state = store_.launchState();
    // Enabling depends on the draft's destination as well as the launch state. Without a draft the
    // button is left as it is, hidden along with its area.
    if (const auto &draft = store_.draft())
        start_->setEnabled(startEnabled(*draft, state));
    // Null while there is no draft. Otherwise each change of the launch state also brings the
    // shown expiry up to date.
    if (inspector_)
        inspector_->refreshExpiry();
    // The three outputs exclude each other: launching shows the label, running and completed share
    // the line, failed and refused share the block. For another kind all three are hidden.
    launching_->setVisible(state.kind == Kind::launching);
    launchLine_->setVisible(state.kind == Kind::running || state.kind == Kind::completed);
    if (state.kind == Kind::running)
        launchLine_->setText(
            QStringLiteral("Running \u2014 the replacement agent owns its terminal "
                           "output; its exit status lands here."));
    if (state.kind == Kind::completed)
        launchLine_->setText(QStringLiteral("Completed (exit ") +
                             QString::number(state.exitStatus.value_or(0)) +
                             QStringLiteral(") \u2014 the replacement session accepted the "
                                            "handoff and finished."));
    launchBlock_->setVisible(state.kind == Kind::failed || state.kind == Kind::refused);
    // Failed and refused differ in the label, not in the block. A failure with status 2 reads
    // "LAUNCH FAILED (exit 2)", and one without a status shows "?" in its place.
    if (state.kind == Kind::failed)
        launchBlock_->setLabel(
            QStringLiteral("LAUNCH FAILED (exit ") +
            (state.exitStatus ? QString::number(*state.exitStatus) : QStringLiteral("?")) +
            QStringLiteral(") \u2014 STDERR TAIL"));
    if (state.kind == Kind::refused)
        launchBlock_->setLabel(
            QStringLiteral("START REFUSED \u2014 POLICY GATE (nothing was launched)"));
    // Set for every kind, even while the block is hidden, so a later failure cannot appear with
    // the reason of an earlier one.
    launchReason_->setText(state.reason);
}

} // namespace overbrow
