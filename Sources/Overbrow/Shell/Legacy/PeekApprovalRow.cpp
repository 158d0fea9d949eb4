/*
 * Builds the widgets once in the constructor, then redraws them from the held record, which is the
 * only state that decides what the row shows. Clicks on the pills call deny() or allowOnce()
 * directly, while keys first go through pressed(), which may drop them. Both decisions are handed
 * to the approval centre and their result is discarded, so nothing on the row changes at that
 * moment. A change becomes visible when the owner passes a newer record to setRecord(), which
 * swaps the countdown if the expiry moved and ends in refresh().
 */
#include "Overbrow/Shell/Legacy/PeekApprovalRow.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/ApprovalCountdownView.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace overbrow {

namespace {

// Deny and Allow share this one style and differ only in tint, so a change here keeps them the
// same size.
PillButton::Style peekPill(const QColor &tint) {
    return {Look::sans(9, QFont::DemiBold), tint, TarnwickSurfaces::well(), 8, 8, 3, std::nullopt};
}

// Rounds down to whole microseconds before converting, so the countdown can't aim later than the
// real expiry: 12.3456789 s becomes 12.345678 s.
QDateTime expiry(const ApprovalRecord &record) {
    return iso8601::fromTimestamp(
        std::chrono::floor<std::chrono::microseconds>(record.request.expiresAt));
}

// The width of the tool name that stays whole before the agent's name is cut.
constexpr int kToolKeeps = 72;

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

PeekApprovalRow::PeekApprovalRow(ApprovalRecord record, ApprovalCenter &center, QWidget *parent)
    : QWidget(parent), record_(std::move(record)), center_(center) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *word =
        new LookLabel(QStringLiteral("approval"), Look::sans(9, QFont::DemiBold), Look::waitFill());
    // The tool and agent labels start empty; refresh() at the end of the constructor fills them.
    tool_ = new LookLabel(QString(), Look::sans(11, QFont::DemiBold), Look::textPrimary());
    agent_ = new LookLabel(QString(), Look::sans(9), Look::textTertiary());
    // The tool and the agent give way (cut at their ends) before the pills do.
    for (LookLabel *label : {tool_, agent_})
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Reads record_, not the parameter, which has already been moved from at this point.
    countdown_ = new ApprovalCountdownView(expiry(record_));
    // "approval" and the time left are never cut.
    for (QWidget *fixed : {static_cast<QWidget *>(word), static_cast<QWidget *>(countdown_)})
        fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    deny_ = new PillButton(QStringLiteral("Deny"), peekPill(Look::stopFill()), [this] { deny(); });
    deny_->setToolTip(QStringLiteral(u"Plain deny (§5.3) — add a reason from the Agents tab's "
                                     u"LIVE row. Keyboard: N."));
    allow_ = new PillButton(allowTitle(record_.confirmationPrompt), peekPill(Look::doneFill()),
                            [this] { allowOnce(); });
    allow_->setToolTip(
        QStringLiteral(u"Allow this one tool call (§5.1). Keyboard: Return (or Y)."));
    for (PillButton *pill : {deny_, allow_})
        pill->setAccessibleDescription(pill->toolTip());

    // Y works as Return does; the button that carries it takes no room, draws nothing and is
    // neither read nor reached.
    auto *hidden = new QPushButton(QStringLiteral("Allow once (Y)"));
    hidden->setFont(Look::sans(9, QFont::DemiBold));
    // Shrunk to nothing instead of hidden, because Qt does not fire a shortcut whose parent widget
    // is invisible, and the Y shortcut below hangs on this button.
    hidden->setFixedSize(0, 0);
    hidden->setFlat(true);
    hidden->setFocusPolicy(Qt::NoFocus);
    AccessibleElement::markHidden(hidden);
    connect(hidden, &QAbstractButton::clicked, this, [this] { allowOnce(); });
    hiddenY_ = hidden;

    line->addWidget(word, 0, Qt::AlignVCenter);
    line->addWidget(tool_, 0, Qt::AlignVCenter);
    line->addWidget(agent_, 0, Qt::AlignVCenter);
    line->addWidget(countdown_, 0, Qt::AlignVCenter);
    // Takes up the slack of a wide row, which pushes the pills to its right end.
    line->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    line->addWidget(deny_, 0, Qt::AlignVCenter);
    line->addWidget(allow_, 0, Qt::AlignVCenter);
    line->addWidget(hiddenY_, 0, Qt::AlignVCenter);
    column->addLayout(line);

    hint_ = new LookLabel(QString(), Look::sans(9), Look::textTertiary());
    // The Ignored policy keeps a long hint or prompt from widening the row; the label takes
    // whatever width the column has.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(hint_);
    // One line in the strip, whose height is fixed; the whole reason stands in its tool tip and
    // in the Agents tab.
    policyNotice_ = new LookLabel(QString(), Look::sans(9), Look::waitFill());
    policyNotice_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(policyNotice_);

    // Shortcuts of the row's window: Qt lets them act only while that window is the active
    // one, which the notch panel is only after a click opened it.
    const struct {
        // Return and Enter are separate keys in Qt, the main one and the keypad one, so each needs
        // its own entry.
        QKeySequence key;
        QWidget *on;
        void (PeekApprovalRow::*decide)();
    } keys[] = {{QKeySequence(Qt::Key_N), deny_, &PeekApprovalRow::deny},
                {QKeySequence(Qt::Key_Return), allow_, &PeekApprovalRow::allowOnce},
                {QKeySequence(Qt::Key_Enter), allow_, &PeekApprovalRow::allowOnce},
                {QKeySequence(Qt::Key_Y), hiddenY_, &PeekApprovalRow::allowOnce}};
    for (const auto &key : keys) {
        auto *shortcut = new QShortcut(key.key, key.on);
        shortcut->setContext(Qt::WindowShortcut);
        // A key held down decides once and does not keep sending decisions.
        shortcut->setAutoRepeat(false);
        // The member pointer is copied into the lambda because the table is a local that ends with
        // the constructor.
        connect(shortcut, &QShortcut::activated, this,
                [this, decide = key.decide] { pressed(decide); });
    }
    refresh();
}

// An equal record returns early, so repeated updates cost no relayout and leave the running
// countdown alone.
void PeekApprovalRow::setRecord(const ApprovalRecord &record) {
    if (record == record_)
        return;
    // Must be compared before record_ is overwritten, or the two expiries would always match.
    const bool expiryMoved = record.request.expiresAt != record_.request.expiresAt;
    record_ = record;
    if (expiryMoved) {
        auto *countdown = new ApprovalCountdownView(expiry(record_));
        countdown->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Item 0 of the column is the line layout, since the constructor adds it first; adding
        // anything above it would break this lookup. Replacing in place keeps the countdown
        // between the agent's name and the pills.
        layout()->itemAt(0)->layout()->replaceWidget(countdown_, countdown);
        countdown_->deleteLater();
        countdown_ = countdown;
    }
    refresh();
}

// An empty function removes the gate, and keys then pass this check. Clicks on the pills never ask
// it.
void PeekApprovalRow::setKeyGate(std::function<bool()> gate) {
    keyGate_ = std::move(gate);
}

// Only an exact match with the centre's second-approver prompt changes the title; any other prompt
// still gives "Allow once".
QString PeekApprovalRow::allowTitle(const std::optional<std::string> &prompt) {
    if (prompt && *prompt == ApprovalCenter::secondApproverPrompt)
        return QStringLiteral("Confirm allow once");
    return QStringLiteral("Allow once");
}

// A prompt that is present but empty still counts, and leaves the line blank instead of showing
// the keyboard hint.
QString PeekApprovalRow::secondLine(const std::optional<std::string> &prompt) {
    if (prompt)
        return qs(*prompt);
    return QStringLiteral(u"Return: allow once · N: deny · Y: allow once · session allow: open "
                          u"the notch to see the exact rule");
}

void PeekApprovalRow::deny() {
    // What the gate did shows through the centre's record, never here.
    static_cast<void>(center_.decideGated(record_.id, HookApprovalDecision::deny()));
}

void PeekApprovalRow::allowOnce() {
    // Disarmed before deciding, so the decision is made with no session grant still armed for this
    // request. A confirming press runs this same method again, as the row itself keeps no note of
    // an earlier one.
    center_.disarmSessionGrant(record_.id);
    static_cast<void>(center_.decideGated(record_.id, HookApprovalDecision::allowOnce()));
}

// Either check can stop the key: a gate that returns false, or focus in a text input, so typing
// "n" into a field denies nothing.
void PeekApprovalRow::pressed(void (PeekApprovalRow::*decide)()) {
    if (keyGate_ && !keyGate_())
        return;
    if (ApprovalKeys::isTextInput(QApplication::focusWidget()))
        return;
    (this->*decide)();
}

// Safe to call repeatedly, as it sets each text and visibility anew from record_. The countdown is
// not touched here; setRecord() handles it.
void PeekApprovalRow::refresh() {
    const std::optional<std::string> &tool = record_.request.toolName;
    tool_->setText(tool ? qs(*tool) : QString());
    // The text is already set here, so the width measured next belongs to the new name: a 40-pixel
    // name gets a minimum of 40, a 200-pixel one gets 72 and may be cut down to that.
    tool_->setVisible(tool.has_value());
    // In a full row the agent's name gives way before a short tool name is cut.
    tool_->setMinimumWidth(std::min(tool_->sizeHint().width(), kToolKeeps));
    agent_->setText(qs(record_.request.agent));
    allow_->setTitle(allowTitle(record_.confirmationPrompt));
    hint_->setText(secondLine(record_.confirmationPrompt));
    // Without a problem the notice is cleared as well as hidden, so no old reason lingers in the
    // text or tool tip.
    const std::optional<std::string> &problem = record_.request.policyFileProblem;
    const QString notice = problem ? AppCopy::Agents::starterPolicyNotice(qs(*problem)) : QString();
    policyNotice_->setText(notice);
    policyNotice_->setToolTip(notice);
    policyNotice_->setVisible(problem.has_value());
}

} // namespace overbrow
