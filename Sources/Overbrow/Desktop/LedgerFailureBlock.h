#pragma once

// Why a ledger read or write did not go through, and what to do: a 7-point dot in the stop
// colour before the headline, aligned on its first line, and the hint below it.

#include "Overbrow/LedgerViewer/LedgerViewerError.h"

#include <QWidget>

class QLabel;

namespace overbrow {

class LedgerFailureBlock : public QWidget {
    Q_OBJECT
public:
    struct Style {
        qreal headlineSize = 13;
        bool headlineSelectable = false;
        bool hintSelectable = true;
        int spacing = 4;
    };

    // The pages' failure view: a 13-point headline over a selectable hint, 4 points apart.
    static Style pageStyle() { return {}; }
    // The block of a failed write: a 12-point selectable headline over its hint.
    static Style writeStyle() { return {12, true, false, 2}; }

    LedgerFailureBlock(const LedgerFailureCopy &copy, Style style, QWidget *parent = nullptr);

    QLabel *headline() const { return headline_; }
    QLabel *hint() const { return hint_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *headline_;
    QLabel *hint_;
};

} // namespace overbrow
