/*
 * Wraps a field in a layout whose margins are the insets, and paints the rounded well behind it in
 * the band they leave.
 */
#include "Overbrow/Design/WellFrame.h"

#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

WellFrame::WellFrame(QWidget *field, QMargins insets, qreal cornerRadius, bool hairline,
                     QWidget *parent)
    : QWidget(parent), field_(field), radius_(cornerRadius), hairline_(hairline) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(insets);
    layout->setSpacing(0);
    layout->addWidget(field_);
    // The field is what takes the focus and the clicks.
    setFocusProxy(field_);
}

void WellFrame::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LookShapes::fill(painter, rect(), radius_, TarnwickSurfaces::well());
    // Drawn after the fill, which would otherwise cover it; both use the same rectangle and
    // radius, so the line follows the well's edge.
    if (hairline_)
        LookShapes::strokeInside(painter, rect(), radius_, TarnwickSurfaces::cardHairline());
}

} // namespace overbrow
