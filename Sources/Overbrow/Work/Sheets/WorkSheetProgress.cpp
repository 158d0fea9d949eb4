/*
 * Paints an arc turning over a full circle, driven by a timer that runs only between the show and
 * hide events. Each 80 ms tick adds 30 degrees, so a turn takes 12 ticks, or 0.96 s.
 */
#include "Overbrow/Work/Sheets/WorkSheetProgress.h"

#include "Overbrow/Work/WorkColor.h"

#include <QPainter>

namespace overbrow {

WorkSheetProgress::WorkSheetProgress(const QString &accessibleName, QWidget *parent)
    : QWidget(parent) {
    setAccessibleName(accessibleName);
    setFixedSize(16, 16);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void WorkSheetProgress::showEvent(QShowEvent *event) {
    timer_.start();
    QWidget::showEvent(event);
}

void WorkSheetProgress::hideEvent(QHideEvent *event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void WorkSheetProgress::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(WorkColor::line.current(), 2));
    painter.drawEllipse(r);
    QPen arc(WorkColor::muted.current(), 2);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // drawArc counts in sixteenths of a degree, counter-clockwise; the negated start makes the arc
    // turn clockwise.
    painter.drawArc(r, -angle_ * 16, 100 * 16);
}

} // namespace overbrow
