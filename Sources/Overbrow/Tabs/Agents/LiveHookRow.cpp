/*
 * Builds a card once with empty labels and then fills it from the entry it holds, so the same
 * widgets can later show another entry. refreshEntry writes the parts that depend on the entry
 * alone and ends in refreshDecision, which settles what the decision area shows. The first
 * permission request builds that area and connects the card to the approval centre; from then on
 * refreshDecision also runs on each change of the centre's records. An outcome stored in the entry
 * wins over the centre's record, and a record still pending brings up the approval controls.
 */
#include "Overbrow/Tabs/Agents/LiveHookRow.h"

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

using tarnwick::HookEventKind;

namespace {

const QString payloadLabel() {
    return QStringLiteral(u"PAYLOAD — DATA (rendered verbatim, never acted on)");
}

} // namespace

LiveHookRow::LiveHookRow(HookFeedEntry entry, ApprovalCenter &center, QWidget *parent)
    : PageCard(nullptr, 12, parent), entry_(std::move(entry)), center_(center) {
    auto *column = new HeightCachingColumn(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header_ = header;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    time_ = new LookLabel(QString(), DataText::dataFont(10, QFont::Medium), Look::textTertiary());
    badge_ = new StateChip(QString(), Look::glacier());
    tool_ = new LookLabel(QString(), Look::sans(12, QFont::Medium), Look::textSecondary());
    header->addWidget(time_);
    header->addWidget(badge_);
    header->addWidget(tool_);
    header->addStretch(1);
    header->addWidget(new StateChip(QStringLiteral("LIVE"), Look::doneFill()));
    column->addLayout(header);

    summary_ = new SelectableLabel(QString(), Look::sans(11), Look::textSecondary());
    column->addWidget(summary_);
    source_ = new LookLabel(QString(), DataText::dataFont(9), Look::textTertiary());
    // The horizontal size hint is ignored, so a long source line does not force the card to grow
    // wider.
    source_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(source_);

    payload_ = new CappedDataText(QString(), Look::textSecondary(), 3);
    payload_->setTextFont(DataText::dataFont(11));
    column->addWidget(new DataBlock(payloadLabel(), payload_));

    // column_ and header_ have to be set before refreshEntry, which may add the decision area to
    // the one and the limit chip to the other.
    column_ = column;
    refreshEntry();
}

// Runs at most once per card, when refreshEntry meets a permission request and decision_ is still
// null. The parts start without an outcome; refreshDecision, which follows, chooses which of them
// are visible.
void LiveHookRow::buildDecisionArea() {
    decision_ = new QWidget;
    auto *decisionColumn = new QVBoxLayout(decision_);
    decisionColumn->setContentsMargins(0, 0, 0, 0);
    decisionColumn->setSpacing(0);
    auto *resolvedLine = new QHBoxLayout;
    resolvedLine->setContentsMargins(0, 0, 0, 0);
    resolvedLine->setSpacing(8);
    outcome_ = new StateChip(QString(), Look::textTertiary());
    outcomeAt_ =
        new LookLabel(QString(), DataText::dataFont(9, QFont::Medium), Look::textTertiary());
    explanation_ = new LookLabel(QString(), Look::sans(9, QFont::DemiBold), Look::textTertiary());
    explanation_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    resolvedLine->addWidget(outcome_);
    resolvedLine->addWidget(outcomeAt_);
    resolvedLine->addWidget(explanation_, 1);
    decisionColumn->addLayout(resolvedLine);
    unavailable_ =
        new LookLabel(outcomeUnavailable(), Look::sans(9, QFont::DemiBold), Look::textTertiary());
    unavailable_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    decisionColumn->addWidget(unavailable_);
    // Added at the end of the column, so the area sits below the payload. Approval controls are
    // later appended inside it, under the outcome lines.
    column_->addWidget(decision_);
}

void LiveHookRow::setEntry(const HookFeedEntry &entry) {
    // A row of the feed changes only by its outcome once it is made.
    if (entry.id == entry_.id && entry.timestamp == entry_.timestamp &&
        entry.outcome == entry_.outcome && entry.outcomeAt == entry_.outcomeAt)
        return;
    // The new entry may be a different request or a different kind. Nothing is torn down here; the
    // refresh hides or replaces what no longer applies.
    entry_ = entry;
    refreshEntry();
}

// False tells the caller to make a new card: for a null pointer, for a widget of another class,
// and while a widget inside the card has the focus, since swapping the entry then would pull a
// half-typed deny reason from under the user.
bool LiveHookRow::reuse(QWidget *card, const HookFeedEntry &entry) {
    auto *row = qobject_cast<LiveHookRow *>(card);
    if (!row)
        return false;
    if (QWidget *focus = QApplication::focusWidget(); focus && row->isAncestorOf(focus))
        return false;
    row->setEntry(entry);
    return true;
}

// A missing part keeps its label and shows a dash, so an entry with nothing but its agent reads
// "agent · pid — · tty — · mode —" and the columns of meaning stay in place.
QString LiveHookRow::sourceLine(const HookFeedEntry &entry) {
    QString line = QString::fromStdString(entry.agent);
    line += QStringLiteral(u" · pid ") +
            (entry.pid ? QString::number(*entry.pid) : QStringLiteral(u"—"));
    line += QStringLiteral(u" · tty ") +
            (entry.tty ? QString::fromStdString(*entry.tty) : QStringLiteral(u"—"));
    line += QStringLiteral(u" · mode ");
    if (entry.permissionMode) {
        const std::string_view plain = entry.permissionMode->plainName();
        // A string_view need not end in a zero byte, so its length is passed along.
        line += QString::fromUtf8(plain.data(), qsizetype(plain.size()));
    } else {
        line += QStringLiteral(u"—");
    }
    return line;
}

QString LiveHookRow::badgeText(const HookFeedEntry &entry) {
    if (entry.rawName)
        return QString::fromStdString(*entry.rawName);
    return QString::fromStdString(HookAgentKinds::pascalName(entry.kind));
}

QColor LiveHookRow::badgeTint(HookEventKind kind) {
    switch (kind) {
    case HookEventKind::preToolUse:
    case HookEventKind::permissionRequest:
        return Look::waitFill();
    case HookEventKind::postToolUseFailure:
    case HookEventKind::stopFailure:
        return Look::stopFill();
    default:
        return Look::glacier();
    }
}

// Can come up empty at two steps: the entry has no text to search for a limit, or the text holds
// no known phrase. The result is both the chip's condition and the words its tooltip quotes.
std::optional<QString> LiveHookRow::limitPhrase(const HookFeedEntry &entry) {
    const auto message = HookFeed::limitMessageText(entry);
    if (!message)
        return std::nullopt;
    const auto hit = HookFeed::limitPhraseHit(*message);
    if (!hit)
        return std::nullopt;
    return QString::fromStdString(hit->matchedPhrase);
}

QString LiveHookRow::shownPayload(const HookFeedEntry &entry) {
    // Redaction is applied to the text on its way to the label, while entry_ keeps payloadJSON as
    // it was given. Code that shows the payload elsewhere needs to come through here.
    return QString::fromStdString(tarnwick::SecretRedactor::redact(entry.payloadJSON));
}

// refreshDecision reads an empty result as still pending and puts up the controls, so a newly
// added end state needs its own case here.
std::optional<HookEntryOutcome> LiveHookRow::outcomeOf(const ApprovalRecord &record) {
    switch (record.state.kind) {
    case ApprovalState::Kind::pending:
        return std::nullopt;
    case ApprovalState::Kind::decided:
        switch (record.state.decision.kind) {
        case HookApprovalDecision::Kind::allowOnce:
            return HookEntryOutcome::allowed;
        case HookApprovalDecision::Kind::allowAlwaysSession:
            return HookEntryOutcome::allowedAlwaysSession;
        case HookApprovalDecision::Kind::deny:
            return HookEntryOutcome::denied;
        }
        // Reached by a decision kind outside the three cases; it ends at the final return and
        // counts as no outcome.
        break;
    case ApprovalState::Kind::expired:
        return HookEntryOutcome::expired;
    case ApprovalState::Kind::hookGone:
        return HookEntryOutcome::hookGone;
    case ApprovalState::Kind::appQuit:
        return HookEntryOutcome::appQuit;
    }
    return std::nullopt;
}

// The three decided outcomes share one explanation, since a reply was written in each; the other
// three say why none was.
LiveHookRow::Resolved LiveHookRow::resolved(HookEntryOutcome outcome) {
    const QString replied = QStringLiteral("reply written, connection closed");
    switch (outcome) {
    case HookEntryOutcome::allowed:
        return {QStringLiteral("allowed"), Look::doneFill(), replied};
    case HookEntryOutcome::allowedAlwaysSession:
        return {QStringLiteral("allowed (session)"), Look::doneFill(), replied};
    case HookEntryOutcome::denied:
        return {QStringLiteral("denied"), Look::stopFill(), replied};
    case HookEntryOutcome::expired:
        return {QStringLiteral("expired"), Look::waitFill(),
                QStringLiteral(u"closed with no reply — the agent saw an empty response")};
    case HookEntryOutcome::hookGone:
        return {QStringLiteral("gone"), Look::textTertiary(),
                QStringLiteral("the hook disconnected before a decision")};
    case HookEntryOutcome::appQuit:
        return {QStringLiteral("app quit"), Look::textTertiary(),
                QStringLiteral(u"Tarnwick quit — closed with no reply; the agent shows its own "
                               u"prompt")};
    }
    return {};
}

QString LiveHookRow::outcomeUnavailable() {
    return QStringLiteral(u"outcome unavailable — this request resolved before the approval "
                          u"center was watching");
}

void LiveHookRow::refreshEntry() {
    time_->setText(timeOfDay(entry_.timestamp));
    badge_->setState(badgeText(entry_), badgeTint(entry_.kind));
    const auto phrase = limitPhrase(entry_);
    // The chip is made on the first match and afterwards just shown or hidden, so a reused card
    // does not collect a second one.
    if (phrase && !limit_) {
        limit_ = new StateChip(QStringLiteral("limit"), Look::waitFill());
        // Inserted at the tool label's index, which pushes the label right and puts the chip
        // between badge and tool name.
        header_->insertWidget(header_->indexOf(tool_), limit_);
    }
    if (limit_)
        limit_->setVisible(phrase.has_value());
    // limit_ cannot be null here, because the step above makes it whenever there is a phrase.
    if (phrase)
        limit_->setToolTip(QStringLiteral("Limit phrase matched in the agent's own status text (") +
                           QLatin1Char('"') + *phrase + QLatin1Char('"') +
                           QStringLiteral(u") — classified as data, nothing acted on; the "
                                          u"session's row carries the offer card"));
    tool_->setVisible(entry_.toolName.has_value());
    if (entry_.toolName)
        tool_->setText(QString::fromStdString(*entry_.toolName));
    summary_->setVisible(!entry_.summary.empty());
    summary_->setFullText(QString::fromStdString(entry_.summary));
    source_->setText(sourceLine(entry_));
    payload_->setText(shownPayload(entry_));
    // Only a permission request has a decision to follow.
    if (entry_.kind == HookEventKind::permissionRequest && !decision_) {
        // decision_ being null also guards the connection: a card reused for a second request
        // keeps its one connection, and refreshDecision does not run twice for a single change.
        buildDecisionArea();
        connect(&center_, &ApprovalCenter::recordsChanged, this, &LiveHookRow::refreshDecision);
    }
    // Needed for other kinds too: a card that once showed a request must hide its area and drop
    // its controls.
    refreshDecision();
}

void LiveHookRow::showResolved(HookEntryOutcome outcome, std::optional<IntakeTime> at) {
    const Resolved shown = resolved(outcome);
    outcome_->setState(shown.word, shown.tint);
    // A known outcome can come without a time; the time label is then hidden, which also covers
    // text left by an earlier entry.
    outcomeAt_->setVisible(at.has_value());
    if (at)
        outcomeAt_->setText(QStringLiteral("at ") + timeOfDay(*at));
    explanation_->setText(shown.explanation);
}

// Sorts a request into three cases. A stored outcome, or a record that has ended, shows the
// outcome line; a pending record shows the controls; no outcome and no record shows the
// "unavailable" note. For another kind the whole area is hidden and the controls go.
void LiveHookRow::refreshDecision() {
    if (!decision_)
        return;
    const bool request = entry_.kind == HookEventKind::permissionRequest;
    decision_->setVisible(request);
    std::optional<ApprovalRecord> pendingRecord;
    bool resolvedShown = false;
    // The entry's own outcome is tried first, so a request that ended can still be shown after the
    // centre has dropped its record.
    if (request && entry_.outcome) {
        showResolved(*entry_.outcome, entry_.outcomeAt);
        resolvedShown = true;
    } else if (request) {
        if (auto record = center_.record(entry_.id)) {
            if (auto outcome = outcomeOf(*record)) {
                showResolved(*outcome, record->stateAt);
                resolvedShown = true;
            } else {
                pendingRecord = std::move(record);
            }
        }
    }
    outcome_->setVisible(resolvedShown);
    explanation_->setVisible(resolvedShown);
    // Just the hiding is done here. When an outcome is shown, showResolved has already set this
    // label by whether a time exists.
    if (!resolvedShown)
        outcomeAt_->hide();
    unavailable_->setVisible(request && !resolvedShown && !pendingRecord);

    // Controls for the same id are kept even if their record changed, because they follow the
    // centre themselves and hold the typed deny reason. A different id, or no pending record,
    // removes them.
    if (controls_ && (!pendingRecord || controls_->record().id != pendingRecord->id)) {
        controls_->hide();
        // The change of records may stem from a press inside these very controls, whose handler
        // still has work to do after the centre returns, so they must outlive this call.
        controls_->deleteLater();
        controls_ = nullptr;
    }
    if (pendingRecord && !controls_) {
        controls_ = new PendingApprovalControls(*pendingRecord, center_);
        // Adding them to the layout makes decision_ their parent, which owns them from here on.
        decision_->layout()->addWidget(controls_);
    }
}

} // namespace overbrow
