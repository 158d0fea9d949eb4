/*
 * Lays out one approval receipt as a single line: time, agent and, when there is one, tool on the
 * left, then the decision chip and the expiry state pushed to the right by a stretch. The
 * constructor keeps the receipt and gathers the same words, in the same order, into the accessible
 * name. The time text and the chip colour come from static helpers that work from their argument
 * alone.
 */
#include "Overbrow/Tabs/Ledger/ReceiptRow.h"

#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>

namespace overbrow {

namespace {

QString q(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

ReceiptRow::ReceiptRow(ApprovalReceiptRow row, QWidget *parent)
    : FocusableCard(12, parent), row_(std::move(row)) {
    // The parameter has been moved into row_, so everything below must read row_ and not row.
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(8);
    const QString time = timeText(row_);
    line->addWidget(
        new LookLabel(time, DataText::dataFont(10, QFont::Medium), Look::textTertiary()));
    line->addWidget(
        new LookLabel(q(row_.agent), Look::sans(11, QFont::Medium), Look::textSecondary()));
    QStringList name{time, q(row_.agent)};
    if (row_.toolName) {
        line->addWidget(new LookLabel(q(*row_.toolName), Look::sans(11), Look::textSecondary()));
        name << q(*row_.toolName);
    }
    line->addStretch(1);
    line->addSpacing(8);
    line->addWidget(new StateChip(q(row_.decision), decisionColor(q(row_.decision))), 0,
                    Qt::AlignVCenter);
    line->addWidget(
        new LookLabel(q(row_.expiryState), Look::sans(9, QFont::DemiBold), Look::textTertiary()));
    name << q(row_.decision) << q(row_.expiryState);
    setAccessibleName(name.join(QStringLiteral(", ")));
}

QString ReceiptRow::timeText(const ApprovalReceiptRow &row) {
    const std::optional<IntakeTime> at = row.date();
    // A stamp from which date() gets no time is shown as stored instead of being dropped.
    return at ? timeOfDay(*at) : q(row.timestamp);
}

QColor ReceiptRow::decisionColor(const QString &decision) {
    if (decision == QLatin1String("allow") || decision == QLatin1String("allowAlways(session)"))
        return Look::doneFill();
    // A policy block is a refusal as much as a denial.
    if (decision == QLatin1String("deny") || decision == QLatin1String("blockedByPolicy"))
        return Look::stopFill();
    // An unknown decision still gets a chip with its own word, just in the quiet colour.
    return Look::textTertiary();
}

} // namespace overbrow
