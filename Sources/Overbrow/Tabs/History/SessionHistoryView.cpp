/*
 * Builds the whole page once, in the constructor, from a session, its entries and its decisions.
 * Each entry or decision is turned into words by SessionHistoryModel and laid out by the shared
 * historyRow(), with the same facts joined into one spoken label. All ages are measured against
 * now_, which must therefore be set before the first row is made. Nothing is rebuilt afterwards,
 * so showing newer history takes a new view.
 */
#include "Overbrow/Tabs/History/SessionHistoryView.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Design/LookStatusLine.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/History/HistoryPieces.h"
#include "Overbrow/Tabs/History/SessionHistoryModel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {

constexpr int kSide = 16;

// A missing value becomes an empty string.
QString text(const std::optional<std::string> &value) {
    return QString::fromStdString(value.value_or(std::string()));
}

// A row of the timeline or the decisions: its pieces side by side, the age at the trailing
// edge, read as one element.
QWidget *historyRow(QWidget *lead, const QString &title, const QString &summary, QWidget *chip,
                    const QString &age, const QString &readAs) {
    // The row has no parent yet; the layout the caller adds it to gives it one, and with that its
    // owner.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(kSide, 8, kSide, 8);
    line->setSpacing(8);
    if (lead)
        line->addWidget(lead, 0, Qt::AlignBottom);
    auto *titleLabel = new LookLabel(title, Look::sans(13, QFont::DemiBold), Look::textPrimary());
    // The title may shrink below its natural width but does not grow past it, so spare room goes
    // to the summary.
    titleLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    line->addWidget(titleLabel, 0, Qt::AlignBottom);
    auto *summaryLabel = new LookLabel(summary, Look::sans(12), Look::textSecondary());
    // With its own width ignored and a stretch of 1, the summary takes whatever the other pieces
    // leave. A long summary therefore does not push the chip and the age out of the row.
    summaryLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    line->addWidget(summaryLabel, 1, Qt::AlignBottom);
    if (chip)
        line->addWidget(chip, 0, Qt::AlignBottom);
    line->addSpacing(8);
    auto *ageLabel = new LookLabel(age, Look::sans(11), Look::textTertiary());
    // Fixed, so the age keeps its full width however narrow the row becomes.
    ageLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(ageLabel, 0, Qt::AlignBottom);
    AccessibleElement::mark(row, QAccessible::StaticText);
    row->setAccessibleName(readAs);
    return row;
}

} // namespace

SessionHistoryView::SessionHistoryView(RegistrySession session, std::vector<HistoryEntry> entries,
                                       std::vector<DecisionRecord> decisions,
                                       std::function<void()> onBack, IntakeTime now,
                                       QWidget *parent)
    : QWidget(parent), session_(std::move(session)), now_(now) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Read before onBack is moved from. Testing it inside the call below would depend on the order
    // in which the arguments are evaluated.
    const bool showsBack = bool(onBack);
    auto *header =
        new LookPageHeader(QString::fromStdString(session_.title()), showsBack, std::move(onBack));
    header->setContentsMargins(kSide, 12, kSide, 12);
    // Null when the header has no back button, hence the test before the tooltip is set.
    back_ = header->backButton();
    if (back_)
        back_->setToolTip(QStringLiteral("Back to the session list"));
    column->addWidget(header);

    // The second argument is true in the working state alone.
    auto *status = new LookStatusLine(statusText(session_.state),
                                      session_.state == RegistrySession::State::working);
    status->setContentsMargins(0, 0, 0, 0);
    // The extra row gives the status line the page's side margins and keeps it at its own width on
    // the left, where the column alone would stretch it across.
    auto *statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(kSide, 4, kSide, 0);
    statusRow->addWidget(status, 0, Qt::AlignLeft);
    column->addLayout(statusRow);

    // The decisions come after this return, so without entries both row lists stay empty even if
    // decisions were passed in.
    if (entries.empty()) {
        column->addWidget(new NoRecordedActivity(
            QStringLiteral("This session has no entries in the persisted history (last 7 days)."),
            32));
        column->addStretch(1);
        return;
    }

    auto *timeline = new QVBoxLayout;
    timeline->setContentsMargins(0, 8, 0, 0);
    timeline->setSpacing(0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A divider goes before each row but the first, so three rows get two dividers and none
        // trails the last.
        if (i > 0)
            timeline->addWidget(new HairlineDivider(kSide));
        QWidget *row = timelineRow(entries[i]);
        // The list only points at the row; the widget tree owns it. The order matches that of the
        // entries.
        timelineRows_ << row;
        timeline->addWidget(row);
    }
    column->addLayout(timeline);

    // Without decisions the heading is left out too.
    if (!decisions.empty()) {
        auto *section = new QVBoxLayout;
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(8);
        QFont headingFont = Look::sans(10.5, QFont::DemiBold);
        headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        auto *heading =
            new LookLabel(QStringLiteral("DECISIONS"), headingFont, Look::textTertiary());
        auto *headingRow = new QVBoxLayout;
        headingRow->setContentsMargins(kSide, 12, kSide, 0);
        headingRow->addWidget(heading);
        section->addLayout(headingRow);
        for (std::size_t i = 0; i < decisions.size(); ++i) {
            if (i > 0)
                section->addWidget(new HairlineDivider(kSide));
            QWidget *row = decisionRow(decisions[i]);
            decisionRows_ << row;
            section->addWidget(row);
        }
        column->addLayout(section);
    }
    column->addStretch(1);
}

QString SessionHistoryView::statusText(RegistrySession::State state) {
    return AgentsPageModel::statusText(state);
}

// A tool event for "Bash" 300 seconds before `now` reads "TOOL: Bash, 5m ago". An entry without a
// tool name has its kind label on both sides of the colon.
QString SessionHistoryView::timelineLabel(const HistoryEntry &entry, IntakeTime now) {
    return SessionHistoryModel::kindLabel(entry.kind) + QStringLiteral(": ") +
           SessionHistoryModel::rowTitle(entry) + QStringLiteral(", ") +
           SessionHistoryModel::relativeTime(entry.timestamp, now) + QStringLiteral(" ago");
}

// The age counts from decision.at(), as in the visible row, and not from the entry's own timestamp
// as the timeline does.
QString SessionHistoryView::decisionLabel(const DecisionRecord &decision, IntakeTime now) {
    return QString::fromStdString(decision.label()) + QStringLiteral(": ") +
           text(decision.entry.toolName) + QStringLiteral(", ") +
           SessionHistoryModel::relativeTime(decision.at(), now) + QStringLiteral(" ago");
}

QWidget *SessionHistoryView::timelineRow(const HistoryEntry &entry) {
    const std::optional<QString> outcome = SessionHistoryModel::outcomeLabel(entry.outcome);
    // The kind leads and the outcome trails. An entry without an outcome passes a null chip, for
    // which historyRow() adds nothing.
    return historyRow(
        kindChip(SessionHistoryModel::kindLabel(entry.kind)), SessionHistoryModel::rowTitle(entry),
        QString::fromStdString(entry.summary), outcome ? outcomeChip(*outcome) : nullptr,
        SessionHistoryModel::relativeTime(entry.timestamp, now_), timelineLabel(entry, now_));
}

QWidget *SessionHistoryView::decisionRow(const DecisionRecord &decision) {
    const HistoryEntry &entry = decision.entry;
    const QString title = entry.toolName ? QString::fromStdString(*entry.toolName)
                                         : SessionHistoryModel::kindLabel(entry.kind);
    // Here the outcome chip leads, in the place the timeline gives to the kind, so no second chip
    // trails the summary.
    return historyRow(outcomeChip(QString::fromStdString(decision.label())), title,
                      QString::fromStdString(entry.summary), nullptr,
                      SessionHistoryModel::relativeTime(decision.at(), now_),
                      decisionLabel(decision, now_));
}

void SessionHistoryView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Fills the whole widget; the child rows are painted afterwards, on top of it.
    painter.fillRect(rect(), TarnwickSurfaces::page());
}

} // namespace overbrow
