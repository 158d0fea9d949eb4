#pragma once

// The card of a policy rule row: a page card that Tab stops at, read by assistive technology
// as one list item under the row's summary, with a ring while the keyboard is on it.

#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Work/WorkPieces.h"

namespace overbrow {

class PolicyRowCard : public PageCard {
    Q_OBJECT
public:
    explicit PolicyRowCard(QWidget *parent = nullptr);

protected:
    // What a reader hears for the row.
    void setSummary(const QString &summary);
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    WorkFocusMark focus_;
};

} // namespace overbrow
