#pragma once

// One entry of the other notch app's ledger as a card of two lines: its sequence number, its
// summary, its decision as a chip and its hash pair; under them the agent, the tool and the
// stamp as stored. The card takes the focus; the hash pair and the second line can be
// selected.

#include "Overbrow/Tabs/FocusableCard.h"

#include "TarnwickProtocol/Ledger/LedgerEntry.h"

#include <QColor>
#include <QString>

namespace overbrow {

class TarnwickLedgerRow : public FocusableCard {
    Q_OBJECT
public:
    explicit TarnwickLedgerRow(tarnwick::LedgerEntry entry, QWidget *parent = nullptr);

    const tarnwick::LedgerEntry &entry() const { return entry_; }

    // The decision's own word ("blockedByPolicy").
    static QString decisionWord(tarnwick::LedgerDecision decision);
    static QColor decisionColor(tarnwick::LedgerDecision decision);
    // The agent, the tool and the stamp joined by " · ".
    static QString detailLine(const tarnwick::LedgerEntry &entry);

private:
    tarnwick::LedgerEntry entry_;
};

} // namespace overbrow
