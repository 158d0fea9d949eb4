/*
 * Paints a fixed-size capsule with a constant warning that model output is not a fact. The size
 * hint and the painting use the same font and text, so a change to either keeps the capsule
 * fitting its words.
 */
#include "Overbrow/Assistant/AssistantUnverifiedChip.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Work/WorkAccessibility.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace overbrow {

namespace {

QFont chipFont() {
    return Look::sans(9, QFont::DemiBold);
}

constexpr qreal kPadH = 6;
constexpr qreal kPadV = 2;

} // namespace

AssistantUnverifiedChip::AssistantUnverifiedChip(QWidget *parent) : QWidget(parent) {
    // With a fixed policy a layout gives the chip its size hint and does not stretch the capsule.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral(u"Unverified — model output is not a fact"));
    WorkAccessibility::markText(this);
}

QString AssistantUnverifiedChip::text() {
    return QStringLiteral(u"UNVERIFIED — model output is not a fact");
}

QSize AssistantUnverifiedChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    // Rounds up after adding the padding on both sides, so no fraction of a point is cut off: a
    // text 230.3 wide gives 230.3 + 12 = 242.3, hence 243.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * kPadH)),
            int(std::ceil(metrics.height() + 2 * kPadV))};
}

void AssistantUnverifiedChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor fill = Look::waitFill();
    // Thins the fill relative to its own alpha, so that the text stands out on it.
    fill.setAlphaF(fill.alphaF() * 0.16);
    LookShapes::fillCapsule(painter, rect(), fill);
    painter.setFont(chipFont());
    painter.setPen(Look::wait());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace overbrow
