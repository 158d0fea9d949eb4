/*
 * Adds a Tab stop and a focus ring to a page card: the focus-in handler tells focus_ how focus
 * arrived, painting asks it whether to draw the ring, and both focus handlers request the repaint.
 */
#include "Overbrow/Tabs/FocusableCard.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QFocusEvent>
#include <QPainter>

namespace overbrow {

FocusableCard::FocusableCard(qreal cornerRadius, QWidget *parent)
    : PageCard(nullptr, cornerRadius, parent) {
    setFocusPolicy(Qt::TabFocus);
    WorkAccessibility::markCombined(this);
}

void FocusableCard::paintEvent(QPaintEvent *event) {
    // The card paints first, so the ring lies on top of it.
    PageCard::paintEvent(event);
    if (focus_.isShown(this)) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintWorkFocusRing(painter, rect(), cornerRadius(), Look::textPrimary());
    }
}

void FocusableCard::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    PageCard::focusInEvent(event);
    update();
}

void FocusableCard::focusOutEvent(QFocusEvent *event) {
    PageCard::focusOutEvent(event);
    update();
}

} // namespace overbrow
