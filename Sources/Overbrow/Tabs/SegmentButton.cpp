#include "Overbrow/Tabs/SegmentButton.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QFocusEvent>
#include <QPainter>

namespace overbrow {

SegmentButton::SegmentButton(const QString &title, QWidget *parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFont(Look::sans(11, QFont::DemiBold));
    // Checked is the chosen segment; the picker, not the press, sets it. Each segment is a stop
    // of its own for Tab.
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SegmentButton::paintTrack(QPainter &painter, const QRectF &rect) {
    painter.setRenderHint(QPainter::Antialiasing);
    LookShapes::fill(painter, rect, radius, TarnwickSurfaces::well());
    LookShapes::strokeInside(painter, rect, radius, TarnwickSurfaces::cardHairline());
}

void SegmentButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The chosen fill keeps the inset from the track's edge; the segment itself spans the
    // picker's height, so that it lines up with the controls beside the picker.
    const QRectF bounds = QRectF(rect()).adjusted(0, inset, 0, -inset);
    if (isChecked())
        LookShapes::fill(p, bounds, radius - inset, TarnwickSurfaces::slabSecondary());
    QColor color = isChecked() ? Look::textPrimary() : Look::textSecondary();
    if (isDown())
        color.setAlphaF(0.6f);
    p.setPen(color);
    p.setFont(font());
    p.drawText(bounds, Qt::AlignCenter, text());
    if (focus_.isShown(this))
        paintWorkFocusRing(p, bounds, radius - inset, Look::textPrimary());
}

void SegmentButton::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

} // namespace overbrow
