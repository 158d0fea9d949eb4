/*
 * Shows an event title on one line, cut with an ellipsis when the widget is narrower than the
 * text. Measuring, cutting and painting share one font, so the hinted width matches what is drawn.
 */
#include "Overbrow/Awareness/CalendarPeekLine.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace overbrow {

namespace {
QFont lineFont() {
    return Look::sans(10, QFont::Medium);
}
} // namespace

CalendarPeekLine::CalendarPeekLine(CalendarEventPeek event, QWidget *parent)
    : QWidget(parent), event_(std::move(event)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(maxWidth);
    AccessibleElement::mark(this, QAccessible::StaticText);
    apply();
}

void CalendarPeekLine::setEvent(const CalendarEventPeek &event) {
    if (event == event_)
        return;
    event_ = event;
    apply();
    // A new title can change the wanted width, so the layout is told as well as the painter.
    updateGeometry();
    update();
}

void CalendarPeekLine::apply() {
    setToolTip(event_.title);
    setAccessibleName(QStringLiteral("Calendar ") + event_.title);
}

QString CalendarPeekLine::shownText() const {
    return QFontMetricsF(lineFont()).elidedText(event_.title, Qt::ElideRight, width());
}

QSize CalendarPeekLine::sizeHint() const {
    const QFontMetricsF metrics(lineFont());
    // Rounded up so that the end of the title isn't cut: 83.2 becomes 84, while 200.5 is held to
    // 140.
    return {std::min(maxWidth, int(std::ceil(metrics.horizontalAdvance(event_.title)))),
            int(std::ceil(metrics.height()))};
}

QSize CalendarPeekLine::minimumSizeHint() const {
    // Zero width lets a tight layout squeeze the line; shownText() then cuts the title to fit.
    return {0, sizeHint().height()};
}

void CalendarPeekLine::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(lineFont());
    painter.setPen(Look::textSecondary());
    painter.drawText(QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, shownText());
}

} // namespace overbrow
