/*
 * Builds the two-line card of one imported ledger entry. The first line gives the summary the
 * spare width and keeps the decision chip and the hash pair at the right; the second holds the
 * detail text. Static helpers turn the decision into a word and a colour and join the detail
 * parts, and the constructor uses their results both for the labels and for the accessible name,
 * so the two cannot differ.
 */
#include "Overbrow/Tabs/Ledger/TarnwickLedgerRow.h"

#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Ledger/LedgerRow.h"

#include "TarnwickProtocol/Ledger/LedgerVocabulary.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

QString q(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

TarnwickLedgerRow::TarnwickLedgerRow(tarnwick::LedgerEntry entry, QWidget *parent)
    : FocusableCard(12, parent), entry_(std::move(entry)) {
    // The entry has been moved into entry_, so the body reads the member from here on.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);

    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    const QString seq = QStringLiteral("#") + QString::number(entry_.seq);
    line->addWidget(
        new LookLabel(seq, DataText::dataFont(10, QFont::Medium), Look::textTertiary()));
    line->addWidget(new LookLabel(q(entry_.summary), Look::sans(12), Look::textSecondary()), 1);
    line->addSpacing(8);
    const QString word = decisionWord(entry_.decision);
    line->addWidget(new StateChip(word, decisionColor(entry_.decision)), 0, Qt::AlignVCenter);
    const QString prev = q(entry_.prevHash);
    const QString hash = q(entry_.hash);
    line->addWidget(LedgerRow::hashPairLabel(prev, hash));
    column->addLayout(line);

    const QString detail = detailLine(entry_);
    column->addWidget(new SelectableLabel(detail, DataText::dataFont(9), Look::textTertiary()));
    setAccessibleName(
        QStringList{seq, q(entry_.summary), word, LedgerRow::hashPair(prev, hash), detail}.join(
            QStringLiteral(", ")));
}

QString TarnwickLedgerRow::decisionWord(tarnwick::LedgerDecision decision) {
    const std::string_view word = tarnwick::rawValue(decision);
    // A string view need not end in a null character, so its length is passed along with its data.
    return QString::fromUtf8(word.data(), qsizetype(word.size()));
}

QColor TarnwickLedgerRow::decisionColor(tarnwick::LedgerDecision decision) {
    using tarnwick::LedgerDecision;
    // There is no default case, so a compiler can warn when a new decision has no colour here. A
    // value outside the listed ones falls through to the tertiary colour below.
    switch (decision) {
    case LedgerDecision::allowed:
    case LedgerDecision::autoAllowed:
        return Look::doneFill();
    case LedgerDecision::denied:
    case LedgerDecision::blockedByPolicy:
        return Look::stopFill();
    case LedgerDecision::escalated:
    case LedgerDecision::expired:
        return Look::waitFill();
    case LedgerDecision::observed:
        return Look::glacier();
    }
    return Look::textTertiary();
}

QString TarnwickLedgerRow::detailLine(const tarnwick::LedgerEntry &entry) {
    // Empty parts are not left out: an entry without a tool name shows two separators in a row.
    return QStringList{q(entry.agent), q(entry.tool), q(entry.timestamp)}.join(
        QStringLiteral(u" \u00B7 "));
}

} // namespace overbrow
