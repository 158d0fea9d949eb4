/*
 * Paints a fixed-size pill with centred text. The size comes from the same label and font that
 * paintEvent draws with, so a change to either font call has to be made in both places.
 */
#include "Overbrow/Design/DemoBadge.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace overbrow {

DemoBadge::DemoBadge(QWidget *parent) : QWidget(parent) {
    setAccessibleName(accessibilityLabel());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DemoBadge::label() {
    return tr("DEMO");
}
QString DemoBadge::accessibilityLabel() {
    return tr("Demo data");
}

QSize DemoBadge::sizeHint() const {
    const QFontMetricsF metrics(Look::sans(9, QFont::DemiBold));
    // The text gets 8 points of room on each side and 2 above and below; rounding up keeps a
    // fractional width from clipping it.
    return {int(std::ceil(metrics.horizontalAdvance(label()) + 16)),
            int(std::ceil(metrics.height() + 4))};
}

void DemoBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor wash = Look::wait();
    // Only this local copy becomes translucent; the text is drawn opaque over it in another
    // colour.
    wash.setAlphaF(0.18);
    LookShapes::fill(painter, rect(), 8, wash);
    painter.setFont(Look::sans(9, QFont::DemiBold));
    painter.setPen(Look::waitFill());
    painter.drawText(rect(), Qt::AlignCenter, label());
}

} // namespace overbrow
