/*
 * Shows one pending request with its buttons and turns presses and Return in the reason field into
 * decisions for the approval centre. The centre holds the real state, including whether a
 * two-press step is armed: a press asks the centre, the centre signals that its records changed,
 * follow() copies the new record, and refresh() redraws from the copy. The presses therefore set
 * no button or label themselves. The constructor builds the whole set of widgets once, and
 * refresh() later changes text, colour and visibility. The object enrols with ApprovalKeys for its
 * lifetime and reports there which records were answered.
 */
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/ApprovalCountdownView.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/SessionGrant.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"
#include "Overbrow/Tabs/Agents/VerdictChipModel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

QString qs(std::string_view text) {
    // The length is passed because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The reason field's well: the line edit on a rounded rectangle of radius 8 with a hairline.
class ReasonWell : public QWidget {
public:
    explicit ReasonWell(QLineEdit *field) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        // The layout makes the field a child of the well, which then owns it; the caller keeps a
        // plain pointer.
        row->addWidget(field);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::fill(painter, rect(), 8, TarnwickSurfaces::well());
        LookShapes::strokeInside(painter, rect(), 8, TarnwickSurfaces::cardHairline());
    }
};

// Without a model the chip is hidden and its old text stays in it unseen. With one, text, tint and
// tooltip are replaced together, so no part of an earlier verdict remains.
void showChip(StateChip *chip, const std::optional<VerdictChip> &model) {
    chip->setVisible(model.has_value());
    if (!model)
        return;
    chip->setState(model->text, model->tint);
    chip->setToolTip(model->help);
}

const QString approveHelp() {
    return QStringLiteral(u"Reply {\"behavior\":\"allow\"} — approve this one tool call "
                          u"(docs/hook-protocol.md §5.1). Keyboard: Return (or Y).");
}

const QString denyHelp() {
    return QStringLiteral(u"Reply {\"behavior\":\"deny\",\"interrupt\":false} — with your reason "
                          u"as the message when one is typed (§5.3). Keyboard: N (uses the typed "
                          u"reason if present).");
}

} // namespace

// Takes its own copy of the record but holds the centre by reference, so the centre must outlive
// these controls. Widgets whose content depends on the record start empty and get it from the
// refresh at the end.
PendingApprovalControls::PendingApprovalControls(ApprovalRecord record, ApprovalCenter &center,
                                                 QString denyReason, QWidget *parent)
    : QWidget(parent), record_(std::move(record)), center_(center) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    refusal_ = new StateChip(QString(), Look::stopFill());
    column->addWidget(refusal_, 0, Qt::AlignLeft);

    // The two verdict chips share a container, so refresh can take the row away, spacing included,
    // when neither has anything to say.
    chips_ = new QWidget;
    auto *chipRow = new QHBoxLayout(chips_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    classChip_ = new StateChip(QString(), Look::glacier());
    effectChip_ = new StateChip(QString(), Look::glacier());
    chipRow->addWidget(classChip_);
    chipRow->addWidget(effectChip_);
    chipRow->addStretch(1);
    column->addWidget(chips_);
    policyNotice_ = new SelectableLabel(QString(), Look::sans(9), Look::waitFill(), 3);
    column->addWidget(policyNotice_);

    prompt_ = new SelectableLabel(QString(), Look::sans(9, QFont::DemiBold), Look::waitFill(), 2);
    prompt_->setToolTip(QStringLiteral(
        u"The saved policy's two-press gate is ARMED: the next \"Approve once\" press (or Return) "
        u"applies it, for this one call; Deny settles it instead"));
    column->addWidget(prompt_);

    auto *buttonGroup = new QWidget;
    auto *buttons = new QHBoxLayout(buttonGroup);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    approve_ =
        new PillButton(QStringLiteral("Approve once"), PillButton::tinted(Look::doneFill(), false),
                       [this] { approveOnce(); });
    approve_->setToolTip(approveHelp());
    // Made for each request, offered or not, and shown or hidden by refresh, so the layout does
    // not change when the offer does.
    always_ =
        new PillButton(qs(SessionGrantCopy::offerTitle),
                       PillButton::tinted(Look::textSecondary(), false), [this] { pressAlways(); });
    deny_ = new PillButton(QStringLiteral("Deny"), PillButton::tinted(Look::stopFill(), false),
                           [this] { pressDeny(); });
    deny_->setToolTip(denyHelp());
    // The deadline is read once, here, and refresh does not update it. Rounding down to whole
    // microseconds keeps the countdown from ending later than expiresAt.
    countdown_ = new ApprovalCountdownView(iso8601::fromTimestamp(
        std::chrono::floor<std::chrono::microseconds>(record_.request.expiresAt)));
    const QString note = waitNote(record_.request.waitTimeout);
    // For a wait of 600 the note starts "the hook waits ~600 s"; " s " is found at index 19, and
    // the value passed is 21, the length of that opening. This leans on the wording of waitNote:
    // without " s " in it the search gives -1 and the value would be 1.
    wait_ = new LookLabel(note, Look::sans(9, QFont::DemiBold), Look::textTertiary());
    // The wait is never cut inside its number: the note follows the countdown while it fits
    // whole, else it takes a line of its own.
    wait_->setCutAtWords(note.indexOf(QStringLiteral(" s ")) + 2);
    buttons->addWidget(approve_);
    buttons->addWidget(always_);
    buttons->addWidget(deny_);
    buttons->addWidget(countdown_);
    auto *buttonRow = new SplitRow(buttonGroup, wait_, 8);
    buttonRow->setTrailing(SplitRow::Trailing::following);
    column->addWidget(buttonRow);

    // Holds two alternatives, of which refresh shows one: the line saying why no session rule is
    // offered, or the block that spells the rule out.
    disclosure_ = new QWidget;
    auto *disclosureColumn = new QVBoxLayout(disclosure_);
    disclosureColumn->setContentsMargins(0, 0, 0, 0);
    disclosureColumn->setSpacing(0);
    refusalLine_ = new LookLabel(QString(), Look::sans(9), Look::textTertiary());
    refusalLine_->setMaximumLines(0);
    disclosureColumn->addWidget(refusalLine_);
    ruleBlock_ = new QWidget;
    auto *ruleColumn = new QVBoxLayout(ruleBlock_);
    ruleColumn->setContentsMargins(0, 0, 0, 0);
    ruleColumn->setSpacing(2);
    ruleHeading_ = new LookLabel(qs(SessionGrantCopy::ruleLabel), Look::sans(9, QFont::DemiBold),
                                 Look::textTertiary());
    ruleText_ = new SelectableLabel(QString(), Look::mono(10), Look::textSecondary(), 0);
    auto *scope = new LookLabel(qs(SessionGrant::scopeNote), Look::sans(9), Look::textTertiary());
    scope->setMaximumLines(0);
    ruleColumn->addWidget(ruleHeading_);
    ruleColumn->addWidget(ruleText_);
    ruleColumn->addWidget(scope);
    // Marked as one static text, so assistive tools get heading, rule and scope as a single
    // element; refresh composes its name from the three.
    AccessibleElement::mark(ruleBlock_, QAccessible::StaticText);
    disclosureColumn->addWidget(ruleBlock_);
    column->addWidget(disclosure_);

    hint_ = new LookLabel(QString(), Look::sans(9), Look::textTertiary());
    hint_->setMaximumLines(2);
    column->addWidget(hint_);

    reason_ = new QLineEdit(std::move(denyReason));
    reason_->setPlaceholderText(QStringLiteral("Deny reason (optional)"));
    reason_->setAccessibleName(QStringLiteral("Deny reason (optional)"));
    reason_->setFont(Look::sans(10));
    plainField(reason_, Look::textSecondary());
    auto *well = new ReasonWell(reason_);
    well->setToolTip(QStringLiteral(u"Optional — sent as the deny message, trimmed and capped at "
                                    u"1000 chars; empty = plain deny"));
    reason_->setToolTip(well->toolTip());
    column->addWidget(well);
    // Return in the field goes straight to decideDeny, without the withdrawal of a session
    // confirmation that pressDeny makes first.
    connect(reason_, &QLineEdit::returnPressed, this, &PendingApprovalControls::decideDeny);

    connect(&center_, &ApprovalCenter::recordsChanged, this, &PendingApprovalControls::follow);
    // Paired with withdraw in the destructor; a new path that ends this object's use must keep the
    // pair intact.
    ApprovalKeys::enroll(this);
    refresh();
}

PendingApprovalControls::~PendingApprovalControls() {
    ApprovalKeys::withdraw(this);
}

QString PendingApprovalControls::denyReason() const {
    return reason_->text();
}

void PendingApprovalControls::setDenyReason(const QString &text) {
    reason_->setText(text);
}

bool PendingApprovalControls::sessionRuleOffered() const {
    return record_.request.sessionGrantOffer().isOffered();
}

// The button exists even when no rule is offered, but callers get null then, so they cannot press
// something the user does not see.
PillButton *PendingApprovalControls::alwaysButton() const {
    return sessionRuleOffered() ? always_ : nullptr;
}

// The cast drops the fraction, so a wait of 59.9 reads "~59 s".
QString PendingApprovalControls::waitNote(double waitTimeout) {
    return QStringLiteral("the hook waits ~") + QString::number(qint64(waitTimeout)) +
           QStringLiteral(u" s by default — no reply lands if this expires");
}

QString PendingApprovalControls::keyHint(bool offered) {
    return DesktopWords::reword(
        qs(offered ? SessionGrantCopy::hintWithGrant : SessionGrantCopy::hintWithoutGrant));
}

// One press may or may not finish the request, and the gate tells which. In the first group the
// press has had its answer, a refusal included, and ApprovalKeys is told so. In the second the
// request is still open, waiting for a second press or another reviewer, or the session rule was
// not on offer, so it is not reported as decided.
void PendingApprovalControls::decide(const HookApprovalDecision &decision) {
    const DecisionGate gate = center_.decideGated(record_.id, decision);
    switch (gate.kind) {
    case DecisionGate::Kind::applied:
    case DecisionGate::Kind::refused:
    case DecisionGate::Kind::notPending:
    case DecisionGate::Kind::alreadySettled:
        ApprovalKeys::noteDecided(record_.id);
        break;
    case DecisionGate::Kind::armedSecondApprover:
    case DecisionGate::Kind::waitingDistinctReviewer:
    case DecisionGate::Kind::sessionGrantNotOffered:
        break;
    }
}

void PendingApprovalControls::approveOnce() {
    // A session rule armed by an earlier press is dropped first, so choosing to approve this one
    // call does not leave the wider grant one press away. When the policy asks for two presses,
    // this runs on both.
    center_.disarmSessionGrant(record_.id);
    decide(HookApprovalDecision::allowOnce());
}

// The first press asks the centre to arm the rule and the second sends it. Which press this is
// comes from the record, not from a counter here, so the second counts once follow() has taken in
// the armed record.
void PendingApprovalControls::pressAlways() {
    // Repeats the condition for the button's visibility, so a call that does not come from the
    // button cannot arm a rule that is not offered.
    if (!sessionRuleOffered())
        return;
    if (record_.isSessionGrantArmed())
        decide(HookApprovalDecision::allowAlwaysSession());
    else
        center_.requestAllowAlwaysConfirm(record_.id);
}

void PendingApprovalControls::pressDeny() {
    // Withdraws an open session confirmation before denying, so the two answers are not in play
    // together.
    center_.cancelAllowAlwaysConfirm(record_.id);
    decideDeny();
}

void PendingApprovalControls::decideDeny() {
    // Read before the decision is sent. "  too broad " is sent as "too broad", and a field with
    // nothing but spaces gives a plain deny without a message.
    const QString reason = Text::trimmed(reason_->text());
    decide(reason.isEmpty() ? HookApprovalDecision::deny()
                            : HookApprovalDecision::deny(reason.toStdString()));
    // Runs whatever the gate answered, and after the centre may already have told its listeners
    // that the request ended. The owner of these controls must therefore not delete them directly
    // from such a signal.
    reason_->clear();
}

void PendingApprovalControls::follow() {
    // The signal does not say which record changed, so this one is fetched and compared, and
    // changes to other requests cause no redraw. If the centre no longer has it, the last copy
    // stays on show.
    if (auto latest = center_.record(record_.id); latest && *latest != record_) {
        record_ = std::move(*latest);
        refresh();
    }
}

// Sets each varying part from record_ alone, in both directions, so it can run again at any time
// and a state that has passed, such as an armed rule, is undone.
void PendingApprovalControls::refresh() {
    const HookPendingRequest &request = record_.request;
    // The conditional yields a temporary optional, and binding it to a const reference keeps it
    // alive to the end of this function.
    const std::optional<std::string> &ruleReason =
        request.policyVerdict ? request.policyVerdict->reason : std::optional<std::string>();
    showChip(refusal_, VerdictChipModel::refusalChip(record_.refusedDecisionAttempt, ruleReason));
    const auto classModel = VerdictChipModel::classChip(request.classification);
    const auto effectModel = VerdictChipModel::effectChip(request.policyVerdict);
    showChip(classChip_, classModel);
    showChip(effectChip_, effectModel);
    chips_->setVisible(classModel || effectModel);
    policyNotice_->setVisible(request.policyFileProblem.has_value());
    if (request.policyFileProblem)
        policyNotice_->setFullText(
            AppCopy::Agents::starterPolicyNotice(qs(*request.policyFileProblem)));

    // An empty prompt counts as none, so the line does not show up blank.
    const bool gated = record_.confirmationPrompt && !record_.confirmationPrompt->empty();
    prompt_->setVisible(gated);
    if (gated)
        prompt_->setFullText(QString::fromStdString(*record_.confirmationPrompt));
    // An absent prompt compares unequal and gives the plain title. A prompt other than the
    // second-approver one still shows its text above, but leaves the button at "Approve once",
    // since the next press is not the confirming one.
    approve_->setTitle(record_.confirmationPrompt == ApprovalCenter::secondApproverPrompt
                           ? QStringLiteral("Confirm: approve once")
                           : QStringLiteral("Approve once"));

    const SessionGrantOffer offer = request.sessionGrantOffer();
    const bool armed = record_.isSessionGrantArmed();
    always_->setVisible(offer.isOffered());
    refusalLine_->setVisible(!offer.isOffered());
    ruleBlock_->setVisible(offer.isOffered());
    // Title, style, tooltip and rule text are set just when a grant exists, because they quote its
    // disclosure. Without one the button and the rule block are hidden, so what they last held is
    // not seen.
    if (offer.grant) {
        const QString rule = QString::fromStdString(offer.grant->disclosure());
        always_->setTitle(
            qs(armed ? SessionGrantCopy::confirmTitle : SessionGrantCopy::offerTitle));
        // Arming changes style, title and heading colour together, so the second press looks
        // different from the first before it is made.
        always_->setStyle(armed ? PillButton::tinted(Look::waitFill(), true)
                                : PillButton::tinted(Look::textSecondary(), false));
        always_->setToolTip(
            armed ? DesktopWords::reword(
                        u"Second press (or second Option-Return) sends the session rule ") +
                        rule +
                        QStringLiteral(u" — destination \"session\" (§5.2); no standing global "
                                       u"grant")
                  : QStringLiteral(u"First of two presses (same operator — no second reviewer is "
                                   u"connected) — then the session rule ") +
                        rule + DesktopWords::reword(u" is sent. Keyboard: Option-Return"));
        ruleHeading_->setColor(armed ? Look::waitFill() : Look::textTertiary());
        ruleText_->setFullText(rule);
        // The accessible name is rebuilt with the rule, because it is a copy of the visible text
        // and would otherwise go on reading out an earlier one.
        ruleBlock_->setAccessibleName(qs(SessionGrantCopy::ruleLabel) + QLatin1Char(' ') + rule +
                                      QLatin1Char(' ') + qs(SessionGrant::scopeNote));
    } else if (offer.refusal) {
        refusalLine_->setText(
            QString::fromStdString(SessionGrantCopy::unavailable(*offer.refusal)));
    }
    // Follows the offer, so the line does not name the session-rule shortcut while pressAlways
    // would ignore it.
    hint_->setText(keyHint(offer.isOffered()));
}

} // namespace overbrow
