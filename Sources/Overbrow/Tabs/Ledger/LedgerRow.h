#pragma once

// One entry of the demonstration hash chain as a card: its index ("#07"), its summary and its
// hash pair. The card takes the focus; the hash pair can be selected.

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Tabs/FocusableCard.h"

#include <QString>

namespace overbrow {

class SelectableLabel;

class LedgerRow : public FocusableCard {
    Q_OBJECT
public:
    explicit LedgerRow(DemoLedgerEntry entry, QWidget *parent = nullptr);

    const DemoLedgerEntry &entry() const { return entry_; }

    // "#" and at least two digits.
    static QString indexText(qint64 index);
    // The first six characters of each hash around " → " (a shorter hash whole).
    static QString hashPair(const QString &prevHash, const QString &hash);
    // The hash pair as the rows show it: monospaced 10, tertiary, selectable.
    static SelectableLabel *hashPairLabel(const QString &prevHash, const QString &hash);

private:
    DemoLedgerEntry entry_;
};

} // namespace overbrow
