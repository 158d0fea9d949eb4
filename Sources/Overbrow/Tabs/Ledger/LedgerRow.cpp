/*
 * Lays one chain entry out as a line: index, summary, then the shortened hash pair. The static
 * text makers serve both the visible labels and the accessible name, so what is read aloud matches
 * what is shown.
 */
#include "Overbrow/Tabs/Ledger/LedgerRow.h"

#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>

namespace overbrow {

LedgerRow::LedgerRow(DemoLedgerEntry entry, QWidget *parent)
    : FocusableCard(12, parent), entry_(std::move(entry)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    const QString index = indexText(entry_.index);
    row->addWidget(
        new LookLabel(index, DataText::dataFont(10, QFont::Medium), Look::textTertiary()));
    // The stretch of 1 gives the summary the spare width and keeps the hash pairs at the trailing
    // edge.
    row->addWidget(new LookLabel(entry_.summary, Look::sans(12), Look::textSecondary()), 1);
    row->addSpacing(8);
    row->addWidget(hashPairLabel(entry_.prevHash, entry_.hash));
    setAccessibleName(
        QStringList{index, entry_.summary, hashPair(entry_.prevHash, entry_.hash)}.join(
            QStringLiteral(", ")));
}

QString LedgerRow::indexText(qint64 index) {
    // Base 10, padded with zeros to a width of 2: 7 gives "#07", while 123 is not cut and gives
    // "#123".
    return QStringLiteral("#%1").arg(index, 2, 10, QLatin1Char('0'));
}

QString LedgerRow::hashPair(const QString &prevHash, const QString &hash) {
    return prevHash.left(6) + QStringLiteral(u" \u2192 ") + hash.left(6);
}

SelectableLabel *LedgerRow::hashPairLabel(const QString &prevHash, const QString &hash) {
    auto *label =
        new SelectableLabel(hashPair(prevHash, hash), DataText::dataFont(10), Look::textTertiary());
    // Fixed, so a narrow row takes width from the summary and not from the hashes.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

} // namespace overbrow
