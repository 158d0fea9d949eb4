/*
 * Gives policy rule rows their shared keyboard and accessibility behaviour: focus by Tab, the list
 * item role and a focus ring over the page card.
 */
#include "Overbrow/Tabs/Policy/PolicyRowCard.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"

#include <QFocusEvent>
#include <QPainter>

namespace overbrow {

PolicyRowCard::PolicyRowCard(QWidget *parent) : PageCard(nullptr, 12, parent) {
    setFocusPolicy(Qt::TabFocus);
    AccessibleElement::mark(this, QAccessible::ListItem);
}

void PolicyRowCard::setSummary(const QString &summary) {
    setAccessibleName(summary);
}

void PolicyRowCard::paintEvent(QPaintEvent *event) {
    // The card is painted first so that the ring lies on top of it.
    PageCard::paintEvent(event);
    if (!focus_.isShown(this))
        return;
    QPainter painter(this);
    paintWorkFocusRing(painter, rect(), cornerRadius(), Look::textPrimary());
}

void PolicyRowCard::focusInEvent(QFocusEvent *event) {
    // Told before the repaint is requested, because paintEvent asks focus_ whether to draw the
    // ring.
    focus_.focusIn(event);
    PageCard::focusInEvent(event);
    update();
}

void PolicyRowCard::focusOutEvent(QFocusEvent *event) {
    PageCard::focusOutEvent(event);
    update();
}

} // namespace overbrow
