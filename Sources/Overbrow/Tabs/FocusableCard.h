#pragma once

// A row card of the notch pages that the keyboard can reach: a page card that Tab stops at,
// with a focus ring while the focus came from the keyboard, read by assistive technologies as
// one element by its accessible name; the controls inside it stay reachable.

#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Work/WorkPieces.h"

namespace overbrow {

class FocusableCard : public PageCard {
    Q_OBJECT
public:
    explicit FocusableCard(qreal cornerRadius = 12, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    WorkFocusMark focus_;
};

} // namespace overbrow
